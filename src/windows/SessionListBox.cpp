#include "windows/SessionListBox.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/core/FlatHashMap.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Steps.h"
#include "platform/core/TableChanges.h"
#include "platform/core/DisplayLabel.h"
#include "platform/core/Variant.h"
#include "platform/core/ZarvoEvent.h"
#include "platform/core/Errors.h"
#include "platform/core/Text.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/LongText.h"
#include "platform/draw/SystemColors.h"
#include "platform/widgets/Menu.h"
#include "platform/widgets/Window.h"
#include "sessions/CommandLines.h"
#include "sessions/Globals.h"
#include "undo/Morvane.h"
#include "undo/WindowState.h"

namespace SessionListServices {

std::function<std::shared_ptr<fw::Window>()> PreferencesWindow;
std::function<void()> UpdateStatusMenu;

fw::Variant Setting(std::string_view name) {
    if (!PreferencesWindow) return {};
    auto window = PreferencesWindow();
    if (window == nullptr) return {};
    auto settings = undo::SimpleDictionary(window);
    if (settings == nullptr) return {};
    const fw::Variant* value = settings->Find(name);
    return value != nullptr ? *value : fw::Variant();
}

bool SettingOn(std::string_view name) { return Globals::ReadSettingOn(Setting(name)); }

bool StripeListBackground() { return SettingOn("StripeListBackground"); }

}  // namespace SessionListServices

namespace {

fw::DictionaryRef RecordOf(const fw::Variant& value) { return value.AsObject<fw::Dictionary>(); }

// Whether the session record lists the group key in its Groups dictionary.
bool BelongsTo(const fw::DictionaryRef& record, const std::string& groupKey) {
    if (record == nullptr) return false;
    const fw::Dictionary* memberships = Globals::ReadMemberships(record.get());
    return memberships != nullptr && memberships->HasKey(groupKey);
}

constexpr fw::Color kEvenFill = fw::Color::RGB(242, 244, 247);
constexpr fw::Color kEvenTop = fw::Color::RGB(247, 249, 252);
constexpr fw::Color kEvenBottom = fw::Color::RGB(232, 234, 237);
constexpr fw::Color kOddFill = fw::Color::RGB(250, 250, 250);
constexpr fw::Color kOddTop = fw::Color::RGB(254, 254, 254);
constexpr fw::Color kOddBottom = fw::Color::RGB(237, 237, 237);

}  // namespace

// The command lines of the sessions drawn, each with the version of its
// record it was made from (fw::Dictionary::DeepVersion: the same version,
// the same values). A session's command line is as long as its fields, so
// drawing a row makes it once, not at every paint.
class SessionList::ShownCommands {
public:
    const TerminalAccess::SessionCommand& Of(const fw::DictionaryRef& record) {
        const std::uint64_t version = record->DeepVersion();
        Entry& entry = entries_[record.get()];
        if (entry.record.lock() != record || entry.version != version) {
            entry = Entry{record, version, TerminalAccess::CommandOf(record)};
        }
        return entry.command;
    }
    // Forgets the records that are gone.
    void Prune() {
        std::erase_if(entries_, [](const auto& item) { return item.second.record.expired(); });
    }

private:
    struct Entry {
        std::weak_ptr<fw::Dictionary> record;
        std::uint64_t version = 0;
        TerminalAccess::SessionCommand command;
    };
    std::unordered_map<const fw::Dictionary*, Entry> entries_;
};

namespace {

// A session as the list knows it from the last Load: its record (held, so
// that its address names it while the list knows it), its key, its label and
// the label folded, and its place in the session table.
struct SessionEntry {
    fw::DictionaryRef record;
    std::string key;
    std::string label;
    std::string folded;
    std::int64_t place = 0;  // the table's order: a later entry has a higher place
    bool gone = false;       // no longer in the table (kept until its rows are gone)
};

// A session row's token for the texts the grid reads from the list: its
// entry's address.
std::uint64_t TokenOf(const SessionEntry& entry) noexcept { return reinterpret_cast<std::uintptr_t>(&entry); }
const SessionEntry* EntryOfToken(std::uint64_t token) noexcept {
    return reinterpret_cast<const SessionEntry*>(static_cast<std::uintptr_t>(token));
}

// The list's order of a folder's sessions (the list places its rows itself;
// the grid does not sort them): by folded label (its bytes, the order of
// fw::CompareCI), rows with equal labels the later in the table first.
bool ShownBefore(const SessionEntry* a, const SessionEntry* b) {
    const int order = a->folded.compare(b->folded);
    return order != 0 ? order < 0 : a->place > b->place;
}

// A folder row as the tables describe it: its key, its text, whether it
// lists every session (its text is "All Sessions") and whether it is open;
// `added` is the order a rebuild adds the folders in.
struct FolderEntry {
    std::string key;
    std::string text;
    std::string folded;
    bool everySession = false;
    bool open = false;
    std::int64_t added = 0;
    std::int64_t shownRows = 0;  // the rows under it in the list (as the list shows it)
};

// The order of the folder rows: by folded text, the folders added later
// first.
bool FolderBefore(const FolderEntry& a, const FolderEntry& b) {
    const int order = a.folded.compare(b.folded);
    return order != 0 ? order < 0 : a.added > b.added;
}

FolderEntry MakeFolder(std::string key, std::string text, bool open, std::int64_t added) {
    FolderEntry folder{std::move(key), std::move(text), {}, false, open, added, 0};
    folder.folded = fw::Fold(folder.text);
    folder.everySession = fw::EqualsCI(folder.text, Globals::kAllSessions);
    return folder;
}

// The folder rows the tables ask for, in the list's order.
std::vector<FolderEntry> WantedFolders() {
    std::vector<FolderEntry> folders;
    folders.push_back(MakeFolder(std::string(Globals::kAllSessions), std::string(Globals::kAllSessions),
                                 Globals::AllSessionsExpanded, 0));
    if (Globals::groups != nullptr) {
        for (const auto& entry : *Globals::groups) {
            auto record = RecordOf(entry.value);
            folders.push_back(MakeFolder(entry.key.ToString(), Globals::ReadText(record, Globals::Keys::Label),
                                         Globals::ReadFlag(record, Globals::Keys::Expanded),
                                         static_cast<std::int64_t>(folders.size())));
        }
    }
    std::stable_sort(folders.begin(), folders.end(), FolderBefore);
    return folders;
}

}  // namespace

