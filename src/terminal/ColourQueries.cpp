#include "terminal/ColourQueries.h"

#include <cstdio>
#include <vector>

namespace terminal {

namespace {

// The colour spec of `color` (Default or Indexed), as XTerm writes it.
std::string ColourSpec(const CellColor& color, bool foreground, const ColourLookup& colourOf) {
    const CellColor rgb = colourOf ? colourOf(color, foreground) : DefaultColour(color, foreground);
    char spec[32];
    std::snprintf(spec, sizeof spec, "rgb:%04x/%04x/%04x", rgb.red * 257u, rgb.green * 257u, rgb.blue * 257u);
    return spec;
}

CellColor Rgb(int red, int green, int blue) {
    CellColor color;
    color.kind = CellColor::Kind::Rgb;
    color.red = static_cast<std::uint8_t>(red);
    color.green = static_cast<std::uint8_t>(green);
    color.blue = static_cast<std::uint8_t>(blue);
    return color;
}

}  // namespace

CellColor DefaultColour(const CellColor& color, bool foreground) {
    static constexpr std::uint8_t kSixteen[16][3] = {
        {0, 0, 0},       {224, 0, 0},    {0, 224, 0},    {224, 224, 0},  {0, 0, 224},    {224, 0, 224},
        {0, 224, 224},   {224, 224, 224}, {128, 128, 128}, {255, 64, 64}, {64, 255, 64},  {255, 255, 64},
        {64, 64, 255},   {255, 64, 255}, {64, 255, 255}, {255, 255, 255},
    };
    if (color.kind == CellColor::Kind::Rgb) return color;
    if (color.kind == CellColor::Kind::Default) return foreground ? Rgb(240, 240, 240) : Rgb(0, 0, 0);
    const int index = color.index;
    if (index < 16) return Rgb(kSixteen[index][0], kSixteen[index][1], kSixteen[index][2]);
    if (index < 232) {
        static constexpr int kRamp[6] = {0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF};
        const int cube = index - 16;
        return Rgb(kRamp[cube / 36], kRamp[cube / 6 % 6], kRamp[cube % 6]);
    }
    const int grey = (index - 232) * 255 / 23;
    return Rgb(grey, grey, grey);
}

void AnswerColourQueries(const Control& control, const ColourLookup& colourOf,
                         const std::function<void(std::string_view)>& reply) {
    // OSC 10 ; ? (foreground), OSC 11 ; ? (background; also the second
    // query after OSC 10), OSC 4 ; index ; ? (palette entries, in pairs).
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (at <= control.text.size()) {
        const std::size_t end = std::min(control.text.find(';', at), control.text.size());
        fields.push_back(control.text.substr(at, end - at));
        at = end + 1;
    }
    const std::string terminator = control.belEnded ? "\x07" : "\x1b\\";
    if (fields.front() == "10" || fields.front() == "11") {
        const int first = fields.front() == "10" ? 10 : 11;
        for (std::size_t i = 1; i < fields.size(); ++i) {
            const int slot = first + static_cast<int>(i) - 1;
            if (fields[i] != "?" || slot > 11) continue;
            const std::string spec = ColourSpec(CellColor{}, slot == 10, colourOf);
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
            reply("\x1b]4;" + fields[i] + ";" + ColourSpec(color, true, colourOf) + terminator);
        }
    }
}

}  // namespace terminal
