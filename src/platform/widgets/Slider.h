#pragma once
// The framework's slider, over QSlider: Value, Minimum, Maximum; ValueChanged.
// Controls.h says what the standard controls share.

#include <cstdint>
#include <string>

#include "platform/widgets/Control.h"

namespace fw {

class Slider : public Control {
public:
    Slider();
    std::string ClassName() const override { return "Slider"; }

    std::int64_t Value() const;
    void setValue(std::int64_t value);
    std::int64_t Minimum() const;
    void setMinimum(std::int64_t value);
    std::int64_t Maximum() const;
    void setMaximum(std::int64_t value);
    std::int64_t LineStep() const;
    void setLineStep(std::int64_t step);
    std::int64_t PageStep() const;
    void setPageStep(std::int64_t step);

    virtual void Event_ValueChanged();
    std::function<void(Slider&)> OnValueChanged;

protected:
    void SaveState() override;
    void SizeChanged() override;
    void Placed() override;

private:
    std::int64_t savedValue_ = 0;
};

}  // namespace fw
