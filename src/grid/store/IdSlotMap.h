#pragma once
// A map from 32-bit row IDs (never 0) to 32-bit slots.
//
// Row IDs are handed out 1, 2, 3 ... and a block of rows gets a run of them,
// so while the IDs in use stand in runs the map is paged: a directory
// indexed by ID / kPageIds of pages that each hold the slots of kPageIds
// consecutive IDs (4 bytes per ID), a page made when its first ID is set and
// freed when its last is erased. Consecutive IDs are then neighbours in
// memory, whatever IDs rows removed before had. Once the IDs in use have
// become sparse (pages mostly empty, or a directory far larger than the
// entries) it turns into an open-addressing hash table.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ZarvoDataView::Internal {

class IdSlotMap {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    static constexpr std::size_t kPageIds = 1024;

    IdSlotMap() = default;
    IdSlotMap(const IdSlotMap& other);
    IdSlotMap& operator=(const IdSlotMap& other);
    IdSlotMap(IdSlotMap&&) noexcept = default;
    IdSlotMap& operator=(IdSlotMap&&) noexcept = default;
    ~IdSlotMap() = default;

    std::size_t size() const noexcept { return count_; }
    // The slot of `id`, or kNone.
    std::uint32_t find(std::uint32_t id) const noexcept;
    bool contains(std::uint32_t id) const noexcept { return find(id) != kNone; }
    // Sets the slot of `id` (id != 0, slot != kNone).
    void set(std::uint32_t id, std::uint32_t slot);
    void erase(std::uint32_t id) noexcept;
    void clear() noexcept;
    // Whether the map is in its hashed form (for the tests).
    bool Hashed() const noexcept { return hashed_; }

private:
    struct Page {
        std::size_t live = 0;
        std::array<std::uint32_t, kPageIds> entries;
    };
    bool PageFits(std::uint32_t id) const noexcept;
    void ToHashed();
    void Rehash(std::size_t capacity);
    std::size_t Probe(std::uint32_t id) const noexcept;

    bool hashed_ = false;
    std::size_t count_ = 0;
    // Paged: pages_[id / kPageIds] holds the slot of id (kNone: absent).
    std::vector<std::unique_ptr<Page>> pages_;
    std::size_t livePages_ = 0;
    // Hashed: keys_ (0 empty), slots parallel; capacity a power of two.
    std::vector<std::uint32_t> keys_;
    std::vector<std::uint32_t> values_;
};

}  // namespace ZarvoDataView::Internal
