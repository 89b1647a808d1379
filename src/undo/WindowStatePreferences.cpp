// The window-state document kept in the application's preferences
// (WindowState.h): stored as the property list its text is, read back as
// the property-list text of the stored value.

#include <string>

#include "platform/core/Errors.h"
#include "platform/core/PreferencesStore.h"
#include "platform/core/PropertyList.h"
#include "undo/WindowState.h"

namespace undo {

namespace {

std::string KeyOrDefault(std::string_view key) {
    return std::string(key.empty() ? kPreferenceWindowSettings : key);
}

}  // namespace

std::optional<std::string> GetPreferencesDoc(std::string_view key) {
    const std::shared_ptr<fw::PreferencesStore> store = fw::PreferencesStore::Shared();
    const fw::Variant value = store->CopyValue(KeyOrDefault(key));
    if (value.IsNil()) return std::nullopt;
    return fw::WritePropertyList(value);
}

void SetPreferencesDoc(const std::optional<std::string>& document, std::string_view key) {
    if (!document) return;
    if (document->size() > kMaxDocumentSize)
        throw fw::UnsupportedFormatException("the window-state document is larger than " +
                                             std::to_string(kMaxDocumentSize) + " bytes");
    // Refused (and the stored value kept) when the document is not a property list.
    const fw::Variant value = fw::ParsePropertyList(*document);
    const std::shared_ptr<fw::PreferencesStore> store = fw::PreferencesStore::Shared();
    store->SetValue(KeyOrDefault(key), value);
    store->Synchronize();
}

}  // namespace undo
