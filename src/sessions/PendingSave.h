#pragma once
// Saving the tables after a change without holding up the window.
//
// A change of the tables (an editor's Save, a drop, a group toggle, New,
// Clone, Delete, an import) asks for a save with SavePrefsSoon. The save
// itself (SavePrefsInBackground, Preferences.h) starts from the event loop
// kSaveDelayMs after the first request of a burst: every change made until
// then reaches the file in that one save, and a steady stream of changes
// still reaches the disk every kSaveDelayMs. Only the records changed since
// the last save are converted to the stored form on the main thread
// (StoredTable.h); the document and the file are written on the preferences
// store's writer thread, so a large table does not hold up the window. Saves
// reach the file in the order they were made. SavePrefs, run for any reason
// (the application's Close runs it at every normal end), waits for a save
// being written and also answers a request not yet carried out; FlushPrefs
// carries out a pending request at once.
//
// Failures of the save are reported as SavePrefsInBackground reports them (a
// failed write as one notice; the changes stay and are saved again). Main
// thread only.

namespace Globals {

// The longest time a requested save waits for more changes.
inline constexpr double kSaveDelayMs = 250;

// Asks for a save of the tables: within kSaveDelayMs, from the event loop;
// at once where no timer can run (a program without an application object).
void SavePrefsSoon();
// A save has been asked for and not yet written (it waits for more changes,
// or for the writer thread, or is being written).
bool SavePrefsPending();
// Carries out a pending save now (SavePrefs: it waits for the one being
// written); nothing when none is pending.
void FlushPrefs();
// Forgets a pending save (SavePrefs calls it: it saves everything itself).
void ForgetPendingSave();

}  // namespace Globals
