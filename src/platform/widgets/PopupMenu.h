#pragma once
// The framework's pop-up menu, over QComboBox: rows, ListIndex, RowTag; Change. ComboBox is an editable pop-up menu
// (Change and TextChange).
// Controls.h says what the standard controls share.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "platform/widgets/Control.h"
#include "platform/core/Variant.h"

namespace fw {

class PopupMenu : public Control {
public:
    PopupMenu();
    std::string ClassName() const override { return "PopupMenu"; }

    void AddRow(std::string_view text);
    void AddRows(const std::vector<std::string>& texts);
    // Index 0 .. ListCount(); OutOfBoundsException outside.
    void InsertRow(std::int64_t index, std::string_view text);
    void RemoveRow(std::int64_t index);
    void DeleteAllRows();
    std::int64_t ListCount() const;
    // The text of row `index`; OutOfBoundsException outside the rows.
    std::string List(std::int64_t index) const;
    void setList(std::int64_t index, std::string_view text);
    // The selected row, -1 for none. Setting -1 selects none; a row outside
    // -1 .. ListCount() - 1 is an OutOfBoundsException.
    std::int64_t ListIndex() const;
    void setListIndex(std::int64_t index);
    // The selected row's text ("" for none); a combo box's edited text.
    virtual std::string Text() const;
    Variant RowTag(std::int64_t index) const;
    void setRowTag(std::int64_t index, Variant tag);

    virtual void Event_Change();
    std::function<void(PopupMenu&)> OnChange;

protected:
    explicit PopupMenu(bool editable);
    void SaveState() override;
    std::vector<QWidget*> ExtraEventWidgets() const override;
    void CheckRow(std::int64_t index, const char* what) const;
    void ShowChoice();

    std::vector<Variant> tags_;
    std::vector<std::string> savedRows_;
    std::int64_t savedIndex_ = -1;
    std::string savedText_;
    QString toldChoice_;
};

class ComboBox : public PopupMenu {
public:
    ComboBox();
    std::string ClassName() const override { return "ComboBox"; }

    std::string Text() const override;
    void setText(std::string_view text);

    virtual void Event_TextChange();
    std::function<void(ComboBox&)> OnTextChange;
};

}  // namespace fw
