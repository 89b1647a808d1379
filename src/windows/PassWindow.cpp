#include "windows/PassWindow.h"

#include <QByteArray>
#include <QLineEdit>
#include <QWidget>
#include <QString>

#include <utility>

#include "platform/core/Errors.h"
#include "platform/core/Secret.h"

namespace {

std::shared_ptr<passwindow>& Shared() {
    static std::shared_ptr<passwindow> instance;
    return instance;
}

class DialogPrompt final : public Globals::PasswordPrompt {
public:
    std::optional<std::string> getpass() override { return passwindow::Instance()->getpass(); }
};

}  // namespace

passwindow::passwindow() : Window(Frame::MovableModal, 270, 90) {}

passwindow::~passwindow() { fw::WipeSecret(pass); }

std::shared_ptr<passwindow> passwindow::Instance() {
    auto& shared = Shared();
    if (shared == nullptr || shared->IsClosed()) {
        shared = std::make_shared<passwindow>();
        shared->Build();
        shared->setVisible(false);
        shared->Open();
    }
    return shared;
}

Globals::PasswordPromptFactory passwindow::Factory() {
    return [] { return std::make_unique<DialogPrompt>(); };
}

void passwindow::Build() {
    setTitle("Password");
    setResizable(false);
    setFitsText(true);
    setHasCloseButton(true);
    setHasMinimizeButton(false);
    setHasMaximizeButton(false);

    password_ = fw::Add<fw::TextField>(Self(), "password", {100, 14, 155, 21});
    password_->setPassword(true);
    password_->setHasBorder(true);
    password_->setLimitText(0);

    // Wider than 72 points to the left: "Password:" in the system font here
    // needs about 80.
    staticText1_ = fw::Add<fw::Label>(Self(), "StaticText1", {6, 15, 90, 20});
    staticText1_->setText("Password:");
    staticText1_->setAlignment(fw::TextAlignment::Center);
    staticText1_->setBuddy(password_);
    staticText1_->setMnemonic(U'P');

    pushButton1_ = fw::Add<fw::PushButton>(Self(), "PushButton1", {143, 50, 69, 20});
    pushButton1_->setCaption("Save");
    pushButton1_->setDefault(true);

    pushButton2_ = fw::Add<fw::PushButton>(Self(), "PushButton2", {62, 50, 69, 20});
    pushButton2_->setCaption("Cancel");
    pushButton2_->setCancel(true);

    // Tab goes from the field to the buttons as they stand: Cancel, then Save.
    QWidget::setTabOrder(password_->NativeWidget(), pushButton2_->NativeWidget());
    QWidget::setTabOrder(pushButton2_->NativeWidget(), pushButton1_->NativeWidget());

    pushButton1_->OnAction = [this](fw::PushButton&) { PushButton1_Action(); };
    pushButton2_->OnAction = [this](fw::PushButton&) { PushButton2_Action(); };
}

void passwindow::WipeField() {
    if (password_ == nullptr) return;
    auto* edit = qobject_cast<QLineEdit*>(password_->NativeWidget());
    if (edit == nullptr) return;
    // The field's text shares its buffer with this copy: overwrite it in
    // place, so the characters do not linger in freed memory.
    QString shared = edit->text();
    auto& data = shared.data_ptr();
    if (!shared.isEmpty() && data.isMutable()) {
        fw::WipeSecret(data.data(), static_cast<std::size_t>(shared.size()) * sizeof(char16_t));
    }
    edit->setText(QString());
    fw::WipeSecret(shared);
}

void passwindow::PushButton1_Action() {
    fw::WipeSecret(pass);
    if (auto* edit = qobject_cast<QLineEdit*>(password_->NativeWidget())) {
        QString text = edit->text();
        QByteArray utf8 = text.toUtf8();
        pass.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        fw::WipeSecret(utf8);
    }
    saved_ = true;
    WipeField();
    Close();
}

void passwindow::PushButton2_Action() {
    WipeField();
    Close();
}

void passwindow::Event_Close() {
    // Whichever way the dialog closes (the close box too), the field keeps
    // nothing of what was typed.
    WipeField();
    Window::Event_Close();
}

std::optional<std::string> passwindow::getpass() {
    auto self = std::static_pointer_cast<passwindow>(Self());
    std::optional<std::string> answer;
    fw::Guard("passwindow.getpass", [&] {
        ShowModal();
        if (!IsClosed()) Close();
        if (saved_) answer = pass;
    });
    fw::WipeSecret(pass);
    saved_ = false;
    return answer;
}
