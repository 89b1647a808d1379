#pragma once
// Colours in the framework's encoding.
//
// A colour is red, green and blue bytes and a transparency byte Alpha, where
// 0 is opaque and 255 fully transparent (the opposite of QColor's alpha).
//
// Packed form: a 32-bit number, transparency in the high byte, then red,
// green, blue: 0xAARRGGBB. 0xFFFFFFFF (all bits set; -1 as a signed 32-bit
// number) is the no-colour value that cells and columns use for "no colour of
// their own" (Color::NoColor()).
//
// Text form: "&h" and the packed form in 8 upper-case hex digits, so
// "&h00FF0000" is opaque red. Parse also accepts 6 digits ("&hRRGGBB",
// opaque) and the literal form "&c" + RRGGBB or RRGGBBAA (AA the
// transparency); prefixes and digits in either case.

#include <QColor>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fw {

class Color {
public:
    // Opaque black.
    constexpr Color() = default;

    // Each channel is clipped to 0..255.
    static constexpr Color RGB(int red, int green, int blue, int alpha = 0) {
        return Color(Clamp(red), Clamp(green), Clamp(blue), Clamp(alpha));
    }
    // Hue, saturation and value each from 0 to 1 (a hue of 1 is the hue 0);
    // values outside are clipped. Channels are rounded to the nearest byte.
    static Color HSV(double hue, double saturation, double value, int alpha = 0);
    static constexpr Color FromPacked(std::uint32_t packed) {
        return Color(static_cast<std::uint8_t>(packed >> 16), static_cast<std::uint8_t>(packed >> 8),
                     static_cast<std::uint8_t>(packed), static_cast<std::uint8_t>(packed >> 24));
    }
    static constexpr Color NoColor() { return FromPacked(0xFFFFFFFFu); }

    constexpr int Red() const { return red_; }
    constexpr int Green() const { return green_; }
    constexpr int Blue() const { return blue_; }
    constexpr int Alpha() const { return alpha_; }

    // Hue in [0, 1) (0 for greys), saturation and value in [0, 1].
    double Hue() const;
    double Saturation() const;
    double Value() const;

    constexpr std::uint32_t Packed() const {
        return std::uint32_t(alpha_) << 24 | std::uint32_t(red_) << 16 | std::uint32_t(green_) << 8 | blue_;
    }
    // The packed form as a signed 32-bit number (the no-colour value is -1).
    constexpr std::int32_t PackedSigned() const { return static_cast<std::int32_t>(Packed()); }

    // QColor's alpha is 255 - Alpha(). An invalid QColor gives NoColor().
    QColor ToQColor() const;
    static Color FromQColor(const QColor& color);

    std::string ToString() const;
    static std::optional<Color> Parse(std::string_view text);

    friend constexpr bool operator==(Color a, Color b) { return a.Packed() == b.Packed(); }

private:
    constexpr Color(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
        : red_(r), green_(g), blue_(b), alpha_(a) {}
    static constexpr std::uint8_t Clamp(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

    std::uint8_t red_ = 0;
    std::uint8_t green_ = 0;
    std::uint8_t blue_ = 0;
    std::uint8_t alpha_ = 0;
};

}  // namespace fw
