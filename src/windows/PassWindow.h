#pragma once
// The password dialog: asks the user for one password and hands the typed
// text to its caller, the keyring's SetPassword (through Factory()).
//
// One shared instance: Instance() gives the open dialog or builds a new one,
// so every question starts with an empty field and an empty answer. Save
// takes the field's text as typed (blanks kept, empty allowed); Cancel and
// the close box answer nothing.
//
// The password is held as briefly as possible: Save, Cancel and closing wipe
// the field's text in place before the field lets go of it, and getpass
// wipes the dialog's own copy (`pass`) once it has handed the answer over.
// The password never goes to a report, a notice or a log.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/widgets/Label.h"
#include "platform/widgets/PushButton.h"
#include "platform/widgets/TextField.h"
#include "platform/widgets/Window.h"
#include "sessions/Keychain.h"

class passwindow : public fw::Window {
public:
    passwindow();
    ~passwindow() override;
    std::string ClassName() const override { return "passwindow"; }

    // The open dialog, or a new one built from the layout (opened, hidden).
    static std::shared_ptr<passwindow> Instance();
    // Makes prompts that ask with the shared instance, for
    // Globals::SetPasswordPromptFactory.
    static Globals::PasswordPromptFactory Factory();

    // Places the controls and binds the buttons.
    void Build();

    std::shared_ptr<fw::TextField> password() const { return password_; }
    std::shared_ptr<fw::Label> StaticText1() const { return staticText1_; }
    std::shared_ptr<fw::PushButton> PushButton1() const { return pushButton1_; }
    std::shared_ptr<fw::PushButton> PushButton2() const { return pushButton2_; }

    // Save: keeps the field's text as the answer, wipes the field, closes.
    virtual void PushButton1_Action();
    // Cancel: wipes the field and closes; no answer.
    virtual void PushButton2_Action();

    // Shows the dialog application-modally and returns once it has closed:
    // the saved text, or nullopt when the user cancelled or closed it. The
    // dialog's copy is wiped before this returns. A failure is reported
    // ("passwindow.getpass") and answers nullopt.
    std::optional<std::string> getpass();

    void Event_Close() override;

protected:
    // The answer Save took; wiped once getpass has handed it over.
    std::string pass;

private:
    // Overwrites the text the field holds and empties the field.
    void WipeField();

    std::shared_ptr<fw::TextField> password_;
    std::shared_ptr<fw::Label> staticText1_;
    std::shared_ptr<fw::PushButton> pushButton1_;
    std::shared_ptr<fw::PushButton> pushButton2_;
    bool saved_ = false;
};
