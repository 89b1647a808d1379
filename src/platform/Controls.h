#pragma once
// The framework's standard controls, each over one Qt widget (Control.h
// describes what they share: placing, geometry, flags, events).
//
//   PushButton    QPushButton      Action; Default and Cancel buttons
//   CheckBox      QCheckBox        State 0 unchecked, 1 checked, 2 mixed
//                                  (mixed only from code; a click from
//                                  mixed checks); Action on every change
//   TextField     QLineEdit        one line; password mode; TextChange
//   TextArea      QTextEdit        several lines, plain or styled; TextChange
//   Label         QLabel           static text; MouseDown like every control
//   PopupMenu     QComboBox        rows, ListIndex, RowTag; Change
//   ComboBox      QComboBox        an editable pop-up menu (a kind of
//                                  PopupMenu); Change and TextChange
//   RadioButton   QRadioButton     buttons with the same parent form a group;
//                                  Action when one becomes selected
//   Slider        QSlider          Value, Minimum, Maximum; ValueChanged
//   GroupBox      QGroupBox        holds controls
//   PagePanel     a plain widget   pages of controls, one shown (Value);
//                                  Change
//   TabPanel      QTabBar + pages  a page panel with tabs (a kind of
//                                  PagePanel)
//   ListBox       QTreeWidget      rows of cells with tags, check boxes and
//                                  pictures; Change, CellAction
//
// Every value set from code raises the same event as the user's edit (a
// pop-up's Change when code selects a row, a check box's Action when code
// checks it), and only when the value actually changes.
//
// Text positions and lengths (SelStart, SelLength, Mid) count characters
// (code points), not UTF-16 units. A text area's Text joins its paragraphs
// with a carriage return (character 13), the framework's line end; setting
// it accepts CR, LF and CR LF.
//
// The text controls answer the standard Edit commands (EditCut, EditCopy,
// EditPaste, EditClear, EditSelectAll) when they have the focus, after any
// handler bound to the command's name, and set those items' enabled states
// in the menu-enabling pass.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Control.h"
#include "platform/Picture.h"
#include "platform/Variant.h"

class QTextDocument;
class QTabBar;
class QTreeWidgetItem;

namespace fw {

// Text alignment codes: 0 the control's default, 1 left, 2 centre, 3 right.
enum class TextAlignment { Default = 0, Left = 1, Center = 2, Right = 3 };

// ------------------------------------------------------------------ PushButton

class PushButton : public Control {
public:
    explicit PushButton(std::string caption = {});
    std::string ClassName() const override { return "PushButton"; }

    std::string Caption() const;
    void setCaption(std::string caption);
    // Return (Enter) presses the window's default button; Escape its cancel
    // button (Window::DefaultButton, CancelButton).
    bool Default() const noexcept { return default_; }
    void setDefault(bool on);
    bool Cancel() const noexcept { return cancel_; }
    void setCancel(bool on);

    // Raises Action as a click does, whether or not the button is enabled.
    void Push();

    virtual void Event_Action();
    std::function<void(PushButton&)> OnAction;

protected:
    void Placed() override;

private:
    void Register();
    std::string caption_;
    bool default_ = false;
    bool cancel_ = false;
};

// ------------------------------------------------------------------ CheckBox

class CheckBox : public Control {
public:
    static constexpr std::int64_t Unchecked = 0;
    static constexpr std::int64_t Checked = 1;
    static constexpr std::int64_t Indeterminate = 2;

    explicit CheckBox(std::string caption = {});
    std::string ClassName() const override { return "CheckBox"; }

    std::string Caption() const;
    void setCaption(std::string caption);
    // True when checked (the mixed state reads false).
    bool Value() const { return State() == Checked; }
    void setValue(bool value) { setState(value ? Checked : Unchecked); }
    // 0 unchecked, 1 checked, 2 mixed; any other value sets unchecked.
    std::int64_t State() const;
    void setState(std::int64_t state);

    virtual void Event_Action();
    std::function<void(CheckBox&)> OnAction;

protected:
    void SaveState() override;

private:
    std::string caption_;
    std::int64_t savedState_ = Unchecked;
};

// ------------------------------------------------------------------ TextField

class TextField : public Control {
public:
    explicit TextField(std::string text = {});
    std::string ClassName() const override { return "TextField"; }

