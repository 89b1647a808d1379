#include "terminal/LocaleCharset.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include "platform/core/Utf8.h"

namespace terminal {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The locale an environment names for characters: LC_ALL, else LC_CTYPE,
// else LANG (the first set and not empty), else C; `value` gives a variable's.
template <typename Value>
std::string LocaleName(Value value) {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const std::optional<std::string> set = value(variable);
        if (set && !set->empty()) return *set;
    }
    return "C";
}

// The codeset of locale `name`: the C library's when it has that locale,
// else the one its name gives (language_TERRITORY.CODESET@modifier).
std::string CodesetOf(const std::string& name) {
    const locale_t locale = newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (locale != static_cast<locale_t>(nullptr)) {
        std::string codeset = nl_langinfo_l(CODESET, locale);
        freelocale(locale);
        return codeset;
    }
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos) return "ANSI_X3.4-1968";
    const std::size_t at = name.find('@', dot);
    return name.substr(dot + 1, at == std::string::npos ? std::string::npos : at - dot - 1);
}

bool IsUtf8(std::string codeset) {
    for (char& c : codeset) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return codeset == "utf-8" || codeset == "utf8";
}

// The character byte `b` stands for in `convert`'s set (U+FFFD: none), or
// nothing when the set takes more bytes for it.
bool DecodeByte(iconv_t convert, unsigned char b, char32_t& c) {
    char in[1] = {static_cast<char>(b)};
    char out[8];
    char* from = in;
    char* to = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    iconv(convert, nullptr, nullptr, nullptr, nullptr);
    if (iconv(convert, &from, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1)) {
        if (errno == EINVAL) return false;  // (the start of a character of more bytes)
        c = kReplacement;
        return true;
    }
    if (sizeof out - outLeft != 4) {
        c = kReplacement;
        return true;
    }
    std::memcpy(&c, out, 4);
    return true;
}

}  // namespace

std::shared_ptr<const LocaleCharset> LocaleCharset::OfEnvironment(
    const std::optional<std::vector<std::string>>& environment) {
    if (environment) {
        return Named(CodesetOf(LocaleName([&](std::string_view variable) -> std::optional<std::string> {
            for (const std::string& entry : *environment) {
                if (entry.size() > variable.size() && entry.starts_with(variable) && entry[variable.size()] == '=') {
                    return entry.substr(variable.size() + 1);
                }
            }
            return std::nullopt;
        })));
    }
    static const std::shared_ptr<const LocaleCharset> own = Named(CodesetOf(LocaleName([](const char* variable) {
        const char* set = std::getenv(variable);
        return set != nullptr ? std::optional<std::string>(set) : std::nullopt;
    })));
    return own;
}

std::shared_ptr<const LocaleCharset> LocaleCharset::Named(const std::string& codeset) {
    if (codeset.empty() || IsUtf8(codeset)) return nullptr;
    // (The C locale's ASCII: its other bytes read as ISO 8859-1, as in xterm.)
    const std::string from = codeset == "ANSI_X3.4-1968" ? "ISO-8859-1" : codeset;
    const iconv_t convert = iconv_open("UTF-32LE", from.c_str());
    if (convert == reinterpret_cast<iconv_t>(-1)) return nullptr;
    std::shared_ptr<LocaleCharset> charset(new LocaleCharset);
    bool single = true;
    for (int b = 0x80; b <= 0xFF && single; ++b) {
        char32_t c = kReplacement;
        single = DecodeByte(convert, static_cast<unsigned char>(b), c);
        fw::AppendUtf8(charset->upper_[static_cast<std::size_t>(b - 0x80)], c);
        if (c != kReplacement) charset->bytes_.emplace(c, static_cast<unsigned char>(b));
    }
    iconv_close(convert);
    return single ? charset : nullptr;
}

void LocaleCharset::Decode(std::string_view bytes, std::string& utf8) const {
    utf8.reserve(utf8.size() + bytes.size() * 2);
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        if (b < 0x80) {
            utf8.push_back(byte);
        } else {
            utf8 += upper_[b - 0x80];
        }
    }
}

std::string LocaleCharset::Encode(std::string_view utf8) const {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++at;
            continue;
        }
        // A character of UTF-8 (the text typed is well-formed; bytes that
        // are not are one '?' each).
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        char32_t c = length == 1 ? kReplacement : lead & (0x7F >> length);
        std::size_t i = 1;
        for (; i < length && at + i < utf8.size() && (static_cast<unsigned char>(utf8[at + i]) & 0xC0) == 0x80; ++i) {
            c = (c << 6) | (static_cast<unsigned char>(utf8[at + i]) & 0x3F);
        }
        if (i < length) c = kReplacement;
        at += i;
        const auto it = bytes_.find(c);
        out.push_back(it != bytes_.end() ? static_cast<char>(it->second) : '?');
    }
    return out;
}

}  // namespace terminal
