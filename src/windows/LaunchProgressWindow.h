#pragma once
// The notice that shows a long launch's progress: how many of the sessions
// asked for are launched, the one being launched (or what its launch waits
// for: the keyring, the Terminal's start) and a Stop button, which gives up
// every launch not yet made (TerminalAccess::LaunchQueue::Stop).
//
// Follow() makes it follow the launch queue: a launch still under way
// kShownAfterMs after it began shows the notice, in front of every window
// (the Terminal windows that the launch brings forward included) but without
// taking the keyboard; it follows each step and closes when the queue is idle.
// A launch shorter than that shows nothing. Return and Escape press Stop once
// the notice has the keyboard.
//
// Main thread only.

#include <memory>
#include <string>

#include "platform/core/Timer.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/PushButton.h"
#include "platform/widgets/Window.h"
#include "sessions/Launcher.h"

class LaunchProgressWindow : public fw::Window {
public:
    static constexpr double kShownAfterMs = 1000;

    LaunchProgressWindow();
    std::string ClassName() const override { return "LaunchProgressWindow"; }

    // Follows the launch queue from now on (its progress watcher).
    static void Follow();
    // The notice while it is shown; null otherwise.
    static std::shared_ptr<LaunchProgressWindow> Shown();

    // Places the controls and binds their handlers.
    void Build();
    // Shows `progress` in the labels.
    void ShowProgress(const TerminalAccess::LaunchProgress& progress);

    std::shared_ptr<fw::Label> Count() const { return count_; }
    std::shared_ptr<fw::Label> Current() const { return current_; }
    std::shared_ptr<fw::PushButton> StopButton() const { return stop_; }

    // Gives up the launches not yet made.
    virtual void StopButton_Action();

private:
    std::shared_ptr<fw::Label> count_;
    std::shared_ptr<fw::Label> current_;
    std::shared_ptr<fw::PushButton> stop_;
};
