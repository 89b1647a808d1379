// One column's values by row slot: texts in the column's arena, every other
// value as a Variant, or a mark for a text the row owner has not given yet;
// replacing, clearing, rewriting the arena and copying.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid/store/ColumnValues.h"
#include "platform/core/Errors.h"

namespace {

using ZarvoDataView::Internal::store::ColumnValues;
using ZarvoDataView::Internal::store::TextArena;

// The value at a slot as a Variant (nil when none).
fw::Variant At(const ColumnValues& values, std::size_t slot) { return values.Find(slot).ToVariant(); }

TEST(ColumnValuesTest, TextsOfEveryLengthReadBackAsStored) {
    ColumnValues values;
    const std::vector<std::string> texts{"",
                                         "a",
                                         std::string(22, 'b'),
                                         std::string(23, 'c'),
                                         "Production web front end 17 (eu-west-1)",
                                         std::string(5000, 'd'),
                                         std::string(TextArena::kMaxText, 'e'),
                                         std::string(TextArena::kMaxText + 1, 'f')};
    for (std::size_t i = 0; i < texts.size(); ++i) values.Store(i * 5000, fw::Variant(texts[i]));
    EXPECT_EQ(values.Count(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const fw::Variant v = At(values, i * 5000);
        EXPECT_EQ(v.Type(), fw::VarType::String) << i;
        EXPECT_EQ(v.TextView(), texts[i]) << i;
        EXPECT_TRUE(values.Find(i * 5000).IsString()) << i;
        EXPECT_EQ(values.Find(i * 5000).TextView(), texts[i]) << i;
    }
    EXPECT_FALSE(values.Find(1));
    EXPECT_FALSE(values.Find(1'000'000));
}

TEST(ColumnValuesTest, AValueOfAnotherKindReplacesATextAndTheOtherWayRound) {
    ColumnValues values;
    values.Store(3, fw::Variant("a text longer than twenty-two bytes"));
    values.Store(3, fw::Variant(std::int64_t{42}));
    EXPECT_EQ(At(values, 3).Type(), fw::VarType::Int64);
    EXPECT_EQ(At(values, 3).AsInt64(), 42);
    EXPECT_FALSE(values.Find(3).IsString());
    values.StoreText(3, "back to text");
    EXPECT_EQ(At(values, 3).Type(), fw::VarType::String);
    EXPECT_EQ(At(values, 3).TextView(), "back to text");
    EXPECT_EQ(values.Count(), 1u);
    values.Store(3, fw::Variant());
    EXPECT_FALSE(values.Find(3));
    EXPECT_EQ(values.Count(), 0u);
    values.Clear(3);  // clearing an empty slot changes nothing
    EXPECT_EQ(values.Count(), 0u);
}

TEST(ColumnValuesTest, TextsReplacedManyTimesKeepTheLatestAfterTheArenaIsRewritten) {
    ColumnValues values;
    constexpr std::size_t kSlots = 3000;
    for (int round = 0; round < 20; ++round) {
        for (std::size_t slot = 0; slot < kSlots; ++slot) {
            values.StoreText(slot, "round " + std::to_string(round) + " slot " + std::to_string(slot) + " padding");
        }
        for (std::size_t slot = 0; slot < kSlots; slot += 2) values.Clear(slot);
    }
    EXPECT_EQ(values.Count(), kSlots / 2);
    for (std::size_t slot = 1; slot < kSlots; slot += 2) {
        EXPECT_EQ(values.Find(slot).TextView(), "round 19 slot " + std::to_string(slot) + " padding") << slot;
    }
}

// The slots marked unread for field 0, 1 and 2 in turn: slot s for field s % 3.
void MarkEveryThird(ColumnValues& values, std::size_t count) {
    for (std::size_t field = 0; field < 3; ++field) {
        std::vector<std::uint32_t> marked;
        for (std::size_t slot = field; slot < count; slot += 3) marked.push_back(static_cast<std::uint32_t>(slot));
        values.MarkUnread(marked, field);
    }
}

// A slot marked unread holds a value but no text until one is read in; a
// text, another value or a clear replaces the mark, a rewrite of the arena
// and a copy keep it.
TEST(ColumnValuesTest, AnUnreadMarkStaysUntilItsTextIsReadInOrReplaced) {
    ColumnValues values;
    constexpr std::size_t kSlots = 3000;
    MarkEveryThird(values, kSlots);
    EXPECT_EQ(values.Count(), kSlots);
    EXPECT_EQ(values.UnreadCount(), kSlots);
    EXPECT_FALSE(values.Find(7));
    EXPECT_EQ(values.UnreadField(7), 1);
    EXPECT_EQ(values.UnreadField(kSlots), -1);
    values.StoreText(0, "text");
    values.Store(1, fw::Variant(std::int64_t{5}));
    values.Clear(2);
    values.StoreReadIn(3, "read in");
    values.StoreReadIn(4, std::string(TextArena::kMaxText + 1, 'x'));
    EXPECT_EQ(values.UnreadCount(), kSlots - 5);
    EXPECT_EQ(values.Count(), kSlots - 1);
    EXPECT_EQ(At(values, 0).ToString(), "text");
    EXPECT_EQ(At(values, 1).ToString(), "5");
    EXPECT_EQ(values.UnreadField(2), -1);
    EXPECT_EQ(At(values, 3).ToString(), "read in");
    EXPECT_EQ(values.Find(4).TextView().size(), TextArena::kMaxText + 1);
    // Texts dropped until the arena is rewritten: the marks stay.
    for (int round = 0; round < 40; ++round) values.StoreText(0, std::string(4096, static_cast<char>('a' + round % 26)));
    const ColumnValues copy = values;
    for (const ColumnValues* kept : {static_cast<const ColumnValues*>(&values), &copy}) {
        EXPECT_EQ(kept->UnreadCount(), kSlots - 5);
        EXPECT_EQ(kept->UnreadField(kSlots - 1), static_cast<std::int64_t>((kSlots - 1) % 3));
        EXPECT_EQ(kept->Find(3).TextView(), "read in");
    }
    std::vector<std::size_t> listed;
    values.ForEachUnread([&](std::size_t slot, std::size_t field) {
        EXPECT_EQ(field, slot % 3);
        listed.push_back(slot);
        values.StoreReadIn(slot, "slot " + std::to_string(slot));
    });
    EXPECT_EQ(listed.size(), kSlots - 5);
    EXPECT_EQ(listed.front(), 5u);
    EXPECT_EQ(values.UnreadCount(), 0u);
    EXPECT_EQ(At(values, kSlots - 1).ToString(), "slot " + std::to_string(kSlots - 1));
}

// A mark takes the place of what its slot held, a text, a long text, a
// value or an earlier mark, and each slot is counted once.
TEST(ColumnValuesTest, AnUnreadMarkReplacesWhatItsSlotHeld) {
    ColumnValues values;
    values.StoreText(0, "short");
    values.Store(1, fw::Variant(std::string(TextArena::kMaxText + 1, 'x')));
    values.Store(2, fw::Variant(std::int64_t{7}));
    MarkEveryThird(values, 3);
    values.MarkUnread({0, 3}, 2);
    EXPECT_EQ(values.Count(), 4u);
    EXPECT_EQ(values.UnreadCount(), 4u);
    for (const std::uint32_t slot : {0u, 1u, 2u, 3u}) EXPECT_FALSE(values.Find(slot)) << slot;
    EXPECT_EQ(values.UnreadField(0), 2);
    EXPECT_EQ(values.UnreadField(1), 1);
    EXPECT_EQ(values.UnreadField(2), 2);
    EXPECT_EQ(values.UnreadField(3), 2);
    EXPECT_THROW(values.MarkUnread({4}, TextArena::kMaxBlock), fw::OutOfBoundsException);
    EXPECT_EQ(values.UnreadField(4), -1);
    values.Clear(1);
    EXPECT_EQ(values.Count(), 3u);
    EXPECT_EQ(values.UnreadCount(), 3u);
}

TEST(ColumnValuesTest, ACopyKeepsItsOwnTexts) {
    ColumnValues values;
    values.StoreText(0, "the first text, long enough for the heap");
    values.Store(1, fw::Variant(2.5));
    ColumnValues copy = values;
    values.StoreText(0, "changed");
    values.Clear(1);
    EXPECT_EQ(copy.Find(0).TextView(), "the first text, long enough for the heap");
    EXPECT_EQ(At(copy, 1).AsDouble(), 2.5);
    EXPECT_EQ(copy.Count(), 2u);
    EXPECT_EQ(values.Find(0).TextView(), "changed");
}

// A column let go keeps its large blocks for the next column that grows: the
// next column takes them back (their old bytes never show) and the kept
// blocks go back to the system on request.
TEST(ColumnValuesTest, TheLargeBlocksOfAColumnLetGoServeTheNextColumn) {
    TextArena::ReleaseSpareBlocks();
    constexpr std::size_t kSlots = 40000;
    const auto text = [](std::size_t slot, const char* prefix) {
        return std::string(prefix) + " row " + std::to_string(slot) + " of a column long enough for large blocks";
    };
    {
        ColumnValues first;
        for (std::size_t slot = 0; slot < kSlots; ++slot) first.StoreText(slot, text(slot, "first"));
        EXPECT_EQ(TextArena::SpareBytes(), 0u);
    }
    const std::size_t kept = TextArena::SpareBytes();
    EXPECT_GE(kept, TextArena::kMaxBlock);
    EXPECT_LE(kept, TextArena::kMaxSpareBytes);

    ColumnValues second;
    for (std::size_t slot = 0; slot < kSlots; ++slot) second.StoreText(slot, text(slot, "second"));
    EXPECT_LT(TextArena::SpareBytes(), kept);
    for (std::size_t slot = 0; slot < kSlots; slot += 997) EXPECT_EQ(second.Find(slot).TextView(), text(slot, "second"));

    ColumnValues copy = second;
    second = ColumnValues();
    EXPECT_GT(TextArena::SpareBytes(), 0u);
    TextArena::ReleaseSpareBlocks();
    EXPECT_EQ(TextArena::SpareBytes(), 0u);
    EXPECT_EQ(copy.Find(kSlots - 1).TextView(), text(kSlots - 1, "second"));
}

}  // namespace
