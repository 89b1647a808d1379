/*
 * Runs a table of texts through fw::ParseInt64 and expects a value or nullopt, covering signs,
 * leading zeros, stray characters and both ends of the 64-bit range.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/core/ParseInt.h"

namespace {

TEST(ParseInt64, OneSignThenDigitsAndNothingElse) {
    // The negative end reaches one further than the positive one, so 9223372036854775808 is valid
    // only with a minus sign.
    const struct {
        std::string_view text;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"+42", 42},
        {"-42", -42},
        {"007", 7},
        {"-0", 0},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-5", std::nullopt},
        {"-+5", std::nullopt},
        {"--5", std::nullopt},
        {"++5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"5x", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"\xd9\xa3", std::nullopt},  // a digit of another script
    };
    // The quotes in the message make leading and trailing blanks visible.
    for (const auto& c : cases) EXPECT_EQ(fw::ParseInt64(c.text), c.expected) << '"' << c.text << '"';
}

}  // namespace
