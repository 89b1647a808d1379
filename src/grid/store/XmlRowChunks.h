#pragma once
// The children of one element of an XML text (the "Row"s of a store's
// "Rows"), read one after another as a pull reader of the whole text reads
// them, in a large text by worker threads a stretch of the text each.
//
// The text from the element's content on is cut into stretches of about
// `stretchBytes`, each beginning at a place that looks like the start tag of
// a child (`<Row` and then white space, `>` or `/`). A worker reads the
// children that begin in its stretch with a pull reader of its own (the
// element taken as entered, XmlPullReader::ResumeInside), each child of the
// name asked for whole into its stretch's tree and every other one passed
// over, and notes where the first child after its stretch begins, or where
// the element ended. A stretch holds what a reader of the whole text reads
// only when it begins where the stretch before it saw its next child begin;
// from the first one that does not (its look-alike stood inside a comment, a
// CDATA section or a deeper element, or its reading failed) the rest is read
// by the caller's thread alone. Workers read at most a few stretches ahead of
// the caller, so the trees held stay a few megabytes whatever the text's
// size; they share nothing but the text (read only) and the queue of
// stretches, and end before ReadChildren returns.

#include <cstddef>
#include <functional>
#include <string_view>

#include "platform/core/XmlLightTree.h"

namespace ZarvoDataView::Internal::store {

class XmlRowChunks {
public:
    static constexpr std::size_t kStretchBytes = std::size_t(1) << 20;

    enum class End {
        Ended,    // the element's end tag was read
        Stopped,  // `child` answered false
        NulByte,  // a NUL byte stands in the element (the reader reads it as any other byte)
    };
    struct Result {
        End end = End::Ended;
        std::size_t after = 0;  // Ended: the offset just past the element's end tag
    };

    // Reads the children of an element named `elementName` whose content
    // begins at `begin` (the pull reader's Offset right after it was
    // entered): child(node) for each child named `childName`, in the text's
    // order, until it answers false; readUpTo(offset) as the reading goes on,
    // once the text before `offset` will not be read again. Raises what a
    // pull reader of the whole text raises (Rules::Document, NUL bytes read),
    // unless a NUL byte stands before the place it fails at: NulByte then,
    // as when the text goes on well-formed.
    // Worker threads read when the content is at least 8 stretches long and
    // there is more than one processor.
    static Result ReadChildren(std::string_view text, std::size_t begin, std::string_view elementName,
                               std::string_view childName, const std::function<bool(const fw::XmlLightNode&)>& child,
                               const std::function<void(std::size_t)>& readUpTo,
                               std::size_t stretchBytes = kStretchBytes);
};

}  // namespace ZarvoDataView::Internal::store
