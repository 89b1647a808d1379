#pragma once
// The list of a session's SSH port forwardings, edited in the session editor.
//
// Five columns: "Type" ("L" local, "R" remote), "From Address", "Port",
// "To Address", "Port"; columns 1 to 4 are editable text. The whole table
// passes to and from the session record (its `Forwarding` value) as one text,
// Data: one line per row, the five cell texts joined by TAB, lines joined by
// carriage return (none before the first line or after the last).
//
// Data reads text stored in a record, so it takes any text: CR LF, CR and LF
// all end a line; an empty line holds nothing and adds no row; a line with
// fewer than five cells gets empty ones; a line with more keeps the surplus
// in its last cell, joined by TAB as it came, so reading Data gives the line
// back. Nothing of the text is dropped but line ends and empty lines.
//
// The list is kept out of the automatic undo (a session's forwardings are
// saved with the session, not undone step by step).
//
// Main thread only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grid/DataView.h"

class ForwardingListBox : public ZarvoDataView::DataView {
public:
    static constexpr std::int64_t kColumns = 5;
    // The heading line: "Type", "From Address", "Port", "To Address", "Port"
    // joined by TAB.
    static const std::string& HeadingLine();

    ForwardingListBox();
    std::string ClassName() const override { return "ForwardingListBox"; }

    // The editor's layout of the list: five columns with a heading (the
    // heading line as the initial value), widths "35,*,32,*,32", text size
    // 11, single selection, system colours with alternating row backgrounds.
    // Call before the list opens.
    void ApplyLayout();

    // The rows as text (see the top). Cell texts are written as they are,
    // except that a line end inside a cell (which would start another row)
    // becomes a blank, as does a TAB in the first four cells (which would
    // move the later cells); the last cell may hold TABs.
    std::string Data();
    // Appends the rows of `text` (see the top) through the grid's initial
    // value, after the heading line; rows already there stay. The grid
    // ignores a value equal to the one it last loaded, so setting the same
    // text twice adds its rows once.
    void setData(std::string_view text);

    // How the list loads `text`: the grid's initial value (the heading line,
    // CR, then the non-empty lines of `text` with missing cells added, joined
    // by CR) and, per line, the whole text of its last cell when the line has
    // more than five cells (the grid keeps five; the list puts the rest back).
    struct Load {
        std::string initialValue;
        std::vector<std::optional<std::string>> lastCells;
    };
    static Load LoadFor(std::string_view text);

private:
    void HandleOpen();
    // Puts back the last cells of the rows the grid has just appended.
    void RestoreLastCells(const std::vector<std::optional<std::string>>& lastCells);

    // Last cells of a load handed to the grid before the list opened.
    std::vector<std::optional<std::string>> pendingLastCells_;
};