// The sessions of the table as of the last Load, the folders the list
// shows, and for each folder (by key) its sessions in the list's order,
// made when it is first opened and kept up to date from then on, open or
// closed.
class SessionList::Index {
public:
    struct Members {
        bool everySession = false;
        std::vector<SessionEntry*> rows;  // in the list's order
    };
    // One session that changed since the last Load: the entry (null for a
    // session gone) and its state now (for an entry of the table: `now`).
    struct Change {
        SessionEntry* entry = nullptr;  // the entry as it stands (its state of the last Load)
        std::unique_ptr<SessionEntry> now;  // its state now; null when the session is gone
        bool added = false;                 // a session the list did not know
    };

    // Every session known afresh from the table; every folder's members
    // forgotten. The former entries are kept until DropGone (rows may still
    // name them).
    void Reset() {
        formerEntries_ = std::move(entries_);
        formerLooseEntries_ = std::move(looseEntries_);
        entries_.clear();
        looseEntries_.clear();
        members_.clear();
        order_.clear();
        loose_ = false;
        changes_.Reset(Globals::sessions);
        nextPlace_ = 0;
        if (Globals::sessions == nullptr) return;
        fw::Steps::Count(static_cast<std::uint64_t>(Globals::sessions->Count()));
        order_.reserve(static_cast<std::size_t>(Globals::sessions->Count()));
        entries_.reserve(static_cast<std::size_t>(Globals::sessions->Count()));
        for (const auto& entry : *Globals::sessions) {
            auto made = Make(entry.key.ToString(), RecordOf(entry.value), nextPlace_++);
            SessionEntry* key = made.get();
            if (made->record == nullptr || entries_.contains(ObjectOf(made->record))) {
                // A value that is no record, or a record listed twice: the
                // list cannot tell its sessions by their records, so each
                // Load reads the table afresh.
                loose_ = true;
                looseEntries_.push_back(std::move(made));
                order_.push_back(key);
                continue;
            }
            const fw::Object* record = ObjectOf(made->record);
            entries_.try_emplace(record, std::move(made));
            order_.push_back(key);
        }
    }

    // The sessions that changed since the last Load, the entries left as
    // they were; null when the table cannot be read that way (Reset it).
    // Only what the table's changes name is looked at: the records now
    // under the keys stored, the records gone and those changed inside.
    std::optional<std::vector<Change>> Changes() {
        if (loose_ || Globals::sessions == nullptr) return std::nullopt;
        const std::optional<fw::TableChanges::Changes> told = changes_.Take(Globals::sessions);
        if (!told) return std::nullopt;
        fw::Steps::Count(told->changes.size() + told->gone.size() + told->changed.size());
        std::vector<Change> changes;
        if (told->onlyAdditions) {
            // Sessions new to the table under keys new to it (an import): in
            // that order after the others, each with the record the changes
            // give, none of them known to the list.
            changes.reserve(told->keys.size());
            for (std::size_t i = 0; i < told->keys.size(); ++i) {
                changes.push_back(Change{nullptr, Make(told->keys[i].ToString(), told->added[i], nextPlace_++), true});
            }
            return changes;
        }
        // The entries looked at, each once: those of the records gone, then
        // those of the records under the keys named (moved or changed).
        std::unordered_set<const SessionEntry*> seen;
        // The places the keys named held at the last Load, by the entries
        // that held them: a key that held a record then is held by an entry
        // among those (its record gone, or under a key named now).
        std::unordered_map<fw::Variant, std::int64_t, fw::VariantKeyHash, fw::VariantKeyEqual> placeOfKey;
        const auto look = [&](SessionEntry* known) {
            if (!seen.insert(known).second) return false;
            placeOfKey.emplace(fw::Variant(known->key), known->place);
            return true;
        };
        std::unordered_set<const fw::Object*> goneRecords;
        for (const fw::Dictionary* record : told->gone) {
            const auto* found = entries_.find(ObjectOf(record));
            if (found == nullptr) continue;
            goneRecords.insert(ObjectOf(record));
            if (look(found->second.get())) changes.push_back(Change{found->second.get(), nullptr, false});
        }
        // The records under the keys named, and the entries that know them.
        struct Named {
            const fw::Variant* key;
            fw::DictionaryRef record;
            SessionEntry* known;
        };
        std::vector<Named> named;
        named.reserve(told->keys.size());
        for (const fw::Variant& key : told->keys) {
            const fw::Variant* value = Globals::sessions->Find(key);
            if (value == nullptr) continue;  // removed: its record is gone, or under another key named
            fw::DictionaryRef record = RecordOf(*value);
            if (record == nullptr) return std::nullopt;  // a value that is no record: read afresh
            // (A record under two keys is a change the table's changes do not tell.)
            const auto* found = entries_.find(ObjectOf(record));
            SessionEntry* known = found != nullptr ? found->second.get() : nullptr;
            if (known != nullptr) look(known);
            named.push_back(Named{&key, std::move(record), known});
        }
        const bool removals = std::any_of(told->changes.begin(), told->changes.end(), [](const auto& change) {
            return change.kind == fw::TableChanges::Kind::Removed;
        });
        if (placeOfKey.empty() && !removals) {
            // Only keys new to the table, each stored as named: in that order
            // after the others, spelt as named.
            for (const Named& one : named) {
                changes.push_back(Change{nullptr, Make(one.key->ToString(), one.record, nextPlace_++), true});
            }
        } else {
            // Each key's place: a key the table held keeps it; a key new to
            // the table, or stored again after its removal, goes last (the
            // table's order). Replayed in the order of the changes.
            auto placeNow = placeOfKey;
            for (const fw::TableChanges::Change& change : told->changes) {
                if (change.kind == fw::TableChanges::Kind::Removed) {
                    placeNow.erase(change.key);
                } else if (change.kind == fw::TableChanges::Kind::Stored) {
                    if (placeNow.try_emplace(change.key, nextPlace_).second) ++nextPlace_;
                }
            }
            for (const Named& one : named) {
                const std::int64_t place = placeNow.at(*one.key);
                auto now = Make(Globals::sessions->StoredKey(*one.key).ToString(), one.record, place);
                changes.push_back(Change{one.known, std::move(now), one.known == nullptr});
            }
        }
        // The records changed inside under keys no change named.
        for (const fw::Dictionary* record : told->changed) {
            const auto* found = entries_.find(ObjectOf(record));
            if (found == nullptr || goneRecords.count(ObjectOf(record)) != 0) continue;
            SessionEntry* known = found->second.get();
            if (!seen.insert(known).second) continue;
            changes.push_back(Change{known, Make(known->key, known->record, known->place), false});
        }
        return changes;
    }

