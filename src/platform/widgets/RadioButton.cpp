#include "platform/widgets/RadioButton.h"

#include <QRadioButton>

#include "platform/core/Text.h"
#include "platform/core/ZarvoEvent.h"
#include "platform/widgets/IndicatorStyle.h"

namespace fw {

RadioButton::RadioButton(std::string caption) : Control(new QRadioButton), caption_(std::move(caption)) {
    auto* button = static_cast<QRadioButton*>(widget());
    button->setText(ToQString(caption_));
    detail::GrowIndicatorsWithTheFont(*button);
    QObject::connect(button, &QRadioButton::toggled, Context(), [this](bool on) {
        if (on) RaiseFromQt("Action", [&] { Event_Action(); });
    });
}

std::string RadioButton::Caption() const { return caption_; }

void RadioButton::setCaption(std::string caption) {
    caption_ = std::move(caption);
    if (auto* button = static_cast<QRadioButton*>(widget())) button->setText(ToQString(caption_));
}

bool RadioButton::Value() const {
    auto* button = static_cast<QRadioButton*>(widget());
    if (button == nullptr || IsClosed()) return savedValue_;
    return button->isChecked();
}

void RadioButton::setValue(bool value) {
    auto* button = static_cast<QRadioButton*>(widget());
    if (button == nullptr || IsClosed()) return;
    if (value) {
        button->setChecked(true);
        return;
    }
    // An auto-exclusive button refuses to be unchecked: lift that meanwhile.
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(true);
}

void RadioButton::SaveState() { savedValue_ = Value(); }

void RadioButton::Event_Action() {
    ZarvoRaise(OnAction, *this);
}

}  // namespace fw
