#include "grid/view/LiveResize.h"

#include "support/TimerKRM.h"

namespace ZarvoDataView::Internal {

LiveResize::LiveResize(LiveResizeHost& host) : host_(host), quiet_(TimerKRM::Create()) {
    quiet_->setPeriod(QuietMs);
    quiet_->setMode(0);
    quiet_->Action = [this](TimerKRM&) { ButtonReleased(); };
}

// The timer is owned here, so none of its firings can reach a resize that is gone.
LiveResize::~LiveResize() {
    quiet_->Action = nullptr;
    quiet_->setMode(0);
}

void LiveResize::Step(bool buttonDown) {
    if (!on_) {
        if (!buttonDown) return;
        Set(true);
    }
    // Each further resize moves the end of the quiet period.
    quiet_->setMode(1);
}

void LiveResize::ButtonReleased() {
    if (!on_) return;
    quiet_->setMode(0);
    Set(false);
}

void LiveResize::Stop() { quiet_->setMode(0); }

bool LiveResize::QuietPeriodRunning() const { return quiet_->Mode() != 0; }

void LiveResize::Set(bool on) {
    on_ = on;
    host_.LiveResizeChanged(on);
}

}  // namespace ZarvoDataView::Internal