    // Takes the changes in: the entries of the sessions gone are dropped,
    // the others take their state now and the new ones are kept.
    void Apply(std::vector<Change>& changes) {
        if (changes.size() > fw::TableChanges::kFewChanges) {
            entries_.reserve(entries_.size() + changes.size());  // grown once for many added
        }
        bool gone = false;
        // (The records added are looked up a few changes ahead.)
        constexpr std::size_t kAhead = 8;
        for (std::size_t i = 0; i < changes.size(); ++i) {
            if (i + kAhead < changes.size() && changes[i + kAhead].added) {
                entries_.Prefetch(ObjectOf(changes[i + kAhead].now->record));
            }
            Change& change = changes[i];
            if (change.added) {
                SessionEntry* entry = change.now.get();
                entries_.try_emplace(ObjectOf(entry->record), std::move(change.now));
                order_.push_back(entry);
                change.entry = entry;
            } else if (change.now != nullptr) {
                *change.entry = std::move(*change.now);
                change.now.reset();
            } else {
                auto* found = entries_.find(ObjectOf(change.entry->record));
                found->second->gone = true;
                gone_.push_back(std::move(found->second));
                entries_.erase(found);
                change.entry = nullptr;
                gone = true;
            }
        }
        if (gone) std::erase_if(order_, [](const SessionEntry* entry) { return entry->gone; });
    }
    // The entries of `changes` (as Apply left them; the sessions gone left
    // out) that belong in each of `folders` whose members are kept, by the
    // folder's place: every one in a folder that lists every session, each
    // in the folders of the groups its memberships name. (A folder whose
    // members are not kept finds them when it is first opened.)
    std::vector<std::vector<SessionEntry*>> ByFolder(const std::vector<Change>& changes) const {
        std::vector<std::vector<SessionEntry*>> out(folders.size());
        std::vector<std::size_t> everySession;
        std::unordered_map<fw::Variant, std::vector<std::size_t>, fw::VariantKeyHash, fw::VariantKeyEqual> ofGroup;
        for (std::size_t f = 0; f < folders.size(); ++f) {
            if (members_.find(folders[f].key) == members_.end()) continue;
            if (folders[f].everySession) {
                everySession.push_back(f);
            } else {
                ofGroup[fw::Variant(folders[f].key)].push_back(f);
            }
        }
        fw::Steps::Count(changes.size());
        for (const Change& change : changes) {
            SessionEntry* entry = change.entry;
            if (entry == nullptr) continue;
            for (const std::size_t f : everySession) out[f].push_back(entry);
            if (ofGroup.empty() || entry->record == nullptr) continue;
            const fw::Dictionary* memberships = Globals::ReadMemberships(entry->record.get());
            if (memberships == nullptr) continue;
            for (const auto& membership : *memberships) {
                const auto found = ofGroup.find(membership.key);
                if (found == ofGroup.end()) continue;
                for (const std::size_t f : found->second) out[f].push_back(entry);
            }
        }
        return out;
    }

    // Forgets the entries of the sessions gone and those a Reset replaced
    // (once no row is left to read them).
    void DropGone() {
        gone_.clear();
        formerEntries_.clear();
        formerLooseEntries_.clear();
    }

