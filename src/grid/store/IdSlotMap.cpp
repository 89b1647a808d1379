#include "grid/store/IdSlotMap.h"

namespace ZarvoDataView::Internal {

namespace {
constexpr std::size_t kDenseSlack = 4096;

std::size_t HashOf(std::uint32_t id, std::size_t mask) noexcept {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}
}  // namespace

bool IdSlotMap::DenseFits(std::uint32_t id) const noexcept {
    return static_cast<std::size_t>(id) < (count_ + 1) * 2 + kDenseSlack;
}

std::uint32_t IdSlotMap::find(std::uint32_t id) const noexcept {
    if (!hashed_) return id < dense_.size() ? dense_[id] : kNone;
    if (keys_.empty() || id == 0) return kNone;
    const std::size_t i = Probe(id);
    return keys_[i] == id ? values_[i] : kNone;
}

std::size_t IdSlotMap::Probe(std::uint32_t id) const noexcept {
    const std::size_t mask = keys_.size() - 1;
    std::size_t i = HashOf(id, mask);
    while (keys_[i] != 0 && keys_[i] != id) i = (i + 1) & mask;
    return i;
}

void IdSlotMap::set(std::uint32_t id, std::uint32_t slot) {
    if (!hashed_) {
        if (id < dense_.size()) {
            if (dense_[id] == kNone) ++count_;
            dense_[id] = slot;
            return;
        }
        if (DenseFits(id)) {
            std::size_t grown = dense_.size() * 2;
            if (grown <= id) grown = static_cast<std::size_t>(id) + 1;
            if (grown < 64) grown = 64;
            dense_.resize(grown, kNone);
            dense_[id] = slot;
            ++count_;
            return;
        }
        ToHashed();
    }
    if ((count_ + 1) * 10 > keys_.size() * 7) Rehash(keys_.empty() ? 64 : keys_.size() * 2);
    const std::size_t i = Probe(id);
    if (keys_[i] == 0) {
        keys_[i] = id;
        ++count_;
    }
    values_[i] = slot;
}

void IdSlotMap::erase(std::uint32_t id) noexcept {
    if (!hashed_) {
        if (id < dense_.size() && dense_[id] != kNone) {
            dense_[id] = kNone;
            --count_;
        }
        return;
    }
    if (keys_.empty() || id == 0) return;
    const std::size_t mask = keys_.size() - 1;
    std::size_t i = Probe(id);
    if (keys_[i] != id) return;
    --count_;
    // Backward-shift deletion keeps every probe sequence unbroken.
    std::size_t j = i;
    for (;;) {
        j = (j + 1) & mask;
        if (keys_[j] == 0) break;
        const std::size_t home = HashOf(keys_[j], mask);
        // Move keys_[j] into the hole at i when its home does not lie in (i, j].
        const bool inRange = (i <= j) ? (home > i && home <= j) : (home > i || home <= j);
        if (!inRange) {
            keys_[i] = keys_[j];
            values_[i] = values_[j];
            i = j;
        }
    }
    keys_[i] = 0;
}

void IdSlotMap::clear() noexcept {
    hashed_ = false;
    count_ = 0;
    dense_.clear();
    dense_.shrink_to_fit();
    keys_.clear();
    keys_.shrink_to_fit();
    values_.clear();
    values_.shrink_to_fit();
}

void IdSlotMap::ToHashed() {
    std::vector<std::uint32_t> dense;
    dense.swap(dense_);
    hashed_ = true;
    const std::size_t count = count_;
    count_ = 0;
    std::size_t capacity = 64;
    while (capacity * 7 < (count + 1) * 10) capacity *= 2;
    keys_.assign(capacity, 0);
    values_.assign(capacity, kNone);
    for (std::size_t id = 1; id < dense.size(); ++id) {
        if (dense[id] != kNone) set(static_cast<std::uint32_t>(id), dense[id]);
    }
}

void IdSlotMap::Rehash(std::size_t capacity) {
    std::vector<std::uint32_t> keys(capacity, 0), values(capacity, kNone);
    keys.swap(keys_);
    values.swap(values_);
    count_ = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != 0) set(keys[i], values[i]);
    }
}

}  // namespace ZarvoDataView::Internal
