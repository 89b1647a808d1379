#include "platform/draw/LongText.h"

namespace fw {

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Whether the four bytes at `at` are a regional indicator (the halves of a
// flag), U+1F1E6 to U+1F1FF.
bool IsRegionalIndicatorAt(std::string_view text, std::size_t at) {
    return at + 4 <= text.size() && text.compare(at, 3, "\xF0\x9F\x87") == 0 &&
           static_cast<unsigned char>(text[at + 3]) >= 0xA6 && static_cast<unsigned char>(text[at + 3]) <= 0xBF;
}

// How many regional indicators stand right before `at`.
std::size_t RegionalIndicatorsBefore(std::string_view text, std::size_t at) {
    std::size_t count = 0;
    while (at >= 4 * (count + 1) && IsRegionalIndicatorAt(text, at - 4 * (count + 1))) ++count;
    return count;
}

// A cut at `at` inside a run of regional indicators moved back so that it
// keeps the run's pairs (its flags) whole, also when the text is read from
// the cut on or joined there to another piece.
std::size_t BetweenPairs(std::string_view text, std::size_t at) {
    if (!IsRegionalIndicatorAt(text, at)) return at;
    return RegionalIndicatorsBefore(text, at) % 2 == 1 ? at - 4 : at;
}

// The first `bytes` bytes of the text, ending before a whole character.
std::string_view Head(std::string_view text, std::size_t bytes) {
    std::size_t end = std::min(bytes, text.size());
    while (end > 0 && end < text.size() && IsContinuationByte(text[end])) --end;
    return text.substr(0, BetweenPairs(text, end));
}

// The last `bytes` bytes of the text, starting at a whole character.
std::string_view Tail(std::string_view text, std::size_t bytes) {
    std::size_t start = text.size() - std::min(bytes, text.size());
    while (start < text.size() && IsContinuationByte(text[start])) ++start;
    return text.substr(BetweenPairs(text, start));
}

}  // namespace

std::string LineToShorten(const Graphics& g, std::string_view text, double width, TruncationPlace place,
                          const LineReading& reading) {
    const auto read = [&](std::string_view bytes) { return reading ? reading(bytes) : std::string(bytes); };
    const bool head = place != TruncationPlace::Start;
    const bool tail = place != TruncationPlace::End;
    for (std::size_t bytes = kFirstEndBytes;; bytes *= 4) {
        if (text.size() <= 2 * bytes) return read(text);
        const std::string first = head ? read(Head(text, bytes)) : std::string();
        const std::string last = tail ? read(Tail(text, bytes)) : std::string();
        const bool wider = (!head || g.StringWidth(first) > width) && (!tail || g.StringWidth(last) > width);
        if (wider || bytes >= kMostEndBytes) return first + last;
    }
}

std::optional<std::string> ShortenLongText(const Graphics& g, std::string_view text, double width,
                                           TruncationPlace place, const LineReading& read) {
    return g.TruncateText(LineToShorten(g, text, width, place, read), width, place);
}

}  // namespace fw
