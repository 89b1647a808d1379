#pragma once
// The automatic undo component's implementation: module state, capture of
// controls, change scans and records, the undo and redo stacks, replay and
// the Edit menu's Undo and Redo items. The public face is Morvane.h.
//
// The component has no instances. It keeps a snapshot (state Dictionary) of
// every supported control of every open window, compares the frontmost
// window's controls with their snapshots once a second (the polling timer,
// on fw::Scheduler), turns each difference into a change record that
// restores the previous value and names the step (UndoType), keeps one undo
// and one redo stack for all windows, applies a record on Undo or Redo while
// producing the record that reverses it, owns the Edit menu's Undo and Redo
// items and keeps each window's modified mark (ContentsChanged).
//
// Registries are fw::Dictionaries keyed by the control and window objects
// themselves (identity; the key keeps the object alive, so a new control can
// never be taken for an old one), and each is cleared of a control or window
// once it has gone (its Handle reads 0). Positions in records count
// characters (code points).
//
// Password fields are never captured, compared or recorded: their text is
// not read at all.
//
// Keyboard: Ctrl+Z and Ctrl+Shift+Z (the platform's Undo and Redo keys) are
// taken from every widget of the application's windows by an application
// event filter, which brings the records up to date and runs the
// component's Undo or Redo, so text fields never use their own undo.
//
// Failures (framework exceptions) pass to the caller; the flags and the
// timer's mode are restored on the way out of Undo, Redo, the immediate
// check and DeleteUndos.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Dictionary.h"
#include "platform/core/Timer.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Menu.h"

namespace fw {
class Control;
class Window;
class ContainerControl;
class TextArea;
class TextField;
class RadioButton;
class Slider;
}  // namespace fw

// A window or control that keeps its own undo state.
class Morvane_CustomUndo {
public:
    virtual ~Morvane_CustomUndo() = default;
    // The record that restores `previous`, or null when nothing changed.
    // `flag` is true while a Redo runs (during a scan) or during Undo (after
    // an apply).
    virtual fw::DictionaryRef CustomUndo_CheckForStateChange(const fw::DictionaryRef& previous, bool flag) = 0;
    virtual fw::DictionaryRef CustomUndo_GetCurrentState() = 0;
    // Applies a record (true on Undo, false on Redo); whether it did.
    virtual bool CustomUndo_SetCurrentState(const fw::DictionaryRef& record, bool flag) = 0;
};

// The application object or a window that wants the Undo and Redo texts.
class Morvane_StateChangedNotifier {
public:
    virtual ~Morvane_StateChangedNotifier() = default;
    virtual void Morvane_RedoStateChanged(const std::string& text, bool enabled) = 0;
    virtual void Morvane_UndoStateChanged(const std::string& text, bool enabled) = 0;
};

// A menu item whose owner may set its text itself.
class UndoMenuItem : public fw::MenuItem {
public:
    using fw::MenuItem::MenuItem;
    std::string ClassName() const override { return "UndoMenuItem"; }
    // Raises UpdateMenuText; false when no handler is attached. True means
    // the handler has dealt with the item.
    virtual bool DoUpdateMenuText(const std::string& text, bool enabled, const std::shared_ptr<fw::Control>& control);
    std::function<bool(UndoMenuItem&, const std::string&, bool, const std::shared_ptr<fw::Control>&)>
        OnUpdateMenuText;
};

