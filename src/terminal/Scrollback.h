#pragma once
// The lines that scrolled off the top of a screen, oldest first, at most a
// limit of them: a ring of packed lines. A line whose cells are all plain
// (single width, no combining character, a code point below U+0100) is kept
// as one byte a cell and the runs of its pens; any other line keeps its cells
// as they are. When the ring is full, the line dropped from the front gives
// its storage to the line added at the back, so a full ring no longer
// allocates.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "terminal/Cells.h"

namespace terminal {

class ScrollbackRing {
public:
    explicit ScrollbackRing(std::size_t limit) : limit_(limit) {}

    std::size_t Size() const { return size_; }
    std::size_t Limit() const { return limit_; }

    // Adds a line at the back; when the ring is full (or its limit is 0) the
    // oldest line is dropped. Answers whether a line was dropped.
    bool Push(std::span<const CompactCell> cells, bool continued);
    // Takes the newest line off: its cells into `cells`, its wrap flag into
    // `continued`. The ring must not be empty.
    void PopBack(std::vector<CompactCell>& cells, bool& continued);

    // Wraps the lines again at `cols` columns (see WrappedLine): a line the
    // terminal wrapped is joined and wrapped at the new width, a line
    // longer than it is wrapped. Lines that no longer fit the limit go from
    // the front: answers how many.
    std::size_t Reflow(int cols);

    // Line `index` (0: the oldest), its cells unpacked into `cells`.
    void Unpack(std::size_t index, std::vector<CompactCell>& cells) const;
    std::size_t LengthOf(std::size_t index) const { return Slot(index).length; }
    bool ContinuedAt(std::size_t index) const { return Slot(index).continued; }

    // The pens the lines use, and their renumbering (see PenTable::Compact).
    void MarkPens(std::vector<bool>& used) const;
    void RemapPens(const std::vector<PenIndex>& remap);
    // Calls `visit` with every cell of the lines kept cell by cell (all the
    // lines with a combining character among them); it may change the cell.
    void VisitUnpackedCells(const std::function<void(CompactCell&)>& visit);

    // Lines' storage slots made so far (at most the limit), and the bytes
    // they hold (slots and their buffers).
    std::size_t SlotCount() const { return slots_.size(); }
    std::size_t StorageBytes() const;

private:
    struct PenRun {
        std::uint32_t start;
        PenIndex pen;
    };
    struct PackedLine {
        // Plain: `length` bytes, one a cell, then `runs` pen runs (none: all
        // in the default pen). Otherwise: `length` cells as they are.
        std::string data;
        std::uint32_t length = 0;
        std::uint32_t runs = 0;
        bool continued = false;
        bool plain = true;
    };

    const PackedLine& Slot(std::size_t index) const { return slots_[(head_ + index) % slots_.size()]; }
    PackedLine& Slot(std::size_t index) { return slots_[(head_ + index) % slots_.size()]; }
    // Keeps `cells` in `line`, plain (with the pen runs, none when all the
    // cells are in the default pen) when they are.
    void Pack(PackedLine& line, std::span<const CompactCell> cells, bool continued);
    // Keeps `cells` in `line` as they are (a line that is not plain).
    static void PackCells(PackedLine& line, std::span<const CompactCell> cells);
    // Reflow of lines [first, end), all plain, that make one line: joined
    // and wrapped at `cols` as WrappedLine does, on their bytes and pen
    // runs, into `out`.
    void ReflowPlain(std::size_t first, std::size_t end, std::size_t cols, std::vector<PackedLine>& out);

    std::size_t limit_;
    std::vector<PackedLine> slots_;
    std::size_t head_ = 0;  // the slot of the oldest line
    std::size_t size_ = 0;
    // Pack's scratch: a line's characters and pen runs before it knows
    // whether the line is plain (kept for their capacity).
    std::vector<char> chars_;
    std::vector<PenRun> runs_;
    // ReflowPlain's scratch: the joined line's bytes and pen runs, a row's runs.
    std::string joined_;
    std::vector<PenRun> joinedRuns_;
    std::vector<PenRun> rowRuns_;
};

}  // namespace terminal
