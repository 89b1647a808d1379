#pragma once
// Saving the tables after a change without holding up the window.
//
// A change of the tables (an editor's Save, a drop, a group toggle, New,
// Clone, Delete, an import) asks for a save with SavePrefsSoon. The save
// itself (SavePrefs, Preferences.h) runs from the event loop kSaveDelayMs
// after the first request of a burst: every change made until then reaches
// the file in that one save, and a steady stream of changes still reaches the
// disk every kSaveDelayMs. SavePrefs, run for any reason (the application's
// Close runs it at every normal end), also answers a request not yet carried
// out; FlushPrefs carries out a pending request at once.
//
// Failures of the save are reported as SavePrefs reports them. Main thread only.

namespace Globals {

// The longest time a requested save waits for more changes.
inline constexpr double kSaveDelayMs = 250;

// Asks for a save of the tables: within kSaveDelayMs, from the event loop;
// at once where no timer can run (a program without an application object).
void SavePrefsSoon();
// A save has been asked for and not yet carried out.
bool SavePrefsPending();
// Carries out a pending save now (SavePrefs); nothing when none is pending.
void FlushPrefs();
// Forgets a pending save (SavePrefs calls it: it saves everything itself).
void ForgetPendingSave();

}  // namespace Globals
