#include "platform/widgets/PushButton.h"

#include <QPushButton>

#include "platform/core/Text.h"
#include "platform/widgets/Window.h"
#include "platform/core/ZarvoEvent.h"

namespace fw {

PushButton::PushButton(std::string caption) : Control(new QPushButton), caption_(std::move(caption)) {
    auto* button = static_cast<QPushButton*>(widget());
    button->setText(ToQString(caption_));
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, Context(),
                     [this] { RaiseFromQt("Action", [&] { Event_Action(); }); });
}

std::string PushButton::Caption() const { return caption_; }

void PushButton::setCaption(std::string caption) {
    caption_ = std::move(caption);
    if (auto* button = static_cast<QPushButton*>(widget())) button->setText(ToQString(caption_));
}

void PushButton::Register() {
    auto window = TrueWindow();
    if (window == nullptr) return;
    auto self = std::static_pointer_cast<PushButton>(shared_from_this());
    if (default_) {
        window->defaultButton_ = self;
    } else if (window->defaultButton_.lock().get() == this) {
        window->defaultButton_.reset();
    }
    if (cancel_) {
        window->cancelButton_ = self;
    } else if (window->cancelButton_.lock().get() == this) {
        window->cancelButton_.reset();
    }
}

void PushButton::Placed() { Register(); }

void PushButton::setDefault(bool on) {
    default_ = on;
    if (auto* button = static_cast<QPushButton*>(widget())) button->setDefault(on);
    if (Window() != nullptr) Register();
}

void PushButton::setCancel(bool on) {
    cancel_ = on;
    if (Window() != nullptr) Register();
}

void PushButton::Push() {
    auto self = weak_from_this().lock();
    if (self == nullptr || IsClosed()) return;
    Raise("Action", [&] { Event_Action(); });
}

void PushButton::Event_Action() {
    ZarvoRaise(OnAction, *this);
}

}  // namespace fw
