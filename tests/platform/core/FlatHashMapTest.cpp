/*
 * Checks the open hash map against std::unordered_map, then at sizes where its slot array becomes
 * large, then with pointer and Variant keys. The random comparison applies one operation to both
 * maps and compares them after it, so a failure shows at the step that caused it. The hash
 * functors decide how crowded the slots are: one makes long collision runs, the other scatters the
 * keys.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Dictionary.h"
#include "platform/core/FlatHashMap.h"
#include "platform/core/Variant.h"

namespace {

using fw::FlatHashMap;

// Hashes that put many keys on few homes, and homes at the array's end, so
// that runs of slots wrap round and removals move slots back across the end.
struct FewHomes {
    // Key 7 gives 7 % 5 = 2 and so 2 * 7 + 9 = 23; the five possible hashes are 9, 16, 23, 30 and
    // 37. Keys must not be negative, or the cast would turn the remainder into a huge value.
    std::size_t operator()(int key) const noexcept { return static_cast<std::size_t>(key % 5) * 7 + 9; }
};
struct SpreadHomes {
    // The product wraps in unsigned arithmetic, which is well defined.
    std::size_t operator()(int key) const noexcept { return std::hash<int>()(key) * 0x9e3779b97f4a7c15ULL; }
};

// Random insertions, replacements and removals answer as a node-based map
// answers, through growth and removals in runs that wrap round the array.
template <class Hash>
void FollowsAStandardMap(int keys, int steps) {
    FlatHashMap<int, std::string, Hash> map;
    std::unordered_map<int, std::string> expected;
    // The fixed seed makes a failing sequence repeat on the next run.
    std::mt19937 random(7);
    for (int step = 0; step < steps; ++step) {
        const int key = static_cast<int>(random() % static_cast<unsigned>(keys));
        // Half of the steps try to insert, a quarter overwrite and a quarter remove, so the maps
        // fill up while removals keep opening gaps in the runs.
        switch (random() % 4) {
            case 0:
            case 1: {
                const auto [slot, stored] = map.try_emplace(key, "v" + std::to_string(step));
                const bool fresh = expected.try_emplace(key, "v" + std::to_string(step)).second;
                ASSERT_EQ(stored, fresh);
                // When the key was already there, try_emplace must leave the old value alone, so
                // the slot is compared with the standard map and not with this step's text.
                ASSERT_EQ(slot->second, expected.at(key));
                break;
            }
            case 2:
                map.insert_or_assign(key, "w" + std::to_string(step));
                expected.insert_or_assign(key, "w" + std::to_string(step));
                break;
            default:
                // This map answers with a bool, the standard one with a count of 0 or 1.
                ASSERT_EQ(map.erase(key), expected.erase(key) == 1);
        }
        ASSERT_EQ(map.size(), expected.size());
    }
    for (int key = 0; key < keys; ++key) {
        const auto* slot = map.find(key);
        const auto at = expected.find(key);
        ASSERT_EQ(slot != nullptr, at != expected.end()) << key;
        if (slot != nullptr) {
            EXPECT_EQ(slot->second, at->second);
        }
    }
    // Every entry removed through the slot found leaves the map empty.
    for (const auto& [key, value] : expected) {
        // Looked up afresh for each key, because a removal can move other entries to new slots.
        // The loop walks the standard map, which stays unchanged meanwhile.
        auto* slot = map.find(key);
        ASSERT_NE(slot, nullptr);
        map.erase(slot);
    }
    EXPECT_TRUE(map.empty());
    for (int key = 0; key < keys; ++key) EXPECT_FALSE(map.contains(key));
}

TEST(FlatHashMap, AnswersAsAStandardMapThroughGrowthAndRemovals) {
    // With 200 keys on five hashes, 40 keys share each one.
    FollowsAStandardMap<FewHomes>(200, 4000);
    FollowsAStandardMap<SpreadHomes>(5000, 40000);
}

TEST(FlatHashMap, LargeSlotArraysStartOnALargePageAndHoldTheirEntriesThroughGrowth) {
    using Allocator = fw::LargeArrayAllocator<std::uint64_t>;
    Allocator allocator;
    // kLargeFrom is in bytes and an element takes 8, so these counts are a small array, one
    // element below the limit, exactly at it, and a size that is no whole multiple of it.
    for (const std::size_t count : {std::size_t{16}, Allocator::kLargeFrom / 8 - 1, Allocator::kLargeFrom / 8,
                                    Allocator::kLargeFrom / 8 * 3 + 5}) {
        std::uint64_t* array = allocator.allocate(count);
        if (count * 8 >= Allocator::kLargeFrom) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array) % Allocator::kPage, 0u) << count;
        }
        for (std::size_t i = 0; i < count; ++i) array[i] = i;
        EXPECT_EQ(array[count - 1], count - 1);
        allocator.deallocate(array, count);
    }
    // A map that grows past the large arrays' size, by insertions and by a reservation.
    FlatHashMap<std::int64_t, std::int64_t, std::hash<std::int64_t>> map;
    constexpr std::int64_t kKeys = 150'000;
    for (std::int64_t key = 0; key < kKeys; ++key) ASSERT_TRUE(map.try_emplace(key * 7, key).second);
    // Reserving after the insertions makes the map carry 150,000 live entries along; the removals
    // below then take out the 50,000 whose key divides by 3.
    map.reserve(2 * kKeys);
    for (std::int64_t key = 0; key < kKeys; key += 3) EXPECT_TRUE(map.erase(key * 7));
    for (std::int64_t key = 0; key < kKeys; ++key) {
        const auto* slot = map.find(key * 7);
        ASSERT_EQ(slot != nullptr, key % 3 != 0) << key;
        if (slot != nullptr) {
            EXPECT_EQ(slot->second, key);
        }
    }
    map.clear();
    EXPECT_TRUE(map.empty());
}

TEST(FlatHashMap, KeysRecordsByAddressAndTextKeysAsADictionaryMatchesThem) {
    std::vector<std::shared_ptr<fw::Dictionary>> records(1000);
    FlatHashMap<const fw::Dictionary*, std::int64_t> byAddress;
    byAddress.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i] = std::make_shared<fw::Dictionary>();
        EXPECT_TRUE(byAddress.try_emplace(records[i].get(), static_cast<std::int64_t>(i)).second);
    }
    // Record 3 is already a key, so this fails and its value must stay 3, which the loop over the
    // odd indexes confirms.
    EXPECT_FALSE(byAddress.try_emplace(records[3].get(), 0).second);
    for (std::size_t i = 0; i < records.size(); i += 2) EXPECT_TRUE(byAddress.erase(records[i].get()));
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto* slot = byAddress.find(records[i].get());
        ASSERT_EQ(slot != nullptr, i % 2 == 1);
        if (slot != nullptr) {
            EXPECT_EQ(slot->second, static_cast<std::int64_t>(i));
        }
    }

    FlatHashMap<fw::Variant, int, fw::VariantKeyHash, fw::VariantKeyEqual> byKey;
    byKey.try_emplace(fw::Variant("Session"), 1);
    // Text keys match without regard to case, so this is the key stored above and the value 1
    // stays.
    EXPECT_FALSE(byKey.try_emplace(fw::Variant("SESSION"), 2).second);
    ASSERT_NE(byKey.find(fw::Variant("session")), nullptr);
    EXPECT_EQ(byKey.find(fw::Variant("session"))->second, 1);
    byKey.clear();
    EXPECT_EQ(byKey.find(fw::Variant("Session")), nullptr);
}

}  // namespace
