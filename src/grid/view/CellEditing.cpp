// The grid's in-place editing: the editor over the edited cell, the end of
// an edit, the editor's events, the focus tests, the date choice and the
// Edit menu's commands (CellEditing.h). The clipboard's text is in
// CellEditingClipboard.cpp.

#include "grid/view/CellEditing.h"

#include <QMenu>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "grid/store/CellStyles.h"
#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/DataViewInternals.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Secret.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Clipboard.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/Window.h"
#include "support/CellEdit.h"
#include "support/DatePicker.h"

namespace ZarvoDataView::Internal {

namespace {

// Cuts toward zero, so 2.7 becomes 2 and -2.7 becomes -2.
std::int64_t Trunc(double v) { return static_cast<std::int64_t>(v); }

// Reads the first byte as unsigned, so bytes above 127 do not turn negative. An empty key gives
// -1, which matches none of the codes tested in EditorKey.
int KeyCode(const std::string& key) { return key.empty() ? -1 : static_cast<unsigned char>(key.front()); }

fw::TextAlignment EditorAlignment(Alignment alignment) {
    switch (alignment) {
    case Alignment::Left: return fw::TextAlignment::Left;
    case Alignment::Center: return fw::TextAlignment::Center;
    case Alignment::Right: return fw::TextAlignment::Right;
    default: return fw::TextAlignment::Default;
    }
}

// A menu title shown as the text it is: "&" would mark a mnemonic and a tab
// would start a shortcut column.
QString PlainMenuTitle(const std::string& text) {
    QString title = QString::fromStdString(text);
    title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    title.replace(QLatin1Char('\t'), QLatin1Char(' '));
    title.replace(QLatin1Char('\r'), QLatin1Char(' '));
    title.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return title;
}

// Blocks in the menu's own event loop until the user chooses or dismisses it, and returns the
// title's index or -1. The index travels in the action's data, so equal titles stay distinct. A
// checked value outside the list ticks nothing.
std::int64_t ShowQtMenu(DataViewInternals& view, const std::vector<std::string>& titles, std::int64_t checked,
                        fw::Point at, std::int64_t minWidth) {
    QWidget* widget = view.NativeWidget();
    QMenu menu(widget);
    menu.setMinimumWidth(static_cast<int>(std::max<std::int64_t>(minWidth, 0)));
    QAction* positioning = nullptr;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        QAction* action = menu.addAction(PlainMenuTitle(titles[i]));
        action->setCheckable(true);
        action->setChecked(static_cast<std::int64_t>(i) == checked);
        action->setData(static_cast<qlonglong>(i));
        if (static_cast<std::int64_t>(i) == checked) positioning = action;
    }
    const QPoint local(static_cast<int>(at.X), static_cast<int>(at.Y));
    // Without a native widget the point is taken as a screen position.
    const QPoint global = widget != nullptr ? widget->mapToGlobal(local) : local;
    // Passing the checked action makes Qt open the menu with that entry at the point, rather than
    // the menu's top.
    QAction* chosen = menu.exec(global, positioning);
    return chosen != nullptr ? chosen->data().toLongLong() : -1;
}

// A text for a single-line cell: each line end (CR LF, CR or LF) and each
// tab becomes one space.
std::string OneLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Skips the LF of a CR LF pair, while c still holds the CR and yields the single space:
        // "a\r\nb" becomes "a b".
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out.push_back(c == '\r' || c == '\n' || c == '\t' ? ' ' : c);
    }
    return out;
}

// The control a control lies in: its parent, or for a control inside an
// embedded container (the cell editor) the control the container is
// embedded in; null at the top.
std::shared_ptr<fw::Control> Around(const std::shared_ptr<fw::Control>& c) {
    // The control must not be null. An ordinary parent wins; only a control without one is treated
    // as the content of an embedded container.
    if (std::shared_ptr<fw::Control> parent = c->Parent()) return parent;
    auto container = std::dynamic_pointer_cast<fw::ContainerControl>(c->Window());
    if (!container) return nullptr;
    std::shared_ptr<fw::Control> around = container->Parent();
    return around ? around : std::static_pointer_cast<fw::Control>(container->EmbeddingControl());
}

}  // namespace

