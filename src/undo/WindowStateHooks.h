#pragma once
// What the window-state document needs of the undo component's own state,
// as replaceable hooks (tests replace them). They start as the component's
// (ComponentHooks); a member set to null takes the default named with it.

#include <functional>
#include <memory>
#include <optional>

#include "platform/core/Dictionary.h"

namespace fw {
class Control;
class Object;
class Window;
}  // namespace fw

namespace undo {

struct WindowStateHooks {
    // The control is left out of the saved values (excluded from undo
    // tracking, of a kind the undo component does not support, or excluded
    // from saving only). Default: false.
    std::function<bool(const fw::Control&)> IsIgnored;
    // The undo component's one-time initialisation (registries, polling
    // timer, Edit menu items, first capture). Default: nothing.
    std::function<void()> InitUndo;
    // Stops and restarts the undo component's polling timer around a
    // restore. Default: nothing.
    std::function<void()> PauseUndoChecking;
    std::function<void()> ResumeUndoChecking;
    // Records the window's pending changes as its present state and drops
    // its undo and redo steps. Default: nothing.
    std::function<void(const std::shared_ptr<fw::Window>&)> DiscardUndosOf;
    // For a window, container or control that keeps its own undo state: its
    // present state (a null dictionary when it has none); nullopt for any
    // other object. Default: nullopt.
    std::function<std::optional<fw::DictionaryRef>(fw::Object&)> CustomState;
    // Gives such an object a state back; false when the object keeps no
    // state of its own (then the ordinary restore applies). Default: false.
    std::function<bool(fw::Object&, const fw::DictionaryRef&)> SetCustomState;
    // The saved values of a list box ("Rows" and "ListIndex"); the default is
    // the window-state document's own (ListBoxSavedValues in WindowState.h).
    std::function<fw::DictionaryRef(const fw::Control&)> ListBoxState;
};

// The hooks answered by the undo component itself (its ignored controls,
// its initialisation, timer and histories, its custom-undo interface).
WindowStateHooks ComponentHooks();
// The hooks in use (process-wide, main thread only): the component's until
// a caller replaces one. Unset members use the defaults above.
WindowStateHooks& Hooks();
// Puts every hook back to the component's.
void ResetHooks();

}  // namespace undo
