#pragma once
// The display order of a data store's rows: a sequence of 32-bit row slots
// kept in a gap buffer, so that a run of insertions at one place (filling a
// folder, inserting at the top again and again) costs a move of the gap once
// and then constant time per row.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZarvoDataView::Internal {

class RowOrder {
public:
    std::size_t size() const noexcept { return buf_.size() - (gapEnd_ - gapStart_); }
    bool empty() const noexcept { return size() == 0; }

    std::uint32_t operator[](std::size_t i) const noexcept { return buf_[i < gapStart_ ? i : i + (gapEnd_ - gapStart_)]; }
    void set(std::size_t i, std::uint32_t value) noexcept { buf_[i < gapStart_ ? i : i + (gapEnd_ - gapStart_)] = value; }

    void insert(std::size_t i, std::uint32_t value);
    // Inserts `count` values from `values` at i.
    void insert(std::size_t i, const std::uint32_t* values, std::size_t count);
    void push_back(std::uint32_t value) { insert(size(), value); }
    void erase(std::size_t i);
    // Cuts the sequence to n entries or lengthens it with `fill`.
    void resize(std::size_t n, std::uint32_t fill);
    void clear() noexcept;

    // Removes, in one pass, every entry for which keep(value) is false; the
    // others keep their order. Returns the number removed.
    template <class Keep>
    std::size_t retain(Keep keep) {
        close();
        std::size_t out = 0;
        for (std::size_t i = 0; i < buf_.size(); ++i) {
            if (keep(buf_[i])) buf_[out++] = buf_[i];
        }
        const std::size_t removed = buf_.size() - out;
        buf_.resize(out);
        gapStart_ = gapEnd_ = out;
        return removed;
    }

    // Calls f(index, value) for every entry in order.
    template <class F>
    void forEach(F f) const {
        std::size_t k = 0;
        for (std::size_t i = 0; i < gapStart_; ++i) f(k++, buf_[i]);
        for (std::size_t i = gapEnd_; i < buf_.size(); ++i) f(k++, buf_[i]);
    }

    std::vector<std::uint32_t> toVector() const;
    void assign(std::vector<std::uint32_t> values) noexcept;

private:
    void moveGap(std::size_t i);
    void growGap(std::size_t atLeast);
    void close();  // no gap: the entries are buf_ itself

    std::vector<std::uint32_t> buf_;
    std::size_t gapStart_ = 0;
    std::size_t gapEnd_ = 0;
};

}  // namespace ZarvoDataView::Internal
