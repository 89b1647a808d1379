#pragma once
// The display order of a data store's rows: a sequence of 32-bit row slots
// kept in a gap buffer, so that a run of insertions at one place (filling a
// folder, inserting at the top again and again) costs a move of the gap once
// and then constant time per row.
//
// Removing an entry far from the gap does not move the entries after it: the
// entry stays where it is as a dead entry (a tombstone) whose place is noted
// in a short sorted list. An index then maps to its place in the buffer by a binary
// search of that list, and once the list is full every dead entry goes in one
// pass over the buffer. So a removal anywhere costs O(log k + k) for at most
// k = kMaxDead dead entries plus an amortised O(n / k), instead of O(n).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZarvoDataView::Internal {

class RowOrder {
public:
    // Dead entries kept at most before they are compacted away.
    static constexpr std::size_t kMaxDead = 4096;

    std::size_t size() const noexcept { return buf_.size() - (gapEnd_ - gapStart_) - dead_.size(); }
    bool empty() const noexcept { return size() == 0; }

    std::uint32_t operator[](std::size_t i) const noexcept { return At(dead_.empty() ? i : Place(i)); }
    void set(std::size_t i, std::uint32_t value) noexcept { At(dead_.empty() ? i : Place(i)) = value; }

    void insert(std::size_t i, std::uint32_t value);
    // Inserts `count` values from `values` at i.
    void insert(std::size_t i, const std::uint32_t* values, std::size_t count);
    void push_back(std::uint32_t value) { insert(size(), value); }
    void erase(std::size_t i);
    // Removes the entries i .. i + count - 1.
    void erase(std::size_t i, std::size_t count);
    // Cuts the sequence to n entries or lengthens it with `fill`.
    void resize(std::size_t n, std::uint32_t fill);
    void clear() noexcept;

    // Removes, in one pass, every entry for which keep(value) is false; the
    // others keep their order. Returns the number removed.
    template <class Keep>
    std::size_t retain(Keep keep) {
        const std::size_t before = size();
        close();
        std::size_t out = 0;
        for (std::size_t i = 0; i < buf_.size(); ++i) {
            if (keep(buf_[i])) buf_[out++] = buf_[i];
        }
        buf_.resize(out);
        gapStart_ = gapEnd_ = out;
        return before - out;
    }

    // Calls f(index, value) for every entry from index `from` on, in order.
    template <class F>
    void forEach(F f, std::size_t from = 0) const {
        const std::size_t n = size();
        if (from >= n) return;
        std::size_t k = from;
        std::size_t p = dead_.empty() ? from : Place(from);  // gapless place
        auto dead = std::lower_bound(dead_.begin(), dead_.end(), p);
        const std::size_t physical = buf_.size() - (gapEnd_ - gapStart_);
        for (; p < physical && k < n; ++p) {
            if (dead != dead_.end() && *dead == p) {
                ++dead;
                continue;
            }
            f(k++, At(p));
        }
    }

    std::vector<std::uint32_t> toVector() const;
    void assign(std::vector<std::uint32_t> values) noexcept;

    // The number of dead entries waiting to be compacted (tests).
    std::size_t deadCount() const noexcept { return dead_.size(); }

private:
    // The entry at gapless place p (places count the live and dead entries).
    std::uint32_t At(std::size_t p) const noexcept { return buf_[p < gapStart_ ? p : p + (gapEnd_ - gapStart_)]; }
    std::uint32_t& At(std::size_t p) noexcept { return buf_[p < gapStart_ ? p : p + (gapEnd_ - gapStart_)]; }
    // The gapless place of live entry i (also for i == size(): the end).
    std::size_t Place(std::size_t i) const noexcept {
        // Dead place d[k] has d[k] - k live entries before it; entry i lies
        // past every dead place with d[k] - k <= i.
        std::size_t lo = 0, hi = dead_.size();
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (dead_[mid] - mid <= i) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        return i + lo;
    }
    void insertAtPlace(std::size_t place, const std::uint32_t* values, std::size_t count);
    void moveGap(std::size_t i);
    void growGap(std::size_t atLeast);
    void compact();  // drops the dead entries
    void close();    // no gap and no dead entries: the entries are buf_ itself

    std::vector<std::uint32_t> buf_;
    std::size_t gapStart_ = 0;
    std::size_t gapEnd_ = 0;
    std::vector<std::size_t> dead_;  // gapless places of the dead entries, ascending
};

}  // namespace ZarvoDataView::Internal
