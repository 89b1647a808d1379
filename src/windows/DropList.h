#pragma once
// The list of "File Drop" sessions that stands in for the session list while
// files are dragged over the sessions window: one row per session whose
// `Protocol` is "File Drop" (letter case ignored), in ascending order of the
// sessions' labels, its single cell the label and its row tag the session
// table's own record. The row under a drag is selected as the drag moves;
// the window launches the selected session for the dropped files.
//
// Main thread only.

#include <string>

#include "platform/core/ZarvoEvent.h"
#include "grid/DataView.h"

class DropList : public ZarvoDataView::DataView {
public:
    DropList();
    std::string ClassName() const override { return "DropList"; }

    // Raised once when the list opens, after it has started to accept drops
    // of any file.
    ZarvoEvent<void()> open;

    // The window's layout of the list: one column without a heading, rows 25
    // points high, the system font at size 15, single selection, no dragging
    // of rows, system colours with alternating row backgrounds, nothing
    // selected, hidden. Call before the list opens.
    void ApplyLayout();

    // Empties the list and fills it from Globals::sessions (walked in its own
    // key order; a session without a `Protocol` or `SessionLabel` reads it as
    // empty text; entries that are not records are passed over). Labels are
    // sorted ignoring letter case; equal labels keep the table's order.
    // Failures (no session table) pass to the caller.
    void Load();

private:
    void HandleOpen();
    // The row under a drag: selects it (-1 clears the selection) when it is
    // not the selected row already, and then answers true.
    bool HandleDragOver(std::int64_t row);
};
