#pragma once
// How a label is shown: a session's or a group's name, a file's name, a
// title a program set — any text a user's file or another program may hold —
// wherever it is drawn (the sessions list, the menus and the status-bar menu,
// window titles, notices).

#include <cstddef>
#include <string>
#include <string_view>

namespace fw {

// The most characters of a label that are shown (more than a line of any
// screen holds).
constexpr std::size_t kDisplayLabelMostCharacters = 1000;

// `label` as it is shown: on one line, with nothing hidden and nothing that
// reorders the text around it.
//  - Control characters are shown visibly: U+0000..U+001F as their control
//    pictures U+2400..U+241F (a line feed as U+240A, so the label stays on
//    one line), DEL as U+2421; the C1 controls U+0080..U+009F and each byte
//    that is not UTF-8 as U+FFFD; the line and paragraph separators U+2028 and
//    U+2029 as U+2424.
//  - A label holding anything but printable ASCII is set between FIRST STRONG
//    ISOLATE (U+2068) and POP DIRECTIONAL ISOLATE (U+2069): its direction
//    comes from its own first strong character, and no override or embedding
//    inside it reaches past its end. Isolates inside the label are balanced
//    first (a U+2069 that closes none of them is left out, one still open is
//    closed at the end), so that the closing U+2069 is the label's own.
//  - A label of more than kDisplayLabelMostCharacters characters is shown by
//    its beginning: as many whole grapheme clusters as make at most that
//    many characters, then "…" (inside the isolates). Only that beginning is
//    read, so showing a label costs what is shown, whatever its length.
//  - A label of printable ASCII alone, which can reorder nothing, is returned
//    as it is (unless it is cut).
// The result is well-formed UTF-8.
std::string DisplayLabel(std::string_view label);

// A command line as it is shown, so that what is drawn reads in the order
// that runs: each value in it as DisplayLabel shows a label (its controls
// visible, isolated), except that every invisible formatting character in
// it (general category Cf: a right-to-left or Arabic letter mark, an
// override, embedding or isolate, a zero-width character) is shown as
// U+FFFD, so that one inside a value (a session's address or login, a
// forwarding cell, a stored command) neither hides in it nor reorders
// anything, of the value or of what follows it. Words are separated by blanks outside
// single quotes, a backslash outside them keeping the character after it in
// the word, as the shells read the lines the sessions' builders make; inside
// a word, its values are separated by ":" and "@" outside quotes (the marks
// the builders join the login, address, port and forwarding cells with), so
// that a right-to-left value does not draw the ports beside it into its
// order. Blanks and marks are kept as they are. A line of printable ASCII
// alone is returned as it is. The result is well-formed UTF-8.
std::string DisplayCommandLine(std::string_view line);

}  // namespace fw
