// The Terminal's preferences file (its settings sets): the input is the
// file's content, loaded by terminal::SettingsStore::Load. Whatever the
// bytes, the store ends with at least one set, distinct ids (decimal texts)
// and names, font sizes (where a set gives one) within 4 .. 96, valid colours, and a default set that
// is one of them and is found by its name and id. A damaged file is a notice
// and leaves the built-in sets; a failure report, an escaping exception or a
// sanitizer report is a finding.

#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "platform/scripting/TerminalSettings.h"

namespace {

using fuzz::Require;

bool SameSets(const terminal::SettingsStore& a, const std::vector<terminal::SettingsSet>& b) {
    const auto& sets = a.Sets();
    if (sets.size() != b.size()) return false;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        if (sets[i].id != b[i].id || sets[i].name != b[i].name || sets[i].fontSize != b[i].fontSize ||
            sets[i].foreground != b[i].foreground || sets[i].background != b[i].background ||
            sets[i].cursor != b[i].cursor || sets[i].selection != b[i].selection) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Sink& sink = fuzz::InstallSink();
    const std::string_view content(reinterpret_cast<const char*>(data), data == nullptr ? 0 : size);
    const auto file = fuzz::ScratchFolder() / "preferences.json";
    fuzz::WriteFile(file, content);

    const std::size_t noticesBefore = sink.notices;
    terminal::SettingsStore store;
    store.Load(QString::fromStdString(file.string()));

    const auto& sets = store.Sets();
    Require(!sets.empty(), "there is a set");
    std::set<std::string> ids;
    std::set<std::string> names;
    for (const auto& set : sets) {
        Require(!set.id.empty() && std::all_of(set.id.begin(), set.id.end(), [](char c) { return c >= '0' && c <= '9'; }),
                "an id is a decimal text");
        Require(ids.insert(set.id).second, "ids are distinct");
        Require(!set.name.empty() && names.insert(set.name).second, "names are given and distinct");
        Require(!set.fontSize || (*set.fontSize >= 4 && *set.fontSize <= 96), "a font size is within 4 .. 96");
        Require(set.foreground.isValid() && set.background.isValid() && set.cursor.isValid() &&
                    set.selection.isValid(),
                "colours are valid");
        Require(store.FindById(set.id) == &set, "a set is found by its id");
        const terminal::SettingsSet* byName = store.FindByName(set.name);
        Require(byName != nullptr && byName->name == set.name, "a set is found by its name");
    }
    const terminal::SettingsSet& chosen = store.Default();
    Require(std::any_of(sets.begin(), sets.end(), [&](const auto& set) { return &set == &chosen; }),
            "the default set is one of the sets");
    // A refused file leaves exactly the built-in sets, and says so.
    if (sink.notices != noticesBefore) Require(SameSets(store, terminal::SettingsStore::BuiltIn()), "built-in sets");
    return 0;
}
