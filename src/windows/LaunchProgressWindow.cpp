#include "windows/LaunchProgressWindow.h"

#include <QWidget>

#include "platform/core/DisplayLabel.h"
#include "platform/core/Errors.h"

namespace {

using TerminalAccess::LaunchProgress;
using TerminalAccess::LaunchState;

// What follows the queue: the progress last told, the wait before the
// notice shows, the notice while it is shown.
struct Following {
    LaunchProgress last;
    fw::Timer delay;
    std::shared_ptr<LaunchProgressWindow> notice;
};

Following& Follower() {
    static Following following;
    return following;
}

bool IsShown(const std::shared_ptr<LaunchProgressWindow>& notice) { return notice != nullptr && !notice->IsClosed(); }

void ShowNotice() {
    Following& f = Follower();
    if (f.last.state == LaunchState::Idle) return;
    if (!IsShown(f.notice)) {
        f.notice = std::make_shared<LaunchProgressWindow>();
        f.notice->Build();
        f.notice->setVisible(false);
        f.notice->Open();
        // It tells of work under way and is no window of the user's: it
        // takes no keyboard from the window in use, and its closing never
        // counts as the application's last window closing.
        if (QWidget* widget = f.notice->NativeWidget()) {
            widget->setAttribute(Qt::WA_ShowWithoutActivating, true);
            widget->setAttribute(Qt::WA_QuitOnClose, false);
        }
    }
    f.notice->ShowProgress(f.last);
    f.notice->Show();
}

void Told(const LaunchProgress& progress) {
    Following& f = Follower();
    f.last = progress;
    if (progress.state == LaunchState::Idle) {
        f.delay.setMode(fw::Timer::ModeOff);
        if (IsShown(f.notice)) f.notice->Close();
        f.notice.reset();
        return;
    }
    if (IsShown(f.notice)) {
        f.notice->ShowProgress(progress);
        return;
    }
    if (f.delay.Mode() == fw::Timer::ModeOff) {
        f.delay.setPeriod(LaunchProgressWindow::kShownAfterMs);
        f.delay.setMode(fw::Timer::ModeSingle);
    }
}

}  // namespace

LaunchProgressWindow::LaunchProgressWindow() : Window(Frame::Floating, 380, 100) {}

void LaunchProgressWindow::Follow() {
    Following& f = Follower();
    f.delay.SetActionHandler([](fw::Timer&) { fw::Guard("LaunchProgressWindow.Show", &ShowNotice); });
    TerminalAccess::LaunchQueue::Instance().SetProgressWatcher(
        [](const LaunchProgress& progress) { fw::Guard("LaunchProgressWindow.Progress", [&] { Told(progress); }); });
}

std::shared_ptr<LaunchProgressWindow> LaunchProgressWindow::Shown() {
    const auto& notice = Follower().notice;
    return IsShown(notice) ? notice : nullptr;
}

void LaunchProgressWindow::Build() {
    setTitle("Launching Sessions");
    setFitsText(true);
    setResizable(false);
    setHasCloseButton(false);
    setHasMinimizeButton(false);
    setHasMaximizeButton(false);
    setKeptInFront(true);

    count_ = fw::Add<fw::Label>(Self(), "Count", {20, 14, 340, 20});
    count_->setBold(true);
    current_ = fw::Add<fw::Label>(Self(), "Current", {20, 38, 340, 20});

    stop_ = fw::Add<fw::PushButton>(Self(), "StopButton", {280, 68, 80, 20});
    stop_->setCaption("Stop");
    stop_->setDefault(true);
    stop_->setCancel(true);
    stop_->OnAction = [this](fw::PushButton&) { StopButton_Action(); };
}

void LaunchProgressWindow::ShowProgress(const LaunchProgress& progress) {
    count_->setText("Launched " + std::to_string(progress.done) + " of " + std::to_string(progress.total) +
                    " sessions.");
    const std::string label = "\"" + fw::DisplayLabel(progress.label) + "\"";
    switch (progress.state) {
        case LaunchState::WaitingForPassword:
            current_->setText("Waiting for the keyring's password of " + label + "…");
            break;
        case LaunchState::WaitingForTerminal: current_->setText("Waiting for the Terminal to start…"); break;
        case LaunchState::Launching:
        case LaunchState::Idle: current_->setText(progress.label.empty() ? std::string() : "Launching " + label + "…"); break;
    }
}

void LaunchProgressWindow::StopButton_Action() {
    fw::Guard("LaunchProgressWindow.StopButton.Action", [] { TerminalAccess::LaunchQueue::Instance().Stop(); });
}
