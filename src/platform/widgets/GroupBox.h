#pragma once
// The framework's group box, over QGroupBox: holds controls.
// Controls.h says what the standard controls share.

#include <cstdint>
#include <string>

#include "platform/widgets/Control.h"

namespace fw {

class GroupBox : public Control {
public:
    explicit GroupBox(std::string caption = {});
    std::string ClassName() const override { return "GroupBox"; }

    std::string Caption() const;
    void setCaption(std::string caption);

protected:
    QWidget* HostWidget(std::int64_t panelIndex) override;

private:
    std::string caption_;
};

}  // namespace fw
