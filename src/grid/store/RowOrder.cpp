#include "grid/store/RowOrder.h"

#include <algorithm>
#include <cstring>

namespace ZarvoDataView::Internal {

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
    const std::size_t count = size();
    const std::size_t capacity = std::max({count * 2, count + atLeast, std::size_t(16)});
    std::vector<std::uint32_t> grown(capacity);
    std::copy(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(gapStart_), grown.begin());
    const std::size_t tail = buf_.size() - gapEnd_;
    std::copy(buf_.begin() + static_cast<std::ptrdiff_t>(gapEnd_), buf_.end(),
              grown.end() - static_cast<std::ptrdiff_t>(tail));
    buf_.swap(grown);
    gapEnd_ = capacity - tail;
}

void RowOrder::insert(std::size_t i, std::uint32_t value) {
    moveGap(i);
    if (gapStart_ == gapEnd_) growGap(1);
    buf_[gapStart_++] = value;
}

void RowOrder::insert(std::size_t i, const std::uint32_t* values, std::size_t count) {
    moveGap(i);
    if (gapEnd_ - gapStart_ < count) growGap(count);
    std::copy(values, values + count, buf_.begin() + static_cast<std::ptrdiff_t>(gapStart_));
    gapStart_ += count;
}

void RowOrder::erase(std::size_t i) {
    moveGap(i);
    ++gapEnd_;
}

void RowOrder::resize(std::size_t n, std::uint32_t fill) {
    close();
    buf_.resize(n, fill);
    gapStart_ = gapEnd_ = buf_.size();
}

void RowOrder::clear() noexcept {
    buf_.clear();
    gapStart_ = gapEnd_ = 0;
}

void RowOrder::close() {
    moveGap(size());
    buf_.resize(gapStart_);
    gapEnd_ = gapStart_;
}

std::vector<std::uint32_t> RowOrder::toVector() const {
    std::vector<std::uint32_t> out;
    out.reserve(size());
    out.insert(out.end(), buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(gapStart_));
    out.insert(out.end(), buf_.begin() + static_cast<std::ptrdiff_t>(gapEnd_), buf_.end());
    return out;
}

void RowOrder::assign(std::vector<std::uint32_t> values) noexcept {
    buf_ = std::move(values);
    gapStart_ = gapEnd_ = buf_.size();
}

}  // namespace ZarvoDataView::Internal
