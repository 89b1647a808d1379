#pragma once
// The grid's check boxes: reading and writing a cell's check state and
// whether its box is enabled, and the automatic check boxes (a change in the
// first column reaches every descendant, the ancestors are derived from their
// children and a column's check-all box follows), with the state of a change
// spreading through them (CheckCascade.h).
//
// A check state is 0 (unchecked), 1 (checked) or 2 (mixed), kept by the store
// per cell. The members taking the owner's column map it once; propagation
// then stays in that display column. The checks are handed the store pointer
// they read and write (fw::NilObjectException when it points to none) and
// reach the view through GridChecksHost. Main thread only.

#include <cstdint>
#include <memory>

#include "grid/view/CheckCascade.h"
#include "grid/view/ColumnNumbers.h"

namespace ZarvoDataView::Internal {

class DataSource;

// What the check boxes ask of their view.
class GridChecksHost {
public:
    virtual ~GridChecksHost() = default;
    // The owner's column -> display position.
    virtual DisplayColumn ChecksDisplayColumn(OwnerColumn column) const = 0;
    // Whether the automatic check boxes are on.
    virtual bool ChecksAutomatic() const = 0;
    // Repaints the cell (row, display column) whose box changed.
    virtual void ChecksRepaintCell(std::int64_t row, DisplayColumn column) = 0;
    // Renews the heading's pictures (a check-all box changed).
    virtual void ChecksRenewHeading() = 0;
};

class GridChecks {
public:
    GridChecks(GridChecksHost& host, const std::shared_ptr<DataSource>& store) : host_(host), store_(store) {}

    // True exactly when the cell's state is 1; a mixed cell answers false.
    bool iCellCheck(std::int64_t row, OwnerColumn column) const;
    // Stores 1 or 0 when the state differs; never propagates, even with
    // automatic check boxes on.
    void setiCellCheck(std::int64_t row, OwnerColumn column, bool checked);
    void setiCellCheckEnabled(std::int64_t row, OwnerColumn column, bool enabled);
    // Stores the state; an unchanged state does nothing at all. With
    // automatic check boxes on, a change in display column 0 is copied to
    // every descendant (`cascade` true) and the ancestors are recomputed
    // from their children; a column with a check-all box has that box
    // recomputed. Nothing yields to the event loop while the rows are
    // walked. Each row of the subtree is visited once: a parent whose
    // children are being set is recomputed once after them rather than
    // after every child, and a check-all box once at the end of the
    // outermost change.
    void SetStateAt(std::int64_t row, DisplayColumn column, bool cascade, std::int64_t state);
    // A row with children takes 1 when every child is 1, 0 when every child
    // is 0, else 2 (through the automatic rules without cascade); a row
    // without children keeps its state.
    void Calculate_CheckState(std::int64_t row, DisplayColumn column);
    // The column's check-all box from every row: 1 all checked (and at
    // least one row), 0 none checked or no rows, 2 otherwise. A change
    // renews the heading pictures.
    void calculate_columnCheckAllState(DisplayColumn column);

private:
    DataSource& Store() const;

    GridChecksHost& host_;
    const std::shared_ptr<DataSource>& store_;
    CheckCascade cascade_;
};

}  // namespace ZarvoDataView::Internal
