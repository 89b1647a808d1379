#pragma once
// The character set of a locale that is not UTF-8 (ISO 8859-1, -15, KOI8-R,
// CP1251 and the other sets of one byte a character), as xterm and Konsole
// follow it: a program's output decoded from it (into UTF-8, which the
// screen reads), and text typed or pasted encoded in it (a character it
// lacks as '?'). Its C1 controls (bytes 0x80 to 0x9F where the set has
// them) decode to the C1 characters, which the screen does not execute. The
// C locale's ASCII is read as ISO 8859-1, as xterm reads it. Sets of more
// than one byte a character are not followed (their output is read as
// UTF-8).

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace terminal {

class LocaleCharset {
public:
    // The character set of the locale an environment names for characters
    // (LC_ALL, LC_CTYPE, LANG; "NAME=value" each), or the program's own
    // environment (asked once), when it is one followed here; null for UTF-8.
    static std::shared_ptr<const LocaleCharset> OfEnvironment(
        const std::optional<std::vector<std::string>>& environment = std::nullopt);
    // The character set the C library names `codeset` (e.g. "ISO-8859-15"),
    // when it is one followed here; null otherwise (UTF-8 among them).
    static std::shared_ptr<const LocaleCharset> Named(const std::string& codeset);

    // Appends `bytes`, decoded, to `utf8`.
    void Decode(std::string_view bytes, std::string& utf8) const;
    // `utf8` encoded in the set.
    std::string Encode(std::string_view utf8) const;

private:
    LocaleCharset() = default;

    std::array<std::string, 128> upper_;               // the UTF-8 of bytes 0x80 to 0xFF
    std::unordered_map<char32_t, unsigned char> bytes_;  // the byte of each of those characters
};

}  // namespace terminal
