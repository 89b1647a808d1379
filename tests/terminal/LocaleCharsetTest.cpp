// The character set of a locale that is not UTF-8, followed for a program's
// output and for the text typed, as xterm and Konsole follow it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/LocaleCharset.h"
#include "terminal/Screen.h"

namespace {

using terminal::LocaleCharset;
using terminal::Screen;

struct CharsetCase {
    const char* name;
    const char* codeset;
    std::string output;    // what the program writes, in the set
    std::string shown;     // the screen's first line (UTF-8)
    std::string typed;     // text typed (UTF-8)
    std::string sent;      // what the program reads
};

class LocaleCharsets : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(LocaleCharsets, DecodeTheOutputAndEncodeWhatIsTyped) {
    Screen screen(3, 40);
    screen.SetCharset(LocaleCharset::Named(GetParam().codeset));
    std::string sent;
    screen.SetOutput([&](std::string_view bytes) { sent.append(bytes); });
    // (In pieces: the set has no characters cut between writes.)
    for (const char c : GetParam().output) screen.Write(std::string(1, c));
    const std::string contents = screen.Contents();
    EXPECT_EQ(contents.substr(0, contents.find('\n')), GetParam().shown);
    screen.Paste(GetParam().typed);
    for (const char32_t c : std::u32string{U'\u00e9', U'\u20ac'}) screen.KeyChar(c, terminal::Modifiers::None);
    EXPECT_EQ(sent, GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocaleCharsets,
    ::testing::Values(
        // Latin-1: its bytes are its characters; its C1 controls (NEL, CSI)
        // are not executed; a character it lacks is typed as '?'.
        CharsetCase{"Latin1", "ISO-8859-1", "caf\xe9 \x85\x9b" "31mx\xff", "caf\xc3\xa9 31mx\xc3\xbf", "d\xc3\xa9j\xc3\xa0",
                    "d\xe9j\xe0\xe9?"},
        // Latin-9 has the euro sign where Latin-1 has the currency sign.
        CharsetCase{"Latin9", "ISO-8859-15", "5\xa4", "5\xe2\x82\xac", "\xe2\x82\xac", "\xa4\xe9\xa4"},
        // KOI8-R draws boxes where Latin-1 has its C1 controls.
        CharsetCase{"Koi8r", "KOI8-R", "\x80\xc1", "\xe2\x94\x80\xd0\xb0", "\xd0\xb0", "\xc1??"},
        // The C locale's ASCII: the other bytes as xterm reads them, Latin-1.
        CharsetCase{"Ascii", "ANSI_X3.4-1968", "caf\xe9", "caf\xc3\xa9", "\xc3\xa9", "\xe9\xe9?"}),
    [](const ::testing::TestParamInfo<CharsetCase>& info) { return std::string(info.param.name); });

// A shell's environment names its locale as the C library reads it: LC_ALL
// over LC_CTYPE over LANG, the C locale without them; a locale the system
// lacks by the set its name gives.
TEST(LocaleCharset, TheEnvironmentsLocaleGivesTheSet) {
    using Environment = std::vector<std::string>;
    const auto decoded = [](const Environment& environment) {
        const auto charset = LocaleCharset::OfEnvironment(environment);
        if (charset == nullptr) return std::string("UTF-8");
        std::string utf8;
        charset->Decode("\xa4", utf8);
        return utf8;
    };
    EXPECT_EQ(decoded({"LANG=fr_FR.ISO-8859-15@euro"}), "\xe2\x82\xac");
    EXPECT_EQ(decoded({"LC_CTYPE=fr_FR.ISO-8859-1", "LANG=fr_FR.ISO-8859-15"}), "\xc2\xa4");
    EXPECT_EQ(decoded({"LC_ALL=C.UTF-8", "LC_CTYPE=fr_FR.ISO-8859-1"}), "UTF-8");
    EXPECT_EQ(decoded({"LC_ALL=", "LANG=xx_YY.UTF-8"}), "UTF-8") << "a UTF-8 locale the system lacks";
    EXPECT_EQ(decoded({"HOME=/"}), "\xc2\xa4") << "the C locale";
}

// UTF-8 (and a set of more than one byte a character) is read as UTF-8, as
// before: no set is followed.
TEST(LocaleCharset, Utf8AndSetsOfSeveralBytesAreNotFollowed) {
    EXPECT_EQ(LocaleCharset::Named("UTF-8"), nullptr);
    EXPECT_EQ(LocaleCharset::Named("utf8"), nullptr);
    EXPECT_EQ(LocaleCharset::Named("EUC-JP"), nullptr);
    EXPECT_EQ(LocaleCharset::Named("no such set"), nullptr);
}

}  // namespace
