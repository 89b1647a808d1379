#include "grid/store/RowOrder.h"

#include <algorithm>
#include <cstring>

namespace ZarvoDataView::Internal {

namespace {
// A removal this close to the gap moves the entries between (cheap) rather
// than leaving a dead entry.
constexpr std::size_t kNearGap = 1024;
}  // namespace

void RowOrder::moveGap(std::size_t i) {
    if (i < gapStart_) {
        const std::size_t n = gapStart_ - i;
        std::memmove(buf_.data() + gapEnd_ - n, buf_.data() + i, n * sizeof(std::uint32_t));
        gapStart_ -= n;
        gapEnd_ -= n;
    } else if (i > gapStart_) {
        const std::size_t n = i - gapStart_;
        std::memmove(buf_.data() + gapStart_, buf_.data() + gapEnd_, n * sizeof(std::uint32_t));
        gapStart_ += n;
        gapEnd_ += n;
    }
}

void RowOrder::growGap(std::size_t atLeast) {
    const std::size_t count = buf_.size() - (gapEnd_ - gapStart_);
    const std::size_t capacity = std::max({count * 2, count + atLeast, std::size_t(16)});
    std::vector<std::uint32_t> grown(capacity);
    std::copy(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(gapStart_), grown.begin());
    const std::size_t tail = buf_.size() - gapEnd_;
    std::copy(buf_.begin() + static_cast<std::ptrdiff_t>(gapEnd_), buf_.end(),
              grown.end() - static_cast<std::ptrdiff_t>(tail));
    buf_.swap(grown);
    gapEnd_ = capacity - tail;
}

void RowOrder::insertAtPlace(std::size_t place, const std::uint32_t* values, std::size_t count) {
    moveGap(place);
    if (gapEnd_ - gapStart_ < count) growGap(count);
    std::copy(values, values + count, buf_.begin() + static_cast<std::ptrdiff_t>(gapStart_));
    gapStart_ += count;
    // The dead entries at or after the place move along.
    for (auto it = std::lower_bound(dead_.begin(), dead_.end(), place); it != dead_.end(); ++it) *it += count;
}

void RowOrder::insert(std::size_t i, std::uint32_t value) { insertAtPlace(dead_.empty() ? i : Place(i), &value, 1); }

void RowOrder::insert(std::size_t i, const std::uint32_t* values, std::size_t count) {
    insertAtPlace(dead_.empty() ? i : Place(i), values, count);
}

void RowOrder::erase(std::size_t i) { erase(i, 1); }

void RowOrder::erase(std::size_t i, std::size_t count) {
    if (count == 0) return;
    if (dead_.empty()) {
        const std::size_t distance = i > gapStart_ ? i - gapStart_ : gapStart_ - i;
        if (distance <= kNearGap || count > kMaxDead / 2) {
            // Near the gap (or a long run): the gap widens over the entries.
            moveGap(i);
            gapEnd_ += count;
            return;
        }
    } else if (count > kMaxDead / 2) {
        compact();
        moveGap(i);
        gapEnd_ += count;
        return;
    }
    // Each entry is marked dead where it stands.
    const std::size_t first = dead_.empty() ? i : Place(i);
    if (count == 1) {
        dead_.insert(std::lower_bound(dead_.begin(), dead_.end(), first), first);
    } else {
        // The run may straddle dead entries already there: the lists merge.
        const auto before = static_cast<std::ptrdiff_t>(dead_.size());
        auto next = std::lower_bound(dead_.begin(), dead_.end(), first);
        std::vector<std::size_t> places;
        places.reserve(count);
        for (std::size_t p = first; places.size() < count; ++p) {
            if (next != dead_.end() && *next == p) {
                ++next;
            } else {
                places.push_back(p);
            }
        }
        dead_.insert(dead_.end(), places.begin(), places.end());
        std::inplace_merge(dead_.begin(), dead_.begin() + before, dead_.end());
    }
    if (dead_.size() >= kMaxDead) compact();
}

void RowOrder::compact() {
    if (dead_.empty()) return;
    // One pass in place: every live entry moves to the front (a write never
    // overtakes a read), and the freed room becomes the gap at the end.
    const std::size_t physical = buf_.size() - (gapEnd_ - gapStart_);
    std::size_t out = 0;
    auto dead = dead_.begin();
    for (std::size_t p = 0; p < physical; ++p) {
        if (dead != dead_.end() && *dead == p) {
            ++dead;
            continue;
        }
        buf_[out++] = At(p);
    }
    dead_.clear();
    gapStart_ = out;
    gapEnd_ = buf_.size();
}

void RowOrder::resize(std::size_t n, std::uint32_t fill) {
    close();
    buf_.resize(n, fill);
    gapStart_ = gapEnd_ = buf_.size();
}

void RowOrder::clear() noexcept {
    buf_.clear();
    dead_.clear();
    gapStart_ = gapEnd_ = 0;
}

void RowOrder::close() {
    compact();
    moveGap(buf_.size() - (gapEnd_ - gapStart_));
    buf_.resize(gapStart_);
    gapEnd_ = gapStart_;
}

std::vector<std::uint32_t> RowOrder::toVector() const {
    std::vector<std::uint32_t> out;
    out.reserve(size());
    forEach([&](std::size_t, std::uint32_t value) { out.push_back(value); });
    return out;
}

void RowOrder::assign(std::vector<std::uint32_t> values) noexcept {
    buf_ = std::move(values);
    dead_.clear();
    gapStart_ = gapEnd_ = buf_.size();
}

}  // namespace ZarvoDataView::Internal