CellEditing::PopupMenuPresenter& CellEditing::PopupMenuShower() {
    // One presenter serves the whole process. It is returned by reference, so assigning to it
    // changes the menu for every grid.
    static PopupMenuPresenter shower = ShowQtMenu;
    return shower;
}

CellEditing::DatePickerPresenter& CellEditing::DatePickerShower() {
    static DatePickerPresenter shower = [](const std::shared_ptr<fw::Date>& date, auto callback,
                                           const std::shared_ptr<fw::Control>& parent, std::int64_t x, std::int64_t y,
                                           std::int64_t w, std::int64_t h, const std::shared_ptr<fw::Date>& earliest,
                                           const std::shared_ptr<fw::Date>& latest, bool flag) {
        ZarvoDatePicker::SelectDate(date, std::move(callback), parent, x, y, w, h, earliest, latest, flag);
    };
    return shower;
}

// ---------------------------------------------------------------- the editor

void CellEditing::OpenEditor() {
    // The handlers capture a bare this, so the editor must not raise events once this object is
    // gone.
    editor_ = CellEdit::Create();
    editor_->HandlePaste = [this](CellEdit&) { return EditorPaste(); };
    editor_->setVisible(false);
    editor_->mKeyDown = [this](CellEdit&, const std::string& key) { return EditorKey(key); };
    editor_->mlostfocus = [this](CellEdit&) { EditorLostFocus(); };
    editor_->mGotFocus = [this](CellEdit&) { EditorGotFocus(); };
    editor_->mTextChange = [this](CellEdit&) { EditorTextChanged(); };
    // The rectangle is only a starting size; PlaceEditor gives the real one when a cell is edited.
    editor_->EmbedWithin(host_.EditViewShared(), fw::Rect(0, 0, 100, 20));
    editor_->setVisible(false);  // embedding shows a container; the editor waits hidden
}

// The edited cell is not cleared here. From now on Edit takes its branch without an editor and
// only records cells.
void CellEditing::CloseEditor() { editor_.reset(); }

// Takes the editor as it comes: none of the handlers OpenEditor connects are set here.
void CellEditing::UseEditor(std::shared_ptr<CellEdit> editor) { editor_ = std::move(editor); }

std::shared_ptr<fw::TextEdit> CellEditing::TextControl() const { return editor_ ? editor_->Editor() : nullptr; }

void CellEditing::RefreshEditor() const {
    // QWidget::repaint paints at once, unlike update, which waits for the event loop.
    if (QWidget* widget = editor_ ? editor_->NativeWidget() : nullptr) widget->repaint();
}

// ---------------------------------------------------------------- the edited cell

