#pragma once
// The sessions window's hierarchical list: a folder row "All Sessions" and
// one folder row per group; opening a folder adds one row per session of it.
//
// Row model (read by every action of the window):
//   column 0  the visible text (a group's Label, a session's SessionLabel)
//   column 1  the key, zero wide: "All Sessions", a group key or a session key
//   row tag   "Group" for the folder rows, "Session" for the session rows
//   cell tag of column 1 on a session row: the session table's own record
// The open state of each folder lives in the tables (a group record's
// Expanded, Globals::AllSessionsExpanded), so Load restores it.
//
// The list handles Open, CellBackgroundPaint, CellTextPaint, CollapseRow,
// DoubleClick and ExpandRow of the grid itself; the grid's double click
// comes out as the list's own DoubleClickEvent. Every other grid event is
// the window's to bind.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "grid/DataView.h"
#include "platform/core/Variant.h"

namespace fw {
class Dictionary;
class Window;
}

// What the list and the sessions window need of the application object.
namespace SessionListServices {

// The application's preferences window, whose check boxes are the live
// settings; unset (or null) reads as no settings at all.
extern std::function<std::shared_ptr<fw::Window>()> PreferencesWindow;
// Rebuilds the status-bar menu from the tables; called after every fill.
extern std::function<void()> UpdateStatusMenu;

// The value the preferences window's control `name` has now (a check box's
// state as an integer: 0 unchecked, 1 checked, 2 mixed); nil when there is
// no window or no such control.
fw::Variant Setting(std::string_view name);
// Whether that setting is on (Globals::ReadSettingOn: checked or mixed);
// false when there is no window or no such control.
bool SettingOn(std::string_view name);
// SettingOn("StripeListBackground").
bool StripeListBackground();

}  // namespace SessionListServices

class SessionList : public ZarvoDataView::DataView {
public:
    static constexpr const char* kGroupTag = "Group";
    static constexpr const char* kSessionTag = "Session";
    // Shown in place of the command line of a session whose stored values
    // make none (a control character in its address, for one).
    static constexpr const char* kNotLaunchable = "cannot be launched: edit the session";

    SessionList();
    ~SessionList() override;
    std::string ClassName() const override { return "SessionList"; }

    // Brings every row in line with the tables, restores the folders' open
    // state, keeps the rows in the list's order and selects the row at the
    // previously selected position: the rows a rebuild from the tables would
    // give, in the same order (rows with equal labels too). The list keeps,
    // for each folder, its sessions in the list's order (by folded label,
    // rows with equal labels the later in the session table first) across
    // changes and across closing and opening the folder; a change reads
    // each session's record version once and inserts, removes or moves only
    // the rows of the sessions added, removed, relabelled or moved between
    // groups, each in its sorted place. Another set of groups, or a group
    // relabelled, rebuilds every row.
    void Load();

    // What the list has changed since it was made, for tests of what a
    // change costs.
    struct ChangeCounts {
        std::int64_t rebuilds = 0;         // every row built afresh
        std::int64_t foldersRefilled = 0;  // one open folder's rows added afresh
        std::int64_t rowsAdded = 0;        // folder and session rows added
        std::int64_t rowsRemoved = 0;      // rows removed one at a time
    };
    const ChangeCounts& Counts() const noexcept { return counts_; }

    // Raised when the grid reports a double click.
    std::function<void()> DoubleClickEvent;

    // The handlers of the grid's own events (bound in the constructor).
    void HandleOpen();
    bool HandleCellBackgroundPaint(fw::Graphics& g, std::int64_t row, std::int64_t column);
    bool HandleCellTextPaint(fw::Graphics& g, std::int64_t row, std::int64_t column, std::int64_t x, std::int64_t y);
    void HandleExpandRow(std::int64_t row);
    void HandleCollapseRow(std::int64_t row);
    bool HandleDoubleClick();

    // Edit menu while the list has the focus: Copy and Select All act on
    // the rows; Cut and Paste are disabled and taken without effect, since
    // they would change rows without changing the tables (and pasted text
    // could stand for another session's key).
    bool HandleMenuCommand(std::string_view itemName) override;
    void EnableStandardMenuItems(fw::MenuItem& menuBar) override;

    // Whether the row is a folder (the tag is not "Session").
    bool IsFolderRow(std::int64_t row);
    // The row whose key column holds "All Sessions" (folder rows only), or -1.
    std::int64_t AllSessionsRow();
    // The row under the open folder at `folder` that shows session `key`
    // (as of the last Load), or -1.
    std::int64_t SessionRow(std::int64_t folder, std::string_view key);

private:
    class Index;
    // The rows brought in line with the tables (see Load).
    void Update();
    // Every row afresh, each folder's rows from the sessions the index
    // keeps for it.
    void Rebuild();
    // The row of the index's folder `folder` (by its place among the
    // folders), from the rows the list shows under those above it.
    std::int64_t FolderRow(std::size_t folder);

    ChangeCounts counts_;
    // The command line shown for each session drawn, kept while its record
    // is unchanged, so that drawing a row does not build it again.
    class ShownCommands;
    std::unique_ptr<ShownCommands> commands_;
    // The sessions and folders as the list shows them, and each folder's
    // sessions in the list's order.
    std::unique_ptr<Index> index_;
    // The session rows' texts, answered from the index's entries when the
    // grid first reads them.
    class RowTexts;
    std::shared_ptr<RowTexts> rowTexts_;
    // An empty block of session rows, their texts from rowTexts_ (set as
    // the store's source first).
    ZarvoDataView::Internal::ChildRows SessionRows();
};
