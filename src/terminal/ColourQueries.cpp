#include "terminal/ColourQueries.h"

#include <cstdio>
#include <vector>

namespace terminal {

namespace {

// The colour spec of `color` (Default or Indexed), as XTerm writes it.
std::string ColourSpec(const CellColor& color, bool foreground, const ColourLookup& colourOf, VTermState* state) {
    CellColor rgb;
    if (colourOf) {
        rgb = colourOf(color, foreground);
    } else {
        VTermColor fg, bg, value;
        vterm_state_get_default_colors(state, &fg, &bg);
        if (color.kind == CellColor::Kind::Indexed) {
            vterm_state_get_palette_color(state, color.index, &value);
        } else {
            value = foreground ? fg : bg;
        }
        vterm_state_convert_color_to_rgb(state, &value);
        rgb.red = value.rgb.red;
        rgb.green = value.rgb.green;
        rgb.blue = value.rgb.blue;
    }
    char spec[32];
    std::snprintf(spec, sizeof spec, "rgb:%04x/%04x/%04x", rgb.red * 257u, rgb.green * 257u, rgb.blue * 257u);
    return spec;
}

}  // namespace

void AnswerColourQueries(const Control& control, const ColourLookup& colourOf, VTermState* state,
                         const std::function<void(std::string_view)>& reply) {
    // OSC 10 ; ? (foreground), OSC 11 ; ? (background; also the second
    // query after OSC 10), OSC 4 ; index ; ? (palette entries, in pairs).
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (at <= control.params.size()) {
        const std::size_t end = std::min(control.params.find(';', at), control.params.size());
        fields.push_back(control.params.substr(at, end - at));
        at = end + 1;
    }
    const std::string terminator = control.belEnded ? "\x07" : "\x1b\\";
    if (fields.front() == "10" || fields.front() == "11") {
        const int first = fields.front() == "10" ? 10 : 11;
        for (std::size_t i = 1; i < fields.size(); ++i) {
            const int slot = first + static_cast<int>(i) - 1;
            if (fields[i] != "?" || slot > 11) continue;
            const std::string spec = ColourSpec(CellColor{}, slot == 10, colourOf, state);
            reply("\x1b]" + std::to_string(slot) + ";" + spec + terminator);
        }
    } else if (fields.front() == "4") {
        for (std::size_t i = 1; i + 1 < fields.size(); i += 2) {
            if (fields[i + 1] != "?" || fields[i].empty() || fields[i].size() > 3 ||
                fields[i].find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            const int index = std::stoi(fields[i]);
            if (index > 255) continue;
            CellColor color;
            color.kind = CellColor::Kind::Indexed;
            color.index = static_cast<std::uint8_t>(index);
            reply("\x1b]4;" + fields[i] + ";" + ColourSpec(color, true, colourOf, state) + terminator);
        }
    }
}

}  // namespace terminal