    // The members of folder `key`, made from the table's sessions when they
    // are not kept yet (or the folder lists another set now).
    Members& MembersOf(const std::string& key, bool everySession) {
        const auto found = members_.find(key);
        if (found != members_.end() && found->second.everySession == everySession) return found->second;
        Members& members = members_[key];
        members.everySession = everySession;
        members.rows.clear();
        fw::Steps::Count(order_.size());
        for (SessionEntry* entry : order_) {
            if (everySession || BelongsTo(entry->record, key)) members.rows.push_back(entry);
        }
        std::stable_sort(members.rows.begin(), members.rows.end(), ShownBefore);
        return members;
    }
    // The members kept for folder `key`, or null.
    Members* KeptMembers(const std::string& key) {
        const auto found = members_.find(key);
        return found != members_.end() ? &found->second : nullptr;
    }
    // Forgets the members of the folders not among `keep`.
    void KeepMembersOf(const std::vector<FolderEntry>& keep) {
        std::erase_if(members_, [&](const auto& item) {
            return std::none_of(keep.begin(), keep.end(), [&](const FolderEntry& f) { return f.key == item.first; });
        });
    }
    // The place of `entry` in `members` (by its state of the last Load), or -1.
    static std::int64_t PlaceOf(const Members& members, const SessionEntry* entry) {
        const auto at = std::lower_bound(members.rows.begin(), members.rows.end(), entry, ShownBefore);
        if (at == members.rows.end() || *at != entry) return -1;
        return at - members.rows.begin();
    }
    // Takes the sessions at `places` (each once, from the last down) out of
    // `members`, in one pass.
    static void RemoveFrom(Members& members, const std::vector<std::int64_t>& places) {
        std::vector<SessionEntry*>& rows = members.rows;
        fw::Steps::Count(rows.size());
        std::size_t kept = static_cast<std::size_t>(places.back());
        auto gone = places.rbegin();
        for (std::size_t read = kept; read < rows.size(); ++read) {
            if (gone != places.rend() && static_cast<std::size_t>(*gone) == read) {
                ++gone;
                continue;
            }
            rows[kept++] = rows[read];
        }
        rows.resize(kept);
    }
    // Sessions coming into a folder that are put in one by one, not merged.
    static constexpr std::size_t kFewComing = 16;
    // Puts `coming` (sessions not among `members`) into `members` at their
    // sorted places, in one pass; `coming` is left sorted and `places`
    // holds the place each of them took.
    static void MergeInto(Members& members, std::vector<SessionEntry*>& coming, std::vector<std::int64_t>& places) {
        std::stable_sort(coming.begin(), coming.end(), ShownBefore);
        std::vector<SessionEntry*>& rows = members.rows;
        places.clear();
        if (coming.size() <= kFewComing) {
            // A few (a New, a Clone): each moved in where it goes, the
            // sessions after it moved up in one copy, nothing made anew.
            fw::Steps::Count(coming.size());
            std::size_t from = 0;
            for (SessionEntry* entry : coming) {
                const auto at = std::upper_bound(rows.begin() + static_cast<std::ptrdiff_t>(from), rows.end(), entry, ShownBefore);
                const auto place = at - rows.begin();
                rows.insert(at, entry);
                places.push_back(place);
                from = static_cast<std::size_t>(place) + 1;
            }
            return;
        }
        fw::Steps::Count(rows.size() + coming.size());
        std::vector<SessionEntry*> merged;
        merged.reserve(rows.size() + coming.size());
        auto next = rows.begin();
        for (SessionEntry* entry : coming) {
            const auto until = UpperBoundFrom(next, rows.end(), entry);
            merged.insert(merged.end(), next, until);
            next = until;
            places.push_back(static_cast<std::int64_t>(merged.size()));
            merged.push_back(entry);
        }
        merged.insert(merged.end(), next, rows.end());
        rows = std::move(merged);
    }
    // The first of the sorted [from, end) that `entry` goes before, looked
    // for from `from` on by steps that double (each of the sessions merged
    // in order lands near the one before, so only a few rows are read).
    static std::vector<SessionEntry*>::iterator UpperBoundFrom(std::vector<SessionEntry*>::iterator from,
                                                               std::vector<SessionEntry*>::iterator end,
                                                               const SessionEntry* entry) {
        const std::ptrdiff_t count = end - from;
        std::ptrdiff_t low = 0;
        std::ptrdiff_t high = 1;
        while (high <= count && !ShownBefore(entry, from[high - 1])) {
            low = high;
            high *= 2;
        }
        return std::upper_bound(from + low, from + std::min(high, count), entry, ShownBefore);
    }
    // The entry of the session record `record`, or null.
    SessionEntry* EntryOf(const fw::DictionaryRef& record) {
        const auto* found = entries_.find(ObjectOf(record));
        return found != nullptr ? found->second.get() : nullptr;
    }

    // The folders shown, in display order, each with `open` as shown; their
    // members (for the open ones) are the rows under them.
    std::vector<FolderEntry> folders;
    // Whether the rows are those of `folders` (false before the first
    // fill and after the rows were changed behind the list's back).
    bool shown = false;

private:
    static std::unique_ptr<SessionEntry> Make(std::string key, fw::DictionaryRef record, std::int64_t place) {
        auto made = std::make_unique<SessionEntry>();
        made->record = std::move(record);
        made->key = std::move(key);
        made->label = Globals::ReadText(made->record, Globals::Keys::SessionLabel);
        made->folded = fw::Fold(made->label);
        made->place = place;
        return made;
    }

    // The entries by their records (as objects, the form the table's values hand out).
    static const fw::Object* ObjectOf(const fw::DictionaryRef& record) { return record.get(); }
    static const fw::Object* ObjectOf(const fw::Dictionary* record) { return record; }
    fw::FlatHashMap<const fw::Object*, std::unique_ptr<SessionEntry>> entries_;
    std::vector<std::unique_ptr<SessionEntry>> looseEntries_;
    std::vector<std::unique_ptr<SessionEntry>> gone_;
    // The entries of the last Reset's table, until DropGone.
    fw::FlatHashMap<const fw::Object*, std::unique_ptr<SessionEntry>> formerEntries_;
    std::vector<std::unique_ptr<SessionEntry>> formerLooseEntries_;
    bool loose_ = false;
    // Every entry: in the table's order from the last Reset, those added since after them.
    std::vector<SessionEntry*> order_;
    // The place the next key new to the table takes.
    std::int64_t nextPlace_ = 0;
    std::unordered_map<std::string, Members> members_;
    // The session table's changes since the last Load.
    fw::TableChanges changes_;
};


