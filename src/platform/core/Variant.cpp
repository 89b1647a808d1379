/*
 * Implements a tagged value that can hold nothing, a number, an amount of money, a date, text, an
 * object, a Boolean or a colour, together with the number, Currency and Date code its conversions
 * rest on. Each As conversion switches on the type tag and reads text leniently, through Val where
 * a number is wanted, while FromString gives no value for text its parser refuses. Long text and
 * objects own a reference, so copying, moving and releasing them goes through the resource
 * functions. Dates are seconds from the start of 1904, split into calendar fields on demand.
 */
#include "platform/core/Variant.h"

#include <QDate>
#include <QTime>

#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "platform/core/Errors.h"
#include "platform/core/ParseInt.h"
#include "platform/core/Text.h"

namespace fw {

// ---------------------------------------------------------------------------
// Object

Object::~Object() = default;

std::string Object::ClassName() const { return "Object"; }

// ---------------------------------------------------------------------------
// Numbers

namespace {

// A double holds 2^63 exactly but not the largest Int64, 2^63 - 1. Range tests therefore use this
// bound, excluded at the top and included at the bottom.
constexpr double kTwo63 = 9223372036854775808.0;  // 2^63

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Drops the fraction towards zero, so 2.9 gives 2 and -2.9 gives -2. The tests come first because
// casting a NaN or an out-of-range double to an integer is undefined in C++.
std::int64_t TruncToInt64(double d) {
    if (std::isnan(d)) return 0;
    if (d >= kTwo63) return std::numeric_limits<std::int64_t>::max();
    if (d < -kTwo63) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

// Keeps 3000000000 at 2147483647 instead of wrapping it to a negative number.
std::int32_t SaturateInt32(std::int64_t v) {
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// double to float as IEEE round-to-nearest does it, without relying on the
// language for values beyond the float range.
float ToFloat(double d) {
    constexpr double kFloatMax = std::numeric_limits<float>::max();
    constexpr double kOverflow = kFloatMax + 0x1p103;  // halfway to the next power of two
    if (std::isnan(d)) return std::copysign(std::numeric_limits<float>::quiet_NaN(), static_cast<float>(std::signbit(d) ? -1 : 1));
    const double mag = std::fabs(d);
    // The largest float is 2^128 - 2^104, so the bound is 2^128 - 2^103. A value exactly on it is
    // a tie, which goes to the even neighbour and hence to infinity; that is why the test is >=
    // and not >.
    if (mag >= kOverflow) return std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(d < 0 ? -1 : 1));
    // Between the largest float and the halfway point, rounding goes back down to the largest
    // float.
    if (mag > kFloatMax) return static_cast<float>(std::copysign(kFloatMax, d));
    return static_cast<float>(d);
}

// An integer equals a floating value only when that value is exactly it.
bool IntEqualsDouble(std::int64_t i, double d) {
    if (!(d >= -kTwo63 && d < kTwo63)) return false;  // NaN, infinities, out of range
    if (d != std::trunc(d)) return false;
    // Compared as integers, because converting i to double would round it: 9007199254740993 would
    // then equal 9007199254740992.0.
    return static_cast<std::int64_t>(d) == i;
}

bool CurrencyEqualsInt(Currency c, std::int64_t i) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max() / Currency::kScale;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min() / Currency::kScale;
    // The bounds are tested before the multiplication so that it cannot overflow. An integer
    // outside them has no Currency equal to it, so false is the right answer there.
    return i >= kMin && i <= kMax && i * Currency::kScale == c.Raw();
}

// Without a precision, to_chars writes the shortest text that reads back as the same F. The value
// must therefore stay in its own type: a float 0.1 gives "0.1", but widened to double it would
// show its rounding error as extra digits.
template <class F>
std::string FormatFloating(F value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Strict reader: the whole text must be one number, with no blanks around it. The sign is taken
// off by hand because from_chars does not accept a leading '+'.
template <class F>
std::optional<F> ParseFloating(std::string_view text) {
    bool negative = false;
    std::string_view body = text;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    // from_chars would take a '-' itself, so without this test "+-5" would read as -5.
    if (body.empty() || body[0] == '+' || body[0] == '-') return std::nullopt;
    if (EqualsCI(body, "inf") || EqualsCI(body, "infinity")) {
        const F inf = std::numeric_limits<F>::infinity();
        return negative ? -inf : inf;
    }
    if (EqualsCI(body, "nan")) return std::numeric_limits<F>::quiet_NaN();
    F value{};
    const auto result = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    // Refuses leftover characters, as in "1.5x", and values out of range for F, such as "1e999",
    // which Val turns into infinity.
    if (result.ec != std::errc() || result.ptr != body.data() + body.size()) return std::nullopt;
    if (std::isnan(value) || std::isinf(value)) return std::nullopt;  // "nan(…)" and the like
    return negative ? -value : value;
}

// The range is checked on the 64-bit value before narrowing, so "3000000000" is refused as an
// Int32 rather than wrapped.
template <class I>
std::optional<I> ParseInteger(std::string_view text) {
    const std::optional<std::int64_t> value = ParseInt64(text);
    if (!value || *value < std::numeric_limits<I>::min() || *value > std::numeric_limits<I>::max()) return std::nullopt;
    return static_cast<I>(*value);
}

template <class I>
std::string FormatInteger(I value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

// Lenient reader: takes the longest number at the start of the text, after spaces and tabs, and
// ignores the rest. "  -12.5kg" gives -12.5, and text that does not start with a number gives 0.
// The scan first finds where the number ends, in i, then hands just that part to from_chars.
double Val(std::string_view text) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t start = i;
    std::size_t intDigits = 0;
    while (i < n && IsDigit(text[i])) ++i, ++intDigits;
    std::size_t fracDigits = 0;
    if (i < n && text[i] == '.') {
        std::size_t j = i + 1;
        while (j < n && IsDigit(text[j])) ++j, ++fracDigits;
        // The point counts only with a digit on at least one side, so "5." and ".5" are numbers
        // and "." is not.
        if (intDigits > 0 || fracDigits > 0) i = j;
    }
    if (intDigits == 0 && fracDigits == 0) return 0.0;
    std::int64_t exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool expNegative = false;
        if (j < n && (text[j] == '+' || text[j] == '-')) {
            expNegative = text[j] == '-';
            ++j;
        }
        std::size_t k = j;
        while (k < n && IsDigit(text[k])) {
            // Capped so that a long run of exponent digits cannot overflow. The capped figure only
            // serves the out-of-range test below; from_chars reads the exponent from the text
            // itself.
            exponent = std::min<std::int64_t>(exponent * 10 + (text[k] - '0'), 1'000'000'000);
            ++k;
        }
        // An 'e' without digits after it is not part of the number: for "3em", i stays on the 'e'
        // and the result is 3.
        if (k > j) {
            i = k;
            if (expNegative) exponent = -exponent;
        } else {
            exponent = 0;
        }
    }
    double value = 0.0;
    // The range begins after the sign, which from_chars would refuse if it were '+'; the sign is
    // applied at the end.
    const auto result = std::from_chars(text.data() + start, text.data() + i, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: find the decimal magnitude of
        // the first significant digit to tell which.
        std::int64_t magnitude = 0;
        bool found = false;
        for (std::size_t k = 0; k < intDigits && !found; ++k) {
            if (text[start + k] != '0') {
                // magnitude is the power of ten p for which the mantissa lies between 0.1 and 1
                // times 10^p: 3 for "123".
                magnitude = static_cast<std::int64_t>(intDigits - k);
                found = true;
            }
        }
        for (std::size_t k = 0; k < fracDigits && !found; ++k) {
            // The extra 1 steps over the decimal point. For "0.001" the first non-zero digit is at
            // k = 2, which gives a magnitude of -2.
            if (text[start + intDigits + 1 + k] != '0') {
                magnitude = -static_cast<std::int64_t>(k);
                found = true;
            }
        }
        // "1e400" gives 1 + 400 = 401, so infinity; "0.001e-400" gives -2 - 400 = -402, so 0.
        value = found && magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

// ---------------------------------------------------------------------------
// Currency

Currency Currency::FromInteger(std::int64_t value) {
    // Tested before multiplying, since signed overflow is undefined. An amount too large becomes
    // the greatest Currency, 922337203685477.5807, not the greatest whole one.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    if (value > kMax / kScale) return Currency(kMax);
    if (value < kMin / kScale) return Currency(kMin);
    return Currency(value * kScale);
}

// Rounds to four decimals, with halves going away from zero: 1.23456 becomes 12345.6 units, then
// 12346, which is 1.2346. Infinities and large values saturate in TruncToInt64; NaN gives the
// default amount.
Currency Currency::FromDouble(double value) {
    if (std::isnan(value)) return Currency();
    return Currency(TruncToInt64(std::round(value * kScale)));
}

std::string Currency::ToString() const {
    const bool negative = units_ < 0;
    // Negated as unsigned, because the smallest Int64 has no positive counterpart in signed
    // arithmetic.
    const std::uint64_t magnitude =
        negative ? std::uint64_t(0) - static_cast<std::uint64_t>(units_) : static_cast<std::uint64_t>(units_);
    std::string out = negative ? "-" : "";
    out += FormatInteger(magnitude / kScale);
    // Four decimals are written in every case: -12345 units split into 1 and 2345 and give
    // "-1.2345", and 50000 units give "5.0000".
    const auto fraction = static_cast<unsigned>(magnitude % kScale);
    char digits[6] = {'.', char('0' + fraction / 1000), char('0' + fraction / 100 % 10), char('0' + fraction / 10 % 10),
                      char('0' + fraction % 10), 0};
    out += digits;
    return out;
}

// Works in integers throughout, so no amount is rounded. Accepts an optional '-', at least one
// digit and, after a point, one to four more; a '+', a blank or a fifth decimal gives nullopt.
std::optional<Currency> Currency::Parse(std::string_view text) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++i;
    // The negative side reaches one unit further, so the smallest Currency can be read back from
    // its own text.
    const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : (std::uint64_t(1) << 63) - 1;
    std::uint64_t whole = 0;
    const std::size_t wholeStart = i;
    while (i < text.size() && IsDigit(text[i])) {
        whole = whole * 10 + static_cast<unsigned>(text[i] - '0');
        // Checked at each digit, which keeps both the next step and the later multiplication by
        // kScale within 64 bits.
        if (whole > limit / kScale) return std::nullopt;
        ++i;
    }
    if (i == wholeStart) return std::nullopt;
    std::uint64_t fraction = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        std::size_t digits = 0;
        while (i < text.size() && IsDigit(text[i]) && digits < 4) {
            fraction = fraction * 10 + static_cast<unsigned>(text[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0) return std::nullopt;
        // Fills up missing decimals: ".5" is read as 5 and becomes 5000 units.
        for (; digits < 4; ++digits) fraction *= 10;
    }
    if (i != text.size()) return std::nullopt;
    const std::uint64_t magnitude = whole * kScale + fraction;
    // The whole part can be at its limit and the fraction still go past it: 922337203685477.5808
    // is refused, yet accepted with a minus sign.
    if (magnitude > limit) return std::nullopt;
    if (negative) return Currency(static_cast<std::int64_t>(std::uint64_t(0) - magnitude));
    return Currency(static_cast<std::int64_t>(magnitude));
}

// ---------------------------------------------------------------------------
// Date

namespace {

constexpr std::int64_t kEpochDays = -24107;  // 1904-01-01 counted in days from 1970-01-01
constexpr std::int64_t kJulianDay1970 = 2440588;
// Small enough for the sums in WholeSeconds: this many years are about 6.3e18 seconds, below the
// Int64 limit of about 9.2e18.
constexpr std::int64_t kYearLimit = 200'000'000'000;  // beyond ±2^62 seconds either way
constexpr std::int64_t kQtYearLimit = 2'000'000'000;   // QDate's years are ints

// Rounds down where C++ division rounds towards zero. Times before the epoch need this: second -1
// belongs to day -1, and FloorMod places it at second 86399 of that day.
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

constexpr std::int64_t FloorMod(std::int64_t a, std::int64_t b) { return a - FloorDiv(a, b) * b; }

// Days from 1970-01-01 of a proleptic Gregorian date (month 1..12).
constexpr std::int64_t DaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
    // Years are counted from March, so that a leap day comes last in its year and the month
    // offsets do not depend on it. January and February belong to the year before.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    // The term with 153 gives the days before a month counted from March: 0 for March, 155 / 5 =
    // 31 for April, 308 / 5 = 61 for May.
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 1970-01-01 itself, era is 4, yoe 369 and doy 306, so the sum is 584388 + 135080 - 719468 =
    // 0.
    return era * 146097 + doe - 719468;
}

struct Civil {
    std::int64_t year;
    int month;
    int day;
};

// The inverse of DaysFromCivil, using the same years that begin in March.
constexpr Civil CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    // Takes the leap days out so that dividing by 365 gives the year within the era. On the last
    // day, 146096, this is (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would be
    // 400, a year too many.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const auto d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March: 0 to 9 are March to December, 10 and 11 are January and
    // February, for which the return below moves the year on by one.
    const auto m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

static_assert(DaysFromCivil(1904, 1, 1) == kEpochDays);
static_assert(CivilFromDays(kEpochDays).year == 1904);

constexpr bool IsLeap(std::int64_t y) { return FloorMod(y, 4) == 0 && (FloorMod(y, 100) != 0 || FloorMod(y, 400) == 0); }

// m must be 1 to 12, as it indexes the table; Date::Parse checks the month before it calls this.
constexpr int DaysInMonth(std::int64_t y, int m) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Gives stored dates their invariant: not NaN, within kMaxSeconds either way, and no negative
// zero.
double ClampSeconds(double s) {
    if (std::isnan(s)) return 0.0;
    if (s > Date::kMaxSeconds) return Date::kMaxSeconds;
    if (s < -Date::kMaxSeconds) return -Date::kMaxSeconds;
    // Whole seconds plus a fraction: the text form writes the fraction of
    // floor(s), and within the half second before the epoch s can be finer
    // than floor(s) + fraction can express. Snapping to that sum changes only
    // such values, by less than 2^-53 s, and leaves every other value as is.
    const double whole = std::floor(s);
    s = whole + (s - whole);
    return s == 0.0 ? 0.0 : s;  // no -0
}

// Whole seconds from the epoch of normalised fields; nullopt beyond the year limit.
std::optional<std::int64_t> WholeSeconds(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                                         std::int64_t minute) {
    if (year > kYearLimit || year < -kYearLimit) return std::nullopt;
    // Fields outside their usual range carry over. Month 14 of 2023 gives m0 = 13, hence month 2
    // of 2024, and month 0 is December of the year before. Days are added to the first of the
    // month, so day 0 is the last day of the preceding month.
    const std::int64_t m0 = month - 1;
    const std::int64_t y = year + FloorDiv(m0, 12);
    const std::int64_t m = FloorMod(m0, 12) + 1;
    const std::int64_t days = DaysFromCivil(y, m, 1) + (day - 1) - kEpochDays;
    return days * 86400 + hour * 3600 + minute * 60;
}

struct Fields {
    std::int64_t days1970;  // whole days from 1970-01-01
    Civil civil;
    int hour;
    int minute;
    int second;
};

Fields Split(double seconds) {
    // Floored, so that the time of day is not negative before the epoch: -1 second gives day -1
    // and 86399 seconds, which is 1903-12-31 23:59:59.
    const auto whole = static_cast<std::int64_t>(std::floor(seconds));
    const std::int64_t days = FloorDiv(whole, 86400);
    const auto ofDay = static_cast<int>(whole - days * 86400);
    return {days + kEpochDays, CivilFromDays(days + kEpochDays), ofDay / 3600, ofDay / 60 % 60, ofDay % 60};
}

// width is a minimum, and longer numbers are written in full. A minus sign would count as a digit
// here, so SQLDate writes the sign itself and passes a positive year.
void AppendPadded(std::string& out, std::int64_t value, int width) {
    const std::string digits = FormatInteger(value);
    for (int k = static_cast<int>(digits.size()); k < width; ++k) out.push_back('0');
    out += digits;
}

// Reads exactly two digits at text[i].
std::optional<int> TwoDigits(std::string_view text, std::size_t& i) {
    // i moves only when both digits are there. Expect keeps the same rule, which lets Date::Parse
    // chain these calls in one condition.
    if (i + 2 > text.size() || !IsDigit(text[i]) || !IsDigit(text[i + 1])) return std::nullopt;
    const int value = (text[i] - '0') * 10 + (text[i + 1] - '0');
    i += 2;
    return value;
}

bool Expect(std::string_view text, std::size_t& i, char c) {
    if (i >= text.size() || text[i] != c) return false;
    ++i;
    return true;
}

}  // namespace

Date Date::FromTotalSeconds(double totalSeconds) {
    Date date;
    date.seconds_ = ClampSeconds(totalSeconds);
    return date;
}

// Unlike Parse, this accepts days, hours or seconds beyond their usual range and carries them
// over.
Date::Date(std::int64_t year, int month, int day, int hour, int minute, double second) {
    const auto whole = WholeSeconds(year, month, day, hour, minute);
    if (!whole) {
        // Past the year limit there is no exact total, so the date goes to the end of the range on
        // that year's side.
        seconds_ = year > 0 ? kMaxSeconds : -kMaxSeconds;
        return;
    }
    seconds_ = ClampSeconds(static_cast<double>(*whole) + second);
}

// Holds local wall-clock time, because FromQDateTime takes the date and time fields as they are,
// without converting the zone.
Date Date::Now() { return FromQDateTime(QDateTime::currentDateTime()); }

std::int64_t Date::Year() const { return Split(seconds_).civil.year; }
int Date::Month() const { return Split(seconds_).civil.month; }
int Date::Day() const { return Split(seconds_).civil.day; }
int Date::Hour() const { return Split(seconds_).hour; }
int Date::Minute() const { return Split(seconds_).minute; }
int Date::Second() const { return Split(seconds_).second; }
// Measured from the floor, so it is never negative: at -0.25 the second is 59 and the fraction
// 0.75.
double Date::SecondFraction() const { return seconds_ - std::floor(seconds_); }

// Sunday is 1 and Saturday 7. Day 0 of 1970 gives 4 + 1 = 5, a Thursday.
int Date::DayOfWeek() const {
    // 1970-01-01 was a Thursday.
    return static_cast<int>(FloorMod(Split(seconds_).days1970 + 4, 7)) + 1;
}

int Date::DayOfYear() const {
    const Fields f = Split(seconds_);
    return static_cast<int>(f.days1970 - DaysFromCivil(f.civil.year, 1, 1)) + 1;
}

std::string Date::SQLDate() const {
    const Civil c = Split(seconds_).civil;
    std::string out;
    if (c.year < 0) out.push_back('-');
    // The sign is kept apart from the padding, so year -5 is written as "-0005".
    AppendPadded(out, c.year < 0 ? -c.year : c.year, 4);
    out.push_back('-');
    AppendPadded(out, c.month, 2);
    out.push_back('-');
    AppendPadded(out, c.day, 2);
    return out;
}

std::string Date::SQLDateTime() const {
    const Fields f = Split(seconds_);
    std::string out = SQLDate();
    out.push_back(' ');
    AppendPadded(out, f.hour, 2);
    out.push_back(':');
    AppendPadded(out, f.minute, 2);
    out.push_back(':');
    AppendPadded(out, f.second, 2);
    return out;
}

// Writes a fraction only if there is one, in a form Date::Parse can read. The search works on the
// total, not on the fraction alone: for 10.1 the stored fraction is slightly below 0.1, yet 10 +
// 0.1 gives the same double, so ".1" is enough.
std::string Date::ToString() const {
    std::string out = SQLDateTime();
    const double whole = std::floor(seconds_);
    const double fraction = seconds_ - whole;  // exact
    if (fraction == 0.0) return out;
    // Sized for the fixed form of the tiniest doubles, which have over 300 zeros after the point.
    char buffer[400];
    // The fewest decimals that give back the same total.
    for (int decimals = 1; decimals <= 20; ++decimals) {
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, fraction, std::chars_format::fixed, decimals);
        // At one decimal, 0.96 prints as "1.0", which would have to be carried into the seconds;
        // more decimals are tried instead.
        if (buffer[0] != '0') continue;  // rounded up to 1
        double back = 0.0;
        std::from_chars(buffer, r.ptr, back);
        if (whole + back == seconds_) {
            // Starts at the point, leaving out the '0' before it.
            out.append(buffer + 1, r.ptr);
            return out;
        }
    }
    // A fraction that needs more decimals than that (a tiny one): its own
    // shortest exact form.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, fraction, std::chars_format::fixed);
    out.append(buffer + 1, r.ptr);
    return out;
}

// Reads a date, optionally followed by a space or 'T' and a time that must include seconds. Fields
// must exist in the calendar: 2023-02-29 gives nullopt, where the constructor would carry it over
// to 1 March.
std::optional<Date> Date::Parse(std::string_view text) {
    std::size_t i = 0;
    const bool negative = Expect(text, i, '-');
    const std::size_t yearStart = i;
    std::int64_t year = 0;
    while (i < text.size() && IsDigit(text[i])) {
        year = year * 10 + (text[i] - '0');
        // Checked at each digit, so a long run of digits cannot overflow year.
        if (year > kYearLimit) return std::nullopt;
        ++i;
    }
    if (i - yearStart < 4) return std::nullopt;
    if (negative) year = -year;
    std::optional<int> month, day;
    // Order matters: each call reads at i and moves it on, and the first failure skips the rest.
    if (!Expect(text, i, '-') || !(month = TwoDigits(text, i)) || !Expect(text, i, '-') || !(day = TwoDigits(text, i)))
        return std::nullopt;
    if (*month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(year, *month)) return std::nullopt;
    int hour = 0, minute = 0, second = 0;
    double fraction = 0.0;
    if (i < text.size()) {
        if (text[i] != ' ' && text[i] != 'T') return std::nullopt;
        ++i;
        std::optional<int> h, m, s;
        if (!(h = TwoDigits(text, i)) || !Expect(text, i, ':') || !(m = TwoDigits(text, i)) || !Expect(text, i, ':') ||
            !(s = TwoDigits(text, i)))
            return std::nullopt;
        if (*h > 23 || *m > 59 || *s > 59) return std::nullopt;
        hour = *h;
        minute = *m;
        second = *s;
        if (i < text.size()) {
            if (text[i] != '.') return std::nullopt;
            const std::size_t dot = i++;
            while (i < text.size() && IsDigit(text[i])) ++i;
            if (i == dot + 1 || i != text.size()) return std::nullopt;
            // "0.ddd" read as a double.
            std::string digits = "0";
            // The text from dot includes the point, so ".25" becomes "0.25".
            digits.append(text.substr(dot, i - dot));
            std::from_chars(digits.data(), digits.data() + digits.size(), fraction);
        }
    }
    const auto whole = WholeSeconds(year, *month, *day, hour, minute);
    if (!whole) return std::nullopt;
    // The seconds are added as integers, before the conversion to double, so that only the
    // fraction takes part in a floating-point sum.
    const double total = static_cast<double>(*whole + second) + fraction;
    // Text beyond the range is refused here, since FromTotalSeconds would clamp it without a sign
    // to the caller.
    if (total > kMaxSeconds || total < -kMaxSeconds) return std::nullopt;
    return FromTotalSeconds(total);
}

QDateTime Date::ToQDateTime() const {
    const Fields f = Split(seconds_);
    // Returns an invalid QDateTime for years that do not fit QDate's int.
    if (f.civil.year > kQtYearLimit || f.civil.year < -kQtYearLimit) return {};
    const QDate date = QDate::fromJulianDay(f.days1970 + kJulianDay1970);
    if (!date.isValid()) return {};
    // Cuts to whole milliseconds. The cap is for fractions so near 1 that the product rounds up to
    // 1000, which QTime does not accept.
    const int msec = std::min(static_cast<int>(SecondFraction() * 1000.0), 999);
    // Marked as UTC, which has no daylight-saving gaps, so each time of day exists on each date.
    return QDateTime(date, QTime(f.hour, f.minute, f.second, msec), Qt::UTC);
}

Date Date::FromQDateTime(const QDateTime& dateTime) {
    if (!dateTime.isValid()) return Date();
    // Two shifts: from Julian days to days since 1970, then to days since 1904.
    const std::int64_t days = dateTime.date().toJulianDay() - kJulianDay1970 - kEpochDays;
    const int msec = dateTime.time().msecsSinceStartOfDay();
    return FromTotalSeconds(static_cast<double>(days * 86400 + msec / 1000) + (msec % 1000) / 1000.0);
}

// ---------------------------------------------------------------------------
// Type names

std::string_view TypeName(int code) {
    // An unknown code gives an empty view, not an error.
    switch (code) {
        case 2: return "Integer";
        case 3: return "Int64";
        case 4: return "Single";
        case 5: return "Double";
        case 6: return "Currency";
        case 7: return "Date";
        case 8: return "String";
        case 11: return "Boolean";
        case 16: return "Color";
        default: return {};
    }
}

// Searches by way of TypeName, so the two functions cannot disagree. The match is case-sensitive,
// and Nil and Object are not in the list, so no name leads to them.
std::optional<VarType> TypeFromName(std::string_view name) {
    for (const VarType t : {VarType::Int32, VarType::Int64, VarType::Single, VarType::Double, VarType::Currency,
                            VarType::Date, VarType::String, VarType::Boolean, VarType::Color}) {
        if (TypeName(t) == name) return t;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Variant storage

// A shared, immutable text: the header followed by the bytes.
struct Variant::StringRep {
    // Begins at 1, for the Variant that called Make.
    std::atomic<std::size_t> refs{1};
    std::size_t size = 0;

    // The bytes lie directly behind the header in the same allocation. They have no terminating
    // zero, so size must go with them.
    char* Data() { return reinterpret_cast<char*>(this + 1); }

    static StringRep* Make(std::string_view text) {
        void* memory = ::operator new(sizeof(StringRep) + text.size());
        auto* rep = new (memory) StringRep();
        rep->size = text.size();
        std::memcpy(rep->Data(), text.data(), text.size());
        return rep;
    }
    // Relaxed order is enough, since whoever adds a reference already holds one and the text does
    // not change.
    void AddRef() { refs.fetch_add(1, std::memory_order_relaxed); }
    void Drop() {
        // Whoever drops the last reference must see the other threads' use of the text as finished
        // before freeing it, hence acquire and release.
        if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            // Undoes Make by hand: the memory came from ::operator new and was larger than the
            // type, so a plain delete would not match it.
            this->~StringRep();
            ::operator delete(this);
        }
    }
};

// Overwrites the storage without releasing what it held, so the value must own no resource when
// this is called. aux then holds the length of inline text, or kHeapText when buf holds a pointer.
void Variant::SetText(std::string_view text) {
    rep_.type = VarType::String;
    if (text.size() <= kInline) {
        // An empty view may have a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!text.empty()) std::memcpy(rep_.buf, text.data(), text.size());
        rep_.aux = static_cast<std::uint8_t>(text.size());
    } else {
        StringRep* rep = StringRep::Make(text);
        std::memcpy(rep_.buf, &rep, sizeof rep);
        rep_.aux = kHeapText;
    }
}

// Null for inline text and for other types, so callers can use the result as the test for shared
// text.
Variant::StringRep* Variant::HeapText() const noexcept {
    if (rep_.type != VarType::String || rep_.aux != kHeapText) return nullptr;
    StringRep* rep;
    std::memcpy(&rep, rep_.buf, sizeof rep);
    return rep;
}

// Only valid while the type is Object, because the ObjectRef is built by placement new inside the
// raw buffer and does not exist otherwise.
ObjectRef& Variant::ObjectSlot() noexcept { return *std::launder(reinterpret_cast<ObjectRef*>(rep_.buf)); }

const ObjectRef& Variant::ObjectSlot() const noexcept {
    return *std::launder(reinterpret_cast<const ObjectRef*>(rep_.buf));
}

Variant::Variant(ObjectRef object) noexcept {
    // A null reference does not become an Object value; ToString relies on this when it follows
    // the slot without a test.
    if (object) {
        new (rep_.buf) ObjectRef(std::move(object));
        rep_.type = VarType::Object;
    }
}

// To be called only when other holds an object or shared text; for anything else HeapText() would
// be null here.
void Variant::CopyResourceFrom(const Variant& other) noexcept {
    if (other.rep_.type == VarType::Object) {
        new (rep_.buf) ObjectRef(other.ObjectSlot());
    } else {
        // Reads this value's own storage, so the type, aux and pointer must have been copied from
        // other beforehand. Only the count is missing then.
        HeapText()->AddRef();
    }
}

// Ends the life of the source's slot but leaves its type tag alone. The caller must change that
// tag, or the slot would be destroyed a second time.
void Variant::MoveObjectFrom(Variant& other) noexcept {
    new (rep_.buf) ObjectRef(std::move(other.ObjectSlot()));
    other.ObjectSlot().~ObjectRef();
}

// Gives up the reference but leaves the tag as it was, so the caller must store something new or
// let the value end. Scalars and inline text need no work.
void Variant::ReleaseResource() noexcept {
    if (rep_.type == VarType::Object) {
        ObjectSlot().~ObjectRef();
    } else if (StringRep* rep = HeapText()) {
        rep->Drop();
    }
}

// ---------------------------------------------------------------------------
// Variant conversions

namespace {

// Being noreturn, it can close the conversion functions below without a return statement after it.
[[noreturn]] void Mismatch(const Variant& value, std::string_view target) {
    std::string what = value.IsObject() ? "A " + value.ToString() + " object" : "The value \"" + value.ToString() + "\"";
    throw TypeMismatchException(what + " cannot be read as " + std::string(target) + ".");
}

}  // namespace

// Dates, Booleans and colours convert to numbers but do not count as numeric, so operator== finds
// True and the integer 1 different.
bool Variant::IsNumeric() const noexcept {
    switch (rep_.type) {
        case VarType::Int32:
        case VarType::Int64:
        case VarType::Single:
        case VarType::Double:
        case VarType::Currency: return true;
        default: return false;
    }
}

// Inline text is viewed inside this Variant itself, so the view is good only until the Variant
// changes, moves or ends. Other types give an empty view.
std::string_view Variant::TextView() const noexcept {
    if (rep_.type != VarType::String) return {};
    if (StringRep* rep = HeapText()) return {rep->Data(), rep->size};
    return {reinterpret_cast<const char*>(rep_.buf), rep_.aux};
}

std::string Variant::ToString() const {
    switch (rep_.type) {
        case VarType::Nil: return {};
        case VarType::Int32: return FormatInteger(Scalar<std::int32_t>());
        case VarType::Int64: return FormatInteger(Scalar<std::int64_t>());
        case VarType::Single: return FormatFloating(Scalar<float>());
        case VarType::Double: return FormatFloating(Scalar<double>());
        case VarType::Currency: return Scalar<Currency>().ToString();
        case VarType::Date: return Scalar<Date>().ToString();
        case VarType::String: return std::string(TextView());
        // An object has no text of its own, so its class name stands for it.
        case VarType::Object: return ObjectSlot()->ClassName();
        case VarType::Boolean: return Scalar<bool>() ? "True" : "False";
        case VarType::Color: return Scalar<Color>().ToString();
    }
    return {};
}

std::int64_t Variant::AsInt64() const {
    switch (rep_.type) {
        case VarType::Nil: return 0;
        case VarType::Int32: return Scalar<std::int32_t>();
        case VarType::Int64: return Scalar<std::int64_t>();
        case VarType::Single: return TruncToInt64(Scalar<float>());
        case VarType::Double: return TruncToInt64(Scalar<double>());
        case VarType::Currency: return Scalar<Currency>().ToInt64();
        case VarType::Date: return TruncToInt64(Scalar<Date>().TotalSeconds());
        // Text is read as a double and then cut: "12.9 kg" gives 12, and text without a leading
        // number gives 0 rather than an exception.
        case VarType::String: return TruncToInt64(Val(TextView()));
        case VarType::Boolean: return Scalar<bool>() ? 1 : 0;
        case VarType::Color: return Scalar<Color>().PackedSigned();
        // Objects leave the switch and reach Mismatch, which throws.
        case VarType::Object: break;
    }
    Mismatch(*this, "an integer");
}

std::int32_t Variant::AsInt32() const { return SaturateInt32(AsInt64()); }

double Variant::AsDouble() const {
    switch (rep_.type) {
        case VarType::Nil: return 0.0;
        case VarType::Int32: return Scalar<std::int32_t>();
        case VarType::Int64: return static_cast<double>(Scalar<std::int64_t>());
        case VarType::Single: return Scalar<float>();
        case VarType::Double: return Scalar<double>();
        case VarType::Currency: return Scalar<Currency>().ToDouble();
        case VarType::Date: return Scalar<Date>().TotalSeconds();
        case VarType::String: return Val(TextView());
        case VarType::Boolean: return Scalar<bool>() ? 1.0 : 0.0;
        case VarType::Color: return Scalar<Color>().PackedSigned();
        case VarType::Object: break;
    }
    Mismatch(*this, "a number");
}

float Variant::AsSingle() const {
    // A Single is returned as it is; the other types go through double and are rounded once more
    // by ToFloat.
    if (rep_.type == VarType::Single) return Scalar<float>();
    return ToFloat(AsDouble());
}

bool Variant::AsBoolean() const {
    switch (rep_.type) {
        case VarType::Nil: return false;
        case VarType::Int32: return Scalar<std::int32_t>() != 0;
        case VarType::Int64: return Scalar<std::int64_t>() != 0;
        case VarType::Single: return Scalar<float>() != 0.0f;
        case VarType::Double: return Scalar<double>() != 0.0;
        case VarType::Currency: return Scalar<Currency>().Raw() != 0;
        case VarType::Date: return Scalar<Date>().TotalSeconds() != 0.0;
        // Only the word True counts, in upper or lower case; "1" and "yes" are false.
        case VarType::String: return EqualsCI(TextView(), "True");
        case VarType::Boolean: return Scalar<bool>();
        case VarType::Color: return Scalar<Color>().Packed() != 0;
        case VarType::Object: break;
    }
    Mismatch(*this, "a Boolean");
}

Color Variant::AsColor() const {
    switch (rep_.type) {
        case VarType::Color: return Scalar<Color>();
        case VarType::String:
            if (const auto color = Color::Parse(TextView())) return *color;
            // Text that is no colour is read as a number, of which the low 32 bits are used.
            return Color::FromPacked(static_cast<std::uint32_t>(TruncToInt64(Val(TextView()))));
        case VarType::Object: Mismatch(*this, "a colour");
        // The other types go through AsInt64 and keep their low 32 bits, so -1 becomes 0xFFFFFFFF.
        default: return Color::FromPacked(static_cast<std::uint32_t>(AsInt64()));
    }
}

Currency Variant::AsCurrency() const {
    switch (rep_.type) {
        case VarType::Nil: return Currency();
        case VarType::Int32:
        case VarType::Int64:
        case VarType::Boolean:
        // Kept in integers, so a large Int64 is not rounded by a detour through double.
        case VarType::Color: return Currency::FromInteger(AsInt64());
        case VarType::Single:
        case VarType::Double:
        case VarType::Date: return Currency::FromDouble(AsDouble());
        case VarType::Currency: return Scalar<Currency>();
        case VarType::String:
            // The exact reader goes first. Text it refuses, such as "1.23456", falls back to Val
            // and is rounded to 1.2346.
            if (const auto amount = Currency::Parse(TextView())) return *amount;
            return Currency::FromDouble(Val(TextView()));
        case VarType::Object: break;
    }
    Mismatch(*this, "a currency amount");
}

Date Variant::AsDate() const {
    switch (rep_.type) {
        case VarType::Date: return Scalar<Date>();
        case VarType::Nil: return Date();
        case VarType::Int32:
        case VarType::Int64:
        case VarType::Single:
        case VarType::Double:
        // Numbers are taken as seconds from the epoch.
        case VarType::Currency: return Date::FromTotalSeconds(AsDouble());
        case VarType::String:
            if (const auto date = Date::Parse(TextView())) return *date;
            // Text that is no date throws, whereas text that is no number reads as 0 in AsDouble.
            break;
        case VarType::Boolean:
        case VarType::Color:
        case VarType::Object: break;
    }
    Mismatch(*this, "a date");
}

ObjectRef Variant::AsObjectRef() const noexcept {
    // A value that is no object gives null here, where the other conversions would throw.
    if (rep_.type != VarType::Object) return nullptr;
    return ObjectSlot();
}

// The strict counterpart of the As conversions: text that does not fit the type gives nullopt
// instead of a default or an exception. "12abc" as a Double is refused here, while AsDouble reads
// it as 12.
std::optional<Variant> Variant::FromString(std::string_view text, VarType type) {
    switch (type) {
        case VarType::Nil:
            if (text.empty()) return Variant();
            return std::nullopt;
        case VarType::Int32:
            if (const auto v = ParseInteger<std::int32_t>(text)) return Variant(*v);
            return std::nullopt;
        case VarType::Int64:
            if (const auto v = ParseInteger<std::int64_t>(text)) return Variant(*v);
            return std::nullopt;
        case VarType::Single:
            if (const auto v = ParseFloating<float>(text)) return Variant(*v);
            return std::nullopt;
        case VarType::Double:
            if (const auto v = ParseFloating<double>(text)) return Variant(*v);
            return std::nullopt;
        case VarType::Currency:
            if (const auto v = Currency::Parse(text)) return Variant(*v);
            return std::nullopt;
        case VarType::Date:
            if (const auto v = Date::Parse(text)) return Variant(*v);
            return std::nullopt;
        case VarType::String: return Variant(text);
        case VarType::Boolean:
            if (EqualsCI(text, "true")) return Variant(true);
            if (EqualsCI(text, "false")) return Variant(false);
            return std::nullopt;
        case VarType::Color:
            if (const auto v = Color::Parse(text)) return Variant(*v);
            return std::nullopt;
        case VarType::Object: return std::nullopt;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Equality

namespace {

bool IsFloating(VarType t) { return t == VarType::Single || t == VarType::Double; }

template <class F>
bool SameFloatBits(F a, F b) {
    // Two NaNs count as the same whatever their bits, although == would call them different.
    if (std::isnan(a) && std::isnan(b)) return true;
    // Comparing bytes tells 0.0 from -0.0, which == would not.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

// Loose equality: numbers compare by value across their types, so Int32 5 equals Double 5.0. It
// can be noexcept because AsInt64 and AsDouble are called only on numeric values, which do not
// throw.
bool operator==(const Variant& a, const Variant& b) noexcept {
    const VarType ta = a.rep_.type;
    const VarType tb = b.rep_.type;
    if (a.IsNumeric() && b.IsNumeric()) {
        if (a.IsInteger() && b.IsInteger()) return a.AsInt64() == b.AsInt64();
        if (ta == VarType::Currency || tb == VarType::Currency) {
            const Variant& c = ta == VarType::Currency ? a : b;
            const Variant& o = ta == VarType::Currency ? b : a;
            const Currency amount = c.Scalar<Currency>();
            if (o.rep_.type == VarType::Currency) return amount == o.Scalar<Currency>();
            // Compared in scaled units, without rounding, whereas a floating value is compared
            // with the amount as a double.
            if (o.IsInteger()) return CurrencyEqualsInt(amount, o.AsInt64());
            return amount.ToDouble() == o.AsDouble();
        }
        // Widening a Single to double is exact, so a Single 0.1 and a Double 0.1 differ: each is
        // rounded to its own precision.
        if (IsFloating(ta) && IsFloating(tb)) return a.AsDouble() == b.AsDouble();
        const Variant& i = a.IsInteger() ? a : b;
        const Variant& f = a.IsInteger() ? b : a;
        return IntEqualsDouble(i.AsInt64(), f.AsDouble());
    }
    // Past this point there is no conversion: the text "5" does not equal the number 5.
    if (ta != tb) return false;
    switch (ta) {
        case VarType::Nil: return true;
        // Ignores case, so "Yes" equals "YES"; StrictEquals compares the text exactly.
        case VarType::String: return EqualsCI(a.TextView(), b.TextView());
        case VarType::Boolean: return a.Scalar<bool>() == b.Scalar<bool>();
        case VarType::Date: return a.Scalar<Date>() == b.Scalar<Date>();
        case VarType::Color: return a.Scalar<Color>() == b.Scalar<Color>();
        case VarType::Object: return a.ObjectSlot() == b.ObjectSlot();
        default: return false;
    }
}

// Types must match before values are compared, so Int32 5 and Int64 5 differ.
bool Variant::StrictEquals(const Variant& a, const Variant& b) noexcept {
    if (a.rep_.type != b.rep_.type) return false;
    switch (a.rep_.type) {
        case VarType::Nil: return true;
        case VarType::Int32: return a.Scalar<std::int32_t>() == b.Scalar<std::int32_t>();
        case VarType::Int64: return a.Scalar<std::int64_t>() == b.Scalar<std::int64_t>();
        case VarType::Single: return SameFloatBits(a.Scalar<float>(), b.Scalar<float>());
        case VarType::Double: return SameFloatBits(a.Scalar<double>(), b.Scalar<double>());
        case VarType::Currency: return a.Scalar<Currency>() == b.Scalar<Currency>();
        case VarType::Date: return a.Scalar<Date>() == b.Scalar<Date>();
        case VarType::String: return a.TextView() == b.TextView();
        case VarType::Object: return a.ObjectSlot() == b.ObjectSlot();
        case VarType::Boolean: return a.Scalar<bool>() == b.Scalar<bool>();
        case VarType::Color: return a.Scalar<Color>() == b.Scalar<Color>();
    }
    return false;
}

}  // namespace fw
