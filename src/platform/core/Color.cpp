/*
 * Converts colours between bytes, hue/saturation/value, QColor and text. Whatever comes in ends as
 * four bytes through RGB or FromPacked, and the HSV getters work from those bytes again, so a hue
 * put in comes back only as closely as byte rounding allows. Transparency runs opposite to
 * QColor's alpha and is flipped on the way in and out.
 */
#include "platform/core/Color.h"

#include <algorithm>
#include <cmath>

namespace fw {

namespace {

// A half rounds up: 0.5 gives 127.5, so 128. std::clamp lets NaN through, so callers must have
// removed it, as HSV does.
int ToByte(double unit) { return static_cast<int>(std::lround(std::clamp(unit, 0.0, 1.0) * 255.0)); }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One bad digit rejects the whole text. The length is for the caller to check: beyond eight digits
// the first ones would be shifted out.
std::optional<std::uint32_t> ParseHex(std::string_view digits) {
    std::uint32_t value = 0;
    for (const char c : digits) {
        const int d = HexDigit(c);
        if (d < 0) return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(d);
    }
    return value;
}

}  // namespace

Color Color::HSV(double hue, double saturation, double value, int alpha) {
    // NaN clips to 0 as well.
    double h = hue >= 0.0 && hue <= 1.0 ? hue : (hue > 1.0 ? 1.0 : 0.0);
    const double s = saturation >= 0.0 && saturation <= 1.0 ? saturation : (saturation > 1.0 ? 1.0 : 0.0);
    const double v = value >= 0.0 && value <= 1.0 ? value : (value > 1.0 ? 1.0 : 0.0);
    if (h >= 1.0) h = 0.0;
    const double h6 = h * 6.0;
    const int sector = std::min(static_cast<int>(h6), 5);
    const double f = h6 - sector;
    // Within a sector one channel stays at v, one at p, and the third falls (q) or rises (t) as f
    // grows. Hue 0.25 with s = v = 1: h6 = 1.5, sector 1, f = 0.5, q = 0.5, giving RGB(128, 255,
    // 0).
    const double p = v * (1.0 - s);
    const double q = v * (1.0 - s * f);
    const double t = v * (1.0 - s * (1.0 - f));
    double r = v, g = t, b = p;
    switch (sector) {
        case 0: r = v; g = t; b = p; break;
        case 1: r = q; g = v; b = p; break;
        case 2: r = p; g = v; b = t; break;
        case 3: r = p; g = q; b = v; break;
        case 4: r = t; g = p; b = v; break;
        default: r = v; g = p; b = q; break;
    }
    return RGB(ToByte(r), ToByte(g), ToByte(b), alpha);
}

// The largest channel picks the third of the colour circle, the other two the place in it.
// RGB(128, 255, 0): (0 - 128) / 255 + 2 = 1.498, and a sixth of that is about 0.2497.
double Color::Hue() const {
    const int mx = std::max({red_, green_, blue_});
    const int mn = std::min({red_, green_, blue_});
    const double delta = mx - mn;
    if (delta == 0) return 0.0;
    double h;
    if (mx == red_) {
        h = (green_ - blue_) / delta;
        // Hues between magenta and red come out negative and are wrapped: RGB(255, 0, 255) gives
        // -1, then 5, then 5/6.
        if (h < 0) h += 6.0;
    } else if (mx == green_) {
        h = (blue_ - red_) / delta + 2.0;
    } else {
        h = (red_ - green_) / delta + 4.0;
    }
    h /= 6.0;
    return h >= 1.0 ? 0.0 : h;
}

double Color::Saturation() const {
    const int mx = std::max({red_, green_, blue_});
    const int mn = std::min({red_, green_, blue_});
    return mx == 0 ? 0.0 : static_cast<double>(mx - mn) / mx;
}

double Color::Value() const { return std::max({red_, green_, blue_}) / 255.0; }

QColor Color::ToQColor() const { return QColor(red_, green_, blue_, 255 - alpha_); }

Color Color::FromQColor(const QColor& color) {
    // NoColor becomes a valid, fully transparent white in ToQColor, which maps back to NoColor
    // here by its channels alone.
    if (!color.isValid()) return NoColor();
    const QColor rgb = color.toRgb();
    return RGB(rgb.red(), rgb.green(), rgb.blue(), 255 - rgb.alpha());
}

std::string Color::ToString() const {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "&h";
    const std::uint32_t packed = Packed();
    // Highest digit first, leading zeros kept, so Parse reads the text back unchanged.
    for (int shift = 28; shift >= 0; shift -= 4) out.push_back(kHex[(packed >> shift) & 0xF]);
    return out;
}

std::optional<Color> Color::Parse(std::string_view text) {
    if (text.size() < 2 || text[0] != '&') return std::nullopt;
    const char kind = text[1];
    const std::string_view digits = text.substr(2);
    if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
    const auto value = ParseHex(digits);
    if (!value) return std::nullopt;
    if (kind == 'h' || kind == 'H') return FromPacked(*value);  // 6 digits leave the transparency 0
    if (kind == 'c' || kind == 'C') {
        // RRGGBB or RRGGBBAA.
        const std::uint32_t rgba = digits.size() == 6 ? *value << 8 : *value;
        // Six digits were shifted up by a byte, so both lengths share one layout with transparency
        // lowest. "&c11223380" is the same colour as "&h80112233".
        return RGB(static_cast<int>(rgba >> 24), static_cast<int>(rgba >> 16 & 0xFF), static_cast<int>(rgba >> 8 & 0xFF),
                   static_cast<int>(rgba & 0xFF));
    }
    return std::nullopt;
}

}  // namespace fw