// The label (text 0) and the key (text 1) of a session row, its row tag
// ("Session") and the cell tag of its key (the session's record), from the
// session's entry (the row's token): what the list would have handed the
// grid, read when the grid asks for it. An entry outlives its rows (the
// index keeps the entries of the sessions gone until their rows are), and
// keeps its record while it lives; once the list is gone its rows have no
// texts and no tags.
class SessionList::RowTexts : public ZarvoDataView::Internal::RowTextSource {
public:
    std::string_view RowText(std::uint64_t token, std::size_t field) const override {
        if (forgotten_ || token == 0) return {};
        const SessionEntry* entry = EntryOfToken(token);
        return field == 0 ? std::string_view(entry->label) : field == 1 ? std::string_view(entry->key) : std::string_view();
    }
    fw::Variant RowTag(std::uint64_t token) const override {
        if (forgotten_ || token == 0) return {};
        return fw::Variant(SessionList::kSessionTag);
    }
    fw::Variant CellTag(std::uint64_t token) const override {
        if (forgotten_ || token == 0) return {};
        return fw::Variant(EntryOfToken(token)->record);
    }
    // The entries are gone.
    void Forget() noexcept { forgotten_ = true; }

private:
    bool forgotten_ = false;
};

SessionList::~SessionList() { rowTexts_->Forget(); }

SessionList::SessionList()
    : commands_(std::make_unique<ShownCommands>()), index_(std::make_unique<Index>()),
      rowTexts_(std::make_shared<RowTexts>()) {
    Open = [this] { HandleOpen(); };
    CellBackgroundPaint = [this](fw::Graphics& g, std::int64_t row, std::int64_t column) {
        return HandleCellBackgroundPaint(g, row, column);
    };
    CellTextPaint = [this](fw::Graphics& g, std::int64_t row, std::int64_t column, std::int64_t x, std::int64_t y,
                           std::int64_t) { return HandleCellTextPaint(g, row, column, x, y); };
    CollapseRow = [this](std::int64_t row) { HandleCollapseRow(row); };
    DoubleClick = [this](std::int64_t, std::int64_t) { return HandleDoubleClick(); };
    ExpandRow = [this](std::int64_t row) { HandleExpandRow(row); };
    EditCutHandler = [] { return true; };
    EditPasteHandler = [] { return true; };
}

void SessionList::HandleOpen() {
    fw::Guard("SessionList.Open", [&] {
        // Named once made: Qt makes the list's accessible interface when the
        // name is set, and keeps it.
        setAccessibleName("Sessions");
        Morvane::IgnoreUndos(shared_from_this(), true);
        enableVibrancy(true, false, 0, 1, NSVisualEffectMaterials{});
    });
}

bool SessionList::HandleMenuCommand(std::string_view itemName) {
    if (fw::EqualsCI(itemName, "EditCut") || fw::EqualsCI(itemName, "EditPaste")) return true;
    return DataView::HandleMenuCommand(itemName);
}

void SessionList::EnableStandardMenuItems(fw::MenuItem& menuBar) {
    DataView::EnableStandardMenuItems(menuBar);
    const auto set = [&](std::string_view name, bool enabled) {
        if (auto item = menuBar.Find(name)) item->setEnabled(enabled);
    };
    set("EditCopy", SelCount() > 0);
    set("EditSelectAll", ListCount() > 0);
    set("EditCut", false);
    set("EditPaste", false);
}

bool SessionList::IsFolderRow(std::int64_t row) { return RowTag(row).ToString() != kSessionTag; }

std::int64_t SessionList::AllSessionsRow() {
    if (index_->shown) {
        std::int64_t row = 0;
        for (const FolderEntry& folder : index_->folders) {
            if (folder.key == Globals::kAllSessions) return row;
            row += 1 + folder.shownRows;
        }
        return -1;
    }
    const std::int64_t count = ListCount();
    for (std::int64_t row = 0; row < count; ++row) {
        // Folder rows stand at the top level.
        if (RowDepth(row) == 0 && IsFolderRow(row) && Cell(row, 1) == Globals::kAllSessions) return row;
    }
    return -1;
}

std::int64_t SessionList::SessionRow(std::int64_t folder, std::string_view key) {
    if (folder < 0 || folder >= ListCount() || !Expanded(folder)) return -1;
    if (index_->shown && Globals::sessions != nullptr) {
        const fw::Variant* value = Globals::sessions->Find(key);
        const SessionEntry* entry = value != nullptr ? index_->EntryOf(RecordOf(*value)) : nullptr;
        const Index::Members* members = index_->KeptMembers(Cell(folder, 1));
        if (entry == nullptr || members == nullptr) return -1;
        const std::int64_t place = Index::PlaceOf(*members, entry);
        return place >= 0 && Cell(folder + 1 + place, 1) == key ? folder + 1 + place : -1;
    }
    const std::int64_t count = ListCount();
    for (std::int64_t row = folder + 1; row < count && RowDepth(row) > 0; ++row) {
        if (!IsFolderRow(row) && Cell(row, 1) == key) return row;
    }
    return -1;
}

void SessionList::Load() {
    fw::Guard("SessionList.Load", [&] {
        const std::int64_t remembered = ListIndex();
        Update();
        commands_->Prune();
        ClearSelections();
        setListIndex(remembered < ListCount() ? remembered : -1);
    });
    fw::Guard("SessionList.Load", [&] {
        if (SessionListServices::UpdateStatusMenu) SessionListServices::UpdateStatusMenu();
    });
}

