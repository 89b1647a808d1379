#pragma once
// The one UTF-8 encoder of the application.
//
// A Unicode scalar value (U+0000 … U+D7FF, U+E000 … U+10FFFF) is written as
// its UTF-8 bytes. A number that is none (a surrogate, or above U+10FFFF) has
// no UTF-8 form; the caller says what is written for it:
// - Utf8Unencodable::Replacement writes U+FFFD REPLACEMENT CHARACTER: text
//   that is shown or sent on stays well-formed UTF-8 (the Terminal's screen
//   and glyphs, the text of a script request).
// - Utf8Unencodable::AsPugixml writes the bytes pugixml's reader makes of a
//   character reference to such a number: its bits in UTF-8's pattern, three
//   bytes for a surrogate and four for anything above U+FFFF, bits above the
//   twenty-first cut. Only the XML pull reader uses it, for the references it
//   must read exactly as the pugixml document reader beside it does
//   (XmlPullReader.h says which it leaves to that reader instead).

#include <cstdint>
#include <string>

namespace fw {

// Whether `c` is a Unicode scalar value.
constexpr bool IsUnicodeScalarValue(char32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }

enum class Utf8Unencodable { Replacement, AsPugixml };

inline void AppendUtf8(std::string& out, char32_t c, Utf8Unencodable unencodable = Utf8Unencodable::Replacement) {
    if (unencodable == Utf8Unencodable::Replacement && !IsUnicodeScalarValue(c)) c = 0xFFFD;
    const auto byte = [](char32_t bits) { return static_cast<char>(static_cast<std::uint8_t>(bits)); };
    if (c < 0x80) {
        out.push_back(byte(c));
    } else if (c < 0x800) {
        out.push_back(byte(0xC0 | (c >> 6)));
        out.push_back(byte(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(byte(0xE0 | (c >> 12)));
        out.push_back(byte(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(byte(0x80 | (c & 0x3F)));
    } else {
        out.push_back(byte(0xF0 | (c >> 18)));
        out.push_back(byte(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(byte(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(byte(0x80 | (c & 0x3F)));
    }
}

}  // namespace fw
