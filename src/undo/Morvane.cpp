/*
 * Hands the public undo calls on and keeps no state of its own. The two manual-undo calls first
 * wrap the window with detail::Key, because the function they reach takes the Variant that serves
 * as a registry key; the other calls pass the shared pointer as it is, and results come back
 * unchanged.
 */
#include "undo/Morvane.h"

#include "undo/MorvaneSupport.h"

namespace Morvane {

void DeleteRedos(const std::shared_ptr<fw::Window>& window) { MorvaneInternals::_DeleteRedos(window); }
void DeleteUndos(const std::shared_ptr<fw::Window>& window) { MorvaneInternals::_DeleteUndos(window); }
void IgnoreUndos(const std::shared_ptr<fw::Control>& control, bool ignore) {
    MorvaneInternals::_IgnoreUndos(control, ignore);
}
void PauseUndoChecking() { MorvaneInternals::_PauseUndoChecking(); }
void ResumeUndoChecking() { MorvaneInternals::_ResumeUndoChecking(); }
bool UndosAreManual(const std::shared_ptr<fw::Window>& window) {
    return MorvaneInternals::_UndosAreManual(MorvaneInternals::detail::Key(window));
}
void UndoStateChanged(const std::shared_ptr<fw::Window>& window, bool changed) {
    MorvaneInternals::_UndoStateChanged(MorvaneInternals::detail::Key(window), changed);
}
void UpdateUndoStateNow(const std::shared_ptr<fw::Window>& window, bool override) {
    MorvaneInternals::_UpdateUndoStateNow(window, override);
}
std::int64_t UndoPeriod() { return MorvaneInternals::_UndoPeriod(); }

}  // namespace Morvane
