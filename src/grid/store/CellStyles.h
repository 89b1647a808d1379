#pragma once
// How a cell's text is placed and how its edges are stroked, as the grid's
// code reads them. The owner, the column record and the stored files keep
// these as the numbers below; the grid turns a number into its value with
// the Of functions here, each of which says where a number outside its
// range goes.

#include <cstdint>

namespace ZarvoDataView {

// A text's place across its box (a cell's, a column's, a heading's).
enum class Alignment : std::int64_t {
    Default = 0,  // drawn as Left; the cell editor keeps its own default
    Left = 1,
    Center = 2,
    Right = 3,
    Decimal = 4,  // the decimal separator on the box's right edge
    Other = -1,   // any other number: not drawn on one line or printed, wrapped on screen at the left
};
constexpr Alignment AlignmentOf(std::int64_t code) {
    return code >= 0 && code <= 4 ? static_cast<Alignment>(code) : Alignment::Other;
}
constexpr std::int64_t AlignmentCode(Alignment alignment) { return static_cast<std::int64_t>(alignment); }

// A text's place up and down its box. Every number but 1 and 3 centres the
// text; 0 also lets the column's or the grid's setting speak first, so the
// numbers 4 and above and below 0 read as Middle.
enum class VerticalAlignment : std::int64_t {
    Default = 0,
    Top = 1,
    Middle = 2,
    Bottom = 3,
};
constexpr VerticalAlignment VerticalAlignmentOf(std::int64_t code) {
    return code >= 0 && code <= 3 ? static_cast<VerticalAlignment>(code) : VerticalAlignment::Middle;
}
constexpr std::int64_t VerticalAlignmentCode(VerticalAlignment alignment) {
    return static_cast<std::int64_t>(alignment);
}

// The style of a grid line or a cell border.
enum class LineStyle : std::int64_t {
    None = 0,       // no line: the edge is left to the neighbour
    Invisible = 1,  // draws nothing yet takes its edge
    Dotted = 2,
    Thin = 3,
    Thick = 4,      // twice the width
    Double = 5,     // two strokes `width` either side of the line
    Etched = 6,     // a white stroke `width` above or left of the line, a grey one on it
};
// Below 0 reads as None, 7 and above as Thin.
constexpr LineStyle LineStyleOf(std::int64_t code) {
    if (code < 0) return LineStyle::None;
    return code <= 6 ? static_cast<LineStyle>(code) : LineStyle::Thin;
}
// Whether the style strokes anything.
constexpr bool Strokes(LineStyle style) { return style != LineStyle::None && style != LineStyle::Invisible; }

// A side of a cell, for its border and the border's colour.
enum class CellSide { Left, Top, Right, Bottom };
constexpr int kCellSideCount = 4;
constexpr int SideIndex(CellSide side) { return static_cast<int>(side); }
// Whether the side's edge runs across the grid (the top and bottom edges).
constexpr bool Horizontal(CellSide side) { return side == CellSide::Top || side == CellSide::Bottom; }

}  // namespace ZarvoDataView
