/*
 * Two opposite walks tie controls to record keys by name. asDict goes over the controls once and
 * builds a new dictionary; LoadFromDict goes over the dictionary's entries and, for each, searches
 * all the controls. Both choose the treatment by casting the control to one widget type after
 * another. They are not exact inverses: what asDict leaves out is absent from its record, so
 * loading that record leaves those controls as they are instead of clearing them.
 */
#include "windows/WindowRecord.h"

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Dictionary.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Controls.h"
#include "platform/core/Errors.h"
#include "platform/core/Text.h"
#include "platform/widgets/Window.h"
#include "sessions/Globals.h"

namespace Globals {

namespace {

constexpr std::string_view kGroupsPopup = "GroupsPopup";

// What the value means for the check box of the record key `key` (ReadFlag,
// as the launcher reads it); an object has no Boolean reading, and throws.
bool AsFlag(const fw::Variant& value, std::string_view key) {
    // This test has to come before ReadFlag, so that an object is refused and not given a meaning
    // by it.
    if (value.IsObject()) throw fw::TypeMismatchException("the value of \"" + std::string(key) + "\" is no Boolean");
    return ReadFlag(value, key);
}

}  // namespace

fw::DictionaryRef asDict(const std::shared_ptr<fw::Window>& window) {
    return fw::GuardOr("Globals.asDict", fw::DictionaryRef(), [&] {
        if (!window) throw fw::NilObjectException("there is no window to read");
        auto record = std::make_shared<fw::Dictionary>();
        for (const std::shared_ptr<fw::Control>& control : window->Controls()) {
            if (!control || !control->Visible()) continue;
            const fw::Variant key(control->Name());
            if (const auto field = std::dynamic_pointer_cast<fw::TextField>(control)) {
                record->Set(key, fw::Variant(field->Text()));
            } else if (const auto popup = std::dynamic_pointer_cast<fw::PopupMenu>(control)) {
                // The name is tested only among pop-up menus, so a text field with this name would
                // still be recorded.
                if (fw::EqualsCI(control->Name(), kGroupsPopup)) continue;
                const std::int64_t row = popup->ListIndex();
                // A negative index means that no row is selected. It becomes an empty text here,
                // which the pass below removes.
                record->Set(key, fw::Variant(row >= 0 ? popup->List(row) : std::string()));
            } else if (const auto box = std::dynamic_pointer_cast<fw::CheckBox>(control)) {
                record->Set(key, fw::Variant(box->Value()));
            }
        }
        // Empty values go only after the walk: for two controls of one name holding "22" and then
        // "", the second replaces the first and the key disappears.
        for (const fw::Variant& key : record->Keys()) {
            if (ReadText(record->Value(key)).empty()) record->Remove(key);
        }
        return record;
    });
}

void LoadFromDict(const std::shared_ptr<fw::Window>& window, const fw::DictionaryRef& record) {
    fw::Guard("Globals.LoadFromDict", [&] {
        if (!window) throw fw::NilObjectException("there is no window to load");
        if (!record) throw fw::NilObjectException("there is no record to load");
        // Change handlers run while the controls are set and may change the
        // record or the window's list: walk copies of both.
        const std::vector<fw::Dictionary::Entry> entries(record->begin(), record->end());
        for (const fw::Dictionary::Entry& entry : entries) {
            const std::string key = ReadText(entry.key);
            // The controls are fetched again for each entry, so one that a handler adds while an
            // entry is set is found by the entries after it.
            const std::vector<std::shared_ptr<fw::Control>> controls = window->Controls();
            for (const std::shared_ptr<fw::Control>& control : controls) {
                // The search goes on after a match, so several controls of the same name all get
                // the value.
                if (!control || !fw::EqualsCI(control->Name(), key)) continue;
                if (const auto field = std::dynamic_pointer_cast<fw::TextField>(control)) {
                    field->setText(ReadText(entry.value));
                } else if (const auto popup = std::dynamic_pointer_cast<fw::PopupMenu>(control)) {
                    const std::string text = ReadText(entry.value);
                    // The row count is read again on each pass, because a selection's Change
                    // handler may alter the rows.
                    for (std::int64_t row = 0; row < popup->ListCount(); ++row) {
                        if (fw::EqualsCI(popup->List(row), text)) popup->setListIndex(row);
                    }
                } else if (const auto box = std::dynamic_pointer_cast<fw::CheckBox>(control)) {
                    box->setValue(AsFlag(entry.value, key));
                }
            }
        }
    });
}

}  // namespace Globals
