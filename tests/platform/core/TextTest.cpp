/*
 * Checks case-insensitive comparison, search and replacement, and slicing of UTF-8 strings, with
 * positions and lengths counted in code points rather than bytes. Fold is the yardstick: two
 * strings are equal when their folded forms are, and EqualsCI, CompareCI and CIHash have to agree
 * with that. Tables cover chosen cases, a sweep compares folding with Qt per code point, and a
 * seeded random test holds the functions against each other. Bytes that are not valid UTF-8 count
 * as one character each.
 */
#include <gtest/gtest.h>

#include <QChar>

#include <random>
#include <string>
#include <unordered_map>

#include "platform/core/Text.h"

namespace {

struct CaseCase {
    const char* a;
    const char* b;
    bool equal;
};

// Simple case folding: one code point to one code point.
TEST(Text, EqualsCIUsesSimpleCaseFolding) {
    const CaseCase cases[] = {
        {"ssh", "SSH", true},
        {"[FilePath]", "[filepath]", true},
        {"Ä", "ä", true},
        {"ÄÖÜ", "äöü", true},
        {"ẞ", "ß", true},              // capital sharp s folds to ß
        {"STRASSE", "straße", false},  // ß to "ss" would need full folding
        {"ΣΑΣ", "σας", true},          // final sigma folds to σ
        {"\u212A", "k", true},         // Kelvin sign
        {"İ", "i", false},             // dotted capital I has no simple folding
        {"", "", true},
        {"a", "", false},
        {"abc", "abd", false},
        {"日本", "日本", true},
        {"😀A", "😀a", true},
    };
    // Each pair is tried in both orders, so a comparison that folds just one of its arguments
    // fails here.
    for (const auto& c : cases) {
        EXPECT_EQ(fw::EqualsCI(c.a, c.b), c.equal) << c.a << " vs " << c.b;
        EXPECT_EQ(fw::EqualsCI(c.b, c.a), c.equal) << c.b << " vs " << c.a;
        EXPECT_EQ(fw::Fold(c.a) == fw::Fold(c.b), c.equal) << c.a << " vs " << c.b;
        // Hashes are compared for equal pairs alone, since unequal strings are allowed to collide.
        if (c.equal) {
            EXPECT_EQ(fw::CompareCI(c.a, c.b), 0);
            EXPECT_EQ(fw::CIHash()(c.a), fw::CIHash()(c.b));
        }
    }
    EXPECT_EQ(fw::Fold("STRASSE"), "strasse");
    EXPECT_EQ(fw::Fold("Straße"), "straße");
}

TEST(Text, FoldAgreesWithQtPerCodePoint) {
    // The comparisons fold code point by code point; Fold goes through
    // QString::toCaseFolded. They must agree everywhere.
    for (char32_t cp = 0; cp < 0x110000; cp += (cp < 0x3000 ? 1 : 97)) {
        // Surrogates have no valid UTF-8 form, so they cannot make the round trip through
        // FromQString. The loop itself takes every code point below U+3000 and every 97th from
        // there on.
        if (cp >= 0xD800 && cp < 0xE000) continue;
        const std::string s = fw::FromQString(QString::fromUcs4(&cp, 1));
        const char32_t folded = QChar::toCaseFolded(cp);
        const std::string expected = fw::FromQString(QString::fromUcs4(&folded, 1));
        ASSERT_EQ(fw::Fold(s), expected) << std::hex << static_cast<unsigned>(cp);
        ASSERT_TRUE(fw::EqualsCI(s, expected));
    }
}

TEST(Text, CompareCIOrdersByFoldedCodePoints) {
    EXPECT_LT(fw::CompareCI("apple", "Banana"), 0);
    EXPECT_GT(fw::CompareCI("banana", "APPLE"), 0);
    EXPECT_LT(fw::CompareCI("abc", "ABCD"), 0);  // a prefix comes first
    EXPECT_GT(fw::CompareCI("abcd", "ABC"), 0);
    // Folding leaves z at U+007A and ä at U+00E4, so z comes first, though a German dictionary
    // would put ä next to a.
    EXPECT_LT(fw::CompareCI("z", "ä"), 0);       // by code point, not by locale
    EXPECT_LT(fw::CompareCI("", "a"), 0);
    EXPECT_TRUE(fw::CILess()("a", "B"));
}

TEST(Text, StartsAndEndsWith) {
    EXPECT_TRUE(fw::StartsWithCI("Username: ", "username"));
    EXPECT_TRUE(fw::StartsWithCI("LOGIN:", "login"));
    EXPECT_FALSE(fw::StartsWithCI("log", "login"));
    EXPECT_TRUE(fw::StartsWithCI("anything", ""));
    EXPECT_TRUE(fw::EndsWithCI("Bitte Ä", "ä"));
    EXPECT_TRUE(fw::EndsWithCI("file.MQ3", ".mq3"));
    // A suffix longer than the text has to give false without reading before its start.
    EXPECT_FALSE(fw::EndsWithCI("mq3", ".mq3"));
}

TEST(Text, FindCICountsCharacters) {
    struct FindCase {
        const char* haystack;
        const char* needle;
        std::int64_t start;
        std::int64_t expected;
    };
    // An empty needle matches at the start position up to and including the length: in "abc",
    // start 3 gives 3 and start 4 gives -1. A negative start searches from 0.
    const FindCase cases[] = {
        {"ssh -p 22 Host", "HOST", 0, 10},
        {"abcabc", "BC", 0, 1},
        {"abcabc", "BC", 2, 4},
        {"abcabc", "BC", 5, -1},
        {"abc", "", 2, 2},
        {"abc", "", 3, 3},
        {"abc", "", 4, -1},
        {"abc", "x", 0, -1},
        {"abc", "a", -5, 0},
        {"Grüße aus Köln", "KÖLN", 0, 10},  // character positions, not bytes
        {"äää", "Ä", 1, 1},
        {"😀x😀X", "x", 2, 3},
        {"temp 300 \u212A", "k", 0, 9},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fw::FindCI(c.haystack, c.needle, c.start), c.expected)
            << c.haystack << " / " << c.needle << " from " << c.start;
    }
}

