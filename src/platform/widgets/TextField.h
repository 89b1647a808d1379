#pragma once
// The framework's one-line text field, over QLineEdit: password mode, selection, the Edit commands; TextChange.
// Controls.h says what the standard controls share.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/widgets/Control.h"

namespace fw {

class TextField : public Control {
public:
    explicit TextField(std::string text = {});
    std::string ClassName() const override { return "TextField"; }

    std::string Text() const;
    void setText(std::string_view text);
    bool Password() const noexcept { return password_; }
    void setPassword(bool on);
    bool ReadOnly() const;
    void setReadOnly(bool on);
    std::string CueText() const;
    void setCueText(std::string_view text);
    // 0: no limit.
    std::int64_t LimitText() const;
    void setLimitText(std::int64_t characters);
    TextAlignment Alignment() const noexcept { return alignment_; }
    void setAlignment(TextAlignment alignment);
    bool HasBorder() const;
    void setHasBorder(bool on);

    // Selection, in characters; with nothing selected SelStart is the
    // insertion point. Setting SelStart puts the insertion point there;
    // setting SelLength selects that many characters from SelStart.
    std::int64_t SelStart() const;
    void setSelStart(std::int64_t start);
    std::int64_t SelLength() const;
    void setSelLength(std::int64_t length);
    std::string SelText() const;
    // Replaces the selection (or inserts at the insertion point).
    void setSelText(std::string_view text);
    void SelectAll();

    void Copy();
    void Cut();
    void Paste();

    bool HandleMenuCommand(std::string_view itemName) override;
    void EnableStandardMenuItems(MenuItem& menuBar) override;

    virtual void Event_TextChange();
    std::function<void(TextField&)> OnTextChange;

protected:
    void SaveState() override;

private:
    bool password_ = false;
    TextAlignment alignment_ = TextAlignment::Default;
    std::string savedText_;
    std::int64_t savedSelStart_ = 0;
    std::int64_t savedSelLength_ = 0;
};

}  // namespace fw
