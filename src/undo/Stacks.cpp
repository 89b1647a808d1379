// The undo and redo stacks: Undo, Redo, deleting a window's history,
// trimming to a maximum, the frontmost window.

#include "platform/core/Dictionary.h"
#include "platform/core/Variant.h"
#include "platform/widgets/App.h"
#include "undo/MorvaneSupport.h"

namespace MorvaneInternals {

using namespace detail;

namespace {

// What Undo and Redo put back however they end: the flags, and the timer
// when a failure passed through before it was resumed.
struct StepRestore {
    ModuleState& s;
    // Refers to either isundo or isRedo, whichever step is running, so the destructor clears the
    // right one.
    bool& stepFlag;
    std::int64_t mode;
    // Set once RunStep has dealt with the timer itself; the destructor then leaves the timer
    // alone.
    bool resumed = false;
    ~StepRestore() {
        stepFlag = false;
        s.StateIsLocked = false;
        s.overrideStateChangedFlags = false;
        if (!resumed && mode > 0 && s.UndoTimer != nullptr) s.UndoTimer->setMode(fw::Timer::ModeMultiple);
    }
};

// Gives 0 without a timer, which RunStep and StepRestore take as nothing to restart.
std::int64_t TimerMode(const ModuleState& s) { return s.UndoTimer != nullptr ? s.UndoTimer->Mode() : 0; }

// The window an entry belongs to: the one recorded for its first key, or
// the first key's own window when it is a window or container.
WindowRef EntryWindow(const ModuleState& s, const fw::DictionaryRef& entry) {
    if (entry == nullptr || entry->Count() == 0) return nullptr;
    // The first key stands for the whole entry, so an entry with several controls is assigned to a
    // single window.
    const fw::Variant key = entry->Key(0);
    if (Has(s.ControlWindows, key)) return s.ControlWindows->Value(key).AsObject<fw::Window>();
    if (auto window = key.AsObject<fw::Window>()) return GetTopLevelWindow(window);
    return nullptr;
}

// Takes the newest entry, or with _UndoInFrontWindowOnly the newest one of the frontmost window,
// which may lie below others. With entries for windows A, B, A, B and A in front, index 2 is taken
// and the last B moves down to its place. `remove` false only looks. Null means that no entry
// fits.
fw::DictionaryRef NextEntry(std::vector<fw::DictionaryRef>& stack, bool remove) {
    ModuleState& s = S();
    if (stack.empty()) return nullptr;
    if (s._UndoInFrontWindowOnly) {
        WindowRef front = GetFrontmostWindow();
        for (std::size_t i = stack.size(); i-- > 0;) {
            WindowRef window = EntryWindow(s, stack[i]);
            if (window != nullptr && window == front) {
                fw::DictionaryRef entry = stack[i];
                if (remove) stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(i));
                return entry;
            }
        }
        return nullptr;
    }
    fw::DictionaryRef entry = stack.back();
    if (remove) stack.pop_back();
    return entry;
}

// Removes the window's own key and every entry holding a control of it.
void DeleteWindowEntries(std::vector<fw::DictionaryRef>& stack, const WindowRef& window) {
    const fw::Variant key = Key(window);
    // Walks from the end so that erasing an entry does not shift those still to be visited.
    for (std::size_t i = stack.size(); i-- > 0;) {
        fw::DictionaryRef entry = stack[i];
        entry->RemoveIfPresent(key);
        if (CheckDictForUndos(window, entry)) stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Runs one undo or redo: records pending changes, applies entries from one stack until one yields
// an inverse, pushes that inverse on the other stack, then renews the marks, the states and the
// timer. `restore` resets the flags and the timer if an exception cuts this short.
void RunStep(bool undoing) {
    _initUndo(1000);
    ModuleState& s = S();
    bool& stepFlag = undoing ? s.isundo : s.isRedo;
    StepRestore restore{s, stepFlag, TimerMode(s)};
    stepFlag = true;
    // Lets the scan below record controls and windows with manual undo even though their flags are
    // not raised.
    s.overrideStateChangedFlags = true;
    _PauseUndoChecking();
    // Picks up edits made since the last poll, so that an undo starts with the latest edit. In a
    // redo, such an edit removes the redo entries of its window first, which is why the stack is
    // tested only afterwards.
    CheckForUndos(nullptr);
    auto& from = undoing ? s.UndoDicts : s.RedoDicts;
    auto& to = undoing ? s.RedoDicts : s.UndoDicts;
    if (!from.empty()) {
        // While locked, scans return without recording; otherwise the values being restored would
        // be taken for new edits.
        s.StateIsLocked = true;
        // An entry without an inverse is already off the stack and the next one is tried, so one
        // step goes on until an entry yields an inverse or none is left.
        while (!from.empty()) {
            auto entry = undoing ? GetNextUndo(true) : GetNextRedo(true);
            if (entry == nullptr) break;
            auto inverse = SetStateOfAllWindows(entry, undoing);
            if (inverse != nullptr) {
                to.push_back(inverse);
                break;
            }
        }
    }
    SetChangedFlags();
    // A redo pushes at most one inverse, so dropping the oldest entry once is enough: 11 entries
    // with a limit of 10 become 10.
    if (!undoing && s.UndoLimit >= 0 && static_cast<std::int64_t>(s.UndoDicts.size()) > s.UndoLimit) {
        s.UndoDicts.erase(s.UndoDicts.begin());
    }
    // Done here and not left to `restore`, because the calls below have to run with the lock and
    // the flags already lifted.
    stepFlag = false;
    s.StateIsLocked = false;
    s.overrideStateChangedFlags = false;
    GetStateOfAllWindows();
    if (restore.mode > 0) _ResumeUndoChecking();
    restore.resumed = true;
    RunStateChangedInterfaces();
}

}  // namespace

void Undo() { RunStep(true); }
void Redo() { RunStep(false); }

fw::DictionaryRef GetNextUndo(bool remove) { return NextEntry(S().UndoDicts, remove); }
fw::DictionaryRef GetNextRedo(bool remove) { return NextEntry(S().RedoDicts, remove); }

// Returns the first visible window in the application's order, passing over hidden ones, or null
// when none is visible.
WindowRef GetFrontmostWindow() {
    for (std::int64_t i = 0; i <= fw::App::WindowCount() - 1; ++i) {
        WindowRef window = fw::App::Window(i);
        if (window != nullptr && window->Visible()) return window;
    }
    return nullptr;
}

void ShowWindowForKey(const fw::Variant& key) {
    auto window = Get(S().ControlWindows, key).AsObject<fw::Window>();
    if (window != nullptr) window->Show();
}

// Clears a window's undo and redo entries. Pending changes are recorded first so that they are
// deleted along with the rest; left alone, they would come back as a new undo entry at the next
// poll.
void _DeleteUndos(const WindowRef& window) {
    _initUndo(1000);
    ModuleState& s = S();
    if (s.inited < 1 || window == nullptr) return;
    struct TimerRestore {
        ModuleState& s;
        std::int64_t mode;
        ~TimerRestore() {
            if (mode == fw::Timer::ModeMultiple && s.UndoTimer != nullptr) s.UndoTimer->setMode(fw::Timer::ModeMultiple);
        }
    };
    {
        TimerRestore restore{s, TimerMode(s)};
        // Switched off after its mode was saved and before the update, which then finds it off and
        // does not restart it. TimerRestore does that at the end of the block, once the entries
        // are gone.
        s.UndoTimer->setMode(fw::Timer::ModeOff);
        _UpdateUndoStateNow(window, true);
        DeleteWindowEntries(s.UndoDicts, window);
        _DeleteRedos(window);
    }
    // Needed after the deletion, since a window without a saved state loses its modified mark when
    // no undo entry is left for it.
    SetChangedFlags();
}

void _DeleteRedos(const WindowRef& window) {
    _initUndo(1000);
    ModuleState& s = S();
    if (s.inited < 1 || window == nullptr) return;
    DeleteWindowEntries(s.RedoDicts, window);
}

bool _HasUndos(const WindowRef& window) {
    _initUndo(1000);
    ModuleState& s = S();
    if (s.inited < 1) return false;
    for (const auto& entry : s.UndoDicts) {
        if (CheckDictForUndos(window, entry)) return true;
    }
    return false;
}

// One control of the window with a dictionary as its value is enough, even if the entry also holds
// controls of other windows.
bool CheckDictForUndos(const WindowRef& window, const fw::DictionaryRef& entry) {
    if (entry == nullptr || window == nullptr) return false;
    for (const auto& e : *entry) {
        if (e.value.AsObject<fw::Dictionary>() == nullptr) continue;
        auto control = e.key.AsObject<fw::Control>();
        if (control != nullptr && GetTopLevelWindow(control) == window) return true;
    }
    return false;
}

bool CheckDictForUndos(const ControlRef& control, const fw::DictionaryRef& entry) {
    if (entry == nullptr || control == nullptr) return false;
    const fw::Variant* value = entry->Find(Key(control));
    return value != nullptr && value->AsObject<fw::Dictionary>() != nullptr;
}

// Counts from the newest entry and takes the control out of those beyond `limit`. With limit 2 and
// the control in entries 0 to 4, it stays in 4 and 3. An entry is erased only once it is empty, so
// other controls sharing it keep their history. A limit of 0 removes the control everywhere.
void DeleteUndosToLimit(const ControlRef& control, std::int64_t limit) {
    if (control == nullptr) return;
    auto& stack = S().UndoDicts;
    const fw::Variant key = Key(control);
    std::int64_t count = 0;
    for (std::size_t i = stack.size(); i-- > 0;) {
        fw::DictionaryRef entry = stack[i];
        if (!CheckDictForUndos(control, entry)) continue;
        ++count;
        if (count > limit) {
            entry->RemoveIfPresent(key);
            if (entry->Count() == 0) stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// Counts keys, not entries: the window's own key and each of its controls add one. With limit 2, a
// newest entry holding three of its controls keeps two of them, and everything older of this
// window goes.
void DeleteUndosToLimit(const WindowRef& window, std::int64_t limit) {
    if (window == nullptr) return;
    auto& stack = S().UndoDicts;
    const fw::Variant windowKey = Key(window);
    std::int64_t count = 0;
    for (std::size_t i = stack.size(); i-- > 0;) {
        fw::DictionaryRef entry = stack[i];
        if (entry->HasKey(windowKey)) {
            ++count;
            if (count > limit) entry->Remove(windowKey);
            if (entry->Count() == 0) {
                stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
        }
        for (const auto& control : window->Controls()) {
            const fw::Variant key = Key(control);
            if (!entry->HasKey(key)) continue;
            ++count;
            if (count > limit) entry->Remove(key);
            if (entry->Count() == 0) {
                stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(i));
                // The entry at this index is gone, so going on could erase a different one in its
                // place.
                break;
            }
        }
    }
}

}  // namespace MorvaneInternals
