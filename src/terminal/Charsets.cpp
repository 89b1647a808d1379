#include "terminal/Charsets.h"

namespace terminal {

namespace {

// The DEC special graphics set from '_' to '~', as xterm shows it.
constexpr char32_t kDecGraphics[32] = {
    U' ',    0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424, 0x240B,
    0x2518,  0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C,
    0x2524,  0x2534, 0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7,
};

// The VT52 graphics set from '_' to '~', as xterm shows it (its fractions as blanks).
constexpr char32_t kVt52Graphics[32] = {
    U' ',   U' ',   0x25AE, 0x215F, U' ',   U' ',   U' ',   0x00B0, 0x00B1, 0x2192, 0x2026,
    0x00F7, 0x2193, 0x23BA, 0x23BA, 0x23BB, 0x23BB, 0x23BC, 0x23BC, 0x23BD, 0x23BD, 0x2080,
    0x2081, 0x2082, 0x2083, 0x2084, 0x2085, 0x2086, 0x2087, 0x2088, 0x2089, 0x00B6,
};

}  // namespace

char32_t Charsets::MapIn(char set, char32_t c) {
    if (set == '0' && c >= U'_' && c <= U'~') return kDecGraphics[c - U'_'];
    if (set == 'A' && c == U'#') return 0x00A3;
    return c;
}

char32_t Charsets::MapVt52(char32_t c) { return c >= U'_' && c <= U'~' ? kVt52Graphics[c - U'_'] : c; }

}  // namespace terminal
