#pragma once
// The colours a program sets and asks for in operating system commands, as
// xterm takes them:
// - OSC 4 ; index ; spec ... sets palette entries (any number of pairs) and,
//   with "?" in place of a colour, asks for them;
// - OSC 10, 11, 12, 17 and 19 ; spec ... the default foreground, background,
//   the cursor's colour and the selection's background and foreground (each
//   further spec the next number's: OSC 10 ; ? ; ? asks for the foreground
//   and the background);
// - OSC 104 (the whole palette, or the entries listed), 110, 111, 112, 117
//   and 119 give the terminal's own colours back; so do a full and a soft
//   reset for the palette, not for the others (as in xterm).
// A spec is rgb:R/G/B (one to four hexadecimal digits each, scaled), #RGB
// to #RRRRGGGGBBBB (the high bits); the first spec that is neither (an X
// colour name among them) ends the command. Each colour asked for is told as
// rgb:RRRR/GGGG/BBBB, in the control string's own terminator.

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "terminal/Cells.h"
#include "terminal/ControlScanner.h"

namespace terminal {

// A colour that a program may set or ask for: a palette entry, or one of the
// terminal's own colours.
struct ColourName {
    enum class Kind : std::uint8_t { Palette, Foreground, Background, Cursor, SelectionBackground, SelectionForeground };
    Kind kind = Kind::Palette;
    std::uint8_t index = 0;  // Palette: 0 to 255

    bool operator==(const ColourName&) const = default;
};

// The colour the terminal shows for `name` where no program set one, as an
// Rgb colour.
using ColourLookup = std::function<CellColor(ColourName name)>;

// The colour of `name` in the terminal's own palette, used where no lookup is
// given: a light grey on black (the cursor in the foreground's colour, the
// selection in reverse), the 16 colours, the 6x6x6 cube and the 24 greys of
// the 256-colour palette.
CellColor DefaultColour(ColourName name);

class ProgramColours {
public:
    // Whether OSC `command` is one of those read here.
    static bool Reads(std::string_view command);
    // Carries out the operating system command `control`: sets, resets and
    // answers through `reply` (the terminal's own colours from `shown`, or
    // DefaultColour where it is unset). Answers whether a colour changed.
    bool Take(const Control& control, const ColourLookup& shown, const std::function<void(std::string_view)>& reply);
    // The colour a program set for `name`, if any.
    std::optional<CellColor> Set(ColourName name) const {
        if (name.kind == ColourName::Kind::Palette) {
            if (!paletteSet_.test(name.index)) return std::nullopt;
            return palette_[name.index];
        }
        return own_[static_cast<std::size_t>(name.kind) - 1];
    }
    // Whether a program set any palette entry.
    bool PaletteSet() const { return paletteSet_.any(); }
    // The palette back to the terminal's own (a reset); answers whether it
    // changed.
    bool ResetPalette();

private:
    std::array<CellColor, 256> palette_{};
    std::bitset<256> paletteSet_;
    std::array<std::optional<CellColor>, 5> own_{};  // by ColourName::Kind, less 1
};

}  // namespace terminal
