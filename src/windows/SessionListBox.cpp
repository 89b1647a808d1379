#include "windows/SessionListBox.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Dictionary.h"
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

bool StripeListBackground() {
    const fw::Variant value = Setting("StripeListBackground");
    // A check box reports its state (1 checked); a stored setting may be a
    // Boolean or its text.
    if (const auto flag = Globals::ReadBoolean(value)) return *flag;
    return Globals::ReadInteger(value) == std::optional<std::int64_t>(1);
}

}  // namespace SessionListServices

namespace {

fw::DictionaryRef RecordOf(const fw::Variant& value) { return value.AsObject<fw::Dictionary>(); }

// Whether the session record lists the group key in its Groups dictionary.
bool BelongsTo(const fw::DictionaryRef& record, const std::string& groupKey) {
    if (record == nullptr) return false;
    const fw::Variant* groups = record->Find(Globals::Keys::Groups);
    if (groups == nullptr) return false;
    auto memberships = RecordOf(*groups);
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

SessionList::~SessionList() = default;

SessionList::SessionList() : commands_(std::make_unique<ShownCommands>()) {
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
        setSortedColumn(0);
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
    const std::int64_t count = ListCount();
    for (std::int64_t row = 0; row < count; ++row) {
        // Folder rows stand at the top level.
        if (RowDepth(row) == 0 && IsFolderRow(row) && Cell(row, 1) == Globals::kAllSessions) return row;
    }
    return -1;
}

void SessionList::Load() {
    fw::Guard("SessionList.Load", [&] {
        const std::int64_t remembered = ListIndex();
        if (!UpdateRows()) Rebuild();
        commands_->Prune();
        ClearSelections();
        setListIndex(remembered < ListCount() ? remembered : -1);
    });
    fw::Guard("SessionList.Load", [&] {
        if (SessionListServices::UpdateStatusMenu) SessionListServices::UpdateStatusMenu();
    });
}

void SessionList::Rebuild() {
    ++counts_.rebuilds;
    DeleteAllRows();
    shown_.clear();

    AddFolder(std::string(Globals::kAllSessions));
    std::int64_t row = LastIndex();
    setCell(row, 1, std::string(Globals::kAllSessions));
    setRowTag(row, kGroupTag);
    ++counts_.rowsAdded;

    if (Globals::groups != nullptr) {
        // Opening a folder adds rows and sorts, so each row is reached
        // through LastIndex right after it was added.
        for (const auto& entry : Globals::groups->Keys()) {
            auto record = RecordOf(Globals::groups->Lookup(entry));
            AddFolder(Globals::ReadText(record, Globals::Keys::Label));
            row = LastIndex();
            setCell(row, 1, entry.ToString());
            setRowTag(row, kGroupTag);
            ++counts_.rowsAdded;
            if (Globals::ReadBoolean(record, Globals::Keys::Expanded, false)) setExpanded(row, true);
        }
    }
    if (Globals::AllSessionsExpanded) {
        const std::int64_t all = AllSessionsRow();
        if (all >= 0) setExpanded(all, true);
    }
    Sort();
}

namespace {

// A folder row as the tables describe it: its key, its text and whether it
// is open.
struct FolderWanted {
    std::string text;
    bool open = false;
    bool seen = false;
};

// A session as a folder lists it: its place in the session table, its key,
// its label and its record.
struct SessionWanted {
    std::int64_t place = 0;
    std::string key;
    std::string label;
    fw::DictionaryRef record;
};

// Whether a cell's `text` is the text of `value` (without making the text
// of a text value).
bool ShowsText(const std::string& text, const fw::Variant& value) {
    return value.IsString() ? text == value.TextView() : text == value.ToString();
}

// Whether a cell's `text` is the label of the session `record`.
bool ShowsLabel(const std::string& text, const fw::Dictionary& record) {
    const fw::Variant* label = record.Find(Globals::Keys::SessionLabel);
    if (label != nullptr && label->IsString()) return text == label->TextView();
    return text == Globals::ReadText(&record, Globals::Keys::SessionLabel);
}

}  // namespace

std::vector<std::int64_t> SessionList::FolderRows() {
    std::vector<std::int64_t> folders;
    const std::int64_t count = ListCount();
    for (std::int64_t row = 0; row < count; ++row) {
        if (RowDepth(row) == 0) folders.push_back(row);
    }
    return folders;
}

bool SessionList::UpdateRows() {
    if (ListCount() == 0) return false;
    // The folder rows the tables ask for, by key.
    std::unordered_map<std::string, FolderWanted> wanted;
    wanted[std::string(Globals::kAllSessions)] = {std::string(Globals::kAllSessions), Globals::AllSessionsExpanded};
    if (Globals::groups != nullptr) {
        for (const auto& entry : *Globals::groups) {
            const auto record = RecordOf(entry.value);
            const bool added =
                wanted
                    .try_emplace(entry.key.ToString(),
                                 FolderWanted{Globals::ReadText(record, Globals::Keys::Label),
                                              Globals::ReadBoolean(record, Globals::Keys::Expanded, false)})
                    .second;
            // Two group keys that the list cannot tell apart: built afresh.
            if (!added) return false;
        }
    }
    // Another set of folders, or another text on one, is a rebuild: the
    // folders' order and everything under them change.
    const std::vector<std::int64_t> folders = FolderRows();
    if (folders.size() != wanted.size()) return false;
    for (const std::int64_t row : folders) {
        if (RowTag(row).ToString() != kGroupTag) return false;
        const auto found = wanted.find(Cell(row, 1));
        if (found == wanted.end() || found->second.seen || found->second.text != Cell(row, 0)) return false;
        found->second.seen = true;
    }
    // Each folder from the last up, so that the rows changed under one do
    // not move the folders still to be looked at.
    bool moved = false;
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        const FolderWanted& state = wanted.at(Cell(*folder, 1));
        if (state.open != Expanded(*folder)) {
            setExpanded(*folder, state.open);  // adds or removes its rows
            continue;
        }
        if (state.open) moved = UpdateChildren(*folder) || moved;
    }
    if (moved) Sort();
    return true;
}

bool SessionList::UpdateChildren(std::int64_t folder) {
    const std::string key = Cell(folder, 1);
    const bool everySession = fw::EqualsCI(Cell(folder, 0), Globals::kAllSessions);
    // The folder's rows: the session rows by the record each shows (sorted
    // by record), every other row gone.
    struct Shown {
        const fw::Dictionary* record;
        std::int64_t row;
        bool operator<(const Shown& other) const {
            return record != other.record ? std::less<>()(record, other.record) : row < other.row;
        }
    };
    std::vector<Shown> shown;
    std::vector<std::int64_t> gone;
    const std::int64_t first = folder + 1;
    std::int64_t end = first;
    for (const std::int64_t count = ListCount(); end < count && RowDepth(end) > 0; ++end) {
        const fw::Dictionary* record = RecordOf(CellTag(end, 1)).get();
        if (record == nullptr || RowTag(end).ToString() != kSessionTag) {
            gone.push_back(end);
        } else {
            shown.push_back({record, end});
        }
    }
    std::sort(shown.begin(), shown.end());
    // Per row of the folder: the place in the session table of the session
    // it keeps showing, or -1.
    std::vector<std::int64_t> placeOfRow(static_cast<std::size_t>(end - first), -1);
    const auto keep = [&](std::int64_t row, std::int64_t place) { placeOfRow[static_cast<std::size_t>(row - first)] = place; };
    const auto kept = [&](std::int64_t row) { return placeOfRow[static_cast<std::size_t>(row - first)] >= 0; };
    // The sessions the folder lists that no row shows as they are, in the
    // table's order (the order a rebuild adds them in).
    std::vector<SessionWanted> added;
    std::int64_t keptCount = 0;
    auto& known = shown_[key];
    if (Globals::sessions != nullptr) {
        std::int64_t place = -1;
        for (const auto& entry : *Globals::sessions) {
            ++place;
            const fw::DictionaryRef record = RecordOf(entry.value);
            if (!everySession && !BelongsTo(record, key)) continue;
            // A row showing the record, under its key and with its label.
            auto at = std::lower_bound(shown.begin(), shown.end(), Shown{record.get(), 0});
            while (at != shown.end() && at->record == record.get() && kept(at->row)) ++at;
            if (at != shown.end() && at->record == record.get()) {
                const std::uint64_t version = record->DeepVersion();
                auto& seen = known[record.get()];
                const bool unchanged = seen.version == version && ShowsText(seen.key, entry.key);
                if (unchanged ||
                    (ShowsText(Cell(at->row, 1), entry.key) && ShowsLabel(Cell(at->row, 0), *record))) {
                    if (!unchanged) seen = {version, entry.key.ToString()};
                    keep(at->row, place);
                    ++keptCount;
                    continue;
                }
            }
            added.push_back(
                {place, entry.key.ToString(), Globals::ReadText(record, Globals::Keys::SessionLabel), record});
        }
    }
    // A row whose session is now another record under the same key and
    // label keeps showing it, with the new record.
    if (!added.empty()) {
        std::unordered_map<std::string, std::int64_t> rowOfKey;  // the rows not kept, by key
        for (const Shown& candidate : shown) {
            if (!kept(candidate.row)) rowOfKey.emplace(Cell(candidate.row, 1), candidate.row);
        }
        std::erase_if(added, [&](const SessionWanted& session) {
            const auto found = rowOfKey.find(session.key);
            if (found == rowOfKey.end() || kept(found->second) || Cell(found->second, 0) != session.label) {
                return false;
            }
            setCellTag(found->second, 1, fw::Variant(session.record));
            known[session.record.get()] = {session.record->DeepVersion(), session.key};
            keep(found->second, session.place);
            ++keptCount;
            return true;
        });
    }
    for (const Shown& candidate : shown) {
        if (!kept(candidate.row)) gone.push_back(candidate.row);
    }
    std::sort(gone.begin(), gone.end());
    if (gone.empty() && added.empty()) return false;

    // Rows with equal labels are ordered by when they were added, the last
    // added first, as a rebuild adds them in the table's order: a session
    // added here goes first among the rows whose label equals its own, which
    // is its place only when no such row shows a session later in the table.
    // Otherwise, or when much changed, the folder's rows are added afresh.
    bool afresh = static_cast<std::int64_t>(gone.size() + added.size()) > std::max<std::int64_t>(keptCount / 4, 64);
    if (!afresh && !added.empty()) {
        // The earliest place of an added session, by folded label; only the
        // rows kept for sessions later in the table than one of them matter.
        std::unordered_map<std::string, std::int64_t> earliest;
        std::int64_t firstAdded = added.front().place;
        for (const SessionWanted& session : added) earliest.try_emplace(fw::Fold(session.label), session.place);
        for (std::int64_t row = first; row < end && !afresh; ++row) {
            const std::int64_t place = placeOfRow[static_cast<std::size_t>(row - first)];
            if (place <= firstAdded) continue;
            const auto tie = earliest.find(fw::Fold(Cell(row, 0)));
            afresh = tie != earliest.end() && place > tie->second;
        }
    }
    if (afresh) {
        ++counts_.foldersRefilled;
        shown_.erase(key);
        setExpanded(folder, false);
        setExpanded(folder, true);
        return false;  // opening sorts
    }
    for (auto r = gone.rbegin(); r != gone.rend(); ++r) {
        RemoveRow(*r);
        ++counts_.rowsRemoved;
    }
    for (const SessionWanted& session : added) {
        AddChildRow(folder, std::vector<fw::Variant>{fw::Variant(session.label)});
        const std::int64_t at = LastIndex();
        setCell(at, 1, session.key);
        setCellTag(at, 1, fw::Variant(session.record));
        setRowTag(at, kSessionTag);
        known[session.record.get()] = {session.record->DeepVersion(), session.key};
        ++counts_.rowsAdded;
    }
    return !added.empty();
}

void SessionList::HandleExpandRow(std::int64_t row) {
    fw::Guard("SessionList.ExpandRow", [&] {
        const std::string key = Cell(row, 1);
        shown_.erase(key);
        const std::string text = Cell(row, 0);
        const bool everySession = fw::EqualsCI(text, Globals::kAllSessions);
        if (Globals::sessions != nullptr) {
            for (const auto& entry : *Globals::sessions) {
                auto record = RecordOf(entry.value);
                if (!everySession && !BelongsTo(record, key)) continue;
                AddRow(std::vector<fw::Variant>{fw::Variant(Globals::ReadText(record, Globals::Keys::SessionLabel))});
                const std::int64_t added = LastIndex();
                setCell(added, 1, entry.key.ToString());
                setCellTag(added, 1, fw::Variant(record));
                setRowTag(added, kSessionTag);
                ++counts_.rowsAdded;
            }
        }
        Sort();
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
        shown_.erase(key);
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

// The command line as it is drawn, each word isolated as labels are (an
// override in one value cannot reverse the words after it); when it was
// shortened the ellipsis stands after the last word's isolate.
std::string ShownCommand(const std::string& line, const std::string& shortened) {
    static constexpr std::string_view kEllipsis = "\u2026";
    if (shortened == line || !shortened.ends_with(kEllipsis)) return fw::DisplayCommandLine(shortened);
    return fw::DisplayCommandLine(std::string_view(shortened).substr(0, shortened.size() - kEllipsis.size())) +
           std::string(kEllipsis);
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
        // Labels are drawn as labels are shown everywhere: on one line (a line
        // break would run over the next row), isolated from the command line.
        if (IsFolderRow(row)) {
            g.SetTextSize(13);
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

        g.SetTextSize(13);
        // A stored text is read where it is kept, not copied (it may be long).
        const fw::Variant* stored = record->Find(fw::Variant(Globals::Keys::SessionLabel));
        const std::string converted =
            stored != nullptr && stored->IsString() ? std::string() : Globals::ReadText(record, Globals::Keys::SessionLabel);
        const std::string_view label = stored != nullptr && stored->IsString() ? stored->TextView() : converted;
        const double drawn = DrawLabel(g, label, static_cast<double>(x), static_cast<double>(y - 1));
        const auto w = static_cast<std::int64_t>(std::trunc(drawn));

        g.SetTextSize(9);
        const double cellWidth = PointsWide(g);
        const double room = cellWidth - static_cast<double>(x) - static_cast<double>(w) - 8;
        if (room > 0) {
            // Only what can show of a long command line is read (its
            // beginning, wider than the room when it cannot fit), so the
            // right-aligned place and the shortening cost what is drawn.
            const std::string line = fw::LineToShorten(g, cmd, room, fw::TruncationPlace::End);
            const double left = static_cast<double>(x + w + 10);
            const double right = cellWidth - (g.StringWidth(line) + 12);
            const auto cmdX = static_cast<std::int64_t>(std::trunc(std::max(left, right)));
            const double cmdY = PointsHigh(g) / 2 - 2 + g.TextHeight() / 2;
            if (auto shortened = g.TruncateText(line, room)) {
                g.DrawString(ShownCommand(line, *shortened), static_cast<double>(cmdX), cmdY);
            }
        }
        return true;
    });
}
