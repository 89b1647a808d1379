#pragma once
// The framework's check box, over QCheckBox: State 0 unchecked, 1 checked, 2 mixed (mixed only from code; a click
// from mixed checks); Action on every change.
// Controls.h says what the standard controls share.

#include <cstdint>
#include <string>

#include "platform/widgets/Control.h"

namespace fw {

class CheckBox : public Control {
public:
    static constexpr std::int64_t Unchecked = 0;
    static constexpr std::int64_t Checked = 1;
    static constexpr std::int64_t Indeterminate = 2;

    explicit CheckBox(std::string caption = {});
    std::string ClassName() const override { return "CheckBox"; }

    std::string Caption() const;
    void setCaption(std::string caption);
    // True when checked (the mixed state reads false).
    bool Value() const { return State() == Checked; }
    void setValue(bool value) { setState(value ? Checked : Unchecked); }
    // 0 unchecked, 1 checked, 2 mixed; any other value sets unchecked.
    std::int64_t State() const;
    void setState(std::int64_t state);

    virtual void Event_Action();
    std::function<void(CheckBox&)> OnAction;

protected:
    void SaveState() override;

private:
    std::string caption_;
    std::int64_t savedState_ = Unchecked;
};

}  // namespace fw
