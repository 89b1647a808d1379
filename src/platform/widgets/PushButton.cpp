#include "platform/widgets/PushButton.h"

#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "platform/core/Text.h"
#include "platform/widgets/Window.h"
#include "platform/core/ZarvoEvent.h"

namespace fw {

namespace {

// A push button that also draws the style's focus frame inside its edge
// while it has the keyboard: the style's own focus look is the default
// button's look, so a focused default button would look as it does without
// the focus.
class FocusShowingButton final : public QPushButton {
protected:
    void paintEvent(QPaintEvent* event) override {
        QPushButton::paintEvent(event);
        if (!hasFocus()) return;
        QPainter painter(this);
        QStyleOptionFocusRect frame;
        frame.initFrom(this);
        frame.rect = rect().adjusted(3, 3, -3, -3);
        frame.backgroundColor = palette().color(QPalette::Button);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
    }
};

}  // namespace

PushButton::PushButton(std::string caption) : Control(new FocusShowingButton), caption_(std::move(caption)) {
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

// The button that Return presses looks the default one: the focused push
// button while it has the keyboard, else the window's default button, as
// in the desktop's dialogs (so that each button shows when it has the focus,
// the default one too).
void PushButton::Event_GotFocus() {
    FollowFocus(true);
    Control::Event_GotFocus();
}

void PushButton::Event_LostFocus() {
    FollowFocus(false);
    Control::Event_LostFocus();
}

void PushButton::FollowFocus(bool focused) {
    ShowAsDefault(focused || default_);
    if (auto window = TrueWindow()) {
        if (auto standing = window->DefaultButton(); standing != nullptr && standing.get() != this)
            standing->ShowAsDefault(!focused);
    }
}

void PushButton::ShowAsDefault(bool on) {
    if (auto* button = static_cast<QPushButton*>(widget()); button != nullptr && !IsClosed()) button->setDefault(on);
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