void CellEditing::Edit(OptionalCell cell) {
    // Edit has three outcomes: it follows a moved row, ends the edit, or ends the old one and
    // opens another. It never stores the typed text; End does that, so callers that want the text
    // kept must run End first.
    const DataSource* store = store_.get();
    if (!editor_) {
        // Before the view opens there is no editor: only the cell and its
        // row's ID are kept, so code that moves an edit with its row works
        // the same.
        edited_ = cell && cell->row >= 0 ? cell : std::nullopt;
        // An ID of -1 means the row is unknown, and the check for a moved row below refuses it.
        editedRowID_ = edited_ && store && edited_->row < store->Count() ? store->RowID(edited_->row) : -1;
        return;
    }
    if (!cell && !edited_) return;

    // A re-sort moved the edited row: the editor follows it and keeps what
    // the user has typed.
    if (cell && edited_ && store && cell->column == edited_->column && cell->row != edited_->row && cell->row >= 0 &&
        cell->row < store->Count() && editedRowID_ >= 0 && store->RowID(cell->row) == editedRowID_) {
        // Only the position changes; the text, the value and editedRowID_ stay. If the row with ID
        // 17 goes from row 3 to row 8, Edit for row 8 in the same column lands here, while another
        // row's ID would end the edit.
        edited_ = cell;
        PlaceEditor();
        return;
    }

    OptionalCell old;
    if (edited_) {
        old = edited_;
        // Cleared before the event is raised and before the editor is hidden. If either makes the
        // editor lose the focus, EditorLostFocus finds no edited cell and does not run End a
        // second time.
        edited_.reset();
        host_.EditRaise(EditEvent::LostFocus, old->row, host_.EditOwnerColumn(DisplayColumn(old->column)));
    }
    editor_->setVisible(false);

    const bool opens = cell && store && cell->row >= 0 && cell->row < store->Count() && cell->column >= 0 &&
                       cell->column < store->ColumnCount();
    if (!opens) {
        // Reached only when the edit ends with no other cell opening; going straight on to another
        // cell skips it.
        if (old && store) host_.EditSortAfter(DisplayColumn(old->column));
        editedRowID_ = -1;
        if (old) host_.EditDropRowPicture(old->row);
        host_.EditInvalidate();
        // The editor is kept for the next edit, so it is moved out of sight and emptied instead of
        // destroyed.
        editor_->setTop(-1000);
        editor_->setVisible(false);
        if (auto text = editor_->Editor()) text->setText("");
        return;
    }

    edited_ = cell;
    const std::int64_t row = cell->row;
    const DisplayColumn column(cell->column);
    const bool password = host_.EditCellType(row, column) == CellType::Password;
    if (password) {
        // A password cell is always edited on a single line, whatever its wrapping says.
        editor_->setMultiline(false);
        editor_->setPassword(true);
    } else {
        editor_->setMultiline(host_.EditCellWraps(row, column));
        editor_->setPassword(false);
    }
    const OwnerColumn ownerColumn = host_.EditOwnerColumn(column);
    std::shared_ptr<fw::TextEdit> textControl = editor_->Editor();
    textControl->setAlignment(EditorAlignment(AlignmentOf(host_.EditCellAlignment(row, column))));

    fw::Variant value = store->CellValue(row, column.value, fw::Variant(std::string()));
    std::string text = store->CellText(row, column.value);
    fw::SecretGuard wipeText(text);
    // A true answer calls the edit off. As edited_ is already set, the nested call takes the
    // ending path, so LostFocus is raised for this cell although its editor was never shown.
    if (host_.EditRaiseWillEdit(row, ownerColumn, value, text)) {
        Edit(std::nullopt);
        return;
    }
    editor_->setValue(value);
    // The control is asked for again after setValue, so the lines below do not rely on the one
    // fetched earlier.
    textControl = editor_->Editor();
    textControl->setText(text);
    textControl->SelectAll();
    // Setting the value and text can run handlers that end the edit; going on would show an editor
    // for no cell.
    if (!edited_) return;

    const EditorFont font = host_.EditFont();
    double size = font.size;
    // A cell format overrides the font and, if it has one, the size. A format that names no font
    // falls back to storedFont, while a cell with no format at all uses viewFont.
    if (const fw::DictionaryRef format = store->CellFormat(row, column.value)) {
        textControl->setTextFont(
            format->Lookup(fw::Variant(std::string("Font")), fw::Variant(font.storedFont)).ToString());
        const fw::Variant own = format->Lookup(fw::Variant(std::string("TextSize")));
        if (!own.IsNil()) size = own.AsDouble();
    } else {
        textControl->setTextFont(font.viewFont);
    }
    editor_->setTextSize(Trunc(size * font.zoom));

    // Placed before it is shown, so the editor does not flash up at its former position.
    PlaceEditor();
    editor_->setVisible(true);
    if (host_.EditViewOpen()) RefreshEditor();
    // Lets a later call tell a row that has moved from a different row.
    editedRowID_ = store->RowID(row);
    host_.EditScrollIntoView(row, column);
    host_.EditInvalidateCell(row, column);
    host_.EditSetClickedCell(GridCell{row, column.value});
    // The focus goes in last, once the cell, its ID and the editor's place are all settled.
    textControl->SetFocus();
}

