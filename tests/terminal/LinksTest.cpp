// Links found in a line of output: where each starts and ends, which
// schemes may be opened.

#include <gtest/gtest.h>

#include <string>

#include "terminal/Links.h"

namespace {

using terminal::LinkAt;

struct LinkCase {
    const char* name;
    std::u32string line;
    int col;
    std::string url;  // empty: no link there
    int from = 0;
    int to = 0;
};

class Links : public ::testing::TestWithParam<LinkCase> {};

TEST_P(Links, AreFoundWhereTheyStandAndOnlyForOpenableSchemes) {
    const LinkCase& c = GetParam();
    const auto link = LinkAt(c.line, c.col);
    if (c.url.empty()) {
        EXPECT_FALSE(link.has_value()) << link->url.toString().toStdString();
        return;
    }
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->url.toString().toStdString(), c.url);
    EXPECT_EQ(link->from, c.from);
    EXPECT_EQ(link->to, c.to);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Links,
    ::testing::Values(
        LinkCase{"Https", U"see https://example.org/a?b=1 now", 10, "https://example.org/a?b=1", 4, 29},
        LinkCase{"AtItsFirstColumn", U"see https://example.org/ now", 4, "https://example.org/", 4, 24},
        LinkCase{"BesideIt", U"see https://example.org/ now", 3, ""},
        LinkCase{"Http", U"http://host:8080/x", 0, "http://host:8080/x", 0, 18},
        LinkCase{"Ftp", U"(ftp://files.example.org/pub)", 5, "ftp://files.example.org/pub", 1, 28},
        LinkCase{"Mailto", U"write to mailto:joe@example.org.", 12, "mailto:joe@example.org", 9, 31},
        LinkCase{"SchemeInCapitals", U"HTTPS://EXAMPLE.ORG", 2, "https://example.org", 0, 19},
        LinkCase{"SentenceEnd", U"at https://example.org/x, then", 5, "https://example.org/x", 3, 24},
        LinkCase{"OwnBrackets", U"https://en.example.org/wiki/A_(b)", 3, "https://en.example.org/wiki/A_(b)", 0, 33},
        LinkCase{"QuotedEnds", U"\"https://example.org/q\"", 4, "https://example.org/q", 1, 22},
        LinkCase{"BlankCellsEnd", std::u32string(U"https://a.example") + char32_t(0) + U"x", 3, "https://a.example",
                 0, 17},
        LinkCase{"JavaScript", U"javascript:alert(1)", 3, ""},
        LinkCase{"File", U"file:///etc/passwd", 3, ""},
        LinkCase{"SchemeAlone", U"https:// x", 2, ""},
        LinkCase{"NoHost", U"http:///path", 3, ""},
        LinkCase{"InsideAWord", U"xhttps://example.org", 5, "https://example.org", 1, 20},
        LinkCase{"OutOfTheLine", U"https://example.org", 40, ""}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

}  // namespace
