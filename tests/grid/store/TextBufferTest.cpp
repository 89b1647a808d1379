// TextBuffer keeps every byte it is given across its growth from the heap
// into a mapping and between mappings, and WriteXMLText's text is WriteXML's,
// byte for byte, whether its estimate of the length holds or falls short.

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "grid/store/DataSource.h"
#include "grid/store/TextBuffer.h"
#include "platform/core/Errors.h"

namespace {

using ZarvoDataView::Internal::DataSource;
using ZarvoDataView::Internal::store::TextBuffer;
using ZarvoDataView::Internal::store::TextBufferSink;

// Bytes that differ from one position to the next (no run repeats within a
// page), so a page moved to the wrong place or lost shows; with `letters`
// only lower-case letters (a cell text that reads back as it was written).
std::string Pattern(std::size_t size, unsigned seed, bool letters = false) {
    std::string bytes(size, '\0');
    unsigned x = seed;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = letters ? static_cast<char>('a' + (x >> 24) % 26) : static_cast<char>(x >> 24);
    }
    return bytes;
}

std::string Written(const DataSource& s) {
    std::ostringstream out;
    s.WriteXML(out, {}, true, true, false, true, true);
    return out.str();
}

// A store of `rows` rows in two columns whose second column holds a text of
// `longBytes` bytes in every row that `isLong` picks, and a short text
// elsewhere.
template <class IsLong>
std::shared_ptr<DataSource> Store(int rows, std::size_t longBytes, IsLong isLong) {
    auto s = std::make_shared<DataSource>();
    s->AddColumn("Name");
    s->AddColumn("Notes & <more>");
    for (int r = 0; r < rows; ++r) {
        const std::string notes = isLong(r) ? Pattern(longBytes, static_cast<unsigned>(r), true) : "n" + std::to_string(r);
        s->AddRow({fw::Variant("row " + std::to_string(r)), fw::Variant(notes)});
    }
    return s;
}

TEST(TextBuffer, KeepsItsBytesAcrossEveryGrowth) {
    struct Case {
        const char* what;
        std::size_t reserved;  // before the first append
        std::size_t piece;     // bytes per append
        std::size_t total;
    };
    const std::vector<Case> cases{
        {"small, on the heap", 0, 7, 1000},
        {"from the heap into a mapping", 0, 4093, TextBuffer::kMappedFrom + 12345},
        {"from one mapping into a larger one", TextBuffer::kMappedFrom, 65537,
         3 * TextBuffer::kMappedFrom + TextBuffer::kHugePage / 2},
        {"reserved once, past a huge page", 9 * TextBuffer::kHugePage, 1 << 20, 9 * TextBuffer::kHugePage - 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = Pattern(c.total, 7);
        TextBuffer text;
        text.reserve(c.reserved);
        const std::size_t firstCapacity = text.capacity();
        for (std::size_t at = 0; at < bytes.size(); at += c.piece) text.append(std::string_view(bytes).substr(at, c.piece));
        EXPECT_EQ(text.size(), bytes.size());
        EXPECT_TRUE(text.view() == bytes);
        if (c.reserved >= c.total) {
            EXPECT_EQ(text.capacity(), firstCapacity);
        }
        if (text.capacity() >= TextBuffer::kMappedFrom) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(text.data()) % TextBuffer::kHugePage, 0u);
        }

        TextBuffer moved = std::move(text);
        EXPECT_TRUE(text.empty());
        EXPECT_TRUE(moved.view() == bytes);
    }
}

TEST(TextBuffer, EmptyAndCleared) {
    TextBuffer text;
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(text.view().empty());
    text.append("");
    EXPECT_EQ(text.capacity(), 0u);

    text.append("abc");
    text.clear();
    EXPECT_TRUE(text.empty());
    text.append("de");
    EXPECT_EQ(text.view(), "de");
}

TEST(TextBuffer, StreamSinkAppendsWhatIsWritten) {
    TextBuffer text;
    TextBufferSink sink(text);
    std::ostream out(&sink);
    out << 'x' << "yz" << 42;
    out.write("\0end", 4);
    EXPECT_EQ(text.view(), std::string_view("xyz42\0end", 9));
}

TEST(TextBuffer, FromFileReadsTheWholeFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const std::size_t size : {std::size_t(0), std::size_t(5), TextBuffer::kMappedFrom + 3 * TextBuffer::kHugePage + 1}) {
        SCOPED_TRACE(size);
        const std::string path = dir.filePath("text").toStdString();
        const std::string bytes = Pattern(size, 3);
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(size));
        const TextBuffer text = TextBuffer::FromFile(path);
        EXPECT_TRUE(text.view() == bytes);
    }
    EXPECT_THROW(TextBuffer::FromFile(dir.filePath("missing").toStdString()), fw::IOException);
}

TEST(TextBuffer, WriteXMLTextIsWriteXMLsText) {
    struct Case {
        const char* what;
        std::shared_ptr<DataSource> store;
    };
    const std::vector<Case> cases{
        {"an empty store", std::make_shared<DataSource>()},
        {"columns and no rows", Store(0, 0, [](int) { return false; })},
        {"rows alike, larger than one huge page", Store(3000, 1500, [](int) { return true; })},
        // The sample of rows behind the estimate takes every third row here,
        // and every row it skips is long: the text grows past its estimate.
        {"rows the sample misses are long", Store(1000, 20000, [](int r) { return r % 3 != 0; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string expected = Written(*c.store);
        const TextBuffer text = c.store->WriteXMLText({}, true, true, false, true, true);
        ASSERT_EQ(text.size(), expected.size());
        EXPECT_TRUE(text.view() == expected);

        auto read = std::make_shared<DataSource>();
        read->ReadXML(text.view(), -1);
        EXPECT_EQ(read->Count(), c.store->Count());
        EXPECT_TRUE(read->WriteXMLText({}, true, true, false, true, true).view() == expected);
    }
}

}  // namespace
