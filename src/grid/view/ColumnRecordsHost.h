#pragma once
// What the grid's column records (ColumnRecords.h) ask of their view: how
// the owner numbers the columns, the template new columns are made from, and
// the repaints a column change asks for. The records are handed the store
// and the column layout; everything else comes through here.
//
// Main thread only.

#include "grid/store/DataSourceFwd.h"

namespace ZarvoDataView::Internal {

class ColumnRecordsHost {
public:
    virtual ~ColumnRecordsHost() = default;
    // Whether the owner numbers the columns by their order of insertion
    // (through the store's records and column map) rather than by place.
    virtual bool ColumnsByInsertionOrder() const = 0;
    // The view's template for new columns.
    virtual ListColumnRef ColumnsTemplate() = 0;
    // The headings are drawn again (their cache renewed).
    virtual void ColumnsRenewHeading() = 0;
    // The view, or every cell of it, is repainted.
    virtual void ColumnsInvalidate() = 0;
    virtual void ColumnsInvalidateCells() = 0;
    // The pass that follows a change of the columns is armed.
    virtual void ColumnsArmCompletion() = 0;
};

}  // namespace ZarvoDataView::Internal
