// A tab's output in the character set of a locale that is not UTF-8
// (terminal/LocaleCharset.h): the input's first byte chooses the set (ISO
// 8859-1, ISO 8859-15, KOI8-R, CP1251) and where the output is cut between
// the screen's writes, the rest is the output. Whatever the bytes, they
// decode to well-formed UTF-8 and encode back to themselves (a byte the set
// has no character for as '?'), the screen that reads them in pieces ends as
// the one that reads them at once. A crash, a sanitizer
// report or a broken invariant is a finding.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "terminal/LocaleCharset.h"
#include "terminal/Screen.h"

namespace {

using fuzz::Require;

const char* const kSets[] = {"ISO-8859-1", "ISO-8859-15", "KOI8-R", "CP1251"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InstallSink();
    if (size < 1) return 0;
    const auto charset = terminal::LocaleCharset::Named(kSets[data[0] & 3]);
    Require(charset != nullptr, "the sets of one byte a character are followed");
    const std::string_view output(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::string decoded;
    charset->Decode(output, decoded);
    Require(QString::fromUtf8(decoded.data(), static_cast<qsizetype>(decoded.size())).toUtf8().toStdString() == decoded,
            "the output decodes to well-formed UTF-8");
    std::string expected;
    for (const char byte : output) {
        std::string alone;
        charset->Decode(std::string_view(&byte, 1), alone);
        expected.push_back(alone == "\xef\xbf\xbd" ? '?' : byte);
    }
    Require(charset->Encode(decoded) == expected, "the decoded output encodes back to its bytes");

    terminal::Screen whole(6, 30, 20);
    terminal::Screen pieced(6, 30, 20);
    whole.SetCharset(charset);
    pieced.SetCharset(charset);
    whole.Write(output);
    const std::size_t cut = output.empty() ? 0 : (data[0] >> 2) % output.size();
    pieced.Write(output.substr(0, cut));
    pieced.Write(output.substr(cut));
    Require(whole.Contents() == pieced.Contents(), "the output read in pieces ends as read at once");
    return 0;
}
