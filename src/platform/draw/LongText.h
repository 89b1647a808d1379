#pragma once
// A line of stored text drawn at a cost that follows what the width can
// show, not the length of the text: a label or a command line of ten
// megabytes is read by the end (or ends) that a shortened line keeps, and
// only those are laid out and shortened.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/draw/Graphics.h"

namespace fw {

// How the bytes of a stored text become the text that is drawn (a decoding,
// line breaks made spaces, a label's visible stand-ins); the identity when
// not given. It is only ever given a whole number of characters.
using LineReading = std::function<std::string(std::string_view bytes)>;

// A text of up to twice this many bytes is read whole; of a longer one only
// the end that a line shortened at `place` keeps (both, for the middle) is
// read, first this long, then four times longer each time, until it is wider
// than the width on its own (the line cannot fit, and what is kept of that
// end lies inside it), until the ends take the whole text, or until
// kMostEndBytes.
constexpr std::size_t kFirstEndBytes = 256;
constexpr std::size_t kMostEndBytes = std::size_t{1} << 18;
// Whether the text is read whole (it is no longer than twice kFirstEndBytes).
constexpr bool ReadsWhole(std::string_view text) { return text.size() <= 2 * kFirstEndBytes; }

// The line `g` shortens to `width` at `place`: the text read whole, or the
// ends of it that can show, read and joined (see kFirstEndBytes). Cuts fall
// between whole characters and keep a flag's pair of regional indicators
// together; a grapheme cluster that a cut splits lies beyond what the
// shortened line keeps.
std::string LineToShorten(const Graphics& g, std::string_view text, double width, TruncationPlace place,
                          const LineReading& read = {});

// The text on one line, shortened with "…" at `place` to fit `width` as
// Graphics::TruncateText does, reading only the part of it that can show;
// nullopt when not even "…" fits.
std::optional<std::string> ShortenLongText(const Graphics& g, std::string_view text, double width,
                                           TruncationPlace place = TruncationPlace::End,
                                           const LineReading& read = {});

}  // namespace fw
