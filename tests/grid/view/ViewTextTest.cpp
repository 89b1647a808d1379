// Text for drawing: bytes in a named encoding read into a string.
#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

#include "grid/view/DataViewInternals.h"
#include "grid/view/GridRenderer.h"

using ZarvoDataView::Internal::DataViewInternals;

namespace {

TEST(ViewText, BytesAreReadInTheirEncodingOrByTheFallbacks) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* encoding;
        QString want;
    };
    const std::vector<Case> cases = {
        {"empty", "", "", QString()},
        {"emptyUtf8", "", "UTF-8", QString()},
        {"none", "abc", "", QStringLiteral("abc")},
        {"utf8", "Gr\xC3\xBC\xC3\x9F" "e", "utf-8", QString::fromUtf8("Grüße")},
        {"latin1", "caf\xE9", "ISO-8859-1", QString::fromUtf8("café")},
        {"latin2", "\xB9", "ISO-8859-2", QString::fromUtf8("š")},
        {"macRoman", "\x8A", "macintosh", QString::fromUtf8("ä")},
        {"utf16le", std::string("h\0i\0", 4), "UTF-16LE", QStringLiteral("hi")},
        {"utf16be", std::string("\0h\0i", 4), "UTF-16BE", QStringLiteral("hi")},
        {"utf32le", std::string("h\0\0\0", 4), "UTF-32LE", QStringLiteral("h")},
        {"unlisted", "\x80", "windows-1252", QString::fromUtf8("€")},
        {"ellipsis", "\xE2\x80\xA6", "UTF-8", QString(QChar(0x2026))},
        // Not ASCII: read as UTF-8.
        {"asciiFallsBackToUtf8", "\xC3\xA9", "US-ASCII", QString::fromUtf8("é")},
        // No encoding and not UTF-8 or ASCII: Mac OS Roman.
        {"noneFallsBackToMacRoman", "\x8A", "", QString::fromUtf8("ä")},
        // An odd count is no UTF-16: read as UTF-8.
        {"oddUtf16", "abc", "UTF-16LE", QStringLiteral("abc")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZarvoDataView::Internal::GridRenderer::stringToNSString(c.bytes, c.encoding), c.want);
    }
}

}  // namespace
