#include "platform/core/DisplayLabel.h"

#include <QString>

#include "platform/core/Text.h"

namespace fw {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kFirstStrongIsolate = 0x2068;
constexpr char32_t kPopDirectionalIsolate = 0x2069;

bool IsPrintableAscii(std::string_view s) {
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b >= 0x7F) return false;
    }
    return true;
}

bool OpensIsolate(char32_t c) { return c >= 0x2066 && c <= 0x2068; }  // LRI, RLI, FSI

// What `c` is shown as; 0 keeps it.
char32_t StandIn(char32_t c) {
    if (c < 0x20) return 0x2400 + c;
    if (c == 0x7F) return 0x2421;
    if (c >= 0x80 && c <= 0x9F) return kReplacement;
    if (c == 0x2028 || c == 0x2029) return 0x2424;
    return 0;
}

}  // namespace

std::string DisplayLabel(std::string_view label) {
    if (IsPrintableAscii(label)) return std::string(label);
    // Each byte that is not UTF-8 is one U+FFFD here.
    const QString text = ToQString(label);
    QString out;
    out.reserve(text.size() + 4);
    const auto append = [&](char32_t c) { out.append(QString::fromUcs4(&c, 1)); };
    append(kFirstStrongIsolate);
    int open = 0;  // isolates of the label itself still open
    for (const char32_t c : text.toUcs4()) {
        if (const char32_t shown = StandIn(c)) {
            append(shown);
        } else if (OpensIsolate(c)) {
            ++open;
            append(c);
        } else if (c == kPopDirectionalIsolate) {
            if (open == 0) continue;  // it would close the label's own isolate
            --open;
            append(c);
        } else {
            append(c);
        }
    }
    for (; open > 0; --open) append(kPopDirectionalIsolate);
    append(kPopDirectionalIsolate);
    return FromQString(out);
}

std::string DisplayCommandLine(std::string_view line) {
    if (IsPrintableAscii(line)) return std::string(line);
    std::string out;
    out.reserve(line.size() + 8);
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            out += ' ';
            ++i;
            continue;
        }
        // One word: up to the next blank outside quotes.
        const std::size_t start = i;
        bool quoted = false;
        for (; i < line.size() && (quoted || line[i] != ' '); ++i) {
            if (line[i] == '\\' && !quoted && i + 1 < line.size()) {
                ++i;
            } else if (line[i] == '\'') {
                quoted = !quoted;
            }
        }
        out += DisplayLabel(line.substr(start, i - start));
    }
    return out;
}

}  // namespace fw
