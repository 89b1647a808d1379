#include "sessions/PendingSave.h"

#include "platform/core/Errors.h"
#include "platform/core/Scheduler.h"
#include "sessions/Preferences.h"

namespace Globals {

namespace {

fw::TimerHandle& PendingTimer() {
    static fw::TimerHandle timer = fw::kNoTimer;
    return timer;
}

bool TimerArmed() {
    // Handles are never reused, so one armed on a scheduler that is no longer
    // the current one is simply not valid here.
    const fw::TimerHandle timer = PendingTimer();
    return timer != fw::kNoTimer && fw::CurrentScheduler().IsValid(timer);
}

}  // namespace

bool SavePrefsPending() {
    return TimerArmed() || (Preferences::MyPref && Preferences::MyPref->BackgroundSavePending());
}

void SavePrefsSoon() {
    if (TimerArmed()) return;  // the save already asked for takes this change too
    fw::Scheduler& scheduler = fw::CurrentScheduler();
    const auto delay = static_cast<fw::Micros>(kSaveDelayMs * 1000);
    try {
        PendingTimer() = scheduler.CreateTimer(scheduler.Now() + delay, 0, [](fw::TimerHandle fired) {
            if (fired != PendingTimer()) return;
            PendingTimer() = fw::kNoTimer;
            SavePrefsInBackground();
        });
    } catch (const fw::UnsupportedOperationException&) {
        SavePrefs();  // no event loop to wait for (a tool without an application): at once
    }
}

void ForgetPendingSave() {
    const fw::TimerHandle timer = PendingTimer();
    PendingTimer() = fw::kNoTimer;
    if (timer != fw::kNoTimer) fw::CurrentScheduler().Invalidate(timer);
}

void FlushPrefs() {
    if (SavePrefsPending()) SavePrefs();
}

}  // namespace Globals
