/*
 * Shows a table of text rows in a QTreeWidget and adds what Qt has no place for. Tags, pictures
 * and cell types live in rows_ under an id stored in the row's item, so they follow the row when
 * others are inserted or the list is sorted. ItemAt checks a row number and turns it into the item
 * that the cell and row methods work on. While updating_ is above zero, Qt's signals raise no
 * event. SaveState copies texts and selection out of the tree, and ListCount, Cell, ListIndex and
 * Text answer from that copy once the list is closed.
 */
#include "platform/widgets/ListBox.h"

#include <QIcon>
#include <QPixmap>
#include <QTreeWidget>

#include <algorithm>

#include "platform/core/Variant.h"
#include "platform/draw/Picture.h"
#include "platform/widgets/ControlsSupport.h"
#include "platform/core/Errors.h"
#include "platform/core/ZarvoEvent.h"

namespace fw {

using namespace controls;

namespace {

// A list without Qt's type-ahead selection: the framework's list box has
// none, windows do their own.
class FrameworkTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    // Qt's item view calls this for typed characters; its own version would move the current row
    // and with it the selection, which would raise Change.
    void keyboardSearch(const QString&) override {}
};

}  // namespace

namespace {
// There is no type check: the cast holds because the constructor hands Control a FrameworkTree. A
// null widget stays null, which is what the callers test for.
QTreeWidget* Tree(QWidget* w) { return static_cast<QTreeWidget*>(w); }
// Lies above Qt::UserRole, so the id cannot collide with the text, icon and check state that Qt
// keeps for the same column.
constexpr int kRowIdRole = Qt::UserRole + 1;
}  // namespace

ListBox::ListBox(std::int64_t columns) : Control(new FrameworkTree) {
    auto* tree = Tree(widget());
    tree->setRootIsDecorated(false);
    tree->setUniformRowHeights(true);
    tree->setHeaderHidden(true);
    // A tree without columns could show nothing, so 0 or a negative count gives one column.
    tree->setColumnCount(static_cast<int>(std::max<std::int64_t>(1, columns)));
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setAllColumnsShowFocus(true);
    tree->setIndentation(0);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QObject::connect(tree, &QTreeWidget::itemSelectionChanged, Context(), [this] {
        // setListIndex and setSelected leave updating_ alone, so a selection made by code raises
        // Change as a click does. Sort raises updating_ and stays silent.
        if (updating_ == 0) RaiseFromQt("Change", [&] { Event_Change(); });
    });
    QObject::connect(tree, &QTreeWidget::itemChanged, Context(), [this](QTreeWidgetItem* item, int column) {
        // Qt sends itemChanged for text, icon and flag changes too. The setters hold updating_
        // while they write, and the type test drops changes in cells that are not check boxes.
        if (updating_ != 0 || EffectiveType(item, column) != TypeCheckBox) return;
        auto* t = Tree(widget());
        const std::int64_t row = t->indexOfTopLevelItem(item);
        RaiseFromQt("CellAction", [&] { Event_CellAction(row, column); });
    });
}

ListBox::~ListBox() = default;

std::vector<QWidget*> ListBox::ExtraEventWidgets() const {
    auto* tree = Tree(widget());
    if (tree == nullptr) return {};
    // Mouse events of a scroll area arrive at its viewport, not at the tree widget, so the
    // viewport has to be named as well.
    return {tree->viewport()};
}

std::int64_t ListBox::ColumnCount() const {
    auto* tree = Tree(widget());
    return tree != nullptr ? tree->columnCount() : 0;
}

void ListBox::setColumnCount(std::int64_t columns) {
    if (auto* tree = Tree(widget())) tree->setColumnCount(static_cast<int>(std::max<std::int64_t>(1, columns)));
}

bool ListBox::HasHeading() const {
    auto* tree = Tree(widget());
    return tree != nullptr && !tree->isHeaderHidden();
}

void ListBox::setHasHeading(bool on) {
    if (auto* tree = Tree(widget())) tree->setHeaderHidden(!on);
}