TEST(Text, ReplaceAllCI) {
    EXPECT_EQ(fw::ReplaceAllCI("open [FilePath] and [filepath]", "[filepath]", "/tmp/a b"),
              "open /tmp/a b and /tmp/a b");
    EXPECT_EQ(fw::ReplaceAllCI("aaaa", "AA", "b"), "bb");  // not overlapping
    EXPECT_EQ(fw::ReplaceAllCI("abc", "", "x"), "abc");
    // The second word stays because ß folds to itself and never to "ss".
    EXPECT_EQ(fw::ReplaceAllCI("Straße STRASSE", "straße", "road"), "road STRASSE");
    EXPECT_EQ(fw::ReplaceAllCI("ÄpfelÄ", "ä", "ae"), "aepfelae");
    EXPECT_EQ(fw::ReplaceAllCI("x\u212Ax", "K", "-"), "x-x");  // the Kelvin sign's three bytes go
    EXPECT_EQ(fw::ReplaceAllCI("abc", "abc", ""), "");
}

TEST(Text, LengthAndSlicesCountCodePoints) {
    const std::string s = "aä€😀b";  // 1, 2, 3, 4 and 1 bytes
    EXPECT_EQ(fw::Length(s), 5);
    EXPECT_EQ(fw::Length(""), 0);
    EXPECT_EQ(fw::Mid(s, 1, 3), "ä€😀");
    EXPECT_EQ(fw::Mid(s, 3), "😀b");
    EXPECT_EQ(fw::Mid(s, 10), "");
    // A negative start is moved to 0 and the count is kept, so one character comes back.
    EXPECT_EQ(fw::Mid(s, -2, 1), "a");
    EXPECT_EQ(fw::Mid(s, 4, 100), "b");
    EXPECT_EQ(fw::Left(s, 2), "aä");
    EXPECT_EQ(fw::Left(s, 0), "");
    EXPECT_EQ(fw::Left(s, -1), "");
    EXPECT_EQ(fw::Left(s, 99), s);
    EXPECT_EQ(fw::Right(s, 2), "😀b");
    EXPECT_EQ(fw::Right(s, 99), s);
    EXPECT_EQ(fw::Right(s, 0), "");
    // Three characters take 1 + 2 + 3 = 6 bytes. An index past the end gives the size in bytes.
    EXPECT_EQ(fw::ByteOffset(s, 3), 6u);
    EXPECT_EQ(fw::ByteOffset(s, 99), s.size());
}

