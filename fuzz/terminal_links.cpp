// The link finder of the Terminal (terminal/Links.h), which decides what a
// Ctrl+click or the right button's menu hands to the desktop's opener: the
// input's first two bytes are the column clicked (big-endian, so that
// columns past the line's end are tried too), the rest a line of output as
// UTF-8 (a NUL is a cell never written). Whatever the line, a link found
// covers the column clicked, lies inside the line, is the text of its cells
// read as an address, has no blank or control in it, is http, https, ftp or
// mailto with somewhere to go, and every column it covers finds the same
// link. The rest of the input is also read as the address a program set on
// its text (an OSC 8 hyperlink, as the view reads it): when it may be
// opened, it is one of those schemes. A crash, a sanitizer report or a
// broken invariant is a finding.

#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "terminal/Links.h"

namespace {

using fuzz::Require;

bool OpenableScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp") ||
           scheme == QLatin1String("mailto");
}

void CheckOpenable(const QUrl& url) {
    if (!terminal::IsOpenableLink(url)) return;
    Require(url.isValid(), "an openable link is a valid address");
    Require(OpenableScheme(url), "an openable link is http, https, ftp or mailto");
    if (url.scheme().toLower() == QLatin1String("mailto")) {
        Require(!url.path().isEmpty(), "an openable mail link has an address");
    } else {
        Require(!url.host().isEmpty(), "an openable web or file-transfer link has a host");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InstallSink();
    if (size < 2) return 0;
    const int col = (data[0] << 8 | data[1]) - 256;  // from -256, so that columns before the line are tried too
    const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::u32string line = QString::fromUtf8(rest.data(), static_cast<qsizetype>(rest.size())).toStdU32String();

    const std::optional<terminal::LinkSpan> link = terminal::LinkAt(line, col);
    if (link) {
        Require(0 <= link->from && link->from <= col && col < link->to, "the link covers the column clicked");
        Require(static_cast<std::size_t>(link->to) <= line.size(), "the link lies inside the line");
        const std::u32string_view cells = std::u32string_view(line).substr(
            static_cast<std::size_t>(link->from), static_cast<std::size_t>(link->to - link->from));
        for (const char32_t c : cells) {
            Require(c > U' ' && c != 0x7F && !(c >= 0x80 && c < 0xA0), "a link holds no blank or control");
        }
        Require(link->url == QUrl(QString::fromStdU32String(std::u32string(cells)), QUrl::StrictMode),
                "the link is its cells' text read as an address");
        Require(terminal::IsOpenableLink(link->url), "a link found may be opened");
        CheckOpenable(link->url);
        for (int other = link->from; other < link->to; ++other) {
            const std::optional<terminal::LinkSpan> again = terminal::LinkAt(line, other);
            Require(again && again->from == link->from && again->to == link->to && again->url == link->url,
                    "every column of a link finds the same link");
        }
    }
    if (col < 0 || static_cast<std::size_t>(col) >= line.size()) Require(!link, "no link outside the line");

    // The rest as a hyperlink's address, read as the view reads it, and as text.
    CheckOpenable(QUrl(QString::fromLatin1(rest.data(), static_cast<qsizetype>(rest.size())), QUrl::StrictMode));
    CheckOpenable(QUrl(QString::fromUtf8(rest.data(), static_cast<qsizetype>(rest.size())), QUrl::StrictMode));
    return 0;
}
