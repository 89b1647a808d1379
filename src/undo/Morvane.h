#pragma once
// The automatic undo of every window's controls: the operations the
// application calls. Each forwards to MorvaneInternals (MorvaneInternals.h
// describes the component).
//
//     Morvane::IgnoreUndos(sessionList, true);   // never tracked
//     Morvane::DeleteUndos(editor);              // after filling it from code
//
// Main thread only.

#include <cstdint>
#include <memory>

namespace fw {
class Control;
class Window;
}  // namespace fw

namespace Morvane {

// Removes the window's entries from the redo stack.
void DeleteRedos(const std::shared_ptr<fw::Window>& window);
// Records the window's pending changes, then removes its entries from both
// stacks.
void DeleteUndos(const std::shared_ptr<fw::Window>& window);
// Switches tracking of a control off (true) or on again; works before the
// component's first use.
void IgnoreUndos(const std::shared_ptr<fw::Control>& control, bool ignore);
void PauseUndoChecking();
// One resume ends any number of pauses.
void ResumeUndoChecking();
// Whether the window (or embedded container) is in manual-undo mode.
bool UndosAreManual(const std::shared_ptr<fw::Window>& window);
// Puts the window in manual-undo mode (for good) and sets its flag: true lets
// the next scan record its changes.
void UndoStateChanged(const std::shared_ptr<fw::Window>& window, bool changed);
// Records the window's pending changes now as one step; with `override`,
// controls in manual-undo mode are compared whatever their flags.
void UpdateUndoStateNow(const std::shared_ptr<fw::Window>& window, bool override);
// The polling period in milliseconds (1000), -1 while not initialised.
std::int64_t UndoPeriod();

}  // namespace Morvane
