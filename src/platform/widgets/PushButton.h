#pragma once
// The framework's push button, over QPushButton: Action; the Default and Cancel buttons.
// Controls.h says what the standard controls share.

#include <cstdint>
#include <string>

#include "platform/widgets/Control.h"

namespace fw {

class PushButton : public Control {
public:
    explicit PushButton(std::string caption = {});
    std::string ClassName() const override { return "PushButton"; }

    std::string Caption() const;
    void setCaption(std::string caption);
    // Return (Enter) presses the focused button, else the window's default
    // button; Escape its cancel button (Window::DefaultButton, CancelButton).
    bool Default() const noexcept { return default_; }
    void setDefault(bool on);
    bool Cancel() const noexcept { return cancel_; }
    void setCancel(bool on);

    // Raises Action as a click does, whether or not the button is enabled.
    void Push();

    virtual void Event_Action();
    std::function<void(PushButton&)> OnAction;

protected:
    void Placed() override;
    // While it has the keyboard it looks the default button (Return presses
    // it), and the window's default button does not.
    void Event_GotFocus() override;
    void Event_LostFocus() override;

private:
    void Register();
    void FollowFocus(bool focused);
    void ShowAsDefault(bool on);
    std::string caption_;
    bool default_ = false;
    bool cancel_ = false;
};

}  // namespace fw
