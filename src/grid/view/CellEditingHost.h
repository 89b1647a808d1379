#pragma once
// What the grid's cell editing (CellEditing.h) asks of its view: the view as
// a control, the owner's events of an edit, the edited cell's type, look and
// place, the focused cell, the selection and the repaints its changes ask
// for, and the grid's own Edit menu commands. The editing is handed the store
// it edits in; everything else comes through here.
//
// Rows are row indices; columns are display positions, except where an
// event names the owner's column (OwnerColumn). Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "grid/store/DataSourceFwd.h"
#include "grid/view/ColumnNumbers.h"
#include "platform/core/Geometry.h"

namespace fw {
class Control;
class Date;
class TextEdit;
class Variant;
}  // namespace fw

namespace ZarvoDataView::Internal {

// Why an edit ends; the owner's CellDidEdit hears it as EditEndCode's number.
enum class EditEnd { Return, Tab, Leave, Escape };
constexpr std::int64_t EditEndCode(EditEnd end) { return static_cast<std::int64_t>(end); }

// The owner's events of a cell: the editor got or lost the focus, the text
// (value) changed, the cell's action.
enum class EditEvent { GotFocus, LostFocus, TextChange, Action };

// The Edit menu's commands.
enum class EditCommand { Copy, Cut, Paste, SelectAll };

// Where the editor goes over a cell: the cell's rectangle (content points),
// the zoom the content is shown at, the content's place in the view, the
// view's place in its parent and its height, and the heading's height (view
// points).
struct EditorFrame {
    fw::Rect cell;
    double zoom = 1;
    double contentLeft = 0;
    double contentTop = 0;
    std::int64_t viewLeft = 0;
    std::int64_t viewTop = 0;
    std::int64_t viewHeight = 0;
    std::int64_t headingSpace = 0;
    bool hierarchical = false;
};

// The editor's text font: the font a cell's format falls back to, the
// view's text font, the view's text size and the zoom the text is drawn at.
struct EditorFont {
    std::string storedFont;
    std::string viewFont;
    double size = 0;
    double zoom = 1;
};

class CellEditingHost {
public:
    virtual ~CellEditingHost() = default;

    // ---- the view ----
    // The view as a control (the focus tests), shared (the editor is
    // embedded in it, the date picker shown for it); whether it is open.
    virtual const fw::Control& EditView() const = 0;
    virtual std::shared_ptr<fw::Control> EditViewShared() = 0;
    virtual bool EditViewOpen() const = 0;
    // The owner's column of a display position, and back.
    virtual OwnerColumn EditOwnerColumn(DisplayColumn column) const = 0;
    virtual DisplayColumn EditDisplayColumn(OwnerColumn column) const = 0;

    // ---- the owner's events ----
    virtual void EditRaise(EditEvent event, std::int64_t row, OwnerColumn column) = 0;
    // CellWillEdit: true when the owner refuses the edit; it may change the
    // value and text shown.
    virtual bool EditRaiseWillEdit(std::int64_t row, OwnerColumn column, fw::Variant& value, std::string& text) = 0;
    // CellDidEdit: true when the owner handled the edit; `accept` false keeps it open.
    virtual bool EditRaiseDidEdit(std::int64_t row, OwnerColumn column, EditEnd end, const std::string& text,
                                  fw::Variant& value, bool& accept) = 0;
    // CellKeyDown of a key typed in the editor: true when the owner took it.
    virtual bool EditRaiseKeyDown(std::int64_t row, OwnerColumn column, const std::string& key,
                                  const std::shared_ptr<fw::TextEdit>& editor) = 0;
    // EditCellPaste: true when the owner pasted.
    virtual bool EditRaisePaste() = 0;
    // prepareDatePicker: the earliest and latest dates the picker offers.
    virtual void EditRaisePrepareDatePicker(std::int64_t row, OwnerColumn column, std::shared_ptr<fw::Date>& earliest,
                                            std::shared_ptr<fw::Date>& latest, bool& flag) = 0;
    // The owner's handler of an Edit menu command: true when it handled it.
    virtual bool EditRaiseCommand(EditCommand command) = 0;
    // Change, once for a burst of changes.
    virtual void EditRaiseChange() = 0;

    // ---- the cell ----
    virtual CellType EditCellType(std::int64_t row, DisplayColumn column) const = 0;
    // Whether the cell's text wraps (a multi-line editor); its alignment code.
    virtual bool EditCellWraps(std::int64_t row, DisplayColumn column) const = 0;
    virtual std::int64_t EditCellAlignment(std::int64_t row, DisplayColumn column) const = 0;
    virtual EditorFont EditFont() const = 0;
    // Where the editor goes over the cell; nothing before the view has its bounds.
    virtual std::optional<EditorFrame> EditFrame(std::int64_t row, DisplayColumn column) = 0;
    // The cell's rectangle in view points (a locked row where it is shown)
    // and the zoom, for the date picker under it.
    virtual fw::Rect EditCellViewRect(std::int64_t row, DisplayColumn column) = 0;
    virtual double EditZoom() const = 0;
    // The cell under the pointer, if any.
    virtual OptionalCell EditCellUnderPointer() = 0;
    // Whether rows or cells are selected.
    virtual bool EditCellSelection() const = 0;
    // A pop-up cell's option list.
    virtual OptionListRef EditCellOptionList(std::int64_t row, DisplayColumn column) const = 0;
    // Stores a pasted value (and check state) in the cell as the owner's setters do.
    virtual void EditStorePasted(std::int64_t row, DisplayColumn column, const fw::Variant& value,
                                 std::optional<std::int64_t> state) = 0;

    // ---- the focused and clicked cells, the selection, the keyboard ----
    virtual OptionalCell EditFocusedCell() const = 0;
    virtual void EditSetFocusedCell(OptionalCell cell) = 0;
    virtual OptionalCell EditClickedCell() const = 0;
    virtual void EditSetClickedCell(OptionalCell cell) = 0;
    // A pop-up cell's pending choice is forgotten.
    virtual void EditForgetClickedPopup() = 0;
    // The next cell keyboard navigation may land on (see find_nextValidCell).
    virtual GridCell EditNextCell(const GridCell& start, std::int64_t columnStep) = 0;
    virtual void EditClearSelections() = 0;
    // Selects the cell, or its row while rows are selected.
    virtual void EditSelect(const GridCell& cell) = 0;
    virtual void EditScrollIntoView(std::int64_t row, DisplayColumn column) = 0;
    // The keyboard focus goes to the view itself.
    virtual void EditFocusView() = 0;

    // ---- the end of an edit, repaints ----
    // An edit of the column the rows are sorted by ended: the rows are sorted again.
    virtual void EditSortAfter(DisplayColumn column) = 0;
    virtual void EditDropRowPicture(std::int64_t row) = 0;
    virtual void EditInvalidateCell(std::int64_t row, DisplayColumn column) = 0;
    virtual void EditInvalidate() = 0;
    // A date picker opened over the cell (its rectangle in view points), or closed.
    virtual void EditChoiceOpened(std::int64_t row, const fw::Rect& viewRect) = 0;
    virtual void EditChoiceClosed() = 0;
    // The grid's own Edit menu command (iCopy, iCut, iPaste, iSelectAll).
    virtual void EditGridCommand(EditCommand command) = 0;
};

}  // namespace ZarvoDataView::Internal
