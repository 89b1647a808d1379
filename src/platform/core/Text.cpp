/*
 * Implements character-based, case-insensitive text operations on UTF-8 by decoding one code point
 * at a time. DecodeAt sets what counts as a character, and the counting, slicing, comparing,
 * searching and hashing code relies on it for non-ASCII bytes, so that positions agree between
 * them. FoldCp supplies the case rule: comparisons walk two texts in step, while searches fold
 * whole texts into arrays first. ASCII shortcuts must give the same results as the general paths.
 * No state is kept between calls.
 */
#include "platform/core/Text.h"

#include <QChar>

#include <algorithm>
#include <vector>

namespace fw {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
    char32_t cp;
    std::size_t len;  // bytes taken, at least 1
};

inline bool IsCont(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes the character at s[i] (i < s.size()). A byte that does not begin a
// well-formed sequence is one character, U+FFFD.
inline Decoded DecodeAt(std::string_view s, std::size_t i) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
    const std::size_t n = s.size() - i;
    const unsigned char b0 = p[0];
    if (b0 < 0x80) return {b0, 1};
    // Lead bytes C0 and C1 are left out because they could only begin overlong forms of ASCII.
    // Example: C3 84 gives (3 << 6) | 4 = 0xC4, "Ä".
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (n >= 2 && IsCont(p[1])) return {char32_t((b0 & 0x1F) << 6 | (p[1] & 0x3F)), 2};
        return {kReplacement, 1};
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        // A truncated sequence consumes just its lead byte, so the bytes after it are decoded on
        // their own: a text ending in E2 82 yields two replacement characters.
        if (n < 3) return {kReplacement, 1};
        const unsigned char b1 = p[1];
        // The second byte's range is narrowed for two leads: after E0, values below A0 would be
        // overlong, and after ED, values above 9F would encode surrogates (U+D800 to U+DFFF).
        const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
        if (b1 < lo || b1 > hi || !IsCont(p[2])) return {kReplacement, 1};
        return {char32_t((b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (p[2] & 0x3F)), 3};
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (n < 4) return {kReplacement, 1};
        const unsigned char b1 = p[1];
        // After F0, a second byte below 90 would be overlong; after F4, one above 8F would exceed
        // U+10FFFF.
        const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
        if (b1 < lo || b1 > hi || !IsCont(p[2]) || !IsCont(p[3])) return {kReplacement, 1};
        return {char32_t((b0 & 0x07) << 18 | (b1 & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F)), 4};
    }
    return {kReplacement, 1};
}

