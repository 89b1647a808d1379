/*
 * Wraps a QComboBox as a pop-up menu of rows with a tag each, and as an editable combo box. A new
 * choice arrives through currentIndexChanged, where ShowChoice updates the list's selection and
 * reports the choice to accessibility before Change is raised. InsertRow and RemoveRow block the
 * box's signals and do both steps themselves, so that a mere shift of the chosen row raises
 * nothing. tags_ runs parallel to the rows and must change with them. Once the control is closed,
 * reads are answered from what SaveState copied, and changes to the rows are ignored.
 */
#include "platform/widgets/PopupMenu.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>

#include "platform/core/Variant.h"
#include "platform/widgets/ControlAccessibility.h"
#include "platform/widgets/ControlsSupport.h"
#include "platform/core/ZarvoEvent.h"

namespace fw {

using namespace controls;

namespace {

// A combo box that knows when its list has just closed: a row chosen in the
// list is set as the list closes (Return) or just before (a click).
class ChoosingComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

    // The list is open, or closed in the event being handled.
    bool ChoosingInList() const noexcept { return listOpen_ || listJustClosed_; }

    void showPopup() override {
        listOpen_ = true;
        QComboBox::showPopup();
    }
    void hidePopup() override {
        // The base call comes first, so a row set while the list closes still finds listOpen_
        // true.
        QComboBox::hidePopup();
        listOpen_ = false;
        listJustClosed_ = true;
        // The zero timer fires when control is back in the event loop, so a choice signalled later
        // in the current event still counts as made in the list.
        QTimer::singleShot(0, this, [this] { listJustClosed_ = false; });
    }

private:
    bool listOpen_ = false;
    bool listJustClosed_ = false;
};

// A null widget stays null through the cast, which is why callers test the result.
QComboBox* Combo(QWidget* w) { return static_cast<QComboBox*>(w); }

}  // namespace

PopupMenu::PopupMenu() : PopupMenu(false) {}

PopupMenu::PopupMenu(bool editable) : Control(new ChoosingComboBox) {
    detail::InstallControlAccessibility();
    auto* box = Combo(widget());
    if (!editable) box->setProperty(detail::kPopupMenuProperty, true);
    box->setEditable(editable);
    // Return in an editable box must not add the typed text as a row, because such a row would
    // have no entry in tags_.
    box->setInsertPolicy(QComboBox::NoInsert);
    QObject::connect(box, &QComboBox::currentIndexChanged, Context(), [this](int) {
        ShowChoice();
        RaiseFromQt("Change", [&] { Event_Change(); });
    });
}

// The list's selection stays on the chosen row (none with none), as an open
// list shows it, so that assistive technology finds the chosen row among the
// rows; a changed choice is told. (Only the selection: the list's current
// row would move the keyboard focus's report into the closed list.)
void PopupMenu::ShowChoice() {
    auto* box = Combo(widget());
    if (box == nullptr || IsClosed()) return;
    if (QAbstractItemView* list = box->view(); list != nullptr && list->selectionModel() != nullptr) {
        // With no row chosen, currentIndex() is -1, which gives an invalid index and so clears the
        // selection below.
        const QModelIndex chosen = box->model()->index(box->currentIndex(), box->modelColumn(), box->rootModelIndex());
        if (chosen.isValid()) {
            list->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
        } else {
            list->selectionModel()->clearSelection();
        }
    }
    // The previous text is kept aside so that the report can compare old and new; toldChoice_
    // already holds the new one when it is made.
    const QString before = toldChoice_;
    toldChoice_ = box->currentText();
    detail::TellPopupChoice(*box, before, static_cast<ChoosingComboBox*>(box)->ChoosingInList());
}

std::vector<QWidget*> PopupMenu::ExtraEventWidgets() const {
    auto* box = Combo(widget());
    // Only an editable box has a line edit; a plain pop-up menu has no extra widget to name.
    if (box == nullptr || box->lineEdit() == nullptr) return {};
    return {box->lineEdit()};
}

void PopupMenu::CheckRow(std::int64_t index, const char* what) const { CheckIndex(index, ListCount(), what); }

void PopupMenu::AddRow(std::string_view text) { InsertRow(ListCount(), text); }

void PopupMenu::AddRows(const std::vector<std::string>& texts) {
    for (const auto& text : texts) AddRow(text);
}

void PopupMenu::InsertRow(std::int64_t index, std::string_view text) {
    auto* box = Combo(widget());
    if (box == nullptr || IsClosed()) return;
    // An index equal to ListCount() is valid and appends the row.
    if (index < 0 || index > ListCount()) CheckIndex(index, ListCount() + 1, "PopupMenu.InsertRow");
    const int before = box->currentIndex();
    {
        // A non-editable QComboBox selects its first row by itself; the
        // framework's pop-up keeps "no row" until a row is chosen.
        QSignalBlocker blocker(box);
        box->insertItem(static_cast<int>(index), ToQString(text));
        if (before < 0 && box->currentIndex() >= 0) box->setCurrentIndex(-1);
    }
    // The new row gets an empty tag at its own index, which moves the later tags along with their
    // rows.
    tags_.insert(tags_.begin() + index, Variant());
    // The blocked signal did not run this, and the row's place or the choice may have moved.
    ShowChoice();
    // Change is raised only if the choice is not where the insertion alone would put it. With row
    // 2 chosen, inserting at 1 should give 3 and inserting at 3 should leave 2; neither raises it.
    if (before >= 0 && box->currentIndex() != before + (index <= before ? 1 : 0)) {
        RaiseFromQt("Change", [&] { Event_Change(); });
    }
}

