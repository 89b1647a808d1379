#pragma once
// The one path of the view's cell-attribute setters (ViewCells.cpp,
// ViewGeometry.cpp, ViewRows.cpp, ViewAttributes.cpp): the store's setter
// called unless the rule leaves the cell alone, the caller refreshing what
// the attribute shows when it was stored.
//
//     if (StoreCellAttribute(MutableStore(), row, m.value, mode, &DataSource::CellTextWrapMode,
//                            &DataSource::setCellTextWrapMode, {.sameValueLeft = true}))
//         iInvalidateCell(row, column);

#include <cstdint>

namespace ZarvoDataView::Internal {

// What a setter leaves alone: a row past the last (its getter then answers
// the empty value), a cell whose attribute already is the value given.
struct CellAttributeRule {
    bool rowsPastTheLastLeft = false;
    bool sameValueLeft = false;
};

// Stores `value` as the attribute of the cell (row, column of the store)
// through the store's setter `set` (&DataSource::setCellX), read through
// its getter `get` (&DataSource::CellX), as `rule` says; true when stored.
template <class Store, class Value, class Get, class Set>
bool StoreCellAttribute(Store& store, std::int64_t row, std::int64_t column, const Value& value, Get get, Set set,
                        CellAttributeRule rule) {
    if (rule.rowsPastTheLastLeft && row > store.Count() - 1) return false;
    if (rule.sameValueLeft && (store.*get)(row, column) == value) return false;
    (store.*set)(row, column, value);
    return true;
}

}  // namespace ZarvoDataView::Internal