// Turns the cell's unzoomed rectangle into the parent's coordinates: scaled by the zoom, then
// shifted by the content origin and the view's own place. With zoom 1, content at 0, cell left 100
// and view left 20, the editor starts at 120, or 117 after the widening below.
void CellEditing::PlaceEditor() {
    if (!edited_ || !editor_) return;
    const std::int64_t row = edited_->row;
    const std::optional<EditorFrame> frame = host_.EditFrame(row, DisplayColumn(edited_->column));
    // Without a frame, or with a cell that has neither width nor height, the editor stays where it
    // was.
    if (!frame) return;
    const fw::Rect& r = frame->cell;
    if (r.Width <= 0 && r.Height <= 0) return;
    const double z = frame->zoom;
    double w = static_cast<double>(r.Width);
    // The editor is placed in the coordinates of the view's own place: the
    // view's Left and Top count.
    std::int64_t left = Trunc(frame->contentLeft + static_cast<double>(r.Left) * z + static_cast<double>(frame->viewLeft));
    if (edited_->column == 0 && store_) {
        if (frame->hierarchical && !store_->isGroup(row)) {
            w = static_cast<double>(Trunc(w - 15 * z));
            left = Trunc(static_cast<double>(left) + 15 * z);
        }
        // Indentation concerns display column 0 only. At zoom 1 a row of depth 2 moves the editor
        // 30 points to the right and takes 30 off its width.
        if (const std::int64_t depth = store_->RowDepth(row); depth > 0) {
            w = static_cast<double>(Trunc(w - static_cast<double>(depth) * 15 * z));
            left = Trunc(static_cast<double>(left) + static_cast<double>(depth) * 15 * z);
        }
    }
    std::int64_t top = Trunc(frame->contentTop + static_cast<double>(r.Top) * z + static_cast<double>(frame->viewTop));
    std::int64_t width = Trunc(w * z);
    std::int64_t height = Trunc(static_cast<double>(r.Height) * z);
    // The editor reaches 3 points beyond the cell on each side, so a cell 80 wide gets an editor
    // of 86.
    left -= 3;
    top -= 3;
    width += 6;
    height += 6;
    // Under the heading strip the editor waits out of sight.
    if (top < frame->headingSpace - 5) {
        // The editor is moved away rather than closed, so the typed text survives and the next
        // placement can bring it back. The test uses the widened top: with a headingSpace of 24
        // the limit is 19.
        top = frame->viewHeight + 100;
        left = -500;
    }
    editor_->Reposition(left, top, width, height, autoExpand_);
    const EditorFont font = host_.EditFont();
    const std::int64_t size = std::llround(font.size * font.zoom);
    // Written only when it differs, because placement runs again on each text change.
    if (auto text = editor_->Editor(); text && Trunc(text->TextSize()) != size) editor_->setTextSize(size);
    RefreshEditor();
}

// Asks the owner first. If the owner takes the event over, the store is not written here and a
// value the owner changed is shown in the editor; otherwise the value is stored, except on Escape.
// The result says whether the edit may close, and callers act on it: this method does not close
// the editor.
bool CellEditing::End(std::int64_t row, OwnerColumn column, const std::string& text, fw::Variant& value, EditEnd end) {
    const DisplayColumn storeColumn = host_.EditDisplayColumn(column);
    bool accept = true;
    // A copy from before the event, which is how a change made by the owner is noticed.
    const fw::Variant onEntry = value;
    if (host_.EditRaiseDidEdit(row, column, end, text, value, accept)) {
        if (!(value == onEntry) && editor_) editor_->Editor()->setText(value.ToString());
        return accept;
    }
    if (end == EditEnd::Escape) return accept;
    // A cell that is not in the grid keeps nothing.
    if (DataSource* store = store_.get(); store && row >= 0 && row < store->Count() && storeColumn.value >= 0 &&
                                          storeColumn.value < store->ColumnCount()) {
        // Stored before the events, so their handlers already read the new value from the store.
        store->setCellValue(row, storeColumn.value, value);
        host_.EditRaise(EditEvent::TextChange, row, column);
        host_.EditRaise(EditEvent::Action, row, column);
    }
    return accept;
}

// ---------------------------------------------------------------- the editor's events

void CellEditing::EditorGotFocus() {
    if (!edited_) return;
    host_.EditRaise(EditEvent::GotFocus, edited_->row, host_.EditOwnerColumn(DisplayColumn(edited_->column)));
}

