// The row-order gap buffer and the ID-to-slot map against plain containers.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <functional>
#include <vector>
#include <unordered_map>

#include "grid/store/IdSlotMap.h"
#include "grid/store/RowOrder.h"

namespace {

using ZarvoDataView::Internal::IdSlotMap;
using ZarvoDataView::Internal::RowOrder;

// Applies the same random edits to both containers, the vector being the model. The fixed seed
// repeats the same sequence on each run, so a failing step can be reached again.
TEST(RowOrderTest, BehavesLikeAVector) {
    std::mt19937 rng(7);
    RowOrder order;
    std::vector<std::uint32_t> plain;
    for (int step = 0; step < 5000; ++step) {
        const int op = static_cast<int>(rng() % 7);
        // Positions run from 0 to the size inclusive, so insertions also happen at the very end.
        const std::size_t at = plain.empty() ? 0 : rng() % (plain.size() + 1);
        const auto value = static_cast<std::uint32_t>(rng() % 1000);
        if (op <= 1) {
            order.insert(at, value);
            plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(at), value);
        } else if (op == 2 && !plain.empty()) {
            // A position equal to the size is good for inserting but names no element; the
            // remainder folds it back, so with 10 elements 10 becomes 0.
            const std::size_t i = at % plain.size();
            order.erase(i);
            plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (op == 3) {
            const std::uint32_t block[3] = {value, value + 1, value + 2};
            order.insert(at, block, 3);
            plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(at), block, block + 3);
        } else if (op == 4) {
            // retain is told what to keep and erase_if what to remove, hence the opposite tests.
            // With value 14 both drop 1, 14, 27 and so on.
            order.retain([&](std::uint32_t v) { return v % 13 != value % 13; });
            std::erase_if(plain, [&](std::uint32_t v) { return v % 13 == value % 13; });
        } else if (op == 5 && !plain.empty()) {
            const std::size_t i = at % plain.size();
            order.set(i, value);
            plain[i] = value;
        } else if (op == 6 && step % 50 == 0) {
            // Both new sizes are computed from plain, so order has to go first: 101 elements
            // become 50 in both, while the other way round order would be cut to 25.
            order.resize(plain.size() / 2, 9);
            plain.resize(plain.size() / 2, 9);
        }
        ASSERT_EQ(order.size(), plain.size());
        // Comparing the contents copies the whole order, so it is done on 52 of the 5000 steps;
        // the size is compared on each.
        if (step % 97 == 0) {
            ASSERT_EQ(order.toVector(), plain);
        }
    }
    std::vector<std::uint32_t> seen;
    // The index must start at 0 and rise by one per element, which is what the number of values
    // seen so far gives.
    order.forEach([&](std::size_t i, std::uint32_t v) {
        EXPECT_EQ(i, seen.size());
        seen.push_back(v);
    });
    EXPECT_EQ(seen, plain);
}

// Removals far from the gap leave dead entries behind: indexing, inserting,
// runs of removals, forEach from an index and the compaction must all read
// as if the entries were gone.
TEST(RowOrderTest, ScatteredRemovalsAndInsertionsMatchAVector) {
    std::mt19937 rng(19);
    RowOrder order;
    std::vector<std::uint32_t> plain;
    for (std::uint32_t v = 0; v < 20000; ++v) {
        order.push_back(v);
        plain.push_back(v);
    }
    std::size_t mostDead = 0;
    for (int step = 0; step < 12000; ++step) {
        const int op = static_cast<int>(rng() % 10);
        // Needs a non-empty vector. A step removes about 0.95 elements on balance (0.6 singly,
        // 0.45 in runs, 0.1 put back), so some 8600 of the 20000 are left after 12000 steps.
        const std::size_t at = rng() % plain.size();
        if (op <= 5) {
            order.erase(at);
            plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (op == 6) {
            // The run is 1 to 8 long but cut at the end: two elements before the end, a drawn 8
            // becomes 2.
            const std::size_t count = std::min<std::size_t>(1 + rng() % 8, plain.size() - at);
            order.erase(at, count);
            plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(at),
                        plain.begin() + static_cast<std::ptrdiff_t>(at + count));
        } else if (op == 7) {
            // Starting values stay below 20000, inserted ones begin at 100000 and overwritten ones
            // at 200000, so a wrong value in a failure tells which operation wrote it.
            const auto value = static_cast<std::uint32_t>(100000 + step);
            order.insert(at, value);
            plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(at), value);
        } else if (op == 8) {
            const auto value = static_cast<std::uint32_t>(200000 + step);
            order.set(at, value);
            plain[at] = value;
        } else {
            ASSERT_EQ(order[at], plain[at]) << "step " << step;
        }
        // Sampled after each operation, so the bounds checked below hold for the state between
        // calls.
        mostDead = std::max(mostDead, order.deadCount());
        ASSERT_EQ(order.size(), plain.size());
        if (step % 1000 == 0) {
            ASSERT_EQ(order.toVector(), plain) << "step " << step;
            const std::size_t from = rng() % plain.size();
            std::size_t expected = from;
            order.forEach(
                [&](std::size_t i, std::uint32_t v) {
                    // An ASSERT in a lambda leaves only that call, and forEach goes on to the next
                    // element.
                    ASSERT_EQ(i, expected);
                    ASSERT_EQ(v, plain[i]);
                    ++expected;
                },
                from);
            // Catches a walk that stops early, which the checks inside the callback cannot notice.
            ASSERT_EQ(expected, plain.size());
        }
    }
    EXPECT_GT(mostDead, 1000u);  // the dead-entry path was taken, and compacted
    EXPECT_LT(mostDead, RowOrder::kMaxDead);
    EXPECT_EQ(order.toVector(), plain);
    order.retain([](std::uint32_t v) { return v % 2 == 0; });
    std::erase_if(plain, [](std::uint32_t v) { return v % 2 != 0; });
    // retain must leave no dead entries, however many the erasures before it had left.
    EXPECT_EQ(order.deadCount(), 0u);
    EXPECT_EQ(order.toVector(), plain);
}

