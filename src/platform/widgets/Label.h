#pragma once
// The framework's static text, over QLabel; MouseDown like every control.
// Controls.h says what the standard controls share.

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

private:
    std::string text_;
    TextAlignment alignment_ = TextAlignment::Default;
};

}  // namespace fw
