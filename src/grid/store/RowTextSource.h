#pragma once
// The owner of rows handed to the data store without their texts (a
// ChildRows block with tokens): it keeps each row's texts and answers them
// when the store first needs one. The store reads a text in (stores a copy)
// the first time its cell is read, by a paint, accessibility, Copy, a sort,
// a search or a write of the rows, so the rows nobody has asked for cost no
// text; from then on the cell is the store's as any other.
//
// A block may also leave its rows' tags to the owner (ChildRows::
// tagsFromSource): the store then keeps none, and asks the owner for a
// row's tag, or its cell tag, each time one is read, until the tag is set
// in the store (or the store is given another source, which first takes
// every such tag in). So handing over a row touches nothing of the owner's
// record of it.
//
// Main thread only, as the store.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/Variant.h"

namespace ZarvoDataView::Internal {

class RowTextSource {
public:
    virtual ~RowTextSource() = default;
    // The text `field` (0 for the block's first column, 1 for its second,
    // ...) of the row the owner named `token`; read by the store at once
    // (the view need not outlive the call). Called only for tokens of rows
    // still in the store.
    virtual std::string_view RowText(std::uint64_t token, std::size_t field) const = 0;
    // The row tag, and the tag of the cell in the block's cellTagColumn, of
    // the row `token` of a block whose tags are the owner's (nil: none). A
    // cell tag from here never makes its cell a pop-up cell (it is no
    // option list). Called only for tokens of rows still in the store.
    virtual fw::Variant RowTag(std::uint64_t /*token*/) const { return {}; }
    virtual fw::Variant CellTag(std::uint64_t /*token*/) const { return {}; }
};

}  // namespace ZarvoDataView::Internal
