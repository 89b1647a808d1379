/*
 * Turns a double into cell text, either by a number pattern or as a short date in the current
 * locale. A pattern is cut into sections, the value's sign picks one, and that section is read
 * into tokens. The value is then scaled, rounded to a fixed number of decimals, and its digits are
 * laid into the tokens' placeholders. Rounding happens before any layout, so padding, grouping and
 * the sign all work on the digits that will be shown. No state is kept between calls.
 */
#include "grid/store/NumberFormat.h"

#include <QDate>
#include <QLocale>

#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/core/Text.h"
#include "platform/core/Variant.h"

namespace ZarvoDataView::Internal {

namespace {

struct Section {
    std::string text;
};

// Splits at ";" outside escapes.
std::vector<std::string> SplitSections(std::string_view pattern) {
    // Starting with one section means the result is never empty, so sections[0] exists even for a
    // pattern such as ";".
    std::vector<std::string> sections(1);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\' && i + 1 < pattern.size()) {
            // The backslash stays in the section, because FormatSection reads the escape again;
            // dropping it here would turn an escaped "0" into a digit placeholder.
            sections.back() += c;
            sections.back() += pattern[++i];
        } else if (c == ';') {
            sections.emplace_back();
        } else {
            sections.back() += c;
        }
    }
    return sections;
}

// The decimal digits of |value| rounded to `decimals` places: integer digits
// (no leading zeros, "" for 0) and exactly `decimals` fraction digits.
void Digits(double value, int decimals, std::string& integer, std::string& fraction) {
    // The largest double has 309 integer digits, which leaves room for the point, 89 decimals and
    // the terminator.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::fabs(value));
    std::string text(buffer);
    const std::size_t dot = text.find('.');
    integer = dot == std::string::npos ? text : text.substr(0, dot);
    fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    std::size_t lead = 0;
    while (lead < integer.size() && integer[lead] == '0') ++lead;
    integer.erase(0, lead);
}

