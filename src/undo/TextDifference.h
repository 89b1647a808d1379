#pragma once
// The changed span between two versions of a text (UTF-8).
//
// GetTextDifference(previous, current) gives one span as a Dictionary:
// ChangeStart (characters before it, the same in both texts), ChangeLength
// (characters of the current text it covers) and ChangeText (the previous
// text's span, nil when empty); nil when the texts are equal. Replacing
// ChangeLength characters of the current text at ChangeStart by ChangeText
// gives the previous text back.
//
// The common beginning and end are found on the bytes by halving
// (GetChangeStart, GetChangeEnd) and then moved back to whole characters, so
// an edit inside a character of several bytes (é to è share their first
// byte) covers the whole character and the span is always valid text. The
// searches keep their shortcut for a shorter text that is the tail of the
// longer one: the span is then placed at the very beginning.
//
// Positions count characters (code points), as everywhere in fw::Text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Dictionary.h"

namespace MorvaneInternals {

using Block = std::optional<std::string_view>;

fw::DictionaryRef GetTextDifference(std::string_view previous, std::string_view current);
// Leading bytes shared by a and b; -1 when they are equal or one is absent.
std::int64_t GetChangeStart(Block a, Block b);
// Trailing bytes shared by a and b; -1 when equal, 0 when one is absent.
std::int64_t GetChangeEnd(Block a, Block b);

// The text with the span of a text change (ChangeStart, ChangeLength,
// ChangeText) replaced; unchanged when the record lacks one of the keys.
std::string SetStringByDictionary(const fw::DictionaryRef& record, std::string_view text);

}  // namespace MorvaneInternals
