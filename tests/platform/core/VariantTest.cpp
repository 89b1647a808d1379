/*
 * Checks fw::Variant and the dates, currency amounts and colours it carries: text forms and
 * parsing, type codes, conversions, equality, storage and copying, then calendar arithmetic and
 * the Qt conversions. Many tests walk a table of rows and stream the row's text into the failure
 * message, so that a failing row can be found. What is parsed back into a Variant is judged with
 * Variant::StrictEquals, because == finds NaN unequal to itself and -0.0 equal to 0.0. The
 * property tests draw from generators with fixed seeds, so a failure repeats on the next run. The
 * tests share only constants and small helper types, and do not depend on their order.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "platform/core/Errors.h"
#include "platform/core/Pair.h"
#include "platform/core/Variant.h"

namespace {

using fw::Currency;
using fw::Date;
using fw::VarType;
using fw::Variant;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The int64 limits serve both as inputs and as the results expected when a conversion clips, as
// when 1e300 is read as an Int64.
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

// The smallest object these tests put in a Variant: ClassName supplies the text that ToString and
// AsString give for it. It has no state, so two instances differ by identity alone, which the
// Equality test relies on.
class Widget : public fw::Object {
public:
    std::string ClassName() const override { return "Widget"; }
};

// ---------------------------------------------------------------------------
// Text forms

struct FormCase {
    // Its type matters as much as its content, because it is handed to FromString to choose how
    // the text is read: "0.1" stands in the table once as a Double and once as a Single.
    Variant value;
    std::string text;
};

// The floating rows expect the shortest text that reads back to the same number of the same type:
// 0.1 + 0.2 needs 17 digits, while 0.1f needs only "0.1". Currency shows four decimals even when
// they are zero. A Date adds as many fraction digits as its seconds need, up to 299 zeros and a 1
// for 1e-300, and pads its year to at least four digits.
TEST(Variant, TextFormsRoundTripExactly) {
    const FormCase cases[] = {
        {Variant(), ""},
        {Variant(0), "0"},
        {Variant(std::numeric_limits<std::int32_t>::min()), "-2147483648"},
        {Variant(std::numeric_limits<std::int32_t>::max()), "2147483647"},
        {Variant(kInt64Min), "-9223372036854775808"},
        {Variant(kInt64Max), "9223372036854775807"},
        {Variant(0.1 + 0.2), "0.30000000000000004"},
        {Variant(0.1), "0.1"},
        {Variant(-0.0), "-0"},
        {Variant(0.0), "0"},
        {Variant(100.0), "100"},
        {Variant(2.5), "2.5"},
        {Variant(1e300), "1e+300"},
        {Variant(std::numeric_limits<double>::denorm_min()), "5e-324"},
        {Variant(std::numeric_limits<double>::max()), "1.7976931348623157e+308"},
        {Variant(kInf), "INF"},
        {Variant(-kInf), "-INF"},
        {Variant(kNaN), "NAN"},
        {Variant(0.1f), "0.1"},
        {Variant(-0.0f), "-0"},
        {Variant(std::numeric_limits<float>::max()), "3.4028235e+38"},
        {Variant(std::numeric_limits<float>::denorm_min()), "1e-45"},
        {Variant(std::numeric_limits<float>::infinity()), "INF"},
        {Variant(Currency::FromRaw(125000)), "12.5000"},
        {Variant(Currency::FromRaw(-1)), "-0.0001"},
        {Variant(Currency()), "0.0000"},
        {Variant(Currency::FromRaw(kInt64Min)), "-922337203685477.5808"},
        {Variant(Currency::FromRaw(kInt64Max)), "922337203685477.5807"},
        {Variant(Date()), "1904-01-01 00:00:00"},
        {Variant(Date(2024, 2, 29, 13, 14, 15)), "2024-02-29 13:14:15"},
        {Variant(Date(1600, 2, 29, 12)), "1600-02-29 12:00:00"},
        {Variant(Date(1, 1, 1)), "0001-01-01 00:00:00"},
        {Variant(Date(0, 12, 31)), "0000-12-31 00:00:00"},
        {Variant(Date(-44, 3, 15)), "-0044-03-15 00:00:00"},
        {Variant(Date(30000, 1, 1)), "30000-01-01 00:00:00"},
        {Variant(Date::FromTotalSeconds(0.5)), "1904-01-01 00:00:00.5"},
        {Variant(Date::FromTotalSeconds(-0.25)), "1903-12-31 23:59:59.75"},
        {Variant(Date::FromTotalSeconds(3e9 + 0.1)), "1999-01-24 05:20:00.1"},
        {Variant(Date::FromTotalSeconds(1e-300)), "1904-01-01 00:00:00." + std::string(299, '0') + "1"},
        {Variant("héllo"), "héllo"},
        {Variant(""), ""},
        {Variant(std::string(100, 'x')), std::string(100, 'x')},
        {Variant(true), "True"},
        {Variant(false), "False"},
        {Variant(fw::Color::RGB(255, 0, 0)), "&h00FF0000"},
        {Variant(fw::Color::NoColor()), "&hFFFFFFFF"},
        {Variant(fw::Color::RGB(1, 2, 3, 4)), "&h04010203"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.ToString(), c.text) << fw::TypeName(c.value.Type());
        EXPECT_EQ(c.value.AsString(), c.text);
        const auto back = Variant::FromString(c.text, c.value.Type());
        // An ASSERT, because the next line dereferences the optional.
        ASSERT_TRUE(back.has_value()) << c.text;
        // With == the NAN rows would fail, and a "-0" that came back as plain 0 would go
        // unnoticed.
        EXPECT_TRUE(Variant::StrictEquals(*back, c.value)) << c.text << " came back as " << back->ToString();
    }
}

// The text names the class and nothing of the contents, as Pair(1, 2) gives "Pair". There is
// nothing to rebuild an object from, so FromString refuses even the name of a class that exists.
TEST(Variant, ObjectsShowTheirClassNameAndCannotBeParsed) {
    EXPECT_EQ(Variant(std::make_shared<Widget>()).ToString(), "Widget");
    EXPECT_EQ(Variant(std::make_shared<fw::Pair>(1, 2)).ToString(), "Pair");
    EXPECT_FALSE(Variant::FromString("Widget", VarType::Object).has_value());
}

// The expected value must have the exact type asked for, since it is compared with StrictEquals.
// The row reading "+1" as Int64 is therefore written with std::int64_t{1}: a plain Variant(1) is
// an Int32 and would fail.
struct ParseCase {
    const char* text;
    VarType type;
    std::optional<Variant> expected;  // nullopt: the text is refused
};

// FromString takes the whole text or refuses it, where Val stops at the first character it cannot
// use: "1.5x" is refused here. Numbers out of range are refused and not clipped, such as
// 2147483648, one past the largest Int32, or 1e39 as a Single. The accepted forms depend on the
// type: ".5" is a Double but no Currency, and a leading plus is taken for Int64 and Double but not
// for Currency. A Currency text with five decimals is refused, not rounded.
TEST(Variant, FromStringAcceptsAndRefuses) {
    const ParseCase cases[] = {
        // Integers
        {"007", VarType::Int32, Variant(7)},
        {"-0", VarType::Int32, Variant(0)},
        {"2147483648", VarType::Int32, std::nullopt},
        {"-2147483649", VarType::Int32, std::nullopt},
        {"9223372036854775808", VarType::Int64, std::nullopt},
        {"", VarType::Int64, std::nullopt},
        {"+1", VarType::Int64, Variant(std::int64_t{1})},
        {"+-1", VarType::Int64, std::nullopt},
        {"-", VarType::Int64, std::nullopt},
        {" 1", VarType::Int64, std::nullopt},
        {"1 ", VarType::Int64, std::nullopt},
        {"1.0", VarType::Int64, std::nullopt},
        {"abc", VarType::Int32, std::nullopt},
        // Floating
        {"inf", VarType::Double, Variant(kInf)},
        {"-Infinity", VarType::Double, Variant(-kInf)},
        {"+INF", VarType::Single, Variant(std::numeric_limits<float>::infinity())},
        {"nan", VarType::Double, Variant(kNaN)},
        {"+1.5", VarType::Double, Variant(1.5)},
        {".5", VarType::Double, Variant(0.5)},
        {"5.", VarType::Double, Variant(5.0)},
        {"1E3", VarType::Double, Variant(1000.0)},
        {"0.1", VarType::Single, Variant(0.1f)},
        {"", VarType::Double, std::nullopt},
        {"1e400", VarType::Double, std::nullopt},
        {"1e39", VarType::Single, std::nullopt},
        {"1.5x", VarType::Double, std::nullopt},
        {"--1", VarType::Double, std::nullopt},
        {"+-1", VarType::Double, std::nullopt},
        {"1,5", VarType::Double, std::nullopt},
        {"0x10", VarType::Double, std::nullopt},
        {"nan(1)", VarType::Double, std::nullopt},
        // Currency
        {"12.5", VarType::Currency, Variant(Currency::FromRaw(125000))},
        {"12", VarType::Currency, Variant(Currency::FromRaw(120000))},
        {"-0", VarType::Currency, Variant(Currency())},
        {"1.23456", VarType::Currency, std::nullopt},
        {"12.", VarType::Currency, std::nullopt},
        {".5", VarType::Currency, std::nullopt},
        {"922337203685477.5808", VarType::Currency, std::nullopt},
        {"-922337203685477.5809", VarType::Currency, std::nullopt},
        {"99999999999999999999", VarType::Currency, std::nullopt},
        {"1,5", VarType::Currency, std::nullopt},
        {"+1", VarType::Currency, std::nullopt},
        // Date
        {"2000-02-29", VarType::Date, Variant(Date(2000, 2, 29))},
        {"2024-02-29T10:11:12", VarType::Date, Variant(Date(2024, 2, 29, 10, 11, 12))},
        {"1904-13-01", VarType::Date, std::nullopt},
        {"1904-00-01", VarType::Date, std::nullopt},
        {"1904-02-30", VarType::Date, std::nullopt},
        {"1900-02-29", VarType::Date, std::nullopt},
        {"1904-01-01 24:00:00", VarType::Date, std::nullopt},
        {"1904-01-01 00:60:00", VarType::Date, std::nullopt},
        {"1904-01-01 00:00:60", VarType::Date, std::nullopt},
        {"1904-01-01 00:00", VarType::Date, std::nullopt},
        {"904-01-01", VarType::Date, std::nullopt},
        {"1904-1-01", VarType::Date, std::nullopt},
        {"1904-01-01 00:00:00.", VarType::Date, std::nullopt},
        {"1904-01-01 00:00:00.5x", VarType::Date, std::nullopt},
        {"1904-01-01x", VarType::Date, std::nullopt},
        {"999999999999-01-01", VarType::Date, std::nullopt},
        {"", VarType::Date, std::nullopt},
        // Boolean, nil, String, Color
        {"tRuE", VarType::Boolean, Variant(true)},
        {"FALSE", VarType::Boolean, Variant(false)},
        {"1", VarType::Boolean, std::nullopt},
        {"yes", VarType::Boolean, std::nullopt},
        {"", VarType::Boolean, std::nullopt},
        {"x", VarType::Nil, std::nullopt},
        {"  spaced  ", VarType::String, Variant("  spaced  ")},
        {"&cFF0000", VarType::Color, Variant(fw::Color::RGB(255, 0, 0))},
        {"red", VarType::Color, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = Variant::FromString(c.text, c.type);
        // Stops the test when only one side has a value, so that c.expected is not dereferenced
        // while empty.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << '"' << c.text << "\" as " << fw::TypeName(c.type);
        if (parsed) {
            EXPECT_TRUE(Variant::StrictEquals(*parsed, *c.expected))
                << c.text << " gave " << parsed->ToString() << " of type " << static_cast<int>(parsed->Type());
        }
    }
}

// Small integers widen to Int32, but a uint32_t becomes an Int64, since 4000000000 is past the
// Int32 limit of 2147483647. A null object reference gives Nil, not an Object that holds nothing.
TEST(Variant, TypeCodesAndNames) {
    EXPECT_EQ(Variant().Type(), VarType::Nil);
    EXPECT_EQ(Variant(1).Type(), VarType::Int32);
    EXPECT_EQ(Variant(std::int16_t(1)).Type(), VarType::Int32);
    EXPECT_EQ(Variant(std::uint16_t(1)).Type(), VarType::Int32);
    EXPECT_EQ(Variant(std::uint32_t(4000000000u)).Type(), VarType::Int64);
    EXPECT_EQ(Variant(std::int64_t(1)).Type(), VarType::Int64);
    EXPECT_EQ(Variant(1LL).Type(), VarType::Int64);
    EXPECT_EQ(Variant(~std::uint64_t(0)).AsInt64(), -1);  // same bits
    EXPECT_EQ(Variant(1.0f).Type(), VarType::Single);
    EXPECT_EQ(Variant(1.0).Type(), VarType::Double);
    EXPECT_EQ(Variant("x").Type(), VarType::String);
    EXPECT_EQ(Variant(std::string("x")).Type(), VarType::String);
    EXPECT_EQ(Variant(true).Type(), VarType::Boolean);
    EXPECT_EQ(Variant(fw::ObjectRef()).Type(), VarType::Nil);
    EXPECT_EQ(Variant(nullptr).Type(), VarType::Nil);
    EXPECT_EQ(Variant(std::make_shared<Widget>()).Type(), VarType::Object);

    const struct {
        int code;
        const char* name;
    } names[] = {{0, ""},        {1, ""},        {2, "Integer"}, {3, "Int64"}, {4, "Single"},   {5, "Double"},
                 {6, "Currency"}, {7, "Date"},   {8, "String"},  {9, ""},      {10, ""},        {11, "Boolean"},
                 {12, ""},        {16, "Color"}, {17, ""},       {-1, ""}};
    for (const auto& n : names) {
        EXPECT_EQ(fw::TypeName(n.code), n.name) << n.code;
        // An empty name marks a code that TypeName has no name for, so only named codes are looked
        // up in reverse.
        if (*n.name != 0) {
            ASSERT_TRUE(fw::TypeFromName(n.name).has_value());
            EXPECT_EQ(static_cast<int>(*fw::TypeFromName(n.name)), n.code);
        }
    }
    // The lookup minds case: "Integer" is found above, "integer" is not.
    EXPECT_FALSE(fw::TypeFromName("integer").has_value());
    EXPECT_FALSE(fw::TypeFromName("").has_value());
}

// ---------------------------------------------------------------------------
// Conversions

TEST(Variant, ValReadsTheLeadingDecimalNumber) {
    // Leading spaces and tabs are skipped but a newline is not, so "\n5" gives 0. Reading ends
    // where the number can no longer go on: "1e" and "1e+" lack exponent digits and give 1, and
    // "0x10" ends after its first 0. Overflow gives an infinity, where FromString refuses the
    // text.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"12.9abc", 12.9}, {"-3.5", -3.5}, {"abc", 0},    {"", 0},         {"  42", 42},  {"\t7", 7},
        {"+5", 5},         {".5", 0.5},    {"5.", 5},     {"-.5", -0.5},   {"1e3", 1000}, {"2E-2", 0.02},
        {"1e", 1},         {"1e+", 1},     {"-", 0},      {".", 0},        {"&hFF", 0},   {"1,5", 1},
        {"12 34", 12},     {"0x10", 0},    {"1e400", kInf}, {"-1e400", -kInf}, {"1e-400", 0}, {"0.000e999", 0},
        {"\n5", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(fw::Val(c.text), c.value) << c.text;
    // A 1 with 400 zeros is 1e400, an overflow reached without any exponent in the text.
    EXPECT_EQ(fw::Val("1" + std::string(400, '0')), kInf);
    // This is 1e-401, far below the smallest double of about 4.9e-324, so it becomes 0.
    EXPECT_EQ(fw::Val("0." + std::string(400, '0') + "1"), 0.0);
    // The digits alone are 1e-301 and the exponent brings them back to 0.1. The comparison is
    // exact, so the result must be the double nearest to 0.1, not one that picked up an error in
    // scaling.
    EXPECT_EQ(fw::Val("0." + std::string(300, '0') + "1e300"), 1e-1);
}

// Fractions are cut toward zero, so -3.5 gives -3. Values out of range clip to the nearer limit
// and do not wrap: 5000000000 as an Int32 gives 2147483647, where its low 32 bits would give
// 705032704. NaN gives 0, and text gives its leading number, or 0 if it has none. A colour gives
// its packed 32 bits read as signed, hence -1 for NoColor, whose text is &hFFFFFFFF.
TEST(Variant, ToIntegers) {
    const struct {
        Variant value;
        // The double 9223372036854775808 is 2^63, one past kInt64Max. C++ leaves a plain cast of
        // it undefined, so the limit has to be tested before the cast.
        std::int64_t int64;
        std::int32_t int32;
    } cases[] = {
        {Variant(), 0, 0},
        {Variant(-5), -5, -5},
        {Variant(std::int64_t(5'000'000'000)), 5'000'000'000, std::numeric_limits<std::int32_t>::max()},
        {Variant(std::int64_t(-5'000'000'000)), -5'000'000'000, std::numeric_limits<std::int32_t>::min()},
        {Variant(12.9), 12, 12},
        {Variant(-3.5), -3, -3},
        {Variant(kNaN), 0, 0},
        {Variant(1e300), kInt64Max, std::numeric_limits<std::int32_t>::max()},
        {Variant(-kInf), kInt64Min, std::numeric_limits<std::int32_t>::min()},
        {Variant(9223372036854775808.0), kInt64Max, std::numeric_limits<std::int32_t>::max()},
        {Variant(-9223372036854775808.0), kInt64Min, std::numeric_limits<std::int32_t>::min()},
        {Variant(2.5f), 2, 2},
        {Variant(Currency::FromRaw(125000)), 12, 12},
        {Variant(Currency::FromRaw(-125000)), -12, -12},
        {Variant(Date::FromTotalSeconds(86400.7)), 86400, 86400},
        {Variant("12.9abc"), 12, 12},
        {Variant("-3.5"), -3, -3},
        {Variant("abc"), 0, 0},
        {Variant("1e3"), 1000, 1000},
        {Variant("9e99"), kInt64Max, std::numeric_limits<std::int32_t>::max()},
        {Variant(true), 1, 1},
        {Variant(false), 0, 0},
        {Variant(fw::Color::NoColor()), -1, -1},
        {Variant(fw::Color::RGB(255, 0, 0)), 0xFF0000, 0xFF0000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.AsInt64(), c.int64) << c.value.ToString();
        EXPECT_EQ(c.value.AsInt32(), c.int32) << c.value.ToString();
    }
}

TEST(Variant, ToFloatingValues) {
    EXPECT_EQ(Variant().AsDouble(), 0.0);
    // A double holds 53 significant bits, so the literal on the right is itself rounded to 2^63.
    // The conversion has to round the same way.
    EXPECT_EQ(Variant(kInt64Max).AsDouble(), 9223372036854775807.0);
    EXPECT_EQ(Variant(Currency::FromRaw(-1)).AsDouble(), -0.0001);
    EXPECT_EQ(Variant("0.1").AsDouble(), 0.1);
    EXPECT_EQ(Variant(false).AsDouble(), 0.0);
    // From 1904 to 1970 there are 66 years with 17 leap days, which makes 24107 days of 86400
    // seconds.
    EXPECT_EQ(Variant(Date(1970, 1, 1)).AsDouble(), 2082844800.0);
    // Widening a Single is exact, so the result carries the rounding of 0.1f and is not the double
    // 0.1.
    EXPECT_EQ(Variant(0.1f).AsDouble(), static_cast<double>(0.1f));
    EXPECT_EQ(Variant(fw::Color::NoColor()).AsDouble(), -1.0);

    constexpr float kFloatMax = std::numeric_limits<float>::max();
    constexpr float kFloatInf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(Variant(1e300).AsSingle(), kFloatInf);
    EXPECT_EQ(Variant(-1e300).AsSingle(), -kFloatInf);
    EXPECT_EQ(Variant(static_cast<double>(kFloatMax)).AsSingle(), kFloatMax);
    // Floats of this size lie 2^104 apart, so 2^102 is a quarter of a step and 2^103 exactly half.
    // The tie goes up to 2^128, which is past the largest float and so becomes infinity.
    EXPECT_EQ(Variant(static_cast<double>(kFloatMax) + 0x1p102).AsSingle(), kFloatMax);  // rounds down
    EXPECT_EQ(Variant(static_cast<double>(kFloatMax) + 0x1p103).AsSingle(), kFloatInf);  // halfway rounds up
    EXPECT_TRUE(std::isnan(Variant(kNaN).AsSingle()));
    EXPECT_EQ(Variant(0.1).AsSingle(), 0.1f);
    // The smallest double, about 5e-324, is far below the smallest float, about 1e-45, so it
    // rounds to 0.
    EXPECT_EQ(Variant(std::numeric_limits<double>::denorm_min()).AsSingle(), 0.0f);
}

// Numbers, currency amounts, dates and colours are true when they are not zero, and NaN counts as
// not zero. Date() lies 0 seconds from the epoch and black packs to 0, so both are false. Text is
// true only as the word "true" in any case: it is neither trimmed nor read as a number, so "true "
// and "1" are false.
TEST(Variant, ToBoolean) {
    const struct {
        Variant value;
        bool expected;
    } cases[] = {
        {Variant(), false},
        {Variant(0), false},
        {Variant(2), true},
        {Variant(-1LL), true},
        {Variant(0.0), false},
        {Variant(-0.0), false},
        {Variant(kNaN), true},
        {Variant(0.5f), true},
        {Variant("True"), true},
        {Variant("TRUE"), true},
        {Variant("true "), false},
        {Variant("1"), false},
        {Variant("yes"), false},
        {Variant(""), false},
        {Variant(Currency()), false},
        {Variant(Currency::FromRaw(1)), true},
        {Variant(Date()), false},
        {Variant(Date(2000, 1, 1)), true},
        {Variant(fw::Color::RGB(0, 0, 0)), false},
        {Variant(fw::Color::NoColor()), true},
        {Variant(true), true},
        {Variant(false), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.AsBoolean(), c.expected) << c.value.ToString();
}

TEST(Variant, ToColorCurrencyAndDate) {
    const fw::Color red = fw::Color::RGB(255, 0, 0);
    EXPECT_EQ(Variant(-1).AsColor(), fw::Color::NoColor());
    EXPECT_EQ(Variant(std::int64_t(0xFF0000)).AsColor(), red);
    EXPECT_EQ(Variant(std::int64_t(0x1'00FF0000)).AsColor(), red);  // low 32 bits
    EXPECT_EQ(Variant("&h00FF0000").AsColor(), red);
    EXPECT_EQ(Variant("&cFF0000").AsColor(), red);
    // Text without a colour prefix is read as a decimal number: 16711680 is 0xFF0000.
    EXPECT_EQ(Variant("16711680").AsColor(), red);
    EXPECT_EQ(Variant().AsColor(), fw::Color());
    // The fraction is cut off first, leaving 255, whose low byte is the blue part.
    EXPECT_EQ(Variant(255.9).AsColor(), fw::Color::RGB(0, 0, 255));
    EXPECT_EQ(Variant(red).AsColor(), red);

    // A Currency counts ten-thousandths in an int64, so a whole number is multiplied by 10000.
    // That does not fit for the int64 limits, and the result clips to the raw limit of the same
    // sign.
    EXPECT_EQ(Variant(kInt64Max).AsCurrency(), Currency::FromRaw(kInt64Max));
    EXPECT_EQ(Variant(kInt64Min).AsCurrency(), Currency::FromRaw(kInt64Min));
    EXPECT_EQ(Variant(0.1).AsCurrency(), Currency::FromRaw(1000));
    EXPECT_EQ(Variant(2.5).AsCurrency(), Currency::FromRaw(25000));
    EXPECT_EQ(Variant(0.00005).AsCurrency(), Currency::FromRaw(1));   // half away from zero
    EXPECT_EQ(Variant(-0.00005).AsCurrency(), Currency::FromRaw(-1));
    EXPECT_EQ(Variant(kNaN).AsCurrency(), Currency());
    EXPECT_EQ(Variant(1e300).AsCurrency(), Currency::FromRaw(kInt64Max));
    EXPECT_EQ(Variant(-kInf).AsCurrency(), Currency::FromRaw(kInt64Min));
    EXPECT_EQ(Variant("922337203685477.5807").AsCurrency(), Currency::FromRaw(kInt64Max));  // exact, no double
    // Conversion rounds where FromString refuses extra decimals: 12.34567 is 123456.7
    // ten-thousandths, which gives 123457.
    EXPECT_EQ(Variant("12.34567").AsCurrency(), Currency::FromRaw(123457));
    EXPECT_EQ(Variant("abc").AsCurrency(), Currency());
    EXPECT_EQ(Variant(true).AsCurrency(), Currency::FromRaw(10000));
    EXPECT_EQ(Variant().AsCurrency(), Currency());

    // A number is taken as seconds since 1904-01-01 00:00:00, so 86400 is midnight of the
    // following day.
    EXPECT_EQ(Variant(86400.0).AsDate(), Date(1904, 1, 2));
    EXPECT_EQ(Variant(86400).AsDate(), Date(1904, 1, 2));
    EXPECT_EQ(Variant("2024-05-06 07:08:09").AsDate(), Date(2024, 5, 6, 7, 8, 9));
    EXPECT_EQ(Variant().AsDate(), Date());
    // Text that is no date throws, whereas AsInt64 and AsCurrency turn unreadable text into zero.
    // Nil still gives the default Date().
    EXPECT_THROW(Variant("yesterday").AsDate(), fw::TypeMismatchException);
    EXPECT_THROW(Variant(true).AsDate(), fw::TypeMismatchException);
    EXPECT_THROW(Variant(red).AsDate(), fw::TypeMismatchException);
}

// An object has no numeric, Boolean, colour or date form, and asking for one throws instead of
// giving a zero that could pass for a real value.
TEST(Variant, ObjectsConvertOnlyToObjectsAndText) {
    const auto widget = std::make_shared<Widget>();
    const Variant v(widget);
    EXPECT_THROW(v.AsInt64(), fw::TypeMismatchException);
    EXPECT_THROW(v.AsInt32(), fw::TypeMismatchException);
    EXPECT_THROW(v.AsDouble(), fw::TypeMismatchException);
    EXPECT_THROW(v.AsSingle(), fw::TypeMismatchException);
    EXPECT_THROW(v.AsBoolean(), fw::TypeMismatchException);
    EXPECT_THROW(v.AsColor(), fw::TypeMismatchException);
    EXPECT_THROW(v.AsCurrency(), fw::TypeMismatchException);
    EXPECT_THROW(v.AsDate(), fw::TypeMismatchException);
    EXPECT_EQ(v.AsString(), "Widget");
    EXPECT_EQ(v.AsObject<Widget>(), widget);
    EXPECT_EQ(v.AsObjectRef(), widget);
    EXPECT_EQ(v.RawObject(), widget.get());
    // Asking for the wrong class gives a null pointer and does not throw, and so does asking a
    // Variant that holds no object. Callers have to check the result before using it.
    EXPECT_EQ(v.AsObject<fw::Pair>(), nullptr);
    EXPECT_EQ(Variant(5).AsObject<Widget>(), nullptr);
    EXPECT_EQ(Variant(5).RawObject(), nullptr);
}

// ---------------------------------------------------------------------------
// Equality

TEST(Variant, Equality) {
    const auto w1 = std::make_shared<Widget>();
    const auto w2 = std::make_shared<Widget>();
    const struct {
        Variant a;
        Variant b;
        // What == gives. Integers and doubles compare by exact value: 2^53 + 1 differs from the
        // double 2^53, although converting it to double would round it to just that. 0.1 and 0.1f
        // differ because each is rounded to its own precision, while 0.5 is exact in both. A
        // Currency of raw 1000 equals the double 0.1, although that double is not exactly a tenth.
        // Text ignores case, also in "Ä". A Boolean, Color, Date, String or Nil does not equal a
        // number.
        bool equal;
        // What StrictEquals gives: the types must match as well, "abc" differs from "ABC" and -0.0
        // from 0.0, while NaN equals NaN. The round-trip tests depend on these differences from
        // ==.
        bool strict;
    } cases[] = {
        {Variant(1), Variant(std::int64_t(1)), true, false},
        {Variant(1), Variant(1), true, true},
        {Variant(1), Variant(1.0), true, false},
        {Variant(kInt64Max), Variant(9223372036854775808.0), false, false},
        {Variant((std::int64_t(1) << 53) + 1), Variant(9007199254740992.0), false, false},
        {Variant(std::int64_t(1) << 53), Variant(9007199254740992.0), true, false},
        {Variant(0.1), Variant(0.1f), false, false},
        {Variant(0.5), Variant(0.5f), true, false},
        {Variant(Currency::FromInteger(1)), Variant(1), true, false},
        {Variant(Currency::FromRaw(1000)), Variant(0.1), true, false},
        {Variant(Currency::FromRaw(1)), Variant(0), false, false},
        {Variant(Currency::FromRaw(kInt64Max)), Variant(kInt64Max), false, false},
        {Variant(Currency::FromRaw(5)), Variant(Currency::FromRaw(5)), true, true},
        {Variant(kNaN), Variant(kNaN), false, true},
        {Variant(-0.0), Variant(0.0), true, false},
        {Variant(1.5), Variant(1.5), true, true},
        {Variant("abc"), Variant("ABC"), true, false},
        {Variant("Ä"), Variant("ä"), true, false},
        {Variant("abc"), Variant("abc"), true, true},
        {Variant("1"), Variant(1), false, false},
        {Variant(), Variant(""), false, false},
        {Variant(), Variant(), true, true},
        {Variant(), Variant(0), false, false},
        {Variant(true), Variant(1), false, false},
        {Variant(true), Variant(true), true, true},
        {Variant(fw::Color::RGB(255, 0, 0)), Variant(0xFF0000), false, false},
        {Variant(fw::Color::RGB(255, 0, 0)), Variant(fw::Color::RGB(255, 0, 0)), true, true},
        {Variant(Date::FromTotalSeconds(5)), Variant(5.0), false, false},
        {Variant(Date(2000, 1, 1)), Variant(Date(2000, 1, 1)), true, true},
        {Variant(w1), Variant(w1), true, true},
        {Variant(w1), Variant(w2), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.ToString() << " == " << c.b.ToString();
        // Each pair is tried both ways round, since with mixed types the left operand could lead
        // to another comparison.
        EXPECT_EQ(c.b == c.a, c.equal) << c.b.ToString() << " == " << c.a.ToString();
        EXPECT_EQ(Variant::StrictEquals(c.a, c.b), c.strict) << c.a.ToString() << " strict " << c.b.ToString();
    }
    EXPECT_TRUE(Variant("SSH") == "ssh");
    EXPECT_TRUE(Variant(3) != 4);
}

// ---------------------------------------------------------------------------
// Storage

TEST(Variant, StorageIsCompactAndLongTextShared) {
    static_assert(sizeof(Variant) == 24);
    const Variant shortText("twenty-two bytes long.");  // 22 bytes: inline
    // Seeing the Variant as raw bytes lets the test place its text: an address within these 24
    // bytes means the characters live in the object itself. A view of such a text is therefore
    // valid only while this Variant lives and keeps its value.
    const auto* begin = reinterpret_cast<const char*>(&shortText);
    EXPECT_GE(shortText.TextView().data(), begin);
    EXPECT_LT(shortText.TextView().data(), begin + sizeof(Variant));

    const Variant longText(std::string(1000, 'q'));
    const Variant copy = longText;  // shares the text
    // The pointers are compared and not the characters, because a separate copy would have equal
    // characters too.
    EXPECT_EQ(copy.TextView().data(), longText.TextView().data());
    EXPECT_EQ(copy.TextView().size(), 1000u);
    // TextView does not convert: for a value that is not text it is empty, and AsString is the
    // call that gives a text form.
    EXPECT_EQ(Variant(5).TextView(), "");
}

// The use count tells how many references exist: one belongs to the local widget, and each Variant
// that holds the object adds one. A leaked or doubled release shows as a wrong count at the step
// that caused it.
TEST(Variant, CopyMoveAndAssignKeepReferencesRight) {
    auto widget = std::make_shared<Widget>();
    {
        Variant a(widget);
        EXPECT_EQ(widget.use_count(), 2);
        Variant b = a;
        EXPECT_EQ(widget.use_count(), 3);
        // A move hands its reference over, so the count stays at 3 and b is left with nothing to
        // release.
        Variant c = std::move(b);
        EXPECT_EQ(widget.use_count(), 3);
        EXPECT_TRUE(b.IsNil());  // NOLINT(bugprone-use-after-move): moved-from is nil
        // Storing text over an object must first give up the object's reference, which leaves the
        // widget and a.
        c = Variant(std::string(50, 'z'));
        EXPECT_EQ(widget.use_count(), 2);
        // An assignment that released the target's old value before reading the source would drop
        // the widget's reference here and then copy from what it had just released.
        const Variant& same = a;
        a = same;  // self-assignment
        EXPECT_EQ(widget.use_count(), 2);
        a = c;
        EXPECT_EQ(widget.use_count(), 1);
        EXPECT_EQ(a.TextView(), std::string(50, 'z'));
        c = std::move(a);
        EXPECT_EQ(c.TextView(), std::string(50, 'z'));
        // A moved-from Variant can be assigned again. Here a takes one reference and c, on the
        // next line, a second.
        a = widget;
        c = a;
        EXPECT_EQ(widget.use_count(), 3);
    }
    // Leaving the block destroys a, b and c, which must give back exactly the two references that
    // a and c hold.
    EXPECT_EQ(widget.use_count(), 1);

    // Assigning a value that lives inside what the target releases.
    Variant holder(std::make_shared<fw::Pair>(Variant(std::string(40, 'p')), Variant(2)));
    // The holder has the only reference to the Pair, so releasing it first would destroy Left
    // before it is copied. The new value has to be secured before the old one goes. Forty
    // characters cannot fit in the 24 bytes of a Variant, so the text involved lives outside it.
    holder = static_cast<fw::Pair*>(holder.RawObject())->Left;
    EXPECT_EQ(holder.TextView(), std::string(40, 'p'));
    Variant holder2(std::make_shared<fw::Pair>(Variant(std::string(40, 'r')), Variant(2)));
    // The same order matters for a move: the text taken from Left must outlive the Pair, which
    // goes away during this assignment.
    holder2 = std::move(static_cast<fw::Pair*>(holder2.RawObject())->Left);
    EXPECT_EQ(holder2.TextView(), std::string(40, 'r'));
}

// ---------------------------------------------------------------------------
// Dates

TEST(Date, FieldsAndNormalisation) {
    // The seconds argument carries the fraction. A quarter is exact in binary, so SecondFraction
    // can be compared without a tolerance.
    const Date d(2024, 2, 29, 13, 14, 15.25);
    EXPECT_EQ(d.Year(), 2024);
    EXPECT_EQ(d.Month(), 2);
    EXPECT_EQ(d.Day(), 29);
    EXPECT_EQ(d.Hour(), 13);
    EXPECT_EQ(d.Minute(), 14);
    EXPECT_EQ(d.Second(), 15);
    EXPECT_EQ(d.SecondFraction(), 0.25);
    // Days of the week count from Sunday as 1.
    EXPECT_EQ(d.DayOfWeek(), 5);  // a Thursday
    EXPECT_EQ(d.DayOfYear(), 60);
    EXPECT_EQ(d.SQLDate(), "2024-02-29");
    // SQLDateTime leaves the fraction out, ToString on the next line keeps it.
    EXPECT_EQ(d.SQLDateTime(), "2024-02-29 13:14:15");
    EXPECT_EQ(d.ToString(), "2024-02-29 13:14:15.25");

    EXPECT_EQ(Date(1904, 1, 1).TotalSeconds(), 0.0);
    EXPECT_EQ(Date(1904, 1, 1).DayOfWeek(), 6);  // a Friday
    EXPECT_EQ(Date(1970, 1, 1).TotalSeconds(), 2082844800.0);
    // Fields out of range carry over into the next larger field, whereas FromString refuses them.
    // Month 13 of 2023 is January 2024, and day 0 of March is the last day of February. Month 0
    // would be December of the year before, so month -1 is November.
    EXPECT_EQ(Date(2023, 13, 1), Date(2024, 1, 1));
    EXPECT_EQ(Date(2024, 3, 0), Date(2024, 2, 29));
    EXPECT_EQ(Date(2024, 1, 1, 0, -1), Date(2023, 12, 31, 23, 59));
    EXPECT_EQ(Date(2024, -1, 1), Date(2023, 11, 1));
    EXPECT_EQ(Date(2024, 1, 1, 0, 0, -0.5).ToString(), "2023-12-31 23:59:59.5");
    EXPECT_EQ(Date(1903, 12, 31, 23, 59, 59).TotalSeconds(), -1.0);
    EXPECT_EQ(Date(0, 1, 1).DayOfYear(), 1);
    EXPECT_EQ(Date(0, 12, 31).DayOfYear(), 366);  // year 0 is a leap year
}

TEST(Date, RangeIsClippedAndNormalised) {
    EXPECT_EQ(Date::FromTotalSeconds(1e300).TotalSeconds(), Date::kMaxSeconds);
    EXPECT_EQ(Date::FromTotalSeconds(-kInf).TotalSeconds(), -Date::kMaxSeconds);
    EXPECT_EQ(Date::FromTotalSeconds(kNaN).TotalSeconds(), 0.0);
    // EXPECT_EQ takes -0.0 and 0.0 as equal, so signbit is needed to see a minus sign left on the
    // zero.
    EXPECT_FALSE(std::signbit(Date::FromTotalSeconds(-0.0).TotalSeconds()));
    // Counted in days, a year this large no longer fits an int64. The result has to be the end of
    // the range, not some date reached by wrapping.
    EXPECT_EQ(Date(std::numeric_limits<std::int64_t>::max(), 1, 1).TotalSeconds(), Date::kMaxSeconds);
    EXPECT_EQ(Date(std::numeric_limits<std::int64_t>::min(), 1, 1).TotalSeconds(), -Date::kMaxSeconds);
    // The two ends of the range must themselves be written and read back, although their years are
    // far longer than four digits.
    for (const double s : {Date::kMaxSeconds, -Date::kMaxSeconds}) {
        const Date d = Date::FromTotalSeconds(s);
        const auto back = Date::Parse(d.ToString());
        ASSERT_TRUE(back.has_value()) << d.ToString();
        EXPECT_EQ(back->TotalSeconds(), s);
    }
    EXPECT_EQ(Date::FromTotalSeconds(Date::kMaxSeconds).Year(), 146138514217);
    // Just before the epoch the fraction of the whole second before is what counts.
    EXPECT_EQ(Date::FromTotalSeconds(-1e-300).TotalSeconds(), 0.0);
    // -0.3 is kept as one second before the epoch plus 0.7, and 0.7 has a coarser rounding step
    // than 0.3, hence the tolerance. In the same way -1e-300 above becomes -1 plus a fraction that
    // rounds to 1, which is 0. Once rounded the value is stable, so text and seconds both bring
    // back the same date.
    const Date justBefore = Date::FromTotalSeconds(-0.3);
    EXPECT_NEAR(justBefore.TotalSeconds(), -0.3, 1e-15);
    EXPECT_EQ(Date::Parse(justBefore.ToString()), justBefore);
    EXPECT_EQ(Date::FromTotalSeconds(justBefore.TotalSeconds()), justBefore);
}

TEST(Date, QtConversionsUseTheWallClockFields) {
    const Date d(2024, 2, 29, 13, 14, 15.5);
    const QDateTime q = d.ToQDateTime();
    // UTC has no daylight saving, so no wall clock time is skipped or shifted on the way to Qt and
    // back.
    EXPECT_EQ(q.timeSpec(), Qt::UTC);
    EXPECT_EQ(q.date(), QDate(2024, 2, 29));
    EXPECT_EQ(q.time(), QTime(13, 14, 15, 500));
    EXPECT_EQ(Date::FromQDateTime(q), d);
    // Another zone's wall clock is taken as it stands.
    const QDateTime offset(QDate(2024, 7, 1), QTime(10, 0), Qt::OffsetFromUTC, 3 * 3600);
    EXPECT_EQ(Date::FromQDateTime(offset), Date(2024, 7, 1, 10));
    // An invalid QDateTime gives the default date, 1904-01-01, and no error.
    EXPECT_EQ(Date::FromQDateTime(QDateTime()), Date());
    // Qt counts no year 0: astronomical year 0 is its year -1.
    EXPECT_EQ(Date(0, 6, 1).ToQDateTime().date(), QDate(-1, 6, 1));
    EXPECT_EQ(Date(1, 1, 1).ToQDateTime().date(), QDate(1, 1, 1));
    // Qt cannot represent a year of twelve digits, and the result is an invalid QDateTime and not
    // some other date.
    EXPECT_FALSE(Date::FromTotalSeconds(Date::kMaxSeconds).ToQDateTime().isValid());
    // This depends on the clock of the machine and fails where it is set to a year before 2024.
    EXPECT_GE(Date::Now().Year(), 2024);
}

// ---------------------------------------------------------------------------
// Property tests over random values

TEST(Variant, PropertyRandomValuesRoundTripThroughText) {
    std::mt19937_64 rng(20240229);
    // A failed ASSERT returns from the lambda only, so the loop goes on and reports further values
    // that fail.
    auto check = [](const Variant& v) {
        const std::string text = v.ToString();
        const auto back = Variant::FromString(text, v.Type());
        ASSERT_TRUE(back.has_value()) << text;
        ASSERT_TRUE(Variant::StrictEquals(*back, v)) << text << " came back as " << back->ToString();
    };
    for (int i = 0; i < 5000; ++i) {
        const std::uint64_t bits = rng();
        // Random bits taken as a double spread over all exponents and also reach NaN and infinity.
        // The text "NAN" does not carry a NaN's payload, so StrictEquals must not depend on it.
        check(Variant(std::bit_cast<double>(bits)));
        check(Variant(std::bit_cast<float>(static_cast<std::uint32_t>(bits))));
        check(Variant(static_cast<std::int64_t>(bits)));
        check(Variant(static_cast<std::int32_t>(bits)));
        check(Variant(Currency::FromRaw(static_cast<std::int64_t>(bits))));
        check(Variant(Date::FromTotalSeconds(std::bit_cast<double>(bits))));
        // Dates in a plausible range with fractions.
        const double seconds = std::ldexp(static_cast<double>(bits >> 11), -21) - 2e9;
        // Shifting by 11 leaves 53 bits, which a double holds exactly. Scaled by 2^-21 they stay
        // below 2^32, so the seconds run from -2e9 to about 2.29e9, roughly the years 1840 to
        // 1976. The raw doubles above seldom fall in such a range: many are clipped or lie next to
        // zero.
        check(Variant(Date::FromTotalSeconds(seconds)));
        check(Variant(fw::Color::FromPacked(static_cast<std::uint32_t>(bits >> 32))));
    }
}

TEST(Date, PropertyFieldsRoundTrip) {
    std::mt19937 rng(99);
    for (int i = 0; i < 20000; ++i) {
        // The cast comes before the subtraction because the generator's numbers are unsigned and
        // would wrap below zero. The years run from -10000 to 10000.
        const std::int64_t year = static_cast<std::int64_t>(rng() % 20001) - 10000;
        const int month = static_cast<int>(rng() % 12) + 1;
        // Day 0 of the following month is the last day of this one. In December month + 1 is 13,
        // which the constructor carries into January of the next year.
        const int maxDay = Date(year, month + 1, 0).Day();
        const int day = static_cast<int>(rng() % static_cast<unsigned>(maxDay)) + 1;
        const int hour = static_cast<int>(rng() % 24);
        const int minute = static_cast<int>(rng() % 60);
        const int second = static_cast<int>(rng() % 60);
        const Date d(year, month, day, hour, minute, second);
        ASSERT_EQ(d.Year(), year);
        ASSERT_EQ(d.Month(), month);
        ASSERT_EQ(d.Day(), day);
        ASSERT_EQ(d.Hour(), hour);
        ASSERT_EQ(d.Minute(), minute);
        ASSERT_EQ(d.Second(), second);
        // The seconds are whole here, so SQLDateTime loses nothing and its text must give the same
        // date, for negative years as well.
        ASSERT_EQ(Date::Parse(d.SQLDateTime()), d);
        // A day lasts exactly 86400 seconds, with no daylight saving or leap seconds. On the last
        // day of a month, day + 1 is out of range and has to carry into the next month.
        ASSERT_EQ(Date(year, month, day + 1).TotalSeconds() - Date(year, month, day).TotalSeconds(), 86400.0);
    }
}

}  // namespace
