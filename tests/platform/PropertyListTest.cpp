/*
 * Checks the way from a Dictionary to property list XML and back, and what each direction refuses.
 * Writer tests either compare with the exact text or read the output back with the parser, so
 * those cover both sides together. Reader tests use handwritten documents: forms that other tools
 * write, and a table of broken ones that keeps XML which is not well-formed apart from XML which
 * is no property list. The last tests cover the nesting limit and the line counting used for error
 * positions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/Errors.h"
#include "platform/PropertyList.h"

namespace {

using fw::Dictionary;
using fw::DictionaryRef;
using fw::PropertyListArray;
using fw::PropertyListData;
using fw::Variant;

// Compared byte for byte with what the writer puts first, line feeds included.
constexpr std::string_view kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

// The closing tag follows the body directly, so the body has to end with its own line feed.
std::string Document(std::string_view body) { return std::string(kHead) + std::string(body) + "</plist>\n"; }

// Keys are expected in the order they were set, with one tab for each level of nesting. Empty
// containers take the short form <dict/> or <array/>.
TEST(PropertyListWriter, WritesApplesFormWithEveryKind) {
    auto nested = std::make_shared<Dictionary>();
    auto array = std::make_shared<PropertyListArray>(std::vector<Variant>{Variant(1), Variant("two")});
    Dictionary root;
    root.Set("text", "a & b < c > d");
    root.Set("int", Variant(std::int64_t{-42}));
    root.Set("real", 0.5);
    root.Set("yes", true);
    root.Set("no", false);
    root.Set("when", fw::Date(2024, 2, 29, 13, 5, 9));
    // The length is given because the first byte is zero, and a plain literal would end there. The
    // bytes 00 01 FF 68 69 become AAH/ and aGk= in Base64.
    root.Set("bytes", Variant(std::make_shared<PropertyListData>(std::string("\x00\x01\xFFhi", 5))));
    root.Set("list", Variant(array));
    root.Set("empty", Variant(nested));
    root.Set("none", Variant(std::make_shared<PropertyListArray>()));
    EXPECT_EQ(fw::WritePropertyList(root), Document("<dict>\n"
                                                    "\t<key>text</key>\n"
                                                    "\t<string>a &amp; b &lt; c &gt; d</string>\n"
                                                    "\t<key>int</key>\n"
                                                    "\t<integer>-42</integer>\n"
                                                    "\t<key>real</key>\n"
                                                    "\t<real>0.5</real>\n"
                                                    "\t<key>yes</key>\n"
                                                    "\t<true/>\n"
                                                    "\t<key>no</key>\n"
                                                    "\t<false/>\n"
                                                    "\t<key>when</key>\n"
                                                    "\t<date>2024-02-29T13:05:09Z</date>\n"
                                                    "\t<key>bytes</key>\n"
                                                    "\t<data>AAH/aGk=</data>\n"
                                                    "\t<key>list</key>\n"
                                                    "\t<array>\n"
                                                    "\t\t<integer>1</integer>\n"
                                                    "\t\t<string>two</string>\n"
                                                    "\t</array>\n"
                                                    "\t<key>empty</key>\n"
                                                    "\t<dict/>\n"
                                                    "\t<key>none</key>\n"
                                                    "\t<array/>\n"
                                                    "</dict>\n"));
}

// XML parsers turn a bare carriage return into a line feed, so the texts with one survive only if
// the writer escapes it. The numbers are the edges of their types: both ends of the 64-bit range,
// the smallest positive double and negative infinity.
TEST(PropertyListWriter, RoundTripsEveryKindAndAwkwardTexts) {
    auto inner = std::make_shared<Dictionary>();
    inner->Set("deep", Variant(std::make_shared<PropertyListArray>(
                           std::vector<Variant>{Variant(std::make_shared<Dictionary>()), Variant(true)})));
    Dictionary root;
    root.Set("rows", "L\tlocalhost\t8080\tremote\t80\rR\t\t9\t\t10");  // tab and carriage return
    root.Set("lines", "one\ntwo\r\nthree");
    root.Set("blank", "   ");
    root.Set("empty", "");
    root.Set("markup", "<![CDATA[x]]> &amp; \"quoted\" 'single'");
    root.Set("unicode", "Grüße, 東京, 🙂");
    root.Set("min", Variant(std::numeric_limits<std::int64_t>::min()));
    root.Set("max", Variant(std::numeric_limits<std::int64_t>::max()));
    root.Set("tiny", 5e-324);
    root.Set("inf", -std::numeric_limits<double>::infinity());
    root.Set("inner", Variant(inner));

    const std::string text = fw::WritePropertyList(root);
    const DictionaryRef back = fw::ParsePropertyListDictionary(text);
    ASSERT_EQ(back->Count(), root.Count());
    for (const auto& entry : root) {
        // Nested containers come back as new objects, so they are left to the comparison of the
        // whole text at the end.
        if (entry.value.IsObject()) continue;
        // The comparison is strict about kinds, so integers of any width are first brought to 64
        // bits.
        EXPECT_TRUE(Variant::StrictEquals(back->Value(entry.key),
                                          entry.value.IsInteger() ? Variant(entry.value.AsInt64()) : entry.value))
            << entry.key.ToString() << ": " << back->Value(entry.key).ToString();
    }
    // Writing the parsed copy again must give the same text, which also covers nested values and
    // the order of the keys.
    EXPECT_EQ(fw::WritePropertyList(*back), text);
}

// Each byte that is not part of valid UTF-8 gives one replacement character: the two bytes of a
// cut sequence give two, the three of an encoded surrogate three. Control characters that XML
// forbids give one each, while tab, carriage return and line feed are kept.
TEST(PropertyListWriter, WritesWhatXmlCannotCarryAsReplacementCharacters) {
    const std::string replacement = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {std::string("a\0b", 3), "a" + replacement + "b"},
        {"bell\x07 esc\x1B", "bell" + replacement + " esc" + replacement},
        {"stray \xFF byte", "stray " + replacement + " byte"},
        {"cut \xE4\xB8", "cut " + replacement + replacement},
        {"overlong \xC0\xAF", "overlong " + replacement + replacement},
        {"surrogate \xED\xA0\x80", "surrogate " + replacement + replacement + replacement},
        {"not a character \xEF\xBF\xBF", "not a character " + replacement + replacement + replacement},
        {"kept: \xC3\xA9 \xE6\x9D\xB1 \xF0\x9F\x99\x82 \t\r\n", "kept: \xC3\xA9 \xE6\x9D\xB1 \xF0\x9F\x99\x82 \t\r\n"},
    };
    for (const auto& [text, expected] : cases) {
        Dictionary root;
        // The same text serves as key and value, because the two are written in different elements
        // and both must be cleaned.
        root.Set(Variant(text), Variant(text));
        const DictionaryRef back = fw::ParsePropertyListDictionary(fw::WritePropertyList(root));
        ASSERT_EQ(back->Count(), 1);
        EXPECT_EQ(back->Key(0).ToString(), expected);
        EXPECT_EQ(back->ValueAt(0).ToString(), expected);
    }
}

TEST(PropertyListWriter, RefusesValuesWithoutAPropertyListForm) {
    Dictionary withNil;
    withNil.Set("a", Variant());
    EXPECT_THROW(fw::WritePropertyList(withNil), fw::TypeMismatchException);
    Dictionary withColor;
    withColor.Set("c", fw::Color::RGB(1, 2, 3));
    EXPECT_THROW(fw::WritePropertyList(withColor), fw::TypeMismatchException);
    // Copying a value must refuse the same kinds as writing it.
    EXPECT_THROW(fw::CopyPropertyListValue(Variant(withColor.Clone())), fw::TypeMismatchException);

    auto cyclic = std::make_shared<Dictionary>();
    // The dictionary now holds itself, so a plain recursive walk would never end. Both functions
    // have to notice this and throw.
    cyclic->Set("self", Variant(cyclic));
    EXPECT_THROW(fw::WritePropertyList(*cyclic), fw::TypeMismatchException);
    EXPECT_THROW(fw::CopyPropertyListValue(Variant(cyclic)), fw::TypeMismatchException);
    // While it holds a reference to itself its count cannot reach zero, and it would never be
    // freed.
    cyclic->RemoveAll();  // break the cycle
}

TEST(PropertyListReader, ReadsOtherToolsForms) {
    // No document type, no version, comments, CDATA, CR LF line ends, hex and
    // signed integers, exponent reals, wrapped Base64, a bare array root.
    const Variant value = fw::ParsePropertyList(
        "<?xml version=\"1.0\"?>\r\n<plist><!-- c --><array>\r\n"
        "<string>a<![CDATA[<b>]]>c</string><integer> +7 </integer><integer>0x1F</integer>"
        "<real>-1.5e3</real><real>+infinity</real><data>\n  AAH/\n  aGk=\n</data><date>2001-01-01T00:00:00Z</date>"
        "</array></plist>");
    const auto array = value.AsObject<PropertyListArray>();
    ASSERT_TRUE(array);
    // An assertion, because the lines below index up to 6.
    ASSERT_EQ(array->Values.size(), 7u);
    // Plain text and CDATA within one element are joined into a single string.
    EXPECT_EQ(array->Values[0].ToString(), "a<b>c");
    EXPECT_EQ(array->Values[1].AsInt64(), 7);
    // 0x1F is 16 + 15.
    EXPECT_EQ(array->Values[2].AsInt64(), 31);
    EXPECT_EQ(array->Values[3].AsDouble(), -1500.0);
    EXPECT_TRUE(std::isinf(array->Values[4].AsDouble()));
    // The Base64 text is spread over two indented lines, so white space in it has to be skipped.
    EXPECT_EQ(array->Values[5].AsObject<PropertyListData>()->Bytes, std::string("\x00\x01\xFFhi", 5));
    EXPECT_EQ(array->Values[6].AsDate(), fw::Date(2001, 1, 1));
}

struct BadDocument {
    const char* name;
    std::string text;
    bool xmlError;  // not well-formed (XmlException) rather than not a property list
    // Counted from 1, and 0 in rows that expect the other kind of error, where it is not read.
    int line;       // for XML errors
};

class PropertyListBadDocument : public ::testing::TestWithParam<BadDocument> {};

// FAIL returns from the test, so a document that parses without complaint is reported too. An
// exception of any third type is not caught here and fails the test.
TEST_P(PropertyListBadDocument, IsRefusedWithItsKindOfError) {
    const BadDocument& bad = GetParam();
    try {
        fw::ParsePropertyListDictionary(bad.text);
        FAIL() << "parsed";
    } catch (const fw::XmlException& error) {
        EXPECT_TRUE(bad.xmlError) << error.Message();
        EXPECT_EQ(error.ErrorNumber(), bad.line) << error.Message();
    } catch (const fw::UnsupportedFormatException& error) {
        EXPECT_FALSE(bad.xmlError) << error.Message();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PropertyListBadDocument,
    ::testing::Values(
        BadDocument{"Empty", "", true, 1},
        BadDocument{"Truncated", "<plist>\n<dict>\n<key>a</key>\n<string>b</str", true, 4},
        BadDocument{"Unclosed", "<plist>\n<dict>\n<key>a</key><string>b</string>\n", true, 3},
        BadDocument{"Nuls", std::string(64, '\0'), true, 1}, BadDocument{"NotXml", "Sessions = {}\n", true, 2},
        BadDocument{"OtherRoot", "<dict><key>a</key><string>b</string></dict>", false, 0},
        BadDocument{"ArrayRoot", "<plist><array/></plist>", false, 0},
        BadDocument{"StringRoot", "<plist><string>x</string></plist>", false, 0},
        BadDocument{"TwoValues", "<plist><dict/><dict/></plist>", false, 0},
        BadDocument{"EmptyPlist", "<plist/>", false, 0},
        BadDocument{"KeyWithoutValue", "<plist><dict><key>a</key></dict></plist>", false, 0},
        BadDocument{"ValueWithoutKey", "<plist><dict><string>a</string></dict></plist>", false, 0},
        BadDocument{"UnknownElement", "<plist><dict><key>a</key><double>1</double></dict></plist>", false, 0},
        BadDocument{"TextInDict", "<plist><dict>stray<key>a</key><true/></dict></plist>", false, 0},
        BadDocument{"BadInteger", "<plist><dict><key>a</key><integer>12px</integer></dict></plist>", false, 0},
        BadDocument{"HugeInteger", "<plist><dict><key>a</key><integer>9223372036854775808</integer></dict></plist>",
                    false, 0},
        BadDocument{"BadReal", "<plist><dict><key>a</key><real>one</real></dict></plist>", false, 0},
        BadDocument{"BadDate", "<plist><dict><key>a</key><date>yesterday</date></dict></plist>", false, 0},
        BadDocument{"BadData", "<plist><dict><key>a</key><data>!!!</data></dict></plist>", false, 0},
        BadDocument{"ElementInString", "<plist><dict><key>a</key><string><b/></string></dict></plist>", false, 0}),
    [](const ::testing::TestParamInfo<BadDocument>& info) { return std::string(info.param.name); });

// Every array is closed again, so the document is well-formed and only its depth can be the reason
// for the refusal.
TEST(PropertyListReader, RefusesNestingBeyondTheLimit) {
    std::string deep;
    for (int i = 0; i < fw::kPropertyListMaxDepth + 2; ++i) deep += "<array>";
    for (int i = 0; i < fw::kPropertyListMaxDepth + 2; ++i) deep += "</array>";
    EXPECT_THROW(fw::ParsePropertyList("<plist>" + deep + "</plist>"), fw::UnsupportedFormatException);
}

TEST(PropertyListText, LineOfOffsetCountsEveryKindOfLineEnd) {
    EXPECT_EQ(fw::LineOfOffset("abc", 2), 1);
    EXPECT_EQ(fw::LineOfOffset("a\nb\r\nc\rd", 8), 4);
    EXPECT_EQ(fw::LineOfOffset("a\r\nb", 2), 1);  // between CR and LF: still the first line
    // An offset beyond the end counts as the end itself.
    EXPECT_EQ(fw::LineOfOffset("a\n", 99), 2);
}

}  // namespace
