#pragma once
// How the screen places each character of text: in one cell or two, as a
// mark combined with the character before it, or not at all (the C1
// controls, which are not executed either). The widths are the C library's
// (wcwidth in its UTF-8 locale C.UTF-8, whose widths are those of every
// UTF-8 locale: what the shell, readline, ncurses and vim count with, and
// what xterm draws): 2 wide, 1 narrow, 0 a mark. A character it counts no
// width for (-1: unassigned, a noncharacter, the line and paragraph
// separators) takes one cell, as xterm draws it. Each character is asked
// about once and the answer kept for the whole program.

#include <array>
#include <atomic>
#include <cstdint>

namespace terminal {

enum class CharKind : std::uint8_t { Unknown, Narrow, Wide, Combining, Other };

namespace char_widths {
constexpr char32_t kCharacters = 0x110000;
// The kind of every character asked about so far (Unknown: not asked yet).
extern std::array<std::atomic<CharKind>, kCharacters> gKinds;
// Asks the C library (once a character) and keeps the answer in gKinds.
CharKind AskKind(char32_t c);
}  // namespace char_widths

// The kind of `c`. Safe from any thread. Inline: text is classified a
// character at a time, and a character asked about before is one load from
// the table.
inline CharKind KindOf(char32_t c) {
    if (c < 0x80) return c >= 0x20 && c < 0x7F ? CharKind::Narrow : CharKind::Other;
    if (c < char_widths::kCharacters) {
        const CharKind kind = char_widths::gKinds[c].load(std::memory_order_relaxed);
        if (kind != CharKind::Unknown) [[likely]] return kind;
    }
    return char_widths::AskKind(c);
}

}  // namespace terminal
