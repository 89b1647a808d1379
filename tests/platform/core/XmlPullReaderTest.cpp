// The pull reader reads a stream a piece at a time as it reads the whole
// text: the same elements and texts, or the same refusal, whatever the
// pieces' size (down to one byte, so every name, reference, comment and
// section is cut somewhere).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/XmlPullReader.h"

namespace {

using fw::XmlPullReader;

// The elements below the current level, with their texts, as one line.
void Dump(XmlPullReader& reader, std::string& out) {
    std::string text;
    while (reader.NextChildElement(&text)) {
        out += "[" + text + "]<" + std::string(reader.Name()) + (reader.Empty() ? "/>" : ">");
        text.clear();
        reader.Enter();
        Dump(reader, out);
    }
    out += "[" + text + "]</>";
}

std::string Outcome(XmlPullReader reader) {
    std::string out;
    try {
        Dump(reader, out);
    } catch (const fw::XmlPullUnsupported&) {
        return "left to the full parser";
    }
    return out;
}

std::string Streamed(std::string_view text, std::size_t piece) {
    std::size_t at = 0;
    return Outcome(XmlPullReader([text, piece, at](char* into, std::size_t capacity) mutable {
        const std::size_t n = std::min({piece, capacity, text.size() - at});
        std::memcpy(into, text.data() + at, n);
        at += n;
        return n;
    }));
}

TEST(XmlPullReader, AStreamReadsAsItsTextInPiecesOfAnySize) {
    const std::string big(70000, 'x');  // beyond a piece of the reader's own
    const std::vector<std::string> texts = {
        "\xEF\xBB\xBF<?xml version='1.0' encoding=\"UTF-8\"?>\r\n<!-- a -- comment -->"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" 'x>y'>\n<plist version=\"1.0\" b = 'c'>"
        "<dict>\r\n\t<key>k&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&#xe9;&#55296;&#1114111;&#x110000&bogus;&am</key>"
        "<string>a\r\nb\rc<!--x--><?pi?>d<![CDATA[<e>\r\n]]]>f</string><true/><false></false>"
        "<longer-name.with:all_kinds>" + big + "&#13;" + big + "</longer-name.with:all_kinds>"
        "<array> <![CDATA[ ]]> &#32; </array></dict></plist>\n<!-- after --><?end?> ",
        "<a><b/><c>text</c></a>",
        // Left to the full parser.
        "", "text<a/>", "<a/><b/>", "<a/>text", "<![CDATA[x]]><a/>", "<a><?xml version='1.0'?></a>",
        "<?xml version='1.0' encoding='latin1'?><a/>", "<!DOCTYPE a [<!ENTITY b 'c'>]><a/>", "<a/><!DOCTYPE a>",
        std::string("<a>\0</a>", 8), "<a>&#0;</a>", "<a>&#x110000;</a>", "<a>&#4294967361;</a>", "<\xC3\xA9/>",
        "<" + std::string(257, 'n') + "/>", "<a>x<b/></a><!-- open", "<a><b></a></b>", "<a b='c'd='e'/>",
        "<a>text</a", "\xFF\xFE<\0a\0/\0>\0",
    };
    for (const std::string& text : texts) {
        const std::string whole = Outcome(XmlPullReader(text, XmlPullReader::Rules::Plain));
        for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{4096}}) {
            EXPECT_EQ(Streamed(text, piece), whole) << text.substr(0, 200) << "\npieces of " << piece;
        }
    }
    // What the two read alike is what the rules say.
    EXPECT_EQ(Outcome(XmlPullReader(texts[1], XmlPullReader::Rules::Plain)), "[]<a>[]<b/>[]</>[]<c>[text]</>[]</>[]</>");
    EXPECT_NE(Outcome(XmlPullReader(texts[0], XmlPullReader::Rules::Plain)), "left to the full parser");
    for (std::size_t k = 2; k < texts.size(); ++k) {
        EXPECT_EQ(Outcome(XmlPullReader(texts[k], XmlPullReader::Rules::Plain)), "left to the full parser") << texts[k];
    }
}

}  // namespace
