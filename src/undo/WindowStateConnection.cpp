// Where the window-state document meets the undo component: the document's
// hooks answered by the component's registries and operations, and the
// component's judgement of a window against its saved document answered by
// the document's writer.
#include <optional>
#include <string>

#include "platform/core/Dictionary.h"
#include "platform/core/Variant.h"
#include "undo/MorvaneSupport.h"
#include "undo/WindowState.h"
#include "undo/WindowStateHooks.h"

namespace undo {

namespace {

fw::Variant KeyOf(const fw::Control& control) {
    auto self = std::const_pointer_cast<fw::Control>(control.weak_from_this().lock());
    return self ? MorvaneInternals::detail::Key(self) : fw::Variant();
}

}  // namespace

WindowStateHooks ComponentHooks() {
    using namespace MorvaneInternals;
    // The component judges a window against its saved document by the
    // document's own text of the window as it is now.
    if (!CurrentStateDocumentText) {
        CurrentStateDocumentText = [](const WindowRef& window) -> std::optional<std::string> {
            if (!window) return std::nullopt;
            return XMLDictToDoc(XMLGetStateAsDict(window));
        };
    }
    WindowStateHooks h;
    h.IsIgnored = [](const fw::Control& control) {
        const fw::Variant key = KeyOf(control);
        if (key.IsNil()) return false;
        return detail::Has(S().IgnoredControls, key) || detail::Has(S().XMLIgnoredControls, key);
    };
    h.InitUndo = [] { _initUndo(1000); };
    h.PauseUndoChecking = [] { _PauseUndoChecking(); };
    h.ResumeUndoChecking = [] { _ResumeUndoChecking(); };
    h.DiscardUndosOf = [](const std::shared_ptr<fw::Window>& window) {
        _DeleteUndos(window);
        _DeleteRedos(window);
    };
    h.CustomState = [](fw::Object& object) -> std::optional<fw::DictionaryRef> {
        if (auto* custom = dynamic_cast<Morvane_CustomUndo*>(&object)) return custom->CustomUndo_GetCurrentState();
        return std::nullopt;
    };
    h.SetCustomState = [](fw::Object& object, const fw::DictionaryRef& state) {
        auto* custom = dynamic_cast<Morvane_CustomUndo*>(&object);
        return custom != nullptr && custom->CustomUndo_SetCurrentState(state, true);
    };
    return h;
}

}  // namespace undo