namespace {

// Whether the folders are the same rows, in the same order.
bool SameFolders(const std::vector<FolderEntry>& a, const std::vector<FolderEntry>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const FolderEntry& x, const FolderEntry& y) {
        return x.key == y.key && x.text == y.text;
    });
}

}  // namespace

// For InsertChildRows: the label and the key in columns 0 and 1, as texts 0
// and 1 of the row's entry (read when the grid first asks for them), every
// row tagged "Session", the record the cell tag of column 1 (both answered
// by the entry when asked).
ZarvoDataView::Internal::ChildRows SessionList::SessionRows() {
    setRowTextSource(rowTexts_);
    ZarvoDataView::Internal::ChildRows rows;
    rows.columns = 2;
    rows.cellTagColumn = 1;
    rows.tagsFromSource = true;
    return rows;
}

namespace {

// A session's row, added to a block of SessionRows.
void AddSessionRow(ZarvoDataView::Internal::ChildRows& rows, const SessionEntry& entry) {
    rows.tokens.push_back(TokenOf(entry));
}

}  // namespace

std::int64_t SessionList::FolderRow(std::size_t folder) {
    std::int64_t row = 0;
    for (std::size_t f = 0; f < folder && f < index_->folders.size(); ++f) row += 1 + index_->folders[f].shownRows;
    return row;
}

void SessionList::Update() {
    Index& index = *index_;
    std::vector<FolderEntry> wanted = WantedFolders();
    std::optional<std::vector<Index::Change>> changes = index.Changes();
    if (!changes) {
        index.Reset();
        Rebuild();
        index.DropGone();
        return;
    }
    const bool keep = index.shown && SameFolders(wanted, index.folders) &&
                      ListCount() == FolderRow(index.folders.size());
    // Each folder from the last up, so that the rows changed under one do
    // not move the folders still to be looked at. First the rows of the
    // sessions that changed or went, by their place of the last Load: taken
    // out of the folder's sessions in one pass, and their rows removed from
    // the last up (so that each place is still the row's); a folder most of
    // whose rows go is filled afresh instead.
    const std::size_t folders = index.folders.size();
    std::vector<bool> refill(folders, false);
    std::vector<std::int64_t> places;
    for (std::size_t f = folders; f-- > 0;) {
        FolderEntry& folder = index.folders[f];
        Index::Members* members = index.KeptMembers(folder.key);
        if (members == nullptr) continue;
        const bool rowsShown = keep && folder.open;
        places.clear();
        for (const Index::Change& change : *changes) {
            if (change.added) continue;
            const std::int64_t place = Index::PlaceOf(*members, change.entry);
            if (place < 0) continue;
            // A row that stays where it is: the same key and folded label, still in the folder.
            if (change.now != nullptr && change.now->key == change.entry->key &&
                change.now->folded == change.entry->folded &&
                (members->everySession || BelongsTo(change.entry->record, folder.key))) {
                continue;
            }
            places.push_back(place);
        }
        if (places.empty()) continue;
        refill[f] = rowsShown && static_cast<std::int64_t>(places.size()) >
                                     std::max<std::int64_t>(static_cast<std::int64_t>(members->rows.size()) / 4, 64);
        std::sort(places.begin(), places.end(), std::greater<>());
        places.erase(std::unique(places.begin(), places.end()), places.end());
        Index::RemoveFrom(*members, places);
        if (rowsShown && !refill[f]) {
            const std::int64_t at = FolderRow(f) + 1;
            for (const std::int64_t place : places) RemoveRow(at + place);
            folder.shownRows -= static_cast<std::int64_t>(places.size());
            counts_.rowsRemoved += static_cast<std::int64_t>(places.size());
        }
    }
    index.Apply(*changes);
    // Then the rows of the sessions added or changed: each session's folders
    // found once from its memberships, merged into each folder's sessions in
    // one pass and their rows inserted at their sorted places in one
    // insertion (the rows above each are there already).
    const std::vector<std::vector<SessionEntry*>> comingTo = index.ByFolder(*changes);
    // Sessions new to the list are in no folder yet.
    const bool onlyAdded = std::all_of(changes->begin(), changes->end(), [](const Index::Change& change) {
        return change.added;
    });
    std::vector<SessionEntry*> coming;
    for (std::size_t f = folders; f-- > 0;) {
        FolderEntry& folder = index.folders[f];
        Index::Members* members = index.KeptMembers(folder.key);
        if (members == nullptr) continue;
        const bool rowsShown = keep && folder.open;
        coming.clear();
        if (onlyAdded) {
            coming = comingTo[f];
        } else {
            for (SessionEntry* entry : comingTo[f]) {
                if (const std::int64_t kept = Index::PlaceOf(*members, entry); kept >= 0) {
                    // Only the letters' case of its label may differ.
                    const std::int64_t row = FolderRow(f) + 1 + kept;
                    if (rowsShown && !refill[f] && Cell(row, 0) != entry->label) setCell(row, 0, entry->label);
                    continue;
                }
                coming.push_back(entry);
            }
        }
        if (!coming.empty()) {
            Index::MergeInto(*members, coming, places);
            if (rowsShown && !refill[f]) {
                const std::int64_t at = FolderRow(f);
                ZarvoDataView::Internal::ChildRows rows = SessionRows();
                rows.tokens.reserve(coming.size());
                for (std::size_t i = 0; i < coming.size(); ++i) {
                    AddSessionRow(rows, *coming[i]);
                    places[i] += at + 1;
                }
                InsertChildRowsAt(at, places, std::move(rows));
                folder.shownRows += static_cast<std::int64_t>(coming.size());
                counts_.rowsAdded += static_cast<std::int64_t>(coming.size());
            }
        }
        if (refill[f]) {
            ++counts_.foldersRefilled;
            const std::int64_t at = FolderRow(f);
            setExpanded(at, false);
            setExpanded(at, true);
        }
    }
    if (!keep) {
        Rebuild();
        index.DropGone();
        return;
    }
    // The folders opened or closed in the tables.
    for (std::size_t f = folders; f-- > 0;) {
        if (wanted[f].open != index.folders[f].open) setExpanded(FolderRow(f), wanted[f].open);
    }
    index.DropGone();
}

