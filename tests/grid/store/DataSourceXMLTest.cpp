// The data store's XML form (writing, reading, checking) and cloning rows
// into another store.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <pugixml.hpp>

#include "StoreTestSupport.h"
#include "grid/store/DataSource.h"
#include "platform/core/Errors.h"
#include "platform/draw/Picture.h"

namespace {

using ZarvoDataView::OptionList;
using ZarvoDataView::Internal::DataSource;
using DataSourceRef = std::shared_ptr<DataSource>;

// Builds small data stores, writes them as XML and compares the text exactly, then reads documents
// back and checks what the store holds afterwards. Helpers print nodes as text, parse text and
// dump a store's state, so that whole stores can be compared as strings. Rejected documents go
// through both the document reader and the text reader, and random documents are also read by a
// slow row-by-row reference whose dump must match. The last tests clone rows between stores. Tests
// make their own stores; what outlives a test is the default picture codec, which its test sets
// back to null.
std::string Text(const pugi::xml_node& node) {
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

// A whole document is saved with a declaration by default, so this overload turns that off as
// well. Expected strings can then begin at the root element, without indentation or line breaks.
std::string Text(const pugi::xml_document& document) {
    std::ostringstream out;
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

std::unique_ptr<pugi::xml_document> Parse(const std::string& text) {
    auto document = std::make_unique<pugi::xml_document>();
    // The default parse options drop XML comments and text that is only white space, so neither
    // reaches the store's reader. Several root elements are accepted, which the test with two
    // TableData roots relies on.
    const pugi::xml_parse_result result = document->load_string(text.c_str());
    // EXPECT is used because ASSERT would need a function returning void. The document is returned
    // even when parsing failed, and the message then shows the text.
    EXPECT_TRUE(result) << result.description() << " in " << text;
    return document;
}

// A store with the given columns and one row per text (the text in column 0).
DataSourceRef Store(int columns, const std::vector<std::string>& rows) {
    auto s = std::make_shared<DataSource>();
    for (int c = 0; c < columns; ++c) {
        s->AddColumn("c" + std::to_string(c));
        // The expected strings below contain this "*" as WidthExpression, so changing it here
        // changes them too.
        s->Columns().back()->WidthExpression = "*";
    }
    // Each row is given one value, so the columns after the first start without any. The text is a
    // real string even when empty: a cell made from "" holds an empty string and not nil.
    for (const std::string& text : rows) s->AddRow(std::vector<fw::Variant>{fw::Variant(text)});
    return s;
}

std::vector<std::string> Column0(DataSource& s) {
    std::vector<std::string> out;
    for (std::int64_t r = 0; r < s.Count(); ++r) out.push_back(s.CellText(r, 0));
    return out;
}

// Everything the store shows of its rows and cells, as text, for comparing
// two stores (row IDs included).
std::string Dump(DataSource& s) {
    // Selectable flags and selected cells are not part of the dump, so tests that care about them
    // have to check them separately.
    std::ostringstream out;
    out << "count " << s.Count() << " last " << s.LastIndex << " total " << s.TotalRowsHeight() << " ids "
        << s.LastRowID() << " columns " << s.ColumnCount() << " map";
    for (const std::int64_t p : s.ColumnMap()) out << ' ' << p;
    out << '\n';
    for (std::int64_t c = 0; c < s.ColumnCount(); ++c) {
        const auto& col = *s.Columns()[static_cast<std::size_t>(c)];
        out << "column " << col.ID << ' ' << col.Index << ' ' << col.Type << ' ' << col.Hidden << ' '
            << col.WidthExpression << ' ' << col.Heading << ' ' << col.Tag.ToString() << ' ' << col.VarType << '\n';
    }
    // CellToXML needs a node to write into, and the nodes it returns are handles into this
    // document. The document therefore has to live until the last cell is printed.
    pugi::xml_document scratch;
    pugi::xml_node holder = scratch.append_child("cels");
    for (std::int64_t r = 0; r < s.Count(); ++r) {
        out << "row " << s.RowID(r) << " parent " << s.RowParent(r) << " depth " << s.RowDepth(r) << " folder "
            << s.isFolder(r) << " group " << s.isGroup(r) << " hidden " << s.RowHidden(r) << " height "
            << s.RowHeight(r) << " tag " << s.RowTag(r).ToString() << " picture " << (s.RowPicture(r) != nullptr)
            << " selected " << s.Selected(r) << " deep " << s.DeepChildCount(r);
        for (std::int64_t c = 0; c < s.ColumnCount(); ++c) {
            // The value's text follows the element because the XML leaves some values out, such as
            // objects, and two stores could differ in just those.
            out << ' ' << Text(s.CellToXML(holder, r, c, false)) << s.CellValue(r, c).ToString();
        }
        out << '\n';
    }
    return out.str();
}

// ---- The documents' exact shapes ------------------------------------------------------------

TEST(GridXmlShape, EmptyStoreWithColumnsAndWithout) {
    auto s = std::make_shared<DataSource>();
    // An empty row list stands for all rows. The four flags ask, in order, for columns, parent
    // links, pictures and hidden flags. Rows is written even when there are none, while Columns
    // depends on its flag.
    EXPECT_EQ(Text(*s->toXML({}, true, true, true, true)),
              "<TableData><Columns><ColumnMap/></Columns><Rows/></TableData>");
    EXPECT_EQ(Text(*s->toXML({}, false, false, false, false)), "<TableData><Rows/></TableData>");
}

TEST(GridXmlShape, StoreWithoutColumnsWritesRowsWithTheirOwnPartsOnly) {
    auto s = Store(0, {"", ""});
    s->setRowTag(1, fw::Variant("t"));
    s->setRowHeight(0, 33);
    // With no columns there are no Cell elements, whatever text the rows were made with. Row 1
    // keeps its default height, and so gets no Height attribute.
    EXPECT_EQ(Text(*s->toXML({}, false, false, false, false)),
              "<TableData><Rows><Row Height=\"33\"/><Row><Tag><String>t</String></Tag></Row></Rows></TableData>");
}

TEST(GridXmlShape, ColumnsRowsTreeAndHiddenFlags) {
    auto s = Store(2, {});
    s->setColumnHeading(0, "Name");
    auto& second = *s->Columns()[1];
    // An empty heading is still written, as an empty Label element.
    second.Heading = "";
    second.Type = 2;
    second.Hidden = true;
    second.WidthExpression = "40";
    // The first argument becomes DefaultIndex in the XML, the strings become Options.
    second.OptionList = std::make_shared<OptionList>(1, std::vector<std::string>{"a", "b", "c"});
    s->setColumnTag(1, fw::Variant(5));
    // Only column 0 gets a value. The second cell is still written, as a bare Cell with the type
    // it takes from its column, so that a cell's place in the row tells its column.
    s->AddRow(std::vector<fw::Variant>{"Alpha"});
    // Adding a child is what makes row 0 a folder. The expected Folder="True" comes from here, as
    // no call sets that flag.
    s->AddChildRow(0, std::vector<fw::Variant>{"Beta"});
    s->setRowHeight(0, 30);
    s->setRowTag(0, fw::Variant("t0"));
    s->setRowHidden(1, true);
    s->setCellCheck(1, 1, true);
    s->setCellBold(0, 0, true);

    const std::string columns =
        "<Columns><ColumnMap><Item Index=\"0\"/><Item Index=\"1\"/></ColumnMap>"
        "<Column Type=\"0\" WidthExpression=\"*\" Index=\"0\"><Label>Name</Label></Column>"
        "<Column Type=\"2\" WidthExpression=\"40\" Index=\"1\" Hidden=\"True\"><Label></Label>"
        "<Tag><Integer>5</Integer></Tag>"
        "<OptionList><Options><String>a</String><String>b</String><String>c</String></Options></OptionList>"
        "<DefaultIndex>1</DefaultIndex></Column></Columns>";
    // This text serves both forms below, since row 0 has no parent and is not hidden and so does
    // not depend on those flags.
    const std::string row0 =
        "<Row Height=\"30\" Folder=\"True\"><Tag><String>t0</String></Tag>"
        "<Cell><Value><String>Alpha</String></Value><Format><Bold><Boolean>True</Boolean></Bold></Format></Cell>"
        "<Cell Type=\"2\"/></Row>";
    const std::string row1Linked =
        "<Row Parent=\"0\" Hidden=\"True\"><Cell><Value><String>Beta</String></Value></Cell>"
        "<Cell Checked=\"True\" Type=\"2\"/></Row>";
    EXPECT_EQ(Text(*s->toXML({}, true, true, false, true)),
              "<TableData>" + columns + "<Rows>" + row0 + row1Linked + "</Rows></TableData>");

    // The drag form: no columns, no links, no hidden flags; rows in the given order.
    const std::string row1Plain =
        "<Row><Cell><Value><String>Beta</String></Value></Cell><Cell Checked=\"True\" Type=\"2\"/></Row>";
    // The list {1, 0} sets the order, so Beta comes before Alpha although it is its child. Folder
    // stays on row 0 even without links. The picture flag is on but adds nothing, as no row has a
    // picture.
    EXPECT_EQ(Text(*s->toXML({1, 0}, false, false, true, false)),
              "<TableData><Rows>" + row1Plain + row0 + "</Rows></TableData>");
}

// The grid's pictures as PNG bytes, the codec the grid control gives its stores.
class PngPictureCodec final : public ZarvoDataView::Internal::RowPictureCodec {
public:
    // Returns an empty string for an object that is not a Picture. For a picture, the bytes are
    // those of a PNG file held in memory.
    std::string Encode(const fw::Object& picture) const override {
        const auto* p = dynamic_cast<const fw::Picture*>(&picture);
        if (p == nullptr) return {};
        QByteArray png;
        // The buffer writes into png, which is declared first and so outlives it. It has to be
        // open for writing before save is called.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        p->ToQImage().save(&buffer, "PNG", -1);
        return std::string(png.constData(), static_cast<std::size_t>(png.size()));
    }
    // Returns null when the bytes are not an image that Qt can read. The view need not end in a
    // zero byte, so its length is passed along with the pointer.
    fw::ObjectRef Decode(std::string_view bytes) const override {
        const QImage image = QImage::fromData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        if (image.isNull()) return nullptr;
        return fw::Picture::FromQImage(image);
    }
};

using store_test::TextObjectCodec;

TEST(GridXmlShape, RowPicturesGoThroughTheStoresCodec) {
    auto s = Store(0, {""});
    // Any object can be a row's picture. The store leaves it to the codec to turn the object into
    // bytes and back, so an option list does as well as an image.
    s->setRowPicture(0, std::make_shared<OptionList>(0, std::vector<std::string>{"opaque"}));
    const std::string withPictures = "<TableData><Rows><Row><Picture>b3BhcXVl</Picture></Row></Rows></TableData>";
    EXPECT_EQ(Text(*s->toXML({}, false, false, true, false)), "<TableData><Rows><Row/></Rows></TableData>")
        << "no codec: no picture";
    auto codec = std::make_shared<TextObjectCodec>();
    s->setPictureCodec(codec);
    EXPECT_EQ(Text(*s->toXML({}, false, false, true, false)), withPictures);

    // A store without a codec still takes in the row. Only its picture stays null, and reading
    // does not raise.
    auto without = Store(0, {});
    without->fromXML(*Parse(withPictures), -1);
    EXPECT_EQ(without->RowPicture(0), nullptr);
    auto copy = Store(0, {});
    copy->setPictureCodec(codec);
    copy->fromXML(*Parse(withPictures), -1);
    const auto back = std::dynamic_pointer_cast<OptionList>(copy->RowPicture(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->StringValue(), "opaque");

    // The default codec is static and shared by the whole process. The test stops here if one is
    // already set, because the null written at the end would not restore it.
    ASSERT_EQ(DataSource::DefaultPictureCodec(), nullptr);
    DataSource::setDefaultPictureCodec(codec);
    EXPECT_EQ(DataSource().PictureCodec(), codec) << "a new store starts with the default codec";
    // Without this, stores made by later tests in the same process would start with the codec, and
    // the checks for "no codec" would no longer hold.
    DataSource::setDefaultPictureCodec(nullptr);
}

TEST(GridXmlShape, PicturesOnlyWhenAskedForInBase64LinesOf76) {
    auto codec = std::make_shared<PngPictureCodec>();
    auto s = Store(0, {"", ""});
    s->setPictureCodec(codec);
    auto picture = fw::Picture::Create(40, 40);
    // Random pixels hardly compress, so the PNG is big enough to need many lines: 40 x 40 pixels
    // of 3 bytes are 4800 bytes, or 6400 base64 characters, about 85 lines of 76. The fixed seed
    // gives the same picture on each run.
    std::mt19937 rng(7);
    for (int y = 0; y < 40; ++y) {
        // The mask keeps the low 24 bits. The top byte stays 00, as in the &h00FF0000 that the
        // Color case below expects for plain red.
        for (int x = 0; x < 40; ++x) picture->SetPixel(x, y, fw::Color::FromPacked(rng() & 0x00FFFFFFu));
    }
    s->setRowPicture(0, picture);
    s->setRowTag(0, fw::Variant(1));
    // Row 0 has both a picture and a codec here, so the flag alone keeps the picture out. The list
    // {0} leaves out the second row.
    const std::string without = Text(*s->toXML({0}, false, false, false, false));
    EXPECT_EQ(without, "<TableData><Rows><Row><Tag><Integer>1</Integer></Tag></Row></Rows></TableData>");

    auto document = s->toXML({}, false, false, true, false);
    // child returns the first match, which is row 0, the one with the picture.
    const std::string base64 = document->child("TableData").child("Rows").child("Row").child("Picture").text().get();
    std::istringstream lines(base64);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), 76u);
        ++count;
    }
    // Without this check a text that was empty or never wrapped would pass the length check above.
    EXPECT_GT(count, 1);

    auto copy = Store(0, {});
    copy->setPictureCodec(codec);
    // Reading from text makes the reader cope with the line breaks inside the base64. The pixel
    // can be compared exactly because PNG loses nothing.
    copy->fromXML(*Parse(Text(*document)), -1);
    const auto back = std::dynamic_pointer_cast<fw::Picture>(copy->RowPicture(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Width(), 40);
    EXPECT_EQ(back->Pixel(3, 5), picture->Pixel(3, 5));
    EXPECT_EQ(copy->RowPicture(1), nullptr);
}

// One "Cell" element per case: the cell (0, 0) of a store of two rows and
// two columns after `setUp`.
struct CellCase {
    const char* name;
    // Runs after the test has set column 0 to nil in both rows, so a case starts from a cell with
    // no value.
    std::function<void(DataSource&)> setUp;
    // The whole element as raw text. It is checked against CellToXML and also looked for in the
    // row that toXML writes.
    std::string expected;
};

// GoogleTest uses this to print a parameter, so a failure names the case instead of showing the
// struct's bytes.
std::ostream& operator<<(std::ostream& out, const CellCase& c) { return out << c.name; }

std::vector<CellCase> CellCases() {
    // The inner lambda holds its own copy of v, because it runs long after this helper has
    // returned.
    auto value = [](fw::Variant v) { return [v](DataSource& s) { s.setCellValue(0, 0, v); }; };
    // The number cases fix the text form: 0.1f gives 0.1, while 0.1 + 0.2 needs all its 17 digits
    // to read back as the same double, and currency shows four decimals. The ampersand in a colour
    // is escaped as in any XML text. A column of type 7 shows the row number, so the cell writes
    // "0" although it holds nil.
    return {
        {"Empty", [](DataSource&) {}, "<Cell/>"},
        {"CheckedOnlyForStateOne", [](DataSource& s) { s.setCellState(0, 0, 1); }, "<Cell Checked=\"True\"/>"},
        {"MixedStateNotWritten", [](DataSource& s) { s.setCellState(0, 0, 2); }, "<Cell/>"},
        {"TypeFromColumn", [](DataSource& s) { s.setColumnType(0, 3); }, "<Cell Type=\"3\"/>"},
        {"PasswordCellWrittenAsStored",
         [](DataSource& s) {
             // The stored text goes into the document in plain form. The cell's type does not
             // change how its value is written.
             s.setCellType(0, 0, 8);
             s.setCellValue(0, 0, "secret");
         },
         "<Cell Type=\"8\"><Value><String>secret</String></Value></Cell>"},
        {"OwnHeight", [](DataSource& s) { s.setCellHeight(0, 0, 35); }, "<Cell Height=\"35\"/>"},
        {"RowSpanHeight",
         [](DataSource& s) {
             // The spanning cell reports the sum of its rows: 20 for row 0, the default height,
             // plus 30 for row 1 gives the expected 50.
             s.setRowHeight(1, 30);
             s.setRowSpan(0, 0, 2);
         },
         "<Cell Height=\"50\"/>"},
        {"Integer", value(7), "<Cell><Value><Integer>7</Integer></Value></Cell>"},
        {"Int64", value(std::int64_t{-9000000000}), "<Cell><Value><Int64>-9000000000</Int64></Value></Cell>"},
        {"Single", value(0.1f), "<Cell><Value><Single>0.1</Single></Value></Cell>"},
        {"Double", value(0.1 + 0.2), "<Cell><Value><Double>0.30000000000000004</Double></Value></Cell>"},
        {"Currency", value(fw::Currency::FromDouble(12.5)), "<Cell><Value><Currency>12.5000</Currency></Value></Cell>"},
        {"Date", value(fw::Date(2024, 1, 2, 3, 4, 5)), "<Cell><Value><Date>2024-01-02 03:04:05</Date></Value></Cell>"},
        {"EmptyString", value(""), "<Cell><Value><String></String></Value></Cell>"},
        {"Boolean", value(false), "<Cell><Value><Boolean>False</Boolean></Value></Cell>"},
        {"Color", value(fw::Color::RGB(255, 0, 0)), "<Cell><Value><Color>&amp;h00FF0000</Color></Value></Cell>"},
        {"HeadingColumnShowsRowNumber", [](DataSource& s) { s.setColumnType(0, 7); },
         "<Cell Type=\"7\"><Value><String>0</String></Value></Cell>"},
        {"ObjectValueNotWritten", value(fw::Variant(std::make_shared<OptionList>())), "<Cell/>"},
        {"TagAndFormat",
         [](DataSource& s) {
             s.setCellTag(0, 0, fw::Variant("x"));
             s.setCellBold(0, 0, true);
         },
         "<Cell><Tag><String>x</String></Tag><Format><Bold><Boolean>True</Boolean></Bold></Format></Cell>"},
        {"FormatEntriesAsStored",
         [](DataSource& s) {
             // Entry names become element names, and values are wrapped in an element for their
             // kind. A nil entry is kept as an empty element, whereas a name that XML does not
             // allow drops its entry.
             auto format = std::make_shared<fw::Dictionary>();
             format->Set("TextSize", std::int64_t{12});
             format->Set("two words", 1);  // not an element name: left out
             format->Set("Note", fw::Variant());
             s.setCellFormat(0, 0, format);
         },
         "<Cell><Format><TextSize><Int64>12</Int64></TextSize><Note/></Format></Cell>"},
        {"EmptyFormat", [](DataSource& s) { s.setCellFormat(0, 0, std::make_shared<fw::Dictionary>()); },
         "<Cell><Format/></Cell>"},
    };
}

class CellShapeTest : public ::testing::TestWithParam<CellCase> {};

TEST_P(CellShapeTest, WritesTheCellElement) {
    const CellCase& c = GetParam();
    auto s = Store(2, {"", ""});
    // Store put "" in this cell, which would be written as an empty String element. Nil is what
    // makes the bare Cell of the "Empty" case possible.
    s->setCellValue(0, 0, fw::Variant());
    s->setCellValue(1, 0, fw::Variant());
    c.setUp(*s);
    pugi::xml_document document;
    EXPECT_EQ(Text(s->CellToXML(document, 0, 0, false)), c.expected);
    // The row's element carries the same cell.
    const std::string rows = Text(*s->toXML({0}, false, false, false, false));
    // Only row 0 is written, so a match cannot come from row 1.
    EXPECT_NE(rows.find(c.expected), std::string::npos) << rows;
}

// The case name becomes part of the test name, so it has to be unique in the list and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Cells, CellShapeTest, ::testing::ValuesIn(CellCases()),
                         [](const ::testing::TestParamInfo<CellCase>& info) { return info.param.name; });

TEST(GridXmlShape, DraggedCellsDocument) {
    auto s = Store(2, {"a", "b"});
    // Spelling out the vector type selects the overload for dragged cells, which has its own root
    // element and takes no flags.
    EXPECT_EQ(Text(*s->toXML(std::vector<fw::PairRef>{})), "<cels/>");
    // A pair is row first, then column: (1, 0) is the cell with "b". Listing it twice writes it
    // twice, since repeats are not removed.
    const auto cell = std::make_shared<fw::Pair>(1, 0);
    EXPECT_EQ(Text(*s->toXML({cell, cell})),
              "<cels><Cell row=\"1\" column=\"0\"><Value><String>b</String></Value></Cell>"
              "<Cell row=\"1\" column=\"0\"><Value><String>b</String></Value></Cell></cels>");
    // A null pair and a null parent node both raise instead of being skipped.
    EXPECT_THROW(s->toXML(std::vector<fw::PairRef>{nullptr}), fw::NilObjectException);
    EXPECT_THROW(s->CellToXML(pugi::xml_node(), 0, 0, false), fw::NilObjectException);
}

TEST(GridXmlShape, RowOutsideTheStoreWithAndWithoutLinks) {
    auto s = Store(1, {"a"});
    s->setColumnType(0, 4);
    // Row 5 does not exist, yet without links it is written as an empty row whose cell takes its
    // type from the column. Asking for links turns the same row number into an out-of-bounds
    // error.
    EXPECT_EQ(Text(*s->toXML({5}, false, false, false, false)),
              "<TableData><Rows><Row><Cell Type=\"4\"/></Row></Rows></TableData>");
    EXPECT_THROW(s->toXML({5}, false, true, false, false), fw::OutOfBoundsException);
}

// ---- Typed values survive the round trip --------------------------------------------------------

TEST(GridXmlValues, EveryKindSurvivesWritingAndReading) {
    // The values sit at the edges of their kinds, where a text form loses something first: the
    // smallest Int64 and currency, the smallest single and double above zero, negative zero,
    // infinity, a fraction of a second, a negative year, text with markup and a character of four
    // UTF-8 bytes, and a colour with a fourth component.
    const std::vector<fw::Variant> values = {
        fw::Variant(std::numeric_limits<std::int64_t>::min()),
        fw::Variant(std::int64_t{42}),
        fw::Variant(1e-45f),
        fw::Variant(-0.0),
        fw::Variant(std::numeric_limits<double>::infinity()),
        fw::Variant(5e-324),
        fw::Variant(fw::Currency::FromRaw(std::numeric_limits<std::int64_t>::min())),
        fw::Variant(fw::Date::FromTotalSeconds(3786825600.125)),
        fw::Variant(fw::Date(-44, 3, 15)),
        fw::Variant("line\nbreak <&> \"quoted\" ünïcødé 𝄞"),
        fw::Variant(true),
        fw::Variant(fw::Color::RGB(1, 2, 3, 200)),
    };
    // One row with a column for each value.
    auto s = Store(static_cast<int>(values.size()), {""});
    for (std::size_t c = 0; c < values.size(); ++c) s->setCellValue(0, static_cast<std::int64_t>(c), values[c]);
    s->setCellValue(0, 0, values[0]);
    // The first pass reads the document as it stands in memory, the second prints and parses it in
    // between. Escaping and line breaks matter only in the second, so a failure there alone points
    // to the text form.
    for (const bool throughText : {false, true}) {
        // The columns must be written too. The new store has none, and cells past the last column
        // are dropped on reading.
        auto document = s->toXML({}, true, false, false, false);
        auto copy = std::make_shared<DataSource>();
        if (throughText) {
            copy->fromXML(*Parse(Text(*document)), -1);
        } else {
            copy->fromXML(*document, -1);
        }
        for (std::size_t c = 0; c < values.size(); ++c) {
            EXPECT_TRUE(fw::Variant::StrictEquals(copy->CellValue(0, static_cast<std::int64_t>(c)), values[c]))
                << values[c].ToString() << " came back as " << copy->CellValue(0, static_cast<std::int64_t>(c)).ToString();
        }
    }
    // NaN, and "Integer" which reads back as Int64.
    auto t = Store(2, {""});
    // NaN is not equal to itself, so it cannot go through the comparison above and is tested with
    // isnan.
    t->setCellValue(0, 0, std::numeric_limits<double>::quiet_NaN());
    t->setCellValue(0, 1, 7);
    auto copy = std::make_shared<DataSource>();
    copy->fromXML(*Parse(Text(*t->toXML({}, true, false, false, false))), -1);
    EXPECT_TRUE(std::isnan(copy->CellValue(0, 0).AsDouble()));
    EXPECT_TRUE(fw::Variant::StrictEquals(copy->CellValue(0, 1), fw::Variant(std::int64_t{7})));
}

// ---- The reader's rules ---------------------------------------------------------------------

TEST(GridXmlReader, ADocumentOfAnotherKindOnlyResetsTheSelection) {
    auto s = Store(1, {"a", "b", "c"});
    s->setSelected(0, true);
    s->setSelectable(1, false);
    s->setSelected(0, 0, true);
    // Taken while row 0 is selected. The dump shows selected rows, so row 0 has to be selected
    // again before the two can be compared.
    const std::string before = Dump(*s);
    s->fromXML(*Parse("<cels><Cell row=\"0\" column=\"0\"/></cels>"), -1);
    EXPECT_FALSE(s->Selected(0));
    EXPECT_FALSE(s->Selected(0, 0));
    // The flag was set to false above and is not in the dump. Reading any document makes all rows
    // selectable again, even one that brings no rows.
    EXPECT_TRUE(s->Selectable(1));
    s->setSelected(0, true);
    EXPECT_EQ(Dump(*s), before) << "nothing else changed";
    // Two roots count as none: the selection is reset and the three rows stay.
    s->fromXML(*Parse("<TableData/><TableData/>"), -1);
    EXPECT_FALSE(s->Selected(0));
    EXPECT_EQ(s->Count(), 3);
}

TEST(GridXmlReader, ColumnsWithoutColumnOrItemDeleteTheRowsAndKeepTheColumns) {
    auto s = Store(2, {"a", "b", "c"});
    // The IDs are kept to show that the columns are the same ones afterwards, not new ones that
    // look alike.
    const auto ids = std::vector<std::uint32_t>{s->Columns()[0]->ID, s->Columns()[1]->ID};
    // An empty Columns element still clears the old rows a, b and c, so the store ends with the
    // one row of the document instead of four.
    s->fromXML(*Parse("<TableData><Columns/><Rows><Row><Cell><Value><String>n</String></Value></Cell></Row>"
                      "</Rows></TableData>"),
               -1);
    EXPECT_EQ(Column0(*s), std::vector<std::string>{"n"});
    EXPECT_EQ(s->ColumnCount(), 2);
    EXPECT_EQ(s->Columns()[1]->ID, ids[1]);
    EXPECT_EQ(s->ColumnMap(), (std::vector<std::int64_t>{0, 1}));
}

TEST(GridXmlReader, ADocumentWithColumnsReplacesTheStoresContent) {
    auto source = Store(3, {"x", "y"});
    // Gives the source a map other than 0 1 2. With the plain order, a reader that ignored
    // ColumnMap would pass too.
    source->MoveColumn(0, 2);  // display order c1 c2 c0
    source->setColumnHeading(1, "Second");
    source->Columns()[1]->Hidden = true;
    source->setColumnTag(2, fw::Variant("tag"));
    source->setColumnType(0, 3);
    const std::string text = Text(*source->toXML({}, true, true, true, true));

    // The target differs in both its columns and its rows, so anything left over would show in the
    // text written below.
    auto s = Store(1, {"old", "old", "old"});
    s->fromXML(*Parse(text), -1);
    EXPECT_EQ(Text(*s->toXML({}, true, true, true, true)), text);
    EXPECT_EQ(s->ColumnMap(), source->ColumnMap());
    for (std::int64_t c = 0; c < 3; ++c) {
        // The lookup gives c back for each column only when no two columns share an ID.
        EXPECT_EQ(s->ColumnByID(s->Columns()[static_cast<std::size_t>(c)]->ID), c) << "a fresh ID per column";
    }
}

TEST(GridXmlReader, RowsWithoutColumnsGoToTheEndAsABlockOrUnderTheCurrentParent) {
    const std::string doc = "<TableData><Rows><Row><Cell><Value><String>x</String></Value></Cell></Row>"
                            "<Row><Cell><Value><String>y</String></Value></Cell></Row>"
                            "<Row><Cell><Value><String>z</String></Value></Cell></Row></Rows></TableData>";
    auto appended = Store(1, {"r0", "r1"});
    // With -1 the rows go to the end. LastIndex is left on the last row read, here row 4.
    appended->fromXML(*Parse(doc), -1);
    EXPECT_EQ(Column0(*appended), (std::vector<std::string>{"r0", "r1", "x", "y", "z"}));
    EXPECT_EQ(appended->LastIndex, 4);

    auto inserted = Store(1, {"r0", "r1", "r2", "r3", "r4"});
    // The block lands on rows 2 to 4 and pushes r2 down to 5. LastIndex is 2 + 3 - 1 = 4, the
    // block's end and not the store's.
    inserted->fromXML(*Parse(doc), 2);
    EXPECT_EQ(Column0(*inserted), (std::vector<std::string>{"r0", "r1", "x", "y", "z", "r2", "r3", "r4"}));
    EXPECT_EQ(inserted->LastIndex, 4);

    auto pastTheEnd = Store(1, {"r0"});
    // An index past the end is no error. The rows are appended, as with -1.
    pastTheEnd->fromXML(*Parse(doc), 9);
    EXPECT_EQ(Column0(*pastTheEnd), (std::vector<std::string>{"r0", "x", "y", "z"}));

    auto underParent = Store(1, {"r0"});
    underParent->AddChildRow(0, std::vector<fw::Variant>{"child"});
    underParent->AddRow(std::vector<fw::Variant>{"r2"});
    // Rows then go in after the last row already under the parent: "child" is at 1, so the block
    // takes 2 to 4 and r2 moves to 5. No Parent attribute is needed for them to become children of
    // row 0.
    underParent->CurrentParent = 0;
    underParent->fromXML(*Parse(doc), -1);
    EXPECT_EQ(Column0(*underParent), (std::vector<std::string>{"r0", "child", "x", "y", "z", "r2"}));
    for (std::int64_t r = 2; r <= 4; ++r) {
        EXPECT_EQ(underParent->RowParent(r), 0);
        EXPECT_EQ(underParent->RowDepth(r), 1);
    }
    EXPECT_EQ(store_test::TreeProblem(*underParent), "");
}

TEST(GridXmlReader, ParentIsARowIndexOfTheStoreWhenItsRowIsRead) {
    const std::string doc = "<TableData><Rows><Row/><Row Parent=\"0\"/></Rows></TableData>";
    auto empty = Store(1, {});
    empty->fromXML(*Parse(doc), -1);
    EXPECT_EQ(empty->RowParent(1), 0);
    EXPECT_TRUE(empty->isFolder(0));

    auto five = Store(1, {"r0", "r1", "r2", "r3", "r4"});
    // The block takes rows 3 and 4. Parent="0" names the store's r0 here, and not the document's
    // first row, which sits at 3.
    five->fromXML(*Parse(doc), 3);
    EXPECT_EQ(five->RowParent(4), 0) << "the store's row 0, whatever it is";
    EXPECT_EQ(five->CellText(0, 0), "r0");

    // An index past the block names a row that the block pushed down.
    auto later = Store(1, {"r0", "r1", "r2"});
    // The parent is looked up as each row goes in. After the first insert the rows are r0, new,
    // r1, r2, so index 2 is r1, and after the second index 4 is r2. The links follow their rows,
    // so r1 ends at 3 and is still the parent of row 1.
    later->fromXML(*Parse("<TableData><Rows><Row Parent=\"2\"/><Row Parent=\"4\"/></Rows></TableData>"), 1);
    EXPECT_EQ(Column0(*later), (std::vector<std::string>{"r0", "", "", "r1", "r2"}));
    EXPECT_EQ(later->RowParent(1), 3) << "index 2 when the first row is read: r1";
    EXPECT_EQ(later->RowParent(2), 4) << "index 4 when the second row is read: r2";
}

// Appended at the end of a store (or under its current parent), a document's
// "Parent" counts from the document's first row: the document's tree is
// rebuilt among its own rows and never linked to the store's earlier rows.
TEST(GridXmlReader, AnAppendedDocumentsParentsCountFromItsFirstRow) {
    const std::string doc = "<TableData><Rows><Row Folder=\"True\"/><Row Parent=\"0\"/>"
                            "<Row Parent=\"1\"/><Row/></Rows></TableData>";
    struct Case {
        const char* name;
        std::int64_t insertAt;
        std::int64_t currentParent;
        std::int64_t start;  // where the document's first row lands
    };
    // In the first two cases the document lands on rows 3 to 6, so Parent="0" becomes row 3 and
    // Parent="1" row 4. Under r0 it lands on 1 to 4 and those parents become 1 and 2. An insert
    // index of 9 is past the three rows and counts as appending.
    for (const Case& c : {Case{"appended", -1, -1, 3}, Case{"appended past the end", 9, -1, 3},
                          Case{"under the current parent", -1, 0, 1}, Case{"past the end under a parent", 9, 0, 1}}) {
        auto s = Store(1, {"r0", "r1", "r2"});
        s->CurrentParent = c.currentParent;
        s->fromXML(*Parse(doc), c.insertAt);
        ASSERT_EQ(s->Count(), 7) << c.name;
        EXPECT_EQ(s->RowParent(c.start + 1), c.start) << c.name;
        EXPECT_EQ(s->RowParent(c.start + 2), c.start + 1) << c.name;
        EXPECT_EQ(s->RowDepth(c.start + 2), s->RowDepth(c.start) + 2) << c.name;
        for (std::int64_t r = 0; r < s->Count(); ++r) {
            if (s->CellText(r, 0).empty()) continue;  // the store's own rows only
            // Under a current parent, the document's first and last rows have no Parent and become
            // children of r0, which makes 2. The other two hang below the first row and are not
            // counted, since only direct children are.
            EXPECT_EQ(s->ChildCount(r), r == c.currentParent ? 2 : 0) << c.name << " " << r;
        }
    }
}

TEST(GridXmlReader, FlagsCountWhenPresentWhateverTheirText) {
    auto s = Store(1, {});
    // The texts "False", "no" and "x" all switch their flag on. Heights are cut and not rounded,
    // so 12.9 becomes 12.
    s->fromXML(*Parse("<TableData><Rows><Row Hidden=\"False\" Folder=\"no\" Group=\"x\" Height=\"12.9\"/>"
                      "<Row Hidden=\"\" Height=\"abc\"/></Rows></TableData>"),
               -1);
    EXPECT_TRUE(s->RowHidden(0));
    EXPECT_TRUE(s->isFolder(0));
    EXPECT_TRUE(s->isGroup(0));
    EXPECT_EQ(s->RowDepth(0), -1);
    EXPECT_EQ(s->CellType(0, 0), 1) << "a group row's first cell";
    EXPECT_EQ(s->RowHeight(0), 12);
    EXPECT_FALSE(s->RowHidden(1)) << "an empty attribute counts as absent";
    EXPECT_EQ(s->RowHeight(1), 0) << "a number attribute without a number reads as 0";
}

TEST(GridXmlReader, HeightsAreReadWithinTheThirtyTwoBitRange) {
    auto s = Store(1, {});
    // 1e400 is beyond even a double and ends at the largest 32-bit value, -1e30 at the smallest.
    // Neither wraps around or raises.
    s->fromXML(*Parse("<TableData><Rows><Row Height=\"1e400\"><Cell Height=\"99999999999\"/></Row>"
                      "<Row Height=\"-1e30\"/></Rows></TableData>"),
               -1);
    EXPECT_EQ(s->RowHeight(0), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(s->RowHeight(1), std::numeric_limits<std::int32_t>::min());
    // The first operand is made 64 bits wide, so the sum cannot overflow: 2147483647 +
    // (-2147483648) = -1.
    EXPECT_EQ(s->TotalRowsHeight(),
              std::int64_t{std::numeric_limits<std::int32_t>::max()} + std::numeric_limits<std::int32_t>::min());
}

TEST(GridXmlReader, ChildElementsCountOnlyWhenThereIsExactlyOne) {
    auto s = Store(1, {});
    // Two Tag or two Value elements give nil rather than the first or the last of them. This is
    // judged for each name separately, so the second row's cell loses its value and keeps its tag.
    s->fromXML(*Parse("<TableData><Rows>"
                      "<Row><Tag><String>a</String></Tag><Tag><String>b</String></Tag></Row>"
                      "<Row><Tag><Int64>3</Int64></Tag><Cell><Value><String>v</String></Value>"
                      "<Value><String>w</String></Value><Tag><Boolean>True</Boolean></Tag></Cell></Row>"
                      "</Rows></TableData>"),
               -1);
    EXPECT_TRUE(s->RowTag(0).IsNil());
    EXPECT_TRUE(fw::Variant::StrictEquals(s->RowTag(1), fw::Variant(std::int64_t{3})));
    EXPECT_TRUE(s->CellValue(1, 0).IsNil());
    EXPECT_TRUE(fw::Variant::StrictEquals(s->CellTag(1, 0), fw::Variant(true)));
}

TEST(GridXmlReader, CellElementRules) {
    auto s = Store(2, {"keep", "keep"});
    // Both cells start checked, so clearing one and leaving the other alone give different
    // results.
    s->setCellCheck(0, 0, true);
    s->setCellCheck(0, 1, true);
    auto read = [&](const std::string& cell, std::int64_t row, std::int64_t column) {
        // The parsed document is held in a variable because first_child is only a handle into it.
        auto document = Parse(cell);
        s->CellFromXML(document->first_child(), row, column);
    };
    read("<Cell Checked=\"False\"/>", 0, 0);
    EXPECT_FALSE(s->CellCheck(0, 0));
    read("<Cell/>", 0, 1);
    EXPECT_TRUE(s->CellCheck(0, 1)) << "no Checked: the state is left alone";
    read("<Cell Checked=\"true\"/>", 0, 1);
    EXPECT_FALSE(s->CellCheck(0, 1)) << "only the text True checks";

    read("<Cell><Value><Integer>7</Integer></Value></Cell>", 1, 0);
    EXPECT_TRUE(fw::Variant::StrictEquals(s->CellValue(1, 0), fw::Variant(std::int64_t{7})));
    read("<Cell><Value><String/></Value></Cell>", 1, 0);
    EXPECT_TRUE(s->CellValue(1, 0).IsNil()) << "an empty typed value is no value";
    // The cell is nil after the step before, so a value goes in first. The next check then shows
    // that an unknown type name clears a value and does not merely leave nil in place.
    read("<Cell><Value><String>v</String></Value></Cell>", 1, 0);
    read("<Cell><Value><Number>3</Number></Value></Cell>", 1, 0);
    EXPECT_TRUE(s->CellValue(1, 0).IsNil()) << "an unknown type name is no value";
    read("<Cell><Value><Date>not a date</Date></Value></Cell>", 1, 0);
    EXPECT_TRUE(s->CellValue(1, 0).IsNil()) << "a text that is not of its kind is no value";

    // The note inside Format is dropped by the parser, which is why the format has two entries.
    read("<Cell Type=\"5\" Height=\"44\"><Format><Bold><Boolean>True</Boolean></Bold>"
         "<TextSize><Int64>12</Int64></TextSize><!-- note --></Format></Cell>",
         1, 1);
    EXPECT_EQ(s->CellType(1, 1), 5);
    EXPECT_EQ(s->CellHeight(1, 1), 44);
    const fw::DictionaryRef format = s->CellFormat(1, 1);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->Count(), 2);
    EXPECT_TRUE(s->CellBold(1, 1));
    EXPECT_EQ(s->CellTextSize(1, 1), 12);

    // Cells past the last column are passed on and change nothing.
    const std::size_t entries = s->AttributeEntryCount();
    auto row = Parse("<Row><Cell/><Cell/><Cell><Value><String>x</String></Value></Cell><Cell Checked=\"True\"/></Row>");
    s->fromXML(*Parse("<TableData><Rows>" + Text(row->first_child()) + "</Rows></TableData>"), -1);
    EXPECT_EQ(s->Count(), 3);
    EXPECT_EQ(s->AttributeEntryCount(), entries);
}

// ---- Documents that are rejected leave the store as it was ----------------------------------

struct BadDocument {
    const char* name;
    std::string document;
    // A negative index appends, any other inserts at that row. It decides what a Parent number
    // counts from.
    std::int64_t insertAt;
    bool outOfBounds;  // else an invalid argument
    // Set on the store before reading; -1 means no current parent.
    std::int64_t currentParent = -1;
};

std::ostream& operator<<(std::ostream& out, const BadDocument& d) { return out << d.name; }

// Two well-formed columns, so that a document using them is rejected for its ColumnMap and for
// nothing else.
const std::string kTwoColumns =
    "<Column Type=\"0\" WidthExpression=\"*\" Index=\"0\"><Label>a</Label></Column>"
    "<Column Type=\"0\" WidthExpression=\"*\" Index=\"1\"><Label>b</Label></Column>";

// A parent or position that names nothing raises an out-of-bounds error. A row made its own
// parent, a map that does not list each column once or does not fit the store's columns, and a bad
// column Index raise an invalid argument. In the last case <Columns/> deletes the rows, and the
// current parent 1 with them.
std::vector<BadDocument> BadDocuments() {
    // The store has 5 rows, so an appended document starts at row 5. Its second row is row 6, and
    // Parent="1" means 5 + 1 = 6, the row itself, while Parent="9" means 14, beyond the 7 rows. On
    // a first row, Parent="1" also means 6, which has not been read yet. Inserted at 1, a row with
    // Parent="1" is its own parent, as is one inserted at 0 whose Parent "x" reads as 0.
    return {
        {"ParentNegative", "<TableData><Rows><Row/><Row Parent=\"-1\"/></Rows></TableData>", -1, true},
        {"ParentPastTheRows", "<TableData><Rows><Row/><Row Parent=\"9\"/></Rows></TableData>", -1, true},
        {"ParentItself", "<TableData><Rows><Row/><Row Parent=\"1\"/></Rows></TableData>", -1, false},
        {"ParentAfterItsRow", "<TableData><Rows><Row Parent=\"1\"/><Row/></Rows></TableData>", -1, true},
        {"ParentItselfInABlock", "<TableData><Rows><Row Parent=\"1\"/></Rows></TableData>", 1, false},
        {"ParentWithoutNumberIsRowZero", "<TableData><Rows><Row Parent=\"x\"/></Rows></TableData>", 0, false},
        {"ParentAfterColumnsDeletedTheRows",
         "<TableData><Columns/><Rows><Row/><Row Parent=\"3\"/></Rows></TableData>", -1, true},
        {"ColumnMapEntryOutOfRange",
         "<TableData><Columns><ColumnMap><Item Index=\"0\"/><Item Index=\"5\"/></ColumnMap>" + kTwoColumns +
             "</Columns><Rows/></TableData>",
         -1, true},
        {"ColumnMapTooShort",
         "<TableData><Columns><ColumnMap><Item Index=\"0\"/><Item/></ColumnMap>" + kTwoColumns +
             "</Columns><Rows/></TableData>",
         -1, false},
        {"ColumnMapRepeatsAPosition",
         "<TableData><Columns><ColumnMap><Item Index=\"1\"/><Item Index=\"1\"/></ColumnMap>" + kTwoColumns +
             "</Columns><Rows/></TableData>",
         -1, false},
        {"ColumnIndexOutOfRange",
         "<TableData><Columns><Column Index=\"0\"><Label>a</Label></Column><Column Index=\"7\"/></Columns>"
         "<Rows/></TableData>",
         -1, false},
        {"ColumnMapForTheStoresColumnsDoesNotMatch",
         "<TableData><Columns><ColumnMap><Item Index=\"1\"/><Item Index=\"0\"/></ColumnMap></Columns></TableData>", -1,
         false},
        {"CurrentParentGoneWithTheDeletedRows", "<TableData><Columns/><Rows><Row/></Rows></TableData>", -1, true, 1},
    };
}

class BadDocumentTest : public ::testing::TestWithParam<BadDocument> {};

TEST_P(BadDocumentTest, IsRejectedBeforeAnythingChanges) {
    const BadDocument& d = GetParam();
    auto s = Store(2, {"r0", "r1", "r2", "r3"});
    // Brings the store to 5 rows, with the child at row 2. The selection, check flag and bold
    // below give the reader something to lose.
    s->AddChildRow(1, std::vector<fw::Variant>{"child"});
    s->setSelected(2, true);
    s->setSelectable(3, false);
    s->setCellBold(0, 1, true);
    s->CurrentParent = d.currentParent;
    const std::string before = Dump(*s);
    auto document = Parse(d.document);
    if (d.outOfBounds) {
        EXPECT_THROW(s->fromXML(*document, d.insertAt), fw::OutOfBoundsException);
        // The second call takes the TableData node instead of the document. It runs on the same
        // store, which the first call must have left intact.
        EXPECT_THROW(s->fromXML(document->child("TableData"), d.insertAt), fw::OutOfBoundsException);
    } else {
        EXPECT_THROW(s->fromXML(*document, d.insertAt), fw::InvalidArgumentException);
        EXPECT_THROW(s->fromXML(document->child("TableData"), d.insertAt), fw::InvalidArgumentException);
    }
    // A rejected document leaves even the selection alone, while a document of another kind resets
    // it.
    EXPECT_EQ(Dump(*s), before);
    EXPECT_FALSE(s->Selectable(3));

    // The store still reads a sound document.
    s->CurrentParent = -1;
    s->fromXML(*Parse("<TableData><Rows><Row/><Row Parent=\"0\"/></Rows></TableData>"), -1);
    // The two rows are 5 and 6, and the Parent "0" of the second counts from the first, which
    // gives 5.
    EXPECT_EQ(s->RowParent(s->Count() - 1), s->Count() - 2);
}

// The text reader refuses the same documents with the same exception and message.
TEST_P(BadDocumentTest, IsRejectedAlikeFromText) {
    const BadDocument& d = GetParam();
    auto byDocument = Store(2, {"r0", "r1", "r2", "r3"});
    auto byText = Store(2, {"r0", "r1", "r2", "r3"});
    std::string expected, got;
    // Both stores get the same content and current parent, so a difference in the outcome can come
    // only from the way of reading.
    for (auto* s : {byDocument.get(), byText.get()}) {
        s->AddChildRow(1, std::vector<fw::Variant>{"child"});
        s->setSelected(2, true);
        s->CurrentParent = d.currentParent;
    }
    const std::string before = Dump(*byText);
    try {
        byDocument->fromXML(*Parse(d.document), d.insertAt);
    } catch (const fw::RuntimeException& e) {
        expected = e.ClassName() + ": " + e.what();
    }
    try {
        byText->ReadXML(d.document, d.insertAt);
    } catch (const fw::RuntimeException& e) {
        got = e.ClassName() + ": " + e.what();
    }
    // If neither reader raised, the two texts would both be empty and equal. This check rules that
    // out.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(Dump(*byText), before);
}

INSTANTIATE_TEST_SUITE_P(Rejected, BadDocumentTest, ::testing::ValuesIn(BadDocuments()),
                         [](const ::testing::TestParamInfo<BadDocument>& info) { return info.param.name; });

TEST(GridXmlReader, UnderASetRowCountTheRowsAreNotRead) {
    auto s = Store(1, {"a"});
    // The store now answers 10 for Count while its list still holds one row. In this state Rows is
    // passed over entirely, so Parent="99" does not raise as it would otherwise.
    s->setCount(false, 10);
    s->fromXML(*Parse("<TableData><Rows><Row Parent=\"99\"/><Row/></Rows></TableData>"), -1);
    EXPECT_EQ(s->ListedRowCount(), 1);
    EXPECT_EQ(s->Count(), 10);
}

// ---- Differential test against the reader exactly as its steps describe it ------------------

// Reads rows the way the reader's description goes, one row at a time:
// XPath queries, AddRow or InsertRow at a running index, then the row's
// attributes, its parent, tag, picture and cells.
void ReferenceFromXML(DataSource& s, const pugi::xml_document& document, std::int64_t insertAt) {
    // The selection is reset before the root is looked at, so this happens for any document, also
    // one that is then turned away.
    s.ClearSelections();
    for (std::int64_t r = 0; r < s.Count(); ++r) s.setSelectable(r, true);
    const pugi::xpath_node_set tables = document.select_nodes("/TableData");
    if (tables.size() != 1) return;
    // Inserted as a block, a "Parent" is a row index of the store; appended,
    // it counts from the document's first row.
    const bool appended = insertAt < 0 || insertAt > s.Count();
    std::int64_t first = -1;
    // Columns and pictures are not handled, and nothing is checked in advance. The random
    // documents contain neither and keep their parents valid.
    for (const pugi::xpath_node& row : document.select_nodes("/TableData/Rows/Row")) {
        const pugi::xml_node node = row.node();
        if (insertAt < 0) {
            s.AddRow(std::string());
        } else {
            // The running index keeps the rows in document order. Past the end or under a current
            // parent a row may land elsewhere, so the code below uses LastIndex and not insertAt.
            s.InsertRow(insertAt, std::string(), -1);
            ++insertAt;
        }
        // Remembers where the first row landed. Added to a Parent of an appended document it gives
        // the store's row: with first at 3, Parent="1" is row 4.
        if (first < 0) first = s.LastIndex;
        // An attribute that is not there reads as an empty string in pugixml, so an absent and an
        // empty one are treated alike.
        auto present = [&](const char* name) { return node.attribute(name).value()[0] != '\0'; };
        // The cast cuts the fraction off, so "23.7" gives 23. Clamping to 32 bits is not done
        // here, as the random heights stay small.
        auto number = [&](const char* name) { return static_cast<std::int64_t>(fw::Val(node.attribute(name).value())); };
        if (present("Folder")) s.setisFolder(s.LastIndex, true);
        if (present("Group")) s.setisGroup(s.LastIndex, true);
        if (present("Hidden")) s.setRowHidden(s.LastIndex, true);
        if (present("Height")) s.setRowHeight(s.LastIndex, number("Height"));
        // Comes after the row has been added, because the number refers to the rows as they stand
        // at that moment.
        if (present("Parent")) s.setRowParent(s.LastIndex, number("Parent") + (appended ? first : 0));
        const pugi::xpath_node_set tags = node.select_nodes("Tag");
        if (tags.size() == 1) {
            // The element inside Tag names the kind and its text holds the value. With an unknown
            // name, no text or a text that cannot be read as that kind, the tag is nil.
            const pugi::xml_node typed = tags.first().node().first_child();
            auto type = fw::TypeFromName(typed.name());
            fw::Variant tag;
            if (type && typed.first_child()) {
                // Int32 is widened as in the reader, which returns Int64 for an Integer element.
                if (*type == fw::VarType::Int32) type = fw::VarType::Int64;
                tag = fw::Variant::FromString(typed.first_child().value(), *type).value_or(fw::Variant());
            }
            s.setRowTag(s.LastIndex, tag);
        }
        std::int64_t column = 0;
        // Cells go by position, and those past the last column are handed over too. Ignoring them
        // is left to CellFromXML.
        for (const pugi::xpath_node& cell : node.select_nodes("Cell")) s.CellFromXML(cell.node(), s.LastIndex, column++);
    }
}

// Two of the six forms stand for no value, the empty String and the unknown name Odd, so the rules
// for nil are met often.
std::string RandomTyped(std::mt19937& rng) {
    switch (rng() % 6) {
        case 0:
            return "<Int64>" + std::to_string(static_cast<int>(rng() % 100) - 50) + "</Int64>";
        case 1:
            return "<String>s" + std::to_string(rng() % 9) + "</String>";
        case 2:
            return "<String/>";
        case 3:
            return "<Boolean>True</Boolean>";
        case 4:
            return "<Double>2.5</Double>";
        default:
            return "<Odd>1</Odd>";
    }
}

// A document of `rows` rows; parents only when `withParents`, valid for
// rows read at `start` into a store of `listed` rows (`start` and `listed`
// 0 for a document that is appended: its parents count from its first row).
std::string RandomDocument(std::mt19937& rng, int rows, bool withParents, std::int64_t start, std::int64_t listed) {
    std::string text = "<TableData><Rows>";
    for (int i = 0; i < rows; ++i) {
        text += "<Row";
        if (rng() % 5 == 0) text += " Folder=\"True\"";
        // The text "False" is deliberate: a flag counts by being present, so this row becomes a
        // group.
        if (rng() % 9 == 0) text += " Group=\"False\"";
        if (rng() % 6 == 0) text += " Hidden=\"True\"";
        // The ".7" makes each height test the cutting of fractions.
        if (rng() % 4 == 0) text += " Height=\"" + std::to_string(10 + rng() % 40) + ".7\"";
        if (withParents && rng() % 3 != 0) {
            // self is the row's index once it is in, and countNow is the number of rows at that
            // moment, itself included.
            const std::int64_t self = start + i;
            const std::int64_t countNow = listed + i + 1;
            // The first row read into an empty store has nothing to hang under, and the remainder
            // below would divide by zero.
            if (countNow > 1) {
                std::int64_t p = static_cast<std::int64_t>(rng() % static_cast<unsigned>(countNow - 1));
                // Steps over the row itself. With start 2, listed 5 and i = 1, self is 3 and
                // countNow 7: p is drawn from 0 to 5, and 3 to 5 move up to 4 to 6. A new row can
                // thus only point to rows already there, so no cycle arises. When appending, p is
                // always below self.
                if (p >= self) ++p;
                text += " Parent=\"" + std::to_string(p) + "\"";
            }
        }
        text += ">";
        // Gives -1 to 2, so half the rows have no tag, a quarter have one and a quarter have two,
        // which the reader treats as none.
        const int tags = static_cast<int>(rng() % 4) - 1;
        for (int t = 0; t < tags; ++t) text += "<Tag>" + RandomTyped(rng) + "</Tag>";
        // Up to four cells against the three columns of RandomStore, so some rows run past the
        // last column.
        const int cells = static_cast<int>(rng() % 5);
        for (int c = 0; c < cells; ++c) {
            text += "<Cell";
            if (rng() % 4 == 0) text += rng() % 2 ? " Checked=\"True\"" : " Checked=\"False\"";
            if (rng() % 4 == 0) text += " Type=\"" + std::to_string(rng() % 9) + "\"";
            if (rng() % 5 == 0) text += " Height=\"" + std::to_string(rng() % 60) + "\"";
            text += ">";
            if (rng() % 3 != 0) text += "<Value>" + RandomTyped(rng) + "</Value>";
            if (rng() % 5 == 0) text += "<Tag>" + RandomTyped(rng) + "</Tag>";
            if (rng() % 5 == 0) text += "<Format><Bold>" + RandomTyped(rng) + "</Bold><Font><String>f</String></Font></Format>";
            text += "</Cell>";
        }
        text += "</Row>";
    }
    return text + "</Rows></TableData>";
}

// A store of `rows` rows in a random tree, made the same way for the same seed.
DataSourceRef RandomStore(unsigned seed, int rows) {
    std::mt19937 rng(seed);
    auto s = Store(3, {});
    for (int i = 0; i < rows; ++i) {
        const std::int64_t count = s->Count();
        // The count is tested first, as the remainder below needs at least one row.
        if (count > 0 && rng() % 2 == 0) {
            s->AddChildRow(static_cast<std::int64_t>(rng() % static_cast<unsigned>(count)),
                           std::vector<fw::Variant>{"c" + std::to_string(i)});
        } else {
            s->AddRow(std::vector<fw::Variant>{"t" + std::to_string(i)});
        }
        // AddChildRow may put the row in the middle, so LastIndex is used and not the last row.
        if (rng() % 7 == 0) s->setRowHidden(s->LastIndex, true);
    }
    return s;
}

TEST(GridXmlReaderDifferential, RandomDocumentsAgreeWithTheRowByRowReference) {
    // The fixed seed repeats the same 150 rounds on every run, and the failure message prints the
    // document, so a mismatch can be reproduced.
    std::mt19937 rng(424242);
    for (int round = 0; round < 150; ++round) {
        const unsigned seed = static_cast<unsigned>(rng());
        const int listed = static_cast<int>(rng() % 8);
        const int rows = static_cast<int>(rng() % 12);
        // Two separate stores grown from one seed are equal, row IDs included, which the dump
        // compares.
        auto mine = RandomStore(seed, listed);
        auto reference = RandomStore(seed, listed);
        std::int64_t insertAt = -1;
        switch (rng() % 3) {
            case 0:
                // The range includes listed itself. Inserting right at the end is still a block,
                // whose parents are row indexes of the store, unlike appending with -1.
                insertAt = static_cast<std::int64_t>(rng() % static_cast<unsigned>(listed + 1));
                break;
            case 1:
                insertAt = listed + 2;
                break;
            default:
                break;
        }
        // Under a current parent the document carries no links (see the reader).
        const bool underParent = listed > 0 && rng() % 4 == 0;
        if (underParent) {
            mine->CurrentParent = reference->CurrentParent = static_cast<std::int64_t>(rng() % static_cast<unsigned>(listed));
        }
        // Must be the exact opposite of "appended" in the reference, or the parents would be
        // generated for the wrong starting point.
        const bool block = insertAt >= 0 && insertAt <= listed;
        const std::int64_t start = block ? insertAt : listed;
        // For an appended document start and listed are 0, so a row can only name rows before it
        // in the document.
        const std::string text = block ? RandomDocument(rng, rows, !underParent, start, listed)
                                       : RandomDocument(rng, rows, !underParent, 0, 0);
        auto document = Parse(text);
        mine->fromXML(*document, insertAt);
        ReferenceFromXML(*reference, *document, insertAt);
        ASSERT_EQ(Dump(*mine), Dump(*reference)) << "round " << round << " insertAt " << insertAt << "\n" << text;
    }
}

// ---- Cloning rows into another store ------------------------------------------------------------

DataSourceRef CloneSource() {
    auto s = Store(2, {});
    // Column 0 holds the text v0 to v9 and column 1 the number. The special settings below sit in
    // rows 2 to 5, the range that the first clone test copies.
    for (int i = 0; i < 10; ++i) s->AddRow(std::vector<fw::Variant>{"v" + std::to_string(i), i});
    s->setRowHeight(3, 40);
    s->setisFolder(2, true);
    // A group row has depth -1, which the clone has to carry over.
    s->setisGroup(4, true);
    s->setRowDepth(5, 2);
    s->setRowExpanded(2, true);
    s->setRowHidden(5, true);
    s->setCellCheck(3, 1, true);
    s->setCellBold(2, 0, true);
    s->setRowTag(2, fw::Variant("not copied"));
    return s;
}

// A new store with as many rows as the source, as the view makes it before
// it clones rows into it.
DataSourceRef ViewTarget(DataSource& source) {
    auto target = std::make_shared<DataSource>();
    target->setCount(true, source.Count());
    return target;
}

TEST(CloneToDataSource, CopiesTheRangeWithTheRowSettingsAndCells) {
    auto source = CloneSource();
    auto target = ViewTarget(*source);
    source->CloneToDataSource(target, 2, 5);
    ASSERT_EQ(target->Count(), 10);
    EXPECT_EQ(target->ListedRowCount(), 10);
    EXPECT_EQ(target->VirtualCount(), -1);
    EXPECT_EQ(target->RowHeight(3), 40);
    EXPECT_TRUE(target->isFolder(2));
    EXPECT_TRUE(target->isGroup(4));
    EXPECT_EQ(target->RowDepth(4), -1);
    EXPECT_EQ(target->RowDepth(5), 2);
    EXPECT_TRUE(target->RowExpanded(2));
    EXPECT_FALSE(target->RowHidden(5)) << "hidden flags are not copied";
    EXPECT_TRUE(target->RowTag(2).IsNil());
    EXPECT_TRUE(target->CellCheck(3, 1));
    EXPECT_TRUE(target->CellBold(2, 0));
    for (std::int64_t r = 2; r <= 5; ++r) EXPECT_EQ(target->CellText(r, 0), "v" + std::to_string(r));
    // Rows outside the range exist but stay empty, with the default height of 20.
    for (const std::int64_t r : {0, 1, 6, 9}) {
        EXPECT_EQ(target->CellText(r, 0), "") << r;
        EXPECT_EQ(target->RowHeight(r), 20);
    }
    // The totals agree although row 5 is hidden in the source only, so hidden rows count towards
    // the total height.
    EXPECT_EQ(target->TotalRowsHeight(), source->TotalRowsHeight());
    std::vector<std::int64_t> ids;
    for (std::int64_t r = 0; r < 10; ++r) ids.push_back(target->RowID(r));
    // Sorting puts equal IDs next to each other, where adjacent_find would see them.
    std::sort(ids.begin(), ids.end());
    EXPECT_NE(ids.front(), 0);
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "IDs unique within the target";
}

TEST(CloneToDataSource, StopsAtTheLastRowAndRaisesForANegativeFirstRow) {
    auto source = CloneSource();
    auto target = std::make_shared<DataSource>();
    // The end is cut to the last row, so only rows 8 and 9 are copied.
    EXPECT_NO_THROW(source->CloneToDataSource(target, 8, 50));
    EXPECT_EQ(target->CellText(9, 0), "v9");
    EXPECT_EQ(target->VirtualCount(), -1) << "a target with fewer rows gets real rows";
    EXPECT_EQ(target->ListedRowCount(), 10);
    auto other = std::make_shared<DataSource>();
    // The error comes after the target has been given its rows. A failed clone therefore leaves
    // the target changed, as the next check records.
    EXPECT_THROW(source->CloneToDataSource(other, -1, 3), fw::OutOfBoundsException);
    EXPECT_EQ(other->Count(), 10) << "the count was set before the first row";
    EXPECT_THROW(source->CloneToDataSource(nullptr, 0, 1), fw::NilObjectException);
}

TEST(CloneToDataSource, ANewStoreGetsRealRowsThatAnswerTheClonedValues) {
    auto source = CloneSource();
    source->setCellValue(7, 1, fw::Variant(2.5));
    struct Target {
        const char* name;
        DataSourceRef store;
    };
    auto underSetCount = std::make_shared<DataSource>();
    // A count set this way gives no real rows. Cloning has to replace it with ten listed ones.
    underSetCount->setCount(false, 4);
    for (const Target& t : {Target{"new store", std::make_shared<DataSource>()},
                            Target{"store under a set count", underSetCount}}) {
        source->CloneToDataSource(t.store, 0, 9);
        DataSource& target = *t.store;
        EXPECT_EQ(target.VirtualCount(), -1) << t.name;
        EXPECT_EQ(target.Count(), 10) << t.name;
        EXPECT_EQ(target.ListedRowCount(), 10) << t.name;
        for (std::int64_t r = 0; r < 10; ++r) {
            for (std::int64_t c = 0; c < 2; ++c) {
                // The default is what a cell without a value returns. Passing it for the target
                // only shows that the values were really stored there.
                EXPECT_EQ(target.CellValue(r, c, fw::Variant("default")), source->CellValue(r, c)) << t.name << " " << r;
                EXPECT_EQ(target.CellText(r, c), source->CellText(r, c)) << t.name << " " << r;
            }
        }
        EXPECT_EQ(target.TotalRowsHeight(), source->TotalRowsHeight()) << t.name;
    }
}

TEST(CloneToDataSource, CellsTakeTheirTextAndTypeAsTheirOwn) {
    auto source = Store(2, {"a"});
    source->setColumnType(1, 7);  // shows the row number, holds no value
    source->setColumnType(0, 3);
    auto target = ViewTarget(*source);
    source->CloneToDataSource(target, 0, 0);
    // The two stores share their column list after the clone, so changing the source's types
    // changes the target's columns as well. Type 3 and the text "0" can then only come from the
    // cells.
    source->setColumnType(1, 0);
    source->setColumnType(0, 0);
    EXPECT_EQ(target->CellType(0, 0), 3) << "the type became the cell's own";
    EXPECT_EQ(target->CellText(0, 1), "0");
}

TEST(CloneToDataSource, StoresShareTheColumnsAndNeverReuseAColumnID) {
    auto source = Store(2, {"a"});
    auto target = Store(4, {"x"});  // column IDs 1 to 4, with a value in each
    for (std::int64_t c = 0; c < 4; ++c) target->setCellValue(0, c, "old");
    source->CloneToDataSource(target, 0, 0);
    // The source's columns use IDs 1 and 2, so counting on from there would give 3. The target
    // still has "old" values from its own former columns 1 to 4, and with ID 3 one of them would
    // appear in the new column.
    target->AddColumn("new");
    ASSERT_EQ(source->ColumnCount(), 3) << "one column list";
    const std::uint32_t id = source->Columns()[2]->ID;
    EXPECT_GT(id, 4u) << "an ID the target has not used";
    EXPECT_EQ(target->CellText(0, 2), "") << "no value of a former column shows up";
    EXPECT_EQ(target->CellText(0, 0), "a");
}

}  // namespace
