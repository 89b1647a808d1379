#pragma once
// How libvterm places each character of text: in one cell or two, as a mark
// combined with the character before it, or otherwise (controls, characters
// of no width, what is no character). libvterm keeps its width function to
// itself, so each character is put to libvterm once, on a terminal of its
// own, and the answer kept for the whole program.

#include <cstdint>

namespace terminal {

enum class CharKind : std::uint8_t { Unknown, Narrow, Wide, Combining, Other };

// The kind of `c` as libvterm places it in UTF-8 mode. Safe from any thread.
CharKind KindOf(char32_t c);

}  // namespace terminal
