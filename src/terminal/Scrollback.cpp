#include "terminal/Scrollback.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "terminal/WrappedLine.h"

namespace terminal {

namespace {

// Sizes a slot's buffer to `bytes` (what it held is written over). The slot
// keeps its buffer for the next line unless the buffer is much larger than
// that line needs (a long line once passed through it).
void Fit(std::string& data, std::size_t bytes) {
    constexpr std::size_t kKeep = 1024;
    if (data.capacity() > kKeep && data.capacity() / 4 > bytes) {
        std::string smaller(bytes, '\0');
        data.swap(smaller);
    } else {
        data.resize(bytes);
    }
}

}  // namespace

void ScrollbackRing::Pack(PackedLine& line, std::span<const CompactCell> cells, bool continued) {
    line.continued = continued;
    line.length = static_cast<std::uint32_t>(cells.size());
    // One pass over the cells: the characters as bytes and the pen runs, into
    // the ring's scratch buffers, and whether the cells are all plain. Blocks
    // of cells without a branch (a loop that does the same for every cell
    // costs a fraction of one that branches: each cell writes a run, which
    // the next run writes over unless the pen changed there), stopping after
    // the block where a cell is not plain; the first block is short (a line
    // that is not plain is often so from its first few cells).
    constexpr std::size_t kFirstBlock = 8;
    constexpr std::size_t kBlock = 32;
    constexpr PenIndex kNoPen = ~PenIndex{0};  // no cell's pen (they have 30 bits)
    const std::size_t size = cells.size();
    if (chars_.size() < size) {
        chars_.resize(size);
        runs_.resize(size);
    }
    char* chars = chars_.data();
    PenRun* runs = runs_.data();
    std::uint32_t notPlain = 0;
    std::uint32_t count = 0;
    PenIndex previous = kNoPen;
    for (std::size_t from = 0; from < size && notPlain == 0;) {
        const std::size_t to = std::min(size, from + (from == 0 ? kFirstBlock : kBlock));
        for (std::size_t i = from; i < to; ++i) {
            const CellWords cell(cells[i]);
            notPlain |= cell.NotPlain();
            chars[i] = static_cast<char>(static_cast<unsigned char>(cell.Char()));
            const PenIndex pen = cell.Pen();
            runs[count] = PenRun{static_cast<std::uint32_t>(i), pen};
            count += pen != previous ? 1 : 0;
            previous = pen;
        }
        from = to;
    }
    if (notPlain != 0) {
        PackCells(line, cells);
        return;
    }
    // One run in the default pen is kept as none.
    if (count == 1 && runs[0].pen == PenTable::kDefault) count = 0;
    line.plain = true;
    line.runs = count;
    Fit(line.data, size + count * sizeof(PenRun));
    if (size != 0) std::memcpy(line.data.data(), chars, size);
    if (count != 0) std::memcpy(line.data.data() + size, runs, count * sizeof(PenRun));
}

void ScrollbackRing::PackCells(PackedLine& line, std::span<const CompactCell> cells) {
    line.plain = false;
    line.runs = 0;
    Fit(line.data, cells.size() * sizeof(CompactCell));
    if (!cells.empty()) std::memcpy(line.data.data(), cells.data(), cells.size() * sizeof(CompactCell));
}

bool ScrollbackRing::Push(std::span<const CompactCell> cells, bool continued) {
    if (limit_ == 0) return true;
    if (size_ == limit_) {
        // Full: the oldest line's slot takes the new line.
        PackedLine& slot = slots_[head_];
        Pack(slot, cells, continued);
        head_ = (head_ + 1) % slots_.size();
        return true;
    }
    // Growing: the slots in use are 0 .. size_-1 (the front moves only once
    // the ring is full).
    if (size_ == slots_.size()) {
        if (slots_.size() == slots_.capacity()) {
            slots_.reserve(std::min(limit_, std::max<std::size_t>(64, slots_.size() * 2)));
        }
        slots_.emplace_back();
    }
    Pack(Slot(size_), cells, continued);
    ++size_;
    return false;
}

void ScrollbackRing::PopBack(std::vector<CompactCell>& cells, bool& continued) {
    Unpack(size_ - 1, cells);
    continued = Slot(size_ - 1).continued;
    --size_;
    if (size_ == 0) head_ = 0;
    // A ring that is no longer full grows again from its end: keep the lines
    // in slots 0 .. size_-1.
    if (head_ != 0) {
        std::rotate(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(head_), slots_.end());
        head_ = 0;
    }
}

std::size_t ScrollbackRing::Reflow(int cols) {
    const auto width = static_cast<std::uint32_t>(std::max(cols, 1));
    // The lines of a line the terminal wrapped: [first, end).
    const auto endOf = [this](std::size_t first) {
        std::size_t end = first + 1;
        while (end < size_ && Slot(end).continued) ++end;
        return end;
    };
    // Most lines are one row that fits: when all do, nothing changes.
    bool changes = false;
    for (std::size_t i = 0; i < size_ && !changes;) {
        const std::size_t end = endOf(i);
        changes = end - i > 1 || Slot(i).length > width;
        i = end;
    }
    if (!changes) return 0;

    std::vector<PackedLine> lines;
    lines.reserve(size_);
    WrappedLine line;
    std::vector<CompactCell> cells;
    for (std::size_t i = 0; i < size_;) {
        const std::size_t end = endOf(i);
        if (end - i == 1 && Slot(i).length <= width) {
            lines.push_back(std::move(Slot(i)));
            i = end;
            continue;
        }
        bool plain = true;
        for (std::size_t k = i; k < end && plain; ++k) plain = Slot(k).plain;
        if (plain) {
            ReflowPlain(i, end, width, lines);
            i = end;
            continue;
        }
        line.Clear();
        for (std::size_t k = i; k < end; ++k) {
            Unpack(k, cells);
            line.Append(cells, k + 1 < end);
        }
        line.Wrap(cols, Slot(i).continued, [&](std::span<const CompactCell> row, bool continued) {
            lines.emplace_back();
            Pack(lines.back(), row, continued);
        });
        i = end;
    }
    const std::size_t dropped = lines.size() > limit_ ? lines.size() - limit_ : 0;
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(dropped));
    slots_ = std::move(lines);
    head_ = 0;
    size_ = slots_.size();
    return dropped;
}

