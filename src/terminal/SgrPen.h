#pragma once
// libvterm's pen as select graphic rendition (SGR, `ESC [ ... m`) sets it, so
// that the screen can apply the common colour changes of a program's output
// itself and set libvterm's pen to match later, in one sequence.
//
// The forms read here are those libvterm takes the same way whatever comes
// before them: numeric parameters separated by ';' (a missing one is 0) with
// the codes 0, 1, 3, 4, 5, 7, 9, the fonts (10-19), 21 to 25, 27, 29, the 8
// and 16 colours (30-37, 39, 40-47, 49, 90-97, 100-107) and the 256 and 24-bit colours
// (38/48 ; 5 ; N and 38/48 ; 2 ; R ; G ; B, each at most 255). Anything else
// (sub-parameters, other codes, colours cut short or out of range, a
// sequence not yet whole) is left to libvterm.

#include <cstddef>
#include <cstdint>
#include <string>

#include "terminal/Cells.h"

namespace terminal {

// The pen as cells are drawn with it (its attributes, `underline` set for
// any underline, and colours), with what libvterm keeps besides. Aligned to
// a size of 16 bytes, it is copied in whole words (13 bytes are copied in
// two overlapping ones, which a read of the copy right after waits for).
struct alignas(8) SgrPen : Pen {
    std::uint8_t underline = 0;  // libvterm's kind: 0 none, 1 single, 2 double, 3 curly
    std::uint8_t font = 0;       // 0 (primary) to 9

    // How cells drawn with it look (the pen itself, not a copy: the pen
    // table reads it for every change of pen).
    const Pen& ToPen() const { return *this; }
    bool operator==(const SgrPen&) const = default;

    // Reads the SGR sequence at the start of `bytes` (from its ESC) and
    // applies it, as libvterm does with its bold-is-bright rule: answers its
    // length, or 0 (the pen unchanged) when the bytes start with no sequence
    // of the forms above.
    std::size_t Read(const char* bytes, std::size_t size);
    // Appends the SGR sequence that gives libvterm this pen, whatever its
    // pen was.
    void AppendSetting(std::string& out) const;
};
static_assert(sizeof(SgrPen) == 16, "a pen is copied in two words");

}  // namespace terminal
