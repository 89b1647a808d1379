/*
 * Lists the file-drop sessions and moves the selection along with a drag. The constructor only
 * binds the grid's events to the handlers; ApplyLayout and Load are separate calls left to the
 * owner. Load refills the rows from the session table and tags each row with its record.
 */
#include "windows/DropList.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/core/Dictionary.h"
#include "platform/core/Variant.h"
#include "platform/core/ZarvoEvent.h"
#include "platform/core/Errors.h"
#include "platform/core/DisplayLabel.h"
#include "platform/core/Text.h"
#include "sessions/FileTypes1.h"
#include "sessions/Globals.h"

namespace {

constexpr std::string_view kFileDrop = "File Drop";

}  // namespace

DropList::DropList() {
    Open = [this] { HandleOpen(); };
    DragOver = [this](std::int64_t row, std::int64_t, const std::shared_ptr<fw::DragItem>&, std::int64_t) {
        return HandleDragOver(row);
    };
    // The grid paints every row itself.
    CellBackgroundPaint = [](fw::Graphics&, std::int64_t, std::int64_t) {
        return fw::GuardOr("DropList.CellBackgroundPaint", false, [] { return false; });
    };
    CellTextPaint = [](fw::Graphics&, std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t) {
        return false;
    };
}

void DropList::ApplyLayout() {
    setColumnCount(1);
    setHasHeading(false);
    setDefaultRowHeight(25);
    setTextFont("System");
    setTextSize(15);
    setSelectionType(0);
    setEnableDrag(false);
    setUsesSystemColors(true);
    setUsesAlternatingBackgroundColors(true);
    setVisible(false);
}

void DropList::HandleOpen() {
    // File drops are enabled before the open event is raised, so its handlers find the list
    // already accepting them.
    AcceptFileDrop(FileTypes1::Any().Name);
    ZarvoRaise(open);
}

bool DropList::HandleDragOver(std::int64_t row) {
    // Dragging from row 2 to row 3 selects row 3 and returns true; further events over row 3
    // change nothing and return false.
    if (row == ListIndex()) return false;
    setListIndex(row);
    return true;
}

void DropList::Load() {
    // Rows are cleared first, so the list is left empty when the missing table makes this throw.
    DeleteAllRows();
    if (!Globals::sessions) throw fw::NilObjectException("there is no session table");
    std::vector<std::pair<std::string, fw::DictionaryRef>> found;
    for (const auto& entry : *Globals::sessions) {
        const auto record = entry.value.AsObject<fw::Dictionary>();
        // Entries whose value is not a dictionary are skipped.
        if (!record) continue;
        if (!fw::EqualsCI(Globals::ReadText(record.get(), Globals::Keys::Protocol), kFileDrop)) continue;
        found.emplace_back(Globals::ReadText(record.get(), Globals::Keys::SessionLabel), record);
    }
    // Sorts by the stored label, not the displayed one, ignoring case; equal labels keep their
    // table order.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return fw::CompareCI(a.first, b.first) < 0; });
    for (const auto& [label, record] : found) {
        AddRow(std::vector<std::string>{fw::DisplayLabel(label)});
        // LastIndex means the row just added, so the tag must be set before another AddRow.
        setRowTag(LastIndex(), fw::Variant(record));
    }
}
