/*
 * Checks the plain text difference that undo records are made from. GetTextDifference compares a
 * previous and a current text and returns the span of the current one to replace, together with
 * the old characters that belong there; SetStringByDictionary carries out that replacement and so
 * gives back the previous text. A table fixes exact records, two tests probe the searches and the
 * splice on their own, and a randomised test runs the round trip both ways. Positions and lengths
 * are in characters although the strings are UTF-8.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/core/Text.h"
#include "undo/TextDifference.h"

namespace {

using MorvaneInternals::GetChangeEnd;
using MorvaneInternals::GetChangeStart;
using MorvaneInternals::GetTextDifference;
using MorvaneInternals::SetStringByDictionary;

// start and length refer to the current text, while text comes from the previous one.
struct DiffCase {
    const char* previous;
    const char* current;
    std::int64_t start;
    std::int64_t length;
    const char* text;  // nullptr: ChangeText is nil
};

TEST(TextDifference, Table) {
    // For "abc" to "aXc" the record says: replace one character at 1 with "b". For "hello brave
    // new world" the ten characters "brave new " from 6 are to go and nothing replaces them, so
    // the text is nil. é and è share their first UTF-8 byte, so a comparison by bytes alone would
    // begin the change inside a character.
    const DiffCase cases[] = {
        {"abc", "abXc", 2, 1, nullptr},
        {"abXc", "abc", 2, 0, "X"},
        {"abc", "aXc", 1, 1, "b"},
        {"ab", "abc", 2, 1, nullptr},
        {"bc", "abc", 0, 1, nullptr},
        {"aab", "ab", 0, 0, "a"},  // the shorter text is the longer's tail: placed at the start
        {"ab", "aab", 0, 1, nullptr},
        {"hello world", "hello brave new world", 6, 10, nullptr},
        {"xyz", "abc", 0, 3, "xyz"},
        {"", "abc", 0, 3, nullptr},
        {"abc", "", 0, 0, "abc"},
        {"é", "éa", 1, 1, nullptr},
        {"abc", "ABC", 0, 3, "abc"},
        // Characters of several bytes that share leading or trailing bytes
        // are taken whole.
        {"é", "è", 0, 1, "é"},
        {"xéy", "xèy", 1, 1, "é"},
        {"a😀b", "a😁b", 1, 1, "😀"},
        {"日本", "日木", 1, 1, "本"},
        {"ab😀", "ab", 2, 0, "😀"},
        {"😀x", "😁x", 0, 1, "😀"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.previous) + " -> " + c.current);
        auto d = GetTextDifference(c.previous, c.current);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Value("ChangeStart").AsInt64(), c.start);
        EXPECT_EQ(d->Value("ChangeLength").AsInt64(), c.length);
        // Nil is tested apart from the string comparison, so an empty string in its place would
        // fail the case.
        if (c.text == nullptr) {
            EXPECT_TRUE(d->Value("ChangeText").IsNil());
        } else {
            EXPECT_EQ(d->Value("ChangeText").ToString(), c.text);
        }
        EXPECT_EQ(SetStringByDictionary(d, c.current), c.previous);
    }
    // Equal texts have no record at all, so callers must check for null before reading one.
    EXPECT_EQ(GetTextDifference("same", "same"), nullptr);
    EXPECT_EQ(GetTextDifference("", ""), nullptr);
}

TEST(TextDifference, Searches) {
    // -1 means that no change was found; an absent text gives -1 here but 0 from GetChangeEnd.
    EXPECT_EQ(GetChangeStart("abc", "abc"), -1);
    EXPECT_EQ(GetChangeStart(std::nullopt, "abc"), -1);
    EXPECT_EQ(GetChangeStart("", "abc"), 0);
    EXPECT_EQ(GetChangeStart("ab", "abc"), 2);
    EXPECT_EQ(GetChangeStart("aab", "ab"), 0);
    EXPECT_EQ(GetChangeStart("abcdefgh", "abcdXfgh"), 4);
    EXPECT_EQ(GetChangeStart("abcdefghijk", "abcdefghiXk"), 9);
    EXPECT_EQ(GetChangeEnd("abc", "abc"), -1);
    EXPECT_EQ(GetChangeEnd(std::nullopt, "abc"), 0);
    // The result counts equal characters at the end: "xbc" and "ybc" share "bc", hence 2. "abab"
    // against "ab" gives 0 although the tails agree, because the shorter text is also the
    // beginning of the longer.
    EXPECT_EQ(GetChangeEnd("c", "Xc"), 1);
    EXPECT_EQ(GetChangeEnd("ab", "abc"), 0);
    EXPECT_EQ(GetChangeEnd("abab", "ab"), 0);
    EXPECT_EQ(GetChangeEnd("xbc", "ybc"), 2);
    EXPECT_EQ(GetChangeEnd("Xbcdefghijk", "Ybcdefghijk"), 10);
}

TEST(TextDifference, SplicesByCharacters) {
    auto rec = [](std::int64_t start, std::int64_t length, fw::Variant text) {
        auto d = std::make_shared<fw::Dictionary>();
        d->Set("ChangeStart", start);
        d->Set("ChangeLength", length);
        d->Set("ChangeText", text);
        return d;
    };
    EXPECT_EQ(SetStringByDictionary(rec(6, 5, "there"), "Hello world"), "Hello there");
    EXPECT_EQ(SetStringByDictionary(rec(1, 1, "e"), "héllo"), "hello");
    // A start beyond the end is no error: 10 in a text of three characters appends.
    EXPECT_EQ(SetStringByDictionary(rec(10, 0, "x"), "abc"), "abcx");
    // A record lacking the ChangeText key leaves the text alone. That differs from a key holding
    // nil, which deletes the span, as the table's insertions show.
    auto noText = std::make_shared<fw::Dictionary>();
    noText->Set("ChangeStart", std::int64_t{0});
    noText->Set("ChangeLength", std::int64_t{1});
    EXPECT_EQ(SetStringByDictionary(noText, "abc"), "abc");
}

// Random edits of texts in several scripts with emoji: the record restores
// the previous text, the record of the way back restores the current one,
// and every span is whole characters.
TEST(TextDifference, RoundTripProperty) {
    // Neighbours such as é and è or the two faces share leading bytes. The combining accent and
    // the skin tone are characters of their own here, so an edit may part them from their base.
    const std::vector<std::string> alphabet = {"a", "b", "c", " ", "é", "è", "ß", "д", "ж", "中", "文",
                                               "日", "😀", "😁", "👍", "🏽", "\u0301", "\r"};
    // The fixed seed makes a failing round come back on the next run with the same standard
    // library.
    std::mt19937 rng(20261217);
    // n must be at least 1, as n - 1 would wrap around for 0; hence the + 1 where a size may be
    // zero.
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    // One string per character, so the edits below cannot split a character.
    auto randomText = [&](std::size_t maxLen) {
        std::vector<std::string> chars;
        const std::size_t n = pick(maxLen + 1);
        for (std::size_t i = 0; i < n; ++i) chars.push_back(alphabet[pick(alphabet.size())]);
        return chars;
    };
    auto join = [](const std::vector<std::string>& chars) {
        std::string s;
        for (const auto& c : chars) s += c;
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::string> before = randomText(12);
        std::vector<std::string> after = before;
        const int edits = 1 + static_cast<int>(pick(3));
        for (int e = 0; e < edits; ++e) {
            // at may equal the size, which is valid for inserting at the end; erasing and
            // replacing then do nothing.
            const std::size_t at = pick(after.size() + 1);
            switch (pick(3)) {
                case 0: after.insert(after.begin() + static_cast<std::ptrdiff_t>(at), alphabet[pick(alphabet.size())]); break;
                case 1:
                    if (at < after.size()) after.erase(after.begin() + static_cast<std::ptrdiff_t>(at));
                    break;
                default:
                    if (at < after.size()) after[at] = alphabet[pick(alphabet.size())];
                    break;
            }
        }
        const std::string previous = join(before), current = join(after);
        SCOPED_TRACE(previous + " -> " + current);
        auto back = GetTextDifference(previous, current);
        // Edits can cancel out or change nothing, and then no record is expected.
        if (previous == current) {
            EXPECT_EQ(back, nullptr);
            continue;
        }
        ASSERT_NE(back, nullptr);
        // A span cut inside a character would leave stray bytes in ChangeText.
        EXPECT_TRUE(fw::IsValidUtf8(back->Value("ChangeText").ToString()));
        const std::string restored = SetStringByDictionary(back, current);
        ASSERT_EQ(restored, previous);
        // With the arguments swapped, the record leads from the restored text to the current one,
        // as a redo would.
        auto forth = GetTextDifference(current, restored);
        ASSERT_NE(forth, nullptr);
        EXPECT_EQ(SetStringByDictionary(forth, restored), current);
    }
}

}  // namespace
