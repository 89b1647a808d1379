// Applying change records on Undo and Redo, and the inverse entry.

#include "platform/core/Dictionary.h"
#include "platform/core/Variant.h"
#include "platform/widgets/CheckBox.h"
#include "platform/widgets/ListBox.h"
#include "platform/widgets/PagePanel.h"
#include "platform/widgets/PopupMenu.h"
#include "platform/widgets/RadioButton.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/TextArea.h"
#include "platform/widgets/TextField.h"
#include "undo/ListBoxState.h"
#include "undo/MorvaneSupport.h"
#include "undo/StyledText.h"
#include "undo/TextDifference.h"

namespace MorvaneInternals {

using namespace detail;

// Applies each record of `entry` to the control or window that is its key, and gathers the changes
// this made into a new entry, the inverse one. Null comes back when `entry` is null or no change
// was gathered, so a caller has to expect it.
fw::DictionaryRef SetStateOfAllWindows(const fw::DictionaryRef& entry, bool undoing) {
    ModuleState& s = S();
    auto result = NewDict();
    if (entry == nullptr) return nullptr;
    for (std::int64_t i = 0; i < entry->Count(); ++i) {
        const fw::Variant key = entry->Key(i);
        auto record = AsDict(entry->ValueAt(i));
        auto control = key.AsObject<fw::Control>();
        auto window = key.AsObject<fw::Window>();
        if (control != nullptr) {
            // A record whose window is closed is passed over and leaves nothing in the inverse
            // entry.
            if (!isWindowOpen(control)) continue;
        } else if (window != nullptr && window->Handle() < 1) {
            continue;
        }
        // An object with its own undo handling takes precedence over the built-in handling of
        // controls below. When it declines the record, neither the result nor CurrentState is
        // touched.
        if (auto* custom = Custom(key)) {
            if (custom->CustomUndo_SetCurrentState(record, undoing)) {
                // An embedded container brings the window it is shown in to the front.
                if (WindowRef top = GetTopLevelWindow(window)) top->Show();
                if (control != nullptr || std::dynamic_pointer_cast<fw::ContainerControl>(window) != nullptr) {
                    ShowWindowForKey(key);
                }
                // The change is worked out against the state kept from before, so this has to come
                // ahead of the next line, which overwrites that state. Swapped, the new state
                // would be compared with itself and the inverse lost.
                result->Set(key, custom->CustomUndo_CheckForStateChange(AsDict(Get(s.CurrentState, key)), undoing));
                s.CurrentState->Set(key, custom->CustomUndo_GetCurrentState());
            }
        } else if (control != nullptr) {
            if (SetState(control, record)) {
                ShowWindowForKey(key);
                // Asked while CurrentState still holds the control's earlier state, the same order
                // as for custom objects above.
                result->Set(key, GetStatechanges(control));
                // A control that gives no state now is captured afresh by the
                // next scan.
                if (auto state = GetState(control)) {
                    s.CurrentState->Set(key, state);
                } else {
                    s.CurrentState->RemoveIfPresent(key);
                }
            }
        }
        // A change that came out as nil is no step to reverse. Taking it out here lets an entry of
        // nothing but such changes count as empty below.
        if (const fw::Variant* v = result->Find(key); v != nullptr && v->IsNil()) result->Remove(key);
    }
    return result->Count() == 0 ? nullptr : result;
}

// Turns the panel to the page the control sits on, so that the user sees what changes. Only the
// direct parent is looked at, and an index outside the panel's pages, such as -1, leaves the page
// as it is.
void SetPanelPage(fw::Control& control) {
    if (auto panel = std::dynamic_pointer_cast<fw::PagePanel>(control.Parent())) {
        if (control.PanelIndex() >= 0 && control.PanelIndex() < panel->PanelCount()) {
            panel->setValue(control.PanelIndex());
        }
    }
}

void SetSliderValue(fw::Slider& slider, std::int64_t value) { slider.setValue(value); }

// Puts one built-in control into the state its record describes, choosing by the control's type.
// False means that no state was applied, and the caller then records no inverse and keeps its
// stored state.
bool SetState(const ControlRef& control, const fw::DictionaryRef& record) {
    if (control == nullptr || record == nullptr) return false;
    if (!control->Visible()) return false;
    ModuleState& s = S();
    const fw::Variant key = Key(control);
    if (Has(s.IgnoredControls, key)) return false;
    // Only controls already entered in ManualUndos are marked; others are not added.
    if (Has(s.ManualUndos, key)) s.ManualUndos->Set(key, true);
    SetPanelPage(*control);
    if (auto field = std::dynamic_pointer_cast<fw::TextField>(control)) {
        // The new text is made from the record and the text now in the field, so it depends on
        // what the field holds at this moment.
        field->setText(SetStringByDictionary(record, field->Text()));
        field->SetFocus();
        // The selection comes after the text, since its positions count in the restored text, and
        // after the focus, so that taking the focus cannot change it.
        field->setSelStart(record->Lookup("SelStart").AsInt64());
        field->setSelLength(record->Lookup("SelLength").AsInt64());
        return true;
    }
    if (auto area = std::dynamic_pointer_cast<fw::TextArea>(control)) {
        if (area->MultiLine() && area->Styled()) {
            CocoaSetTextareaStyleByDictionary(*area, record);
        } else {
            CocoaSetTextareaTextByDictionary(*area, record);
            area->SetFocus();
        }
        area->setSelStart(record->Lookup("SelStart").AsInt64());
        area->setSelLength(record->Lookup("SelLength").AsInt64());
        // Scrolls to the line where the restored selection starts, which is why the selection is
        // set before this.
        area->setScrollPosition(area->LineNumAtCharPos(area->SelStart()));
        if (area->MultiLine() && area->Styled()) area->SetFocus();
        return true;
    }
    if (auto combo = std::dynamic_pointer_cast<fw::ComboBox>(control)) {
        const std::int64_t i = record->Lookup("Index").AsInt64();
        // An index past the end is skipped, as the list may be shorter now: index 5 in a list of 3
        // leaves the row alone. The text is set afterwards in either case, so text that matches no
        // row comes back too.
        if (i < combo->ListCount()) combo->setListIndex(i);
        combo->setText(record->Lookup("Value").ToString());
        combo->SetFocus();
        return true;
    }
    if (auto popup = std::dynamic_pointer_cast<fw::PopupMenu>(control)) {
        const std::int64_t v = record->Lookup("Value").AsInt64();
        // Only the upper end is checked: a value of -1 is passed on to the menu, while one at or
        // beyond ListCount leaves the choice unchanged.
        if (v < popup->ListCount()) popup->setListIndex(v);
        popup->SetFocus();
        return true;
    }
    if (auto check = std::dynamic_pointer_cast<fw::CheckBox>(control)) {
        check->setState(record->Lookup("Value").AsInt64());
        check->SetFocus();
        return true;
    }
    if (auto radio = std::dynamic_pointer_cast<fw::RadioButton>(control)) {
        // The record holds a radio button itself, not a number or a flag, so the value names which
        // button is to be the selected one.
        SelectedRadioButtonSet(*radio, record->Lookup("Value").AsObject<fw::RadioButton>());
        return true;
    }
    if (auto slider = std::dynamic_pointer_cast<fw::Slider>(control)) {
        SetSliderValue(*slider, record->Lookup("Value").AsInt64());
        slider->SetFocus();
        return true;
    }
    if (auto list = std::dynamic_pointer_cast<fw::ListBox>(control)) {
        SetListboxFromDictionary(*list, record);
        return true;
    }
    // Reached by a control of any other type.
    return false;
}

}  // namespace MorvaneInternals