// With the widget gone ColumnCount() is 0, so no column passes. Callers may therefore use the
// widget after this check without a null test of their own.
void ListBox::CheckColumn(std::int64_t column, const char* what) const { CheckIndex(column, ColumnCount(), what); }

std::string ListBox::Heading(std::int64_t column) const {
    CheckColumn(column, "ListBox.Heading");
    return FromQString(Tree(widget())->headerItem()->text(static_cast<int>(column)));
}

void ListBox::setHeading(std::int64_t column, std::string_view text) {
    CheckColumn(column, "ListBox.Heading");
    Tree(widget())->headerItem()->setText(static_cast<int>(column), ToQString(text));
}

void ListBox::setSelectionType(std::int64_t type) {
    selectionType_ = type;
    if (auto* tree = Tree(widget())) {
        // With extended selection a plain click still selects one row alone; Ctrl and Shift extend
        // the choice.
        tree->setSelectionMode(type > 0 ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    }
}

// The subscript creates an empty record when the id has none, which is why rows_ is mutable. The
// reference stays good while other rows are added and ends when this row's record is erased.
ListBox::RowData& ListBox::Data(QTreeWidgetItem* item) const {
    return rows_[item->data(0, kRowIdRole).toLongLong()];
}

// A closed list is told apart from a bad row number: the first throws
// UnsupportedOperationException before the number is looked at.
QTreeWidgetItem* ListBox::ItemAt(std::int64_t row, const char* what) const {
    auto* tree = Tree(widget());
    if (tree == nullptr || IsClosed()) throw UnsupportedOperationException(std::string(what) + ": the list is closed");
    CheckIndex(row, tree->topLevelItemCount(), what);
    return tree->topLevelItem(static_cast<int>(row));
}

// The cell's own type wins unless it is TypeDefault, which means "as the column". In a check box
// column (2), a cell set to 0 therefore still counts as a check box.
std::int64_t ListBox::EffectiveType(QTreeWidgetItem* item, std::int64_t column) const {
    const RowData& data = Data(item);
    auto cell = data.cellTypes.find(column);
    if (cell != data.cellTypes.end() && cell->second != TypeDefault) return cell->second;
    auto col = columnTypes_.find(column);
    return col != columnTypes_.end() ? col->second : TypeDefault;
}

// Brings the item in line with EffectiveType, so it must run after a cell or column type has been
// stored. It holds updating_ because both branches make Qt report a changed item.
void ListBox::ApplyCheckable(QTreeWidgetItem* item, std::int64_t column) {
    ++updating_;
    const int c = static_cast<int>(column);
    if (EffectiveType(item, column) == TypeCheckBox) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Only a cell without a state gets one; setting the same type again keeps a check the user
        // has made.
        if (!item->data(c, Qt::CheckStateRole).isValid()) item->setCheckState(c, Qt::Unchecked);
    } else {
        // An invalid state removes the box. The checkable flag stays, since flags belong to the
        // whole row and another column may need it.
        item->setData(c, Qt::CheckStateRole, QVariant());
    }
    --updating_;
}

// The item belongs to the caller until it is put into the tree. The id and its record come before
// ApplyCheckable, which reads both through EffectiveType.
QTreeWidgetItem* ListBox::NewItem(const std::vector<std::string>& cells) {
    auto* item = new QTreeWidgetItem;
    const std::int64_t id = nextRowId_++;
    item->setData(0, kRowIdRole, QVariant::fromValue<qlonglong>(id));
    // Setting the flags outright drops Qt's defaults, such as dragging; ApplyCheckable adds the
    // checkable flag where it is needed.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    rows_[id] = RowData{};
    for (std::size_t c = 0; c < cells.size(); ++c) item->setText(static_cast<int>(c), ToQString(cells[c]));
    for (std::int64_t c = 0; c < ColumnCount(); ++c) ApplyCheckable(item, c);
    return item;
}

void ListBox::AddRow(std::string_view text) { AddRowCells(std::vector<std::string>{std::string(text)}); }

