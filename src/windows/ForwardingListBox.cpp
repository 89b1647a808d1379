#include "windows/ForwardingListBox.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Errors.h"
#include "platform/core/Variant.h"
#include "platform/draw/SystemColors.h"
#include "undo/Morvane.h"

namespace {

constexpr char kTab = '\t';
constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr std::int64_t kEditableText = 3;

// The lines of `text`, any of CR LF, CR and LF ending one.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != kCR && text[i] != kLF) continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == kCR && i + 1 < text.size() && text[i + 1] == kLF) ++i;
        start = i + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

// A cell's text as one field of a line.
std::string Field(std::string text, bool last) {
    for (char& c : text) {
        if (c == kCR || c == kLF || (c == kTab && !last)) c = ' ';
    }
    return text;
}

}  // namespace

const std::string& ForwardingListBox::HeadingLine() {
    static const std::string line = "Type\tFrom Address\tPort\tTo Address\tPort";
    return line;
}

ForwardingListBox::ForwardingListBox() {
    Open = [this] { HandleOpen(); };
}

void ForwardingListBox::ApplyLayout() {
    setHasHeading(true);
    setColumnCount(kColumns);
    // The text is the layout's 11 points in proportion to the desktop's
    // font; the fixed columns and the rows (the grid's standard height) grow
    // with a larger one.
    const auto grown = [](double size) { return std::to_string(std::lround(fw::SystemFonts::GrownForSystemSize(size))); };
    setColumnWidths(grown(35) + ",*," + grown(32) + ",*," + grown(32));
    setTextSize(std::lround(fw::SystemFonts::ForSystemSize(11)));
    setDefaultRowHeight(std::lround(fw::SystemFonts::GrownForSystemSize(DefaultRowHeight())));
    setSelectionType(0);
    setUsesSystemColors(true);
    setUsesAlternatingBackgroundColors(true);
    setInitialValue(HeadingLine());
}

void ForwardingListBox::HandleOpen() {
    fw::Guard("ForwardingListBox.Open", [this] {
        std::vector<std::optional<std::string>> pending = std::move(pendingLastCells_);
        pendingLastCells_.clear();
        if (static_cast<std::int64_t>(pending.size()) <= ListCount()) RestoreLastCells(pending);
        for (std::int64_t column = 1; column < kColumns; ++column) setColumnType(column, kEditableText);
        Morvane::IgnoreUndos(shared_from_this(), true);
    });
}

std::string ForwardingListBox::Data() {
    std::string out;
    for (std::int64_t row = 0; row <= ListCount() - 1; ++row) {
        if (row > 0) out.push_back(kCR);
        for (std::int64_t column = 0; column < kColumns; ++column) {
            if (column > 0) out.push_back(kTab);
            out += Field(Cell(row, column), column == kColumns - 1);
        }
    }
    return out;
}

void ForwardingListBox::setData(std::string_view text) {
    Load load = LoadFor(text);
    if (!IsOpen()) {
        // The grid loads its initial value when it opens, just before Open.
        setInitialValue(load.initialValue);
        pendingLastCells_ = std::move(load.lastCells);
        return;
    }
    const std::int64_t before = ListCount();
    setInitialValue(load.initialValue);
    // The grid skips a value equal to the one it loaded last: then no rows came.
    if (ListCount() - before >= static_cast<std::int64_t>(load.lastCells.size())) RestoreLastCells(load.lastCells);
}

ForwardingListBox::Load ForwardingListBox::LoadFor(std::string_view text) {
    Load load;
    load.initialValue = HeadingLine();
    for (std::string_view line : Lines(text)) {
        if (line.empty()) continue;
        load.initialValue.push_back(kCR);
        load.initialValue += line;
        // Cells start after each TAB; the fifth cell starts after the fourth.
        std::int64_t tabs = 0;
        std::size_t lastCellStart = std::string_view::npos;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] != kTab) continue;
            if (++tabs == kColumns - 1) lastCellStart = i + 1;
        }
        for (std::int64_t missing = tabs; missing < kColumns - 1; ++missing) load.initialValue.push_back(kTab);
        if (tabs > kColumns - 1)
            load.lastCells.emplace_back(std::string(line.substr(lastCellStart)));
        else
            load.lastCells.emplace_back(std::nullopt);
    }
    return load;
}

void ForwardingListBox::RestoreLastCells(const std::vector<std::optional<std::string>>& lastCells) {
    const std::int64_t first = ListCount() - static_cast<std::int64_t>(lastCells.size());
    for (std::size_t i = 0; i < lastCells.size(); ++i) {
        if (lastCells[i]) setCell(first + static_cast<std::int64_t>(i), kColumns - 1, fw::Variant(*lastCells[i]));
    }
}
