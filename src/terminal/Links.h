#pragma once
// Links in a terminal's output: a web or mail address written out in a line
// (http, https, ftp or mailto; never another scheme such as javascript: or
// file:), found where the user Ctrl+clicks and opened with the desktop's
// handler.

#include <QUrl>

#include <optional>
#include <string_view>

namespace terminal {

struct LinkSpan {
    int from = 0;  // the first column of the link
    int to = 0;    // the column after its last
    QUrl url;
};

// The link that covers column `col` of `line` (one character per column; a
// column that holds no character holds 0), or none. Punctuation that ends a
// sentence after a link is not part of it, nor a closing bracket that opens
// before it.
std::optional<LinkSpan> LinkAt(std::u32string_view line, int col);

// Whether the desktop may be asked to open `url`: http, https, ftp and mailto
// links with somewhere to go.
bool IsOpenableLink(const QUrl& url);

}  // namespace terminal