inline char32_t AsciiLower(char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

inline char32_t FoldCp(char32_t c) { return c < 0x80 ? AsciiLower(c) : QChar::toCaseFolded(c); }

bool IsAscii(std::string_view s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

std::string AsciiLowerCopy(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

// Folded code points of `s`; with `offsets`, the byte offset where each one
// begins, plus s.size() at the end.
std::vector<char32_t> FoldedCodePoints(std::string_view s, std::vector<std::size_t>* offsets) {
    std::vector<char32_t> out;
    // Each code point takes at least one byte, so the byte count is an upper bound and the vector
    // never has to grow.
    out.reserve(s.size());
    if (offsets != nullptr) offsets->reserve(s.size() + 1);
    for (std::size_t i = 0; i < s.size();) {
        const Decoded d = DecodeAt(s, i);
        out.push_back(FoldCp(d.cp));
        if (offsets != nullptr) offsets->push_back(i);
        i += d.len;
    }
    // The closing entry lets a caller look up the end of a match that reaches the end of the text.
    if (offsets != nullptr) offsets->push_back(s.size());
    return out;
}

// Walks a from byte i and b from byte j together, advancing both, and returns
// the sign of the first difference of folded code points; 0 when either side
// ends first (the caller looks at i and j to see which).
int WalkFolded(std::string_view a, std::string_view b, std::size_t& i, std::size_t& j) noexcept {
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if (ca < 0x80 && cb < 0x80) {
            const char32_t la = AsciiLower(ca);
            const char32_t lb = AsciiLower(cb);
            if (la != lb) return la < lb ? -1 : 1;
            ++i;
            ++j;
            continue;
        }
        // The two sides advance by their own lengths, as characters that fold alike may differ in
        // size: the Kelvin sign takes three bytes and matches the one-byte "k".
        const Decoded da = DecodeAt(a, i);
        const Decoded db = DecodeAt(b, j);
        const char32_t fa = FoldCp(da.cp);
        const char32_t fb = FoldCp(db.cp);
        if (fa != fb) return fa < fb ? -1 : 1;
        i += da.len;
        j += db.len;
    }
    return 0;
}

void AppendCodePoint(QString& out, char32_t cp) {
    // Code points beyond 16 bits need a surrogate pair: U+1F600 becomes D83D DE00.
    if (cp > 0xFFFF) {
        out.append(QChar(QChar::highSurrogate(cp)));
        out.append(QChar(QChar::lowSurrogate(cp)));
    } else {
        out.append(QChar(static_cast<char16_t>(cp)));
    }
}

}  // namespace

std::string Fold(std::string_view s) {
    if (IsAscii(s)) return AsciiLowerCopy(s);
    return ToQString(s).toCaseFolded().toStdString();
}

bool EqualsCI(std::string_view a, std::string_view b) noexcept {
    std::size_t i = 0;
    std::size_t j = 0;
    if (WalkFolded(a, b, i, j) != 0) return false;
    return i == a.size() && j == b.size();
}

int CompareCI(std::string_view a, std::string_view b) noexcept {
    std::size_t i = 0;
    std::size_t j = 0;
    if (const int r = WalkFolded(a, b, i, j); r != 0) return r;
    const bool aDone = i == a.size();
    const bool bDone = j == b.size();
    if (aDone && bDone) return 0;
    // The walk found no difference and just one side has ended, so that side is a prefix of the
    // other and sorts first.
    return aDone ? -1 : 1;
}

bool StartsWithCI(std::string_view s, std::string_view piece) noexcept {
    std::size_t i = 0;
    std::size_t j = 0;
    if (WalkFolded(s, piece, i, j) != 0) return false;
    // A zero from the walk may also mean that s ran out first, hence the check that piece was used
    // up.
    return j == piece.size();
}

bool EndsWithCI(std::string_view s, std::string_view piece) noexcept {
    // The tail is measured in characters, not bytes, because matching texts may differ in byte
    // length.
    const std::int64_t n = Length(piece);
    const std::int64_t total = Length(s);
    if (n > total) return false;
    return EqualsCI(s.substr(ByteOffset(s, total - n)), piece);
}

std::int64_t FindCI(std::string_view haystack, std::string_view needle, std::int64_t startChar) {
    startChar = std::max<std::int64_t>(startChar, 0);
    // In pure ASCII a byte offset is also a character index, so the result of find needs no
    // conversion. The haystack alone being ASCII is not enough: a needle holding the Kelvin sign
    // can still match "k".
    if (IsAscii(haystack) && IsAscii(needle)) {
        if (static_cast<std::uint64_t>(startChar) > haystack.size()) return -1;
        const std::string h = AsciiLowerCopy(haystack);
        const std::string n = AsciiLowerCopy(needle);
        const std::size_t at = h.find(n, static_cast<std::size_t>(startChar));
        return at == std::string::npos ? -1 : static_cast<std::int64_t>(at);
    }
    const std::vector<char32_t> h = FoldedCodePoints(haystack, nullptr);
    const std::vector<char32_t> n = FoldedCodePoints(needle, nullptr);
    if (static_cast<std::uint64_t>(startChar) > h.size()) return -1;
    const auto it = std::search(h.begin() + startChar, h.end(), n.begin(), n.end());
    // With an empty needle, std::search returns its starting point, which is h.end() when
    // startChar equals the length; that is a match, not a failure.
    if (it == h.end() && !n.empty()) return -1;
    return it - h.begin();
}

std::string ReplaceAllCI(std::string_view s, std::string_view from, std::string_view to) {
    // An empty pattern would match at the same position forever in the loops below.
    if (from.empty()) return std::string(s);
    std::string out;
    out.reserve(s.size());
    if (IsAscii(s) && IsAscii(from)) {
        const std::string h = AsciiLowerCopy(s);
        const std::string n = AsciiLowerCopy(from);
        std::size_t pos = 0;
        for (;;) {
            const std::size_t at = h.find(n, pos);
            if (at == std::string::npos) break;
            out.append(s.substr(pos, at - pos));
            out.append(to);
            // The search resumes after the match in the source text, so inserted replacements are
            // never searched themselves.
            pos = at + n.size();
        }
        out.append(s.substr(pos));
        return out;
    }
    std::vector<std::size_t> offsets;
    const std::vector<char32_t> h = FoldedCodePoints(s, &offsets);
    const std::vector<char32_t> n = FoldedCodePoints(from, nullptr);
    std::size_t copied = 0;  // byte offset in s up to which the output is written
    auto it = h.begin();
    for (;;) {
        it = std::search(it, h.end(), n.begin(), n.end());
        if (it == h.end()) break;
        const auto first = static_cast<std::size_t>(it - h.begin());
        out.append(s.substr(copied, offsets[first] - copied));
        out.append(to);
        // Offsets turn the match back into source bytes. For "aÄb" with pattern "ä", offsets are
        // 0, 1, 3, 4 and first is 1: byte 0 is copied, `to` is appended, and copying resumes at
        // byte 3.
        copied = offsets[first + n.size()];
        it += static_cast<std::ptrdiff_t>(n.size());
    }
    out.append(s.substr(copied));
    return out;
}

std::int64_t Length(std::string_view s) noexcept {
    std::int64_t count = 0;
    for (std::size_t i = 0; i < s.size(); ++count) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
        } else {
            i += DecodeAt(s, i).len;
        }
    }
    return count;
}

