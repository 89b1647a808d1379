#pragma once
// The framework's list box, over QTreeWidget: rows of cells with tags, check boxes and pictures; Change,
// CellAction.
// Controls.h says what the standard controls share.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/widgets/Control.h"
#include "platform/draw/Picture.h"
#include "platform/core/Variant.h"

class QTreeWidgetItem;

namespace fw {

class ListBox : public Control {
public:
    explicit ListBox(std::int64_t columns = 1);
    ~ListBox() override;
    std::string ClassName() const override { return "ListBox"; }

    // Cell and column types: 0 default (text), 2 check box.
    static constexpr std::int64_t TypeDefault = 0;
    static constexpr std::int64_t TypeCheckBox = 2;

    std::int64_t ColumnCount() const;
    void setColumnCount(std::int64_t columns);
    bool HasHeading() const;
    void setHasHeading(bool on);
    std::string Heading(std::int64_t column) const;
    void setHeading(std::int64_t column, std::string_view text);
    // 0 single selection, 1 multiple.
    std::int64_t SelectionType() const noexcept { return selectionType_; }
    void setSelectionType(std::int64_t type);

    // Rows. Row and column numbers outside the list are OutOfBoundsException.
    void AddRow(std::string_view text);
    // A row with one text per cell.
    void AddRowCells(const std::vector<std::string>& cells);
    void InsertRow(std::int64_t row, std::string_view text, std::int64_t indent = 0);
    void RemoveRow(std::int64_t row);
    void DeleteAllRows();
    std::int64_t ListCount() const;
    // The row added or inserted last, -1 when none.
    std::int64_t LastIndex() const noexcept { return lastIndex_; }

    std::string Cell(std::int64_t row, std::int64_t column) const;
    void setCell(std::int64_t row, std::int64_t column, std::string_view text);
    Variant CellTag(std::int64_t row, std::int64_t column) const;
    void setCellTag(std::int64_t row, std::int64_t column, Variant tag);
    Variant RowTag(std::int64_t row) const;
    void setRowTag(std::int64_t row, Variant tag);
    PictureRef RowPicture(std::int64_t row) const;
    void setRowPicture(std::int64_t row, PictureRef picture);
    std::int64_t CellType(std::int64_t row, std::int64_t column) const;
    void setCellType(std::int64_t row, std::int64_t column, std::int64_t type);
    std::int64_t ColumnType(std::int64_t column) const;
    void setColumnType(std::int64_t column, std::int64_t type);
    // The check box of a cell: 0, 1, 2 (mixed); CellCheck is state 1.
    std::int64_t CellState(std::int64_t row, std::int64_t column) const;
    void setCellState(std::int64_t row, std::int64_t column, std::int64_t state);
    bool CellCheck(std::int64_t row, std::int64_t column) const { return CellState(row, column) == 1; }
    void setCellCheck(std::int64_t row, std::int64_t column, bool on) { setCellState(row, column, on ? 1 : 0); }

    // The selected row (the first one with multiple selection), -1 for none.
    std::int64_t ListIndex() const;
    void setListIndex(std::int64_t row);
    bool Selected(std::int64_t row) const;
    void setSelected(std::int64_t row, bool on);
    std::int64_t SelCount() const;
    // Cell 0 of the selected row, "" for none.
    std::string Text() const;

    // Sorting by a column's text, letter case ignored; direction 1 ascending,
    // -1 descending.
    std::int64_t SortedColumn() const noexcept { return sortedColumn_; }
    void setSortedColumn(std::int64_t column) noexcept { sortedColumn_ = column; }
    std::int64_t ColumnSortDirection(std::int64_t column) const;
    void setColumnSortDirection(std::int64_t column, std::int64_t direction);
    void Sort();

    // The first row shown; setting it scrolls that row to the top.
    std::int64_t ScrollPosition() const;
    void setScrollPosition(std::int64_t row);

    virtual void Event_Change();
    // The user toggled a check box cell.
    virtual void Event_CellAction(std::int64_t row, std::int64_t column);
    std::function<void(ListBox&)> OnChange;
    std::function<void(ListBox&, std::int64_t, std::int64_t)> OnCellAction;

protected:
    std::vector<QWidget*> ExtraEventWidgets() const override;
    void SaveState() override;

private:
    struct RowData {
        Variant tag;
        PictureRef picture;
        std::unordered_map<std::int64_t, Variant> cellTags;
        std::unordered_map<std::int64_t, std::int64_t> cellTypes;
    };
    QTreeWidgetItem* ItemAt(std::int64_t row, const char* what) const;
    void CheckColumn(std::int64_t column, const char* what) const;
    RowData& Data(QTreeWidgetItem* item) const;
    QTreeWidgetItem* NewItem(const std::vector<std::string>& cells);
    void ApplyCheckable(QTreeWidgetItem* item, std::int64_t column);
    std::int64_t EffectiveType(QTreeWidgetItem* item, std::int64_t column) const;

    std::int64_t selectionType_ = 0;
    std::int64_t lastIndex_ = -1;
    std::int64_t sortedColumn_ = -1;
    std::unordered_map<std::int64_t, std::int64_t> columnTypes_;
    std::unordered_map<std::int64_t, std::int64_t> sortDirections_;
    mutable std::unordered_map<std::int64_t, RowData> rows_;
    std::int64_t nextRowId_ = 1;
    int updating_ = 0;
    std::vector<std::vector<std::string>> savedCells_;
    std::int64_t savedIndex_ = -1;
};

}  // namespace fw