void PopupMenu::RemoveRow(std::int64_t index) {
    auto* box = Combo(widget());
    if (box == nullptr || IsClosed()) return;
    CheckRow(index, "PopupMenu.RemoveRow");
    // Erased along with the row, so that later tags keep matching: after row 1 goes, the tag of
    // row 2 is at 1.
    tags_.erase(tags_.begin() + index);
    const int before = box->currentIndex();
    {
        // Removing the selected row leaves no row selected (QComboBox would
        // select a neighbour); removing another keeps the selection.
        QSignalBlocker blocker(box);
        box->removeItem(static_cast<int>(index));
        if (before == index) box->setCurrentIndex(-1);
    }
    ShowChoice();
    // Removing a row above the chosen one lowers ListIndex by one but raises nothing, as the same
    // row stays chosen.
    if (before == index) RaiseFromQt("Change", [&] { Event_Change(); });
}

void PopupMenu::DeleteAllRows() {
    auto* box = Combo(widget());
    if (box == nullptr || IsClosed()) return;
    // Cleared before the box, whose signal can run a Change handler at once; that handler then
    // finds no old tags. Signals are not blocked here, so Change comes only if a row was chosen.
    tags_.clear();
    box->clear();
}

std::int64_t PopupMenu::ListCount() const {
    auto* box = Combo(widget());
    if (box == nullptr || IsClosed()) return static_cast<std::int64_t>(savedRows_.size());
    return box->count();
}

std::string PopupMenu::List(std::int64_t index) const {
    CheckRow(index, "PopupMenu.List");
    auto* box = Combo(widget());
    if (box == nullptr || IsClosed()) return savedRows_[static_cast<std::size_t>(index)];
    return FromQString(box->itemText(static_cast<int>(index)));
}

void PopupMenu::setList(std::int64_t index, std::string_view text) {
    CheckRow(index, "PopupMenu.List");
    if (auto* box = Combo(widget()); box != nullptr && !IsClosed()) {
        box->setItemText(static_cast<int>(index), ToQString(text));
        // Renaming the chosen row changes no index and so sends no currentIndexChanged; the new
        // text has to be reported from here.
        ShowChoice();
    }
}

std::int64_t PopupMenu::ListIndex() const {
    auto* box = Combo(widget());
    if (box == nullptr || IsClosed()) return savedIndex_;
    return box->currentIndex();
}

void PopupMenu::setListIndex(std::int64_t index) {
    // -1 is accepted and means no row. The constructor's connection raises Change, and only if the
    // index really differs.
    if (index != -1) CheckRow(index, "PopupMenu.ListIndex");
    if (auto* box = Combo(widget()); box != nullptr && !IsClosed()) box->setCurrentIndex(static_cast<int>(index));
}

std::string PopupMenu::Text() const {
    const std::int64_t index = ListIndex();
    if (index < 0) return {};
    return List(index);
}

Variant PopupMenu::RowTag(std::int64_t index) const {
    CheckRow(index, "PopupMenu.RowTag");
    // Tags are not part of SaveState, yet they can still be read after closing, because tags_
    // belongs to this object and not to the box.
    return index < static_cast<std::int64_t>(tags_.size()) ? tags_[static_cast<std::size_t>(index)] : Variant();
}

void PopupMenu::setRowTag(std::int64_t index, Variant tag) {
    CheckRow(index, "PopupMenu.RowTag");
    if (index < static_cast<std::int64_t>(tags_.size())) tags_[static_cast<std::size_t>(index)] = std::move(tag);
}

void PopupMenu::SaveState() {
    // Emptied first so that a second call does not list the rows twice.
    savedRows_.clear();
    auto* box = Combo(widget());
    if (box == nullptr) return;
    for (int i = 0; i < box->count(); ++i) savedRows_.push_back(FromQString(box->itemText(i)));
    savedIndex_ = box->currentIndex();
    // Saved apart from the rows, since text typed into an editable box need not match any of them.
    savedText_ = FromQString(box->currentText());
}

void PopupMenu::Event_Change() {
    ZarvoRaise(OnChange, *this);
}

ComboBox::ComboBox() : PopupMenu(true) {
    auto* box = Combo(widget());
    // Choosing a row also replaces the edit text, so one choice can raise both Change and
    // TextChange.
    QObject::connect(box, &QComboBox::editTextChanged, Context(),
                     [this](const QString&) { RaiseFromQt("TextChange", [&] { Event_TextChange(); }); });
}

std::string ComboBox::Text() const {
    auto* box = Combo(widget());
    if (box == nullptr || IsClosed()) return savedText_;
    return FromQString(box->currentText());
}

void ComboBox::setText(std::string_view text) {
    // Changes only the text in the edit field; the chosen row stays as it was, even if the text
    // equals another row.
    if (auto* box = Combo(widget()); box != nullptr && !IsClosed()) box->setEditText(ToQString(text));
}

void ComboBox::Event_TextChange() {
    ZarvoRaise(OnTextChange, *this);
}

}  // namespace fw
