#pragma once
// The grid's in-place editing of cell text and its clipboard: the one cell
// editor (a CellEdit embedded in the view) with the cell it edits, the end of
// an edit with the owner's say, the editor's events, the date picker's
// choice, the pop-up and date presenters, the Edit menu's commands and the
// selection as clipboard text with the pasted values it takes back.
//
// The editing owns the editor and the edited cell, the open date choice, the
// edited row's ID (so the edit follows its row through a sort) and whether
// the multi-line editor grows to its text. It is handed the store it edits
// in and reaches the view through CellEditingHost. Every path that ends an
// edit with a result runs End first and then closes the edit (Edit with no
// cell).
//
// Pop-up menus and the date picker are shown through replaceable presenters
// (PopupMenuShower, DatePickerShower), so their choices can be driven without
// a user.
//
// Cells are (row, display column). Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grid/view/CellEditingHost.h"
#include "grid/view/RequiredStore.h"

class CellEdit;

namespace ZarvoDataView::Internal {

class DataViewInternals;

// The pieces of `text` between separators; an empty text gives none.
std::vector<std::string_view> CutAt(std::string_view text, char separator);

class CellEditing {
public:
    // How choices are put in front of the user (tests replace them). A modal pop-up menu of plain-text titles,
    // one checked (-1 none), top-left at a view point, >= `minWidth` wide; the chosen index, -1 dismissed.
    using PopupMenuPresenter = std::function<std::int64_t(DataViewInternals& view, const std::vector<std::string>& titles,
                                                          std::int64_t checked, fw::Point at, std::int64_t minWidth)>;
    // Opens the date picker (the arguments of ZarvoDatePicker::SelectDate).
    using DatePickerPresenter = std::function<void(
        const std::shared_ptr<fw::Date>& date,
        std::function<void(const std::shared_ptr<fw::Control>&, const std::shared_ptr<fw::Date>&)> callback,
        const std::shared_ptr<fw::Control>& parent, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
        const std::shared_ptr<fw::Date>& earliest, const std::shared_ptr<fw::Date>& latest, bool flag)>;

    CellEditing(CellEditingHost& host, const std::shared_ptr<DataSource>& store) : host_(host), store_(store) {}
    CellEditing(const CellEditing&) = delete;
    CellEditing& operator=(const CellEditing&) = delete;

    // ---- the editor ----
    // Makes the editor, hidden, embedded in the view, its events bound here
    // (the view's Open); Close drops it.
    void OpenEditor();
    void CloseEditor();
    // Takes `editor` as the editor as it is (its events not bound).
    void UseEditor(std::shared_ptr<CellEdit> editor);
    // The editor; null before the view has opened.
    const std::shared_ptr<CellEdit>& Editor() const { return editor_; }
    // The editor's current text control; null before the view has opened.
    std::shared_ptr<fw::TextEdit> TextControl() const;
    // Repaints the editor now.
    void RefreshEditor() const;
    // Whether the multi-line editor grows to its text.
    bool AutoExpands() const { return autoExpand_; }
    void SetAutoExpand(bool on) { autoExpand_ = on; }

    // ---- the edited cell ----
    OptionalCell EditedCell() const { return edited_; }
    // The row ID of the edited cell's row; -1 when no edit is open.
    std::int64_t EditedRowID() const { return editedRowID_; }
    // Opens the editor on the cell (none, or a cell outside the grid: ends
    // the edit, the editor hidden). The edit of a row a sort moved follows it
    // and keeps what was typed. Before the view opens only the cell and its
    // row's ID are kept.
    void Edit(OptionalCell cell);
    // Places the editor over the edited cell again (after a scroll).
    void PlaceEditor();
    // The one step that ends an edit (`column` the owner's): CellDidEdit,
    // then, unless the owner handled it or the edit was cancelled (Escape),
    // the value stored and CellTextChange, CellAction. Answers whether the
    // edit may close.
    bool End(std::int64_t row, OwnerColumn column, const std::string& text, fw::Variant& value, EditEnd end);

    // ---- the editor's events ----
    void EditorGotFocus();
    void EditorTextChanged();
    // Paste in the editor: true when the owner pasted (false leaves it to the editor).
    bool EditorPaste();
    void EditorLostFocus();
    // A key in the editor: Return, Enter, Escape and Tab end the edit (Tab
    // moves on to the next cell); false leaves the key to the editor.
    bool EditorKey(const std::string& key);
    // The pointer rested on the clicked text cell: its edit opens.
    void HoverElapsed();

    // ---- the focus ----
    // True when the view is an ancestor of the control (not the control itself).
    bool IsInView(const std::shared_ptr<fw::Control>& control) const;
    // True when the focused control of the view's window is the view or
    // inside it, or when the window has no focused control; false without a
    // window.
    bool FocusInView() const;

    // ---- the date choice ----
    // Opens the date picker under the cell (an owner's column) and returns;
    // the answer arrives through DateChosen.
    void ShowDatePicker(std::int64_t row, OwnerColumn column);
    // The picker's answer: a date stores it in the choice's cell, none only closes.
    void DateChosen(const std::shared_ptr<fw::Date>& date);
    // The cell whose date choice is open (ShowDatePicker holds it).
    OptionalCell DateChoiceCell() const { return dateChoice_; }
    void HoldDateChoice(const GridCell& cell) { dateChoice_ = cell; }
    void ForgetDateChoice() { dateChoice_.reset(); }
    static PopupMenuPresenter& PopupMenuShower();
    static DatePickerPresenter& DatePickerShower();

    // ---- the Edit menu ----
    // True when the command was handled (Paste: only when the text went into
    // the editor).
    bool Command(EditCommand command);

    // ---- the clipboard's text ----
    // The selection as the clipboard's text (CellEditingClipboard.cpp says how).
    std::string SelectionAsText() const;
    // The field one cell gives.
    std::string ClipboardField(std::int64_t row, DisplayColumn column, bool cellMode) const;
    // Converts one pasted value for the cell and stores it; true when the cell was written.
    bool PasteValue(std::int64_t row, DisplayColumn column, const std::string& value);
    // CR CR, then CR LF, then CR turned into LF.
    static std::string NormalizePastedLineEnds(std::string_view text);

private:
    DataSource& Store() const { return RequiredStore(store_); }

    CellEditingHost& host_;
    const std::shared_ptr<DataSource>& store_;
    std::shared_ptr<CellEdit> editor_;
    OptionalCell edited_;
    OptionalCell dateChoice_;
    std::int64_t editedRowID_ = -1;
    bool autoExpand_ = false;
};

}  // namespace ZarvoDataView::Internal
