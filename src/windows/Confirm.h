#pragma once
// The yes/no question before a destructive step: a sheet over the window that
// asks, reading "Are You Sure You Want to <message>?", with two buttons whose
// captions the caller chooses. The caller waits for the answer.
//
// One shared instance: Instance() gives the open sheet or builds a new one, so
// every question starts from the layout's text ("Are You Sure You Want to")
// and captions ("Untitled"). A button sets Decision and closes the sheet.
//
// Main thread only.

#include <memory>
#include <string>

#include "platform/widgets/Label.h"
#include "platform/widgets/PushButton.h"
#include "platform/widgets/Window.h"

class Confirm : public fw::Window {
public:
    Confirm();
    std::string ClassName() const override { return "Confirm"; }

    // The open sheet, or a new one built from the layout (opened, hidden).
    static std::shared_ptr<Confirm> Instance();
    // Asks with the shared instance (ConfirmAction).
    static bool Ask(const std::string& message, const std::string& actionCaption, const std::string& cancelCaption,
                    const std::shared_ptr<fw::Window>& parent);

    // Places the controls and binds the buttons.
    void Build();

    std::shared_ptr<fw::Label> Label1() const { return label1_; }
    std::shared_ptr<fw::PushButton> PushButton1() const { return pushButton1_; }
    std::shared_ptr<fw::PushButton> PushButton2() const { return pushButton2_; }

    // The action button: Decision true, then close.
    virtual void PushButton1_Action();
    // The cancel button: Decision false, then close.
    virtual void PushButton2_Action();

    // Completes the label with " <message>?", captions the buttons and shows
    // the sheet over `parent` (application-modal without one), returning
    // once it has closed: true when the action button closed it. A failure
    // is reported ("Confirm.ConfirmAction") and answers false.
    bool ConfirmAction(const std::string& message, const std::string& actionCaption,
                       const std::string& cancelCaption, const std::shared_ptr<fw::Window>& parent);

    bool Decision = false;

private:
    std::shared_ptr<fw::Label> label1_;
    std::shared_ptr<fw::PushButton> pushButton1_;
    std::shared_ptr<fw::PushButton> pushButton2_;
};