    std::string Text() const;
    void setText(std::string_view text);
    bool Password() const noexcept { return password_; }
    void setPassword(bool on);
    bool ReadOnly() const;
    void setReadOnly(bool on);
    std::string CueText() const;
    void setCueText(std::string_view text);
    // 0: no limit.
    std::int64_t LimitText() const;
    void setLimitText(std::int64_t characters);
    TextAlignment Alignment() const noexcept { return alignment_; }
    void setAlignment(TextAlignment alignment);
    bool HasBorder() const;
    void setHasBorder(bool on);

    // Selection, in characters; with nothing selected SelStart is the
    // insertion point. Setting SelStart puts the insertion point there;
    // setting SelLength selects that many characters from SelStart.
    std::int64_t SelStart() const;
    void setSelStart(std::int64_t start);
    std::int64_t SelLength() const;
    void setSelLength(std::int64_t length);
    std::string SelText() const;
    // Replaces the selection (or inserts at the insertion point).
    void setSelText(std::string_view text);
    void SelectAll();

    void Copy();
    void Cut();
    void Paste();

    bool HandleMenuCommand(std::string_view itemName) override;
    void EnableStandardMenuItems(MenuItem& menuBar) override;

    virtual void Event_TextChange();
    std::function<void(TextField&)> OnTextChange;

protected:
    void SaveState() override;

private:
    bool password_ = false;
    TextAlignment alignment_ = TextAlignment::Default;
    std::string savedText_;
    std::int64_t savedSelStart_ = 0;
    std::int64_t savedSelLength_ = 0;
};

// ------------------------------------------------------------------ TextArea

class TextArea : public Control {
public:
    explicit TextArea(std::string text = {});
    std::string ClassName() const override { return "TextArea"; }

    // The text, paragraphs joined by CR.
    std::string Text() const;
    void setText(std::string_view text);
    void AppendText(std::string_view text);
    // Styled: the area keeps fonts, sizes and colours of runs of its text
    // (QTextDocument formats); plain: one format for the whole text.
    bool Styled() const noexcept { return styled_; }
    void setStyled(bool on);
    // Whether Return starts a new line (else the window's default button
    // takes it and the text stays one line).
    bool MultiLine() const noexcept { return multiLine_; }
    void setMultiLine(bool on) noexcept { multiLine_ = on; }
    bool ReadOnly() const;
    void setReadOnly(bool on);
    bool HasBorder() const;
    void setHasBorder(bool on);
    bool ScrollbarVertical() const;
    void setScrollbarVertical(bool on);
    bool ScrollbarHorizontal() const;
    void setScrollbarHorizontal(bool on);
    TextAlignment Alignment() const noexcept { return alignment_; }
    void setAlignment(TextAlignment alignment);
    // Whether the area keeps its own undo history (the undo component turns
    // it off).
    bool NativeUndo() const;
    void setNativeUndo(bool on);

    std::int64_t SelStart() const;
    void setSelStart(std::int64_t start);
    std::int64_t SelLength() const;
    void setSelLength(std::int64_t length);
    std::string SelText() const;
    void setSelText(std::string_view text);
    void SelectAll();

    // The line (0-based, counting wrapped lines) that holds character `pos`.
    std::int64_t LineNumAtCharPos(std::int64_t pos) const;
    // The first line shown; setting it scrolls that line to the top.
    std::int64_t ScrollPosition() const;
    void setScrollPosition(std::int64_t line);
    // The height of the laid-out text at the area's present width, points.
    double TextHeight() const;
    // The document behind the area, for styled-text work (null once closed).
    QTextDocument* Document() const;

    void Copy();
    void Cut();
    void Paste();

    bool HandleMenuCommand(std::string_view itemName) override;
    void EnableStandardMenuItems(MenuItem& menuBar) override;
    bool WantsReturnKey() const override { return multiLine_; }

    virtual void Event_TextChange();
    std::function<void(TextArea&)> OnTextChange;

protected:
    std::vector<QWidget*> ExtraEventWidgets() const override;
    void SaveState() override;
    bool FilterEvent(QObject* watched, QEvent* event) override;

private:
    bool styled_ = true;
    bool multiLine_ = true;
    TextAlignment alignment_ = TextAlignment::Default;
    std::string savedText_;
    std::int64_t savedSelStart_ = 0;
    std::int64_t savedSelLength_ = 0;
};

// ------------------------------------------------------------------ Label

class Label : public Control {
public:
    explicit Label(std::string text = {});
    std::string ClassName() const override { return "Label"; }

