#pragma once
// The framework's static text, over QLabel; MouseDown like every control.
// Controls.h says what the standard controls share.
//
// A label tied to the control it names (setBuddy) names that control to
// assistive technology, and a mnemonic of the label (setMnemonic: its
// letter underlined, Alt and the letter) gives that control the focus. The
// text is always shown as written ("&" as itself).

#include <cstdint>
#include <string>

#include "platform/widgets/Control.h"

namespace fw {

class Label : public Control {
public:
    explicit Label(std::string text = {});
    std::string ClassName() const override { return "Label"; }

    const std::string& Text() const noexcept { return text_; }
    void setText(std::string text);
    bool Multiline() const;
    void setMultiline(bool on);
    TextAlignment Alignment() const noexcept { return alignment_; }
    void setAlignment(TextAlignment alignment);
    bool Selectable() const;
    void setSelectable(bool on);

    // The control this label names (null: none).
    std::shared_ptr<Control> Buddy() const { return buddy_.lock(); }
    void setBuddy(const std::shared_ptr<Control>& control);
    // The character of the text underlined as the mnemonic (its first
    // occurrence, letter case ignored); 0, or a character the text does not
    // hold: none. Only a label with a buddy has one.
    char32_t Mnemonic() const noexcept { return mnemonic_; }
    void setMnemonic(char32_t character);

private:
    void ShowText();

    std::string text_;
    std::weak_ptr<Control> buddy_;
    char32_t mnemonic_ = 0;
    TextAlignment alignment_ = TextAlignment::Default;
};

}  // namespace fw