TEST(IdSlotMapTest, BehavesLikeAHashMapAcrossItsTwoForms) {
    std::mt19937 rng(11);
    IdSlotMap map;
    std::unordered_map<std::uint32_t, std::uint32_t> plain;
    std::uint32_t next = 1;
    for (int step = 0; step < 20000; ++step) {
        const int op = static_cast<int>(rng() % 4);
        if (op <= 1) {
            // Mostly increasing IDs, then sparse ones far away (the hashed form).
            const std::uint32_t id = step < 10000 ? next++ : 1 + static_cast<std::uint32_t>(rng() % 4000000000u);
            map.set(id, static_cast<std::uint32_t>(step));
            plain[id] = static_cast<std::uint32_t>(step);
        } else if (op == 2 && !plain.empty()) {
            // The ID is copied out of the entry, because erasing from plain destroys the entry it
            // came from.
            const std::uint32_t id = std::next(plain.begin(), static_cast<std::ptrdiff_t>(rng() % plain.size()))->first;
            map.erase(id);
            plain.erase(id);
        } else {
            // Reaches from 1 to next + 10, so lookups hit live IDs, erased ones and a few the
            // counter has not handed out yet.
            const std::uint32_t id = 1 + static_cast<std::uint32_t>(rng() % (next + 10));
            auto it = plain.find(id);
            ASSERT_EQ(map.find(id), it == plain.end() ? IdSlotMap::kNone : it->second);
        }
        ASSERT_EQ(map.size(), plain.size());
    }
    // The random lookups stay near the counter and hardly ever meet the sparse IDs; this pass
    // looks up each one that is left.
    for (const auto& [id, slot] : plain) ASSERT_EQ(map.find(id), slot);
    map.clear();
    EXPECT_EQ(map.size(), 0u);
    EXPECT_FALSE(map.contains(1));
}