TEST(Text, InvalidUtf8CountsEachBadByteAsOneCharacter) {
    // The literals are joined with + because a hex escape takes in all hex digits that follow, and
    // "b" is one. ED A0 80 would encode a surrogate and E2 82 is a cut-off sequence, so each of
    // their bytes counts alone.
    const std::string bad = std::string("a") + "\xC3" + "b" + "\x80\xFF" + "\xED\xA0\x80" + "\xE2\x82";
    // a, C3, b, 80, FF, ED, A0, 80, E2, 82
    EXPECT_FALSE(fw::IsValidUtf8(bad));
    EXPECT_TRUE(fw::IsValidUtf8("aä€😀"));
    EXPECT_FALSE(fw::IsValidUtf8("\xC0\xAF"));       // overlong
    EXPECT_FALSE(fw::IsValidUtf8("\xF4\x90\x80\x80"));  // above U+10FFFF
    EXPECT_EQ(fw::Length(bad), 10);
    EXPECT_EQ(fw::Mid(bad, 1, 2), "\xC3" "b");  // bytes come back unchanged
    EXPECT_EQ(fw::Right(bad, 2), "\xE2\x82");
    const QString q = fw::ToQString(bad);
    EXPECT_EQ(q.size(), 10);
    EXPECT_EQ(q[1], QChar(0xFFFD));
    // Fold writes U+FFFD as the three bytes EF BF BD, so it does not preserve bad bytes, whereas
    // Mid, Right and ReplaceAllCI do.
    EXPECT_EQ(fw::Fold("\xFF" "A"), "\xEF\xBF\xBD" "a");
    EXPECT_TRUE(fw::EqualsCI("\xFF", "\xFE"));  // both read as U+FFFD
    EXPECT_EQ(fw::FindCI(bad, "B", 0), 2);
    EXPECT_EQ(fw::ReplaceAllCI(bad, "B", "x"), std::string("a\xC3x\x80\xFF\xED\xA0\x80\xE2\x82"));
}

TEST(Text, QStringConversionsAndUtf16Positions) {
    const std::string s = "a😀bä";
    const QString q = fw::ToQString(s);
    EXPECT_EQ(q.size(), 5);  // the emoji takes two UTF-16 units
    EXPECT_EQ(fw::FromQString(q), s);
    struct PosCase {
        qsizetype utf16;
        std::int64_t character;
    };
    // Unit 2 is the second half of the emoji's surrogate pair and still maps to character 1.
    // Positions outside the text are clamped to 0 or to the length, 4.
    const PosCase toChar[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {99, 4}, {-3, 0}};
    for (const auto& c : toChar) EXPECT_EQ(fw::Utf16ToCharIndex(q, c.utf16), c.character) << c.utf16;
    // The fields keep their order, so {3, 2} reads as character 2 starting at unit 3, one further
    // on because of the emoji.
    const PosCase toUtf16[] = {{0, 0}, {1, 1}, {3, 2}, {4, 3}, {5, 4}, {5, 99}, {0, -1}};
    for (const auto& c : toUtf16) EXPECT_EQ(fw::CharToUtf16Index(q, c.character), c.utf16) << c.character;
}

TEST(Text, HashMapWithCaseInsensitiveKeys) {
    std::unordered_map<std::string, int, fw::CIHash, fw::CIEqual> map;
    map["Address"] = 1;
    map["ÄRGER"] = 2;
    EXPECT_EQ(map.count("ADDRESS"), 1u);
    // Looking up a string_view without building a std::string works only while both the hash and
    // the equality are transparent.
    EXPECT_EQ(map.find(std::string_view("ärger"))->second, 2);
    // This finds the entry stored under "Address" and overwrites its value, so the map still has
    // two entries.
    map["address"] = 3;
    EXPECT_EQ(map.size(), 2u);
}

TEST(Text, PropertyFoldDecidesEqualityCompareAndHash) {
    // The fixed seed makes a failing round repeat on the next run.
    std::mt19937 rng(12345);
    const char* pieces[] = {"a", "A", "ä", "Ä", "ß", "ẞ", "s", "S", "σ", "Σ", "ς", "\u212A", "k", "😀", "\xFF", "1", " "};
    auto randomText = [&] {
        std::string s;
        // At most four pieces are joined, which keeps equal pairs and empty strings frequent
        // enough to be tested.
        const int n = static_cast<int>(rng() % 5);
        for (int i = 0; i < n; ++i) s += pieces[rng() % std::size(pieces)];
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        const std::string a = randomText();
        const std::string b = randomText();
        const bool equal = fw::Fold(a) == fw::Fold(b);
        ASSERT_EQ(fw::EqualsCI(a, b), equal) << a << " / " << b;
        ASSERT_EQ(fw::CompareCI(a, b) == 0, equal);
        // Swapping the arguments must negate the exact result, not merely its sign.
        ASSERT_EQ(fw::CompareCI(a, b), -fw::CompareCI(b, a));
        if (equal) {
            ASSERT_EQ(fw::CIHash()(a), fw::CIHash()(b));
        }
        // Simple folding maps one code point to one, and a bad byte becomes a single U+FFFD, so
        // the length holds even where the byte count changes.
        ASSERT_EQ(fw::Length(fw::Fold(a)), fw::Length(a));
        ASSERT_EQ(fw::Mid(a, 0, 2) + fw::Mid(a, 2), a);
        // b starts at character Length(a) of the joined text, so the first match is there or
        // earlier; an empty b is found at 0.
        const std::int64_t at = fw::FindCI(a + b, b, 0);
        ASSERT_GE(at, 0);
        ASSERT_LE(at, fw::Length(a));
    }
}

}  // namespace
