/*
 * Runs fw::AppendUtf8 over code points at the edges of the encoded lengths, of the surrogate range
 * and of Unicode itself, and compares the bytes it appends under the default rule and under
 * Utf8Unencodable::AsPugixml.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Utf8.h"

namespace {

using fw::Utf8Unencodable;

// Each number under both rules: scalar values alike, the others as the rule says.
TEST(Utf8, ScalarValuesAreEncodedAndTheRuleSaysWhatTheOthersBecome) {
    const struct {
        char32_t c;
        // A std::string and not a C string, because the row for 0 expects one NUL byte, at which a
        // C string would end.
        std::string replaced;
        std::string asPugixml;
    } cases[] = {
        {0x00, std::string(1, '\0'), std::string(1, '\0')},
        {0x41, "A", "A"},
        {0x7F, "\x7F", "\x7F"},
        {0x80, "\xC2\x80", "\xC2\x80"},
        {0x7FF, "\xDF\xBF", "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80", "\xE0\xA0\x80"},
        {0xD7FF, "\xED\x9F\xBF", "\xED\x9F\xBF"},
        {0xD800, "\xEF\xBF\xBD", "\xED\xA0\x80"},
        {0xDFFF, "\xEF\xBF\xBD", "\xED\xBF\xBF"},
        {0xE000, "\xEE\x80\x80", "\xEE\x80\x80"},
        {0xFFFF, "\xEF\xBF\xBF", "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
        {0x10FE41, "\xF4\x8F\xB9\x81", "\xF4\x8F\xB9\x81"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {0x110000, "\xEF\xBF\xBD", "\xF4\x90\x80\x80"},
        {0x7FFFFFFF, "\xEF\xBF\xBD", "\xFF\xBF\xBF\xBF"},
    };
    for (const auto& c : cases) {
        // The leading "<" shows that the bytes are appended and leave what the string already
        // holds.
        std::string replaced = "<";
        std::string asPugixml = "<";
        fw::AppendUtf8(replaced, c.c);
        fw::AppendUtf8(asPugixml, c.c, Utf8Unencodable::AsPugixml);
        EXPECT_EQ(replaced, "<" + c.replaced) << std::hex << static_cast<unsigned>(c.c);
        EXPECT_EQ(asPugixml, "<" + c.asPugixml) << std::hex << static_cast<unsigned>(c.c);
        // The two columns differ only in rows that are no scalar value, so their equality is the
        // expected answer: 0xD7FF has equal columns, 0xD800 has not.
        EXPECT_EQ(fw::IsUnicodeScalarValue(c.c), c.replaced == c.asPugixml) << std::hex << static_cast<unsigned>(c.c);
    }
}

}  // namespace