// The ID patterns a store makes, each checked against a plain map after
// every step, with the form the map must be in at the end: runs of IDs
// (a folder's rows added and removed again and again) keep it paged however
// large the IDs grow; scattered IDs turn it into a hash table.
TEST(IdSlotMapTest, KeepsRunsOfIDsPagedAndHashesScatteredOnes) {
    struct Case {
        const char* name;
        // Must make the same changes to both maps, since the loop at the end compares them entry
        // by entry.
        std::function<void(IdSlotMap&, std::unordered_map<std::uint32_t, std::uint32_t>&)> steps;
        bool hashed;
    };
    using Plain = std::unordered_map<std::uint32_t, std::uint32_t>;
    // Probes the neighbours of the ID just changed, the same place 1024 IDs on, and the ends of
    // the range. The sums are unsigned and may wrap: 0xFFFFFFF0 + 1024 gives 1008, still a valid
    // question to both maps.
    auto check = [](const IdSlotMap& map, const Plain& plain, std::uint32_t near) {
        ASSERT_EQ(map.size(), plain.size());
        for (std::uint32_t id : {near - 1, near, near + 1, near + 1024, 0u, 1u, 0xFFFFFFFFu}) {
            auto it = plain.find(id);
            ASSERT_EQ(map.find(id), it == plain.end() ? IdSlotMap::kNone : it->second) << id;
        }
    };
    auto set = [&](IdSlotMap& map, Plain& plain, std::uint32_t id, std::uint32_t slot) {
        map.set(id, slot);
        plain[id] = slot;
        check(map, plain, id);
    };
    auto erase = [&](IdSlotMap& map, Plain& plain, std::uint32_t id) {
        map.erase(id);
        plain.erase(id);
        check(map, plain, id);
    };
    const std::vector<Case> cases{
        {"a folder's run of rows removed and added 60 times",
         [&](IdSlotMap& map, Plain& plain) {
             // The counter never goes back, so the last ID is 303021 while only 3021 IDs are live
             // at the end: the first 21 and the last 3000.
             std::uint32_t next = 1;
             for (std::uint32_t k = 0; k < 21; ++k) set(map, plain, next++, k);
             for (int round = 0; round < 60; ++round) {
                 const std::uint32_t first = next;
                 for (std::uint32_t k = 0; k < 5000; ++k) set(map, plain, next++, 21 + k);
                 for (std::uint32_t id = first; id < next; ++id) erase(map, plain, id);
             }
             for (std::uint32_t k = 0; k < 3000; ++k) set(map, plain, next++, k);
         },
         false},
        {"a slot set again, IDs erased twice or never set",
         [&](IdSlotMap& map, Plain& plain) {
             for (std::uint32_t id = 1; id < 3000; ++id) set(map, plain, id, id);
             // Overwriting must not count an ID twice: ID 4 moves from slot 4 to 11 and the size
             // stays 2999.
             for (std::uint32_t id = 1; id < 3000; id += 3) set(map, plain, id, id + 7);
             for (std::uint32_t id = 1; id < 3000; id += 2) erase(map, plain, id);
             for (std::uint32_t id = 1; id < 3000; id += 2) erase(map, plain, id);
             // Erasing an ID far beyond those set must change neither the size nor the form.
             erase(map, plain, 5000000);
         },
         false},
        {"the last ID of each page left",
         [&](IdSlotMap& map, Plain& plain) {
             // Changes both maps directly, as a check after each of the 307199 insertions would
             // add seven lookups apiece.
             for (std::uint32_t id = 1; id < 300 * 1024; ++id) map.set(id, id), plain[id] = id;
             for (std::uint32_t id = 1; id < 300 * 1024; ++id) {
                 if (id % 1024 != 1023) map.erase(id), plain.erase(id);
             }
             check(map, plain, 1023);
             // The 300 survivors (1023, 2047, up to 307199) are joined by 300 IDs that each open a
             // page of their own, which leaves 600 entries at one per page.
             for (std::uint32_t k = 0; k < 300; ++k) set(map, plain, 400 * 1024 + 1024 * k, k);
         },
         true},
        {"IDs scattered over the 32 bits",
         [&](IdSlotMap& map, Plain& plain) {
             std::mt19937 rng(5);
             for (int k = 0; k < 4000; ++k) {
                 set(map, plain, 1 + static_cast<std::uint32_t>(rng() % 0xFFFFFFF0u), static_cast<std::uint32_t>(k));
             }
             // Takes one of the first seven entries in plain's own order; close to 3000 entries
             // remain at the end, so the step never runs past them.
             for (int k = 0; k < 1000; ++k) erase(map, plain, std::next(plain.begin(), k % 7)->first);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IdSlotMap map;
        Plain plain;
        c.steps(map, plain);
        for (const auto& [id, slot] : plain) ASSERT_EQ(map.find(id), slot);
        EXPECT_EQ(map.Hashed(), c.hashed);
        // Copied while the map is still full, in whichever form the case left it, so copying is
        // tested for both forms.
        const IdSlotMap copy = map;
        EXPECT_EQ(copy.size(), plain.size());
        for (const auto& [id, slot] : plain) ASSERT_EQ(copy.find(id), slot);
        map.clear();
        EXPECT_EQ(map.size(), 0u);
        // Clearing also brings a hashed map back to the paged form, which the last two cases put
        // to the test.
        EXPECT_FALSE(map.Hashed());
        EXPECT_EQ(copy.size(), plain.size());  // the copy owns its pages
    }
}

}  // namespace
