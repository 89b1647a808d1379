// The children of an element read in stretches by worker threads come out as
// one reader of the whole text reads them: the same children in the same
// order, the same end and the same error, whatever the stretches' size and
// wherever a look-alike of a child's start tag stands (in a comment, a CDATA
// section, an attribute, a deeper element).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid/store/XmlRowChunks.h"
#include "platform/core/Errors.h"
#include "platform/core/XmlPullReader.h"

namespace {

using ZarvoDataView::Internal::store::XmlRowChunks;

// A light node and its subtree as text.
std::string Dump(const fw::XmlLightNode& node) {
    std::string out;
    if (node.type() != pugi::node_element) return std::string("'") + node.value() + "'";
    out = std::string("<") + node.name();
    for (auto a = node.first_attribute(); a; a = a.next_attribute()) out += std::string(" ") + a.name() + "=" + a.value();
    out += ">";
    for (auto child = node.first_child(); child; child = child.next_sibling()) out += Dump(child);
    return out + "</>";
}

// What reading the "Rows" element of `text` gives: every child read, the
// end, the readUpTo offsets' order, or the error; `stopAt`: the child that
// answers false.
std::string Reading(const std::string& text, std::size_t stretchBytes, std::size_t stopAt = 0) {
    const std::size_t begin = text.find("<Rows>") + 6;
    std::string out;
    std::size_t children = 0;
    std::size_t lastOffset = 0;
    bool offsetsInOrder = true;
    try {
        const XmlRowChunks::Result result = XmlRowChunks::ReadChildren(
            text, begin, "Rows", "Row",
            [&](const fw::XmlLightNode& row) {
                out += Dump(row) + "\n";
                return ++children != stopAt;
            },
            [&](std::size_t offset) {
                offsetsInOrder = offsetsInOrder && offset >= lastOffset && offset <= text.size();
                lastOffset = offset;
            },
            stretchBytes);
        switch (result.end) {
            case XmlRowChunks::End::Ended:
                out += "ended at " + std::to_string(result.after);
                break;
            case XmlRowChunks::End::Stopped:
                out += "stopped";
                break;
            case XmlRowChunks::End::NulByte:
                return "a NUL byte";  // the children read before it do not count
        }
    } catch (const fw::RuntimeException& e) {
        out += std::string("raised ") + e.what();
    }
    EXPECT_TRUE(offsetsInOrder);
    return out;
}

// Rows of several shapes, `count` of them, with `between` after each.
std::string Rows(int count, const std::string& between, const std::string& after = "") {
    std::string text = "<?xml version=\"1.0\"?><TableData><Columns><Column/></Columns><Rows>";
    for (int i = 0; i < count; ++i) {
        switch (i % 4) {
            case 0:
                text += "<Row><Cell><Value><String>r" + std::to_string(i) + "</String></Value></Cell></Row>";
                break;
            case 1:
                text += "<Row Height=\"30\" Note=\"a &lt;Row> b\"><Cell Checked=\"True\"><Tag><Integer>" +
                        std::to_string(i) + "</Integer></Tag></Cell></Row>";
                break;
            case 2:
                text += "<Row\n Parent=\"0\"/>";
                break;
            default:
                text += "<Row Folder=\"True\"><Cell><Value><String>x&amp;y</String></Value></Cell></Row>";
        }
        text += between;
    }
    return text + "</Rows>" + after + "</TableData>";
}

// `text` with `what` before its `k`th row (counted from 0).
std::string BeforeRow(std::string text, int k, const std::string& what) {
    std::size_t at = text.find("<Rows>") + 6;
    for (int i = 0; i < k; ++i) at = text.find("<Row", at + 1);
    return text.insert(at, what);
}

TEST(XmlRowChunksTest, StretchesReadWhatOneReaderOfTheWholeTextReads) {
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases{
        {"plain rows", Rows(300, "")},
        {"white space and text between", Rows(300, "\n  text &amp; more ")},
        {"look-alikes in comments", Rows(300, "<!-- <Row> <Row/> -->")},
        {"look-alikes in processing instructions", Rows(300, "<?pi <Row> ?>")},
        {"look-alikes in CDATA", Rows(300, "<![CDATA[ <Row> ]]>")},
        {"deeper rows", Rows(300, "<Other><Row><Row/></Row></Other>")},
        {"other children and names alike", Rows(300, "<Rowing/><Rows/><Row2/>")},
        {"elements after the rows", Rows(300, "", "<Other><Row/></Other><Rows><Row/></Rows>")},
        {"an end tag that does not match", BeforeRow(Rows(300, ""), 170, "</Row>")},
        {"a row cut off", Rows(300, "").substr(0, Rows(300, "").size() / 2)},
        {"a start tag that is not well-formed", BeforeRow(Rows(300, ""), 210, "<Row <")},
        {"a NUL byte between rows", BeforeRow(Rows(300, ""), 250, std::string(1, '\0'))},
        {"a NUL byte in a tag", BeforeRow(Rows(300, ""), 250, std::string("<Row\0/>", 7))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string whole = Reading(c.text, c.text.size() + 1);  // one stretch: no workers
        ASSERT_FALSE(whole.empty());
        for (const std::size_t stretch : {1, 7, 64, 500, 2000}) {
            EXPECT_EQ(Reading(c.text, stretch), whole) << "stretches of " << stretch << " bytes";
        }
    }
}

// A NUL byte and a text that breaks the rules: whichever comes first in the
// text ends the reading, alike in stretches and by one reader of the whole
// text (the stretches used to end at the NUL byte once the stretch holding
// it was done, the whole text's reader at the error after it).
TEST(XmlRowChunksTest, ANulByteAndAnErrorEndAtWhicheverComesFirst) {
    const std::string rows = Rows(300, "");
    const std::string nul(1, '\0');
    struct Case {
        const char* name;
        std::string text;
        std::string end;  // the beginning of what the reading gives
    };
    const std::vector<Case> cases{
        {"a NUL byte in a cell's text, then the text ends inside an element",
         std::string("<TableData><Rows><Row><Cell><Value><Int64>9</Int64></Value></Cell><Cell>\xdf") + nul +
             "A\xdf\xdf<Value><Single>0.1</Single></Value></Cell></Row><Row Parent=\"0\"><Ce>",
         "a NUL byte"},
        {"a NUL byte between rows, then a row cut off", BeforeRow(rows, 40, nul).substr(0, rows.size() / 2),
         "a NUL byte"},
        {"a NUL byte, then an end tag that does not match", BeforeRow(BeforeRow(rows, 250, "</Row>"), 20, nul),
         "a NUL byte"},
        {"an end tag that does not match, then a NUL byte", BeforeRow(BeforeRow(rows, 250, nul), 20, "</Row>"),
         "<Row>"},
        {"a row cut off after a NUL byte in its own text",
         rows.substr(0, rows.find("r248") + 2) + nul + rows.substr(rows.find("r248") + 2, 10), "a NUL byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string whole = Reading(c.text, c.text.size() + 1);  // one stretch: no workers
        EXPECT_EQ(whole.rfind(c.end, 0), 0u) << whole.substr(0, 200);
        if (c.end != "a NUL byte") {
            EXPECT_NE(whole.find("raised The XML text is not well-formed"), std::string::npos);
        }
        for (const std::size_t stretch : {1, 7, 16, 64, 500, 2000}) {
            EXPECT_EQ(Reading(c.text, stretch), whole) << "stretches of " << stretch << " bytes";
        }
    }
}

TEST(XmlRowChunksTest, ReadingStopsAtTheChildThatSaysSo) {
    const std::string text = Rows(400, "");
    for (const std::size_t stopAt : {1, 2, 150, 399, 400}) {
        const std::string whole = Reading(text, text.size() + 1, stopAt);
        EXPECT_NE(whole.find("stopped"), std::string::npos);
        EXPECT_EQ(Reading(text, 100, stopAt), whole) << stopAt;
    }
}

TEST(XmlRowChunksTest, ThePullReaderGoesOnPastTheElementReadElsewhere) {
    const std::string text = Rows(50, "", "<After/>");
    const std::size_t begin = text.find("<Rows>") + 6;
    const XmlRowChunks::Result result = XmlRowChunks::ReadChildren(
        text, begin, "Rows", "Row", [](const fw::XmlLightNode&) { return true; }, nullptr, 16);
    ASSERT_EQ(result.end, XmlRowChunks::End::Ended);
    EXPECT_EQ(text.compare(result.after - 7, 7, "</Rows>"), 0);
    fw::XmlPullReader parser(text, fw::XmlPullReader::Rules::Document);
    ASSERT_TRUE(parser.NextChildElement());
    parser.Enter();  // TableData
    ASSERT_TRUE(parser.NextChildElement());
    parser.Skip();  // Columns
    ASSERT_TRUE(parser.NextChildElement());
    parser.Enter();  // Rows
    EXPECT_EQ(parser.Offset(), begin);
    parser.ResumeAfter(result.after);
    ASSERT_TRUE(parser.NextChildElement());
    EXPECT_EQ(parser.Name(), "After");
    parser.Skip();
    EXPECT_FALSE(parser.NextChildElement());
    EXPECT_FALSE(parser.NextChildElement());
}

}  // namespace
