#pragma once
// The character sets of a terminal's text, as xterm keeps them: the sets
// designated into G0 to G3 (ESC ( ) * + and - . / with a set's final byte),
// the one shifted into GL (SI, SO, LS2, LS3) and a single shift (SS2, SS3)
// for the next character. Text in UTF-8 is read in GL only for the printable
// ASCII characters: in the DEC special graphics set ('0') they are the line
// drawing characters, in the United Kingdom set ('A') '#' is the pound sign;
// every other set reads as ASCII. The VT52 mode's graphics set stands apart
// (SetVt52Graphics).

#include <array>
#include <cstdint>

namespace terminal {

class Charsets {
public:
    // Designates the set with final byte `set` into G`slot` (0..3).
    void Designate(int slot, char set) {
        sets_[static_cast<std::size_t>(slot & 3)] = set;
        Update();
    }
    // Shifts G`slot` into GL (0..3).
    void Shift(int slot) {
        shifted_ = slot & 3;
        Update();
    }
    // The next character only is read in G`slot` (2 or 3).
    void SingleShift(int slot) { single_ = static_cast<std::int8_t>(slot & 3); }
    void SetVt52Graphics(bool on) {
        vt52Graphics_ = on;
        Update();
    }
    // Every character is read as ASCII: no set maps one (the common case,
    // which text is placed faster in).
    bool Plain() const { return plain_ && single_ < 0; }
    // The character that `c` (printable ASCII) shows as; takes a single shift.
    char32_t Map(char32_t c) {
        const char set = single_ >= 0 ? sets_[static_cast<std::size_t>(single_)] : sets_[static_cast<std::size_t>(shifted_)];
        single_ = -1;
        if (vt52Graphics_) return MapVt52(c);
        return MapIn(set, c);
    }
    // The sets a terminal starts with.
    void Reset() { *this = Charsets{}; }

    bool operator==(const Charsets&) const = default;

private:
    static char32_t MapIn(char set, char32_t c);
    static char32_t MapVt52(char32_t c);
    void Update() { plain_ = !vt52Graphics_ && sets_[static_cast<std::size_t>(shifted_)] == 'B'; }

    std::array<char, 4> sets_{'B', 'B', 'B', 'B'};
    int shifted_ = 0;
    std::int8_t single_ = -1;
    bool vt52Graphics_ = false;
    bool plain_ = true;
};

}  // namespace terminal
