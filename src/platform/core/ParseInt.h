#pragma once
// The one reader of integer texts.
//
// ParseInt64 accepts an optional sign ("+" or "-", one only), then one or more
// ASCII decimal digits, and nothing else: no spaces, no second sign, no
// fraction, no exponent. A value outside the 64-bit range is no integer.
// Callers that allow surrounding spaces trim them first.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace fw {

inline std::optional<std::int64_t> ParseInt64(std::string_view text) noexcept {
    const bool plus = !text.empty() && text.front() == '+';
    if (plus) text.remove_prefix(1);
    const bool minus = !plus && !text.empty() && text.front() == '-';
    const std::string_view digits = minus ? text.substr(1) : text;
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace fw