// A closed list ignores new rows, while access to an existing row throws.
void ListBox::AddRowCells(const std::vector<std::string>& cells) {
    auto* tree = Tree(widget());
    if (tree == nullptr || IsClosed()) return;
    ++updating_;
    tree->addTopLevelItem(NewItem(cells));
    --updating_;
    lastIndex_ = tree->topLevelItemCount() - 1;
}

void ListBox::InsertRow(std::int64_t row, std::string_view text, std::int64_t) {
    auto* tree = Tree(widget());
    if (tree == nullptr || IsClosed()) return;
    // A row equal to the count is allowed and appends: with 3 rows, 0 to 3 pass. The limit handed
    // to CheckIndex is one higher for that reason.
    if (row < 0 || row > tree->topLevelItemCount()) CheckIndex(row, tree->topLevelItemCount() + 1, "ListBox.InsertRow");
    ++updating_;
    tree->insertTopLevelItem(static_cast<int>(row), NewItem({std::string(text)}));
    --updating_;
    lastIndex_ = row;
}

void ListBox::RemoveRow(std::int64_t row) {
    QTreeWidgetItem* item = ItemAt(row, "ListBox.RemoveRow");
    // The id is read from the item, so the record has to go before the item is deleted.
    // takeTopLevelItem gives up ownership, hence the delete.
    rows_.erase(item->data(0, kRowIdRole).toLongLong());
    delete Tree(widget())->takeTopLevelItem(static_cast<int>(row));
}

void ListBox::DeleteAllRows() {
    auto* tree = Tree(widget());
    if (tree == nullptr || IsClosed()) return;
    tree->clear();
    // Column types, headings and sort directions stay for the next rows. nextRowId_ runs on, so an
    // old id is not used again.
    rows_.clear();
    lastIndex_ = -1;
}

std::int64_t ListBox::ListCount() const {
    auto* tree = Tree(widget());
    if (tree == nullptr || IsClosed()) return static_cast<std::int64_t>(savedCells_.size());
    return tree->topLevelItemCount();
}

std::string ListBox::Cell(std::int64_t row, std::int64_t column) const {
    if (IsClosed()) {
        CheckIndex(row, static_cast<std::int64_t>(savedCells_.size()), "ListBox.Cell");
        const auto& cells = savedCells_[static_cast<std::size_t>(row)];
        // After closing, a column outside the saved cells gives an empty text, while a bad row is
        // still refused.
        return column >= 0 && column < static_cast<std::int64_t>(cells.size()) ? cells[static_cast<std::size_t>(column)]
                                                                                : std::string();
    }
    QTreeWidgetItem* item = ItemAt(row, "ListBox.Cell");
    CheckColumn(column, "ListBox.Cell");
    return FromQString(item->text(static_cast<int>(column)));
}

void ListBox::setCell(std::int64_t row, std::int64_t column, std::string_view text) {
    QTreeWidgetItem* item = ItemAt(row, "ListBox.Cell");
    CheckColumn(column, "ListBox.Cell");
    ++updating_;
    item->setText(static_cast<int>(column), ToQString(text));
    --updating_;
}

Variant ListBox::CellTag(std::int64_t row, std::int64_t column) const {
    QTreeWidgetItem* item = ItemAt(row, "ListBox.CellTag");
    CheckColumn(column, "ListBox.CellTag");
    const RowData& data = Data(item);
    auto it = data.cellTags.find(column);
    return it != data.cellTags.end() ? it->second : Variant();
}

void ListBox::setCellTag(std::int64_t row, std::int64_t column, Variant tag) {
    QTreeWidgetItem* item = ItemAt(row, "ListBox.CellTag");
    CheckColumn(column, "ListBox.CellTag");
    Data(item).cellTags[column] = std::move(tag);
}

Variant ListBox::RowTag(std::int64_t row) const { return Data(ItemAt(row, "ListBox.RowTag")).tag; }

void ListBox::setRowTag(std::int64_t row, Variant tag) { Data(ItemAt(row, "ListBox.RowTag")).tag = std::move(tag); }

PictureRef ListBox::RowPicture(std::int64_t row) const { return Data(ItemAt(row, "ListBox.RowPicture")).picture; }

