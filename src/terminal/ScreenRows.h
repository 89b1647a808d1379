#pragma once
// The rows of one screen (the normal or the alternate one): each row's cells,
// whether the terminal wrapped the row above into it, and its size. The rows
// are kept in slots and reached through an order of slot numbers, so moving
// rows (a scroll of the whole screen or of a region) moves numbers, not cells.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "terminal/Cells.h"

namespace terminal {

// How a line is drawn: at its size, twice as wide, or as the top or the
// bottom half of a line twice as wide and twice as high.
enum class LineSize : std::uint8_t { Normal, DoubleWidth, DoubleHeightTop, DoubleHeightBottom };

class ScreenRows {
public:
    struct Row {
        std::vector<CompactCell> cells;
        bool continued = false;  // the terminal wrapped the line above into this one
        LineSize size = LineSize::Normal;
    };

    std::size_t Size() const { return order_.size(); }
    // Row `row` from the top.
    Row& operator[](std::size_t row) { return slots_[order_[row]]; }
    const Row& operator[](std::size_t row) const { return slots_[order_[row]]; }

    // `count` rows like `row`.
    void Assign(std::size_t count, const Row& row);
    // As std::rotate of rows [first, last): row `middle` becomes row `first`.
    void Rotate(std::size_t first, std::size_t middle, std::size_t last);
    // The rows, top first, moved out (the screen is left empty), and back in.
    std::vector<Row> Take();
    void Put(std::vector<Row> rows);

    // Every row, in no particular order (for work on all cells).
    std::vector<Row>& Slots() { return slots_; }
    const std::vector<Row>& Slots() const { return slots_; }

private:
    void OrderInSlots();

    std::vector<Row> slots_;
    std::vector<std::uint32_t> order_;  // the slot of each row, top first
};

}  // namespace terminal
