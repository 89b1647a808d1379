// The children of one element of an XML text, read in order, by worker
// threads a stretch of the text each when the text is large.

#include "grid/store/XmlRowChunks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "grid/store/InOrderWorkers.h"
#include "platform/core/Errors.h"
#include "platform/core/XmlPullReader.h"

namespace ZarvoDataView::Internal::store {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// What a worker read of one stretch.
struct Stretch {
    std::size_t start = 0;               // where it begins
    fw::XmlLightTree tree;               // its children, one subtree after another
    std::vector<std::int32_t> children;  // the index of each child's node, in order
    std::size_t next = kNone;            // where the first child after the stretch begins
    std::size_t after = kNone;           // past the element's end tag, when it ended in the stretch
    bool failed = false;                 // its reader raised
    bool hasNul = false;                 // a NUL byte stands among the bytes read
};

// Where each stretch begins: at `begin`, then at the first look-alike of a
// child's start tag at or after every `stretchBytes`; the last entry is the
// text's end.
std::vector<std::size_t> StretchStarts(std::string_view text, std::size_t begin, std::string_view childName,
                                       std::size_t stretchBytes) {
    const std::string tagStart = "<" + std::string(childName);
    std::vector<std::size_t> starts{begin};
    for (std::size_t nominal = begin + stretchBytes; nominal < text.size();) {
        std::size_t at = text.find(tagStart, std::max(nominal, starts.back() + 1));
        while (at != std::string_view::npos && at + tagStart.size() < text.size()) {
            const char c = text[at + tagStart.size()];
            if (c == '>' || c == '/' || fw::XmlPullReader::IsSpace(c)) break;
            at = text.find(tagStart, at + 1);
        }
        if (at == std::string_view::npos || at + tagStart.size() >= text.size()) break;
        starts.push_back(at);
        nominal = std::max(nominal + stretchBytes, at + 1);
    }
    starts.push_back(text.size());
    return starts;
}

// Reads the children that begin in [start, end) as a reader inside the
// element `elementName` reads them.
void ReadStretch(std::string_view text, std::string_view elementName, std::string_view childName, std::size_t start,
                 std::size_t end, Stretch& stretch) {
    stretch.start = start;
    stretch.tree.clear();
    stretch.children.clear();
    stretch.next = kNone;
    stretch.after = kNone;
    stretch.failed = false;
    stretch.hasNul = false;
    std::size_t readTo = start;
    try {
        fw::XmlPullReader reader(text, fw::XmlPullReader::Rules::Document, false);
        reader.ResumeInside(start, elementName);
        for (;;) {
            if (!reader.NextChildElement()) {
                stretch.after = readTo = reader.Offset();
                break;
            }
            const std::size_t at = reader.ElementOffset();
            if (at >= end) {
                stretch.next = readTo = at;
                break;
            }
            if (reader.Name() != childName) {
                reader.Skip();
                continue;
            }
            stretch.children.push_back(reader.ReadAppending(stretch.tree));
        }
    } catch (...) {
        // Whatever it was, the caller's own reader meets it again.
        stretch.failed = true;
        return;
    }
    stretch.hasNul = std::memchr(text.data() + start, '\0', readTo - start) != nullptr;
}

}  // namespace

XmlRowChunks::Result XmlRowChunks::ReadChildren(std::string_view text, std::size_t begin,
                                                std::string_view elementName, std::string_view childName,
                                                const std::function<bool(const fw::XmlLightNode&)>& child,
                                                const std::function<void(std::size_t)>& readUpTo,
                                                std::size_t stretchBytes) {
    // NUL bytes are looked for behind the reader, a stretch at a time while
    // its bytes are still in the cache.
    constexpr std::size_t kNulStretch = std::size_t(64) << 10;
    std::size_t nulFreeUpTo = begin;
    const auto hasNulUpTo = [&](std::size_t end) {
        const bool found =
            end > nulFreeUpTo && std::memchr(text.data() + nulFreeUpTo, '\0', end - nulFreeUpTo) != nullptr;
        nulFreeUpTo = std::max(nulFreeUpTo, end);
        return found;
    };
    // The rest of the element from `from` on, read by this thread. A text
    // that breaks the rules after a NUL byte ends at the NUL byte, as the
    // stretches end at the one that holds it: whichever comes first in the
    // text ends the reading, however the text was read.
    const auto readOn = [&](std::size_t from) -> Result {
        fw::XmlPullReader reader(text, fw::XmlPullReader::Rules::Document, false);
        try {
            reader.ResumeInside(from, elementName);
            fw::XmlLightTree scratch;
            while (reader.NextChildElement()) {
                if (reader.Name() != childName) {
                    reader.Skip();
                    continue;
                }
                reader.Read(scratch);
                if (!child(fw::XmlLightNode(&scratch, 0))) return {End::Stopped};
                const std::size_t readTo = reader.ElementOffset();
                if (readTo >= nulFreeUpTo + kNulStretch && hasNulUpTo(readTo)) return {End::NulByte};
                if (readUpTo) readUpTo(readTo);
            }
        } catch (const fw::RuntimeException&) {
            if (hasNulUpTo(std::min(reader.Offset(), text.size()))) return {End::NulByte};
            throw;
        }
        const std::size_t after = reader.Offset();
        if (hasNulUpTo(after)) return {End::NulByte};
        return {End::Ended, after};
    };
    const bool worthwhile = InOrderWorkers<Stretch>::WorkerCount() > 0 && begin < text.size() && stretchBytes > 0 &&
                            (text.size() - begin) / stretchBytes >= 8;
    if (!worthwhile) return readOn(begin);
    std::size_t expected = begin;
    {
        const std::vector<std::size_t> starts = StretchStarts(text, begin, childName, stretchBytes);
        InOrderWorkers<Stretch> stretches(starts.size() - 1, [&](std::size_t k, Stretch& stretch) {
            ReadStretch(text, elementName, childName, starts[k], starts[k + 1], stretch);
        });
        while (const Stretch* stretch = stretches.Next()) {
            if (stretch->start != expected || stretch->failed) break;
            for (const std::int32_t node : stretch->children) {
                if (!child(fw::XmlLightNode(&stretch->tree, node))) return {End::Stopped};
            }
            if (stretch->hasNul) return {End::NulByte};
            if (stretch->after != kNone) return {End::Ended, stretch->after};
            expected = stretch->next;
            if (readUpTo) readUpTo(expected);
        }
    }
    nulFreeUpTo = expected;
    return readOn(expected);
}

}  // namespace ZarvoDataView::Internal::store
