#pragma once
// The settings of a grid's PDF export: which columns at what widths, the page
// size, one tall page or a run of pages, where the heading goes, whether cell
// backgrounds are printed and text is shown wrapped, and the document's
// information fields. The export fills in what it settles (the columns, their
// widths, the page size) in the record it is given, so the caller sees them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PDF_Info_KRM {
public:
    // Written as the document's Author.
    std::string Author;
    // Columns to print, in order; empty: every column that is not hidden.
    std::vector<std::int64_t> Columns;
    // Written as the document's Creator.
    std::string Creator;
    bool DrawBackground = false;
    // False: the heading is printed on the first page only.
    bool DrawHeaderOnEveryPage = true;
    // Rows tall enough for all of their text, drawn wrapped.
    bool ExposeAllText = true;
    // Page height in points (see Width).
    std::int64_t Height = 0;
    // Kept for the caller; not written.
    std::string Producer;
    // One page as tall as the heading and every row together.
    bool SinglePage = true;
    // Written as the document's Subject.
    std::string Subject;
    // Written as the document's Title.
    std::string Title;
    // Page width in points; below 1: the grid's width on one page, 612 x 792
    // (US Letter) for a run of pages.
    std::int64_t Width = 0;
    // Width of each listed column in the grid's unscaled pixels; empty: the
    // export computes them.
    std::vector<std::int64_t> Widths;
    // Kept for the caller; not read.
    std::int64_t X = 0;
    std::int64_t Y = 0;
};

using PDF_Info_KRMRef = std::shared_ptr<PDF_Info_KRM>;