// Works on the magnitude of the value; the sign comes back only at the end, and only when
// writeSign is set. A caller using an explicit negative section passes false, since that section
// carries its own marking.
std::string FormatSection(double value, const std::string& pattern, bool writeSign) {
    // Read the section's layout.
    bool grouping = false;
    bool percent = false;
    bool seenDot = false;
    bool scientific = false;
    std::string expSign;
    char expChar = 'E';
    int expDigits = 0;
    int intPlaces = 0, intZeros = 0, fracPlaces = 0, fracZeros = 0;
    // Tokens: 'd' digit placeholder (with its char), 'l' literal, '.', 'e' exponent.
    struct Token {
        char kind;
        std::string text;
    };
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\') {
            if (i + 1 < pattern.size()) tokens.push_back({'l', std::string(1, pattern[++i])});
        } else if (c == '0' || c == '#') {
            tokens.push_back({'d', std::string(1, c)});
            if (seenDot) {
                ++fracPlaces;
                // Holds the position of the last "0", not a count of zeros: "0.##0" requires three
                // fraction digits.
                if (c == '0') fracZeros = fracPlaces;
            } else {
                ++intPlaces;
                if (c == '0') ++intZeros;
            }
        } else if (c == '.' && !seenDot && !scientific) {
            seenDot = true;
            tokens.push_back({'.', "."});
        } else if (c == ',' && !seenDot) {
            // Sets a flag and leaves no token, so a comma's position has no effect; after the
            // point a comma is a literal.
            grouping = true;
        } else if ((c == 'E' || c == 'e') && !scientific && i + 1 < pattern.size() &&
                   (pattern[i + 1] == '+' || pattern[i + 1] == '-') && i + 2 < pattern.size() &&
                   pattern[i + 2] == '0') {
            scientific = true;
            expChar = c;
            expSign = pattern[i + 1];
            i += 2;
            while (i < pattern.size() && pattern[i] == '0') {
                ++expDigits;
                ++i;
            }
            // The loop stopped one past the last "0"; stepping back lets the outer loop's
            // increment land on the next unread character.
            --i;
            tokens.push_back({'e', ""});
        } else {
            if (c == '%') percent = true;
            tokens.push_back({'l', std::string(1, c)});
        }
    }

    double v = std::fabs(value);
    if (percent) v *= 100.0;
    int exponent = 0;
    // Zero is kept out because its logarithm is minus infinity, which has no int value; it is
    // shown with exponent 0.
    if (scientific && v != 0.0 && std::isfinite(v)) {
        // The integer placeholders set how many digits stand before the point: 12345 gives
        // exponent 4 in "0.00E+00", shown as 1.23E+04.
        const int lead = intPlaces > 0 ? intPlaces : 1;
        exponent = static_cast<int>(std::floor(std::log10(v))) - (lead - 1);
        v /= std::pow(10.0, exponent);
        // Rounding can carry into one more integer digit.
        std::string i1, f1;
        // A trial rounding: 9.999 in "0.00E+0" becomes 10.00, one digit too many, so the value
        // drops to 0.9999 and the exponent rises to 1, giving 1.00E+1.
        Digits(v, fracPlaces, i1, f1);
        if (static_cast<int>(i1.size()) > lead) {
            v /= 10.0;
            ++exponent;
        }
    }
    std::string intDigits, fracDigits;
    if (!std::isfinite(v)) {
        intDigits = std::isnan(v) ? "NAN" : "INF";
    } else {
        Digits(v, fracPlaces, intDigits, fracDigits);
    }
    // Optional fraction digits: drop trailing zeros down to the required ones.
    while (static_cast<int>(fracDigits.size()) > fracZeros && !fracDigits.empty() && fracDigits.back() == '0') {
        fracDigits.pop_back();
    }
    while (static_cast<int>(intDigits.size()) < intZeros) intDigits.insert(intDigits.begin(), '0');
    // Grouping follows the zero padding, so padded zeros are grouped too: 5 in "0,000" becomes
    // 0,005.
    if (grouping && std::isfinite(v)) {
        std::string grouped;
        const int n = static_cast<int>(intDigits.size());
        for (int k = 0; k < n; ++k) {
            if (k > 0 && (n - k) % 3 == 0) grouped += ',';
            grouped += intDigits[static_cast<std::size_t>(k)];
        }
        intDigits = grouped;
    }

    // Lay the digits into the placeholders: the integer digits right to left
    // (the leftmost placeholder takes what is left), the fraction left to right.
    std::vector<std::string> out(tokens.size());
    std::size_t firstInt = tokens.size();
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        if (tokens[t].kind == '.' || tokens[t].kind == 'e') break;
        if (tokens[t].kind == 'd') {
            firstInt = t;
            break;
        }
    }
    std::size_t endInt = tokens.size();
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        if (tokens[t].kind == '.' || tokens[t].kind == 'e') {
            endInt = t;
            break;
        }
    }
    // Each placeholder takes one character, so literals between them keep their places: 5551234567
    // in "(###) ###-####" gives (555) 123-4567. Grouping commas are taken like digits: for 1234567
    // in "#,##0" the right three placeholders take 5, 6 and 7 and the leftmost takes "1,234,".
    std::string remaining = intDigits;
    for (std::size_t t = endInt; t-- > 0;) {
        if (tokens[t].kind != 'd') continue;
        if (t == firstInt) {
            out[t] = remaining;
            remaining.clear();
        } else if (!remaining.empty()) {
            out[t] = remaining.substr(remaining.size() - 1);
            remaining.pop_back();
        }
    }
    if (firstInt == tokens.size() && !remaining.empty()) {
        // No integer placeholder: the integer digits go before the point.
        if (endInt < tokens.size()) out[endInt] = remaining;
        remaining.clear();
    }
    std::size_t fracPos = 0;
    bool afterExp = false;
    for (std::size_t t = endInt; t < tokens.size(); ++t) {
        if (tokens[t].kind == 'e') afterExp = true;
        if (tokens[t].kind == 'd' && !afterExp) {
            // Once the trimmed fraction runs out, the remaining placeholders stay blank while
            // literals after them are still written.
            if (fracPos < fracDigits.size()) out[t] = fracDigits.substr(fracPos, 1);
            ++fracPos;
        }
    }
    std::string result;
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        switch (tokens[t].kind) {
            case 'd': result += out[t]; break;
            case 'l': result += tokens[t].text; break;
            case '.': result += out[t] + "."; break;
            case 'e': {
                std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
                while (static_cast<int>(digits.size()) < expDigits) digits.insert(digits.begin(), '0');
                result += expChar;
                // With "E+" a sign is written either way; with "E-" only a negative exponent shows
                // one.
                if (exponent < 0) {
                    result += '-';
                } else if (expSign == "+") {
                    result += '+';
                }
                result += digits;
                break;
            }
            default: break;
        }
    }
    // A value that rounds to zero loses its minus: -0.001 in "0.00" gives 0.00. Otherwise the
    // minus goes before leading literals too, as in -$5 for "$0".
    bool allZero = true;
    for (char c : intDigits + fracDigits) {
        if (c >= '1' && c <= '9') allZero = false;
    }
    if (writeSign && value < 0 && !allZero) result.insert(result.begin(), '-');
    return result;
}

}  // namespace

std::string FormatNumber(double value, std::string_view pattern) {
    if (pattern.empty()) return fw::Variant(value).ToString();
    const std::vector<std::string> sections = SplitSections(pattern);
    if (std::isnan(value)) return FormatSection(value, sections[0], false);
    // The choice rests on the unrounded value, so -0.4 in "0;(0);zero" gives (0), not zero. An
    // empty section falls back to the first one, which then writes the minus itself.
    if (value < 0 && sections.size() >= 2 && !sections[1].empty()) return FormatSection(value, sections[1], false);
    if (value == 0 && sections.size() >= 3 && !sections[2].empty()) return FormatSection(value, sections[2], false);
    return FormatSection(value, sections[0], true);
}

// A moment that has no valid QDateTime falls back to the SQL form of the date, so that case does
// not follow the locale.
std::string ShortDateText(double seconds) {
    const fw::Date date = fw::Date::FromTotalSeconds(seconds);
    const QDateTime dateTime = date.ToQDateTime();
    if (!dateTime.isValid()) return date.SQLDate();
    return fw::FromQString(QLocale().toString(dateTime.date(), QLocale::ShortFormat));
}

}  // namespace ZarvoDataView::Internal
