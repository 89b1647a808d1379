#pragma once
// The owner of rows handed to the data store without their texts (a
// ChildRows block with tokens): it keeps each row's texts and answers them
// when the store first needs one. The store reads a text in (stores a copy)
// the first time its cell is read, by a paint, accessibility, Copy, a sort,
// a search or a write of the rows, so the rows nobody has asked for cost no
// text; from then on the cell is the store's as any other.
//
// Main thread only, as the store.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ZarvoDataView::Internal {

class RowTextSource {
public:
    virtual ~RowTextSource() = default;
    // The text `field` (0 for the block's first column, 1 for its second,
    // ...) of the row the owner named `token`; read by the store at once
    // (the view need not outlive the call). Called only for tokens of rows
    // still in the store.
    virtual std::string_view RowText(std::uint64_t token, std::size_t field) const = 0;
};

}  // namespace ZarvoDataView::Internal