void ScrollbackRing::ReflowPlain(std::size_t first, std::size_t end, std::size_t cols, std::vector<PackedLine>& out) {
    joined_.clear();
    joinedRuns_.clear();
    const auto addRun = [this](std::size_t start, PenIndex pen) {
        if (joinedRuns_.empty() || joinedRuns_.back().pen != pen) {
            joinedRuns_.push_back(PenRun{static_cast<std::uint32_t>(start), pen});
        }
    };
    for (std::size_t k = first; k < end; ++k) {
        const PackedLine& line = Slot(k);
        const char* data = line.data.data();
        std::size_t length = line.length;
        // A line that the next continues ends at its last written cell.
        if (k + 1 < end) {
            while (length > 0 && data[length - 1] == 0) --length;
        }
        if (length == 0) continue;
        const std::size_t base = joined_.size();
        joined_.append(data, length);
        if (line.runs == 0) addRun(base, PenTable::kDefault);
        for (std::uint32_t r = 0; r < line.runs; ++r) {
            PenRun run{};
            std::memcpy(&run, data + line.length + r * sizeof(PenRun), sizeof run);
            if (run.start < length) addRun(base + run.start, run.pen);
        }
    }
    std::size_t content = joined_.size();
    while (content > 0 && joined_[content - 1] == 0) --content;
    bool continued = Slot(first).continued;
    std::size_t run = 0;  // the run in effect at a row's start
    for (std::size_t from = 0;;) {
        // Rows of `cols` cells; the last takes the blanks kept at the end.
        std::size_t to = std::min(from + cols, content);
        if (to >= content) to = std::min(from + cols, joined_.size());
        rowRuns_.clear();
        while (run + 1 < joinedRuns_.size() && joinedRuns_[run + 1].start <= from) ++run;
        for (std::size_t r = run; r < joinedRuns_.size() && joinedRuns_[r].start < to; ++r) {
            rowRuns_.push_back(PenRun{static_cast<std::uint32_t>(std::max<std::size_t>(joinedRuns_[r].start, from) - from),
                                      joinedRuns_[r].pen});
        }
        // One run in the default pen is kept as none (as Pack keeps it).
        if (to == from || (rowRuns_.size() == 1 && rowRuns_[0].pen == PenTable::kDefault)) rowRuns_.clear();
        PackedLine& line = out.emplace_back();
        line.continued = continued;
        line.plain = true;
        line.length = static_cast<std::uint32_t>(to - from);
        line.runs = static_cast<std::uint32_t>(rowRuns_.size());
        line.data.resize(line.length + rowRuns_.size() * sizeof(PenRun));
        if (line.length != 0) std::memcpy(line.data.data(), joined_.data() + from, line.length);
        if (!rowRuns_.empty()) {
            std::memcpy(line.data.data() + line.length, rowRuns_.data(), rowRuns_.size() * sizeof(PenRun));
        }
        continued = true;
        from = to;
        if (from >= content) break;
    }
}

