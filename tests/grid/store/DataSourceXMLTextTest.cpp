// The store's XML form as text: WriteXML makes the bytes that the document
// toXML builds saves to, and ReadXML reads a text as fromXML reads the
// document pugixml parses from it (the same store, or the same exception);
// a text that is not well-formed is refused with nothing changed.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "common/Folders.h"
#include "StoreTestSupport.h"
#include "grid/store/DataSource.h"
#include "platform/core/Errors.h"

namespace {

using ZarvoDataView::OptionList;
using ZarvoDataView::Internal::DataSource;
using DataSourceRef = std::shared_ptr<DataSource>;

std::string Saved(const pugi::xml_document& document, bool declaration) {
    std::ostringstream out;
    document.save(out, "", declaration ? pugi::format_raw : pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

std::string Written(const DataSource& s, const std::vector<std::int64_t>& rows, bool columns, bool hierarchy,
                    bool pictures, bool hidden, bool declaration = false) {
    std::ostringstream out;
    s.WriteXML(out, rows, columns, hierarchy, pictures, hidden, declaration);
    return out.str();
}

using store_test::TextObjectCodec;

// Texts that need escaping, cutting or passing through as bytes.
const std::vector<std::string>& AwkwardTexts() {
    static const std::vector<std::string> texts{
        "plain", "a&b<c>d\"e'f", "tab\tLF\nCR\r", std::string("ctl\x01\x1f\x7f"), std::string("nul\0after", 9),
        "\xff\xfe not UTF-8", "", "&amp; already", "]]>", "  spaced  "};
    return texts;
}

// A store using every part of the XML form.
DataSourceRef RichStore() {
    auto s = std::make_shared<DataSource>();
    s->setPictureCodec(std::make_shared<TextObjectCodec>());
    for (int c = 0; c < 4; ++c) s->AddColumn("c" + std::to_string(c));
    s->setColumnHeading(1, "Head \"<&>\"\x02");
    s->Columns()[1]->WidthExpression = std::string("w\"<&>\t\x03", 7);
    s->Columns()[2]->Hidden = true;
    s->Columns()[2]->OptionList = std::make_shared<OptionList>(1, std::vector<std::string>{"a&", "<b>", ""});
    s->setColumnTag(3, fw::Variant(7.25));
    s->MoveColumn(0, 3);
    s->iHierarchical = true;
    const std::vector<fw::Variant> kinds{fw::Variant(std::int32_t{-5}), fw::Variant(std::int64_t{1} << 40),
                                         fw::Variant(0.1), fw::Variant(1.5f), fw::Variant(true),
                                         fw::Variant(fw::Color::FromPacked(0x11223344u))};
    const auto& texts = AwkwardTexts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto r = static_cast<std::int64_t>(i);
        std::vector<fw::Variant> values{fw::Variant(texts[i]), kinds[i % kinds.size()]};
        if (i % 3 == 1 && i > 0) {
            s->AddChildRow(r - 1, values);
        } else {
            s->AddRow(values);
        }
        s->setRowTag(r, i % 2 == 0 ? fw::Variant(texts[(i + 3) % texts.size()]) : fw::Variant());
    }
    s->setRowHeight(0, 31);
    s->setRowHidden(2, true);
    s->setisGroup(4, true);
    s->setRowPicture(3, std::make_shared<OptionList>(0, std::vector<std::string>{"picture & bytes"}));
    s->setCellCheck(1, 0, true);
    s->setCellType(2, 1, 3);
    s->setCellHeight(3, 2, 55);
    s->setCellTag(4, 3, fw::Variant(texts[1]));
    s->setCellBold(5, 0, true);
    auto format = std::make_shared<fw::Dictionary>();
    format->Set(fw::Variant("Font"), fw::Variant(texts[2]));
    format->Set(fw::Variant("bad name"), fw::Variant(1));
    format->Set(fw::Variant("Object"), fw::Variant(std::static_pointer_cast<fw::Object>(s->Columns()[2]->OptionList)));
    s->setCellFormat(6, 1, format);
    s->setCellValue(7, 2, fw::Variant(std::static_pointer_cast<fw::Object>(s->Columns()[2]->OptionList)));
    return s;
}

TEST(GridXmlText, TheWriterMakesTheSavedDocumentsBytes) {
    auto s = RichStore();
    for (int flags = 0; flags < 32; ++flags) {
        const bool columns = flags & 1, hierarchy = flags & 2, pictures = flags & 4, hidden = flags & 8,
                   declaration = flags & 16;
        EXPECT_EQ(Written(*s, {}, columns, hierarchy, pictures, hidden, declaration),
                  Saved(*s->toXML({}, columns, hierarchy, pictures, hidden), declaration))
            << "flags " << flags;
    }
    // Some rows in another order, one of them past the end (no tree links).
    EXPECT_EQ(Written(*s, {5, 0, 99}, true, false, true, true),
              Saved(*s->toXML({5, 0, 99}, true, false, true, true), false));
    EXPECT_THROW(Written(*s, {5, 99}, false, true, false, false), fw::OutOfBoundsException);
    // Under a set row count.
    s->setCount(false, 4);
    EXPECT_EQ(Written(*s, {}, true, true, true, true), Saved(*s->toXML({}, true, true, true, true), false));
    // No columns, no rows.
    DataSource empty;
    EXPECT_EQ(Written(empty, {}, true, true, true, true), Saved(*empty.toXML({}, true, true, true, true), false));
}

// What a store holds, as text, for comparing two stores.
std::string Snapshot(DataSource& s) {
    std::ostringstream out;
    out << "count " << s.Count() << " last " << s.LastIndex << " total " << s.TotalRowsHeight() << " ids "
        << s.LastRowID() << " selected " << s.SelectionCount() << " tree " << s.iHierarchical << " next column "
        << s.NextColumnID() << " map";
    for (const std::int64_t p : s.ColumnMap()) out << ' ' << p;
    for (const auto& column : s.Columns()) out << " column " << column->ID << ' ' << column->VarType;
    for (std::int64_t r = 0; r < s.Count(); ++r) {
        out << " row " << s.RowID(r) << ' ' << s.RowDepth(r) << ' ' << s.Selectable(r);
        for (std::int64_t c = 0; c < s.ColumnCount(); ++c) out << ' ' << s.CellValue(r, c).ToString();
    }
    out << '\n' << Saved(*s.toXML({}, true, true, true, true), false);
    return out.str();
}

DataSourceRef Target(std::int64_t currentParent) {
    auto s = std::make_shared<DataSource>();
    s->setPictureCodec(std::make_shared<TextObjectCodec>());
    s->AddColumn("x");
    s->AddColumn("y");
    for (int r = 0; r < 4; ++r) s->AddRow(std::vector<fw::Variant>{fw::Variant("t" + std::to_string(r))});
    s->AddChildRow(1, std::vector<fw::Variant>{fw::Variant("child")});
    s->setSelected(2, true);
    s->setSelectable(3, false);
    s->CurrentParent = currentParent;
    return s;
}

// The outcome of reading: the store afterwards, or the exception.
template <class Read>
std::string Outcome(DataSource& s, Read read) {
    try {
        read();
    } catch (const fw::RuntimeException& e) {
        return std::string("raised ") + e.ClassName() + ": " + e.what() + "\n" + Snapshot(s);
    }
    return Snapshot(s);
}

TEST(GridXmlText, TheTextReaderReadsAsTheDocumentReader) {
    auto rich = RichStore();
    std::vector<std::string> texts;
    for (int flags = 0; flags < 16; flags += 3) {
        texts.push_back(Written(*rich, {}, flags & 1, flags & 2, flags & 4, flags & 8, flags & 1));
    }
    texts.push_back(Written(*rich, {6, 2, 4}, false, false, true, false));
    const std::vector<std::string> odd{
        // Everything the parser skips or decodes.
        "<!DOCTYPE TableData [<!ENTITY a '>'><!ATTLIST x y CDATA \"<>\"><![ IGNORE [ <x> <![ ]]> ]]><?p >?>]>"
        "<TableData><Rows><Row/></Rows></TableData>",
        "\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- c --><!DOCTYPE TableData [<!ENTITY x \"<y>\"> <!-- > -->]>"
        "text before<TableData><Rows><Row Height=\" 7\" Folder='&#84;'><!-- c -->"
        "<Cell Type=\"3\"\n\tHeight=\"40\"><Value> <String>a&amp;b&lt;&#x41;&#66;&foo;&#65&amp\r\nz\ry</String>"
        "</Value></Cell><Cell><Value><String><![CDATA[<raw>\r\n&amp;]]></String></Value>"
        "<Tag>text<Integer>4</Integer></Tag><Format>t<Bold><Boolean>True</Boolean></Bold><!--x--><?p?>"
        "<Font/></Format></Cell></Row><?pi x?><Row Parent=\"0\" Hidden=\"&#x54;rue\"><Tag/><Tag><String>2</String>"
        "</Tag><Picture>cGljdHVyZQ==</Picture><Picture/></Row></Rows><Other><Row/></Other></TableData> after",
        // Columns in two elements, a map, labels of every kind.
        "<TableData><Columns><Column Index=\"1\" Type=\"4\" WidthExpression=\"a&#9;b\"><Label>L&lt;1</Label>"
        "<Tag><Double>2.5</Double></Tag><Tag/></Column><ColumnMap><Item Index=\"1\"/><Item/>"
        "<Item Index=\"0\"/></ColumnMap></Columns><Rows><Row><Cell><Value><Integer>12</Integer><Double>1</Double>"
        "</Value></Cell></Row></Rows><Columns><Column Index=\"0\" Hidden=\"x\"><Label><![CDATA[C]]></Label></Column>"
        "</Columns><Rows><Row Parent=\"0\"><Cell><Value><String/></Value></Cell><Cell/><Cell/></Row></Rows>"
        "</TableData>",
        // Parents against the rows as they stand.
        "<TableData><Rows><Row/><Row Parent=\"0\"/><Row Parent=\"1\"/><Row Parent=\"5\"/></Rows></TableData>",
        "<TableData><Rows><Row Parent=\"-1\"/></Rows></TableData>",
        "<TableData><Rows><Row/><Row Parent=\"1\"/></Rows></TableData>",
        // Not exactly one "TableData", or one inside another element.
        "<TableData/><TableData><Rows><Row/></Rows></TableData>", "<Other><TableData><Rows><Row/></Rows></TableData></Other>",
        "<tabledata/>", "<TableData/>", "<TableData><Columns/></TableData>",
        // A map that does not match the columns.
        "<TableData><Columns><ColumnMap><Item Index=\"1\"/><Item Index=\"0\"/></ColumnMap></Columns></TableData>",
        "<TableData><Columns><Column Index=\"3\"/></Columns></TableData>",
        // Columns first, then rows that fail the checks or read into them.
        "<TableData><Columns><Column/></Columns><Rows><Row/><Row Parent=\"1\"/></Rows></TableData>",
        "<TableData><Columns><Column/></Columns><Rows><Row/><Row Parent=\"5\"/></Rows></TableData>",
        "<TableData><Columns><Column/><ColumnMap><Item Index=\"3\"/></ColumnMap></Columns><Rows><Row/></Rows>"
        "</TableData>",
        "<TableData><Columns><ColumnMap><Item Index=\"0\"/><Item Index=\"1\"/></ColumnMap></Columns><Rows><Row>"
        "<Cell><Value><String>a</String></Value></Cell></Row></Rows></TableData>",
        "<TableData><Columns><Column/><Column/></Columns><Rows><Row Folder=\"True\"><Cell Checked=\"True\" "
        "Height=\"90\"><Value><Integer>3</Integer></Value><Tag><String>t</String></Tag></Cell><Cell/><Cell>"
        "<Value><String>past the columns</String></Value></Cell></Row><Row Parent=\"0\" Hidden=\"True\"/></Rows>"
        "<Columns><Column/></Columns></TableData>",
        "<TableData><Columns><Column/></Columns><Rows><Row/></Rows></TableData><TableData/>"};
    texts.insert(texts.end(), odd.begin(), odd.end());
    // The text ends at a NUL byte: what follows is not read.
    const std::string ended = "<TableData><Columns><Column/></Columns><Rows><Row/></Rows></TableData>";
    texts.push_back(ended + std::string(1, '\0') + "<TableData><Rows><Row/></Rows></TableData><");

    for (const std::string& text : texts) {
        pugi::xml_document document;
        ASSERT_TRUE(document.load_buffer(text.data(), text.size())) << text;
        for (const std::int64_t currentParent : {-1, 1}) {
            for (const std::int64_t insertAt : {-1, 0, 2, 9}) {
                auto byDocument = Target(currentParent);
                auto byText = Target(currentParent);
                // Both stores are shown: their views are told the same.
                auto documentView = std::make_shared<store_test::RecordingHost>();
                auto textView = std::make_shared<store_test::RecordingHost>();
                documentView->shows = byDocument.get();
                textView->shows = byText.get();
                byDocument->AddHost(documentView);
                byText->AddHost(textView);
                const std::string expected =
                    Outcome(*byDocument, [&] { byDocument->fromXML(document, insertAt); });
                const std::string got = Outcome(*byText, [&] { byText->ReadXML(text, insertAt); });
                ASSERT_EQ(got, expected) << text << "\ninsertAt " << insertAt << " parent " << currentParent;
                ASSERT_EQ(textView->calls, documentView->calls) << text << "\ninsertAt " << insertAt;
            }
        }
    }
}

TEST(GridXmlText, AfterOneRoundTripThroughTextTheFormIsStable) {
    // The first trip normalises what the text form cannot carry (option
    // lists, CR, an "Integer" read back as an Int64, an empty text value).
    auto rich = RichStore();
    std::string text = Written(*rich, {}, true, true, true, true, true);
    for (int trip = 0; trip < 2; ++trip) {
        auto copy = std::make_shared<DataSource>();
        copy->setPictureCodec(std::make_shared<TextObjectCodec>());
        copy->ReadXML(text, -1);
        const std::string again = Written(*copy, {}, true, true, true, true, true);
        if (trip == 1) {
            EXPECT_EQ(again, text);
        }
        text = again;
    }
}

TEST(GridXmlText, TextThatIsNotWellFormedIsRefusedWithNothingChanged) {
    std::vector<std::string> bad{
        "", "   ", "<!-- only a comment -->", "text only", "<TableData>", "<TableData></Rows>",
        "<TableData><Rows><Row></Rows></TableData>", "<TableData a=\"1\"b=\"2\"/>", "<TableData a/>",
        "<TableData a=\"1/>", "<TableData a=1/>", "<TableData><!-- x</TableData>", "<TableData><![CDATA[x</TableData>",
        "<TableData><? x?></TableData>", "<TableData><!DOCTYPE x></TableData>", "<TableData><!x></TableData>",
        "<TableData>< Rows/></TableData>", "<TableData></TableData></TableData>", "<1a/>", "<TableData/",
        "<TableData><Rows><Row>a < b</Row></Rows></TableData>", "<TableData></TableData ",
        // A document type declaration holding markup that is none of its forms.
        "<!DOCTYPE TableData [<\xFF\xFF \"<y>\"> - >-->]><TableData/>", "<!DOCTYPE TableData [<x>]><TableData/>",
        "<!DOCTYPE TableData [<!-x>]><TableData/>", "<!DOCTYPE TableData [<![ x ]>]><TableData/>",
        "<!DOCTYPE TableData [\"open]><TableData/>",
        std::string("<TableData><Rows/>\0</TableData>", 30), "<TableData/><!-- open", "<TableData/><?pi",
        // Rows read before the text fails: a parent that fails its check
        // first, the text's end inside the table.
        "<TableData><Columns><Column/></Columns><Rows><Row Parent=\"3\"/><Row></Rows></TableData>",
        "<TableData><Columns><Column/></Columns><Rows><Row><Cell><Value><String>a</String></Value></Cell></Row>"
        "</Rows>",
        // Rows that go on past a NUL byte, where the text ends.
        std::string("<TableData><Columns><Column/></Columns><Rows><Row/>\0<Row/></Rows></TableData>", 75)};
    // A whole store's text, damaged at its end.
    const std::string whole = Written(*RichStore(), {}, true, true, true, true, true);
    bad.push_back(whole.substr(0, whole.size() - 3));
    bad.push_back(whole.substr(0, whole.size() - 12) + "<Row></TableData>");
    // A long text (beyond the stretches looked through for NUL bytes at a
    // time) that ends at a NUL byte in a cell's text.
    DataSource longer;
    longer.AddColumn("Name");
    for (int r = 0; r < 4000; ++r) longer.AddRow(std::vector<std::string>{"Session " + std::to_string(r)});
    std::string cut = Written(longer, {}, true, true, true, true, true);
    cut[cut.find("Session 3000") + 1] = '\0';
    bad.push_back(cut);
    for (const std::string& text : bad) {
        pugi::xml_document document;
        EXPECT_FALSE(document.load_buffer(text.data(), text.size())) << "pugixml refuses it too: " << text;
        auto s = Target(-1);
        const std::string before = Snapshot(*s);
        try {
            s->ReadXML(text, -1);
            ADD_FAILURE() << "read: " << text;
        } catch (const fw::InvalidArgumentException& e) {
            EXPECT_EQ(std::string(e.what()).rfind("The XML text is not well-formed: ", 0), 0u) << e.what();
        }
        EXPECT_EQ(Snapshot(*s), before) << text;
        EXPECT_EQ(s->SelectionCount(), 1) << "the selection stays too";
    }
}

// Many rows (enough for the writer's and the reader's worker threads) are
// written and read as few are: the writer's text is the saved document's, and
// the reader reads it, and the same text with a look-alike of a row's start
// tag after every row (which the reader's stretches cannot begin at), as the
// document reader does.
TEST(GridXmlText, ManyRowsAreWrittenAndReadAsFewAre) {
    auto many = std::make_shared<DataSource>();
    for (int c = 0; c < 3; ++c) many->AddColumn("c" + std::to_string(c));
    many->iHierarchical = true;
    const auto& texts = AwkwardTexts();
    for (int r = 0; r < 70000; ++r) {
        const std::vector<fw::Variant> values{fw::Variant("row " + std::to_string(r) + " " + texts[r % texts.size()]),
                                              r % 5 == 0 ? fw::Variant(r * 0.5) : fw::Variant(std::int64_t{r}),
                                              fw::Variant(texts[(r * 7) % texts.size()])};
        if (r % 10 == 0) {
            many->AddRow(values);
            many->setisFolder(r, true);
        } else {
            many->AddChildRow(r - r % 10, values);
        }
        if (r % 3 == 0) many->setRowTag(r, r % 2 == 0 ? fw::Variant(texts[r % texts.size()]) : fw::Variant(r));
        if (r % 11 == 0) many->setRowHeight(r, 25);
        if (r % 13 == 0) many->setRowHidden(r, true);
        if (r % 17 == 0) many->setisGroup(r, true);
        if (r % 19 == 0) many->setCellTag(r, 1, fw::Variant(true));
        if (r % 23 == 0) many->setCellCheck(r, 0, true);
        if (r % 29 == 0) many->setCellType(r, 2, 3);
        if (r % 31 == 0) many->setCellHeight(r, 1, 44);
    }
    const std::string text = Written(*many, {}, true, true, true, true, true);
    ASSERT_GT(text.size(), std::size_t(8) << 20);
    EXPECT_EQ(text, Saved(*many->toXML({}, true, true, true, true), true));
    std::string commented;
    for (std::size_t from = 0, at; (at = text.find("</Row>", from)) != std::string::npos; from = at + 6) {
        commented.append(text, from, at + 6 - from).append("<!--<Row>-->");
        if (text.find("</Row>", at + 6) == std::string::npos) commented.append(text, at + 6);
    }
    for (const std::string* read : {&text, static_cast<const std::string*>(&commented)}) {
        pugi::xml_document document;
        ASSERT_TRUE(document.load_buffer(read->data(), read->size()));
        DataSource byDocument, byText;
        byDocument.fromXML(document, -1);
        byText.ReadXML(*read, -1);
        // The two stores compared through the writer (whose text is the saved
        // document's, above) and what the text does not hold.
        const auto summary = [](DataSource& s) {
            std::string out = std::to_string(s.Count()) + " " + std::to_string(s.LastIndex) + " " +
                              std::to_string(s.TotalRowsHeight()) + " " + std::to_string(s.LastRowID());
            for (const auto& column : s.Columns()) out += " " + std::to_string(column->VarType);
            return out + "\n" + Written(s, {}, true, true, true, true, true);
        };
        EXPECT_EQ(byText.Count(), 70000);
        EXPECT_EQ(summary(byText), summary(byDocument)) << (read == &text ? "as written" : "with look-alikes");
    }
}

// A file reads as its text does, also when it is long enough for the stretches
// already read (8 MiB each) to be let go twice; a file that cannot be read
// changes nothing.
TEST(GridXmlText, AFileReadsAsItsText) {
    testing_support::TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    auto rich = RichStore();
    auto big = std::make_shared<DataSource>();
    big->AddColumn("Name");
    big->AddColumn("Host");
    for (int r = 0; r < 24000; ++r) {
        big->AddRow(std::vector<std::string>{"Session " + std::to_string(r),
                                             "host-" + std::to_string(r) + ".lan " + std::string(660, char('a' + r % 26))});
    }
    int k = 0;
    for (const DataSourceRef& source : {rich, big}) {
        const std::string text = Written(*source, {}, true, true, true, true, true);
        if (source == big) {
            EXPECT_GT(text.size(), std::size_t(2 * 8) << 20);
        }
        const std::string path = (folder / (std::to_string(k++) + ".xml")).string();
        std::ofstream(path, std::ios::binary) << text;
        auto byText = std::make_shared<DataSource>();
        auto byFile = std::make_shared<DataSource>();
        for (const DataSourceRef& s : {byText, byFile}) s->setPictureCodec(std::make_shared<TextObjectCodec>());
        byText->ReadXML(text, -1);
        byFile->ReadXMLFile(path, -1);
        EXPECT_EQ(Snapshot(*byFile), Snapshot(*byText)) << path;
        EXPECT_EQ(byFile->Count(), source->Count()) << path;
    }
    auto s = Target(-1);
    const std::string before = Snapshot(*s);
    EXPECT_THROW(s->ReadXMLFile((folder / "missing.xml").string(), -1), fw::IOException);
    EXPECT_EQ(Snapshot(*s), before);
}

}  // namespace
