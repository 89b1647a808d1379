// The columns the screen gives each character against those the C library
// counts (wcwidth in its UTF-8 locale, C.UTF-8), which line editors, ncurses
// and xterm count with.

#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>
#include <string_view>
#include <vector>

#include <locale.h>

#include "platform/core/Utf8.h"
#include "terminal/CharWidths.h"
#include "terminal/Screen.h"

namespace {

using terminal::CharKind;
using terminal::Screen;

// The C library's UTF-8 locale on this thread while it lives.
class InUtf8Locale {
public:
    InUtf8Locale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
        if (locale_ != static_cast<locale_t>(nullptr)) before_ = uselocale(locale_);
    }
    ~InUtf8Locale() {
        if (locale_ == static_cast<locale_t>(nullptr)) return;
        uselocale(before_);
        freelocale(locale_);
    }
    InUtf8Locale(const InUtf8Locale&) = delete;
    InUtf8Locale& operator=(const InUtf8Locale&) = delete;
    bool Usable() const { return locale_ != static_cast<locale_t>(nullptr); }

private:
    locale_t locale_;
    locale_t before_ = static_cast<locale_t>(nullptr);
};

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

std::string CodePoint(char32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, " U+%04X", static_cast<unsigned>(c));
    return name;
}

// The column the cursor is in after `c` is written after an 'a' at the
// start of a row: 1 + the columns `c` takes. A mark joins the 'a'.
int ColumnAfter(Screen& screen, char32_t c, bool& joined) {
    std::string bytes = "\x1b[Ha";
    fw::AppendUtf8(bytes, c);
    screen.Write(bytes);
    std::vector<terminal::CompactCell> scratch;
    const terminal::CompactCell first = screen.CellsOf(0, scratch)[0];
    joined = first.ch == U'a' && screen.MarksOf(first) == std::u32string_view(&c, 1);
    return screen.Cursor().col;
}

// Every character the C library knows (a printable one, or one it counts a
// width for) takes the columns it counts: two, one, or none (a mark joined
// to the character before).
TEST(CharWidths, EveryCharacterTheCLibraryKnowsTakesTheColumnsItCounts) {
    const InUtf8Locale utf8;
    ASSERT_TRUE(utf8.Usable()) << "no C.UTF-8 locale";
    Screen screen(2, 8);
    int known = 0;
    std::string differ;
    for (char32_t c = 0x20; c < 0x110000; ++c) {
        if ((c >= 0x7F && c < 0xA0) || IsSurrogate(c)) continue;
        const int width = wcwidth(static_cast<wchar_t>(c));
        if (!iswprint(static_cast<wint_t>(c)) && width < 0) continue;
        ++known;
        bool joined = false;
        const int col = ColumnAfter(screen, c, joined);
        if (col != 1 + width || (width == 0) != joined) {
            if (differ.size() < 400) differ += CodePoint(c) + "/" + std::to_string(width);
        }
    }
    EXPECT_EQ(differ, "");
    EXPECT_GT(known, 280000);  // (Unicode 15 in glibc 2.36)
}

// What the C library counts no width for: the C1 controls are no text (and
// are not executed), other characters (those not assigned yet, the
// noncharacters, the line and paragraph separators) take one cell, as xterm
// draws them.
TEST(CharWidths, CharactersTheCLibraryCountsNoWidthForAreControlsOrOneCell) {
    const InUtf8Locale utf8;
    ASSERT_TRUE(utf8.Usable()) << "no C.UTF-8 locale";
    int unknown = 0;
    std::string differ;
    for (char32_t c = 0x80; c < 0x110000; ++c) {
        if (IsSurrogate(c) || wcwidth(static_cast<wchar_t>(c)) >= 0 || iswprint(static_cast<wint_t>(c))) continue;
        ++unknown;
        const CharKind expected = c < 0xA0 ? CharKind::Other : CharKind::Narrow;
        if (terminal::KindOf(c) != expected && differ.size() < 400) {
            differ += CodePoint(c);
        }
    }
    EXPECT_EQ(differ, "");
    EXPECT_GT(unknown, 800000);
    Screen screen(2, 8);
    for (const char32_t c : {U'\u0378', U'\u2028', U'\u2029', U'\uFFFE', U'\U0001FFFF', U'\U000E0080'}) {
        bool joined = false;
        EXPECT_EQ(ColumnAfter(screen, c, joined), 2) << static_cast<unsigned>(c);
    }
    for (const char32_t c : {U'\u0080', U'\u0085', U'\u009F'}) {
        bool joined = false;
        EXPECT_EQ(ColumnAfter(screen, c, joined), 1) << static_cast<unsigned>(c);
        EXPECT_FALSE(joined);
    }
}

}  // namespace
