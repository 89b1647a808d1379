#include "terminal/CharWidths.h"

#include <cstring>
#include <cwchar>

#include <langinfo.h>
#include <locale.h>

namespace terminal {

namespace {

// The C library's UTF-8 locale: C.UTF-8, which it always has, else the
// user's own when it is a UTF-8 one (null: neither).
locale_t Utf8Locale() {
    static const locale_t locale = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", ""}) {
            const locale_t l = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
            if (l == static_cast<locale_t>(nullptr)) continue;
            if (std::strcmp(nl_langinfo_l(CODESET, l), "UTF-8") == 0) return l;
            freelocale(l);
        }
        return static_cast<locale_t>(nullptr);
    }();
    return locale;
}

// The columns the C library counts for `c` in its UTF-8 locale, on this
// thread (-1: none; with no UTF-8 locale, one).
int AskLibrary(char32_t c) {
    const locale_t utf8 = Utf8Locale();
    if (utf8 == static_cast<locale_t>(nullptr)) return 1;
    const locale_t before = uselocale(utf8);
    const int width = wcwidth(static_cast<wchar_t>(c));
    uselocale(before);
    return width;
}

}  // namespace

std::array<std::atomic<CharKind>, char_widths::kCharacters> char_widths::gKinds{};

CharKind char_widths::AskKind(char32_t c) {
    if (c < 0x80) return KindOf(c);
    if (c >= kCharacters) return CharKind::Other;
    // The C1 controls are no text (and are not executed); the surrogates
    // come from no decoder.
    CharKind kind = CharKind::Other;
    if (c >= 0xA0 && !(c >= 0xD800 && c <= 0xDFFF)) {
        const int width = AskLibrary(c);
        kind = width == 2 ? CharKind::Wide : width == 0 ? CharKind::Combining : CharKind::Narrow;
    }
    gKinds[c].store(kind, std::memory_order_relaxed);
    return kind;
}

}  // namespace terminal
