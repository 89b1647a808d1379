/*
 * Asks a yes/no question and hands the answer back as a bool. Ask obtains the shared sheet from
 * Instance and passes it to ConfirmAction, which fills in the texts and waits in a modal call. A
 * button handler stores Decision and closes the sheet, which ends the wait, and ConfirmAction then
 * reads Decision.
 */
#include "windows/Confirm.h"

#include "platform/core/Errors.h"

namespace {

std::shared_ptr<Confirm>& Shared() {
    static std::shared_ptr<Confirm> instance;
    return instance;
}

}  // namespace

Confirm::Confirm() : Window(Frame::Sheet, 353, 104) {}

std::shared_ptr<Confirm> Confirm::Instance() {
    auto& shared = Shared();
    if (shared == nullptr || shared->IsClosed()) {
        shared = std::make_shared<Confirm>();
        shared->Build();
        shared->setVisible(false);
        shared->Open();
    }
    return shared;
}

bool Confirm::Ask(const std::string& message, const std::string& actionCaption, const std::string& cancelCaption,
                  const std::shared_ptr<fw::Window>& parent) {
    // This outer guard also covers a failure while Instance builds the sheet, which the guard
    // inside ConfirmAction cannot catch; either way the answer is false.
    return fw::GuardOr("Confirm.ConfirmAction", false, [&] {
        return Instance()->ConfirmAction(message, actionCaption, cancelCaption, parent);
    });
}

void Confirm::Build() {
    setTitle("");
    setFitsText(true);
    setResizable(false);
    setHasCloseButton(false);
    setHasMinimizeButton(false);
    setHasMaximizeButton(false);

    label1_ = fw::Add<fw::Label>(Self(), "Label1", {20, 14, 313, 38});
    label1_->setText("Are You Sure You Want to");
    label1_->setMultiline(true);
    label1_->setAlignment(fw::TextAlignment::Left);
    label1_->setSelectable(false);

    pushButton1_ = fw::Add<fw::PushButton>(Self(), "PushButton1", {182, 64, 80, 20});
    pushButton1_->setCaption("Untitled");
    pushButton1_->setDefault(true);

    pushButton2_ = fw::Add<fw::PushButton>(Self(), "PushButton2", {90, 64, 80, 20});
    pushButton2_->setCaption("Untitled");
    pushButton2_->setCancel(true);

    pushButton1_->OnAction = [this](fw::PushButton&) { PushButton1_Action(); };
    pushButton2_->OnAction = [this](fw::PushButton&) { PushButton2_Action(); };
}

void Confirm::PushButton1_Action() {
    // Decision is set before Close, because closing lets the waiting ConfirmAction go on and read
    // it.
    Decision = true;
    Close();
}

void Confirm::PushButton2_Action() {
    Decision = false;
    Close();
}

bool Confirm::ConfirmAction(const std::string& message, const std::string& actionCaption,
                            const std::string& cancelCaption, const std::shared_ptr<fw::Window>& parent) {
    return fw::GuardOr("Confirm.ConfirmAction", false, [&] {
        // Holds a reference so that the sheet, and Decision with it, outlives its own closing.
        auto self = std::static_pointer_cast<Confirm>(Self());
        // Appends to the present text, so an instance can take one question only: "delete it"
        // gives "Are You Sure You Want to delete it?".
        label1_->setText(label1_->Text() + " " + message + "?");
        pushButton1_->setCaption(actionCaption);
        pushButton2_->setCaption(cancelCaption);
        if (parent != nullptr && !parent->IsClosed()) {
            ShowModalWithin(parent);
        } else {
            ShowModal();
        }
        // Hidden without an answer (the window system closed it): no.
        if (!IsClosed()) Close();
        // Decision starts false and only the action button makes it true, so any other way of
        // closing counts as no.
        return Decision;
    });
}
