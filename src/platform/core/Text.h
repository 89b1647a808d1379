#pragma once
// Text rules of the whole application.
//
// Text is std::string holding UTF-8. Every position and length here counts
// characters (Unicode code points), never bytes, and is 0-based: the first
// character is at 0. (The framework's 1-based Mid(s, p, n) is Mid(s, p - 1, n).)
//
// Letter case: there is one case-insensitive rule for the whole application,
// Unicode simple case folding as QString::toCaseFolded applies it. Each code
// point folds to exactly one code point, so "Ä" matches "ä", "Σ" matches both
// "σ" and "ς", and the Kelvin sign matches "k"; but "ß" does not match "ss"
// (that would need full folding), so "STRASSE" and "straße" differ, while the
// capital sharp s "ẞ" matches "ß". Comparisons never depend on the user's
// locale. Pure ASCII text takes a fast path with the same result.
//
// Invalid UTF-8 never fails: every byte that does not belong to a well-formed
// sequence (stray continuation bytes, truncated or overlong sequences,
// encoded surrogates, values above U+10FFFF) counts as one character of its
// own, U+FFFD. Mid, Left, Right and ReplaceAllCI hand such bytes back
// unchanged; Fold, ToQString and the comparisons see U+FFFD in their place
// (so two different stray bytes compare equal).

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fw {

// The case-folded form of `s`: equal folded forms mean equal text under the
// case-insensitive rule. Invalid bytes become U+FFFD.
std::string Fold(std::string_view s);

// Equality ignoring letter case: EqualsCI(a, b) == (Fold(a) == Fold(b)).
bool EqualsCI(std::string_view a, std::string_view b) noexcept;

// Order ignoring letter case: the folded code points compared one by one by
// their numbers, a text before every longer text it begins. <0, 0 or >0.
// This is a stable, locale-independent order, not a linguistic collation.
int CompareCI(std::string_view a, std::string_view b) noexcept;

// Whether `s` begins (ends) with `piece`, ignoring letter case.
bool StartsWithCI(std::string_view s, std::string_view piece) noexcept;
bool EndsWithCI(std::string_view s, std::string_view piece) noexcept;

// The character position of the first occurrence of `needle` in `haystack`
// at or after character `startChar`, ignoring letter case; -1 when there is
// none. A negative start counts as 0. An empty needle is found at `startChar`
// when that is at most Length(haystack).
std::int64_t FindCI(std::string_view haystack, std::string_view needle, std::int64_t startChar = 0);

// `s` with every occurrence of `from` (ignoring letter case, found from left
// to right, not overlapping) replaced by `to`. An empty `from` changes nothing.
std::string ReplaceAllCI(std::string_view s, std::string_view from, std::string_view to);

// The number of characters of `s`.
std::int64_t Length(std::string_view s) noexcept;

// `count` characters from character `start` (a negative count: to the end).
// Positions outside the text are clipped; a negative start counts as 0.
std::string Mid(std::string_view s, std::int64_t start, std::int64_t count = -1);
// The first (last) `count` characters; a negative count gives "".
std::string Left(std::string_view s, std::int64_t count);
std::string Right(std::string_view s, std::int64_t count);

// Byte offset of character `charIndex` of `s` (clipped to 0 .. s.size()).
std::size_t ByteOffset(std::string_view s, std::int64_t charIndex) noexcept;

// Whether `s` is well-formed UTF-8.
bool IsValidUtf8(std::string_view s) noexcept;

// Conversions to and from Qt's UTF-16 text. ToQString turns each invalid byte
// into one U+FFFD, so character positions agree on both sides.
QString ToQString(std::string_view s);
std::string FromQString(const QString& s);

// A QString counts UTF-16 units; a character above U+FFFF takes two of them.
// Utf16ToCharIndex: the index of the character that holds UTF-16 position
// `utf16Pos` (a position between the two halves of a pair gives that pair's
// character); positions are clipped to 0 .. s.size().
std::int64_t Utf16ToCharIndex(const QString& s, qsizetype utf16Pos);
// CharToUtf16Index: the UTF-16 position where character `charIndex` begins,
// clipped to 0 .. s.size().
qsizetype CharToUtf16Index(const QString& s, std::int64_t charIndex);

// Hash and equality of text keys under the case-insensitive rule, for
// std::unordered_map<std::string, T, CIHash, CIEqual>. Both accept
// std::string_view for lookups without a copy.
struct CIHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept;
};
struct CIEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return EqualsCI(a, b); }
};
// Order for std::map and sorting.
struct CILess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return CompareCI(a, b) < 0; }
};

}  // namespace fw
