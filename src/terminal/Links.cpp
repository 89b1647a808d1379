#include "terminal/Links.h"

#include <QString>

#include <array>

namespace terminal {

namespace {

constexpr std::array<std::u32string_view, 4> kPrefixes = {U"https://", U"http://", U"ftp://", U"mailto:"};

// Characters that end a link: white space, quotes and angle brackets, which
// addresses written in text do not hold unescaped, and anything below space.
bool EndsLink(char32_t c) {
    return c <= U' ' || c == U'"' || c == U'\'' || c == U'<' || c == U'>' || c == U'`' || c == 0x7f ||
           (c >= 0x80 && c < 0xa0);
}

bool IsTrailingPunctuation(char32_t c) {
    return c == U'.' || c == U',' || c == U';' || c == U':' || c == U'!' || c == U'?';
}

// Where the prefix that a link starting at `at` begins with ends, or 0.
std::size_t PrefixAt(std::u32string_view line, std::size_t at) {
    for (const std::u32string_view prefix : kPrefixes) {
        if (line.size() - at < prefix.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < prefix.size() && same; ++i) {
            char32_t c = line[at + i];
            if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
            same = c == prefix[i];
        }
        if (same) return prefix.size();
    }
    return 0;
}

}  // namespace

bool IsOpenableLink(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")) &&
           !url.host().isEmpty();
}

std::optional<LinkSpan> LinkAt(std::u32string_view line, int col) {
    if (col < 0 || static_cast<std::size_t>(col) >= line.size() || EndsLink(line[static_cast<std::size_t>(col)])) {
        return std::nullopt;
    }
    // The run of link characters around the column, then each link that
    // starts in it, up to the column.
    std::size_t begin = static_cast<std::size_t>(col);
    while (begin > 0 && !EndsLink(line[begin - 1])) --begin;
    std::size_t end = static_cast<std::size_t>(col) + 1;
    while (end < line.size() && !EndsLink(line[end])) ++end;
    for (std::size_t start = begin; start <= static_cast<std::size_t>(col); ++start) {
        const std::size_t prefix = PrefixAt(line.substr(0, end), start);
        if (prefix == 0) continue;
        std::size_t stop = end;
        // Closing brackets belong to the link only when it opened them.
        for (bool trimmed = true; trimmed && stop > start + prefix;) {
            trimmed = false;
            const char32_t last = line[stop - 1];
            if (IsTrailingPunctuation(last)) {
                --stop;
                trimmed = true;
            } else if (last == U')' || last == U']') {
                const char32_t open = last == U')' ? U'(' : U'[';
                int depth = 0;
                for (std::size_t i = start; i < stop; ++i) depth += line[i] == open ? 1 : line[i] == last ? -1 : 0;
                if (depth < 0) {
                    --stop;
                    trimmed = true;
                }
            }
        }
        if (stop <= start + prefix || static_cast<std::size_t>(col) >= stop) return std::nullopt;
        const QUrl url(QString::fromStdU32String(std::u32string(line.substr(start, stop - start))), QUrl::StrictMode);
        if (!IsOpenableLink(url)) return std::nullopt;
        return LinkSpan{static_cast<int>(start), static_cast<int>(stop), url};
    }
    return std::nullopt;
}

}  // namespace terminal
