#pragma once
// The answers to a program's colour queries, in an OSC control string: OSC 10
// and OSC 11 with "?" ask for the default foreground and background (OSC 10
// with two of them for both), OSC 4 with an index and "?" for a palette
// entry (any number of pairs). Each colour is told as `rgb:RRRR/GGGG/BBBB`,
// in the control string's own terminator.

#include <functional>
#include <string_view>

#include "terminal/Cells.h"
#include "terminal/ControlScanner.h"

namespace terminal {

// The colour a program is told for `color` (Default or Indexed) as an Rgb
// colour, the default one being the foreground's when `foreground`.
using ColourLookup = std::function<CellColor(const CellColor& color, bool foreground)>;

// The colour of `color` (Default or Indexed) in the terminal's own palette,
// used where no lookup is given: a light grey on black, the 16 colours, the
// 6x6x6 cube and the 24 greys of the 256-colour palette.
CellColor DefaultColour(const CellColor& color, bool foreground);

// Answers the colour queries in `control`, each through `reply`: the
// colours as `colourOf` gives them or, where it is unset, DefaultColour.
void AnswerColourQueries(const Control& control, const ColourLookup& colourOf,
                         const std::function<void(std::string_view)>& reply);

}  // namespace terminal
