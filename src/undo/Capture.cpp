// Module state, initialisation, capture of windows and controls, radio
// groups, text-area states and the upkeep of the registries.

#include <QTextDocument>

#include "platform/core/Dictionary.h"
#include "platform/core/Text.h"
#include "platform/core/Variant.h"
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
#include "undo/StyledText.h"
#include "undo/TextDifference.h"
#include "undo/ValueCompare.h"

namespace MorvaneInternals {

using namespace detail;

std::function<std::optional<std::string>(const WindowRef&)> CurrentStateDocumentText;

ModuleState& S() {
    static ModuleState state;
    return state;
}

void ResetModule() {
    ModuleState& s = S();
    s.UndoTimer.reset();
    s = ModuleState();
}

// ---- initialisation and switches ----

void _initUndo(std::int64_t period) {
    ModuleState& s = S();
    if (s.inited >= 0) return;
    s.inited = 0;
    for (fw::DictionaryRef* registry :
         {&s.ContainerRefs, &s.NoContentChangedWindows, &s.RadioParents, &s.Maximums, &s.ManualUndos, &s.CurrentState,
          &s.CocoaUndosDisabled, &s.ControlWindows, &s.ControlCheckDurations, &s.ControlOverrides, &s.IgnoredControls,
          &s.IgnoredWindows, &s.CurrentWindows, &s.WeakRefs, &s.SavedStates, &s.XMLIgnoredControls, &s.UndoMenus,
          &s.RedoMenus}) {
        if (*registry == nullptr) *registry = NewDict();
    }
    s.UndoTimer = std::make_unique<fw::Timer>();
    s.UndoTimer->SetActionHandler([](fw::Timer& timer) { CheckForUndos(&timer); });
    s.UndoTimer->setPeriod(static_cast<double>(period));
    if (auto edit = AppEditMenu()) AddUndoMenuToMenu(edit, nullptr, nullptr);
    InstallUndoKeyFilter();
    s.inited = 1;
    if (period >= 0) s.UndoTimer->setMode(fw::Timer::ModeMultiple);
    GetStateOfAllWindows();
}

void _PauseUndoChecking() {
    _initUndo(1000);
    if (S().inited >= 1) S().UndoTimer->setMode(fw::Timer::ModeOff);
}

void _ResumeUndoChecking() {
    _initUndo(1000);
    if (S().inited >= 1) S().UndoTimer->setMode(fw::Timer::ModeMultiple);
}

std::int64_t _UndoPeriod() {
    _initUndo(1000);
    if (S().inited < 1) return -1;
    return static_cast<std::int64_t>(S().UndoTimer->Period());
}

void _IgnoreUndos(const ControlRef& control, bool flag) {
    ModuleState& s = S();
    if (s.IgnoredControls == nullptr) s.IgnoredControls = NewDict();
    if (control == nullptr) return;
    if (flag) {
        s.IgnoredControls->Set(Key(control), true);
    } else {
        s.IgnoredControls->RemoveIfPresent(Key(control));
    }
}

bool _UndosAreManual(const fw::Variant& window) {
    ModuleState& s = S();
    if (s.ManualUndos == nullptr) s.ManualUndos = NewDict();
    return s.ManualUndos->HasKey(window);
}

void _UndoStateChanged(const fw::Variant& window, bool flag) {
    ModuleState& s = S();
    if (s.ManualUndos == nullptr) s.ManualUndos = NewDict();
    if (window.IsNil()) return;
    s.ManualUndos->Set(window, flag);
}

// ---- capture ----

WindowRef GetTopLevelWindow(const WindowRef& windowOrContainer) {
    return windowOrContainer != nullptr ? windowOrContainer->TrueWindow() : nullptr;
}

WindowRef GetTopLevelWindow(const ControlRef& control) {
    if (control == nullptr) return nullptr;
    WindowRef window = control->Window();
    if (std::dynamic_pointer_cast<fw::ContainerControl>(window) != nullptr) return GetTopLevelWindow(window);
    return window;
}

std::shared_ptr<fw::ContainerControl> GetContainerControl(const ControlRef& control) {
    auto embedding = std::dynamic_pointer_cast<fw::EmbeddedWindowControl>(control);
    if (embedding == nullptr) return nullptr;
    ModuleState& s = S();
    if (s.ContainerRefs == nullptr) s.ContainerRefs = NewDict();
    // The embedding control knows its container; the cache keeps the
    // container findable by its handle for the window-state document.
    auto container = embedding->Container();
    if (container == nullptr || container->Handle() <= 0) return nullptr;
    const fw::Variant handle(container->Handle());
    if (!s.ContainerRefs->HasKey(handle)) {
        ClearClosedControlsFromDictionaries();
        s.ContainerRefs->Set(handle, std::make_shared<fw::WeakRef>(fw::ObjectRef(container)));
    }
    return container;
}

void DisallowUndos(fw::TextArea& area) {
    ModuleState& s = S();
    const fw::Variant key = Key(area.shared_from_this());
    if (Has(s.CocoaUndosDisabled, key) || area.Handle() == 0) return;
    area.setNativeUndo(false);
    if (s.CocoaUndosDisabled != nullptr) s.CocoaUndosDisabled->Set(key, true);
}

void DisallowUndos(fw::TextField& field) {
    // A line edit's own undo cannot be switched off; its keys never reach it
    // (InstallUndoKeyFilter), so only the mark is kept.
    ModuleState& s = S();
    const fw::Variant key = Key(field.shared_from_this());
    if (Has(s.CocoaUndosDisabled, key) || field.Handle() == 0) return;
    if (s.CocoaUndosDisabled != nullptr) s.CocoaUndosDisabled->Set(key, true);
}

static bool IsStyled(const fw::TextArea& area) { return area.MultiLine() && area.Styled(); }

fw::DictionaryRef GetTextAreaStateDictionaryPlain(fw::TextArea& area) {
    auto d = NewDict();
    d->Set("Value", CocoaTextFromTextarea(area));
    d->Set("SelStart", area.SelStart());
    d->Set("SelLength", area.SelLength());
    return d;
}

fw::DictionaryRef GetTextAreaStateDictionary(fw::TextArea& area) {
    auto d = NewDict();
    // The runs and the text copy are one snapshot of the document.
    if (auto copy = CocoaTextRefFromTextarea(area)) {
        d->Set("TextDataRef", copy);
        d->Set("AttributedRunsRef", std::make_shared<Morvane_CocoaWrapper>(copy->address));
    }
    d->Set("SelStart", area.SelStart());
    d->Set("SelLength", area.SelLength());
    return d;
}

fw::DictionaryRef GetTextAreaChangesDictionaryPlain(fw::TextArea& area, const fw::DictionaryRef& state) {
    const std::string& current = CocoaTextFromTextarea(area);
    const fw::Variant previous = state->Lookup("Value");
    if (previous.TextView() == current && (previous.IsString() || current.empty())) return nullptr;
    auto record = GetTextDifference(previous.TextView(), current);
    if (record == nullptr) return nullptr;
    record->Set("UndoType", "Typing");
    state->Set("Value", current);
    record->Set("SelStart", record->Value("ChangeStart"));
    record->Set("SelLength", fw::Length(record->Value("ChangeText").TextView()));
    state->Set("SelStart", area.SelStart());
    state->Set("SelLength", area.SelLength());
    return record;
}

fw::DictionaryRef GetTextAreaChangesDictionary(fw::TextArea& area, const fw::DictionaryRef& state) {
    auto copy = CocoaTextRefFromTextarea(area);
    if (copy == nullptr) return nullptr;
    const AttributedTextRef previousText = WrappedText(state->Lookup("TextDataRef"));
    const AttributedTextRef previousRuns = WrappedText(state->Lookup("AttributedRunsRef"));
    if (previousText == nullptr || previousRuns == nullptr) {
        // A state without its text or its runs (one taken in the plain form)
        // gets both from one snapshot and records nothing this time.
        state->Set("TextDataRef", copy);
        state->Set("AttributedRunsRef", std::make_shared<Morvane_CocoaWrapper>(copy->address));
        return nullptr;
    }
    if (previousText == copy->address || *previousText == *copy->address) return nullptr;
    auto change = CocoaGetStyleDifference(*previousRuns, *copy->address, *previousText, *copy->address);
    state->Set("TextDataRef", copy);
    if (change == nullptr) return nullptr;
    state->Set("AttributedRunsRef", std::make_shared<Morvane_CocoaWrapper>(copy->address));
    auto record = NewDict();
    record->Set("CocoaChangeDict", change);
    if (change->HasKey("UndoType")) record->Set("UndoType", change->Value("UndoType"));
    if (record->Lookup("UndoType").ToString() == "Typing") {
        record->Set("SelStart", change->Value("CharChangeStart"));
        const AttributedTextRef text = WrappedText(change->Lookup("ChangeString"));
        record->Set("SelLength", text != nullptr ? CodePoints(text->Plain()) : std::int64_t{0});
    } else {
        record->Set("SelStart", state->Lookup("SelStart", std::int64_t{0}));
        record->Set("SelLength", state->Lookup("SelLength", std::int64_t{0}));
    }
    state->Set("SelStart", area.SelStart());
    state->Set("SelLength", area.SelLength());
    return record;
}

fw::DictionaryRef GetState(const ControlRef& control) {
    if (control == nullptr || control->Handle() == 0 || !control->Visible()) return nullptr;
    ModuleState& s = S();
    if (Has(s.IgnoredControls, Key(control))) return nullptr;
    fw::DictionaryRef d;
    if (auto* custom = Custom(control)) {
        d = Clone(custom->CustomUndo_GetCurrentState());
    } else if (auto field = std::dynamic_pointer_cast<fw::TextField>(control)) {
        // A password is never read into a snapshot.
        if (field->Password()) return nullptr;
        DisallowUndos(*field);
        d = NewDict();
        d->Set("Value", field->Text());
        d->Set("SelStart", field->SelStart());
        d->Set("SelLength", field->SelLength());
    } else if (auto area = std::dynamic_pointer_cast<fw::TextArea>(control)) {
        DisallowUndos(*area);
        d = IsStyled(*area) ? GetTextAreaStateDictionary(*area) : GetTextAreaStateDictionaryPlain(*area);
    } else if (auto combo = std::dynamic_pointer_cast<fw::ComboBox>(control)) {
        d = NewDict();
        d->Set("Value", combo->Text());
        d->Set("Index", combo->ListIndex());
    } else if (auto popup = std::dynamic_pointer_cast<fw::PopupMenu>(control)) {
        d = NewDict();
        d->Set("Value", popup->ListIndex());
    } else if (auto radio = std::dynamic_pointer_cast<fw::RadioButton>(control)) {
        SetUpRadioParents(radio);
        d = NewDict();
        d->Set("Inited", true);
    } else if (auto check = std::dynamic_pointer_cast<fw::CheckBox>(control)) {
        d = NewDict();
        d->Set("Value", check->State());
    } else if (auto slider = std::dynamic_pointer_cast<fw::Slider>(control)) {
        d = NewDict();
        d->Set("Value", slider->Value());
    } else if (auto list = std::dynamic_pointer_cast<fw::ListBox>(control)) {
        d = GetListBoxState(*list);
    } else {
        if (s.IgnoredControls == nullptr) s.IgnoredControls = NewDict();
        s.IgnoredControls->Set(Key(control), true);
        return nullptr;
    }
    if (d == nullptr || d->Count() < 1) return nullptr;
    return d;
}

void GetState(const WindowRef& window) {
    if (window == nullptr || window->Handle() == 0 || !window->Visible()) return;
    ModuleState& s = S();
    if (Has(s.IgnoredWindows, Key(window))) return;
    if (auto* custom = Custom(window)) {
        s.CurrentState->Set(Key(window), custom->CustomUndo_GetCurrentState());
        return;
    }
    for (std::int64_t i = 0; i <= window->ControlCount() - 1; ++i) {
        ControlRef c = window->Control(i);
        const fw::Variant key = Key(c);
        if (Has(s.IgnoredControls, key)) continue;
        if (std::dynamic_pointer_cast<fw::EmbeddedWindowControl>(c) != nullptr) {
            auto container = GetContainerControl(c);
            if (container == nullptr) continue;
            if (auto* custom = Custom(container)) {
                s.CurrentState->Set(Key(container), custom->CustomUndo_GetCurrentState());
            } else {
                GetState(WindowRef(container));
            }
            continue;
        }
        if (auto state = GetState(c)) s.CurrentState->Set(key, state);
        if (!s.ControlWindows->HasKey(key)) s.ControlWindows->Set(key, GetTopLevelWindow(c));
        if (!s.WeakRefs->HasKey(key)) s.WeakRefs->Set(key, std::make_shared<fw::WeakRef>(fw::ObjectRef(c)));
    }
}

// ---- radio groups ----

fw::Variant RadioGroupKey(const fw::RadioButton& button) {
    if (auto parent = button.Parent()) return Key(parent);
    return Key(button.Window());
}

void SetUpRadioParents(const std::shared_ptr<fw::RadioButton>& button) {
    ModuleState& s = S();
    if (s.RadioParents == nullptr) s.RadioParents = NewDict();
    const fw::Variant group = RadioGroupKey(*button);
    if (group.IsNil() || s.RadioParents->HasKey(group)) return;
    WindowRef w = button->Window();
    if (w == nullptr) return;
    auto buttons = NewDict();
    for (std::int64_t i = 0; i < w->ControlCount(); ++i) {
        auto c = std::dynamic_pointer_cast<fw::RadioButton>(w->Control(i));
        if (c != nullptr && RadioGroupKey(*c).RawObject() == group.RawObject()) buttons->Set(Key(c), std::int64_t{1});
    }
    if (buttons->Count() == 0) return;
    auto entry = NewDict();
    entry->Set("RadioButtons", buttons);
    fw::Variant selected;
    for (const auto& e : *buttons) {
        auto b = e.key.AsObject<fw::RadioButton>();
        if (b != nullptr && b->Value()) {
            selected = e.key;
            break;
        }
    }
    entry->Set("Selected", selected);
    s.RadioParents->Set(group, entry);
}

std::shared_ptr<fw::RadioButton> SelectedRadioButtonGet(const fw::RadioButton& button) {
    auto entry = AsDict(Get(S().RadioParents, RadioGroupKey(button)));
    if (entry == nullptr) return nullptr;
    auto buttons = AsDict(entry->Lookup("RadioButtons"));
    if (buttons == nullptr) return nullptr;
    for (const auto& e : *buttons) {
        auto b = e.key.AsObject<fw::RadioButton>();
        if (b != nullptr && b->Value()) return b;
    }
    return nullptr;
}

void SelectedRadioButtonSet(const fw::RadioButton& button, const std::shared_ptr<fw::RadioButton>& selected) {
    auto entry = AsDict(Get(S().RadioParents, RadioGroupKey(button)));
    if (entry == nullptr) return;
    auto buttons = AsDict(entry->Lookup("RadioButtons"));
    if (buttons == nullptr) return;
    for (const auto& key : buttons->Keys()) {
        auto b = key.AsObject<fw::RadioButton>();
        if (b == nullptr) continue;
        if (b == selected) {
            b->setValue(true);
            b->SetFocus();
        } else {
            b->setValue(false);
        }
    }
}

// ---- registry upkeep ----

namespace {

// Whether the control's recorded window is open and the control itself is.
bool RecordedOpen(const ModuleState& s, const ControlRef& control) {
    if (control == nullptr || control->IsClosed()) return false;
    auto window = Get(s.ControlWindows, Key(control)).AsObject<fw::Window>();
    return window != nullptr && window->Handle() > 0;
}

void RemoveControl(ModuleState& s, const fw::Variant& key) {
    for (fw::DictionaryRef* registry :
         {&s.CocoaUndosDisabled, &s.ControlCheckDurations, &s.ControlOverrides, &s.CurrentState, &s.IgnoredControls,
          &s.IgnoredWindows, &s.ManualUndos, &s.Maximums, &s.ControlWindows, &s.WeakRefs, &s.RadioParents,
          &s.XMLIgnoredControls}) {
        if (*registry != nullptr) (*registry)->RemoveIfPresent(key);
    }
}

// Removes every key of a control or window that has gone from a registry.
void SweepGoneKeys(const fw::DictionaryRef& registry) {
    if (registry == nullptr) return;
    std::vector<fw::Variant> gone;
    for (const auto& entry : *registry) {
        if (KeyGone(entry.key)) gone.push_back(entry.key);
    }
    for (const auto& key : gone) registry->RemoveIfPresent(key);
}

}  // namespace

bool isWindowOpen(const ControlRef& control) {
    if (control == nullptr) return false;
    ModuleState& s = S();
    const fw::Variant key = Key(control);
    if (!Has(s.ControlWindows, key)) return false;
    if (RecordedOpen(s, control)) return true;
    s.ControlWindows->RemoveIfPresent(key);
    if (s.ControlCheckDurations != nullptr) s.ControlCheckDurations->RemoveIfPresent(key);
    ClearClosedControlsFromDictionaries();
    return false;
}

void ClearClosedControlsFromDictionaries() {
    ModuleState& s = S();
    if (s.WeakRefs != nullptr) {
        std::vector<fw::Variant> closed;
        for (const auto& entry : *s.WeakRefs) {
            if (!RecordedOpen(s, entry.key.AsObject<fw::Control>())) closed.push_back(entry.key);
        }
        for (const auto& key : closed) RemoveControl(s, key);
    }
    // Keys that never were registered controls: windows, containers, radio
    // groups' parents and controls ignored before their first capture.
    for (fw::DictionaryRef* registry :
         {&s.CocoaUndosDisabled, &s.ControlCheckDurations, &s.ControlOverrides, &s.CurrentState, &s.IgnoredControls,
          &s.IgnoredWindows, &s.ManualUndos, &s.Maximums, &s.ControlWindows, &s.RadioParents, &s.XMLIgnoredControls,
          &s.NoContentChangedWindows, &s.SavedStates, &s.CurrentWindows}) {
        SweepGoneKeys(*registry);
    }
}

}  // namespace MorvaneInternals