void CellEditing::EditorTextChanged() {
    // Repeats the placement after each change, since Reposition is also handed autoExpand_.
    if (edited_) PlaceEditor();
}

bool CellEditing::EditorPaste() { return host_.EditRaisePaste(); }

void CellEditing::EditorLostFocus() {
    // An empty edited_ means Edit is already ending this edit, so there is nothing left to finish.
    if (!edited_ || !editor_) return;
    // Copied because the owner's handlers inside End may change or clear edited_.
    const GridCell cell = *edited_;
    fw::Variant value = editor_->Value();
    std::string text = editor_->Editor()->Text();
    fw::SecretGuard wipeText(text);
    // A refused end takes the focus back, which holds the user in the cell.
    if (End(cell.row, host_.EditOwnerColumn(DisplayColumn(cell.column)), text, value, EditEnd::Leave))
        Edit(std::nullopt);
    else
        editor_->Editor()->SetFocus();
}

// True means the key is used up here; false leaves it to the editor as ordinary typing. The owner
// sees each key first and can claim it.
bool CellEditing::EditorKey(const std::string& key) {
    if (!edited_ || !editor_) return true;
    {
        const GridCell cell = *edited_;
        if (host_.EditRaiseKeyDown(cell.row, host_.EditOwnerColumn(DisplayColumn(cell.column)), key,
                                   editor_->Editor()))
            return true;
    }
    const int code = KeyCode(key);
    // 13, 10 and 3 end the edit as Return, 27 as Escape and 9 as Tab.
    const bool ending = code == 13 || code == 10 || code == 3 || code == 27 || code == 9;
    if (!ending) return false;
    // Checked again because the owner's key handler may have ended the edit or closed the editor.
    if (!edited_ || !editor_) return true;
    // The editor stays alive through the owner's events below.
    const std::shared_ptr<CellEdit> edit = editor_;
    const GridCell cell = *edited_;
    const OwnerColumn ownerColumn = host_.EditOwnerColumn(DisplayColumn(cell.column));
    fw::Variant value = edit->Value();
    std::string text = edit->Editor()->Text();
    fw::SecretGuard wipeText(text);

    if (code == 13 || code == 10 || code == 3) {
        host_.EditDropRowPicture(cell.row);
        // End runs while the cell is still the edited one; Edit(std::nullopt) then clears it. In
        // the other order the text would be gone from the editor before it was accepted.
        if (End(cell.row, ownerColumn, text, value, EditEnd::Return)) {
            Edit(std::nullopt);
            host_.EditFocusView();
        } else {
            edit->Editor()->SetFocus();
        }
        return true;
    }
    if (code == 27) {
        host_.EditDropRowPicture(cell.row);
        // The answer is ignored: Escape closes the edit even if the owner does not accept.
        End(cell.row, ownerColumn, text, value, EditEnd::Escape);
        Edit(std::nullopt);
        host_.EditFocusView();
        return true;
    }
    // Tab and Shift-Tab.
    if (!End(cell.row, ownerColumn, text, value, EditEnd::Tab)) {
        edit->Editor()->SetFocus();
        return true;
    }
    host_.EditClearSelections();
    // Computed from the copied cell, so it does not matter whether the owner's handlers changed
    // edited_ meanwhile.
    const GridCell next = host_.EditNextCell(cell, fw::Keyboard::AsyncShiftKey() ? -1 : 1);
    host_.EditSetFocusedCell(next);
    host_.EditSetClickedCell(host_.EditFocusedCell());
    // Read back rather than taken from next, since the host decides which cell ends up focused and
    // may leave none.
    const OptionalCell focused = host_.EditFocusedCell();
    if (!focused) {
        Edit(std::nullopt);
        host_.EditFocusView();
        return true;
    }
    const CellType type = host_.EditCellType(focused->row, DisplayColumn(focused->column));
    if (type == CellType::TextField || type == CellType::Password) {
        // Opens the next cell without closing first; Edit itself ends the old one, raising its
        // LostFocus.
        Edit(*focused);
    } else {
        Edit(std::nullopt);
        host_.EditFocusView();
    }
    // Selected after either branch, so a cell that cannot be typed in is still selected and
    // scrolled into view.
    host_.EditSelect(*focused);
    host_.EditScrollIntoView(focused->row, DisplayColumn(focused->column));
    return true;
}

