#pragma once
// The framework's radio button, over QRadioButton: buttons with the same parent form a group; Action when one
// becomes selected.
// Controls.h says what the standard controls share.

#include <cstdint>
#include <string>

#include "platform/widgets/Control.h"

namespace fw {

class RadioButton : public Control {
public:
    explicit RadioButton(std::string caption = {});
    std::string ClassName() const override { return "RadioButton"; }

    std::string Caption() const;
    void setCaption(std::string caption);
    bool Value() const;
    // Selecting one deselects the others of its group; false may leave the
    // group without a selection.
    void setValue(bool value);

    virtual void Event_Action();
    std::function<void(RadioButton&)> OnAction;

protected:
    void SaveState() override;

private:
    std::string caption_;
    bool savedValue_ = false;
};

}  // namespace fw
