/*
 * Finds the one span in which two UTF-8 texts differ and can put the earlier text back from it.
 * GetTextDifference measures the shared start in bytes with GetChangeStart, then the shared end of
 * what remains with GetChangeEnd, and moves both to character borders before counting in
 * characters. SetStringByDictionary is the way back: given the resulting record and the current
 * text, it rebuilds the previous one.
 */
#include "undo/TextDifference.h"

#include <algorithm>
#include <string>

#include "platform/core/Text.h"

namespace MorvaneInternals {

namespace {

// UTF-8 continuation bytes have 10 as their top two bits: 0xA9 masked with 0xC0 gives 0x80. The
// cast keeps the test independent of whether char is signed.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Whether byte offset `at` of `s` falls inside a character (on a continuation
// byte of a sequence that began before it).
bool InsideCharacter(std::string_view s, std::size_t at) {
    return at > 0 && at < s.size() && IsContinuation(s[at]);
}

}  // namespace

std::int64_t GetChangeStart(Block a, Block b) {
    if (!a || !b) return -1;
    std::string_view x = *a, y = *b;
    std::size_t n = std::min(x.size(), y.size());
    if (x == y) return -1;
    if (x.empty() || y.empty() || x.front() != y.front()) return 0;
    if (x.size() != y.size()) {
        // The shorter text is the whole beginning of the longer: "ab" and "abc" give 2.
        if (x.substr(0, n) == y.substr(0, n)) return static_cast<std::int64_t>(n);
        // For "aba" and "acaba" this gives 0 although the first byte is shared. The end search
        // then finds all 3 bytes of "aba", so the span is the leading "ac".
        if (x.substr(x.size() - n) == y.substr(y.size() - n)) return 0;
    }
    // Halving: the first n bytes differ somewhere, and n >= 2.
    std::string_view wx = x.substr(0, n), wy = y.substr(0, n);
    std::size_t w = n;
    std::int64_t c = 0;
    // An odd first byte can be dropped untested, as the front bytes were found equal above.
    if (w % 2 == 1) {
        w -= 1;
        wx = wx.substr(1, w);
        wy = wy.substr(1, w);
        c = 1;
    }
    // On each pass the first c bytes are known to be equal and the windows, which begin at c,
    // still differ somewhere. For "abcdef" and "abcxef" the halves "abc" match, so c becomes 3,
    // and then "d" against "x" ends the search with 3.
    while (true) {
        if (w % 2 == 1) {
            w -= 1;
            if (wx.front() != wy.front()) return c;
            wx = wx.substr(1);
            wy = wy.substr(1);
            c += 1;
        }
        w /= 2;
        if (w < 1) return c;
        if (wx.substr(0, w) == wy.substr(0, w)) {
            wx = wx.substr(w, w);
            wy = wy.substr(w, w);
            c += static_cast<std::int64_t>(w);
        } else {
            // The first difference lies in the front half, so the back half is dropped and c stays
            // as it is.
            wx = wx.substr(0, w);
            wy = wy.substr(0, w);
        }
    }
}

// The mirror image of GetChangeStart: windows are kept at the end of the texts, and c counts equal
// bytes from the back.
std::int64_t GetChangeEnd(Block a, Block b) {
    if (!a || !b) return 0;
    std::string_view x = *a, y = *b;
    std::size_t n = std::min(x.size(), y.size());
    if (x == y) return -1;
    if (x.empty() || y.empty() || x.back() != y.back()) return 0;
    if (x.size() != y.size()) {
        if (x.substr(0, n) == y.substr(0, n)) return 0;
        if (x.substr(x.size() - n) == y.substr(y.size() - n)) return static_cast<std::int64_t>(n);
    }
    std::string_view wx = x.substr(x.size() - n), wy = y.substr(y.size() - n);
    std::size_t w = n;
    std::int64_t c = 0;
    if (w % 2 == 1) {
        w -= 1;
        wx = wx.substr(0, w);
        wy = wy.substr(0, w);
        c = 1;
    }
    while (true) {
        if (w % 2 == 1) {
            w -= 1;
            if (wx.back() != wy.back()) return c;
            wx = wx.substr(0, wx.size() - 1);
            wy = wy.substr(0, wy.size() - 1);
            c += 1;
        }
        w /= 2;
        if (w < 1) return c;
        if (wx.substr(wx.size() - w) == wy.substr(wy.size() - w)) {
            // The last w bytes match, so the search goes on in the w bytes just before them.
            wx = wx.substr(wx.size() - 2 * w, w);
            wy = wy.substr(wy.size() - 2 * w, w);
            c += static_cast<std::int64_t>(w);
        } else {
            wx = wx.substr(wx.size() - w);
            wy = wy.substr(wy.size() - w);
        }
    }
}

fw::DictionaryRef GetTextDifference(std::string_view previous, std::string_view current) {
    auto d = std::make_shared<fw::Dictionary>();
    if (previous.empty() && !current.empty()) {
        d->Set("ChangeStart", std::int64_t{0});
        d->Set("ChangeText", fw::Variant());
        d->Set("ChangeLength", fw::Length(current));
        return d;
    }
    if (current.empty() && !previous.empty()) {
        d->Set("ChangeStart", std::int64_t{0});
        d->Set("ChangeText", std::string(previous));
        d->Set("ChangeLength", std::int64_t{0});
        return d;
    }
    // Two empty texts pass both tests above and end here with -1, as any equal texts do, so
    // callers get nil.
    const std::int64_t start = GetChangeStart(previous, current);
    if (start == -1) return nullptr;
    std::size_t f = static_cast<std::size_t>(start);
    // The common beginning ends on a whole character of both texts.
    while (f > 0 && (InsideCharacter(previous, f) || InsideCharacter(current, f))) --f;
    // Searching only behind f keeps f + e within both lengths, so the subtractions below cannot
    // wrap around.
    std::int64_t end = GetChangeEnd(previous.substr(f), current.substr(f));
    std::size_t e = static_cast<std::size_t>(std::max<std::int64_t>(end, 0));
    // So does the common end (it begins on a character's first byte).
    while (e > 0 && (InsideCharacter(previous, previous.size() - e) || InsideCharacter(current, current.size() - e))) {
        --e;
    }
    const std::size_t p = previous.size(), c = current.size();
    if (f + e < p) {
        d->Set("ChangeText", std::string(previous.substr(f, p - f - e)));
    } else {
        d->Set("ChangeText", fw::Variant());
    }
    d->Set("ChangeStart", f >= 1 ? fw::Length(previous.substr(0, f)) : std::int64_t{0});
    d->Set("ChangeLength", c > f + e ? fw::Length(current.substr(f, c - f - e)) : std::int64_t{0});
    return d;
}

std::string SetStringByDictionary(const fw::DictionaryRef& record, std::string_view text) {
    // A ChangeText that is present but nil is valid and means that nothing is put back; only a
    // missing key makes the record unusable.
    if (record == nullptr || !record->HasKey("ChangeStart") || !record->HasKey("ChangeLength") ||
        !record->HasKey("ChangeText")) {
        return std::string(text);
    }
    const std::int64_t start = std::max<std::int64_t>(0, record->Value("ChangeStart").AsInt64());
    const std::int64_t length = std::max<std::int64_t>(0, record->Value("ChangeLength").AsInt64());
    const fw::Variant replacement = record->Value("ChangeText");
    std::string out = fw::Left(text, start);
    if (!replacement.IsNil()) out += replacement.ToString();
    // With "hello brave world", start 6, length 6 and a nil text, this joins "hello " and "world".
    out += fw::Mid(text, start + length);
    return out;
}

}  // namespace MorvaneInternals