void ListBox::setRowPicture(std::int64_t row, PictureRef picture) {
    QTreeWidgetItem* item = ItemAt(row, "ListBox.RowPicture");
    ++updating_;
    item->setIcon(0, picture != nullptr ? QIcon(QPixmap::fromImage(picture->ToQImage())) : QIcon());
    --updating_;
    // The picture is moved last because the icon above is made from it; a null picture clears the
    // icon.
    Data(item).picture = std::move(picture);
}

std::int64_t ListBox::CellType(std::int64_t row, std::int64_t column) const {
    QTreeWidgetItem* item = ItemAt(row, "ListBox.CellType");
    CheckColumn(column, "ListBox.CellType");
    const RowData& data = Data(item);
    auto it = data.cellTypes.find(column);
    // Gives the type set for this cell alone, without the column's type that EffectiveType would
    // add.
    return it != data.cellTypes.end() ? it->second : TypeDefault;
}

void ListBox::setCellType(std::int64_t row, std::int64_t column, std::int64_t type) {
    QTreeWidgetItem* item = ItemAt(row, "ListBox.CellType");
    CheckColumn(column, "ListBox.CellType");
    Data(item).cellTypes[column] = type;
    ApplyCheckable(item, column);
}

std::int64_t ListBox::ColumnType(std::int64_t column) const {
    CheckColumn(column, "ListBox.ColumnType");
    auto it = columnTypes_.find(column);
    return it != columnTypes_.end() ? it->second : TypeDefault;
}

void ListBox::setColumnType(std::int64_t column, std::int64_t type) {
    CheckColumn(column, "ListBox.ColumnType");
    columnTypes_[column] = type;
    auto* tree = Tree(widget());
    // Rows already in the list are brought up to date here; later rows get the type in NewItem.
    // Cells with a type of their own keep it.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) ApplyCheckable(tree->topLevelItem(i), column);
}

std::int64_t ListBox::CellState(std::int64_t row, std::int64_t column) const {
    QTreeWidgetItem* item = ItemAt(row, "ListBox.CellState");
    CheckColumn(column, "ListBox.CellState");
    const QVariant state = item->data(static_cast<int>(column), Qt::CheckStateRole);
    // A cell without a box reads as 0, the same as an unchecked one.
    if (!state.isValid()) return 0;
    // Qt numbers partly checked as 1 and checked as 2, the reverse of the framework, so the values
    // are mapped and not cast.
    switch (static_cast<Qt::CheckState>(state.toInt())) {
        case Qt::Checked: return 1;
        case Qt::PartiallyChecked: return 2;
        default: return 0;
    }
}

void ListBox::setCellState(std::int64_t row, std::int64_t column, std::int64_t state) {
    QTreeWidgetItem* item = ItemAt(row, "ListBox.CellState");
    CheckColumn(column, "ListBox.CellState");
    ++updating_;
    item->setCheckState(static_cast<int>(column), state == 1   ? Qt::Checked
                                                  : state == 2 ? Qt::PartiallyChecked
                                                               : Qt::Unchecked);
    --updating_;
}

std::int64_t ListBox::ListIndex() const {
    auto* tree = Tree(widget());
    if (tree == nullptr || IsClosed()) return savedIndex_;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        // Asks for selection, not for Qt's current item, since a row can be current without being
        // selected.
        if (tree->topLevelItem(i)->isSelected()) return i;
    }
    return -1;
}

void ListBox::setListIndex(std::int64_t row) {
    auto* tree = Tree(widget());
    if (tree == nullptr || IsClosed()) return;
    if (row == -1) {
        tree->clearSelection();
        return;
    }
    QTreeWidgetItem* item = ItemAt(row, "ListBox.ListIndex");
    // ClearAndSelect drops the other selected rows, also with multiple selection. Numbers below -1
    // have already been refused by ItemAt.
    tree->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tree->scrollToItem(item);
}

bool ListBox::Selected(std::int64_t row) const { return ItemAt(row, "ListBox.Selected")->isSelected(); }

