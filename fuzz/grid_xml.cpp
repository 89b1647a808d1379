// Fuzz harness for the grid store's XML reader: the input is parsed as an XML
// document and read into a fresh store, first appended, then again as a
// block inserted at the top; the store is then sorted as a tree. A document the reader rejects must leave the
// store as it was; one it accepts must write back into a document that reads
// again without complaint. Anything else (a crash, a leak, a sanitizer
// report, a broken invariant) is a finding. (A store in which some row stands
// before its parent writes a document whose "Parent" indexes point forward;
// reading such a document back is rightly refused.)
//
// The same input is also read as text by the store's own pull parser
// (ReadXML) and written as text (WriteXML): when pugixml parses the input
// completely, the text reader must end with the same store or the same
// exception as the document reader, and refuse nothing pugixml takes; when
// pugixml does not, the text reader must refuse it with nothing changed. The
// stores are compared with their row and column IDs and counters too, which
// the text reader's one-pass road (a text whose rows replace the store's)
// must hand out as the document reader does. The text writer must make the
// bytes of the saved document.
//
// The children of the first "Rows" of the first "TableData", read in
// stretches of a few bytes by the reader's worker threads (XmlRowChunks,
// which large texts take), must come out as one reader of the whole text
// reads them: the same children, end and error.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "grid/store/DataSource.h"
#include "grid/store/XmlRowChunks.h"
#include "platform/core/Errors.h"
#include "platform/core/XmlPullReader.h"