// Starts an edit only if the pointer still rests on the cell that was clicked. A click on (4, 1)
// followed by a move to (5, 1) does nothing.
void CellEditing::HoverElapsed() {
    if (!store_) return;
    const OptionalCell cell = host_.EditCellUnderPointer();
    const OptionalCell clicked = host_.EditClickedCell();
    if (!cell || cell->row < 0 || !clicked || !(*clicked == *cell)) return;
    // An edit already open on the cell keeps what has been typed.
    if (edited_ && *edited_ == *cell) return;
    const CellType type = host_.EditCellType(cell->row, DisplayColumn(cell->column));
    if (type == CellType::TextField || type == CellType::Password) Edit(*cell);
}

// ---------------------------------------------------------------- the focus

bool CellEditing::IsInView(const std::shared_ptr<fw::Control>& control) const {
    // The climb starts at what surrounds the control, so the view itself does not count as being
    // in the view. The depth limit ends the loop should the chain ever form a circle.
    if (!control) return false;
    const fw::Control* view = &host_.EditView();
    std::shared_ptr<fw::Control> parent = Around(control);
    for (int depth = 0; parent && depth < 4096; ++depth) {
        if (parent.get() == view) return true;
        parent = Around(parent);
    }
    return false;
}

bool CellEditing::FocusInView() const {
    const fw::Control& view = host_.EditView();
    const std::shared_ptr<fw::Window> window = view.TrueWindow();
    if (!window) return false;
    std::shared_ptr<fw::Control> control = window->Focus();
    // A window in which no control has the focus counts as focus in the view, whereas a view
    // without a window does not.
    if (!control) return true;
    // Up the parent chain, leaving embedded containers (the cell editor) by
    // the control they are embedded in.
    for (int depth = 0; control && depth < 256; ++depth) {
        // Unlike IsInView, this climb starts with the control itself, so focus on the view counts.
        if (control.get() == &view) return true;
        control = Around(control);
    }
    return false;
}

// ---------------------------------------------------------------- the date choice

void CellEditing::ShowDatePicker(std::int64_t row, OwnerColumn column) {
    const DisplayColumn c = host_.EditDisplayColumn(column);
    const DataSource& store = Store();
    const GridCell cell{row, c.value};
    const double z = host_.EditZoom();
    const fw::Rect v = host_.EditCellViewRect(row, c);
    host_.EditSetClickedCell(cell);
    // Held before the picker opens, because DateChosen takes the target cell from here and ignores
    // an answer when none is held.
    HoldDateChoice(cell);
    host_.EditChoiceOpened(row, v);

    std::shared_ptr<fw::Date> earliest, latest;
    bool flag = false;
    host_.EditRaisePrepareDatePicker(row, column, earliest, latest, flag);

    std::shared_ptr<fw::Date> start;
    // A cell outside the store is treated like an empty one, and the picker then starts at the
    // current time. A stored value that is not a date is read as a number of total seconds.
    const fw::Variant stored = (row >= 0 && row < store.Count() && c.value >= 0 && c.value < store.ColumnCount())
                                   ? store.CellValue(row, c.value, fw::Variant())
                                   : fw::Variant();
    if (stored.Type() == fw::VarType::Date)
        start = std::make_shared<fw::Date>(stored.AsDate());
    else if (!stored.IsNil())
        start = std::make_shared<fw::Date>(fw::Date::FromTotalSeconds(stored.AsDouble()));
    else
        start = std::make_shared<fw::Date>(fw::Date::Now());

    // The answer reaches this editing only while its view lives.
    const std::shared_ptr<fw::Control> view = host_.EditViewShared();
    // The callback holds the view weakly, so an open picker does not keep it alive. The bare this
    // is used only after the lock succeeds.
    std::weak_ptr<fw::Control> weak = view;
    auto callback = [weak, this](const std::shared_ptr<fw::Control>&, const std::shared_ptr<fw::Date>& date) {
        if (weak.lock()) DateChosen(date);
    };
    // Opens near the cell's lower right corner: Left 100, Width 80 and zoom 1 give x 157, and Top
    // 40 with Height 20 gives y 54.
    DatePickerShower()(start, callback, view, Trunc(static_cast<double>(v.Left + v.Width) - 23 * z),
                       Trunc(static_cast<double>(v.Top) + 0.7 * static_cast<double>(v.Height)), 1, v.Height, earliest,
                       latest, flag);
}

