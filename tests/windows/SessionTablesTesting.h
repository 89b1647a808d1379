#pragma once
// Session and group tables installed for one test, and a grid filled the
// way the session list fills its rows: two columns (text, key); folder rows
// tagged "Group" with the group key or "All Sessions" in column 1; session
// rows tagged "Session" with the session key in column 1 and the record as
// the tag of that cell.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "grid/DataView.h"
#include "platform/core/Dictionary.h"
#include "sessions/Globals.h"

namespace windows_testing {

inline fw::DictionaryRef Record(std::initializer_list<std::pair<fw::Variant, fw::Variant>> entries) {
    return std::make_shared<fw::Dictionary>(entries);
}

// A session record with a label, a protocol and group memberships.
inline fw::DictionaryRef Session(const std::string& label, const std::vector<std::string>& groups = {},
                                 const std::string& protocol = "SSH") {
    auto record = Record({{"SessionLabel", label}, {"Protocol", protocol}, {"ToFront", true}});
    if (!groups.empty()) {
        auto memberships = std::make_shared<fw::Dictionary>();
        for (const std::string& group : groups) memberships->Set(fw::Variant(group), fw::Variant("1"));
        record->Set(fw::Variant("Groups"), fw::Variant(memberships));
    }
    return record;
}

// Replaces Globals::sessions and Globals::groups for its lifetime.
class ScopedTables {
public:
    ScopedTables() : sessions_(Globals::sessions), groups_(Globals::groups) {
        Globals::sessions = std::make_shared<fw::Dictionary>();
        Globals::groups = std::make_shared<fw::Dictionary>();
    }
    ~ScopedTables() {
        Globals::sessions = sessions_;
        Globals::groups = groups_;
    }
    ScopedTables(const ScopedTables&) = delete;
    ScopedTables& operator=(const ScopedTables&) = delete;

    void AddSession(const std::string& key, const fw::DictionaryRef& record) {
        Globals::sessions->Set(fw::Variant(key), fw::Variant(record));
    }
    void AddGroup(const std::string& key, const std::string& name, std::int64_t tabbed = 0) {
        auto record = Record({{"GroupName", name}});
        if (tabbed != 0) record->Set(fw::Variant("Tabbed"), fw::Variant(tabbed));
        Globals::groups->Set(fw::Variant(key), fw::Variant(record));
    }

private:
    fw::DictionaryRef sessions_;
    fw::DictionaryRef groups_;
};

// Appends a folder row; returns its index.
inline std::int64_t AddFolderRow(ZarvoDataView::DataView& list, const std::string& text, const std::string& key) {
    list.AddFolder(text, key);
    const std::int64_t row = list.LastIndex();
    list.setRowTag(row, fw::Variant("Group"));
    return row;
}

// Appends a session row for the table's session `key`; returns its index.
inline std::int64_t AddSessionRow(ZarvoDataView::DataView& list, const std::string& key) {
    const fw::DictionaryRef record = Globals::sessions->Value(fw::Variant(key)).AsObject<fw::Dictionary>();
    list.AddRow(std::vector<std::string>{record->Lookup(fw::Variant("SessionLabel")).ToString(), key});
    const std::int64_t row = list.LastIndex();
    list.setRowTag(row, fw::Variant("Session"));
    list.setCellTag(row, 1, fw::Variant(record));
    return row;
}

// Two columns, the second of no width, several rows selectable.
inline void SetUpSessionList(ZarvoDataView::DataView& list) {
    list.setColumnCount(2);
    list.setColumnWidths("*,0");
    list.setSelectionType(1);
    list.setHierarchical(true);
}

}  // namespace windows_testing
