// The Terminal's screen fed a program's output in pieces, and the same output
// at once: they must end alike, cell for cell (the screen's parser keeps its
// place between writes, and a UTF-8 character cut by a write waits for its
// other bytes). Input layout: the first byte gives the size (4 to 43
// columns, 2 to 7 rows); the rest is the output, cut into the pieces written
// one after the other at each byte 0xFE (a byte that UTF-8 never holds). Only
// well-formed UTF-8 is compared (a character cut short shows where its bytes
// end), hyperlinks (OSC 8) included; any input must not crash either screen.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "terminal/Screen.h"

namespace {

bool WellFormedUtf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
        if (length == 0 || at + length > bytes.size()) return false;
        for (std::size_t i = 1; i < length; ++i) {
            const auto b = static_cast<unsigned char>(bytes[at + i]);
            if (b < 0x80 || b > 0xBF) return false;
        }
        at += length;
    }
    return true;
}

void RequireSame(const terminal::Screen& fast, const terminal::Screen& reference) {
    fuzz::Require(fast.Contents() == reference.Contents(), "the screens read alike");
    fuzz::Require(fast.LineCount() == reference.LineCount() && fast.Dropped() == reference.Dropped(),
                  "the screens hold as many lines");
    fuzz::Require(fast.Cursor().row == reference.Cursor().row && fast.Cursor().col == reference.Cursor().col,
                  "the cursors are alike");
    for (std::size_t index = 0; index < fast.LineCount(); ++index) {
        const terminal::Line a = fast.LineAt(index);
        const terminal::Line b = reference.LineAt(index);
        fuzz::Require(a.continued == b.continued && a.size == b.size && a.cells.size() == b.cells.size(),
                      "the lines are alike");
        for (std::size_t col = 0; col < a.cells.size(); ++col) {
            const terminal::Cell& x = a.cells[col];
            const terminal::Cell& y = b.cells[col];
            fuzz::Require(x.ch == y.ch && x.combining == y.combining && x.width == y.width && x.attrs == y.attrs &&
                              x.fg == y.fg && x.bg == y.bg,
                          "the cells are alike");
            fuzz::Require(fast.HyperlinkAt(index, static_cast<int>(col)) ==
                              reference.HyperlinkAt(index, static_cast<int>(col)),
                          "the cells carry the same hyperlinks");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InstallSink();
    if (size == 0) return 0;
    const int cols = 4 + data[0] % 40;
    const int rows = 2 + (data[0] / 40) % 6;
    std::vector<std::string> pieces(1);
    std::string whole;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0xFE) {
            pieces.emplace_back();
            continue;
        }
        pieces.back().push_back(static_cast<char>(data[i]));
        whole.push_back(static_cast<char>(data[i]));
    }
    terminal::Screen fast(rows, cols, 16);
    terminal::Screen reference(rows, cols, 16);
    // Small tables, so that short inputs reach their limits.
    for (terminal::Screen* screen : {&fast, &reference}) {
        screen->SetHyperlinkLimit(4);
        screen->SetPenLimit(8);
    }
    for (const std::string& piece : pieces) fast.Write(piece);
    reference.Write(whole);
    if (WellFormedUtf8(whole)) RequireSame(fast, reference);
    return 0;
}
