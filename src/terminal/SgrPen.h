#pragma once
// The pen that select graphic rendition (SGR, `CSI ... m`) sets: the
// attributes and colours of the glyphs written next, as xterm reads them
// with bold brightening the first eight colours (set before it or after):
// the codes 0, 1, 3, 4 (with the underline's kind after ':'), 5, 7, 8, 9,
// the fonts (10-19), 21 to 25, 27 to 29, the 8 and 16 colours (30-37, 39, 40-47,
// 49, 90-97, 100-107) and the 256 and 24-bit colours (38/48 ; 5 ; N and
// 38/48 ; 2 ; R ; G ; B, or with ':' between them, 38:2:[space]:R:G:B);
// colours out of range and other codes change nothing.

#include <cstddef>
#include <cstdint>
#include <string>

#include "terminal/Cells.h"

namespace terminal {

struct Control;

// The pen as cells are drawn with it (its attributes, `underline` set for
// any underline, and colours), with what the terminal keeps besides.
// Aligned to a size of 16 bytes, it is copied in whole words.
struct alignas(8) SgrPen : Pen {
    std::uint8_t underline = 0;  // 0 none, 1 single, 2 double, 3 curly
    std::uint8_t font = 0;       // 0 (primary) to 9

    // How cells drawn with it look (the pen itself, not a copy: the pen
    // table reads it for every change of pen).
    const Pen& ToPen() const { return *this; }
    bool operator==(const SgrPen&) const = default;

    // Applies the select graphic rendition `sgr` (its parameters).
    void Apply(const Control& sgr);
    // Appends the pen as xterm reports it (DECRQSS): "0", then the
    // attributes and colours set, separated by ';'.
    void AppendReport(std::string& out) const;

private:
    // Applies code `code` (parameter `i` of `sgr`, past any it reads).
    void ApplyCode(const Control& sgr, int code, std::size_t& i);
};
static_assert(sizeof(SgrPen) == 16, "a pen is copied in two words");

}  // namespace terminal
