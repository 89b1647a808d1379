// Adding, inserting and removing rows, folders, expanding, sorting and row attributes of the grid view.

#include "grid/view/CellRules.h"
#include "grid/view/DataViewInternalsPrivate.h"

#include <algorithm>
#include <limits>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellAttributeSetter.h"
#include "grid/view/GridRenderer.h"
#include "grid/view/HeadingStrip.h"
#include "platform/core/Errors.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Variant.h"
#include "support/TimerKRM.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

namespace {

constexpr auto& Trunc = ZarvoGeometry::TruncToInteger;

std::int64_t Sign(std::int64_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// Runs `f` when the scope ends, however it ends.
template <class F>
struct OnExit {
    F f;
    explicit OnExit(F fn) : f(std::move(fn)) {}
    ~OnExit() { f(); }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;
};

}  // namespace

// ---- Adding rows ------------------------------------------------------------------------

// After a row was added: forgets the row tops past it when it landed
// inside the cached ones (a row added under the store's CurrentParent lands
// inside the list, and the row tops cached past it no longer hold), and arms
// AddRowCompleteTimer.
void DataViewInternalsPrivate::NoteRowAdded() {
    const std::int64_t added = q->Store().LastIndex;
    if (added >= 0 && added < static_cast<std::int64_t>(rowLayout_.RowTops.size()) - 1) reset_rowtops(added);
    AddRowCompleteTimer->setMode(1);
}

// Adding rows changes the store and arms AddRowCompleteTimer, whose
// pass lays a burst out once. While the store's CurrentParent is set,
// added rows become that row's children.
// Cost when the pass is forced after every addition (a row scrolled into
// view right after it is added): an appended row keeps the cached row
// tops, a row landing inside them forgets only those past it, and a sort
// forgets them only from the first row it moved. What stays per addition
// is the sort itself while a sort column is set (the store's sort,
// O(n log n)) and finding spans and overlaps again (O(cells with spans or
// heights of their own)); add the rows first, then scroll, to pay once.
void DataViewInternals::iAddRow() {
    MutableStore().AddRow();
    d_->NoteRowAdded();
}

void DataViewInternals::iAddRow(const std::vector<std::string>& texts) {
    MutableStore().AddRow(texts);
    d_->NoteRowAdded();
}

void DataViewInternals::iAddRow(const std::string& text) {
    MutableStore().AddRow(text);
    d_->NoteRowAdded();
}

// An empty row, then each value into the owner's column of its index.
void DataViewInternals::iAddRow(const std::vector<fw::Variant>& values) {
    iAddRow();
    for (std::size_t i = 0; i < values.size(); ++i)
        setiCell(Store().LastIndex, OwnerColumn(static_cast<std::int64_t>(i)), false, values[i]);
}

void DataViewInternalsPrivate::iAddRows(const std::vector<std::string>& texts, const std::vector<fw::Variant>& tags) {
    MutableStore().AddRows(texts, &tags);
    NoteRowAdded();
}

// A child row after the parent's descendants; forgets the row tops from
// the parent on and drops every row picture.
void DataViewInternals::iAddChildRow(std::int64_t parent, const std::vector<std::string>& texts) {
    MutableStore().AddChildRow(parent, texts);
    d_->AddRowCompleteTimer->setMode(1);
    d_->reset_rowtops(parent);
    InvalidateAllCells();
}

void DataViewInternals::iAddChildRow(std::int64_t parent, const std::string& text) {
    MutableStore().AddChildRow(parent, fw::Variant(text));
    d_->AddRowCompleteTimer->setMode(1);
    d_->reset_rowtops(parent);
    InvalidateAllCells();
}

void DataViewInternals::iAddChildRow(std::int64_t parent, const std::vector<fw::Variant>& values) {
    MutableStore().AddChildRow(parent, values);
    d_->AddRowCompleteTimer->setMode(1);
    d_->reset_rowtops(parent);
    InvalidateAllCells();
}

// iAddRow(texts), then the new row marked as a folder; the view becomes
// hierarchical.
void DataViewInternals::iAddFolder(const std::vector<std::string>& texts) {
    iAddRow(texts);
    setiRowIsFolder(Store().LastIndex, true);
    iHierarchical(true);
}

// ---- Inserting and removing rows --------------------------------------------------------

// Inserting at a display index: the store's insertion, the layout timer
// armed, row tops forgotten from the row and the pictures of the rows
// from there to the end dropped.
void DataViewInternals::iInsertRow(std::int64_t row, const std::vector<std::string>& texts, std::int64_t depth) {
    MutableStore().InsertRow(row, texts, depth);
    d_->AddRowCompleteTimer->setMode(1);
    d_->reset_rowtops(row);
    d_->Clear_CachedRowsAfter(row);
}

void DataViewInternals::iInsertRow(std::int64_t row, const std::string& text, std::int64_t depth) {
    iInsertRow(row, std::vector<std::string>{text}, depth);
}

void DataViewInternals::iInsertRow(std::int64_t row, const std::vector<fw::Variant>& values, std::int64_t depth) {
    MutableStore().InsertRow(row, values, depth);
    d_->AddRowCompleteTimer->setMode(1);
    d_->reset_rowtops(row);
    d_->Clear_CachedRowsAfter(row);
}

void DataViewInternals::iInsertRows(std::int64_t row, const std::vector<std::string>& texts,
                                    const std::vector<fw::Variant>& values) {
    MutableStore().InsertRows(row, texts, &values);
    d_->AddRowCompleteTimer->setMode(1);
    d_->reset_rowtops(row);
    d_->Clear_CachedRowsAfter(row);
}

void DataViewInternalsPrivate::iInsertChildRows(std::int64_t parent, std::int64_t row, ChildRows rows) {
    MutableStore().InsertChildRows(parent, row, std::move(rows));
    AddRowCompleteTimer->setMode(1);
    reset_rowtops(row);
    Clear_CachedRowsAfter(row);
}

void DataViewInternalsPrivate::iInsertChildRowsAt(std::int64_t parent, const std::vector<std::int64_t>& at,
                                                  ChildRows rows) {
    MutableStore().InsertChildRowsAt(parent, at, std::move(rows));
    if (at.empty()) return;
    AddRowCompleteTimer->setMode(1);
    reset_rowtops(at.front());
    Clear_CachedRowsAfter(at.front());
}

void DataViewInternals::iInsertFolder(std::int64_t row, const std::string& text, std::int64_t depth) {
    iInsertRow(row, std::vector<std::string>{text}, depth);
    DataSource& store = MutableStore();
    store.setisFolder(store.LastIndex, true);
    iHierarchical(true);
    d_->reset_rowtops(row);
}

// Removes the row with its descendants; the parent's check states (or
// the check-all boxes of a top-level row) follow. A negative row does
// nothing.
void DataViewInternals::iRemoveRow(std::int64_t row) {
    DataSource& store = MutableStore();
    // The parent whose check states depend on the row, by ID: the parent is
    // found again after the removal.
    bool hasCheckColumn = false;
    std::int64_t parentID = 0;
    for (std::int64_t j = 0; j < store.ColumnCount(); ++j) {
        if (!IsCellType(store.ColumnType(j), CellType::CheckBox)) continue;
        hasCheckColumn = true;
        if (store.RowDepth(row) > 0) parentID = store.RowID(store.RowParent(row));
        break;
    }
    if (row < 0) return;
    if (const OptionalCell focus = FocusedCell(); focus && focus->row == row) setFocusedCell(std::nullopt);
    store.RemoveRow(row);
    d_->AddRowCompleteTimer->setMode(1);
    d_->reset_rowtops(row);
    // Overlap records anchored in the removed row.
    std::erase_if(d_->coverage_.OverlappedCells, [&](const auto& entry) { return entry.second.Row() == row; });
    std::erase_if(d_->coverage_.OverlappedRows, [&](const auto& entry) { return entry.second == row; });
    if (hasCheckColumn) {
        const std::int64_t parent = parentID > 0 ? store.RowByID(static_cast<std::uint32_t>(parentID)) : -1;
        for (std::int64_t k = 0; k < store.ColumnCount(); ++k) {
            if (!IsCellType(store.Column(k)->Type, CellType::CheckBox)) continue;
            if (parent > -1)
                d_->Calculate_CheckState(parent, DisplayColumn(k));
            else
                d_->calculate_columnCheckAllState(DisplayColumn(k));
        }
    }
    d_->coverage_.gridLineRects.clear();
    InvalidateAllCells();
}

void DataViewInternals::iDeleteAllRows() {
    d_->AdjustContainers(-1000, -1000, false, false);
    DataSource& store = MutableStore();
    store.DeleteAllRows();
    d_->seteditingCell(std::nullopt);
    InvalidateAllCells();
    d_->gesture_.LastClickedCell.reset();
    setFocusedCell(std::nullopt);
    d_->coverage_.OverlappedCells.clear();
    d_->coverage_.OverlappedRows.clear();
    iHierarchical(false);
    d_->reset_rowtops(0);
    d_->AdjustScrollingLayerSize();
    for (std::int64_t i = 0; i < store.ColumnCount(); ++i)
        if (store.Column(i)->HasCheckAllCheckBox) d_->calculate_columnCheckAllState(DisplayColumn(i));
}

// Collapses a folder (no animation; the disclosure click animates).
void DataViewInternals::iCollapseRow(std::int64_t row) {
    DataSource& store = MutableStore();
    d_->renderer_->Render_ChildRows(row);
    // A focused descendant is hidden by the collapse, or removed with the
    // children when they do not persist (its index then names another row).
    const OptionalCell focus = FocusedCell();
    bool focusInside = false;
    if (focus && row >= 0) focusInside = focus->row > row && focus->row <= row + store.DeepChildCount(row);
    // Children that do not persist leave with their selection: the
    // selection has changed as much as if the user had cleared it.
    const std::int64_t selected = store.SelectionCount();
    store.setRowExpanded(row, false);
    const OptionalCell now = FocusedCell();
    if (focus && (focusInside || (now && iRowHidden(now->row)))) setFocusedCell(GridCell{row, focus->column});
    if (store.SelectionCount() != selected) d_->doRaiseChangeEvent();
    ZarvoRaise(CollapseRow, row);
    InvalidateAllCells();
    d_->reset_rowtops(row);
}

void DataViewInternals::iUnhideAllRows() {
    MutableStore().UnhideAllRows();
    d_->AddRowCompleteTimer->setMode(1);
    d_->reset_rowtops(0);
}

// Drops the pictures of `row` and of every row after it. Cost follows
// the cached pictures: when more rows follow than pictures are cached,
// every row picture is dropped instead.
void DataViewInternalsPrivate::Clear_CachedRowsAfter(std::int64_t row) {
    const std::int64_t count = q->Store().Count();
    if (row < 0) row = 0;
    const GridRenderer& renderer = *renderer_;
    if (count - row > static_cast<std::int64_t>(renderer.RowCacheEntryCount()) + renderer.CacheRowCountLimit()) {
        q->InvalidateAllCells();
        return;
    }
    for (std::int64_t r = row; r <= q->Store().Count() - 1; ++r) renderer_->DropCachedRow(r);
}

// ---- Expanding folders ------------------------------------------------------------------

// Expands a folder with the owner's help: the folder becomes the store's
// CurrentParent while ExpandRow lets the owner add its children, then
// the previous CurrentParent is back (also when the handler throws), the
// rows are sorted (unless they stand as the owner's sort in the handler
// left them), row tops are forgotten once from the folder on and
// the row-complete pass runs at once. Costs no call per child into
// anything that costs O(rows).
void DataViewInternalsPrivate::doExpandRow(std::int64_t row) {
    DataSource& store = MutableStore();
    const std::int64_t previous = store.CurrentParent;
    std::uint32_t rememberedID = DataSource::kMarkerRowID;
    if (previous >= 0 && previous < store.Count()) rememberedID = store.Rows(previous);
    bool restored = false;
    auto restoreParent = [&] {
        if (restored) return;
        restored = true;
        store.CurrentParent =
            rememberedID == DataSource::kMarkerRowID ? -1 : store.RowByID(rememberedID);
    };
    {
        // The owner's handler or the sort may fail: the rows added later must
        // not keep going under this folder.
        OnExit restoreOnFailure([&] { restoreParent(); });
        store.CurrentParent = row;
        store.setRowExpanded(row, true);
        ZarvoRaise(q->ExpandRow, row);
        AddRowCompleteTimer->setMode(0);
        // An owner that sorted the rows it added leaves nothing to sort.
        if (!StillSorted()) doSort();
        restoreParent();
    }
    reset_rowtops(row);
    // The animation's full height; its picture is drawn by the first frame
    // that shows it.
    renderer_->Measure_ChildRows(row);
    coverage_.gridLineRects.clear();
    animations.ChildRowsImage.reset();
    q->InvalidateAllCells();
    seteditingCell(std::nullopt);
    HandleTimer_AddRowComplete(*AddRowCompleteTimer);
}

// One frame of the folder animation; the pre-render step calls it while
// FolderAnimationTimer is set. Ends after mFolderAnimationDuration or
// once the eased progress passes 0.99.
void DataViewInternalsPrivate::HandleTimer_FolderAnimation() {
    if (!iDataSource) return;
    const double duration = 1000000.0 * animations.mFolderAnimationDuration;
    animations.FolderAnimationpercent = DataViewInternalsPrivate::Calculate_EaseInOut(fw::Microseconds() - animations.FolderAnimationStartTime, duration);
    const bool finished =
        fw::Microseconds() - animations.FolderAnimationStartTime >= duration || animations.FolderAnimationpercent > 0.99;
    const std::int64_t start = animations.FolderAnimationStartRow;
    if (finished) {
        animations.FolderAnimationpercent = 1;
        animations.FolderAnimationEndRow = -1;
        q->iInvalidateCell(start, 0);
        animations.FolderAnimationMax = 0;
        const auto top = static_cast<double>(RowTop(start));
        if (q->ScrollPositionY() > top) q->setScrollPositionY(top);
        reset_rowtops(start);
        animations.FolderAnimationStartRow = -1;
        animations.ChildRowsImage.reset();
        animations.FolderAnimationStartTime = -1;
        animations.FolderAnimationTimer = false;
        coverage_.gridLineRects.clear();
        q->Invalidate();
        return;
    }
    const fw::Rect cell = Calculate_RectFromCell(start, DisplayColumn(0));
    const std::int64_t cellTop = q->lZoom > 0 ? Trunc(static_cast<double>(cell.Top) / q->lZoom) : cell.Top;
    const auto top = static_cast<double>(RowTop(start));
    if (q->ScrollPositionY() > top) q->setScrollPositionY(top);
    q->InvalidateRowImmediatly(start);
    q->RefreshRectScrollingLayer(0, cellTop, q->ScrollingLayerWidth(), q->ScrollingLayerHeight() - cellTop);
}

// ---- Loading rows from XML ----------------------------------------------------------------

// Loads rows from the store's XML form: appended when `insertAt` is
// negative, otherwise inserted from that row on; then laid out at once.
void DataViewInternals::fromXML(const pugi::xml_document& document, std::int64_t insertAt) {
    DataSource& store = MutableStore();
    store.fromXML(document, insertAt);
    iHierarchical(store.hasFolders());
    InvalidateAllCells();
    d_->HandleTimer_AddRowComplete(*d_->AddRowCompleteTimer);
    Invalidate();
}

// ---- Sorting ------------------------------------------------------------------------------

// Sorts the rows by the heading strip's sort column: by the owner's
// CompareRows when a probe comparison says the owner sorts, else by the
// store; then spans and overlaps are found again, every row picture is
// dropped and an edit in progress follows its row. Row tops are forgotten
// only from the first row whose place changed. A store sort costs
// O(n log n) each call, so a caller that forces the row-complete pass after
// every added row (for instance scrolling each new row into view while a
// sort column is set) pays it per row; batching the additions pays it once.
void DataViewInternalsPrivate::doSort(TimerKRM*) {
    DataSource& store = MutableStore();
    // The first row whose place the sort changed; -1 none.
    std::int64_t firstMoved = -1;
    if (store.Count() > 1) {
        const OwnerColumn column = q->mapColumnGet(DisplayColumn(heading_->SortIndicator()));
        bool ownerSorts = false;
        if (q->CompareRows) {
            std::int64_t probe = 0;
            ownerSorts = q->CompareRows(0, 1, column.value, probe);
        }
        if (ownerSorts) {
            firstMoved = RunCompareRowsSort();
        } else {
            // Only the rows whose tops are cached matter to the layout: their
            // IDs before and after tell where the cached tops stop holding.
            const bool sorts = heading_->SortIndicator() >= 0 && heading_->SortIndicator() < store.ColumnCount();
            const std::int64_t cachedRows =
                sorts && store.hasRowHeights()
                    ? std::min<std::int64_t>(static_cast<std::int64_t>(rowLayout_.RowTops.size()), store.Count())
                    : 0;
            std::vector<std::uint32_t> before(static_cast<std::size_t>(cachedRows));
            for (std::int64_t i = 0; i < cachedRows; ++i) before[static_cast<std::size_t>(i)] = store.Rows(i);
            store.SortByColumn(heading_->SortIndicator(), q->mSortDesending());
            const std::int64_t stillListed = std::min(cachedRows, store.Count());
            for (std::int64_t i = 0; i < stillListed; ++i)
                if (store.Rows(i) != before[static_cast<std::size_t>(i)]) {
                    firstMoved = i;
                    break;
                }
        }
    }
    if (store.hasRowHeights() && firstMoved >= 0) reset_rowtops(firstMoved);
    if (store.hasCellHeights()) FindAllCellOverlaps();
    FindAllSpannedCells();
    q->InvalidateAllCells();

    if (editDrag.LastEditingRow > 0 && editDrag.LastEditingRow < DataSource::kMarkerRowID && gesture_.LastClickedCell) {
        const std::int64_t n = store.RowByID(static_cast<std::uint32_t>(editDrag.LastEditingRow));
        if (n >= 0) {
            q->iScrollCellIntoView(n, q->mapColumnGet(DisplayColumn(gesture_.LastClickedCell->column)), -1);
            const GridCell moved{n, gesture_.LastClickedCell->column};
            if (editingCell()) seteditingCell(moved);
            gesture_.LastClickedCell = moved;
            if (q->FocusedCell()) q->setFocusedCell(moved);
        }
    }
}

// The owner's sort: adjacent exchanges, jumping forward after a row has
// moved back. Rows only ever change places, so a handler that throws
// leaves a permutation of the rows. Ends after at most n * n + 2n + 16
// comparisons, so a comparison that is never "equal" or contradicts
// itself cannot keep it going; results are read by their sign.
void DataViewInternalsPrivate::doCompareRowsSort() { RunCompareRowsSort(); }

// doCompareRowsSort's work; answers the first row that changed place
// (-1 none).
std::int64_t DataViewInternalsPrivate::RunCompareRowsSort() {
    DataSource& store = q->MutableStore();
    std::uint32_t rememberedID = DataSource::kMarkerRowID;
    if (store.LastIndex >= 0 && store.LastIndex < store.Count()) rememberedID = store.Rows(store.LastIndex);
    OnExit restoreLastIndex([&] {
        if (rememberedID != DataSource::kMarkerRowID) store.LastIndex = store.RowByID(rememberedID);
    });

    const OwnerColumn column = q->mapColumnGet(DisplayColumn(heading_->SortIndicator()));
    const std::int64_t n = store.Count();
    // A consistent comparison needs at most one comparison per exchanged
    // pair plus two per row; anything past that cannot be an order.
    const std::int64_t bound = n > 3'000'000'000LL ? std::numeric_limits<std::int64_t>::max() : n * n + 2 * n + 16;
    std::int64_t comparisons = 0;
    std::int64_t firstMoved = -1;
    std::int64_t i = 0;
    std::int64_t far = 0;
    std::int64_t result = 0;
    while (i < store.Count() - 1) {
        if (++comparisons > bound) {
            fw::ReportNotice("Sorting stopped: the rows' comparison does not settle on an order.");
            break;
        }
        ZarvoRaise(q->CompareRows, false, i, i + 1, column.value, result);
        const std::int64_t direction = Sign(store.Column(heading_->SortIndicator())->SortDirection);
        result = -(direction * Sign(result));
        if (result == 1) {
            store.SwapRows(i, i + 1);
            firstMoved = firstMoved < 0 ? i : std::min(firstMoved, i);
            if (i > 0) --i;
        } else if (i < far) {
            i = far;
        } else {
            ++i;
            far = i;
        }
    }
    return firstMoved;
}

// ---- Effective cell attributes ----------------------------------------------------------

// The cell's type: its own, else its column's; 0 for a negative row or
// column.
CellType DataViewInternalsPrivate::EffectiveCellType(std::int64_t row, DisplayColumn column) const {
    if (row < 0 || column.value < 0) return CellType::Default;
    const DataSource& store = Store();
    const std::int64_t type = store.CellType(row, column.value);
    return static_cast<CellType>(!IsCellType(type, CellType::Default) ? type : store.ColumnType(column.value));
}

std::int64_t DataViewInternalsPrivate::EffectiveCellValign(std::int64_t row, DisplayColumn column) const {
    return CellVerticalAlignment(Store(), row, column, properties_.Settings().mVerticalAlignment);
}

std::int64_t DataViewInternals::get_cellWrap(std::int64_t row, DisplayColumn column) const {
    return CellWrapMode(Store(), row, column, iTextWrapMode());
}

// ---- Row attributes ---------------------------------------------------------------------

std::int64_t DataViewInternals::iListCount() const { return Store().Count(); }

void DataViewInternalsPrivate::setiListCount(std::int64_t n) {
    MutableStore().setCount(true, n);
    AddRowCompleteTimer->setMode(1);
}

std::int64_t DataViewInternalsPrivate::RowCount() const { return q->Store().Count(); }
std::int64_t DataViewInternalsPrivate::iLastIndex() const { return Store().LastIndex; }
bool DataViewInternalsPrivate::iHasCellHeights() const { return Store().hasCellHeights(); }
bool DataViewInternalsPrivate::iChildrenPersist() const { return Store().ChildrenPersist; }
void DataViewInternalsPrivate::setiChildrenPersist(bool on) { MutableStore().ChildrenPersist = on; }

std::int64_t DataViewInternals::iRowDepth(std::int64_t row) const {
    const DataSource& store = Store();
    if (row < 0 || row > store.Count() - 1) return -1;
    return store.RowDepth(row);
}

void DataViewInternalsPrivate::setiRowDepth(std::int64_t row, std::int64_t depth) {
    DataSource& store = MutableStore();
    if (store.RowDepth(row) == depth) return;
    store.setRowDepth(row, depth);
    q->iInvalidateRow(row);
}

bool DataViewInternals::iRowExpanded(std::int64_t row) const { return Store().RowExpanded(row); }

void DataViewInternals::setiRowExpanded(std::int64_t row, bool expanded) {
    if (expanded)
        d_->doExpandRow(row);
    else
        iCollapseRow(row);
    d_->seteditingCell(std::nullopt);
    InvalidateAllCells();
}

bool DataViewInternals::iRowHidden(std::int64_t row) const {
    return Store().RowHidden(row, /*ignoreDragHiding=*/true);
}

void DataViewInternals::setiRowHidden(std::int64_t row, bool hidden) {
    MutableStore().setRowHidden(row, hidden);
    d_->AddRowCompleteTimer->setMode(1);
    d_->reset_rowtops(row);
}

bool DataViewInternals::iRowIsFolder(std::int64_t row) const { return Store().isFolder(row); }

void DataViewInternals::setiRowIsFolder(std::int64_t row, bool folder) {
    DataSource& store = MutableStore();
    store.setisFolder(row, folder);
    if (!store.iHierarchical) iHierarchical(true);
    if (store.CurrentParent == -1) d_->AddRowCompleteTimer->setMode(1);
}

bool DataViewInternals::iRowIsGroup(std::int64_t row) const { return Store().isGroup(row); }

void DataViewInternals::setiRowIsGroup(std::int64_t row, bool group) {
    DataSource& store = MutableStore();
    store.setisGroup(row, group);
    iHierarchical(true);
    if (store.CurrentParent == -1) d_->AddRowCompleteTimer->setMode(1);
    Invalidate();
}

fw::ObjectRef DataViewInternalsPrivate::iRowPicture(std::int64_t row) const { return Store().RowPicture(row); }

void DataViewInternalsPrivate::setiRowPicture(std::int64_t row, const fw::ObjectRef& picture) {
    DataSource& store = MutableStore();
    if (store.RowPicture(row) == picture) return;
    store.setRowPicture(row, picture);
    q->iInvalidateRow(row);
}

std::int64_t DataViewInternals::iRowSpan(std::int64_t row, OwnerColumn column) const {
    return Store().RowSpan(row, d_->mapColumn(column).value);
}

void DataViewInternals::setiRowSpan(std::int64_t row, OwnerColumn column, std::int64_t span) {
    const DisplayColumn c = d_->mapColumn(column);
    DataSource& store = MutableStore();
    if (!StoreCellAttribute(store, row, c.value, span, &DataSource::RowSpan, &DataSource::setRowSpan,
                            {.sameValueLeft = true}))
        return;
    // The rows the span reaches, as far as the list goes.
    const std::int64_t last = std::min(row + std::max<std::int64_t>(span, -1), store.Count() - 1);
    for (std::int64_t r = row; r <= last; ++r) iInvalidateRow(r);
    d_->FindSpannedCellsForCell(row, c);
    d_->FindOverlapsForCell(row, c);
    d_->renderer_->DropCachedRow(row);
    d_->coverage_.gridLineRects.clear();
}

fw::Variant DataViewInternals::iRowTag(std::int64_t row) const { return Store().RowTag(row); }

void DataViewInternalsPrivate::setiRowTag(std::int64_t row, const fw::Variant& tag) {
    MutableStore().setRowTag(row, tag);
    q->iInvalidateRow(row);
}

// Whether the row's first cell lies within the vertical extent of the
// view (both edges inclusive).
bool DataViewInternalsPrivate::iRowIsVisible(std::int64_t row) {
    const fw::Rect cell = Calculate_RectFromCell(row, DisplayColumn(0));
    const double scrollY = q->ScrollPositionY();
    return static_cast<double>(cell.Bottom()) >= scrollY &&
           static_cast<double>(cell.Top) <= scrollY + static_cast<double>(q->Height());
}

bool DataViewInternals::iGroupSuppressShowHideText(std::int64_t row) const {
    return d_->iDataSource ? d_->iDataSource->GroupSuppressShowHideText(row) : false;
}

void DataViewInternalsPrivate::setiGroupSuppressShowHideText(std::int64_t row, bool suppress) {
    DataSource& store = MutableStore();
    store.setGroupSuppressShowHideText(row, suppress);
    if (store.CurrentParent == -1) AddRowCompleteTimer->setMode(1);
    q->Invalidate();
}

bool DataViewInternals::iHierarchical() const { return Store().iHierarchical; }
void DataViewInternals::iHierarchical(bool on) { MutableStore().iHierarchical = on; }

}  // namespace ZarvoDataView::Internal
