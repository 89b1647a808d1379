// The grid view's accessible interfaces: the table or tree of a grid widget,
// its heading and body cells, the factory that gives grid widgets their
// interface and the view's calls that keep them current and send the events
// (GridAccessibility.h describes the rules).
//
// Every answer reads the view through its own operations and the store it
// shows (HostedDataSource), and first checks that both are there: a grid may
// be asked while it has no store (closing, closed), while its store is being
// replaced, while it hides or after its control is gone, and a cell may be
// asked after its row went. Such an answer is empty, -1 or null, or the
// interface says it is invalid; fw::AccessibleAnswer catches what escapes.

#include "grid/view/GridAccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/DataViewInternals.h"
#include "platform/core/Errors.h"
#include "platform/core/Pair.h"
#include "platform/core/Variant.h"
#include "platform/core/ZarvoEvent.h"
#include "platform/widgets/AccessibleAnswer.h"
#include "support/TimerKRM.h"

namespace ZarvoDataView::Internal {

namespace {

using fw::AccessibleAnswer;
using fw::AccessibleDo;

class GridAccessible;

// A cell's key in the cache: the column's ID high, the row's ID low; row ID
// 0 (never a row's) stands for the column's heading.
std::uint64_t CellCacheKey(std::uint32_t rowID, std::uint32_t columnID) {
    return (static_cast<std::uint64_t>(columnID) << 32) | rowID;
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

int ClampToInt(std::int64_t n) { return static_cast<int>(std::clamp<std::int64_t>(n, INT_MIN, INT_MAX)); }

// The rows a store lists (its count while no row is being listed).
std::int64_t ListedRows(const DataSource& store) { return std::min(store.Count(), store.ListedRowCount()); }

// The grid interfaces alive, by the view they show: the view's calls look
// here, so they cost one look-up in an empty table until one is made. Never
// destroyed: Qt's interface cache deletes the interfaces at exit, after
// static objects made later than it may be gone.
std::unordered_map<const DataViewInternals*, GridAccessible*>& Registry() {
    static auto* registry = new std::unordered_map<const DataViewInternals*, GridAccessible*>();
    return *registry;
}

// What a cell was last told as: the text and the check and expanded states.
struct CellTold {
    QString text;
    std::int64_t check = -1;  // -1 not a check box
    int expanded = -1;        // -1 not expandable, else 0 / 1
    bool operator==(const CellTold&) const = default;
};

// One heading or body cell of a grid, made for the store the grid showed
// then: once the grid shows another store (or none) the cell is invalid.
class GridCellAccessible final : public QAccessibleInterface,
                                 public QAccessibleTableCellInterface,
                                 public QAccessibleActionInterface {
public:
    GridCellAccessible(GridAccessible& table, const DataSource* store, std::uint32_t rowID, std::uint32_t columnID);

    bool IsHeading() const { return rowID_ == 0; }
    // The store the cell shows, null once the grid shows another or none.
    const DataSource* Store() const;
    // The store row and display column, -1 once gone.
    std::int64_t StoreRow() const;
    std::int64_t StoreColumn() const;
    // Compares the cell with what it was last told as and sends what changed.
    void TellChanges();
    // Whether its child index changed since the last call (or its making).
    bool Moved();

    // QAccessibleInterface
    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    // QAccessibleTableCellInterface
    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override;
    int rowIndex() const override;
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override;

    // QAccessibleActionInterface
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    bool Valid() const;
    CellType Type() const;
    bool IsFolderCell() const;
    QRect LocalRect() const;
    QString Text(QAccessible::Text t) const;
    QAccessible::State State() const;
    CellTold Current() const;
    void Act(const QString& actionName);

    GridAccessible& table_;
    const DataSource* const store_;
    const std::uint32_t rowID_;
    const std::uint32_t columnID_;
    CellTold told_;
    int toldIndex_ = -1;
};

// A grid widget as a table or tree.
class GridAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    GridAccessible(QWidget* widget, DataViewInternals& view, const std::shared_ptr<fw::Control>& control)
        : QAccessibleWidget(widget, QAccessible::Table), view_(&view), alive_(control) {
        Registry()[view_] = this;
        storeSeen_ = Store();
        toldSelection_ = SelectionKeys();
        toldShape_ = Shape();
    }
    ~GridAccessible() override {
        auto& registry = Registry();
        if (auto it = registry.find(view_); it != registry.end() && it->second == this) registry.erase(it);
        if (tellTimer_) {
            tellTimer_->setMode(0);
            tellTimer_->Action = nullptr;
        }
        for (const auto& [key, id] : cells_) QAccessible::deleteAccessibleInterface(id);
    }

    // The view while its control lives, and the store it shows (null when
    // none: before it opens a store, once it closed, or with no view).
    DataViewInternals* View() const { return alive_.expired() ? nullptr : view_; }
    const DataSource* Store() const {
        const DataViewInternals* view = View();
        return view != nullptr ? view->HostedDataSource() : nullptr;
    }
    bool HeadingShown() const {
        const DataViewInternals* view = View();
        return view != nullptr && view->iHasHeading();
    }
    bool Hierarchical() const {
        const DataSource* store = Store();
        return store != nullptr && store->iHierarchical;
    }
    bool CellSelection() const {
        const DataViewInternals* view = View();
        return view != nullptr && view->iCellSelectionMode();
    }
    bool HasKeyboard() const { return widget() != nullptr && widget()->hasFocus(); }

    // The shown columns as display columns, left to right (none without a store).
    std::vector<std::int64_t> ShownColumns() const {
        std::vector<std::int64_t> columns;
        DataViewInternals* view = View();
        const DataSource* store = Store();
        if (view == nullptr || store == nullptr) return columns;
        const std::int64_t count = store->ColumnCount();
        const std::vector<std::int64_t>& widths = view->ColumnWidths();
        const bool laidOut = static_cast<std::int64_t>(widths.size()) == count;
        for (std::int64_t c = 0; c < count; ++c) {
            const ListColumnRef column = store->Column(c);
            if (column == nullptr || column->Hidden) continue;
            if (laidOut && widths[static_cast<std::size_t>(c)] <= 0) continue;
            columns.push_back(c);
        }
        return columns;
    }
    std::int64_t ShownColumnOf(std::int64_t column) const {
        if (column < 0) return -1;
        const std::vector<std::int64_t> columns = ShownColumns();
        const auto it = std::find(columns.begin(), columns.end(), column);
        return it == columns.end() ? -1 : it - columns.begin();
    }

    // The shown rows: the listed rows that are not hidden.
    std::int64_t ShownRowCount() const {
        const DataSource* store = Store();
        if (store == nullptr) return 0;
        if (!store->hasHiddenRows()) return ListedRows(*store);
        return static_cast<std::int64_t>(ShownList(*store).size());
    }
    std::int64_t StoreRowAt(std::int64_t shown) const {
        const DataSource* store = Store();
        if (store == nullptr || shown < 0) return -1;
        if (!store->hasHiddenRows()) return shown < ListedRows(*store) ? shown : -1;
        const std::vector<std::int64_t>& list = ShownList(*store);
        return shown < static_cast<std::int64_t>(list.size()) ? list[static_cast<std::size_t>(shown)] : -1;
    }
    std::int64_t ShownRowOf(std::int64_t row) const {
        const DataSource* store = Store();
        if (store == nullptr || row < 0 || row >= ListedRows(*store)) return -1;
        if (!store->hasHiddenRows()) return row;
        const std::vector<std::int64_t>& list = ShownList(*store);
        const auto it = std::lower_bound(list.begin(), list.end(), row);
        return it != list.end() && *it == row ? it - list.begin() : -1;
    }

    // The cell at a store row (-1: the heading) and display column, made on
    // first use; null outside the grid or without a store.
    GridCellAccessible* CellFor(std::int64_t row, std::int64_t column) const {
        ForgetAnotherStore();
        const DataSource* store = Store();
        if (store == nullptr || column < 0 || column >= store->ColumnCount()) return nullptr;
        const ListColumnRef record = store->Column(column);
        if (record == nullptr) return nullptr;
        const std::uint32_t columnID = record->ID;
        std::uint32_t rowID = 0;
        if (row >= 0) {
            if (row >= ListedRows(*store)) return nullptr;
            rowID = store->Rows(row);
        }
        const std::uint64_t key = CellCacheKey(rowID, columnID);
        if (auto it = cells_.find(key); it != cells_.end()) {
            if (auto* cell = static_cast<GridCellAccessible*>(QAccessible::accessibleInterface(it->second)))
                return cell;
            cells_.erase(it);
        }
        auto* cell = new GridCellAccessible(*const_cast<GridAccessible*>(this), store, rowID, columnID);
        cells_.emplace(key, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }
    GridCellAccessible* CachedCell(std::uint32_t rowID, std::uint32_t columnID) const {
        const auto it = cells_.find(CellCacheKey(rowID, columnID));
        if (it == cells_.end()) return nullptr;
        return static_cast<GridCellAccessible*>(QAccessible::accessibleInterface(it->second));
    }
    // The child index of a cell at a shown row (-1: heading) and shown column.
    int ChildIndex(std::int64_t shownRow, std::int64_t shownColumn) const {
        const auto columns = static_cast<std::int64_t>(ShownColumns().size());
        if (shownColumn < 0) return -1;
        if (shownRow < 0) return HeadingShown() ? ClampToInt(shownColumn) : -1;
        return ClampToInt((shownRow + (HeadingShown() ? 1 : 0)) * columns + shownColumn);
    }
    int ChildIndexOf(const GridCellAccessible& cell) const {
        const std::int64_t column = ShownColumnOf(cell.StoreColumn());
        if (cell.IsHeading()) return ChildIndex(-1, column);
        const std::int64_t row = ShownRowOf(cell.StoreRow());
        return row < 0 ? -1 : ChildIndex(row, column);
    }

    // ---- the view's calls ----
    // The shown rows are listed again when next asked; what changed is told
    // once the burst of changes is over (the view's own layout pass may tell
    // it first).
    void RowsMoved() {
        shownStale_ = true;
        if (!tellTimer_) {
            tellTimer_ = TimerKRM::Create();
            tellTimer_->setPeriod(kTellDelayMs);
            tellTimer_->Action = [this](TimerKRM&) { AccessibleDo("Grid.LaidOut", [&] { LaidOut(); }); };
        }
        tellTimer_->setMode(1);
    }
    // What changed is told: when the store was replaced, rows or columns
    // went, came or moved, the model is reset (as for a model's reset, the
    // cells of rows that went are let go); then each cell's own changes.
    void LaidOut() {
        shownStale_ = true;
        if (tellTimer_) tellTimer_->setMode(0);
        bool reset = ForgetAnotherStore();
        for (auto it = cells_.begin(); it != cells_.end();) {
            auto* cell = static_cast<GridCellAccessible*>(QAccessible::accessibleInterface(it->second));
            if (cell != nullptr && cell->isValid()) {
                ++it;
                continue;
            }
            if (cell != nullptr) QAccessible::deleteAccessibleInterface(it->second);
            it = cells_.erase(it);
            reset = true;
        }
        std::vector<GridCellAccessible*> cached;
        for (const auto& [key, id] : cells_)
            if (auto* cell = static_cast<GridCellAccessible*>(QAccessible::accessibleInterface(id)))
                cached.push_back(cell);
        for (GridCellAccessible* cell : cached) reset = cell->Moved() || reset;
        const std::pair<std::int64_t, std::int64_t> shape = Shape();
        reset = reset || shape != toldShape_;
        toldShape_ = shape;
        if (!QAccessible::isActive() || widget() == nullptr) return;
        if (reset) {
            QAccessibleTableModelChangeEvent event(widget(), QAccessibleTableModelChangeEvent::ModelReset);
            QAccessible::updateAccessibility(&event);
        }
        for (GridCellAccessible* cell : cached) cell->TellChanges();
    }
    void RowsRepainted(const std::set<std::int64_t>& rows) {
        if (!QAccessible::isActive() || cells_.empty()) return;
        if (ForgetAnotherStore()) return;  // the next layout pass tells the reset
        const DataSource* store = Store();
        if (store == nullptr) return;
        const std::int64_t listed = ListedRows(*store);
        const std::int64_t columns = store->ColumnCount();
        for (std::int64_t row : rows) {
            if (row < 0 || row >= listed) continue;
            const std::uint32_t rowID = store->Rows(row);
            for (std::int64_t c = 0; c < columns; ++c) {
                const ListColumnRef column = store->Column(c);
                if (column == nullptr) continue;
                if (GridCellAccessible* cell = CachedCell(rowID, column->ID)) cell->TellChanges();
            }
        }
    }
    void SelectionChanged() {
        if (!QAccessible::isActive() || widget() == nullptr) return;
        std::vector<std::uint64_t> now = SelectionKeys();
        std::vector<std::uint64_t> added, removed;
        std::set_difference(now.begin(), now.end(), toldSelection_.begin(), toldSelection_.end(),
                            std::back_inserter(added));
        std::set_difference(toldSelection_.begin(), toldSelection_.end(), now.begin(), now.end(),
                            std::back_inserter(removed));
        toldSelection_ = std::move(now);
        if (added.empty() && removed.empty()) return;
        if (added.size() > 1 || removed.size() > 1) {
            QAccessibleEvent event(widget(), QAccessible::SelectionWithin);
            QAccessible::updateAccessibility(&event);
            return;
        }
        for (const auto& [keys, type] :
             {std::pair{&added, QAccessible::SelectionAdd}, std::pair{&removed, QAccessible::SelectionRemove}}) {
            if (keys->empty()) continue;
            const int child = ChildIndexOfKey(keys->front());
            if (child < 0) continue;
            QAccessibleEvent event(widget(), type);
            event.setChild(child);
            QAccessible::updateAccessibility(&event);
        }
    }
    void FocusMoved() {
        const int child = FocusChildIndex();
        if (child == toldFocus_) return;
        toldFocus_ = child;
        if (child >= 0 && HasKeyboard()) SendFocus(child);
    }
    // The focused cell is told after the widget's own focus event, which Qt
    // sends once the focus-in event has been handled; by then this interface
    // may be gone, so the call finds it again by its ID.
    void GotFocus() {
        if (widget() == nullptr) return;
        const QAccessible::Id id = QAccessible::uniqueId(this);
        QMetaObject::invokeMethod(
            widget(),
            [id] {
                auto* grid = dynamic_cast<GridAccessible*>(QAccessible::accessibleInterface(id));
                if (grid == nullptr) return;
                AccessibleDo("Grid.GotFocus", [&] {
                    grid->toldFocus_ = grid->FocusChildIndex();
                    if (grid->toldFocus_ >= 0 && grid->HasKeyboard()) grid->SendFocus(grid->toldFocus_);
                });
            },
            Qt::QueuedConnection);
    }

    // ---- QAccessibleInterface ----
    bool isValid() const override {
        return AccessibleAnswer("Grid.isValid", false, [&] { return QAccessibleWidget::isValid() && View() != nullptr; });
    }
    QAccessible::Role role() const override {
        return AccessibleAnswer("Grid.role", QAccessible::Table,
                                [&] { return Hierarchical() ? QAccessible::Tree : QAccessible::Table; });
    }
    QAccessible::State state() const override {
        return AccessibleAnswer("Grid.state", QAccessible::State(), [&] {
            QAccessible::State s = QAccessibleWidget::state();
            if (Store() == nullptr) s.invalid = true;
            return s;
        });
    }
    QString text(QAccessible::Text t) const override {
        return AccessibleAnswer("Grid.text", QString(), [&] { return QAccessibleWidget::text(t); });
    }
    QRect rect() const override {
        return AccessibleAnswer("Grid.rect", QRect(), [&] { return QAccessibleWidget::rect(); });
    }
    int childCount() const override {
        return AccessibleAnswer("Grid.childCount", 0, [&] {
            return ClampToInt((ShownRowCount() + (HeadingShown() ? 1 : 0)) *
                              static_cast<std::int64_t>(ShownColumns().size()));
        });
    }
    QAccessibleInterface* child(int index) const override {
        return AccessibleAnswer("Grid.child", static_cast<QAccessibleInterface*>(nullptr),
                                [&]() -> QAccessibleInterface* { return Child(index); });
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return AccessibleAnswer("Grid.indexOfChild", -1, [&] {
            if (child == nullptr || child->object() != nullptr) return -1;
            const auto* cell = dynamic_cast<const GridCellAccessible*>(child);
            if (cell == nullptr || cell->table() != this || !cell->isValid()) return -1;
            return ChildIndexOf(*cell);
        });
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        return AccessibleAnswer("Grid.childAt", static_cast<QAccessibleInterface*>(nullptr),
                                [&]() -> QAccessibleInterface* { return ChildAt(x, y); });
    }
    QAccessibleInterface* focusChild() const override {
        return AccessibleAnswer("Grid.focusChild", static_cast<QAccessibleInterface*>(nullptr),
                                [&]() -> QAccessibleInterface* {
                                    const int index = FocusChildIndex();
                                    return index < 0 ? nullptr : Child(index);
                                });
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // ---- QAccessibleTableInterface ----
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        return AccessibleAnswer("Grid.cellAt", static_cast<QAccessibleInterface*>(nullptr),
                                [&]() -> QAccessibleInterface* {
                                    const std::vector<std::int64_t> columns = ShownColumns();
                                    if (column < 0 || column >= static_cast<int>(columns.size())) return nullptr;
                                    const std::int64_t storeColumn = columns[static_cast<std::size_t>(column)];
                                    const std::int64_t storeRow = StoreRowAt(row);
                                    if (storeRow >= 0) return CellFor(storeRow, storeColumn);
                                    // A table without rows still has its headings: the
                                    // first row's place gives the heading, whose column
                                    // header is itself (Qt's bridge finds a column's
                                    // header through the first row's cell).
                                    if (row == 0 && ShownRowCount() == 0 && HeadingShown()) return CellFor(-1, storeColumn);
                                    return nullptr;
                                });
    }
    int selectedCellCount() const override {
        return AccessibleAnswer("Grid.selectedCellCount", 0, [&] { return static_cast<int>(SelectedCells().size()); });
    }
    QList<QAccessibleInterface*> selectedCells() const override {
        return AccessibleAnswer("Grid.selectedCells", QList<QAccessibleInterface*>(), [&] { return SelectedCells(); });
    }
    QString columnDescription(int column) const override {
        return AccessibleAnswer("Grid.columnDescription", QString(), [&] {
            const std::vector<std::int64_t> columns = ShownColumns();
            const DataSource* store = Store();
            if (store == nullptr || column < 0 || column >= static_cast<int>(columns.size())) return QString();
            return FromUtf8(store->ColumnHeading(columns[static_cast<std::size_t>(column)]));
        });
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override {
        return AccessibleAnswer("Grid.selectedRowCount", 0, [&] { return static_cast<int>(SelectedRows().size()); });
    }
    int columnCount() const override {
        return AccessibleAnswer("Grid.columnCount", 0, [&] { return static_cast<int>(ShownColumns().size()); });
    }
    int rowCount() const override {
        return AccessibleAnswer("Grid.rowCount", 0, [&] { return ClampToInt(ShownRowCount()); });
    }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override {
        return AccessibleAnswer("Grid.selectedRows", QList<int>(), [&] { return SelectedRows(); });
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override {
        return AccessibleAnswer("Grid.isRowSelected", false, [&] {
            const DataSource* store = Store();
            const std::int64_t storeRow = StoreRowAt(row);
            return store != nullptr && storeRow >= 0 && store->Selected(storeRow);
        });
    }
    bool selectRow(int row) override { return SetRowSelected(row, true); }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override { return SetRowSelected(row, false); }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override { shownStale_ = true; }

private:
    std::pair<std::int64_t, std::int64_t> Shape() const {
        return {ShownRowCount(), static_cast<std::int64_t>(ShownColumns().size())};
    }
    QAccessibleInterface* Child(int index) const {
        const std::vector<std::int64_t> columns = ShownColumns();
        if (index < 0 || columns.empty()) return nullptr;
        const auto count = static_cast<std::int64_t>(columns.size());
        std::int64_t row = index / count;
        const std::int64_t column = columns[static_cast<std::size_t>(index % count)];
        if (HeadingShown()) {
            if (row == 0) return CellFor(-1, column);
            --row;
        }
        const std::int64_t storeRow = StoreRowAt(row);
        return storeRow < 0 ? nullptr : CellFor(storeRow, column);
    }
    QAccessibleInterface* ChildAt(int x, int y) const {
        DataViewInternals* view = View();
        QWidget* w = widget();
        if (view == nullptr || w == nullptr || Store() == nullptr) return nullptr;
        const QPoint local = w->mapFromGlobal(QPoint(x, y));
        if (!w->rect().contains(local)) return nullptr;
        const bool inHeading = HeadingShown() && local.y() < view->Calculate_HeadingSpace(true);
        // The row the view finds under the point, or one beside it: the one
        // whose cell holds the point.
        const std::int64_t near = view->iRowFromXY(local.x(), local.y(), true);
        for (std::int64_t column : ShownColumns()) {
            if (inHeading) {
                if (RectInView(-1, column).contains(local)) return CellFor(-1, column);
                continue;
            }
            for (std::int64_t row = near - 1; row <= near + 1; ++row)
                if (ShownRowOf(row) >= 0 && RectInView(row, column).contains(local)) return CellFor(row, column);
        }
        return nullptr;
    }
    QList<QAccessibleInterface*> SelectedCells() const {
        QList<QAccessibleInterface*> cells;
        const DataSource* store = Store();
        if (store == nullptr) return cells;
        const std::vector<std::int64_t> columns = ShownColumns();
        const auto add = [&](std::int64_t row, std::int64_t column) {
            if (QAccessibleInterface* cell = CellFor(row, column)) cells.push_back(cell);
        };
        if (CellSelection()) {
            for (const fw::PairRef& cell : store->SelectedCells()) {
                const std::int64_t row = cell->Left.AsInt64(), column = cell->Right.AsInt64();
                if (ShownRowOf(row) >= 0 && std::find(columns.begin(), columns.end(), column) != columns.end())
                    add(row, column);
            }
            return cells;
        }
        for (std::int64_t row : store->SelectedRows(false)) {
            if (ShownRowOf(row) < 0) continue;
            for (std::int64_t column : columns) add(row, column);
        }
        return cells;
    }
    QList<int> SelectedRows() const {
        QList<int> rows;
        const DataSource* store = Store();
        if (store == nullptr || CellSelection()) return rows;
        for (std::int64_t row : store->SelectedRows(false))
            if (const std::int64_t shown = ShownRowOf(row); shown >= 0) rows.push_back(ClampToInt(shown));
        return rows;
    }

public:
    // A cell's rectangle in the grid widget's coordinates (row -1: the
    // column's heading, across the heading strip); empty without a store.
    QRect RectInView(std::int64_t row, std::int64_t column) const {
        DataViewInternals* view = View();
        if (view == nullptr || Store() == nullptr) return {};
        const OwnerColumn owner = view->mapColumnGet(DisplayColumn(column));
        const fw::Rect cell = view->iViewRectFromCell(row < 0 ? 0 : row, owner);
        if (row < 0)
            return QRect(ClampToInt(cell.Left), 0, ClampToInt(cell.Width), ClampToInt(view->Calculate_HeadingSpace(true)));
        return QRect(ClampToInt(cell.Left), ClampToInt(cell.Top), ClampToInt(cell.Width), ClampToInt(cell.Height));
    }
    // Whether `local` (a cell's rectangle in the view) lies in the view, or
    // will once the view's running scroll ends: a cell the keyboard moved to
    // is shown from the moment it has the focus, as a screen reader reads it
    // then, though the view scrolls to it over a few frames.
    bool ShowsOrScrollsTo(const QRect& local) const {
        const QWidget* shown = widget();
        if (shown == nullptr || local.isNull()) return false;
        if (shown->rect().intersects(local)) return true;
        const DataViewInternals* view = View();
        if (view == nullptr) return false;
        const std::optional<fw::Point> end = view->ScrollTargetPosition();
        if (!end) return false;
        const QPoint shift(ClampToInt(static_cast<std::int64_t>(view->ScrollPositionX()) - end->X),
                           ClampToInt(static_cast<std::int64_t>(view->ScrollPositionY()) - end->Y));
        return shown->rect().intersects(local.translated(shift));
    }
    // The focused cell, when the view shows a store and has one.
    OptionalCell Focused() const {
        const DataViewInternals* view = View();
        if (view == nullptr || Store() == nullptr) return std::nullopt;
        return view->FocusedCell();
    }

private:
    // Once the view shows another store, the cells made for the last one
    // (whose IDs the new store hands out again) are let go; whether it did.
    bool ForgetAnotherStore() const {
        if (Store() == storeSeen_) return false;
        storeSeen_ = Store();
        for (const auto& [key, id] : cells_) QAccessible::deleteAccessibleInterface(id);
        cells_.clear();
        shownStale_ = true;
        return true;
    }
    const std::vector<std::int64_t>& ShownList(const DataSource& store) const {
        const std::int64_t listed = ListedRows(store);
        if (shownStale_ || listed != shownListedCount_ || &store != shownStore_) {
            shownRows_.clear();
            for (std::int64_t row = 0; row < listed; ++row)
                if (!store.RowHidden(row)) shownRows_.push_back(row);
            shownListedCount_ = listed;
            shownStore_ = &store;
            shownStale_ = false;
        }
        return shownRows_;
    }
    // The selection as cell keys (rows: their IDs), ascending.
    std::vector<std::uint64_t> SelectionKeys() const {
        std::vector<std::uint64_t> keys;
        const DataSource* store = Store();
        if (store == nullptr) return keys;
        if (CellSelection()) {
            for (const fw::PairRef& cell : store->SelectedCells())
                keys.push_back(store->CellKey(cell->Left.AsInt64(), cell->Right.AsInt64()));
        } else {
            for (std::int64_t row : store->SelectedRows(false))
                if (row >= 0 && row < ListedRows(*store)) keys.push_back(store->Rows(row));
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    int ChildIndexOfKey(std::uint64_t key) const {
        const DataSource* store = Store();
        if (store == nullptr) return -1;
        const std::int64_t row = store->RowByID(static_cast<std::uint32_t>(key));
        const auto columnID = static_cast<std::uint32_t>(key >> 32);
        std::int64_t shownColumn = 0;
        if (columnID != 0) shownColumn = ShownColumnOf(store->ColumnByID(columnID));
        const std::int64_t shownRow = ShownRowOf(row);
        return shownRow < 0 ? -1 : ChildIndex(shownRow, shownColumn);
    }
    int FocusChildIndex() const {
        const OptionalCell focused = Focused();
        if (!focused) return -1;
        const std::int64_t row = ShownRowOf(focused->row);
        const std::int64_t column = ShownColumnOf(focused->column);
        return row < 0 || column < 0 ? -1 : ChildIndex(row, column);
    }
    void SendFocus(int child) {
        if (!QAccessible::isActive() || widget() == nullptr) return;
        QAccessibleEvent event(widget(), QAccessible::Focus);
        event.setChild(child);
        QAccessible::updateAccessibility(&event);
    }
    // Selects or deselects a shown row through the view, as a click does
    // (the view clears the rest under single selection).
    bool SetRowSelected(int shown, bool selected) {
        return AccessibleAnswer("Grid.selectRow", false, [&] {
            DataViewInternals* view = View();
            const std::int64_t row = StoreRowAt(shown);
            if (view == nullptr || row < 0 || CellSelection()) return false;
            return fw::Guard("DataView.AccessibleSelectRow", [&] { view->setiSelected(row, selected); });
        });
    }

    DataViewInternals* const view_;
    const std::weak_ptr<fw::Control> alive_;
    mutable std::unordered_map<std::uint64_t, QAccessible::Id> cells_;
    mutable const DataSource* storeSeen_ = nullptr;
    mutable std::vector<std::int64_t> shownRows_;
    mutable std::int64_t shownListedCount_ = -1;
    mutable const DataSource* shownStore_ = nullptr;
    mutable bool shownStale_ = true;
    static constexpr double kTellDelayMs = 5;
    std::shared_ptr<TimerKRM> tellTimer_;
    std::pair<std::int64_t, std::int64_t> toldShape_{-1, -1};
    std::vector<std::uint64_t> toldSelection_;
    int toldFocus_ = -1;
};

// ---------------------------------------------------------------- cells

GridCellAccessible::GridCellAccessible(GridAccessible& table, const DataSource* store, std::uint32_t rowID,
                                       std::uint32_t columnID)
    : table_(table), store_(store), rowID_(rowID), columnID_(columnID) {
    told_ = Current();
    toldIndex_ = table_.ChildIndexOf(*this);
}

bool GridCellAccessible::Moved() {
    const int index = table_.ChildIndexOf(*this);
    const bool moved = index != toldIndex_;
    toldIndex_ = index;
    return moved;
}

const DataSource* GridCellAccessible::Store() const {
    const DataSource* shown = table_.Store();
    return shown != nullptr && shown == store_ ? shown : nullptr;
}

std::int64_t GridCellAccessible::StoreRow() const {
    const DataSource* store = Store();
    if (store == nullptr || IsHeading()) return -1;
    const std::int64_t row = store->RowByID(rowID_);
    return row >= 0 && table_.ShownRowOf(row) >= 0 ? row : -1;
}

std::int64_t GridCellAccessible::StoreColumn() const {
    const DataSource* store = Store();
    if (store == nullptr) return -1;
    const std::int64_t column = store->ColumnByID(columnID_);
    return column >= 0 && column < store->ColumnCount() ? column : -1;
}

bool GridCellAccessible::Valid() const {
    if (!table_.isValid() || StoreColumn() < 0) return false;
    return IsHeading() ? table_.HeadingShown() : StoreRow() >= 0;
}

bool GridCellAccessible::isValid() const {
    return AccessibleAnswer("GridCell.isValid", false, [&] { return Valid(); });
}

QWindow* GridCellAccessible::window() const {
    return AccessibleAnswer("GridCell.window", static_cast<QWindow*>(nullptr), [&] { return table_.window(); });
}
QAccessibleInterface* GridCellAccessible::parent() const { return &table_; }
QAccessibleInterface* GridCellAccessible::table() const { return &table_; }

CellType GridCellAccessible::Type() const {
    const std::int64_t row = StoreRow(), column = StoreColumn();
    if (row < 0 || column < 0) return CellType::Default;
    return static_cast<CellType>(Store()->CellType(row, column));
}

bool GridCellAccessible::IsFolderCell() const {
    const std::int64_t row = StoreRow();
    if (row < 0 || !table_.Hierarchical() || !Store()->isFolder(row)) return false;
    const std::vector<std::int64_t> columns = table_.ShownColumns();
    return !columns.empty() && columns.front() == StoreColumn();
}

CellTold GridCellAccessible::Current() const {
    CellTold now;
    if (!Valid()) return now;
    now.text = Text(QAccessible::Name);
    if (Type() == CellType::CheckBox) now.check = Store()->CellState(StoreRow(), StoreColumn());
    if (IsFolderCell()) now.expanded = Store()->RowExpanded(StoreRow()) ? 1 : 0;
    return now;
}

void GridCellAccessible::TellChanges() {
    const CellTold now = Current();
    if (now == told_ || !Valid()) return;
    const CellTold before = told_;
    told_ = now;
    if (!QAccessible::isActive() || table_.object() == nullptr) return;
    if (now.text != before.text) {
        QAccessibleTableModelChangeEvent data(table_.object(), QAccessibleTableModelChangeEvent::DataChanged);
        const int row = ClampToInt(table_.ShownRowOf(StoreRow()));
        const int column = ClampToInt(table_.ShownColumnOf(StoreColumn()));
        data.setFirstRow(row);
        data.setLastRow(row);
        data.setFirstColumn(column);
        data.setLastColumn(column);
        QAccessible::updateAccessibility(&data);
        QAccessibleEvent name(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&name);
        QAccessibleValueChangeEvent value(this, now.text);
        QAccessible::updateAccessibility(&value);
    }
    const auto tellState = [this](auto mark) {
        QAccessible::State changed;
        mark(changed);
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    };
    if (now.check != before.check) tellState([](QAccessible::State& s) { s.checked = s.checkStateMixed = true; });
    if (now.expanded != before.expanded) tellState([](QAccessible::State& s) { s.expanded = s.collapsed = true; });
}

QString GridCellAccessible::text(QAccessible::Text t) const {
    return AccessibleAnswer("GridCell.text", QString(), [&] { return Text(t); });
}

QString GridCellAccessible::Text(QAccessible::Text t) const {
    if (t != QAccessible::Name && t != QAccessible::Value && t != QAccessible::Description) return {};
    const DataSource* store = Store();
    const std::int64_t column = StoreColumn();
    if (store == nullptr || column < 0) return {};
    if (IsHeading()) return t == QAccessible::Name ? FromUtf8(store->ColumnHeading(column)) : QString();
    const std::int64_t row = StoreRow();
    if (row < 0) return {};
    // The cell's help tag describes it, as an item's tool tip does.
    if (t == QAccessible::Description) return FromUtf8(store->CellHelpTag(row, column));
    // A password cell never tells its text (nor its length).
    if (Type() == CellType::Password) return {};
    const std::string own = store->CellText(row, column);
    // A check box is named with its row's name (the first other cell's text
    // that may be told), so that a reader moving down its column says whose
    // box it is: "Servers Tabbed", not "Tabbed" on every row.
    if (t == QAccessible::Name && Type() == CellType::CheckBox) {
        for (std::int64_t other = 0; other < store->ColumnCount(); ++other) {
            if (other == column || static_cast<CellType>(store->CellType(row, other)) == CellType::Password) continue;
            const std::string name = store->CellText(row, other);
            if (!name.empty()) return FromUtf8(own.empty() ? name : name + " " + own);
        }
    }
    return FromUtf8(own);
}

QRect GridCellAccessible::LocalRect() const {
    if (!Valid()) return {};
    return table_.RectInView(IsHeading() ? -1 : StoreRow(), StoreColumn());
}

QRect GridCellAccessible::rect() const {
    return AccessibleAnswer("GridCell.rect", QRect(), [&] {
        QWidget* widget = qobject_cast<QWidget*>(table_.object());
        const QRect r = LocalRect();
        if (widget == nullptr || r.isNull()) return QRect();
        return QRect(widget->mapToGlobal(r.topLeft()), r.size());
    });
}

QAccessible::Role GridCellAccessible::role() const {
    return AccessibleAnswer("GridCell.role", QAccessible::Cell, [&] {
        if (IsHeading()) return QAccessible::ColumnHeader;
        // A check box cell is a check box: a reader then says whether it is
        // ticked (Qt's bridge carries no "checkable" state for a cell).
        if (Type() == CellType::CheckBox) return QAccessible::CheckBox;
        return table_.Hierarchical() ? QAccessible::TreeItem : QAccessible::Cell;
    });
}

QAccessible::State GridCellAccessible::state() const {
    return AccessibleAnswer("GridCell.state", QAccessible::State(), [&] { return State(); });
}

QAccessible::State GridCellAccessible::State() const {
    QAccessible::State s;
    if (!Valid()) {
        s.invalid = true;
        return s;
    }
    if (table_.object() != nullptr && !table_.ShowsOrScrollsTo(LocalRect())) s.offscreen = true;
    if (IsHeading()) return s;
    const DataSource& store = *Store();
    const std::int64_t row = StoreRow(), column = StoreColumn();
    s.selectable = table_.CellSelection() ? store.Selectable(row, column) : store.Selectable(row);
    s.selected = isSelected();
    s.focusable = true;
    if (const OptionalCell focused = table_.Focused();
        focused && focused->row == row && focused->column == column && table_.HasKeyboard())
        s.focused = true;
    switch (Type()) {
        case CellType::CheckBox: {
            s.checkable = true;
            const std::int64_t state = store.CellState(row, column);
            s.checked = state == 1;
            s.checkStateMixed = state == 2;
            if (!store.CellCheckEnabled(row, column)) s.disabled = true;
            break;
        }
        case CellType::PopUp:
        case CellType::Date:
            s.hasPopup = true;
            break;
        case CellType::TextField:
        case CellType::TextArea:
            s.editable = true;
            break;
        case CellType::Password:
            s.editable = true;
            s.passwordEdit = true;
            break;
        default:
            break;
    }
    if (IsFolderCell()) {
        s.expandable = true;
        s.expanded = store.RowExpanded(row);
        s.collapsed = !s.expanded;
    }
    return s;
}

void* GridCellAccessible::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
    if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

bool GridCellAccessible::isSelected() const {
    return AccessibleAnswer("GridCell.isSelected", false, [&] {
        const DataViewInternals* view = table_.View();
        const std::int64_t row = StoreRow(), column = StoreColumn();
        if (view == nullptr || row < 0 || column < 0) return false;
        return view->isCellSelected(row, DisplayColumn(column));
    });
}

QList<QAccessibleInterface*> GridCellAccessible::columnHeaderCells() const {
    return AccessibleAnswer("GridCell.columnHeaderCells", QList<QAccessibleInterface*>(),
                            [&]() -> QList<QAccessibleInterface*> {
                                // A heading is its own column's header.
                                if (!Valid() || !table_.HeadingShown()) return {};
                                if (QAccessibleInterface* heading = table_.CellFor(-1, StoreColumn()))
                                    return {heading};
                                return {};
                            });
}

int GridCellAccessible::columnIndex() const {
    return AccessibleAnswer("GridCell.columnIndex", -1,
                            [&] { return ClampToInt(table_.ShownColumnOf(StoreColumn())); });
}

int GridCellAccessible::rowIndex() const {
    return AccessibleAnswer("GridCell.rowIndex", -1,
                            [&] { return IsHeading() ? -1 : ClampToInt(table_.ShownRowOf(StoreRow())); });
}

QStringList GridCellAccessible::actionNames() const {
    return AccessibleAnswer("GridCell.actionNames", QStringList(), [&] {
        QStringList names;
        if (!Valid() || IsHeading()) return names;
        if (Type() == CellType::CheckBox || IsFolderCell()) names << toggleAction();
        names << setFocusAction();
        return names;
    });
}

void GridCellAccessible::doAction(const QString& actionName) {
    AccessibleDo("GridCell.doAction", [&] { Act(actionName); });
}

// Each action goes through the view's own operations, as the key or the
// click it stands for does.
void GridCellAccessible::Act(const QString& actionName) {
    DataViewInternals* view = table_.View();
    const std::int64_t row = StoreRow(), column = StoreColumn();
    if (view == nullptr || row < 0 || column < 0) return;
    fw::Guard("DataView.AccessibleAction", [&] {
        if (actionName == setFocusAction()) {
            if (QWidget* widget = qobject_cast<QWidget*>(table_.object())) widget->setFocus(Qt::OtherFocusReason);
            view->setFocusedCell(GridCell{row, column});
        } else if (actionName == toggleAction() && Type() == CellType::CheckBox) {
            // As Space on the focused check box: the state flips, CellAction follows.
            const DataSource& store = *Store();
            if (store.CellCheckEnabled(row, column))
                view->SetCellStateAt(row, DisplayColumn(column), true, store.CellState(row, column) == 1 ? 0 : 1);
            view->iInvalidateRow(row);
            ZarvoRaise(view->CellAction, row, view->mapColumnGet(DisplayColumn(column)).value);
        } else if (actionName == toggleAction() && IsFolderCell()) {
            // The folder closes or opens as the view's own operation does
            // it; what changed is told at once, as the item views tell it.
            view->setiRowExpanded(row, !Store()->RowExpanded(row));
            table_.LaidOut();
        }
    });
}

// ---------------------------------------------------------------- the factory

QAccessibleInterface* GridFactory(const QString& className, QObject* object) {
    return AccessibleAnswer("Grid.factory", static_cast<QAccessibleInterface*>(nullptr),
                            [&]() -> QAccessibleInterface* {
                                // A grid's widget has no meta-object of its own: it is asked for as a QWidget.
                                if (object == nullptr || !object->isWidgetType() ||
                                    className != QLatin1String("QWidget"))
                                    return nullptr;
                                auto* widget = static_cast<QWidget*>(object);
                                const std::shared_ptr<fw::Control> control = fw::Control::FromWidget(widget);
                                auto* view = dynamic_cast<DataViewInternals*>(control.get());
                                if (view == nullptr || view->NativeWidget() != widget) return nullptr;
                                return new GridAccessible(widget, *view, control);
                            });
}

GridAccessible* Existing(const DataViewInternals& view) {
    auto& registry = Registry();
    if (registry.empty()) return nullptr;
    const auto it = registry.find(&view);
    return it != registry.end() && it->second->View() == &view ? it->second : nullptr;
}

// Hands a view's notice to its interface, if one was made; nothing escapes
// into the view's operation that told it.
template <class F>
void Tell(const DataViewInternals& view, std::string_view what, F&& tell) {
    if (Registry().empty()) return;
    AccessibleDo(what, [&] {
        if (GridAccessible* grid = Existing(view)) tell(*grid);
    });
}

}  // namespace

void GridAccessibility::Install() {
    static const bool installed = [] {
        QAccessible::installFactory(&GridFactory);
        return true;
    }();
    (void)installed;
}

void GridAccessibility::RowsMoved(DataViewInternals& view) {
    Tell(view, "Grid.RowsMoved", [](GridAccessible& grid) { grid.RowsMoved(); });
}

void GridAccessibility::LaidOut(DataViewInternals& view) {
    Tell(view, "Grid.LaidOut", [](GridAccessible& grid) { grid.LaidOut(); });
}

void GridAccessibility::RowsRepainted(DataViewInternals& view, const std::set<std::int64_t>& rows) {
    Tell(view, "Grid.RowsRepainted", [&](GridAccessible& grid) { grid.RowsRepainted(rows); });
}

void GridAccessibility::SelectionChanged(DataViewInternals& view) {
    Tell(view, "Grid.SelectionChanged", [](GridAccessible& grid) { grid.SelectionChanged(); });
}

void GridAccessibility::FocusMoved(DataViewInternals& view) {
    Tell(view, "Grid.FocusMoved", [](GridAccessible& grid) { grid.FocusMoved(); });
}

void GridAccessibility::GotFocus(DataViewInternals& view) {
    Tell(view, "Grid.GotFocus", [](GridAccessible& grid) { grid.GotFocus(); });
}

}  // namespace ZarvoDataView::Internal
