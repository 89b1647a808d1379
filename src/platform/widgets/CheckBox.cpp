/*
 * Keeps the check state in the Qt widget and reports its changes as the Action event. While the
 * control is open, State and setState translate between the framework's numbers and Qt's check
 * states. Once it has closed, State answers from the value that SaveState noted.
 */
#include "platform/widgets/CheckBox.h"

#include <QCheckBox>

#include "platform/core/Text.h"
#include "platform/core/ZarvoEvent.h"
#include "platform/widgets/IndicatorStyle.h"

namespace fw {

namespace {

// A check box whose click leads from unchecked or mixed to checked and from
// checked to unchecked: the mixed state is set by code only.
class FrameworkCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // Written out because Qt's own step for a tristate box would take a click through the mixed
    // state as well.
    void nextCheckState() override { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }
};

}  // namespace

CheckBox::CheckBox(std::string caption) : Control(new FrameworkCheckBox), caption_(std::move(caption)) {
    auto* box = static_cast<QCheckBox*>(widget());
    box->setText(ToQString(caption_));
    detail::GrowIndicatorsWithTheFont(*box);
    // Qt emits this signal for clicks and for setState alike, but not when the state stays the
    // same.
    QObject::connect(box, &QCheckBox::stateChanged, Context(),
                     [this](int) { RaiseFromQt("Action", [&] { Event_Action(); }); });
}

std::string CheckBox::Caption() const { return caption_; }

void CheckBox::setCaption(std::string caption) {
    caption_ = std::move(caption);
    if (auto* box = static_cast<QCheckBox*>(widget())) box->setText(ToQString(caption_));
}

std::int64_t CheckBox::State() const {
    auto* box = static_cast<QCheckBox*>(widget());
    if (box == nullptr || IsClosed()) return savedState_;
    switch (box->checkState()) {
        case Qt::Checked: return Checked;
        case Qt::PartiallyChecked: return Indeterminate;
        default: return Unchecked;
    }
}

void CheckBox::setState(std::int64_t state) {
    auto* box = static_cast<QCheckBox*>(widget());
    if (box == nullptr || IsClosed()) return;
    const Qt::CheckState qt = state == Checked         ? Qt::Checked
                              : state == Indeterminate ? Qt::PartiallyChecked
                                                       : Qt::Unchecked;
    if (qt == Qt::PartiallyChecked) box->setTristate(true);
    box->setCheckState(qt);
}

// Control::MarkClosed calls this before it marks the control closed, so State still reads the live
// widget here.
void CheckBox::SaveState() { savedState_ = State(); }

void CheckBox::Event_Action() {
    ZarvoRaise(OnAction, *this);
}

}  // namespace fw
