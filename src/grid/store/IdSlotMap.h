#pragma once
// A map from 32-bit row IDs (never 0) to 32-bit slots.
//
// Row IDs are handed out 1, 2, 3 ... so while the largest ID stays within a
// small multiple of the number of entries the map is a plain array indexed by
// ID (4 bytes per ID); once IDs have become sparse (many rows removed and
// added again) it turns into an open-addressing hash table.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZarvoDataView::Internal {

class IdSlotMap {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    std::size_t size() const noexcept { return count_; }
    // The slot of `id`, or kNone.
    std::uint32_t find(std::uint32_t id) const noexcept;
    bool contains(std::uint32_t id) const noexcept { return find(id) != kNone; }
    // Sets the slot of `id` (id != 0, slot != kNone).
    void set(std::uint32_t id, std::uint32_t slot);
    void erase(std::uint32_t id) noexcept;
    void clear() noexcept;

private:
    bool DenseFits(std::uint32_t id) const noexcept;
    void ToHashed();
    void Rehash(std::size_t capacity);
    std::size_t Probe(std::uint32_t id) const noexcept;

    bool hashed_ = false;
    std::size_t count_ = 0;
    std::vector<std::uint32_t> dense_;  // index: ID; kNone: absent
    // Hashed: keys_ (0 empty), slots_ parallel; capacity a power of two.
    std::vector<std::uint32_t> keys_;
    std::vector<std::uint32_t> values_;
};

}  // namespace ZarvoDataView::Internal
