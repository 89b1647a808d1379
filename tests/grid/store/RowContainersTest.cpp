// The row-order gap buffer and the ID-to-slot map against plain containers.

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

#include "grid/store/IdSlotMap.h"
#include "grid/store/RowOrder.h"

namespace {

using ZarvoDataView::Internal::IdSlotMap;
using ZarvoDataView::Internal::RowOrder;

TEST(RowOrderTest, BehavesLikeAVector) {
    std::mt19937 rng(7);
    RowOrder order;
    std::vector<std::uint32_t> plain;
    for (int step = 0; step < 5000; ++step) {
        const int op = static_cast<int>(rng() % 7);
        const std::size_t at = plain.empty() ? 0 : rng() % (plain.size() + 1);
        const auto value = static_cast<std::uint32_t>(rng() % 1000);
        if (op <= 1) {
            order.insert(at, value);
            plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(at), value);
        } else if (op == 2 && !plain.empty()) {
            const std::size_t i = at % plain.size();
            order.erase(i);
            plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (op == 3) {
            const std::uint32_t block[3] = {value, value + 1, value + 2};
            order.insert(at, block, 3);
            plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(at), block, block + 3);
        } else if (op == 4) {
            order.retain([&](std::uint32_t v) { return v % 13 != value % 13; });
            std::erase_if(plain, [&](std::uint32_t v) { return v % 13 == value % 13; });
        } else if (op == 5 && !plain.empty()) {
            const std::size_t i = at % plain.size();
            order.set(i, value);
            plain[i] = value;
        } else if (op == 6 && step % 50 == 0) {
            order.resize(plain.size() / 2, 9);
            plain.resize(plain.size() / 2, 9);
        }
        ASSERT_EQ(order.size(), plain.size());
        if (step % 97 == 0) {
            ASSERT_EQ(order.toVector(), plain);
        }
    }
    std::vector<std::uint32_t> seen;
    order.forEach([&](std::size_t i, std::uint32_t v) {
        EXPECT_EQ(i, seen.size());
        seen.push_back(v);
    });
    EXPECT_EQ(seen, plain);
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
            const std::uint32_t id = std::next(plain.begin(), static_cast<std::ptrdiff_t>(rng() % plain.size()))->first;
            map.erase(id);
            plain.erase(id);
        } else {
            const std::uint32_t id = 1 + static_cast<std::uint32_t>(rng() % (next + 10));
            auto it = plain.find(id);
            ASSERT_EQ(map.find(id), it == plain.end() ? IdSlotMap::kNone : it->second);
        }
        ASSERT_EQ(map.size(), plain.size());
    }
    for (const auto& [id, slot] : plain) ASSERT_EQ(map.find(id), slot);
    map.clear();
    EXPECT_EQ(map.size(), 0u);
    EXPECT_FALSE(map.contains(1));
}

}  // namespace