void ScrollbackRing::Unpack(std::size_t index, std::vector<CompactCell>& cells) const {
    const PackedLine& line = Slot(index);
    cells.resize(line.length);
    if (!line.plain) {
        if (line.length != 0) std::memcpy(cells.data(), line.data.data(), line.length * sizeof(CompactCell));
        return;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data.data());
    for (std::size_t i = 0; i < line.length; ++i) {
        CompactCell& cell = cells[i];
        cell = CompactCell{};
        cell.ch = bytes[i];
    }
    const char* runIn = line.data.data() + line.length;
    for (std::uint32_t r = 0; r < line.runs; ++r) {
        PenRun run{};
        std::memcpy(&run, runIn + r * sizeof(PenRun), sizeof run);
        PenRun next{line.length, 0};
        if (r + 1 < line.runs) std::memcpy(&next, runIn + (r + 1) * sizeof(PenRun), sizeof next);
        for (std::uint32_t i = run.start; i < next.start && i < line.length; ++i) cells[i].pen = run.pen;
    }
}

void ScrollbackRing::MarkPens(std::vector<bool>& used) const {
    for (std::size_t i = 0; i < size_; ++i) {
        const PackedLine& line = Slot(i);
        if (line.plain) {
            for (std::uint32_t r = 0; r < line.runs; ++r) {
                PenRun run{};
                std::memcpy(&run, line.data.data() + line.length + r * sizeof(PenRun), sizeof run);
                used[run.pen] = true;
            }
        } else {
            for (std::uint32_t c = 0; c < line.length; ++c) {
                CompactCell cell;
                std::memcpy(&cell, line.data.data() + c * sizeof(CompactCell), sizeof cell);
                used[cell.pen] = true;
            }
        }
    }
}

void ScrollbackRing::RemapPens(const std::vector<PenIndex>& remap) {
    for (std::size_t i = 0; i < size_; ++i) {
        PackedLine& line = Slot(i);
        if (line.plain) {
            for (std::uint32_t r = 0; r < line.runs; ++r) {
                char* at = line.data.data() + line.length + r * sizeof(PenRun);
                PenRun run{};
                std::memcpy(&run, at, sizeof run);
                run.pen = remap[run.pen];
                std::memcpy(at, &run, sizeof run);
            }
        } else {
            for (std::uint32_t c = 0; c < line.length; ++c) {
                char* at = line.data.data() + c * sizeof(CompactCell);
                CompactCell cell;
                std::memcpy(&cell, at, sizeof cell);
                cell.pen = remap[cell.pen] & ((PenIndex{1} << 30) - 1);
                std::memcpy(at, &cell, sizeof cell);
            }
        }
    }
}

void ScrollbackRing::VisitUnpackedCells(const std::function<void(CompactCell&)>& visit) {
    for (std::size_t i = 0; i < size_; ++i) {
        PackedLine& line = Slot(i);
        if (line.plain) continue;
        for (std::uint32_t c = 0; c < line.length; ++c) {
            char* at = line.data.data() + c * sizeof(CompactCell);
            CompactCell cell;
            std::memcpy(&cell, at, sizeof cell);
            visit(cell);
            std::memcpy(at, &cell, sizeof cell);
        }
    }
}

std::size_t ScrollbackRing::StorageBytes() const {
    std::size_t bytes = slots_.capacity() * sizeof(PackedLine);
    for (const PackedLine& line : slots_) {
        if (line.data.capacity() > 15) bytes += line.data.capacity() + 1;
    }
    return bytes;
}

}  // namespace terminal