    const std::string& Text() const noexcept { return text_; }
    void setText(std::string text);
    bool Multiline() const;
    void setMultiline(bool on);
    TextAlignment Alignment() const noexcept { return alignment_; }
    void setAlignment(TextAlignment alignment);
    bool Selectable() const;
    void setSelectable(bool on);

private:
    std::string text_;
    TextAlignment alignment_ = TextAlignment::Default;
};

// ------------------------------------------------------------------ PopupMenu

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

    std::vector<Variant> tags_;
    std::vector<std::string> savedRows_;
    std::int64_t savedIndex_ = -1;
    std::string savedText_;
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

// ------------------------------------------------------------------ RadioButton

class RadioButton : public Control {
public:
    explicit RadioButton(std::string caption = {});
    std::string ClassName() const override { return "RadioButton"; }

    std::string Caption() const;
    void setCaption(std::string caption);
    bool Value() const;
    // Selecting one deselects the others of its group; false may leave the
    // group without a selection.
    void setValue(bool value);

    virtual void Event_Action();
    std::function<void(RadioButton&)> OnAction;

protected:
    void SaveState() override;

private:
    std::string caption_;
    bool savedValue_ = false;
};

// ------------------------------------------------------------------ Slider

class Slider : public Control {
public:
    Slider();
    std::string ClassName() const override { return "Slider"; }

    std::int64_t Value() const;
    void setValue(std::int64_t value);
    std::int64_t Minimum() const;
    void setMinimum(std::int64_t value);
    std::int64_t Maximum() const;
    void setMaximum(std::int64_t value);
    std::int64_t LineStep() const;
    void setLineStep(std::int64_t step);
    std::int64_t PageStep() const;
    void setPageStep(std::int64_t step);

    virtual void Event_ValueChanged();
    std::function<void(Slider&)> OnValueChanged;

protected:
    void SaveState() override;
    void SizeChanged() override;
    void Placed() override;

private:
    std::int64_t savedValue_ = 0;
};

// ------------------------------------------------------------------ GroupBox

class GroupBox : public Control {
public:
    explicit GroupBox(std::string caption = {});
    std::string ClassName() const override { return "GroupBox"; }

    std::string Caption() const;
    void setCaption(std::string caption);

protected:
    QWidget* HostWidget(std::int64_t panelIndex) override;

private:
    std::string caption_;
};

// ------------------------------------------------------------------ PagePanel

class PagePanel : public Control {
public:
    // A panel with `pages` pages (at least one).
    explicit PagePanel(std::int64_t pages = 1);
    std::string ClassName() const override { return "PagePanel"; }

    std::int64_t PanelCount() const noexcept { return static_cast<std::int64_t>(pages_.size()); }
    // The page shown; setting one outside 0 .. PanelCount() - 1 is an
    // OutOfBoundsException.
    std::int64_t Value() const noexcept { return value_; }
    void setValue(std::int64_t page);
    void Append();
    void Insert(std::int64_t index);
    // Removes a page with the controls on it (they close).
    void Remove(std::int64_t index);

    virtual void Event_Change();
    std::function<void(PagePanel&)> OnChange;

protected:
    PagePanel(std::int64_t pages, bool tabs);
    QWidget* HostWidget(std::int64_t panelIndex) override;
    std::int64_t ResolvePanelIndex(std::int64_t panelIndex) const override;
    void SizeChanged() override;
    void LayoutPages();
    QWidget* NewPage();
    virtual void PageInserted(std::int64_t) {}
    virtual void PageRemoved(std::int64_t) {}

    std::vector<QWidget*> pages_;
    std::int64_t value_ = 0;
    QTabBar* tabs_ = nullptr;
    bool syncing_ = false;
};

class TabPanel : public PagePanel {
public:
    explicit TabPanel(const std::vector<std::string>& captions = {"Tab 1"});
    std::string ClassName() const override { return "TabPanel"; }

    std::string Caption(std::int64_t page) const;
    void setCaption(std::int64_t page, std::string_view caption);
    void AppendTab(std::string_view caption);

protected:
    void PageInserted(std::int64_t index) override;
    void PageRemoved(std::int64_t index) override;
};

// ------------------------------------------------------------------ ListBox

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