std::size_t ByteOffset(std::string_view s, std::int64_t charIndex) noexcept {
    std::size_t i = 0;
    // A negative index never enters the loop and gives 0; one past the end stops at s.size().
    for (std::int64_t k = 0; k < charIndex && i < s.size(); ++k) {
        i += static_cast<unsigned char>(s[i]) < 0x80 ? 1 : DecodeAt(s, i).len;
    }
    return i;
}

std::string Mid(std::string_view s, std::int64_t start, std::int64_t count) {
    const std::size_t from = ByteOffset(s, std::max<std::int64_t>(start, 0));
    const std::string_view rest = s.substr(from);
    if (count < 0) return std::string(rest);
    // The count is applied to the remainder, so start + count is never computed and a huge count
    // cannot overflow.
    return std::string(rest.substr(0, ByteOffset(rest, count)));
}

std::string Left(std::string_view s, std::int64_t count) {
    if (count <= 0) return {};
    return std::string(s.substr(0, ByteOffset(s, count)));
}

std::string Right(std::string_view s, std::int64_t count) {
    if (count <= 0) return {};
    const std::int64_t total = Length(s);
    // Also covers the empty text, and keeps total - count positive below.
    if (count >= total) return std::string(s);
    return std::string(s.substr(ByteOffset(s, total - count)));
}

bool IsValidUtf8(std::string_view s) noexcept {
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        const Decoded d = DecodeAt(s, i);
        // The length tells a decoding failure from a genuine U+FFFD in the text, which is well
        // formed and takes three bytes.
        if (d.cp == kReplacement && d.len == 1) return false;
        i += d.len;
    }
    return true;
}

QString ToQString(std::string_view s) {
    // Malformed text is decoded by hand, because the number of replacement characters must match
    // what Length counts: one per invalid byte.
    if (IsValidUtf8(s)) return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    QString out;
    out.reserve(static_cast<qsizetype>(s.size()));
    for (std::size_t i = 0; i < s.size();) {
        const Decoded d = DecodeAt(s, i);
        AppendCodePoint(out, d.cp);
        i += d.len;
    }
    return out;
}

std::string FromQString(const QString& s) { return s.toStdString(); }

std::int64_t Utf16ToCharIndex(const QString& s, qsizetype utf16Pos) {
    const qsizetype pos = std::clamp<qsizetype>(utf16Pos, 0, s.size());
    std::int64_t count = 0;
    for (qsizetype i = 0; i < pos; ++i) {
        const bool secondHalf = i > 0 && s[i].isLowSurrogate() && s[i - 1].isHighSurrogate();
        if (!secondHalf) ++count;
    }
    // A position between the halves has already counted its pair, so one is taken off. With "a", a
    // pair, then "b", position 2 counts 2 and returns 1, the pair's index; position 3 returns 2,
    // the index of "b".
    if (pos > 0 && pos < s.size() && s[pos].isLowSurrogate() && s[pos - 1].isHighSurrogate()) --count;
    return count;
}

qsizetype CharToUtf16Index(const QString& s, std::int64_t charIndex) {
    qsizetype pos = 0;
    for (std::int64_t k = 0; k < charIndex && pos < s.size(); ++k) {
        // An unpaired surrogate counts as one character, as it does in Utf16ToCharIndex.
        const bool pair = s[pos].isHighSurrogate() && pos + 1 < s.size() && s[pos + 1].isLowSurrogate();
        pos += pair ? 2 : 1;
    }
    return pos;
}

// Hashes folded code points rather than bytes, so texts equal under EqualsCI get equal hashes even
// when their encodings differ in length. A change to folding or decoding must reach both.
std::size_t CIHash::operator()(std::string_view s) const noexcept {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp;
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            cp = AsciiLower(c);
            ++i;
        } else {
            const Decoded d = DecodeAt(s, i);
            cp = FoldCp(d.cp);
            i += d.len;
        }
        h = (h ^ cp) * 0x100000001b3ULL;
    }
    // The final shifts and multiplication carry high bits into the low ones, which hash tables
    // often use to pick a bucket.
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 32;
    return static_cast<std::size_t>(h);
}

}  // namespace fw