void ListBox::setSelected(std::int64_t row, bool on) { ItemAt(row, "ListBox.Selected")->setSelected(on); }

std::int64_t ListBox::SelCount() const {
    auto* tree = Tree(widget());
    return tree != nullptr && !IsClosed() ? tree->selectedItems().size() : 0;
}

std::string ListBox::Text() const {
    const std::int64_t row = ListIndex();
    return row >= 0 ? Cell(row, 0) : std::string();
}

std::int64_t ListBox::ColumnSortDirection(std::int64_t column) const {
    auto it = sortDirections_.find(column);
    return it != sortDirections_.end() ? it->second : 1;
}

void ListBox::setColumnSortDirection(std::int64_t column, std::int64_t direction) {
    sortDirections_[column] = direction;
}

// Reorders the items themselves, so row numbers change but each row keeps its id and data. The
// sort is stable in both directions: "b", "A", "a" becomes "A", "a", "b" ascending and "b", "A",
// "a" descending.
void ListBox::Sort() {
    auto* tree = Tree(widget());
    if (tree == nullptr || IsClosed()) return;
    // With no sorted column chosen (-1), column 0 is used.
    const std::int64_t column = sortedColumn_ >= 0 ? sortedColumn_ : 0;
    if (column >= ColumnCount()) return;
    const int c = static_cast<int>(column);
    const bool descending = ColumnSortDirection(column) < 0;
    std::vector<QTreeWidgetItem*> items;
    std::vector<QTreeWidgetItem*> selected;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        items.push_back(item);
        if (item->isSelected()) selected.push_back(item);
    }
    // Taking the items out loses their selection, so it was noted above and is set again below.
    // The counter covers both steps, and Change is not raised.
    ++updating_;
    while (tree->topLevelItemCount() > 0) tree->takeTopLevelItem(0);
    std::stable_sort(items.begin(), items.end(), [c, descending](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const int order = CompareCI(FromQString(a->text(c)), FromQString(b->text(c)));
        return descending ? order > 0 : order < 0;
    });
    for (QTreeWidgetItem* item : items) tree->addTopLevelItem(item);
    for (QTreeWidgetItem* item : selected) item->setSelected(true);
    --updating_;
}

std::int64_t ListBox::ScrollPosition() const {
    auto* tree = Tree(widget());
    if (tree == nullptr || IsClosed()) return 0;
    // The item at the viewport's top left corner is the first one shown; an empty list has none
    // and gives 0.
    QTreeWidgetItem* item = tree->itemAt(QPoint(0, 0));
    return item != nullptr ? tree->indexOfTopLevelItem(item) : 0;
}

void ListBox::setScrollPosition(std::int64_t row) {
    auto* tree = Tree(widget());
    if (tree == nullptr || IsClosed() || tree->topLevelItemCount() == 0) return;
    // A row outside the list is moved to the nearest one and not refused: 99 in a list of 5
    // scrolls to row 4.
    const std::int64_t clamped = std::clamp<std::int64_t>(row, 0, tree->topLevelItemCount() - 1);
    tree->scrollToItem(tree->topLevelItem(static_cast<int>(clamped)), QAbstractItemView::PositionAtTop);
}

void ListBox::SaveState() {
    savedCells_.clear();
    auto* tree = Tree(widget());
    if (tree == nullptr) return;
    // ListIndex reads the tree only while IsClosed() is false, so the state must be saved before
    // the list counts as closed. Tags, pictures and check states are not copied.
    savedIndex_ = ListIndex();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        std::vector<std::string> cells;
        for (int c = 0; c < tree->columnCount(); ++c) cells.push_back(FromQString(tree->topLevelItem(i)->text(c)));
        savedCells_.push_back(std::move(cells));
    }
}

// OnChange is reached through this default, so an override that does not call it leaves OnChange
// out.
void ListBox::Event_Change() {
    ZarvoRaise(OnChange, *this);
}

void ListBox::Event_CellAction(std::int64_t row, std::int64_t column) {
    ZarvoRaise(OnCellAction, *this, row, column);
}

}  // namespace fw
