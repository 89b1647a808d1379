#include "platform/core/DisplayLabel.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>

#include "platform/core/Text.h"

namespace fw {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kFirstStrongIsolate = 0x2068;
constexpr char32_t kPopDirectionalIsolate = 0x2069;
constexpr char32_t kEllipsis = 0x2026;

bool IsPrintableAscii(std::string_view s) {
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b >= 0x7F) return false;
    }
    return true;
}

// The bytes read of a label: enough for more characters than are shown
// (a character takes at most four bytes), ending before a whole character.
std::string_view ReadPart(std::string_view label) {
    constexpr std::size_t kReadBytes = 4 * (kDisplayLabelMostCharacters + 1) + 3;
    if (label.size() <= kReadBytes) return label;
    std::size_t end = kReadBytes;
    while (end > 0 && (static_cast<unsigned char>(label[end]) & 0xC0) == 0x80) --end;
    return label.substr(0, end);
}

// The UTF-16 length of the longest run of whole grapheme clusters at the
// start of `text` that holds at most `most` characters (code points). Only a
// boundary before the text's last character counts, as the text may be the
// beginning of a longer one whose last cluster goes on.
qsizetype ClustersWithin(const QString& text, std::size_t most) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype kept = 0;
    std::size_t characters = 0;
    qsizetype counted = 0;  // UTF-16 units counted into `characters`
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < text.size(); at = finder.toNextBoundary()) {
        for (; counted < at; ++counted) {
            if (!text[counted].isLowSurrogate()) ++characters;
        }
        if (characters > most) break;
        kept = at;
    }
    return kept;
}

bool OpensIsolate(char32_t c) { return c >= 0x2066 && c <= 0x2068; }  // LRI, RLI, FSI

// How a text is isolated: a label's own overrides and isolates reorder its
// own text (balanced inside it); a command line's value is drawn in the
// order its characters run, its invisible formatting characters shown.
enum class Bidi { Balanced, Shown };

// An invisible formatting character (general category Cf: the marks,
// embeddings, overrides and isolates of bidirectional text, the zero-width
// characters, the byte order mark, tags).
bool Formatting(char32_t c) { return QChar::category(c) == QChar::Other_Format; }

// What `c` is shown as; 0 keeps it.
char32_t StandIn(char32_t c) {
    if (c < 0x20) return 0x2400 + c;
    if (c == 0x7F) return 0x2421;
    if (c >= 0x80 && c <= 0x9F) return kReplacement;
    if (c == 0x2028 || c == 0x2029) return 0x2424;
    return 0;
}

// `label` as DisplayLabel shows it, its overrides and isolates as `bidi` says.
std::string Shown(std::string_view label, Bidi bidi) {
    const std::string_view read = ReadPart(label);
    if (read.size() <= kDisplayLabelMostCharacters && IsPrintableAscii(read)) return std::string(label);
    // Each byte that is not UTF-8 is one U+FFFD here.
    QString text = ToQString(read);
    const auto characters = static_cast<std::size_t>(
        text.size() - std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isLowSurrogate(); }));
    const bool cut = read.size() < label.size() || characters > kDisplayLabelMostCharacters;
    if (cut) text.truncate(ClustersWithin(text, kDisplayLabelMostCharacters));
    QString out;
    out.reserve(text.size() + 5);
    const auto append = [&](char32_t c) { out.append(QString::fromUcs4(&c, 1)); };
    append(kFirstStrongIsolate);
    int open = 0;  // isolates of the label itself still open
    for (const char32_t c : text.toUcs4()) {
        if (const char32_t shown = StandIn(c)) {
            append(shown);
        } else if (bidi == Bidi::Shown && Formatting(c)) {
            append(kReplacement);  // seen, so it neither hides nor reorders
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
    if (cut) append(kEllipsis);
    append(kPopDirectionalIsolate);
    return FromQString(out);
}

// One word of a command line: the values in it, which the builders join with
// ":" and "@" (outside quotes: a value holding anything but plain characters
// is quoted, so such a mark inside a value is quoted too), each shown
// isolated with its invisible formatting characters shown; the marks
// between them as they are.
void AppendWord(std::string& out, std::string_view word) {
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= word.size(); ++i) {
        const bool end = i == word.size();
        if (!end && word[i] == '\\' && !quoted && i + 1 < word.size()) {
            ++i;
            continue;
        }
        if (!end && word[i] == '\'') quoted = !quoted;
        if (end || (!quoted && (word[i] == ':' || word[i] == '@'))) {
            out += Shown(word.substr(start, i - start), Bidi::Shown);
            if (!end) out += word[i];
            start = i + 1;
        }
    }
}

}  // namespace

std::string DisplayLabel(std::string_view label) { return Shown(label, Bidi::Balanced); }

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
        AppendWord(out, line.substr(start, i - start));
    }
    return out;
}

}  // namespace fw
