#pragma once
// fw::TextEdit: the face that the framework's two text controls share (the
// single-line TextField and the multi-line TextArea), so that code can work on
// "the text control in use" without knowing which of the two it is. The cell
// editor hands its active inner editor out as a TextEdit, and the grid passes
// it on to its owner.
//
// A control class takes this face on through fw::TextEditOf<Base>, which
// forwards each member to the control's own:
//
//     class MyField : public fw::TextEditOf<fw::TextField> { ... };
//     std::shared_ptr<fw::TextEdit> edit = std::make_shared<MyField>();
//
// Everything else of the control (position, visibility, name, handle) is
// reached through AsControl().
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/Color.h"
#include "platform/widgets/Control.h"
#include "platform/widgets/Controls.h"

namespace fw {

class TextEdit {
public:
    virtual ~TextEdit() = default;

    // The control itself.
    virtual std::shared_ptr<Control> AsControl() = 0;

    virtual std::string Text() const = 0;
    virtual void setText(std::string_view text) = 0;

    // Selection in characters (see Controls.h).
    virtual std::int64_t SelStart() const = 0;
    virtual void setSelStart(std::int64_t start) = 0;
    virtual std::int64_t SelLength() const = 0;
    virtual void setSelLength(std::int64_t length) = 0;
    virtual std::string SelText() const = 0;
    virtual void setSelText(std::string_view text) = 0;
    virtual void SelectAll() = 0;

    virtual TextAlignment Alignment() const = 0;
    virtual void setAlignment(TextAlignment alignment) = 0;
    virtual bool ReadOnly() const = 0;
    virtual void setReadOnly(bool on) = 0;

    // Text appearance (Control.h).
    virtual const std::string& TextFont() const = 0;
    virtual void setTextFont(std::string font) = 0;
    virtual double TextSize() const = 0;
    virtual void setTextSize(double points) = 0;
    virtual bool Bold() const = 0;
    virtual void setBold(bool on) = 0;
    virtual bool Italic() const = 0;
    virtual void setItalic(bool on) = 0;
    virtual bool Underline() const = 0;
    virtual void setUnderline(bool on) = 0;
    virtual Color TextColor() const = 0;
    virtual void setTextColor(Color color) = 0;

    virtual void SetFocus() = 0;
    virtual bool HasFocus() const = 0;

protected:
    TextEdit() = default;
    TextEdit(const TextEdit&) = default;
    TextEdit& operator=(const TextEdit&) = default;
};

// A text control class (TextField, TextArea or a subclass) with the TextEdit
// face.
template <class Base>
class TextEditOf : public Base, public TextEdit {
public:
    using Base::Base;

    std::shared_ptr<Control> AsControl() override { return this->shared_from_this(); }

    std::string Text() const override { return Base::Text(); }
    void setText(std::string_view text) override { Base::setText(text); }

    std::int64_t SelStart() const override { return Base::SelStart(); }
    void setSelStart(std::int64_t start) override { Base::setSelStart(start); }
    std::int64_t SelLength() const override { return Base::SelLength(); }
    void setSelLength(std::int64_t length) override { Base::setSelLength(length); }
    std::string SelText() const override { return Base::SelText(); }
    void setSelText(std::string_view text) override { Base::setSelText(text); }
    void SelectAll() override { Base::SelectAll(); }

    TextAlignment Alignment() const override { return Base::Alignment(); }
    void setAlignment(TextAlignment alignment) override { Base::setAlignment(alignment); }
    bool ReadOnly() const override { return Base::ReadOnly(); }
    void setReadOnly(bool on) override { Base::setReadOnly(on); }

    const std::string& TextFont() const override { return Base::TextFont(); }
    void setTextFont(std::string font) override { Base::setTextFont(std::move(font)); }
    double TextSize() const override { return Base::TextSize(); }
    void setTextSize(double points) override { Base::setTextSize(points); }
    bool Bold() const override { return Base::Bold(); }
    void setBold(bool on) override { Base::setBold(on); }
    bool Italic() const override { return Base::Italic(); }
    void setItalic(bool on) override { Base::setItalic(on); }
    bool Underline() const override { return Base::Underline(); }
    void setUnderline(bool on) override { Base::setUnderline(on); }
    Color TextColor() const override { return Base::TextColor(); }
    void setTextColor(Color color) override { Base::setTextColor(color); }

    void SetFocus() override { Base::SetFocus(); }
    bool HasFocus() const override { return Base::HasFocus(); }
};

}  // namespace fw
