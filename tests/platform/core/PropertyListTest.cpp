/*
 * Checks how property lists are written and read: the exact text the writer gives, which values
 * survive a round trip, and which texts are refused and with what error. Much of it turns on one
 * byte mapping, in which a byte that XML cannot hold travels as a private-use character and comes
 * back as the byte. Several tests compare routes rather than fixed results: the streaming reader,
 * the document reader and the file readers get the same text and must agree on values, notes and
 * errors. The file tests work in temporary folders, and the one that could block on a read runs
 * each case in a child process.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "common/Testing.h"
#include "platform/core/Errors.h"
#include "platform/core/PropertyList.h"
#include "common/Folders.h"

namespace {

using fw::Dictionary;
using fw::DictionaryRef;
using fw::PropertyListArray;
using fw::PropertyListData;
using fw::Variant;

// Tests compare whole documents with this text, so it has to match the writer's header byte for
// byte, line feeds included. The plist element stays open here; Document closes it.
constexpr std::string_view kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

// Wraps a body in the header and the closing tag. Where the result is compared with the writer's
// output, the body must end in a line feed, since the writer puts the closing tag on its own line;
// texts that are only read can do without it.
std::string Document(std::string_view body) { return std::string(kHead) + std::string(body) + "</plist>\n"; }

// The expected text fixes the layout as well as the values: entries come in the order they were
// set, each level of nesting adds one tab, and an empty dictionary or array collapses to a single
// self-closing tag.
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
    // The length is given because the data starts with a NUL, where a C string would end. The five
    // bytes 00 01 FF 68 69 make the Base64 groups "AAH/" and "aGk=", so the case covers both the
    // "/" digit and padding.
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

// Values are compared one by one after a read, then the whole is written again and compared as
// text. The chosen strings are ones an XML reader tends to alter: a literal carriage return would
// be normalised to a line feed, blank text could be dropped as layout, and markup could be taken
// for elements.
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
    // The ends of the Int64 range, followed by the smallest positive double and an infinity:
    // values that a detour through another number type or a rounded decimal form would change.
    root.Set("min", Variant(std::numeric_limits<std::int64_t>::min()));
    root.Set("max", Variant(std::numeric_limits<std::int64_t>::max()));
    root.Set("tiny", 5e-324);
    root.Set("inf", -std::numeric_limits<double>::infinity());
    root.Set("inner", Variant(inner));

    const std::string text = fw::WritePropertyList(root);
    const DictionaryRef back = fw::ParsePropertyListDictionary(text);
    ASSERT_EQ(back->Count(), root.Count());
    for (const auto& entry : root) {
        // Containers are left out of the one-by-one comparison; the comparison of the rewritten
        // text at the end covers "inner" instead. An integer is brought to Int64 first, the type
        // in which the reader returns it, so that the strict comparison does not depend on the
        // width it was set with.
        if (entry.value.IsObject()) continue;
        EXPECT_TRUE(Variant::StrictEquals(back->Value(entry.key),
                                          entry.value.IsInteger() ? Variant(entry.value.AsInt64()) : entry.value))
            << entry.key.ToString() << ": " << back->Value(entry.key).ToString();
    }
    // Equal text after a second write shows that order and nested containers survived too, which
    // the loop above does not look at.
    EXPECT_EQ(fw::WritePropertyList(*back), text);
}

// What XML 1.0 cannot carry is written byte by byte as characters U+10FE00 +
// byte, which read back as the bytes: every text, keys included, survives a
// write and a read unchanged, and the document stays strict XML.
TEST(PropertyListWriter, WritesWhatXmlCannotCarryReversibly) {
    // Spells out the UTF-8 form of U+10FE00 + byte. The first two bytes are the same for the whole
    // block; the top two bits of the byte go into the third and the low six into the fourth. For
    // 0xFF that gives F4 8F BB BF, for 0x07 it gives F4 8F B8 87.
    const auto escaped = [](unsigned char byte) {
        return std::string{'\xF4', '\x8F', static_cast<char>(0xB8 | (byte >> 6)), static_cast<char>(0x80 | (byte & 0x3F))};
    };
    // Each pair holds a text and the form expected in the document. A malformed sequence is
    // escaped byte by byte, so its length does not matter. F4 8F B8 96 is well-formed, but it is
    // the escape for byte 0x16 and would read back as that byte; its own four bytes are therefore
    // escaped. The last pair must pass unchanged: U+10FFFD lies close to the block, which ends at
    // U+10FEFF, but outside it.
    const std::pair<std::string, std::string> cases[] = {
        {std::string("a\0b", 3), "a" + escaped(0) + "b"},
        {"bell\x07 esc\x1B", "bell" + escaped(0x07) + " esc" + escaped(0x1B)},
        {"stray \xFF byte", "stray " + escaped(0xFF) + " byte"},
        {"cut \xE4\xB8", "cut " + escaped(0xE4) + escaped(0xB8)},
        {"overlong \xC0\xAF", "overlong " + escaped(0xC0) + escaped(0xAF)},
        {"surrogate \xED\xA0\x80", "surrogate " + escaped(0xED) + escaped(0xA0) + escaped(0x80)},
        {"not a character \xEF\xBF\xBF", "not a character " + escaped(0xEF) + escaped(0xBF) + escaped(0xBF)},
        {"the escape block itself \xF4\x8F\xB8\x96",
         "the escape block itself " + escaped(0xF4) + escaped(0x8F) + escaped(0xB8) + escaped(0x96)},
        {"kept: \xC3\xA9 \xE6\x9D\xB1 \xF0\x9F\x99\x82 \xF4\x8F\xBF\xBD \xEF\xBF\xBD \t\n",
         "kept: \xC3\xA9 \xE6\x9D\xB1 \xF0\x9F\x99\x82 \xF4\x8F\xBF\xBD \xEF\xBF\xBD \t\n"},
    };
    for (const auto& [text, written] : cases) {
        Dictionary root;
        // The same text serves as key and value, so both places are put through the escape in one
        // document.
        root.Set(Variant(text), Variant(text));
        const std::string document = fw::WritePropertyList(root);
        EXPECT_NE(document.find("<key>" + written + "</key>"), std::string::npos) << document;
        // Strict XML: well-formed UTF-8 without control characters other than tab and line feed.
        EXPECT_EQ(QString::fromUtf8(document.data(), static_cast<qsizetype>(document.size())).toUtf8().toStdString(),
                  document);
        // The cast matters where char is signed: the bytes of multi-byte UTF-8 characters would
        // otherwise be negative and fail the comparison with 0x20. A carriage return is not
        // allowed here either, as no text in the table contains one.
        for (const char c : document) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n');

        const DictionaryRef back = fw::ParsePropertyListDictionary(document);
        ASSERT_EQ(back->Count(), 1);
        EXPECT_EQ(back->Key(0).ToString(), text);
        EXPECT_EQ(back->ValueAt(0).ToString(), text);
    }

    // Keys that differ only in what XML cannot carry stay apart.
    Dictionary keys;
    // Were these bytes dropped or replaced by a common substitute character, the three keys would
    // collapse into one, or two of them would be renamed on reading. The third key needs its
    // length of 4, or it would end before the NUL and be plain "key".
    keys.Set(Variant("key\x16"), "control");
    keys.Set(Variant("key\xFF"), "stray byte");
    keys.Set(Variant(std::string("key\0", 4)), "nul");
    const DictionaryRef back = fw::ParsePropertyListDictionary(fw::WritePropertyList(keys));
    EXPECT_EQ(back->Keys(), keys.Keys());
    EXPECT_EQ(back->Value(Variant("key\xFF")).ToString(), "stray byte");
}

// Any byte string reads back as written: every sequence of up to four pieces
// among bytes that matter (of the escape block's characters, other UTF-8,
// control and ASCII bytes) and characters of the escape block.
TEST(PropertyListWriter, EveryByteStringReadsBackAsWritten) {
    // The same mapping as the writer's escape: block('A') is F4 8F B9 81. Those four bytes are
    // also single pieces below, so the generated strings include characters of the block put
    // together from separate bytes.
    const auto block = [](unsigned char byte) {
        return std::string{'\xF4', '\x8F', static_cast<char>(0xB8 | (byte >> 6)), static_cast<char>(0x80 | (byte & 0x3F))};
    };
    // The bytes F4 8F B9 81 form block('A') and C3 A9 forms an ordinary two-byte character, so
    // joined pieces yield complete, cut and misordered sequences. The block characters for those
    // same bytes add texts that already look like the writer's escapes.
    const std::vector<std::string> pieces{"\xF4",      "\x8F",      "\xB9",      "\x81",      "\xC3",
                                          "\xA9",      "\x01",      "A",         block('A'),  block(0xC3),
                                          block(0xA9), block(0x01), block(0xF4), block(0x8F), block(0xB9)};
    // Grows the list one length at a time. The strings of the previous length lie in [from, to),
    // and each is extended by each of the 15 pieces. With the empty string this comes to 1 + 15 +
    // 225 + 3375 + 50625 = 54241 strings.
    std::vector<std::string> strings{""};
    for (std::size_t length = 1, from = 0; length <= 4; ++length) {
        // The end is taken before anything is appended. Reading strings.size() in the loop
        // condition instead would make the loop chase its own additions and never finish.
        const std::size_t to = strings.size();
        for (std::size_t i = from; i < to; ++i) {
            for (const std::string& piece : pieces) strings.push_back(strings[i] + piece);
        }
        from = to;
    }
    // ASSERT stops at the first string that fails; one mistake in the escape would otherwise be
    // reported for thousands of strings.
    for (const std::string& text : strings) {
        const std::string document = fw::WritePropertyList(Variant(text));
        ASSERT_EQ(fw::ParsePropertyList(document).ToString(), text) << document;
    }
}

// A character of the private-use block that another program wrote reads as
// that character, unless the writer could have written it for a byte; the
// writer keeps such characters as they are where they read back so.
TEST(PropertyListReader, ReadsForeignPrivateUseCharactersAsWritten) {
    const auto block = [](unsigned char byte) {
        return std::string{'\xF4', '\x8F', static_cast<char>(0xB8 | (byte >> 6)), static_cast<char>(0x80 | (byte & 0x3F))};
    };
    struct Case {
        std::string foreign;  // the text in another program's document
        std::string read;     // what it reads as
    };
    // Reading undoes an escape only where the writer would have made one. Tab, line feed and 0x7F
    // are legal in XML, and C3 A9 is a well-formed character, so their block characters stand for
    // themselves. In the last case the four characters decode to F4 8F B9 81, which is block('A')
    // itself, and decoding stops there rather than going on to "A".
    const Case cases[] = {
        {block('A'), block('A')},                                          // a printable byte: never escaped
        {"x" + block('\t') + block('\n') + block(0x7F), "x" + block('\t') + block('\n') + block(0x7F)},
        {block(0xC3) + block(0xA9), block(0xC3) + block(0xA9)},            // well-formed UTF-8: never escaped
        {block(0x01) + block('A'), "\x01" + block('A')},                   // a control byte is the writer's
        {block(0xFF), "\xFF"},                                             // so is a stray byte
        {block(0xF4) + block(0x8F) + block(0xB9) + block(0x81), block('A')},  // and a block character's bytes
    };
    for (const Case& c : cases) {
        const std::string document = Document("<string>" + c.foreign + "</string>\n");
        // The second check writes the value again and reads it back. The rewritten document may
        // differ from the foreign one, as in the last case, but what it reads as must not change
        // any more.
        const Variant value = fw::ParsePropertyList(document);
        EXPECT_EQ(value.ToString(), c.read) << c.foreign;
        EXPECT_EQ(fw::ParsePropertyList(fw::WritePropertyList(value)).ToString(), c.read) << c.foreign;
    }
    // A character that reads as itself is written as itself, so other readers see it too.
    for (const std::string& text :
         {block('A') + block('\n'), block(0xC3) + block(0xA9), "x" + block(0xE4) + block(0xB8) + block(0xAD)}) {
        // E4 B8 AD is one well-formed three-byte character, so the writer would not have escaped
        // those bytes and their block characters are unambiguous. Escaping them anyway would still
        // read back here, which is why the document text is compared and not only the value.
        EXPECT_EQ(fw::WritePropertyList(Variant(text)), Document("<string>" + text + "</string>\n"));
    }
}

// The format's unsigned range reads and writes back exactly; beyond it, or
// below Int64's range, an integer is refused.
TEST(PropertyListReader, ReadsTheUnsignedRangeAndWritesItBack) {
    // The first value is 2^63, one more than Int64 can hold, and the second is 2^64 - 1, the
    // largest accepted. Hexadecimal digits and a leading plus sign are accepted on reading, but
    // the written form is plain decimal.
    const std::pair<std::string, std::string> cases[] = {
        {"9223372036854775808", "9223372036854775808"},
        {"18446744073709551615", "18446744073709551615"},
        {"0xFFFFFFFFFFFFFFFF", "18446744073709551615"},
        {"+9223372036854775809", "9223372036854775809"},
    };
    for (const auto& [text, written] : cases) {
        const Variant value = fw::ParsePropertyList(Document("<integer>" + text + "</integer>\n"));
        EXPECT_EQ(fw::PropertyListNumberText(value), written) << text;
        EXPECT_EQ(fw::WritePropertyList(value), Document("<integer>" + written + "</integer>\n"));
        // A copy has to keep the unsigned number as well; passing through Int64 would turn 2^63
        // into a negative value.
        EXPECT_EQ(fw::PropertyListNumberText(fw::CopyPropertyListValue(value)), written);
    }
    // 2^63 - 1 still fits and stays an ordinary Int64, so the unsigned form starts exactly one
    // above it. PropertyListNumberText gives no text for an Int64, which lets a caller tell the
    // two forms apart.
    EXPECT_EQ(fw::ParsePropertyList(Document("<integer>9223372036854775807</integer>")).Type(), fw::VarType::Int64);
    EXPECT_EQ(fw::ParsePropertyList(Document("<integer>-9223372036854775808</integer>")).AsInt64(),
              std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(fw::PropertyListNumberText(Variant(std::int64_t{5})), std::nullopt);
}

// With notes, a value that does not read is left out and named by its path;
// without, the document is refused and the message names the path too.
TEST(PropertyListReader, LeavesOutAValueThatCannotBeReadWhenTakingNotes) {
    // Port is larger than 2^64 - 1 and so cannot be read, while its neighbour Label can. In the
    // list the elements at 1, 2 and 3 are unreadable and those at 0 and 4 are good.
    const std::string document = Document(
        "<dict><key>Sessions</key><dict><key>1000</key><dict><key>Port</key><integer>99999999999999999999</integer>"
        "<key>Label</key><string>web</string></dict></dict>"
        "<key>list</key><array><integer>1</integer><date>never</date><data>!</data><real>x</real><true/></array>"
        "</dict>\n");
    fw::PropertyListReadNotes notes;
    const DictionaryRef root = fw::ParsePropertyListDictionary(document, &notes);
    const auto record = root->Value("Sessions").AsObject<Dictionary>()->Value("1000").AsObject<Dictionary>();
    EXPECT_EQ(record->Keys(), (std::vector<Variant>{"Label"}));
    // The integer and the true value remain, and they close up: true was at position 4 in the
    // document and is now at 1.
    EXPECT_EQ(root->Value("list").AsObject<PropertyListArray>()->Values.size(), 2u);
    std::vector<std::vector<std::string>> paths;
    for (const auto& skipped : notes.skipped) {
        paths.push_back(skipped.path);
        EXPECT_FALSE(skipped.reason.empty());
    }
    // The notes come in document order. An array element is named by its position in the document,
    // counted from 0 with the skipped ones included, not by its place in the shortened array.
    EXPECT_EQ(paths, (std::vector<std::vector<std::string>>{
                         {"Sessions", "1000", "Port"}, {"list", "[1]"}, {"list", "[2]"}, {"list", "[3]"}}));
    // The same document without notes: the first unreadable value, Port, ends the read, and the
    // exception's message carries the path with its steps quoted and joined by slashes.
    try {
        fw::ParsePropertyListDictionary(document);
        FAIL() << "read";
    } catch (const fw::UnsupportedFormatException& error) {
        EXPECT_NE(error.Message().find("\"Sessions\" / \"1000\" / \"Port\""), std::string::npos) << error.Message();
    }
}

// Dates outside the years 1 to 9999 are written as the nearest date inside
// them (which other readers take), with one notice naming them.
TEST(PropertyListWriter, WritesDatesOutsideTheFormatsYearsAsTheNearestOneWithANotice) {
    // Two dates lie outside the range and two sit exactly on its ends, so both the clamping and
    // its limits are checked. After writing, "far" and "last" carry the same date, as do "early"
    // and "first".
    Dictionary root;
    root.Set("far", fw::Date(12000, 6, 1));
    root.Set("early", fw::Date(-5, 1, 1));
    root.Set("first", fw::Date(1, 1, 1));
    root.Set("last", fw::Date(9999, 12, 31, 23, 59, 59));
    // The sink has to exist before the write for the notice to land in it. One write gives one
    // notice for both altered dates, not one for each.
    testing_support::RecordingErrorSink sink;
    const std::string text = fw::WritePropertyList(root);
    EXPECT_NE(text.find("<key>far</key>\n\t<date>9999-12-31T23:59:59Z</date>"), std::string::npos) << text;
    EXPECT_NE(text.find("<key>early</key>\n\t<date>0001-01-01T00:00:00Z</date>"), std::string::npos) << text;
    EXPECT_NE(text.find("<key>first</key>\n\t<date>0001-01-01T00:00:00Z</date>"), std::string::npos) << text;
    EXPECT_NE(text.find("<key>last</key>\n\t<date>9999-12-31T23:59:59Z</date>"), std::string::npos) << text;
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_NE(sink.notices[0].find("\"far\""), std::string::npos) << sink.notices[0];
    EXPECT_NE(sink.notices[0].find("\"early\""), std::string::npos) << sink.notices[0];
    // Year 1 is inside the range, so "first" must not be named although its written date equals
    // that of "early".
    EXPECT_EQ(sink.notices[0].find("\"first\""), std::string::npos) << sink.notices[0];

    // Once written, the dates are inside the range. Reading the text and writing it again
    // therefore has nothing to move and gives no notice.
    testing_support::RecordingErrorSink quiet;
    fw::WritePropertyList(*fw::ParsePropertyListDictionary(text));
    EXPECT_TRUE(quiet.notices.empty());
}

// Copying has to refuse the same values as writing; otherwise a value could be copied as a
// property list and fail only later, when it is written.
TEST(PropertyListWriter, RefusesValuesWithoutAPropertyListForm) {
    Dictionary withNil;
    withNil.Set("a", Variant());
    EXPECT_THROW(fw::WritePropertyList(withNil), fw::TypeMismatchException);
    Dictionary withColor;
    withColor.Set("c", fw::Color::RGB(1, 2, 3));
    EXPECT_THROW(fw::WritePropertyList(withColor), fw::TypeMismatchException);
    EXPECT_THROW(fw::CopyPropertyListValue(Variant(withColor.Clone())), fw::TypeMismatchException);

    // A dictionary that contains itself has no end when it is walked, so both calls must detect
    // this and throw instead of recursing until the stack runs out.
    auto cyclic = std::make_shared<Dictionary>();
    cyclic->Set("self", Variant(cyclic));
    EXPECT_THROW(fw::WritePropertyList(*cyclic), fw::TypeMismatchException);
    EXPECT_THROW(fw::CopyPropertyListValue(Variant(cyclic)), fw::TypeMismatchException);
    // The dictionary holds a shared pointer to itself, so its count would never reach zero and it
    // would leak when the test ends.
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
    ASSERT_EQ(array->Values.size(), 7u);
    // Character data on both sides of the CDATA section joins into one string, and "<b>" inside
    // the section is text, not an element.
    EXPECT_EQ(array->Values[0].ToString(), "a<b>c");
    EXPECT_EQ(array->Values[1].AsInt64(), 7);
    EXPECT_EQ(array->Values[2].AsInt64(), 31);
    EXPECT_EQ(array->Values[3].AsDouble(), -1500.0);
    EXPECT_TRUE(std::isinf(array->Values[4].AsDouble()));
    // The line breaks and spaces inside the data element are skipped: "AAH/" gives 00 01 FF and
    // "aGk=" gives the bytes of "hi".
    EXPECT_EQ(array->Values[5].AsObject<PropertyListData>()->Bytes, std::string("\x00\x01\xFFhi", 5));
    EXPECT_EQ(array->Values[6].AsDate(), fw::Date(2001, 1, 1));
}

// One row of the table of refused documents. The name becomes part of the test's name, so it must
// be unique and made of letters and digits. The line is compared only when xmlError is true; the
// other rows carry 0 there.
struct BadDocument {
    const char* name;
    std::string text;
    bool xmlError;  // not well-formed (XmlException) rather than not a property list
    int line;       // for XML errors
};

class PropertyListBadDocument : public ::testing::TestWithParam<BadDocument> {};

// Each handler checks the flag, so a document refused with the wrong one of the two exceptions
// fails as surely as one that parses. For XML errors the error number is the line where reading
// stopped.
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

// The first rows are not well-formed XML; the rest fail on meaning. ArrayRoot and StringRoot are
// refused because the call under test wants a dictionary at the root, while ParsePropertyList
// takes an array there. HugeInteger is 2^64 and HugeNegativeInteger is -2^63 - 1, each one step
// beyond the readable range. The binary form counts as an unsupported format, not as broken XML.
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
        BadDocument{"HugeInteger", "<plist><dict><key>a</key><integer>18446744073709551616</integer></dict></plist>",
                    false, 0},
        BadDocument{"HugeNegativeInteger",
                    "<plist><dict><key>a</key><integer>-9223372036854775809</integer></dict></plist>", false, 0},
        BadDocument{"Binary", "bplist00\xD1\x01\x02QaQb\x08\x0B\x0D", false, 0},
        BadDocument{"BadReal", "<plist><dict><key>a</key><real>one</real></dict></plist>", false, 0},
        BadDocument{"BadDate", "<plist><dict><key>a</key><date>yesterday</date></dict></plist>", false, 0},
        BadDocument{"BadData", "<plist><dict><key>a</key><data>!!!</data></dict></plist>", false, 0},
        BadDocument{"ElementInString", "<plist><dict><key>a</key><string><b/></string></dict></plist>", false, 0}),
    [](const ::testing::TestParamInfo<BadDocument>& info) { return std::string(info.param.name); });

// Keys one dictionary cannot keep apart are all kept, the later ones under
// free keys, and each renaming is told.
TEST(PropertyListReader, KeepsKeysThatMatchAnEarlierKeyUnderFreeKeys) {
    // Keys match without regard to case, also beyond ASCII, as with the two umlauts in "inner".
    // The two keys starting with "b" hold the escapes of the bytes FF and FE, which the dictionary
    // treats as the same key.
    const std::string document =
        "<plist><dict>"
        "<key>Web</key><string>1</string><key>web</key><string>2</string><key>WEB</key><string>3</string>"
        "<key>web (2)</key><string>4</string>"
        "<key>inner</key><dict><key>\xC3\x84</key><true/><key>\xC3\xA4</key><false/></dict>"
        "<key>b\xF4\x8F\xBB\xBF</key><string>7</string><key>b\xF4\x8F\xBB\xBE</key><string>8</string>"
        "</dict></plist>";
    fw::PropertyListReadNotes notes;
    const DictionaryRef root = fw::ParsePropertyListDictionary(document, &notes);
    // The number goes up until the key is free. "web" becomes "web (2)"; "WEB" finds that taken
    // and becomes "WEB (3)"; the document's own "web (2)" then meets the renamed key and becomes
    // "web (2) (2)". Earlier keys are not touched, and each new key keeps the spelling of its
    // original.
    EXPECT_EQ(root->Keys(), (std::vector<Variant>{"Web", "web (2)", "WEB (3)", "web (2) (2)", "inner", "b\xFF",
                                                  "b\xFE (2)"}));
    std::vector<std::string> values;
    for (const auto& entry : *root) values.push_back(entry.value.IsObject() ? "dict" : entry.value.ToString());
    EXPECT_EQ(values, (std::vector<std::string>{"1", "2", "3", "4", "dict", "7", "8"}));
    const auto inner = root->Value("inner").AsObject<Dictionary>();
    EXPECT_EQ(inner->Keys(), (std::vector<Variant>{"\xC3\x84", "\xC3\xA4 (2)"}));

    std::vector<std::pair<std::string, std::string>> told;
    for (const auto& rename : notes.renamed) told.emplace_back(rename.original, rename.kept);
    // The renamings come in document order across depths, so the one inside "inner" stands between
    // those of the outer dictionary.
    EXPECT_EQ(told, (std::vector<std::pair<std::string, std::string>>{{"web", "web (2)"},
                                                                      {"WEB", "WEB (3)"},
                                                                      {"web (2)", "web (2) (2)"},
                                                                      {"\xC3\xA4", "\xC3\xA4 (2)"},
                                                                      {"b\xFE", "b\xFE (2)"}}));

    // The same without asking for the renamings, and through a file read in place.
    EXPECT_EQ(fw::ParsePropertyListDictionary(document)->Count(), 7);
    // Reading in place needs a text it may change, so it gets a copy, and the buffer's content is
    // not used afterwards.
    std::string buffer = document;
    EXPECT_EQ(fw::ParsePropertyListDictionaryInPlace(buffer)->Keys(), root->Keys());
}

// Keys met again early in a dictionary or far into it, at each depth, are
// kept under free keys in the order they come, by each reader.
TEST(PropertyListReader, KeepsKeysMetAgainAtAnyPlaceOfALongDictionary) {
    struct Case {
        std::vector<std::string> keys;      // in the document, in order
        std::vector<std::string> expected;  // as read
    };
    // The repeated keys come as early as third and as late as twelfth place. In the second case
    // "K1" takes "K1 (2)", so the document's own "k1 (2)" has to move on to "k1 (2) (2)". The
    // single key and the empty dictionary must come through unchanged.
    const std::vector<Case> cases = {
        {{"a", "b", "A", "c", "d", "e", "f", "g", "h", "i", "B", "j"},
         {"a", "b", "A (2)", "c", "d", "e", "f", "g", "h", "i", "B (2)", "j"}},
        {{"k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9", "K1", "k1 (2)", "K9"},
         {"k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9", "K1 (2)", "k1 (2) (2)", "K9 (2)"}},
        {{"x", "y", "z", "w", "v", "u", "t", "s", "X"}, {"x", "y", "z", "w", "v", "u", "t", "s", "X (2)"}},
        {{"one"}, {"one"}},
        {{}, {}},
    };
    const testing_support::TempFolder temp("again");
    const std::filesystem::path file = std::filesystem::path(temp.Path()) / "again.plist";
    for (const Case& c : cases) {
        std::string body;
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            // Each value is the key's position in the document, so the checks below can tell which
            // original entry ended up under which key.
            body += "<key>" + c.keys[i] + "</key><string>" + std::to_string(i) + "</string>";
        }
        // The same entries at the top and in a dictionary nested in an array.
        const std::string document = Document("<dict>" + body + "<key>nested</key><array><dict>" + body +
                                              "</dict></array></dict>");
        std::vector<Variant> expectedTop(c.expected.begin(), c.expected.end());
        // The outer dictionary has one entry more than the inner one, added after the shared
        // entries, so it does not affect how they are renamed.
        expectedTop.emplace_back("nested");
        std::ofstream(file, std::ios::binary) << document;
        // Three ways to read the same text: from memory, through the document reader, and from the
        // file. The stream that wrote the file is a temporary and closes at the end of its
        // statement, so the file is complete before the third reader opens it.
        const std::vector<std::function<DictionaryRef()>> readers = {
            [&] { return fw::ParsePropertyListDictionary(document); },
            [&] { return fw::ParsePropertyListDocument(document, nullptr).AsObject<Dictionary>(); },
            [&] { return fw::ReadPropertyListFile(file); },
        };
        for (std::size_t r = 0; r < readers.size(); ++r) {
            SCOPED_TRACE(testing::Message() << "reader " << r << ", " << c.keys.size() << " keys");
            const DictionaryRef root = readers[r]();
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(root->Keys(), expectedTop);
            const auto nested = root->Value("nested").AsObject<PropertyListArray>();
            ASSERT_NE(nested, nullptr);
            const auto inner = nested->Values.at(0).AsObject<Dictionary>();
            ASSERT_NE(inner, nullptr);
            EXPECT_EQ(inner->Keys(), std::vector<Variant>(c.expected.begin(), c.expected.end()));
            for (std::size_t i = 0; i < c.expected.size(); ++i) {
                // Looking a value up by its expected key shows that a renamed entry can be found
                // under its new key and kept its own value. For "a", "b", "A" the key "A (2)" must
                // give "2", not the "0" of "a".
                EXPECT_EQ(root->Value(c.expected[i]).ToString(), std::to_string(i));
                EXPECT_EQ(inner->Value(c.expected[i]).ToString(), std::to_string(i));
            }
        }
    }
}

// The arrays are properly closed, so depth is the only reason to refuse this document. It goes two
// levels past the limit.
TEST(PropertyListReader, RefusesNestingBeyondTheLimit) {
    std::string deep;
    for (int i = 0; i < fw::kPropertyListMaxDepth + 2; ++i) deep += "<array>";
    for (int i = 0; i < fw::kPropertyListMaxDepth + 2; ++i) deep += "</array>";
    EXPECT_THROW(fw::ParsePropertyList("<plist>" + deep + "</plist>"), fw::UnsupportedFormatException);
}

// What a read gives, as text: the written value and the notes, or the
// exception's kind and message.
std::string Outcome(const std::function<Variant(fw::PropertyListReadNotes*)>& read) {
    // The read fills the notes, so it has to run before they are listed; its value is written
    // first and the notes follow. Failures become text in the same way, which lets two readers be
    // compared with one string comparison whether they succeed or throw.
    fw::PropertyListReadNotes notes;
    try {
        std::string text = fw::WritePropertyList(read(&notes));
        for (const auto& renamed : notes.renamed) text += "renamed " + renamed.original + " as " + renamed.kept + "\n";
        for (const auto& skipped : notes.skipped) {
            text += "skipped " + fw::PropertyListPathText(skipped.path) + ": " + skipped.reason + "\n";
        }
        return text;
    } catch (const fw::RuntimeException& error) {
        return error.ClassName() + ": " + error.Message();
    }
}

// The yardstick for the comparisons below: the same text taken through the document reader.
std::string DocumentOutcome(std::string_view text) {
    return Outcome([&](fw::PropertyListReadNotes* notes) { return fw::ParsePropertyListDocument(text, notes); });
}

// Plain documents are read in one pass, without a document, into the values
// and notes the document reader gives, also when they are read as a file a
// piece at a time.
TEST(PropertyListReader, ThePullReaderReadsPlainDocumentsAsTheDocumentReaderDoes) {
    Dictionary written;
    written.Set("text", "a & b < c > d \"e\" 'f'\r\n\tg\x01\xFF \xF4\x8F\xB8\x80 \xF4\x8F\xBB\xBF \xE2\x82\xAC");
    written.Set("Text", "case");
    written.Set("numbers", Variant(std::make_shared<PropertyListArray>(std::vector<Variant>{
                               Variant(std::int64_t{-42}), Variant(0.25), Variant(true), Variant(false),
                               Variant(fw::Date(2024, 2, 29, 13, 5, 9))})));
    // 2^64 - 1 does not fit Int64, so the streaming reader has to produce the unsigned form too.
    written.Set("unsigned", Variant(std::make_shared<fw::PropertyListUnsigned>(std::uint64_t{18446744073709551615u})));
    written.Set("bytes", Variant(std::make_shared<PropertyListData>(std::string("\x00\x01\xFFhi", 5))));
    written.Set("empty", Variant(std::make_shared<Dictionary>()));
    written.Set("none", Variant(std::make_shared<PropertyListArray>()));
    const std::string big(70000, 'x');  // longer than a piece of a file
    // The third text packs in syntax that a simple scanner trips over: a ">" inside the quoted
    // identifier of the document type, a "<" in an attribute, spaces inside tags, and comments and
    // processing instructions between characters. Its CDATA section ends in "]]]>", so the first
    // "]" is content. By XML's rules the line ends after it become two line feeds, which makes the
    // key "ab<c>]" plus two line feeds.
    const std::vector<std::string> documents = {
        fw::WritePropertyList(written),
        Document("<dict><key>web</key><string>1</string><key>Web</key><string>2</string>"
                 "<key>bad</key><integer>12px</integer><key>list</key><array><real>one</real><date>x</date>"
                 "<data>!!</data><string>kept</string></array></dict>"),
        "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?>\r\n<!-- before -->\r\n"
        "<!DOCTYPE plist SYSTEM \"a>b\" 'c'>\r\n<?other stuff?><plist version = \"1.0\" x='<'><dict >\r\n"
        "<key\n>a<!-- c --><?pi?>b<![CDATA[<c>]]]>\r\r\n</key ><string a=\"1\"/><key>t</key><true></true>"
        "<key>f</key><false><!-- no --> </false><key>e</key><string>&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&#xe9;"
        "&#233;&#55296;&#1114111;&am;&amp&#;&#x;&#12a;&#X41;&bogus;&&apos</string>"
        "<key>cdata</key><array> <![CDATA[ \r\n ]]> <integer>\t0x1F </integer></array></dict></plist>"
        " <!-- after --> <?end?>\n",
        Document("<dict><key>" + big + "</key><string>" + big + "&#13;&amp;\r\n" + big + "</string></dict>"),
        // References beyond U+10FFFF that do not end stand as they are written.
        Document("<dict><key>&#x110000</key><string>&#4294967361 &#x110000x;</string></dict>"),
    };
    const testing_support::TempFolder temp("pull");
    const std::filesystem::path file = std::filesystem::path(temp.Path()) / "doc.plist";
    for (const std::string& document : documents) {
        const std::string expected = DocumentOutcome(document);
        // If the document reader refused a text, equal refusals would pass for agreement. An
        // outcome that holds an exception's class name is therefore ruled out first.
        ASSERT_EQ(expected.find("Exception"), std::string::npos) << expected;
        fw::PropertyListReadNotes notes;
        // The streaming reader may decline a text, in which case its result is empty. It must not
        // decline here, and the dereference below relies on that. The message is cut to 300
        // characters because one document runs to over 200000.
        ASSERT_TRUE(fw::ParsePropertyListStreaming(document, &notes)) << document.substr(0, 300);
        EXPECT_EQ(Outcome([&](fw::PropertyListReadNotes* notes) {
                      return *fw::ParsePropertyListStreaming(document, notes);
                  }),
                  expected);
        // The file is read a piece at a time, over the pieces' boundaries.
        std::ofstream(file, std::ios::binary) << document;
        // With 70000 equal characters in the key and more in the value, tokens must run across the
        // ends of the pieces read from the file, and the reference and line end between the long
        // runs have to survive as well.
        EXPECT_EQ(Outcome([&](fw::PropertyListReadNotes* notes) {
                      return Variant(fw::ReadPropertyListFile(file, notes));
                  }),
                  expected);
    }
}

// `ascii` in UTF-16 (little-endian, with a byte order mark).
std::string Utf16(std::string_view ascii) {
    // The mark FF FE announces little-endian order, so each ASCII character is followed by its
    // zero high byte: "a" becomes 61 00.
    std::string text = "\xFF\xFE";
    for (const char c : ascii) {
        text.push_back(c);
        text.push_back('\0');
    }
    return text;
}

// Everything else goes to the document reader, which reads it (or refuses
// it) as it always did.
TEST(PropertyListReader, ThePullReaderLeavesEveryOtherTextToTheDocumentReader) {
    // The streaming reader has to notice these texts itself, whether they are broken or merely
    // outside what it handles. The NUL case gives its length so the text does not end at the NUL.
    // &#x110000; is one past the last code point, and &#4294967361; is 2^32 + 65, which would pass
    // for "A" if the number wrapped at 32 bits.
    const std::vector<std::string> documents = {
        "",
        "bplist00\xD1\x01\x02QaQb\x08\x0B\x0D",
        std::string("<plist><dict/></plist>\0<x", 26),
        Utf16("<plist><dict><key>a</key><true/></dict></plist>"),
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><dict><key>\xE9</key><true/></dict></plist>",
        "<?xml version=\"1.0\" encoding=\"latin1\"?><plist><dict><key>\xE9</key><true/></dict></plist>",
        "stray<plist><dict/></plist>",
        "<plist><dict/></plist><plist><dict><key>a</key><true/></dict></plist>",
        "<plist><dict/></plist>after",
        "<plist><dict><key>a&#0;b</key><true/></dict></plist>",
        "<plist><dict><key>&#x110000;</key><true/></dict></plist>",
        "<plist><dict><key>&#4294967361;</key><true/></dict></plist>",
        "<!DOCTYPE plist [ <!ENTITY a \"b\"> ]><plist><dict/></plist>",
        "<![CDATA[x]]><plist><dict/></plist>",
        "<plist><dict><key>a</key><str\xC3\xA9/></dict></plist>",
        "<plist><dict a=\"1\"b=\"2\"/></plist>",
        "<plist><dict>text<key>a</key><true/></dict></plist>",
        "<plist><dict><key>a</key><integer>12px</integer></dict></plist>",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist>\n<dict>\n<key>a</key>\n<string>b</str",
        "<plist><dict></array></plist>",
    };
    for (const std::string& document : documents) {
        // No notes are passed here, and that matters for the unreadable integer "12px": a similar
        // text is read by the streaming reader in the test above, where notes can take the skipped
        // value.
        EXPECT_FALSE(fw::ParsePropertyListStreaming(document, nullptr)) << document;
        // ParsePropertyList chooses the reader itself. Its outcome must equal the document
        // reader's, so a declined attempt may leave no trace in the values, notes or messages.
        EXPECT_EQ(Outcome([&](fw::PropertyListReadNotes* notes) { return fw::ParsePropertyList(document, notes); }),
                  DocumentOutcome(document))
            << document;
    }
}

// Only regular files are read, up to a limit, and nothing blocks: a FIFO, a
// device or a folder in the file's place and a file beyond the limit are
// refused with their own error numbers. Runs in a child that an alarm ends,
// so a read that would block fails the test instead of hanging it.
TEST(PropertyListFiles, ReadWholeFileReadsOnlyRegularFilesUpToTheLimit) {
    const testing_support::TempFolder temp("read");
    const std::filesystem::path folder = temp.Path();
    std::ofstream(folder / "small", std::ios::binary) << "0123456789";
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    // Through the links the cases check what a path leads to: a link to a regular file is read,
    // and one to a device is refused, although both are links in an ordinary folder.
    std::filesystem::create_symlink("/dev/zero", folder / "zero");
    std::filesystem::create_symlink(folder / "small", folder / "link");
    struct Case {
        std::filesystem::path path;
        std::size_t limit;
        int error;  // 0: read
    };
    // The limit is inclusive: ten bytes pass with a limit of 10 and fail with 9. For the FIFO, the
    // device and the folder the limit is generous, so the refusal must come from the kind of file
    // and not from its size.
    const Case cases[] = {
        {folder / "small", 10, 0},           {folder / "link", 10, 0},
        {folder / "small", 9, EFBIG},        {"/proc/self/maps", 16, EFBIG},  // reports no size, grows while read
        {folder / "fifo", 1 << 20, EINVAL},  {folder / "zero", 1 << 20, EINVAL},
        {folder, 1 << 20, EINVAL},           {folder / "missing", 1 << 20, ENOENT},
    };
    for (const Case& c : cases) {
        // The child reports through its exit status: 0 for the expected result, 1 when the read
        // succeeded with the wrong content or should have failed, 2 for a wrong error number or a
        // message without the path. It leaves with _exit, so neither the test framework's exit
        // handlers nor the destructor of the temporary folder run in the child.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::alarm(10);
            try {
                const std::string content = fw::ReadWholeFile(c.path, c.limit);
                ::_exit(c.error == 0 && content == "0123456789" ? 0 : 1);
            } catch (const fw::IOException& error) {
                ::_exit(error.ErrorNumber() == c.error && error.Message().find(c.path.string()) != std::string::npos
                            ? 0
                            : 2);
            }
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child that the alarm ended was killed by a signal, so WIFEXITED is false and the
        // message says "killed"; a plain wrong answer shows as "wrong result".
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << c.path << " (limit " << c.limit << "): " << (WIFSIGNALED(status) ? "killed" : "wrong result");
    }
}

// A file is parsed in place; its errors still name the file's own line.
TEST(PropertyListFiles, AnAtomicWriteTouchesNoOtherFileOfTheFolder) {
    // Follows one folder through two successful writes and two failing ones. At the end it may
    // hold just what the test put there and the target, so a leftover temporary file or a damaged
    // neighbour would show.
    const testing_support::TempFolder temp("write");
    const std::filesystem::path folder = temp.Path();
    const auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::filesystem::path target = folder / "sessions.mq3";
    // Files of the user's whose names look like a temporary name of the target.
    std::ofstream(folder / "sessions.mq3.new", std::ios::binary) << "the user's own file";
    std::ofstream(folder / "sessions.mq3.new-", std::ios::binary) << "another";

    // The first write creates the file and the second replaces it, so both situations are covered.
    // The mode is passed each time because the content must end up with 0640 after the replacement
    // too.
    fw::WriteFileAtomically(target, "first", 0640);
    fw::WriteFileAtomically(target, "second", 0640);
    EXPECT_EQ(read(target), "second");
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0640));
    EXPECT_EQ(read(folder / "sessions.mq3.new"), "the user's own file");
    EXPECT_EQ(read(folder / "sessions.mq3.new-"), "another");

    // A write that fails (a folder stands at the path) leaves the folder and no temporary behind.
    std::filesystem::create_directory(folder / "taken");
    // The file inside makes the folder non-empty, and its content shows afterwards that the failed
    // write neither removed nor emptied what stood at the path.
    std::ofstream(folder / "taken" / "inside", std::ios::binary) << "kept";
    EXPECT_THROW(fw::WriteFileAtomically(folder / "taken", "new"), fw::IOException);
    EXPECT_EQ(read(folder / "taken" / "inside"), "kept");
    // And a folder that does not exist gets nothing.
    EXPECT_THROW(fw::WriteFileAtomically(folder / "missing" / "file", "new"), fw::IOException);

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    // A directory iterator gives names in no fixed order, so they are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"sessions.mq3", "sessions.mq3.new", "sessions.mq3.new-", "taken"}));
}

TEST(PropertyListFiles, ReadPropertyListFileNamesTheLineOfAnError) {
    const testing_support::TempFolder temp("read");
    const std::filesystem::path folder = temp.Path();
    std::ofstream(folder / "bad.plist", std::ios::binary)
        << "<plist>\r\n<dict>\r\n<key>a&amp;\r\n\r\nb</key>\r\n<string>b</str";
    try {
        fw::ReadPropertyListFile(folder / "bad.plist");
        ADD_FAILURE() << "parsed";
    } catch (const fw::XmlException& error) {
        EXPECT_EQ(error.ErrorNumber(), 6) << error.Message();
    }
    std::ofstream(folder / "good.plist", std::ios::binary)
        << "<plist>\r\n<dict>\r\n<key>a&amp;\r\n\r\nb</key>\r\n<string>b</string></dict></plist>";
    // The reference turns into "&" and each CR LF pair into one line feed, so the empty line
    // inside the key leaves two of them.
    EXPECT_EQ(fw::ReadPropertyListFile(folder / "good.plist")->Key(0).ToString(), "a&\n\nb");
}

// A file's dictionary read as a list of its entries: the values the
// dictionary holds, in its order, each key as the file spells it (where the
// dictionary keeps a key that matches an earlier one under a free key),
// whichever road reads the file.
TEST(PropertyListFiles, ReadsTheEntriesOfAFilesDictionaryAsTheFileListsThem) {
    const testing_support::TempFolder temp("entries");
    // "Web" and "web" match at the top level, and both nested dictionaries hold keys that match
    // each other. The key F4 8F B8 81 is the escape for byte 0x01.
    const std::string body =
        "<dict><key>Web</key><dict><key>Port</key><string>22</string><key>port</key><string>23</string></dict>"
        "<key>web</key><string>second</string><key>a&amp;b</key><integer>7</integer><key>\xF4\x8F\xB8\x81</key>"
        "<array><true/></array><key>x</key><dict><key>PORT</key><string>24</string><key>Port</key><string>25</string>"
        "</dict></dict>";
    struct Form {
        const char* name;
        std::string text;
        bool streamed;
    };
    // The same entries in two wrappings, one for each road: the streaming reader takes the plain
    // form and declines a document type with an internal subset, which leaves that text to the
    // document reader.
    const Form forms[] = {
        {"plain", Document(body), true},
        {"with an internal subset", "<!DOCTYPE plist [ <!ENTITY a \"b\"> ]><plist>" + body + "</plist>", false},
    };
    const std::filesystem::path file = std::filesystem::path(temp.Path()) / "sessions.mq3";
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << form.text;
        // Makes sure the form really takes the road it stands for; otherwise both rounds could
        // test the same one unnoticed.
        ASSERT_EQ(fw::ParsePropertyListStreaming(form.text, nullptr).has_value(), form.streamed);
        const std::vector<Dictionary::Entry> entries = fw::ReadPropertyListFileEntries(file);
        const DictionaryRef dictionary = fw::ReadPropertyListFile(file);
        ASSERT_EQ(entries.size(), 5u);
        ASSERT_EQ(dictionary->Count(), 5);
        const std::vector<std::string> keys = {"Web", "web", "a&b", std::string(1, '\x01'), "x"};
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].key.ToString(), keys[i]);
            // The values are compared as written text, which covers nested containers in full.
            // Position i must match on both sides, since the keys may differ.
            EXPECT_EQ(fw::WritePropertyList(entries[i].value),
                      fw::WritePropertyList(dictionary->ValueAt(static_cast<std::int64_t>(i))));
        }
        // Here the two results part: the list gives the second key as "web", the dictionary has to
        // store it as "web (2)".
        EXPECT_EQ(dictionary->Key(1).ToString(), "web (2)");
        const auto nested = entries[0].value.AsObject<Dictionary>();
        ASSERT_NE(nested, nullptr);
        // Only the outermost entries come as a list. A nested value is still a dictionary, so its
        // matching keys are renamed as usual.
        EXPECT_EQ(nested->Keys(), (std::vector<Variant>{"Port", "port (2)"}));
        // The keys of the next dictionary at that depth keep their own spelling.
        const auto next = entries[4].value.AsObject<Dictionary>();
        ASSERT_NE(next, nullptr);
        std::vector<std::string> spelt;
        for (const auto& entry : *next) spelt.push_back(entry.key.ToString());
        // The keys are compared as plain strings, so their case counts. "PORT" comes first in its
        // own dictionary and must neither be renamed nor take its spelling from the "Port" read
        // earlier at the same depth.
        EXPECT_EQ(spelt, (std::vector<std::string>{"PORT", "Port (2)"}));
    }
}

// A file that ReadPropertyListFile refuses is refused by the list of its
// entries too, with the same error.
TEST(PropertyListFiles, TheEntriesOfAFileAreRefusedAsItsDictionaryIs) {
    const testing_support::TempFolder temp("refused");
    const std::filesystem::path file = std::filesystem::path(temp.Path()) / "sessions.mq3";
    // The reasons for refusal appear at different moments: at the very start, at the root's type,
    // deep inside a nested dictionary, or only after a complete first dictionary, as with the
    // second value in the plist. The list of entries must not return early and miss the late ones.
    const std::vector<std::string> documents = {
        "",
        "bplist00\xD1\x01\x02QaQb\x08\x0B\x0D",
        Document("<array><dict/></array>"),
        Document("<string>a</string>"),
        "<plist><dict><key>a</key><dict/></dict><dict/></plist>",
        Document("<dict><key>a</key><dict><key>b</key><integer>99999999999999999999</integer></dict></dict>"),
        Document("<dict><key>a</key><integer>12px</integer></dict>"),
        Document("<dict><key>a</key></dict>"),
        Document("<dict><string>a</string><true/></dict>"),
        "<plist>\n<dict>\n<key>a</key>\n<dict><key>b</key>\n<string>b</str",
    };
    // Turns a refusal into text with its kind, line and message, so equality covers all three. Any
    // other exception passes through and fails the test.
    const auto error = [&](const auto& read) -> std::string {
        try {
            read();
        } catch (const fw::XmlException& refused) {
            return "XML " + std::to_string(refused.ErrorNumber()) + ": " + refused.Message();
        } catch (const fw::UnsupportedFormatException& refused) {
            return "format: " + refused.Message();
        }
        return "read";
    };
    for (const std::string& document : documents) {
        SCOPED_TRACE(document);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << document;
        const std::string expected = error([&] { fw::ReadPropertyListFile(file); });
        // Without this check, two reads that both succeed would give "read" twice and count as
        // agreement.
        EXPECT_NE(expected, "read");
        EXPECT_EQ(error([&] { fw::ReadPropertyListFileEntries(file); }), expected);
    }
    try {
        // A file that does not exist is reported as an IOException with the system's error number,
        // not as a broken document.
        fw::ReadPropertyListFileEntries(std::filesystem::path(temp.Path()) / "missing.mq3");
        ADD_FAILURE() << "read";
    } catch (const fw::IOException& refused) {
        EXPECT_EQ(refused.ErrorNumber(), ENOENT);
    }
}

TEST(PropertyListText, LineOfOffsetCountsEveryKindOfLineEnd) {
    EXPECT_EQ(fw::LineOfOffset("abc", 2), 1);
    EXPECT_EQ(fw::LineOfOffset("a\nb\r\nc\rd", 8), 4);
    EXPECT_EQ(fw::LineOfOffset("a\r\nb", 2), 1);  // between CR and LF: still the first line
    EXPECT_EQ(fw::LineOfOffset("a\n", 99), 2);
}

}  // namespace
