#pragma once
// The two ways a grid numbers its columns, as distinct types.
//
// DisplayColumn: a column's place in the store's Columns(), 0 at the left;
// what the store, the layout and the painting work with.
// OwnerColumn: the number an owner of the grid uses: a display position, or
// the column's Index (its insertion number, unchanged when the user drags the
// column elsewhere) while the view's iAccessColumnsByInsertionOrder is on.
//
// Only the view's mapColumn (owner -> display) and mapColumnGet (display ->
// owner) convert between them; negative numbers and numbers past the end are
// passed through unchanged by both. An OwnerColumn is made from a plain
// integer implicitly (the owner's calls), a DisplayColumn only explicitly.

#include <cstdint>
#include <optional>

namespace ZarvoDataView::Internal {

struct DisplayColumn {
    std::int64_t value = 0;
    constexpr DisplayColumn() = default;
    constexpr explicit DisplayColumn(std::int64_t v) : value(v) {}
    friend constexpr bool operator==(DisplayColumn a, DisplayColumn b) { return a.value == b.value; }
    friend constexpr bool operator!=(DisplayColumn a, DisplayColumn b) { return a.value != b.value; }
};

struct OwnerColumn {
    std::int64_t value = 0;
    constexpr OwnerColumn() = default;
    constexpr OwnerColumn(std::int64_t v) : value(v) {}  // NOLINT: owners pass plain numbers
    friend constexpr bool operator==(OwnerColumn a, OwnerColumn b) { return a.value == b.value; }
    friend constexpr bool operator!=(OwnerColumn a, OwnerColumn b) { return a.value != b.value; }
};

// A cell as the view's operations name it: a row index and a column number
// (an owner's column at the public operations, a display position inside).
struct GridCell {
    std::int64_t row = 0;
    std::int64_t column = 0;
    friend constexpr bool operator==(GridCell a, GridCell b) { return a.row == b.row && a.column == b.column; }
    friend constexpr bool operator!=(GridCell a, GridCell b) { return !(a == b); }
};

using OptionalCell = std::optional<GridCell>;

}  // namespace ZarvoDataView::Internal