void CellEditing::DateChosen(const std::shared_ptr<fw::Date>& date) {
    DataSource* store = store_.get();
    if (!store) return;
    // Reported even when no choice is held or no date was picked, so the host always learns that
    // the picker has closed.
    host_.EditChoiceClosed();
    if (!dateChoice_) return;
    // A null date changes no cell; only the held choice is dropped.
    if (date) {
        const GridCell cell = *dateChoice_;
        // The row may have gone while the picker was open.
        if (cell.row >= 0 && cell.row < store->Count() && cell.column >= 0 && cell.column < store->ColumnCount()) {
            // The store is written before the events, whose order here is Action, then TextChange,
            // the reverse of End.
            store->setCellValue(cell.row, cell.column, fw::Variant(*date));
            const DisplayColumn column(cell.column);
            const OwnerColumn owner = host_.EditOwnerColumn(column);
            host_.EditInvalidateCell(cell.row, column);
            host_.EditRaise(EditEvent::Action, cell.row, owner);
            host_.EditRaise(EditEvent::TextChange, cell.row, owner);
            host_.EditRaiseChange();
        }
        dateChoice_.reset();
        host_.EditForgetClickedPopup();
    }
    dateChoice_.reset();
}

// ---------------------------------------------------------------- the Edit menu

bool CellEditing::Command(EditCommand command) {
    // Each command except SelectAll is offered to the owner first, and a true answer stops the
    // grid's own handling.
    switch (command) {
    case EditCommand::Copy:
        if (host_.EditRaiseCommand(command)) return true;
        // While a cell is edited the grid copies nothing (the editor's own
        // text control answers Copy when it has the focus).
        if (!edited_) host_.EditGridCommand(command);
        return true;
    case EditCommand::Cut:
        if (host_.EditRaiseCommand(command)) return true;
        // Cut acts on the grid's selection even while a cell is edited.
        host_.EditGridCommand(command);
        return true;
    case EditCommand::Paste:
        if (host_.EditRaiseCommand(command)) return false;
        if (editor_ && edited_ && fw::Clipboard::TextAvailable()) {
            if (const std::shared_ptr<fw::TextEdit> text = editor_->Editor()) {
                std::string pasted = fw::Clipboard::Text();
                // Flattened before it is measured, since a CR LF pair shrinks to one character.
                if (!editor_->Multiline()) pasted = OneLine(pasted);
                const std::size_t held = text->Text().size();
                // Counts what remains once the selection is replaced: 10 bytes held with 4
                // selected leave 6, so a paste of 5 is tested as 11. The min keeps the unsigned
                // subtraction from wrapping.
                const std::size_t kept = held - std::min(held, text->SelText().size());
                // Text that does not fit is dropped whole, not cut, and the command still counts
                // as handled.
                if (PastedTextFitsCell(kept + pasted.size())) text->setSelText(pasted);
                return true;
            }
        }
        // Otherwise the clipboard's text goes into the grid at the selection.
        host_.EditGridCommand(command);
        return false;
    case EditCommand::SelectAll:
        if (editor_ && editor_->Visible()) {
            if (const std::shared_ptr<fw::TextEdit> text = editor_->Editor()) {
                text->setSelStart(0);
                // The length is counted in QString's UTF-16 units, not in the bytes of the
                // std::string, where an "é" would count as two.
                text->setSelLength(static_cast<std::int64_t>(QString::fromStdString(text->Text()).size()));
            }
            // The editor can be visible with no edited cell, so the repaint is asked for only when
            // there is one.
            if (edited_) host_.EditInvalidateCell(edited_->row, DisplayColumn(edited_->column));
            return true;
        }
        host_.EditGridCommand(command);
        return true;
    }
    return false;
}

}  // namespace ZarvoDataView::Internal
