// The grid view's rows as laid out and the batching of their work (GridRows.h).
//
// A change that needs a row layout or a row repaint only arms the
// single-shot timer of that work; the timer's action does the work once
// for the whole burst. Nothing here yields to the event loop: a timer
// action runs to its end, so no other code changes the rows or the records
// it works on while it runs.

#include "grid/view/GridRows.h"

#include <algorithm>
#include <limits>

#include "grid/store/ListColumn.h"
#include "grid/view/CellRules.h"
#include "grid/view/RequiredStore.h"
#include "platform/core/Errors.h"
#include "platform/core/Scheduler.h"
#include "support/ZarvoGeometry.h"
#include "support/TimerKRM.h"

namespace ZarvoDataView::Internal {

namespace {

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

std::shared_ptr<TimerKRM> MakeTimer(double periodMs, std::function<void()> action) {
    auto t = TimerKRM::Create();
    t->setPeriod(periodMs);
    t->setMode(0);
    t->Action = [action = std::move(action)](TimerKRM&) { action(); };
    return t;
}

void Arm(const std::shared_ptr<TimerKRM>& timer) {
    // The view binds its first store before the timers exist.
    if (timer) timer->setMode(1);
}

}  // namespace

GridRows::GridRows(GridRowsHost& host, RowLayoutHost& layoutHost, const std::shared_ptr<DataSource>& store,
                   ViewAnimations& animations)
    : host_(host), layoutHost_(layoutHost), store_(store), animations_(animations) {}

GridRows::~GridRows() = default;

const DataSource& GridRows::Store() const { return RequiredStore(store_); }
DataSource& GridRows::MutableStore() { return RequiredStore(store_); }

// ---------------------------------------------------------------- timers

void GridRows::MakeTimers() {
    layoutTimer_ = MakeTimer(5, [this] { LayOut(); });
    repaintTimer_ = MakeTimer(5, [this] { RepaintQueued(); });
}

void GridRows::StopTimers() {
    for (auto* t : {&layoutTimer_, &repaintTimer_})
        if (*t) (*t)->setMode(0);
}

void GridRows::DetachTimers() {
    for (auto* t : {&layoutTimer_, &repaintTimer_}) {
        if (*t) {
            (*t)->Action = nullptr;
            (*t)->setMode(0);
        }
    }
}

// ---------------------------------------------------------------- the row layout

std::int64_t GridRows::RowTop(std::int64_t row) { return layout_.RowTop(layoutHost_, row); }

std::int64_t GridRows::RowsHeight(std::int64_t first, std::int64_t last) {
    return layout_.RowsHeight(layoutHost_, first, last);
}

void GridRows::reset_rowtops(std::int64_t row) {
    layout_.reset_rowtops(layoutHost_, row);
    host_.RowsMoved();
}

std::int64_t GridRows::RowFromY(std::int64_t y, bool clampToCount) {
    return layout_.RowFromY(layoutHost_, y, clampToCount);
}

std::int64_t GridRows::RowHeightBase(std::int64_t row, bool dragHiddenVisible) const {
    return LaidOutRowHeight(Store(), row, dragHiddenVisible);
}

bool GridRows::RowHasCellHeight(std::int64_t row) const { return Store().RowHasCellHeight(row); }

std::int64_t GridRows::LockedRowSpace(bool scaled) {
    const std::int64_t locked = host_.RowsLockedCount();
    if (locked <= 0) return 0;
    const std::int64_t top = RowTop(locked);
    return scaled ? ZarvoGeometry::TruncToInteger(static_cast<double>(top) * host_.RowsZoom()) : top;
}

void GridRows::ForgetLayout() {
    layout_ = RowLayout();  // RowTops and RowBGSequence stay the same objects
}

// ---------------------------------------------------------------- the row layout pass

void GridRows::ArmLayout() { Arm(layoutTimer_); }

void GridRows::LayOutNow() { LayOut(); }

void GridRows::CancelLayout() {
    if (layoutTimer_) layoutTimer_->setMode(0);
}

// The row layout pass: one firing for a burst of added rows; also run
// directly where an operation needs the rows laid out at once.
void GridRows::LayOut() {
    if (layoutTimer_) layoutTimer_->setMode(0);  // a direct call cancels the pending firing
    if (!store_) return;
    SortRowsForLayout();
    host_.RowsLaidOut();
}

// After a row was added: forgets the row tops past it when it landed
// inside the cached ones (a row added under the store's CurrentParent lands
// inside the list, and the row tops cached past it no longer hold), and arms
// the layout pass.
void GridRows::NoteRowAdded() {
    const std::int64_t added = Store().LastIndex;
    if (added >= 0 && added < static_cast<std::int64_t>(layout_.RowTops.size()) - 1) reset_rowtops(added);
    ArmLayout();
}

// Cost follows the cached pictures: when more rows follow than pictures
// are cached, every row picture is dropped instead.
void GridRows::Clear_CachedRowsAfter(std::int64_t row) {
    const std::int64_t count = Store().Count();
    if (row < 0) row = 0;
    if (count - row > host_.RowsPictureBudget()) {
        host_.RowsInvalidateAll();
        return;
    }
    for (std::int64_t r = row; r <= Store().Count() - 1; ++r) host_.RowsDropPicture(r);
}

// ---------------------------------------------------------------- rows queued for a repaint

void GridRows::QueueRepaint(std::int64_t row) {
    queuedRows_.insert(row);
    Arm(repaintTimer_);
}

// Takes the whole record first and works on that, so rows queued while it
// runs (by an event the repaint raises) land in the new record and re-arm
// the timer, instead of being forgotten with this batch. Without a content
// size or a store the rows stay recorded for a later firing.
void GridRows::RepaintQueued() {
    if (!host_.RowsCanRepaint()) return;
    if (!store_) return;
    std::set<std::int64_t> rows;
    rows.swap(queuedRows_);
    host_.RowsRepaint(rows);
}

// ---------------------------------------------------------------- sorting

// Sorts the rows by the sort column: by the owner's CompareRows when a
// probe comparison says the owner sorts, else by the store; then the host
// finds spans and overlaps again, drops every row picture and lets an edit
// in progress follow its row. Row tops are forgotten only from the first
// row whose place changed. A store sort costs O(n log n) each call, so a
// caller that forces the layout pass after every added row (for instance
// scrolling each new row into view while a sort column is set) pays it per
// row; batching the additions pays it once.
void GridRows::doSort() {
    DataSource& store = MutableStore();
    // The first row whose place the sort changed; -1 none.
    std::int64_t firstMoved = -1;
    if (store.Count() > 1) {
        if (host_.RowsOwnerSorts()) {
            firstMoved = RunCompareRowsSort();
        } else {
            // Only the rows whose tops are cached matter to the layout: their
            // IDs before and after tell where the cached tops stop holding.
            const std::int64_t column = host_.RowsSortColumn();
            const bool sorts = column >= 0 && column < store.ColumnCount();
            const std::int64_t cachedRows =
                sorts && store.hasRowHeights()
                    ? std::min<std::int64_t>(static_cast<std::int64_t>(layout_.RowTops.size()), store.Count())
                    : 0;
            std::vector<std::uint32_t> before(static_cast<std::size_t>(cachedRows));
            for (std::int64_t i = 0; i < cachedRows; ++i) before[static_cast<std::size_t>(i)] = store.Rows(i);
            store.SortByColumn(column, host_.RowsSortDescending());
            const std::int64_t stillListed = std::min(cachedRows, store.Count());
            for (std::int64_t i = 0; i < stillListed; ++i)
                if (store.Rows(i) != before[static_cast<std::size_t>(i)]) {
                    firstMoved = i;
                    break;
                }
        }
    }
    if (store.hasRowHeights() && firstMoved >= 0) reset_rowtops(firstMoved);
    host_.RowsSorted(store.hasCellHeights());
}

// The owner's sort: adjacent exchanges, jumping forward after a row has
// moved back. Rows only ever change places, so a handler that throws
// leaves a permutation of the rows. Ends after at most n * n + 2n + 16
// comparisons, so a comparison that is never "equal" or contradicts
// itself cannot keep it going; results are read by their sign.
void GridRows::doCompareRowsSort() { RunCompareRowsSort(); }

std::int64_t GridRows::RunCompareRowsSort() {
    DataSource& store = MutableStore();
    std::uint32_t rememberedID = DataSource::kMarkerRowID;
    if (store.LastIndex >= 0 && store.LastIndex < store.Count()) rememberedID = store.Rows(store.LastIndex);
    OnExit restoreLastIndex([&] {
        if (rememberedID != DataSource::kMarkerRowID) store.LastIndex = store.RowByID(rememberedID);
    });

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
        host_.RowsOwnerCompare(i, i + 1, result);
        const std::int64_t direction = Sign(store.Column(host_.RowsSortColumn())->SortDirection);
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

void GridRows::SortRowsForLayout() {
    const std::int64_t column = host_.RowsSortColumn();
    if (column < 0 || column >= (store_ ? store_->ColumnCount() : 0)) return;
    if (StillSorted()) return;
    doSort();
}

void GridRows::SortNow() {
    doSort();
    RememberSort();
    host_.RowsRedraw();
}

std::int64_t GridRows::find_nextVisibleRow(std::int64_t row, std::int64_t direction) const {
    const DataSource& store = Store();
    const std::int64_t count = store.Count();
    // Only the sign of the direction counts; 0 asks for the row itself or,
    // when it is hidden, the first visible row after it.
    if (direction >= 0) {
        for (std::int64_t r = std::max<std::int64_t>(direction == 0 ? row : row + 1, 0); r < count; ++r)
            if (!store.RowHidden(r)) return r;
        return count;
    }
    for (std::int64_t r = std::min(row - 1, count - 1); r >= 0; --r)
        if (!store.RowHidden(r)) return r;
    return -1;
}

void GridRows::RememberSort() {
    const DataSource& store = Store();
    sorted_.column = host_.RowsSortColumn();
    sorted_.descending = host_.RowsSortDescending();
    sorted_.ids.resize(static_cast<std::size_t>(store.Count()));
    for (std::int64_t row = 0; row < store.Count(); ++row) sorted_.ids[static_cast<std::size_t>(row)] = store.Rows(row);
    sorted_.valid = true;
}

bool GridRows::StillSorted() const {
    if (!sorted_.valid || sorted_.column != host_.RowsSortColumn() || sorted_.descending != host_.RowsSortDescending())
        return false;
    const DataSource& store = Store();
    if (static_cast<std::size_t>(store.Count()) != sorted_.ids.size()) return false;
    for (std::int64_t row = 0; row < store.Count(); ++row) {
        if (store.Rows(row) != sorted_.ids[static_cast<std::size_t>(row)]) return false;
    }
    return true;
}

// ---------------------------------------------------------------- folders

// Expands a folder with the owner's help: the folder becomes the store's
// CurrentParent while ExpandRow lets the owner add its children, then
// the previous CurrentParent is back (also when the handler throws), the
// rows are sorted (unless they stand as the owner's sort in the handler
// left them), row tops are forgotten once from the folder on and
// the layout pass runs at once. Costs no call per child into
// anything that costs O(rows).
void GridRows::doExpandRow(std::int64_t row) {
    DataSource& store = MutableStore();
    const std::int64_t previous = store.CurrentParent;
    std::uint32_t rememberedID = DataSource::kMarkerRowID;
    if (previous >= 0 && previous < store.Count()) rememberedID = store.Rows(previous);
    bool restored = false;
    auto restoreParent = [&] {
        if (restored) return;
        restored = true;
        store.CurrentParent = rememberedID == DataSource::kMarkerRowID ? -1 : store.RowByID(rememberedID);
    };
    {
        // The owner's handler or the sort may fail: the rows added later must
        // not keep going under this folder.
        OnExit restoreOnFailure([&] { restoreParent(); });
        store.CurrentParent = row;
        store.setRowExpanded(row, true);
        host_.RowsRaiseExpand(row);
        if (layoutTimer_) layoutTimer_->setMode(0);
        // An owner that sorted the rows it added leaves nothing to sort.
        if (!StillSorted()) doSort();
        restoreParent();
    }
    reset_rowtops(row);
    host_.RowsExpanded(row);
    LayOut();
}

void GridRows::StepFolderAnimation() {
    if (!store_) return;
    ViewAnimations& a = animations_;
    const double duration = 1000000.0 * a.mFolderAnimationDuration;
    a.FolderAnimationpercent = host_.RowsFolderEase(fw::Microseconds() - a.FolderAnimationStartTime, duration);
    const bool finished =
        fw::Microseconds() - a.FolderAnimationStartTime >= duration || a.FolderAnimationpercent > 0.99;
    const std::int64_t start = a.FolderAnimationStartRow;
    if (finished) {
        a.FolderAnimationpercent = 1;
        a.FolderAnimationEndRow = -1;
        host_.RowsInvalidateCell(start);
        a.FolderAnimationMax = 0;
        host_.RowsScrollUpTo(static_cast<double>(RowTop(start)));
        reset_rowtops(start);
        a.FolderAnimationStartRow = -1;
        a.ChildRowsImage.reset();
        a.FolderAnimationStartTime = -1;
        a.FolderAnimationTimer = false;
        host_.RowsForgetGridLines();
        host_.RowsRedraw();
        return;
    }
    const fw::Rect cell = host_.RowsCellRect(start, DisplayColumn(0));
    const std::int64_t cellTop = ZarvoGeometry::TruncToInteger(static_cast<double>(cell.Top) / host_.RowsView().zoom);
    host_.RowsScrollUpTo(static_cast<double>(RowTop(start)));
    host_.RowsRepaintBelow(start, cellTop);
}

// ---------------------------------------------------------------- rows and their attributes

std::int64_t GridRows::RowCount() const { return Store().Count(); }
std::int64_t GridRows::iLastIndex() const { return Store().LastIndex; }
bool GridRows::iHasCellHeights() const { return Store().hasCellHeights(); }
bool GridRows::iChildrenPersist() const { return Store().ChildrenPersist; }
void GridRows::setiChildrenPersist(bool on) { MutableStore().ChildrenPersist = on; }

void GridRows::iAddRows(const std::vector<std::string>& texts, const std::vector<fw::Variant>& tags) {
    MutableStore().AddRows(texts, &tags);
    NoteRowAdded();
}

void GridRows::iInsertChildRows(std::int64_t parent, std::int64_t row, ChildRows rows) {
    MutableStore().InsertChildRows(parent, row, std::move(rows));
    ArmLayout();
    reset_rowtops(row);
    Clear_CachedRowsAfter(row);
}

void GridRows::iInsertChildRowsAt(std::int64_t parent, const std::vector<std::int64_t>& at, ChildRows rows) {
    MutableStore().InsertChildRowsAt(parent, at, std::move(rows));
    if (at.empty()) return;
    ArmLayout();
    reset_rowtops(at.front());
    Clear_CachedRowsAfter(at.front());
}

void GridRows::setiRowTextSource(std::shared_ptr<const RowTextSource> source) {
    MutableStore().setRowTextSource(std::move(source));
}

void GridRows::setiListCount(std::int64_t n) {
    MutableStore().setCount(true, n);
    ArmLayout();
}

void GridRows::setiRowDepth(std::int64_t row, std::int64_t depth) {
    DataSource& store = MutableStore();
    if (store.RowDepth(row) == depth) return;
    store.setRowDepth(row, depth);
    host_.RowsInvalidateRow(row);
}

fw::ObjectRef GridRows::iRowPicture(std::int64_t row) const { return Store().RowPicture(row); }

void GridRows::setiRowPicture(std::int64_t row, const fw::ObjectRef& picture) {
    DataSource& store = MutableStore();
    if (store.RowPicture(row) == picture) return;
    store.setRowPicture(row, picture);
    host_.RowsInvalidateRow(row);
}

void GridRows::setiRowTag(std::int64_t row, const fw::Variant& tag) {
    MutableStore().setRowTag(row, tag);
    host_.RowsInvalidateRow(row);
}

void GridRows::setParentForDrag(std::int64_t row) {
    const std::int64_t old = parentForDrag_;
    if (old == row) return;
    parentForDrag_ = row;
    if (row >= 0) host_.RowsInvalidateRow(row);
    if (old >= 0) host_.RowsInvalidateRow(old);
}

void GridRows::SetFloatingGroup(std::int64_t row, std::int64_t bottom) {
    floatingGroup_.row = row;
    if (row >= 0) floatingGroup_.bottom = bottom;
}

// Whether the row's first cell lies within the vertical extent of the
// view (both edges inclusive).
bool GridRows::iRowIsVisible(std::int64_t row) {
    const fw::Rect cell = host_.RowsCellRect(row, DisplayColumn(0));
    const RowsViewArea view = host_.RowsView();
    return static_cast<double>(cell.Bottom()) >= view.scrollY &&
           static_cast<double>(cell.Top) <= view.scrollY + static_cast<double>(view.height);
}

void GridRows::setiGroupSuppressShowHideText(std::int64_t row, bool suppress) {
    DataSource& store = MutableStore();
    store.setGroupSuppressShowHideText(row, suppress);
    if (store.CurrentParent == -1) ArmLayout();
    host_.RowsRedraw();
}

void GridRows::setiRowHeight(std::int64_t row, std::int64_t height) {
    DataSource& s = MutableStore();
    if (s.RowHeight(row) == height) return;
    s.setRowHeight(row, height);
    reset_rowtops(row);
    if (host_.RowsRepaintWhileResizing(row)) return;
    ArmLayout();
    host_.RowsInvalidateRow(row);
}

// ---------------------------------------------------------------- heights

// Progress and pop-up cells count 15 when measured; cells with an embedded
// container add nothing (containers are measured by the editing code, which
// places them). Computed widths are always the view's layout.
std::int64_t GridRows::EffectiveRowHeight(std::int64_t row, bool measure, const std::vector<std::int64_t>& columns,
                                          const std::vector<std::int64_t>& widths, std::int64_t width) {
    const DataSource& s = Store();
    const std::int64_t d = s.DefaultRowHeight();
    const bool cellHeights = s.hasCellHeights();
    if (!cellHeights && !s.hasRowHeights() && !measure) return d;
    const std::int64_t h = OwnRowHeight(s, row);
    if (!measure) {
        if (!cellHeights || !s.RowHasCellHeight(row)) return h;
        std::int64_t tallest = h;
        const std::int64_t n = s.ColumnCount();
        for (std::int64_t c = 0; c < n; ++c) tallest = std::max(tallest, s.CellHeight(row, c));
        return tallest;
    }

    std::vector<std::int64_t> measured = columns;
    if (measured.empty())
        for (std::int64_t c = 0; c < s.ColumnCount(); ++c) measured.push_back(c);
    if (width == -1) width = host_.RowsView().width;
    // Widths by position in the column list: the given ones, or the laid-out
    // width of each listed column.
    std::vector<std::int64_t> measuredWidths = widths;
    if (measuredWidths.empty()) {
        const std::vector<std::int64_t>& laidOut = host_.RowsColumnWidths();
        for (std::int64_t c : measured)
            measuredWidths.push_back(c >= 0 && c < static_cast<std::int64_t>(laidOut.size())
                                         ? laidOut[static_cast<std::size_t>(c)]
                                         : 0);
    }

    std::int64_t r = d;
    for (std::size_t k = 0; k < measured.size(); ++k) {
        const DisplayColumn c(measured[k]);
        std::int64_t w = k < measuredWidths.size() ? measuredWidths[k] : 0;
        const std::int64_t span = s.ColumnSpan(row, c.value);
        for (std::int64_t l = 1; l <= span - 1; ++l)
            if (k + static_cast<std::size_t>(l) < measuredWidths.size())
                w += measuredWidths[k + static_cast<std::size_t>(l)];
        r = std::max(r, host_.RowsMeasureCell(row, c, w));
    }
    return r;
}

namespace {

constexpr double kCellHeightAnimationMicros = 200000;

}  // namespace

void GridRows::setiCellHeight(std::int64_t row, OwnerColumn column, bool animate, std::int64_t height) {
    const DisplayColumn c = host_.RowsDisplayColumn(column);
    DataSource& s = MutableStore();
    const std::int64_t current = s.CellHeight(row, c.value);
    if (current == height) return;

    // The cell's rectangle in zoomed content points, brought to unzoomed ones.
    const RowsViewArea view = host_.RowsView();
    const double zoom = view.zoom;
    const fw::Rect zoomed = host_.RowsCellRect(row, c);
    using ZarvoGeometry::TruncToInteger;
    const fw::Rect cell(TruncToInteger(static_cast<double>(zoomed.Left) / zoom),
                        TruncToInteger(static_cast<double>(zoomed.Top) / zoom),
                        TruncToInteger(static_cast<double>(zoomed.Width) / zoom),
                        TruncToInteger(static_cast<double>(zoomed.Height) / zoom));
    const std::int64_t left = TruncToInteger(view.scrollX / zoom);
    const std::int64_t top = TruncToInteger(view.scrollY / zoom);
    const std::int64_t right = TruncToInteger((view.scrollX + static_cast<double>(view.width)) / zoom);
    const std::int64_t bottom = TruncToInteger((view.scrollY + static_cast<double>(view.height)) / zoom);
    const bool inView = cell.Width > 0 && cell.Height > 0 && cell.Left < right && cell.Right() > left &&
                        cell.Top < bottom && cell.Bottom() > top;

    if (animate && inView) {
        AnimateCellHeight(ViewCellKey::Make(row, c.value), {fw::Microseconds(), current, height});
        host_.RowsRedraw();
        return;
    }
    s.setCellHeight(row, c.value, height);
    host_.RowsCellHeightStored(row, c, fw::Rect(cell.Left, cell.Top, cell.Width, std::max(cell.Height, height)));
}

// ---------------------------------------------------------------- cell-height animations

void GridRows::AnimateCellHeight(ViewCellKey cell, const CellHeightAnimation& animation) {
    auto it = std::find_if(cellHeights_.begin(), cellHeights_.end(),
                           [&](const auto& entry) { return entry.first == cell; });
    if (it != cellHeights_.end())
        it->second = animation;
    else
        cellHeights_.emplace_back(cell, animation);
    cellHeightsAnimating_ = true;
}

void GridRows::StepCellHeights() {
    if (!store_) return;
    if (cellHeights_.empty()) {
        cellHeightsAnimating_ = false;
        return;
    }
    DataSource& s = *store_;
    std::vector<ViewCellKey> keys;
    keys.reserve(cellHeights_.size());
    for (const auto& entry : cellHeights_) keys.push_back(entry.first);
    for (const ViewCellKey key : keys) {
        auto it = std::find_if(cellHeights_.begin(), cellHeights_.end(),
                               [&](const auto& entry) { return entry.first == key; });
        if (it == cellHeights_.end()) continue;
        const std::int64_t row = static_cast<std::int32_t>(static_cast<std::uint32_t>(key.value));
        const std::int64_t column = static_cast<std::int32_t>(static_cast<std::uint32_t>(key.value >> 32));
        const CellHeightAnimation a = it->second;
        const double now = fw::Microseconds();
        if (now - a.StartTime > kCellHeightAnimationMicros) {
            s.setCellHeight(row, column, a.DestinationHeight);
            cellHeights_.erase(it);
            return;
        }
        const double e = host_.RowsEase(fw::Microseconds() - a.StartTime, kCellHeightAnimationMicros);
        s.setCellHeight(row, column,
                        ZarvoGeometry::TruncToInteger(static_cast<double>(a.StartHeight) +
                                                      static_cast<double>(a.DestinationHeight - a.StartHeight) * e));
    }
}

}  // namespace ZarvoDataView::Internal
