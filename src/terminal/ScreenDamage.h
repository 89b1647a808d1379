#pragma once
// Which rows of a screen changed since the view last painted them: a row's
// cells written, erased or moved, the cursor on it; or everything (a resize,
// a switch of screens, a mode the whole view shows). Also whether anything
// shown changed at all during a write (the title too), which the screen
// tells once at its end. The text's placer and the screen's editor mark the
// rows they change; the view reads and clears the marks.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace terminal {

class ScreenDamage {
public:
    explicit ScreenDamage(int rows) : rows_(static_cast<std::size_t>(std::max(rows, 0)), 1) {}

    // Row `row` changed (0 <= row < the screen's rows).
    void Row(int row) {
        rows_[static_cast<std::size_t>(row)] = 1;
        any_ = true;
        changed_ = true;
    }
    // Rows [from, to) changed (held to the screen).
    void Rows(int from, int to) {
        from = std::max(from, 0);
        to = std::min(to, static_cast<int>(rows_.size()));
        if (from >= to) return;
        std::fill(rows_.begin() + from, rows_.begin() + to, std::uint8_t{1});
        any_ = true;
        changed_ = true;
    }
    // Everything shown changed.
    void All() {
        all_ = true;
        changed_ = true;
    }
    // Something shown changed that no row holds (the title).
    void Shown() { changed_ = true; }
    // The screen is `rows` rows now: all of it changed, and has been told.
    void Resize(int rows) {
        rows_.assign(static_cast<std::size_t>(std::max(rows, 0)), 1);
        all_ = true;
        changed_ = false;
    }

    bool RowDamaged(int row) const {
        return all_ || (row >= 0 && static_cast<std::size_t>(row) < rows_.size() && rows_[static_cast<std::size_t>(row)] != 0);
    }
    bool AllDamaged() const { return all_; }
    bool Any() const { return all_ || any_; }
    void Clear() {
        std::fill(rows_.begin(), rows_.end(), std::uint8_t{0});
        any_ = false;
        all_ = false;
    }
    // Whether anything shown changed since the last time this was asked.
    bool TakeChanged() {
        const bool changed = changed_;
        changed_ = false;
        return changed;
    }

private:
    std::vector<std::uint8_t> rows_;  // one a row
    bool any_ = true;
    bool all_ = true;
    bool changed_ = false;
};

}  // namespace terminal
