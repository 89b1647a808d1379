#include "grid/store/IdSlotMap.h"

namespace ZarvoDataView::Internal {

namespace {
// The paged form is kept while its pages hold no more than
// kPagedSlack + kPagedRatio IDs per entry, and its directory has no more
// than kDirectorySlack + one entry per entry.
constexpr std::size_t kPagedSlack = 65536;
constexpr std::size_t kPagedRatio = 4;
constexpr std::size_t kDirectorySlack = 4096;

std::size_t HashOf(std::uint32_t id, std::size_t mask) noexcept {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}
}  // namespace

IdSlotMap::IdSlotMap(const IdSlotMap& other)
    : hashed_(other.hashed_), count_(other.count_), livePages_(other.livePages_), keys_(other.keys_),
      values_(other.values_) {
    pages_.resize(other.pages_.size());
    for (std::size_t number = 0; number < pages_.size(); ++number) {
        if (other.pages_[number] != nullptr) pages_[number] = std::make_unique<Page>(*other.pages_[number]);
    }
}

IdSlotMap& IdSlotMap::operator=(const IdSlotMap& other) {
    if (this != &other) *this = IdSlotMap(other);
    return *this;
}

// Whether `id` can be set in the paged form: its page exists, or one more
// page (and the directory up to it) stays within the bounds.
bool IdSlotMap::PageFits(std::uint32_t id) const noexcept {
    const std::size_t page = id / kPageIds;
    if (page < pages_.size() && pages_[page] != nullptr) return true;
    const std::size_t entries = count_ + 1;
    if (page >= pages_.size() && page + 1 > kDirectorySlack + entries) return false;
    return (livePages_ + 1) * kPageIds <= kPagedSlack + kPagedRatio * entries;
}

std::uint32_t IdSlotMap::find(std::uint32_t id) const noexcept {
    if (!hashed_) {
        const std::size_t page = id / kPageIds;
        if (page >= pages_.size() || pages_[page] == nullptr) return kNone;
        return pages_[page]->entries[id % kPageIds];
    }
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
        if (PageFits(id)) {
            const std::size_t number = id / kPageIds;
            if (number >= pages_.size()) {
                std::size_t grown = pages_.size() * 2;
                if (grown <= number) grown = number + 1;
                pages_.resize(grown);
            }
            std::unique_ptr<Page>& page = pages_[number];
            if (page == nullptr) {
                page = std::make_unique<Page>();
                page->entries.fill(kNone);
                ++livePages_;
            }
            std::uint32_t& entry = page->entries[id % kPageIds];
            if (entry == kNone) {
                ++count_;
                ++page->live;
            }
            entry = slot;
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
        const std::size_t number = id / kPageIds;
        if (number >= pages_.size() || pages_[number] == nullptr) return;
        std::unique_ptr<Page>& page = pages_[number];
        std::uint32_t& entry = page->entries[id % kPageIds];
        if (entry == kNone) return;
        entry = kNone;
        --count_;
        if (--page->live == 0) {
            page.reset();
            --livePages_;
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
    pages_.clear();
    pages_.shrink_to_fit();
    livePages_ = 0;
    keys_.clear();
    keys_.shrink_to_fit();
    values_.clear();
    values_.shrink_to_fit();
}

void IdSlotMap::ToHashed() {
    std::vector<std::unique_ptr<Page>> pages;
    pages.swap(pages_);
    livePages_ = 0;
    hashed_ = true;
    const std::size_t count = count_;
    count_ = 0;
    std::size_t capacity = 64;
    while (capacity * 7 < (count + 1) * 10) capacity *= 2;
    keys_.assign(capacity, 0);
    values_.assign(capacity, kNone);
    for (std::size_t number = 0; number < pages.size(); ++number) {
        if (pages[number] == nullptr) continue;
        for (std::size_t k = 0; k < kPageIds; ++k) {
            const std::uint32_t slot = pages[number]->entries[k];
            if (slot != kNone) set(static_cast<std::uint32_t>(number * kPageIds + k), slot);
        }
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
