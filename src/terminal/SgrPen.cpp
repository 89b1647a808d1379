/*
 * Turns the parameters of a graphic rendition sequence into changes of a pen, and writes a pen
 * back as such parameters. Apply walks the list from left to right, so a code acts on the state
 * the earlier ones left. Colours 38 and 48 go to ReadColour, which answers how far it read; other
 * codes go to ApplyCode, which can move the shared index itself. AppendReport goes the other way.
 */
#include "terminal/SgrPen.h"

#include "terminal/ControlScanner.h"

namespace terminal {

namespace {

// The cast keeps only the low eight bits, so callers pass an index already known to be 0 to 255.
CellColor Indexed(int index) {
    CellColor color;
    color.kind = CellColor::Kind::Indexed;
    color.index = static_cast<std::uint8_t>(index);
    return color;
}

bool IsByte(int value) { return value >= 0 && value <= 255; }

// The extended colour (38 or 48) whose kind is parameter `at` of `sgr`, into
// `color` when it is one of the forms read; answers the index of its last
// parameter.
std::size_t ReadColour(const Control& sgr, std::size_t at, CellColor& color) {
    // Bit i tells that parameter i + 1 hangs on parameter i by a ':'. The form is read from the
    // bit of the 38 or 48 itself, so `at` must be at least 1.
    const auto sub = [&](std::size_t i) { return ((sgr.subParams >> i) & 1) != 0; };
    const bool colons = sub(at - 1);
    // The common form first: 38;5;N.
    if (!colons && sgr.params[at] == 5 && at + 1 < sgr.count) {
        const int index = sgr.params[at + 1];
        // An index out of range leaves `color` as it was but is still consumed: the 300 of
        // 38;5;300 is not read as a code.
        if (IsByte(index)) color = Indexed(index);
        return at + 1;
    }
    // With ':' the colour's parameters are the sub-parameters after 38 or 48.
    std::size_t end = at;
    if (colons) {
        while (end + 1 < sgr.count && sub(end)) ++end;
    } else {
        end = sgr.count - 1;
    }
    const int kind = sgr.Param(at, -1);
    if (kind == 5 && at + 1 <= end) {
        const int index = sgr.Param(at + 1, -1);
        if (IsByte(index)) color = Indexed(index);
        return at + 1;
    }
    if (kind == 2) {
        std::size_t first = at + 1;
        // 38:2:10:20:30 has three parameters after the kind, red first; 38:2::10:20:30 has four,
        // and the first is stepped over.
        if (colons && end - at >= 4) first = at + 2;  // (38:2:space:R:G:B)
        // With too few components the colour stays, and the rest is consumed, in the ';' form up
        // to the end of the sequence.
        if (first + 2 > end) return end;
        const int red = sgr.Param(first, 0);
        const int green = sgr.Param(first + 1, 0);
        const int blue = sgr.Param(first + 2, 0);
        if (IsByte(red) && IsByte(green) && IsByte(blue)) {
            color = CellColor{};
            color.kind = CellColor::Kind::Rgb;
            color.red = static_cast<std::uint8_t>(red);
            color.green = static_cast<std::uint8_t>(green);
            color.blue = static_cast<std::uint8_t>(blue);
        }
        return first + 2;
    }
    // For an unknown kind in the ';' form only the kind is consumed, so the 1 of 38;9;1 still sets
    // bold.
    return colons ? end : at;
}

void AppendColour(std::string& out, const CellColor& color, bool foreground) {
    switch (color.kind) {
        case CellColor::Kind::Default: return;
        case CellColor::Kind::Indexed:
            if (color.index < 16) {
                // Foreground index 3 gives 33 and index 11 gives 93; as background they give 43
                // and 103.
                const int base = color.index < 8 ? (foreground ? 30 : 40) : (foreground ? 90 : 100);
                out += ';';
                out += std::to_string(base + color.index % 8);
            } else {
                out += foreground ? ";38:5:" : ";48:5:";
                out += std::to_string(color.index);
            }
            return;
        case CellColor::Kind::Rgb:
            // The empty place after the 2 makes four parameters follow it, the count at which
            // ReadColour skips one.
            out += foreground ? ";38:2::" : ";48:2::";
            out += std::to_string(color.red) + ":" + std::to_string(color.green) + ":" + std::to_string(color.blue);
            return;
    }
}

}  // namespace

void SgrPen::Apply(const Control& sgr) {
    for (std::size_t i = 0; i < sgr.count; ++i) {
        const int code = sgr.Param(i, 0);
        if (code == 38 || code == 48) {
            // (The extended colours first: output that colours every cell
            // sets them at every cell.)
            if (i + 1 < sgr.count) i = ReadColour(sgr, i + 1, code == 38 ? fg : bg);
        } else {
            ApplyCode(sgr, code, i);
        }
        // The sub-parameters of a code that takes none are passed over.
        while (i + 1 < sgr.count && ((sgr.subParams >> i) & 1) != 0) ++i;
    }
}

void SgrPen::ApplyCode(const Control& sgr, int code, std::size_t& i) {
    const bool hasSub = ((sgr.subParams >> i) & 1) != 0;
    switch (code) {
        case 0: {  // (the hyperlink is no rendition: it stays)
            const LinkId link = this->link;
            *this = SgrPen{};
            this->link = link;
            break;
        }
        case 1:
            attrs.bold = true;
            // Codes 30 to 37 add the same 8 when bold is already set, so 1;31 and 31;1 both end at
            // index 9.
            if (fg.kind == CellColor::Kind::Indexed && fg.index < 8) fg.index += 8;
            break;
        case 22: attrs.bold = false; break;
        case 3: case 23: attrs.italic = code == 3; break;
        case 4:
            underline = 1;
            if (hasSub && i + 1 < sgr.count) {
                const int kind = sgr.Param(++i, 1);
                // 4:0 turns the underline off and 4:3 stores 3; a kind above 3 keeps the 1 set
                // before.
                if (kind >= 0 && kind <= 3) underline = static_cast<std::uint8_t>(kind);
            }
            attrs.underline = underline != 0;
            break;
        case 21: case 24:
            underline = code == 21 ? 2 : 0;
            attrs.underline = underline != 0;
            break;
        case 5: case 25: attrs.blink = code == 5; break;
        case 7: case 27: attrs.reverse = code == 7; break;
        case 8: case 28: attrs.conceal = code == 8; break;
        case 9: case 29: attrs.strike = code == 9; break;
        case 39: fg = CellColor{}; break;
        case 49: bg = CellColor{}; break;
        default:
            if (code >= 10 && code <= 19) {
                font = static_cast<std::uint8_t>(code - 10);
            } else if (code >= 30 && code <= 37) {
                fg = Indexed(code - 30 + (attrs.bold ? 8 : 0));
            } else if (code >= 90 && code <= 97) {
                fg = Indexed(code - 90 + 8);
            } else if (code >= 40 && code <= 47) {
                bg = Indexed(code - 40);
            } else if (code >= 100 && code <= 107) {
                bg = Indexed(code - 100 + 8);
            }
    }
}

void SgrPen::AppendReport(std::string& out) const {
    // The leading 0 clears the rendition first, so the codes after it need only name what is set.
    out += "0";
    if (attrs.bold) out += ";1";
    if (underline == 1 || underline == 3) out += ";4";
    if (attrs.blink) out += ";5";
    if (attrs.reverse) out += ";7";
    if (attrs.conceal) out += ";8";
    if (attrs.italic) out += ";3";
    if (attrs.strike) out += ";9";
    if (underline == 2) out += ";21";
    AppendColour(out, fg, true);
    AppendColour(out, bg, false);
}

}  // namespace terminal