namespace MorvaneInternals {

using WindowRef = std::shared_ptr<fw::Window>;
using ControlRef = std::shared_ptr<fw::Control>;

// ---- module state ----
struct ModuleState {
    std::vector<fw::DictionaryRef> UndoDicts;
    std::vector<fw::DictionaryRef> RedoDicts;
    std::int64_t UndoLimit = -1;
    std::unique_ptr<fw::Timer> UndoTimer;
    std::int64_t inited = -1;
    fw::DictionaryRef CurrentState, ControlWindows, WeakRefs, IgnoredControls, IgnoredWindows, XMLIgnoredControls,
        ManualUndos, ControlOverrides, Maximums, RadioParents, ContainerRefs, CocoaUndosDisabled,
        ControlCheckDurations, NoContentChangedWindows, SavedStates, CurrentWindows, UndoMenus, RedoMenus;
    bool isundo = false;
    bool isRedo = false;
    bool StateIsLocked = false;
    bool overrideStateChangedFlags = false;
    bool _MonitorFrontWindowOnly = true;
    bool _UndoInFrontWindowOnly = true;
    bool _SetsContentChangedFlags = true;
    int scanDepth = 0;  // nesting of CheckForUndos (scan -> Undo item refresh -> scan)
};
ModuleState& S();
// Forgets everything (stacks, registries, timer, menu items, the key filter):
// the state of a program that never used the component. For tests.
void ResetModule();
// How deep the on-demand scans may nest (a scan that records something
// refreshes the Undo item, whose refresh scans again).
inline constexpr int kMaxScanDepth = 4;

// The text of a window's saved-values document as it is now, for windows
// registered in SavedStates (whose values are the texts of the stored
// documents); set by the window-state document. Unset: no window is judged
// against a document.
extern std::function<std::optional<std::string>(const WindowRef&)> CurrentStateDocumentText;

// ---- initialisation, timer, switches ----
void _initUndo(std::int64_t period = 1000);
void _PauseUndoChecking();
void _ResumeUndoChecking();
std::int64_t _UndoPeriod();
void _IgnoreUndos(const ControlRef& control, bool flag);
bool _UndosAreManual(const fw::Variant& window);
void _UndoStateChanged(const fw::Variant& window, bool flag);

// ---- capture ----
fw::DictionaryRef GetState(const ControlRef& control);
void GetState(const WindowRef& window);
std::shared_ptr<fw::ContainerControl> GetContainerControl(const ControlRef& control);
WindowRef GetTopLevelWindow(const ControlRef& control);
WindowRef GetTopLevelWindow(const WindowRef& windowOrContainer);
void DisallowUndos(fw::TextArea& area);
void DisallowUndos(fw::TextField& field);
fw::DictionaryRef GetTextAreaStateDictionaryPlain(fw::TextArea& area);
fw::DictionaryRef GetTextAreaStateDictionary(fw::TextArea& area);
fw::DictionaryRef GetTextAreaChangesDictionaryPlain(fw::TextArea& area, const fw::DictionaryRef& state);
fw::DictionaryRef GetTextAreaChangesDictionary(fw::TextArea& area, const fw::DictionaryRef& state);

// ---- radio groups ----
// A group is keyed by its buttons' Parent, or by their window when they sit
// directly on it.
fw::Variant RadioGroupKey(const fw::RadioButton& button);
void SetUpRadioParents(const std::shared_ptr<fw::RadioButton>& button);
std::shared_ptr<fw::RadioButton> SelectedRadioButtonGet(const fw::RadioButton& button);
void SelectedRadioButtonSet(const fw::RadioButton& button, const std::shared_ptr<fw::RadioButton>& selected);

// ---- registry upkeep ----
bool isWindowOpen(const ControlRef& control);
void ClearClosedControlsFromDictionaries();

// ---- scans and records ----
void CheckForUndos(fw::Timer* timer = nullptr);
fw::DictionaryRef FindAllChanges(bool force);
void GetStateOfAllWindows();
void _UpdateUndoStateNow(const WindowRef& window, bool override);
// `manualDone`: the caller has already consumed the window's manual-undo flag.
fw::DictionaryRef GetStateChanges(const WindowRef& window, const fw::DictionaryRef& changes,
                                  const ControlRef& control, bool force, bool manualDone = false);
bool CheckForOverride(const ControlRef& control);
fw::DictionaryRef GetStatechanges(const ControlRef& control);
void SetChangedFlags();

// ---- stacks ----
void Undo();
void Redo();
fw::DictionaryRef GetNextUndo(bool remove);
fw::DictionaryRef GetNextRedo(bool remove);
void _DeleteUndos(const WindowRef& window);
void _DeleteRedos(const WindowRef& window);
bool _HasUndos(const WindowRef& window);
void DeleteUndosToLimit(const ControlRef& control, std::int64_t limit);
void DeleteUndosToLimit(const WindowRef& window, std::int64_t limit);
bool CheckDictForUndos(const WindowRef& window, const fw::DictionaryRef& entry);
bool CheckDictForUndos(const ControlRef& control, const fw::DictionaryRef& entry);
WindowRef GetFrontmostWindow();
void ShowWindowForKey(const fw::Variant& key);

// ---- replay ----
fw::DictionaryRef SetStateOfAllWindows(const fw::DictionaryRef& entry, bool undoing);
bool SetState(const ControlRef& control, const fw::DictionaryRef& record);
void SetPanelPage(fw::Control& control);
void SetSliderValue(fw::Slider& slider, std::int64_t value);

// ---- Edit menu and texts ----
std::shared_ptr<fw::MenuItem> AppEditMenu();
void AddUndoMenuToMenu(const std::shared_ptr<fw::MenuItem>& menu, std::shared_ptr<fw::MenuItem> undoItem,
                       std::shared_ptr<fw::MenuItem> redoItem);
void DeleteUndoMenu(const std::shared_ptr<fw::MenuItem>& menu);
void UndoMenuEnable(const std::shared_ptr<fw::MenuItem>& item);
void RedoMenuEnable(const std::shared_ptr<fw::MenuItem>& item);
bool UndoMenuAction(fw::MenuItem& item);
bool RedoMenuAction(fw::MenuItem& item);
std::string GetUndoText(bool& enabled, ControlRef& control);
std::string GetRedoText(bool& enabled, ControlRef& control);
void RunStateChangedInterfaces();

// The Undo and Redo keys from any widget of the application's windows
// (installed at initialisation).
void InstallUndoKeyFilter();

}  // namespace MorvaneInternals
