#include "terminal/ScreenRows.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace terminal {

void ScreenRows::OrderInSlots() {
    order_.resize(slots_.size());
    std::iota(order_.begin(), order_.end(), std::uint32_t{0});
}

void ScreenRows::Assign(std::size_t count, const Row& row) {
    slots_.assign(count, row);
    OrderInSlots();
}

void ScreenRows::Rotate(std::size_t first, std::size_t middle, std::size_t last) {
    const auto begin = order_.begin();
    std::rotate(begin + static_cast<std::ptrdiff_t>(first), begin + static_cast<std::ptrdiff_t>(middle),
                begin + static_cast<std::ptrdiff_t>(last));
}

std::vector<ScreenRows::Row> ScreenRows::Take() {
    std::vector<Row> rows;
    rows.reserve(order_.size());
    for (const std::uint32_t slot : order_) rows.push_back(std::move(slots_[slot]));
    slots_.clear();
    order_.clear();
    return rows;
}

void ScreenRows::Put(std::vector<Row> rows) {
    slots_ = std::move(rows);
    OrderInSlots();
}

}  // namespace terminal