void SessionList::Rebuild() {
    ++counts_.rebuilds;
    Index& index = *index_;
    const std::vector<FolderEntry> wanted = WantedFolders();
    DeleteAllRows();
    index.KeepMembersOf(wanted);
    index.folders = wanted;
    for (FolderEntry& folder : index.folders) {
        folder.open = false;
        folder.shownRows = 0;
    }
    index.shown = true;
    for (const FolderEntry& folder : wanted) {
        AddFolder(folder.text);
        const std::int64_t row = LastIndex();
        setCell(row, 1, folder.key);
        setRowTag(row, kGroupTag);
        ++counts_.rowsAdded;
    }
    // From the last up: each folder's row is its place while those above it are closed.
    for (std::size_t f = wanted.size(); f-- > 0;) {
        if (wanted[f].open) setExpanded(static_cast<std::int64_t>(f), true);
    }
}

void SessionList::HandleExpandRow(std::int64_t row) {
    fw::Guard("SessionList.ExpandRow", [&] {
        const std::string key = Cell(row, 1);
        const std::string text = Cell(row, 0);
        const Index::Members& members = index_->MembersOf(key, fw::EqualsCI(text, Globals::kAllSessions));
        // The rows go in as blocks of a few thousand tokens, the entries'
        // addresses, each block inserted while it is still in the processor's
        // caches: their texts and tags stay the entries' until the grid asks
        // for them, so neither an entry nor its record is read here. An empty
        // folder gets one empty block.
        constexpr std::size_t kBlock = 4096;
        const std::size_t count = members.rows.size();
        std::size_t first = 0;
        do {
            const std::size_t end = std::min(count, first + kBlock);
            ZarvoDataView::Internal::ChildRows rows = SessionRows();
            rows.tokens.reserve(end - first);
            for (std::size_t i = first; i < end; ++i) AddSessionRow(rows, *members.rows[i]);
            InsertChildRows(row, row + 1 + static_cast<std::int64_t>(first), std::move(rows));
            first = end;
        } while (first < count);
        counts_.rowsAdded += static_cast<std::int64_t>(members.rows.size());
        for (FolderEntry& folder : index_->folders) {
            if (folder.key != key) continue;
            folder.open = true;
            folder.shownRows = static_cast<std::int64_t>(members.rows.size());
        }
        if (Globals::groups != nullptr && Globals::groups->HasKey(key)) {
            auto group = RecordOf(Globals::groups->Lookup(key));
            if (group != nullptr) group->Set(std::string(Globals::Keys::Expanded), true);
        } else if (fw::EqualsCI(key, Globals::kAllSessions)) {
            Globals::AllSessionsExpanded = true;
        }
    });
}

void SessionList::HandleCollapseRow(std::int64_t row) {
    fw::Guard("SessionList.CollapseRow", [&] {
        const std::string key = Cell(row, 1);
        for (FolderEntry& folder : index_->folders) {
            if (folder.key != key) continue;
            folder.open = false;
            folder.shownRows = 0;
        }
        if (fw::EqualsCI(key, Globals::kAllSessions)) {
            Globals::AllSessionsExpanded = false;
        } else if (Globals::groups != nullptr && Globals::groups->HasKey(key)) {
            auto group = RecordOf(Globals::groups->Lookup(key));
            if (group != nullptr && group->HasKey(Globals::Keys::Expanded)) {
                group->Set(std::string(Globals::Keys::Expanded), false);
            }
        }
    });
}

bool SessionList::HandleDoubleClick() {
    fw::Guard("SessionList.DoubleClick", [&] {
        ZarvoRaise(DoubleClickEvent);
    });
    return false;
}

namespace {

// The cell's width and height in points: the grid hands its cells' graphics
// in device pixels, scaled by the screen's pixels per point.
double PointsWide(const fw::Graphics& g) { return g.ScaleX() > 0 ? g.Width() / g.ScaleX() : g.Width(); }
double PointsHigh(const fw::Graphics& g) { return g.ScaleY() > 0 ? g.Height() / g.ScaleY() : g.Height(); }

// A label drawn on one line at (x, baseline) as labels are shown everywhere
// (fw::DisplayLabel), shortened with "…" to the cell's width right of x;
// only the beginning that can show is read, so a label of any length costs
// what is drawn. Gives the drawn width.
double DrawLabel(fw::Graphics& g, std::string_view label, double x, double baseline) {
    const double room = PointsWide(g) - x;
    const std::optional<std::string> shown = fw::ShortenLongText(
        g, label, room, fw::TruncationPlace::End, [](std::string_view bytes) { return fw::DisplayLabel(bytes); });
    if (!shown || shown->empty()) return 0;
    g.DrawString(*shown, x, baseline);
    return g.StringWidth(*shown);
}

}  // namespace

