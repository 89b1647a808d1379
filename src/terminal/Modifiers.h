#pragma once
// The modifiers held with a key or a mouse event, as xterm counts them in
// its reports: Shift 1, Alt 2, Ctrl 4.

#include <cstdint>

namespace terminal {

enum class Modifiers : std::uint8_t { None = 0, Shift = 1, Alt = 2, Ctrl = 4 };

constexpr Modifiers operator|(Modifiers a, Modifiers b) {
    return static_cast<Modifiers>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr Modifiers& operator|=(Modifiers& a, Modifiers b) { return a = a | b; }
// Whether `held` holds `one`.
constexpr bool Holds(Modifiers held, Modifiers one) {
    return (static_cast<std::uint8_t>(held) & static_cast<std::uint8_t>(one)) != 0;
}
// The modifiers as the bits of xterm's reports.
constexpr int ReportBits(Modifiers held) { return static_cast<int>(held) & 7; }

}  // namespace terminal
