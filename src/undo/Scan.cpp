// Polling, the change scan of a window, the change record of one control
// and the windows' modified marks.

#include "platform/core/Dictionary.h"
#include "platform/core/Text.h"
#include "platform/core/Variant.h"
#include "platform/widgets/App.h"
#include "platform/widgets/CheckBox.h"
#include "platform/widgets/ListBox.h"
#include "platform/widgets/PopupMenu.h"
#include "platform/widgets/RadioButton.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/TextArea.h"
#include "platform/widgets/TextField.h"
#include "platform/core/Pair.h"
#include "undo/ListBoxState.h"
#include "undo/MorvaneSupport.h"
#include "undo/TextDifference.h"
#include "undo/ValueCompare.h"

namespace MorvaneInternals {

using namespace detail;

namespace {

// Keeps the nesting depth of the scans.
struct DepthScope {
    // The destructor takes the count back on every way out, an exception included. Copies are
    // deleted because a copy would count down twice for a single count up.
    explicit DepthScope(int& depth) : depth_(depth) { ++depth_; }
    ~DepthScope() { --depth_; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;
    int& depth_;
};

// Drops entries from the front, where the oldest are; a negative limit means no limit. With a
// limit of 3 and five entries, `once` false leaves 3 and `once` true leaves 4.
void TrimUndoStack(ModuleState& s, bool once) {
    if (s.UndoLimit < 0) return;
    while (static_cast<std::int64_t>(s.UndoDicts.size()) > s.UndoLimit) {
        s.UndoDicts.erase(s.UndoDicts.begin());
        if (once) break;
    }
}

// Records the control's window and a weak reference the first time the control is met; later calls
// keep what is already there. EntryWindow and CheckForOverride read the recorded window.
void Register(ModuleState& s, const ControlRef& c) {
    const fw::Variant key = Key(c);
    if (!s.ControlWindows->HasKey(key)) s.ControlWindows->Set(key, GetTopLevelWindow(c));
    if (!s.WeakRefs->HasKey(key)) s.WeakRefs->Set(key, std::make_shared<fw::WeakRef>(fw::ObjectRef(c)));
}

}  // namespace

// Pushes a separate undo entry for each changed key, so three controls changed since the last scan
// take three undo steps. _UpdateUndoStateNow differs in pushing all its changes as a single entry.
// The timer argument is not used, which lets RunStep call this with nullptr.
void CheckForUndos(fw::Timer*) {
    ModuleState& s = S();
    if (s.CurrentState == nullptr) return;
    // A scan that records something refreshes the Undo item, whose refresh
    // scans again; the nesting is bounded even when something keeps
    // reporting changes.
    if (s.scanDepth >= kMaxScanDepth) return;
    DepthScope depth(s.scanDepth);
    // Depth 1 is the outermost scan, since DepthScope has just counted this call. Nested scans
    // leave the dictionaries alone.
    if (s.scanDepth == 1) ClearClosedControlsFromDictionaries();
    auto changes = FindAllChanges(false);
    if (changes == nullptr) return;
    for (const auto& entry : *changes) {
        auto undo = NewDict();
        undo->Set(entry.key, entry.value);
        s.UndoDicts.push_back(undo);
        if (auto control = entry.key.AsObject<fw::Control>()) {
            // A new change makes the redo entries of its window stale. Entries that hold only
            // other windows' controls stay.
            _DeleteRedos(GetTopLevelWindow(control));
        } else if (auto window = entry.key.AsObject<fw::Window>()) {
            _DeleteRedos(window);
        }
    }
    if (s._SetsContentChangedFlags) {
        for (const auto& entry : *changes) {
            auto control = entry.key.AsObject<fw::Control>();
            if (control == nullptr) continue;
            WindowRef window = GetTopLevelWindow(control);
            if (window != nullptr && !Has(s.NoContentChangedWindows, Key(window))) window->setContentsChanged(true);
        }
    }
    TrimUndoStack(s, false);
    RunStateChangedInterfaces();
}

// Hands one dictionary from window to window, so the result covers them all. It returns null and
// not an empty dictionary when nothing changed, which is what CheckForUndos tests. `force` lets
// the scan run while the state is locked.
fw::DictionaryRef FindAllChanges(bool force) {
    ModuleState& s = S();
    if ((s.StateIsLocked && !force) || s.CurrentState == nullptr) return nullptr;
    fw::DictionaryRef changes;
    for (std::int64_t i = 0; i <= fw::App::WindowCount() - 1; ++i) {
        WindowRef window = fw::App::Window(i);
        if (s._MonitorFrontWindowOnly) {
            WindowRef front = GetFrontmostWindow();
            if (front == nullptr) break;
            if (window == nullptr || window->Handle() != front->Handle()) continue;
        }
        // Must take the returned dictionary: GetStateChanges adds to a clone, not to the one
        // passed in.
        changes = GetStateChanges(window, changes, nullptr, force);
    }
    if (changes != nullptr && changes->Count() >= 1) {
        UndoMenuEnable(nullptr);
        RedoMenuEnable(nullptr);
        return changes;
    }
    return nullptr;
}

// RunStep calls this after lifting the lock and before resuming the timer, so polling starts again
// only once the windows' states have been taken.
void GetStateOfAllWindows() {
    ModuleState& s = S();
    for (std::int64_t i = 0; i <= fw::App::WindowCount() - 1; ++i) {
        WindowRef window = fw::App::Window(i);
        if (window != nullptr && !Has(s.IgnoredWindows, Key(window))) GetState(window);
    }
}

// Scans a single window at once, without waiting for the timer, and pushes everything found as one
// entry that is undone in one step. With `override` the window is marked, so its controls with
// manual undo are recorded as well; the Restore object removes that mark at the end.
void _UpdateUndoStateNow(const WindowRef& window, bool override) {
    _initUndo(1000);
    ModuleState& s = S();
    if (s.inited < 1) return;
    const fw::Variant key = Key(window);
    if (override && window != nullptr) s.ControlOverrides->Set(key, true);
    if (s.StateIsLocked) return;
    // Read before the pause, because Restore restarts the timer only if it was running in this
    // mode beforehand.
    const std::int64_t mode = s.UndoTimer->Mode();
    _PauseUndoChecking();
    // The override mark, the flag and the timer are put back whatever happens.
    struct Restore {
        ModuleState& s;
        fw::Variant key;
        std::int64_t mode;
        ~Restore() {
            s.overrideStateChangedFlags = false;
            if (s.ControlOverrides != nullptr) s.ControlOverrides->RemoveIfPresent(key);
            if (mode == fw::Timer::ModeMultiple && s.UndoTimer != nullptr) {
                s.UndoTimer->setMode(fw::Timer::ModeMultiple);
            }
        }
    } restore{s, key, mode};
    // Raises the window's manual flag so that the scan below does not turn back at its check for
    // manual windows.
    if (window != nullptr && Has(s.ManualUndos, key)) s.ManualUndos->Set(key, true);
    s.overrideStateChangedFlags = true;
    auto changes = GetStateChanges(window, NewDict(), nullptr, false);
    s.overrideStateChangedFlags = false;
    if (changes != nullptr && changes->Count() >= 1) {
        // Clears the redo entries of all windows, not just this one. While an undo runs they are
        // kept, as RunStep puts the inverse of the undone entry on that same stack.
        if (!s.isundo) s.RedoDicts.clear();
        s.UndoDicts.push_back(changes);
        // One push adds one entry, so dropping one is enough to hold a stack that was within its
        // limit.
        TrimUndoStack(s, true);
    }
}

// A control counts as overridden through a mark of its own or through one on the window recorded
// for it. Without a recorded window only its own mark counts.
bool CheckForOverride(const ControlRef& control) {
    ModuleState& s = S();
    const fw::Variant key = Key(control);
    if (Has(s.ControlOverrides, key)) return true;
    if (!Has(s.ControlWindows, key)) return false;
    return Has(s.ControlOverrides, s.ControlWindows->Value(key));
}

// Adds the window's changes to a clone of `changes` and returns it; when the state is locked or
// the window is closed or hidden, `changes` comes back as it was. A non-null `control` limits the
// walk to that control and skips the window's manual check. `manualDone` says the caller has
// already used up the manual flag. Snapshots in CurrentState move forward during the walk, so a
// returned record must be kept by the caller: a second scan will not find the same change again.
fw::DictionaryRef GetStateChanges(const WindowRef& window, const fw::DictionaryRef& changes,
                                  const ControlRef& control, bool force, bool manualDone) {
    ModuleState& s = S();
    if (s.StateIsLocked && !force) return changes;
    if (window == nullptr || window->Handle() == 0 || !window->Visible()) return changes;
    fw::DictionaryRef result = Clone(changes);
    const fw::Variant windowKey = Key(window);
    if (Has(s.IgnoredWindows, windowKey)) return result;
    // A window with manual undo is scanned only after its flag was raised or while an override is
    // in force. Passing the check lowers the flag, so each raise lets one scan through.
    if (control == nullptr && !manualDone && _UndosAreManual(windowKey)) {
        const bool flag = s.ManualUndos->Value(windowKey).AsBoolean();
        if (!flag && !s.overrideStateChangedFlags) return result;
        _UndoStateChanged(windowKey, false);
    }
    // A window with its own undo support supplies both the record and the new state, and its
    // controls are not walked. If either is null nothing is stored, so the record and the snapshot
    // stay in step.
    if (auto* custom = Custom(window)) {
        auto previous = AsDict(Get(s.CurrentState, windowKey));
        auto record = custom->CustomUndo_CheckForStateChange(previous, s.isRedo);
        if (record == nullptr) return result;
        auto current = custom->CustomUndo_GetCurrentState();
        if (current == nullptr) return result;
        result->Set(windowKey, record);
        s.CurrentState->Set(windowKey, current);
        return result;
    }
    for (std::int64_t i = 0; i <= window->ControlCount() - 1; ++i) {
        ControlRef c = window->Control(i);
        if (control != nullptr && c != control) continue;
        const fw::Variant key = Key(c);
        if (Has(s.IgnoredControls, key)) continue;
        Register(s, c);
        const bool embedding = std::dynamic_pointer_cast<fw::EmbeddedWindowControl>(c) != nullptr;
        if (s.CurrentState->HasKey(key) && !embedding) {
            if (auto record = GetStatechanges(c)) result->Set(key, record);
        } else if (!embedding) {
            // A control met for the first time only gets its snapshot, with no undo record, as
            // there is nothing to compare it with. A slider first seen at 40 is stored as 40;
            // moved to 55, it gives a record holding 40 at a later scan.
            if (auto state = GetState(c)) s.CurrentState->Set(key, state);
        } else {
            auto container = GetContainerControl(c);
            if (container == nullptr || Has(s.IgnoredWindows, Key(container))) continue;
            bool consumed = false;
            if (Has(s.ManualUndos, Key(container))) {
                if (!s.ManualUndos->Value(Key(container)).AsBoolean()) continue;
                s.ManualUndos->Set(Key(container), false);
                // The flag has just been lowered, so the nested call must be told; otherwise it
                // would find the flag false and return without scanning the container.
                consumed = true;
            }
            // The container's changes join the same dictionary as those of the window around it.
            result = GetStateChanges(container, result, nullptr, false, consumed);
        }
    }
    if (result->Count() >= 1 && Has(s.Maximums, windowKey)) {
        DeleteUndosToLimit(window, s.Maximums->Value(windowKey).AsInt64() - 1);
    }
    return result;
}

// Compares the live control with its snapshot. The record returned holds what is needed to go back
// to the old state, while the snapshot is brought up to the new one, so each change is reported
// once. Null means no change, or a control that is closed, hidden, ignored, without a snapshot or
// waiting for its manual flag.
fw::DictionaryRef GetStatechanges(const ControlRef& control) {
    if (control == nullptr || control->Handle() == 0) return nullptr;
    ModuleState& s = S();
    Register(s, control);
    if (!isWindowOpen(control)) return nullptr;
    if (!control->Visible()) return nullptr;
    const fw::Variant key = Key(control);
    auto entry = AsDict(Get(s.CurrentState, key));
    if (entry == nullptr) return nullptr;
    if (Has(s.IgnoredControls, key)) return nullptr;
    auto record = NewDict();
    if (Has(s.ManualUndos, key)) {
        const bool flag = s.ManualUndos->Value(key).AsBoolean();
        if (!flag && !s.overrideStateChangedFlags && !CheckForOverride(control)) return nullptr;
        // Lowered before the comparison, so a raised flag is used up even when no change turns up.
        s.ManualUndos->Set(key, false);
    }
    if (auto* custom = Custom(control)) {
        // The control gets a clone, so whatever it does to its argument cannot alter the stored
        // snapshot.
        auto answer = custom->CustomUndo_CheckForStateChange(Clone(entry), s.isRedo);
        if (answer == nullptr) return nullptr;
        record = Clone(answer);
        if (auto current = custom->CustomUndo_GetCurrentState()) CloneTo(current, entry);
    } else if (auto field = std::dynamic_pointer_cast<fw::TextField>(control)) {
        if (field->Password()) {
            // A password field keeps no snapshot: its text is never read.
            s.CurrentState->RemoveIfPresent(key);
            return nullptr;
        }
        const std::string text = field->Text();
        const fw::Variant previous = entry->Lookup("Value");
        if (previous.IsString() && previous.TextView() == text) return nullptr;
        record = GetTextDifference(previous.TextView(), text);
        if (record == nullptr) return nullptr;
        record->Set("UndoType", "Typing");
        // The selection stored in the record covers the changed text: a ChangeStart of 5 and a
        // ChangeText of length 3 give SelStart 5 and SelLength 3.
        record->Set("SelStart", record->Value("ChangeStart"));
        record->Set("SelLength", fw::Length(record->Value("ChangeText").TextView()));
        entry->Set("Value", text);
        entry->Set("SelStart", field->SelStart());
        entry->Set("SelLength", field->SelLength());
    } else if (auto area = std::dynamic_pointer_cast<fw::TextArea>(control)) {
        // Only an area that is both multi-line and styled takes the styled path, whose record is
        // used as it comes back. For the others the undo type and the snapshot's selection are
        // filled in here.
        if (area->MultiLine() && area->Styled()) {
            record = GetTextAreaChangesDictionary(*area, entry);
            if (record == nullptr) return nullptr;
        } else {
            record = GetTextAreaChangesDictionaryPlain(*area, entry);
            if (record == nullptr) return nullptr;
            record->Set("UndoType", "Typing");
            entry->Set("SelStart", area->SelStart());
            entry->Set("SelLength", area->SelLength());
        }
    } else if (auto combo = std::dynamic_pointer_cast<fw::ComboBox>(control)) {
        const std::string text = combo->Text();
        // The comparison ignores case, so going from "Red" to "RED" gives no record and leaves the
        // snapshot at "Red".
        if (fw::EqualsCI(entry->Lookup("Value").ToString(), text)) return nullptr;
        record->Set("Value", entry->Lookup("Value"));
        record->Set("Index", entry->Lookup("Index"));
        record->Set("UndoType", "ComboBox Value Change");
        entry->Set("Index", combo->ListIndex());
        entry->Set("Value", text);
    } else if (auto popup = std::dynamic_pointer_cast<fw::PopupMenu>(control)) {
        if (entry->Lookup("Value").AsInt64() == popup->ListIndex()) return nullptr;
        // The old value has to go into the record before the snapshot is overwritten. A change
        // from index 2 to 5 leaves 2 in the record and 5 in the snapshot; the other simple
        // controls work the same way.
        record->Set("Value", entry->Lookup("Value"));
        record->Set("UndoType", "Popup Menu Change");
        entry->Set("Value", popup->ListIndex());
    } else if (auto check = std::dynamic_pointer_cast<fw::CheckBox>(control)) {
        if (entry->Lookup("Value").AsInt64() == check->State()) return nullptr;
        record->Set("Value", entry->Lookup("Value"));
        record->Set("UndoType", "Checkbox Change");
        entry->Set("Value", check->State());
    } else if (auto radio = std::dynamic_pointer_cast<fw::RadioButton>(control)) {
        // The selection is kept once for the whole group, not for each button. The first button
        // scanned after a switch makes the record and updates the group, so the others find no
        // difference and a switch gives one record. Their empty records are turned into null at
        // the end.
        auto group = AsDict(Get(s.RadioParents, RadioGroupKey(*radio)));
        if (group != nullptr) {
            const fw::Variant recorded = group->Lookup("Selected");
            auto current = SelectedRadioButtonGet(*radio);
            if (recorded.RawObject() != current.get()) {
                record->Set("Value", recorded.AsObject<fw::RadioButton>());
                group->Set("Selected", current);
                record->Set("UndoType", "Multiple Selection Change");
            }
        }
    } else if (auto slider = std::dynamic_pointer_cast<fw::Slider>(control)) {
        if (entry->Lookup("Value").AsInt64() == slider->Value()) return nullptr;
        record->Set("Value", entry->Lookup("Value"));
        record->Set("UndoType", "Slider Value Change");
        entry->Set("Value", slider->Value());
    } else if (auto list = std::dynamic_pointer_cast<fw::ListBox>(control)) {
        auto fresh = GetListBoxState(*list);
        if (fresh == nullptr) return nullptr;
        record = GetListboxStateChange(entry, fresh);
        // The fresh state replaces the snapshot only when a difference was found.
        if (record != nullptr) CloneTo(fresh, entry);
    }
    // Also catches control types that none of the branches handle, since their record is still
    // empty here.
    if (record == nullptr || record->Count() < 1) return nullptr;
    // Makes room for the record about to be returned: with a maximum of 5, the older entries of
    // this control are cut to 4, and the caller's push brings them back to 5.
    if (Has(s.Maximums, key)) DeleteUndosToLimit(control, s.Maximums->Value(key).AsInt64() - 1);
    return record;
}

// Sets the windows' modified marks in one of two ways. A window with a saved state is compared
// with its current document text; one without counts as modified while the undo stack holds an
// entry for it.
void SetChangedFlags() {
    ModuleState& s = S();
    if (!s._SetsContentChangedFlags) return;
    for (std::int64_t i = 0; i <= fw::App::WindowCount() - 1; ++i) {
        WindowRef window = fw::App::Window(i);
        if (window == nullptr) continue;
        const fw::Variant key = Key(window);
        if (Has(s.NoContentChangedWindows, key)) continue;
        if (Has(s.SavedStates, key)) {
            const fw::Variant stored = s.SavedStates->Value(key);
            if (!stored.IsString()) return;
            std::optional<std::string> current;
            if (CurrentStateDocumentText) current = CurrentStateDocumentText(window);
            if (!current) return;
            // The text alone decides here, so undoing back to the saved text clears the mark even
            // if older undo entries remain.
            window->setContentsChanged(*current != stored.TextView());
            continue;
        }
        const bool has = _HasUndos(window);
        // The mark is written only when it has to change, so a window already in the right state
        // is not touched.
        if (has && !window->ContentsChanged()) window->setContentsChanged(true);
        if (!has && window->ContentsChanged()) window->setContentsChanged(false);
    }
}

}  // namespace MorvaneInternals