bool SessionList::HandleCellBackgroundPaint(fw::Graphics& g, std::int64_t row, std::int64_t) {
    return fw::GuardOr("SessionList.CellBackgroundPaint", false, [&] {
        if (UsesSystemColors()) return false;
        if (Selected(row)) return false;
        const double width = PointsWide(g);
        const double height = PointsHigh(g);
        g.SetForeColor(fw::SystemColors::Current("controlBackgroundColor"));
        g.FillRect(0, 0, width, height);
        if (!SessionListServices::StripeListBackground()) return true;
        const bool even = row % 2 == 0;
        g.SetForeColor(even ? kEvenFill : kOddFill);
        g.FillRect(0, 0, width, height);
        g.SetForeColor(even ? kEvenTop : kOddTop);
        g.DrawLine(0, 0, width, 0);
        g.SetForeColor(even ? kEvenBottom : kOddBottom);
        g.DrawLine(0, height - 1, width, height - 1);
        return true;
    });
}

namespace {

// The texts' sizes in the layout (for the system size of 13 points).
constexpr double kLabelTextSize = 13;
constexpr double kCommandTextSize = 9;

// The command line as it is drawn, each word isolated as labels are (an
// override in one value cannot reverse the words after it); when it was
// shortened the ellipsis stands after the last word's isolate.
std::string ShownCommand(const std::string& line, const std::string& shortened) {
    static constexpr std::string_view kEllipsis = "\u2026";
    if (shortened == line || !shortened.ends_with(kEllipsis)) return fw::DisplayCommandLine(shortened);
    return fw::DisplayCommandLine(std::string_view(shortened).substr(0, shortened.size() - kEllipsis.size())) +
           std::string(kEllipsis);
}

// The command line as it is drawn within `room`: shortened further while
// what is shown of it (its formatting characters seen, as U+FFFD) is wider
// than the line measured; none when nothing of it fits.
std::optional<std::string> ShownCommandWithin(fw::Graphics& g, const std::string& line, double room) {
    double fit = room;
    for (int attempt = 0; attempt < 4 && fit > 0; ++attempt) {
        const std::optional<std::string> shortened = g.TruncateText(line, fit);
        if (!shortened) return std::nullopt;
        std::string shown = ShownCommand(line, *shortened);
        const double over = g.StringWidth(shown) - room;
        if (over <= 0 || attempt == 3) return shown;
        fit -= std::max(over, 1.0);
    }
    return std::nullopt;
}

}  // namespace

bool SessionList::HandleCellTextPaint(fw::Graphics& g, std::int64_t row, std::int64_t column, std::int64_t x,
                                      std::int64_t y) {
    return fw::GuardOr("SessionList.CellTextPaint", false, [&] {
        if (column != 0) return false;
        if (!UsesSystemColors()) {
            if (Selected(row)) {
                g.SetForeColor(fw::SystemColors::Current("selectedTextColor"));
            } else {
                g.SetForeColor(SessionListServices::StripeListBackground() ? fw::Color::RGB(0, 0, 0)
                                                                           : fw::SystemColors::Current("textColor"));
            }
        }
        g.SetTextUnit(fw::TextUnit::Pixel);
        // The texts keep the layout's sizes in proportion to the desktop's font.
        const double labelSize = fw::SystemFonts::ForSystemSize(kLabelTextSize);
        // Labels are drawn as labels are shown everywhere: on one line (a line
        // break would run over the next row), isolated from the command line.
        if (IsFolderRow(row)) {
            g.SetTextSize(labelSize);
            DrawLabel(g, Cell(row, 0), static_cast<double>(x), static_cast<double>(y));
            return true;
        }
        if (Globals::sessions == nullptr) return false;
        const fw::Variant* found = Globals::sessions->Find(Cell(row, 1));
        if (found == nullptr) return false;
        auto record = RecordOf(*found);
        if (record == nullptr) return false;
        // A session whose stored values make no command line is listed all
        // the same, its command shown as not launchable (a launch tells why).
        const TerminalAccess::SessionCommand& command = commands_->Of(record);
        const std::string_view cmd = command.Launchable() ? std::string_view(command.line) : kNotLaunchable;

        g.SetTextSize(labelSize);
        // A stored text is read where it is kept, not copied (it may be long).
        const fw::Variant* stored = record->Find(fw::Variant(Globals::Keys::SessionLabel));
        const std::string converted =
            stored != nullptr && stored->IsString() ? std::string() : Globals::ReadText(record, Globals::Keys::SessionLabel);
        const std::string_view label = stored != nullptr && stored->IsString() ? stored->TextView() : converted;
        const double drawn = DrawLabel(g, label, static_cast<double>(x), static_cast<double>(y - 1));
        const auto w = static_cast<std::int64_t>(std::trunc(drawn));

        g.SetTextSize(labelSize * kCommandTextSize / kLabelTextSize);
        const double cellWidth = PointsWide(g);
        const double room = cellWidth - static_cast<double>(x) - static_cast<double>(w) - 8;
        if (room > 0) {
            // Only what can show of a long command line is read (its
            // beginning, wider than the room when it cannot fit), so the
            // right-aligned place and the shortening cost what is drawn.
            const std::string line = fw::LineToShorten(g, cmd, room, fw::TruncationPlace::End);
            if (const std::optional<std::string> shown = ShownCommandWithin(g, line, room)) {
                const double left = static_cast<double>(x + w + 10);
                const double right = cellWidth - (g.StringWidth(*shown) + 12);
                const auto cmdX = static_cast<std::int64_t>(std::trunc(std::max(left, right)));
                const double cmdY = PointsHigh(g) / 2 - 2 + g.TextHeight() / 2;
                g.DrawString(*shown, static_cast<double>(cmdX), cmdY);
            }
        }
        return true;
    });
}