namespace {

using ZarvoDataView::Internal::DataSource;

std::string Text(const pugi::xml_document& document) {
    std::ostringstream out;
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

// The store's whole content as a document's text.
std::string Snapshot(DataSource& store) { return Text(*store.toXML({}, true, true, true, true)); }

void Require(bool condition) {
    if (!condition) std::abort();
}

// The same through the text writer, which must agree byte for byte.
std::string Written(DataSource& store) {
    std::ostringstream out;
    store.WriteXML(out, {}, true, true, true, true);
    return out.str();
}

std::shared_ptr<DataSource> Seeded() {
    auto store = std::make_shared<DataSource>();
    store->AddColumn("a");
    store->AddColumn("b");
    store->AddRow(std::vector<fw::Variant>{"x", 1});
    store->AddChildRow(0, std::vector<fw::Variant>{"y", 2});
    return store;
}

// The outcome of one read: the exception's class and message, or nothing.
template <class ReadFn>
std::string Outcome(ReadFn read) {
    try {
        read();
    } catch (const fw::RuntimeException& e) {
        return e.ClassName() + ": " + e.what();
    }
    return std::string();
}

// The store's content with what the document leaves out and both readers
// must still leave alike: row and column IDs, the ID counters, the row
// added last, the total height and the columns' value types.
std::string State(DataSource& store) {
    std::string state = Snapshot(store) + " last " + std::to_string(store.LastIndex) + " ids " +
                        std::to_string(store.LastRowID()) + " next " + std::to_string(store.NextColumnID()) +
                        " tree " + std::to_string(store.iHierarchical) + " total " +
                        std::to_string(store.TotalRowsHeight());
    for (const auto& column : store.Columns()) {
        state += " column " + std::to_string(column->ID) + " " + std::to_string(column->VarType);
    }
    for (std::int64_t r = 0; r < store.Count(); ++r) state += " row " + std::to_string(store.RowID(r));
    return state;
}

// Reads the input as text beside the document reader (see the top).
void CompareTextReader(const pugi::xml_document& document, bool parsedWhole, std::string_view text) {
    for (const std::int64_t insertAt : {std::int64_t{-1}, std::int64_t{0}}) {
        auto byDocument = Seeded();
        auto byText = Seeded();
        const std::string before = State(*byText);
        const std::string textOutcome = Outcome([&] { byText->ReadXML(text, insertAt); });
        if (!parsedWhole) {
            Require(textOutcome.rfind("InvalidArgumentException: The XML text is not well-formed", 0) == 0);
            Require(State(*byText) == before);
            continue;
        }
        const std::string documentOutcome = Outcome([&] { byDocument->fromXML(document, insertAt); });
        Require(textOutcome == documentOutcome);
        Require(State(*byText) == State(*byDocument));
    }
}


// The "Row"s of the "Rows" element whose content begins at `begin`, read in
// stretches of `stretchBytes`: each row's elements and texts, the end, or
// the error.
std::string RowsInStretches(std::string_view text, std::size_t begin, std::size_t stretchBytes) {
    using ZarvoDataView::Internal::store::XmlRowChunks;
    std::string rows;
    const auto addRow = [&](const fw::XmlLightNode& row) {
        std::vector<fw::XmlLightNode> open{row};
        while (!open.empty()) {
            const fw::XmlLightNode node = open.back();
            open.pop_back();
            rows.append(node.name()).append("=").append(node.value()).push_back(';');
            for (auto a = node.first_attribute(); a; a = a.next_attribute()) rows.append(a.name()).append(a.value());
            for (auto child = node.first_child(); child; child = child.next_sibling()) open.push_back(child);
        }
        rows.push_back('\n');
        return true;
    };
    return Outcome([&] {
               const XmlRowChunks::Result read =
                   XmlRowChunks::ReadChildren(text, begin, "Rows", "Row", addRow, nullptr, stretchBytes);
               if (read.end == XmlRowChunks::End::NulByte) {
                   rows = "NUL";
               } else {
                   rows += "after " + std::to_string(read.after);
               }
           }) +
           rows;
}

void CompareStretches(std::string_view text) {
    std::size_t begin = 0;
    try {
        fw::XmlPullReader parser(text, fw::XmlPullReader::Rules::Document, false);
        if (!parser.NextChildElement() || parser.Name() != "TableData") return;
        parser.Enter();
        while (parser.NextChildElement()) {
            if (parser.Name() == "Rows") {
                parser.Enter();
                begin = parser.Offset();
                break;
            }
            parser.Skip();
        }
    } catch (const fw::RuntimeException&) {
    }
    if (begin == 0) return;
    Require(RowsInStretches(text, begin, 16) == RowsInStretches(text, begin, text.size() + 1));
}

// Reads the document; a rejection must change nothing.
bool Read(DataSource& store, const pugi::xml_document& document, std::int64_t insertAt) {
    const std::string before = Snapshot(store);
    try {
        store.fromXML(document, insertAt);
        return true;
    } catch (const fw::RuntimeException&) {
        Require(Snapshot(store) == before);
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    {
        pugi::xml_document byDefault;
        const bool parsedWhole = static_cast<bool>(byDefault.load_buffer(data, size));
        CompareTextReader(byDefault, parsedWhole, text);
    }
    CompareStretches(text);

    pugi::xml_document document;
    // A document that does not parse completely is read as far as it went.
    document.load_buffer(data, size, pugi::parse_default | pugi::parse_ws_pcdata_single);

    auto store = Seeded();
    Read(*store, document, -1);
    Read(*store, document, 0);

    // Sorting keeps every row (of depth 0 or more) after its parent.
    store->iHierarchical = true;
    const std::int64_t count = store->Count();
    store->SortByColumn(0, true);
    store->SortByColumn(store->ColumnCount() - 1, false);
    Require(store->Count() == count);
    for (std::int64_t r = 0; r < count; ++r) {
        if (store->RowDepth(r) >= 0) Require(store->RowParent(r) < r);
    }

    // What the store holds writes back as a document that reads again.
    const std::string written = Snapshot(*store);
    Require(Written(*store) == written);
    pugi::xml_document again;
    Require(static_cast<bool>(again.load_string(written.c_str(), pugi::parse_default | pugi::parse_ws_pcdata_single)));
    bool parentsFirst = true;
    for (std::int64_t r = 0; r < store->Count(); ++r) parentsFirst = parentsFirst && store->RowParent(r) < r;
    auto copy = std::make_shared<DataSource>();
    const bool read = Read(*copy, again, -1);
    Require(read || !parentsFirst);
    if (read) {
        Require(copy->Count() == store->Count());
        // One round trip normalises what the text form cannot carry (an empty
        // text value comes back as no value); after it the form is stable.
        const std::string once = Text(*copy->toXML({}, true, true, false, true));
        pugi::xml_document third;
        third.load_string(once.c_str(), pugi::parse_default | pugi::parse_ws_pcdata_single);
        auto twice = std::make_shared<DataSource>();
        Require(Read(*twice, third, -1));
        Require(Text(*twice->toXML({}, true, true, false, true)) == once);
    }
    return 0;
}
