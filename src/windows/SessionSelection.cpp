/*
 * Turns the selected rows of the session list into one dictionary of session records, and sorts
 * such a dictionary's keys by label. Collect walks the rows from the top and puts every session,
 * reached directly or through a folder, into the same dictionary, so a key reached twice still has
 * one entry. KeysInLabelOrder works on any dictionary of that shape and reads no shared table.
 * Collect needs Globals::sessions to be set.
 */
#include "windows/SessionSelection.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "grid/DataView.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Errors.h"
#include "platform/core/Text.h"
#include "platform/core/Variant.h"
#include "sessions/Globals.h"

namespace SessionSelection {

namespace {

constexpr std::int64_t kKeyColumn = 1;

// The tag is compared without letter case, and an object as tag makes the row a folder row.
bool IsSessionRow(ZarvoDataView::DataView& list, std::int64_t row) {
    const fw::Variant tag = list.RowTag(row);
    return !tag.IsObject() && fw::EqualsCI(tag.ToString(), "Session");
}

// A group record's `Tabbed` above 0; anything that is not a plain value counts as 0.
bool IsTabbed(const fw::Dictionary& group) {
    const fw::Variant value = group.Lookup(fw::Variant(std::string(Globals::Keys::Tabbed)));
    if (value.IsObject()) return false;
    return value.AsInt64() > 0;
}

}  // namespace

Selection Collect(ZarvoDataView::DataView& list) {
    if (!Globals::sessions) throw fw::NilObjectException("there is no session table");
    Selection selection;
    selection.sessions = std::make_shared<fw::Dictionary>();
    for (const std::int64_t row : list.SelectedRows()) {
        const std::string key = list.Cell(row, kKeyColumn);
        if (IsSessionRow(list, row)) {
            const fw::Variant* record = Globals::sessions->Find(fw::Variant(key));
            if (record == nullptr) throw fw::KeyNotFoundException("no session has the key \"" + key + "\"");
            selection.sessions->Set(fw::Variant(key), *record);
            continue;
        }
        Globals::GetSessionsForGroup(key, *selection.sessions);
        fw::DictionaryRef group;
        if (Globals::groups && !fw::EqualsCI(key, Globals::kAllSessions))
            group = Globals::groups->Lookup(fw::Variant(key)).AsObject<fw::Dictionary>();
        // Assigned even when null: with a group row selected above "All Sessions", the later row
        // clears the group. The tabbed flag is only ever set, so it survives such a row.
        selection.boundsGroup = group;
        if (group && IsTabbed(*group)) selection.tabbed = true;
    }
    return selection;
}

std::vector<std::string> KeysInLabelOrder(const fw::Dictionary& sessions) {
    std::vector<std::pair<std::string, std::string>> labelled;  // label, key
    labelled.reserve(static_cast<std::size_t>(sessions.Count()));
    for (std::int64_t i = 0; i < sessions.Count(); ++i) {
        std::string label;
        if (const auto record = sessions.ValueAt(i).AsObject<fw::Dictionary>()) {
            const fw::Variant value = record->Lookup(fw::Variant(std::string(Globals::Keys::SessionLabel)));
            if (!value.IsObject()) label = value.ToString();
        }
        labelled.emplace_back(std::move(label), sessions.Key(i).ToString());
    }
    // The sort must be stable, since equal labels such as "Web" and "web" have to keep the
    // dictionary's order.
    std::stable_sort(labelled.begin(), labelled.end(),
                     [](const auto& a, const auto& b) { return fw::CompareCI(a.first, b.first) < 0; });
    std::vector<std::string> keys;
    keys.reserve(labelled.size());
    for (auto& entry : labelled) keys.push_back(std::move(entry.second));
    return keys;
}

}  // namespace SessionSelection
