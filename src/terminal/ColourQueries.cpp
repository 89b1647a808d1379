#include "terminal/ColourQueries.h"

#include <cstdio>
#include <string>
#include <vector>

namespace terminal {

namespace {

using Kind = ColourName::Kind;

CellColor Rgb(int red, int green, int blue) {
    CellColor color;
    color.kind = CellColor::Kind::Rgb;
    color.red = static_cast<std::uint8_t>(red);
    color.green = static_cast<std::uint8_t>(green);
    color.blue = static_cast<std::uint8_t>(blue);
    return color;
}

// The colour spec of `rgb`, as xterm writes it.
std::string SpecOf(const CellColor& rgb) {
    char spec[32];
    std::snprintf(spec, sizeof spec, "rgb:%04x/%04x/%04x", rgb.red * 257u, rgb.green * 257u, rgb.blue * 257u);
    return spec;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of the hexadecimal digits `digits` (1 to 4 of them), or -1.
int HexValue(std::string_view digits) {
    if (digits.empty() || digits.size() > 4) return -1;
    int value = 0;
    for (const char c : digits) {
        const int digit = HexDigit(c);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

// The colour `spec` names, as the X library reads it, shown in eight
// bits a component: rgb:R/G/B, each scaled from its digits to sixteen bits,
// or #RGB to #RRRRGGGGBBBB, each the high bits.
std::optional<CellColor> ParseSpec(std::string_view spec) {
    int parts[3] = {};
    if (spec.size() > 4 && (spec.substr(0, 4) == "rgb:" || spec.substr(0, 4) == "RGB:")) {
        std::string_view rest = spec.substr(4);
        for (int i = 0; i < 3; ++i) {
            const std::size_t slash = i < 2 ? rest.find('/') : rest.size();
            if (slash == std::string_view::npos) return std::nullopt;
            const std::string_view digits = rest.substr(0, slash);
            const int value = HexValue(digits);
            if (value < 0) return std::nullopt;
            const int most = (1 << (4 * static_cast<int>(digits.size()))) - 1;
            parts[i] = static_cast<int>(static_cast<long>(value) * 65535 / most) >> 8;
            rest = i < 2 ? rest.substr(slash + 1) : std::string_view{};
        }
        return Rgb(parts[0], parts[1], parts[2]);
    }
    if (spec.size() >= 4 && spec[0] == '#' && (spec.size() - 1) % 3 == 0 && spec.size() <= 13) {
        const std::size_t each = (spec.size() - 1) / 3;
        for (std::size_t i = 0; i < 3; ++i) {
            const int value = HexValue(spec.substr(1 + i * each, each));
            if (value < 0) return std::nullopt;
            // (The high bits: #RGB's R is the high four bits of eight.)
            parts[i] = static_cast<int>(each >= 2 ? value >> (4 * (each - 2)) : value << 4);
        }
        return Rgb(parts[0], parts[1], parts[2]);
    }
    return std::nullopt;
}

// The fields of `text`, separated by ';'.
std::vector<std::string_view> Fields(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (true) {
        const std::size_t end = text.find(';', at);
        fields.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) return fields;
        at = end + 1;
    }
}

// The number of one to three decimal digits `field`, or -1.
int NumberOf(std::string_view field) {
    if (field.empty() || field.size() > 3) return -1;
    int value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The palette index `field`, or -1.
int IndexOf(std::string_view field) {
    const int value = NumberOf(field);
    return value <= 255 ? value : -1;
}

// The terminal's own colour of OSC number `number` (10 to 19), if it has one.
std::optional<Kind> OwnOf(int number) {
    switch (number) {
        case 10: return Kind::Foreground;
        case 11: return Kind::Background;
        case 12: return Kind::Cursor;
        case 17: return Kind::SelectionBackground;
        case 19: return Kind::SelectionForeground;
        default: return std::nullopt;
    }
}

}  // namespace

CellColor DefaultColour(ColourName name) {
    static constexpr std::uint8_t kSixteen[16][3] = {
        {0, 0, 0},       {224, 0, 0},    {0, 224, 0},    {224, 224, 0},  {0, 0, 224},    {224, 0, 224},
        {0, 224, 224},   {224, 224, 224}, {128, 128, 128}, {255, 64, 64}, {64, 255, 64},  {255, 255, 64},
        {64, 64, 255},   {255, 64, 255}, {64, 255, 255}, {255, 255, 255},
    };
    switch (name.kind) {
        case Kind::Foreground:
        case Kind::Cursor:
        case Kind::SelectionBackground: return Rgb(240, 240, 240);
        case Kind::Background:
        case Kind::SelectionForeground: return Rgb(0, 0, 0);
        case Kind::Palette: break;
    }
    const int index = name.index;
    if (index < 16) return Rgb(kSixteen[index][0], kSixteen[index][1], kSixteen[index][2]);
    if (index < 232) {
        static constexpr int kRamp[6] = {0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF};
        const int cube = index - 16;
        return Rgb(kRamp[cube / 36], kRamp[cube / 6 % 6], kRamp[cube % 6]);
    }
    const int grey = (index - 232) * 255 / 23;
    return Rgb(grey, grey, grey);
}

bool ProgramColours::Reads(std::string_view command) {
    const int number = NumberOf(command);
    return number == 4 || number == 104 || OwnOf(number).has_value() ||
           (number >= 110 && OwnOf(number - 100).has_value());
}

bool ProgramColours::ResetPalette() {
    const bool changed = paletteSet_.any();
    paletteSet_.reset();
    return changed;
}

bool ProgramColours::Take(const Control& control, const ColourLookup& shown,
                          const std::function<void(std::string_view)>& reply) {
    const std::vector<std::string_view> fields = Fields(control.text);
    const int command = NumberOf(fields.front());
    const std::string terminator = control.belEnded ? "\x07" : "\x1b\\";
    const auto colourOf = [&](ColourName name) {
        if (const std::optional<CellColor> set = Set(name)) return *set;
        return shown ? shown(name) : DefaultColour(name);
    };
    bool changed = false;
    if (command == 4) {
        // Pairs of an index and a spec, or "?".
        for (std::size_t i = 1; i + 1 < fields.size(); i += 2) {
            const int index = IndexOf(fields[i]);
            if (index < 0) return changed;
            const ColourName name{Kind::Palette, static_cast<std::uint8_t>(index)};
            if (fields[i + 1] == "?") {
                reply("\x1b]4;" + std::string(fields[i]) + ";" + SpecOf(colourOf(name)) + terminator);
                continue;
            }
            const std::optional<CellColor> colour = ParseSpec(fields[i + 1]);
            if (!colour) return changed;
            palette_[static_cast<std::size_t>(index)] = *colour;
            paletteSet_.set(static_cast<std::size_t>(index));
            changed = true;
        }
    } else if (command == 104) {
        // The entries listed, up to one that is none; all with none listed.
        if (fields.size() == 1 || (fields.size() == 2 && fields[1].empty())) return ResetPalette();
        for (std::size_t i = 1; i < fields.size(); ++i) {
            const int index = IndexOf(fields[i]);
            if (index < 0) break;
            changed = changed || paletteSet_.test(static_cast<std::size_t>(index));
            paletteSet_.reset(static_cast<std::size_t>(index));
        }
    } else if (command >= 110) {
        // (With anything after it but nothing, xterm resets nothing.)
        if (fields.size() > 2 || (fields.size() == 2 && !fields[1].empty())) return false;
        std::optional<CellColor>& own = own_[static_cast<std::size_t>(*OwnOf(command - 100)) - 1];
        changed = own.has_value();
        own.reset();
    } else {
        // A spec or "?" for this number's colour, then for the next ones'.
        for (std::size_t i = 1; i < fields.size(); ++i) {
            const int number = command + static_cast<int>(i) - 1;
            if (number > 19) break;
            const std::optional<Kind> kind = OwnOf(number);
            if (fields[i] == "?") {
                if (kind) reply("\x1b]" + std::to_string(number) + ";" + SpecOf(colourOf(ColourName{*kind})) + terminator);
                continue;
            }
            const std::optional<CellColor> colour = ParseSpec(fields[i]);
            if (!colour) break;
            if (!kind) continue;  // (the pointer's and the Tektronix window's colours)
            own_[static_cast<std::size_t>(*kind) - 1] = *colour;
            changed = true;
        }
    }
    return changed;
}

}  // namespace terminal
