#include "terminal/SgrPen.h"

#include <charconv>

namespace terminal {

namespace {

constexpr std::size_t kMaxArguments = 16;  // as many as libvterm keeps
constexpr int kMaxDigits = 3;
constexpr int kMissing = -1;

CellColor Indexed(int index) {
    CellColor color;
    color.kind = CellColor::Kind::Indexed;
    color.index = static_cast<std::uint8_t>(index);
    return color;
}

bool IsByte(int value) { return value >= 0 && value <= 255; }

// Reads a sequence's arguments one at a time, each with the byte that ends
// it (';' or the final 'm').
class ArgumentReader {
public:
    ArgumentReader(const char* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    // The next argument (kMissing when it is empty) and whether it is the
    // last; false when the bytes hold no more arguments of the forms read
    // (too many digits, another byte, the end of the bytes, one argument too
    // many).
    bool Next(int& value, bool& last) {
        if (++count_ > kMaxArguments) return false;
        value = kMissing;
        for (int digits = 0;; ++at_) {
            if (at_ == size_) return false;
            const char c = bytes_[at_];
            if (c >= '0' && c <= '9') {
                if (++digits > kMaxDigits) return false;
                value = (value == kMissing ? 0 : value * 10) + (c - '0');
                continue;
            }
            if (c != ';' && c != 'm') return false;
            ++at_;
            last = c == 'm';
            return true;
        }
    }
    // An argument that is not the last.
    bool NextBefore(int& value) {
        bool last = false;
        return Next(value, last) && !last;
    }
    // The offset after the final byte.
    std::size_t End() const { return at_; }

private:
    const char* bytes_;
    std::size_t size_;
    std::size_t at_ = 2;  // after ESC [
    std::size_t count_ = 0;
};

// The colour that the arguments after 38 or 48 give (`last`: the one read
// ended the sequence); false when they are no colour of the forms read.
bool ReadColour(ArgumentReader& reader, bool& last, CellColor& color) {
    int kind = 0;
    if (last || !reader.Next(kind, last) || last) return false;
    if (kind == 5) {
        int index = 0;
        if (!reader.Next(index, last) || !IsByte(index)) return false;
        color = Indexed(index);
        return true;
    }
    int red = 0, green = 0, blue = 0;
    if (kind != 2 || !reader.NextBefore(red) || !reader.NextBefore(green) || !reader.Next(blue, last) ||
        !IsByte(red) || !IsByte(green) || !IsByte(blue)) {
        return false;
    }
    color = CellColor{};
    color.kind = CellColor::Kind::Rgb;
    color.red = static_cast<std::uint8_t>(red);
    color.green = static_cast<std::uint8_t>(green);
    color.blue = static_cast<std::uint8_t>(blue);
    return true;
}

void AppendNumber(std::string& out, int value) {
    char digits[8];
    char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void AppendColour(std::string& out, const CellColor& color, int code) {
    if (color.kind == CellColor::Kind::Default) return;
    out.push_back(';');
    AppendNumber(out, code);
    if (color.kind == CellColor::Kind::Indexed) {
        out += ";5;";
        AppendNumber(out, color.index);
        return;
    }
    out += ";2;";
    AppendNumber(out, color.red);
    out.push_back(';');
    AppendNumber(out, color.green);
    out.push_back(';');
    AppendNumber(out, color.blue);
}

// Applies the sequence's arguments to `pen` one at a time; false when they
// are not all of the forms read (`pen` then holds part of them).
bool Apply(ArgumentReader& reader, SgrPen& pen) {
    for (bool last = false; !last;) {
        int code = 0;
        if (!reader.Next(code, last)) return false;
        switch (code) {
            case kMissing:
            case 0: {  // (the hyperlink is no rendition: it stays)
                const LinkId link = pen.link;
                pen = SgrPen{};
                pen.link = link;
                break;
            }
            case 1:
                // Bold brightens the first eight colours, as it does the ones set after it.
                pen.attrs.bold = true;
                if (pen.fg.kind == CellColor::Kind::Indexed && pen.fg.index < 8) pen.fg.index += 8;
                break;
            case 22: pen.attrs.bold = false; break;
            case 3: case 23: pen.attrs.italic = code == 3; break;
            case 4: case 21: case 24:
                pen.underline = code == 4 ? 1 : code == 21 ? 2 : 0;
                pen.attrs.underline = pen.underline != 0;
                break;
            case 5: case 25: pen.attrs.blink = code == 5; break;
            case 7: case 27: pen.attrs.reverse = code == 7; break;
            case 9: case 29: pen.attrs.strike = code == 9; break;
            case 39: pen.fg = CellColor{}; break;
            case 49: pen.bg = CellColor{}; break;
            case 38:
            case 48:
                if (!ReadColour(reader, last, code == 38 ? pen.fg : pen.bg)) return false;
                break;
            default:
                if (code >= 10 && code <= 19) {
                    pen.font = static_cast<std::uint8_t>(code - 10);
                } else if (code >= 30 && code <= 37) {
                    pen.fg = Indexed(code - 30 + (pen.attrs.bold ? 8 : 0));
                } else if (code >= 90 && code <= 97) {
                    pen.fg = Indexed(code - 90 + 8);
                } else if (code >= 40 && code <= 47) {
                    pen.bg = Indexed(code - 40);
                } else if (code >= 100 && code <= 107) {
                    pen.bg = Indexed(code - 100 + 8);
                } else {
                    return false;
                }
        }
    }
    return true;
}

}  // namespace

std::size_t SgrPen::Read(const char* bytes, std::size_t size) {
    if (size < 3 || bytes[0] != '\x1b' || bytes[1] != '[') return 0;
    // Applied to the pen itself, which is put back as it was unless the whole
    // sequence is of the forms read. (Not to a copy: a copy built field by
    // field and then copied whole is read right after its fields were
    // written, which waits for them.)
    ArgumentReader reader(bytes, size);
    const SgrPen before = *this;
    if (!Apply(reader, *this)) {
        *this = before;
        return 0;
    }
    return reader.End();
}

void SgrPen::AppendSetting(std::string& out) const {
    // From the reset on; bold before the colours, which it would brighten
    // after them; the colours in a sequence of their own when one would
    // hold more arguments than libvterm keeps.
    const auto colourArguments = [](const CellColor& color) {
        return color.kind == CellColor::Kind::Default ? 0 : color.kind == CellColor::Kind::Indexed ? 3 : 5;
    };
    const std::size_t underlineArguments = underline == 0 ? 0 : underline == 3 ? 2 : 1;
    const std::size_t arguments = 1 + attrs.bold + attrs.italic + underlineArguments + attrs.blink + attrs.reverse +
                                  attrs.strike + (font != 0) + colourArguments(fg) + colourArguments(bg);
    out += "\x1b[0";
    if (attrs.bold) out += ";1";
    if (attrs.italic) out += ";3";
    if (underline != 0) out += underline == 1 ? ";4" : underline == 2 ? ";21" : ";4:3";
    if (attrs.blink) out += ";5";
    if (attrs.reverse) out += ";7";
    if (attrs.strike) out += ";9";
    if (font != 0) {
        out.push_back(';');
        AppendNumber(out, 10 + font);
    }
    if (arguments > kMaxArguments) out += "m\x1b[39";  // (the foreground is set after it)
    AppendColour(out, fg, 38);
    AppendColour(out, bg, 48);
    out.push_back('m');
}

}  // namespace terminal
