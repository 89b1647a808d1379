#include "windows/GroupEditWIndow.h"

#include <QWidget>

#include "grid/DataView.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Errors.h"
#include "platform/draw/SystemColors.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Menu.h"
#include "sessions/Globals.h"
#include "undo/Morvane.h"
#include "windows/MenuBar1.h"
#include "windows/ShortcutListWindow.h"

namespace {

std::weak_ptr<GroupEditWIndow>& CurrentWindow() {
    static std::weak_ptr<GroupEditWIndow> current;
    return current;
}

// Laid out width and height; the grid's opening widens the window by 25 and
// shortens the grid by the bounds box's height.
constexpr std::int64_t kLaidOutWidth = 343;
constexpr std::int64_t kLaidOutHeight = 285;
constexpr std::int64_t kWidening = 25;
// Once opened, the window keeps what its layout needs: the laid-out width,
// where the bounds box's fields begin at its left edge and Cancel stays clear
// of "+" and "-", and room for two rows of the grid above the bounds box.
constexpr std::int64_t kLeastListHeight = 44;
constexpr std::int64_t kBelowTheList = 111;  // the bounds box and the buttons below the grid, as opened

std::shared_ptr<fw::PushButton> AddButtonTo(const std::shared_ptr<fw::Window>& window, const char* name,
                                            const fw::Rect& bounds, const char* caption) {
    return fw::Add<fw::PushButton>(window, name, bounds, caption);
}

// A control inside the bounds box: locked to the box's right and top.
template <class T>
std::shared_ptr<T> AddToBox(const std::shared_ptr<fw::GroupBox>& box, const char* name, const fw::Rect& bounds,
                            const char* text) {
    auto control = std::make_shared<T>(text);
    control->Place(std::static_pointer_cast<fw::Control>(box), name, bounds);
    control->setLockLeft(false);
    control->setLockRight(true);
    return control;
}

}  // namespace

GroupEditWIndow::GroupEditWIndow() : fw::Window(fw::Window::Frame::Document, kLaidOutWidth, kLaidOutHeight) {}

std::shared_ptr<GroupEditWIndow> GroupEditWIndow::Existing() {
    auto window = CurrentWindow().lock();
    if (window != nullptr && window->IsClosed()) return nullptr;
    return window;
}

std::shared_ptr<GroupEditWIndow> GroupEditWIndow::Instance() {
    if (auto window = Existing()) return window;
    auto window = std::make_shared<GroupEditWIndow>();
    window->Build();
    CurrentWindow() = window;
    // Laid out visible: opening shows it, and the grid's opening fills it.
    window->Show();
    return window;
}

void GroupEditWIndow::ShowShared() { Instance()->Show(); }

void GroupEditWIndow::Build() {
    setMenuBar(SessionListServices::MenuBar ? SessionListServices::MenuBar() : MenuBar1::Shared());
    setTitle("Groups");
    setResizable(true);
    setFitsText(true);
    setMinSize(64, 64);
    setMaxSize(32000, 32000);
    setHasCloseButton(true);
    setHasMinimizeButton(true);
    setHasMaximizeButton(false);
    setPlacement(Placement::Default);

    auto self = Self();

    // The grid, in its laid-out settings.
    listbox1_ = std::make_shared<ZarvoDataView::DataView>();
    auto& grid = *listbox1_;
    grid.setAccessibleName("Groups");
    grid.setColumnCount(3);
    grid.setColumnWidths("0,100%,0");
    grid.setHasHeading(false);
    grid.setHeaderHeight(0);
    grid.setSelectionType(0);
    grid.setCellSelectionMode(false);
    grid.setRequiresSelection(false);
    grid.setAutomaticCheckBoxes(true);
    grid.setEditDelay(0.8);
    grid.setAutoExpandCellEditor(true);
    grid.setTabToEditableCellsOnly(false);
    grid.setHierarchical(false);
    grid.setSortColumn(-1);
    grid.setEnableDrag(false);
    grid.setEnableDragReorder(false);
    grid.setColumnsResizable(false);
    grid.setAllowColumnReorder(false);
    grid.setGridLinesHorizontal(0);
    grid.setGridLinesVertical(0);
    grid.setUsesAlternatingBackgroundColors(true);
    grid.setListBackgroundColorA(fw::SystemColors::Current("controlBackgroundColor"));
    grid.setListBackgroundColorB(fw::SystemColors::Current("controlBackgroundColor"));
    grid.setUsesSystemColors(true);
    grid.setListHighlightColor(fw::SystemColors::Current("selectedContentBackgroundColor"));
    grid.setListHighlightedTextColor(fw::SystemColors::Current("alternateSelectedControlTextColor"));
    grid.setTextFont("System");
    grid.setTextSize(0);
    grid.setCellPadding(5);
    grid.setDefaultRowHeight(-1);
    // White empty rows below the last group: the list reads as one area.
    grid.setPaintEmptyRows(true);
    grid.ScrollBarVertical = true;
    grid.ScrollBarHorizontal = false;
    grid.setUseNativeScrollers(false);
    grid.setScrollBarSize(10);
    grid.setBordered(false);
    grid.setUseFocusRing(false);
    grid.Place(self, "Listbox1", {8, 14, 327, 229});
    grid.setLockRight(true);
    grid.setLockBottom(true);

    saveButton_ = AddButtonTo(self, "SaveButton", {255, 255, 80, 20}, "Save");
    cancelButton_ = AddButtonTo(self, "CancelButton", {163, 255, 80, 20}, "Cancel");
    for (const auto& button : {saveButton_, cancelButton_}) {
        button->setLockLeft(false);
        button->setLockTop(false);
        button->setLockRight(true);
        button->setLockBottom(true);
    }
    saveButton_->setDefault(true);
    cancelButton_->setCancel(true);

    addButton_ = AddButtonTo(self, "AddButton", {8, 250, 18, 18}, "+");
    deleteButton_ = AddButtonTo(self, "DeleteButton", {33, 250, 18, 18}, "-");
    // Their captions are signs: a screen reader says what they do.
    addButton_->setAccessibleName("Add Group");
    deleteButton_->setAccessibleName("Delete Group");
    for (const auto& button : {addButton_, deleteButton_}) {
        button->setTextSize(12);
        button->setLockTop(false);
        button->setLockBottom(true);
    }

    groupBox1_ = fw::Add<fw::GroupBox>(self, "GroupBox1", {8, 192, 327, 55});
    groupBox1_->setLockTop(false);
    groupBox1_->setLockRight(true);
    groupBox1_->setLockBottom(true);
    groupBox1_->setVisible(false);
    groupBox1_->setEnabled(false);

    pushButton1_ = AddToBox<fw::PushButton>(groupBox1_, "PushButton1", {273, 210, 54, 20}, "Select");
    hPosition_ = AddToBox<fw::TextField>(groupBox1_, "HPosition", {230, 223, 28, 15}, "");
    label4_ = AddToBox<fw::Label>(groupBox1_, "Label4", {214, 219, 14, 20}, "H:");
    yPosition_ = AddToBox<fw::TextField>(groupBox1_, "YPosition", {230, 204, 28, 15}, "");
    label3_ = AddToBox<fw::Label>(groupBox1_, "Label3", {214, 200, 14, 20}, "Y:");
    wPosition_ = AddToBox<fw::TextField>(groupBox1_, "WPosition", {171, 223, 28, 15}, "");
    label5_ = AddToBox<fw::Label>(groupBox1_, "Label5", {155, 219, 14, 20}, "W:");
    xPosition_ = AddToBox<fw::TextField>(groupBox1_, "XPosition", {171, 204, 28, 15}, "");
    label2_ = AddToBox<fw::Label>(groupBox1_, "Label2", {155, 200, 14, 20}, "X:");
    label1_ = AddToBox<fw::Label>(groupBox1_, "Label1", {16, 210, 126, 20}, "Window Position:");
    label1_->setAlignment(fw::TextAlignment::Right);
    // The labels' boxes are narrow for the desktop's wider default font:
    // smaller text keeps each one whole inside its box.
    label1_->setTextSize(11);
    for (const auto& label : {label4_, label3_, label5_, label2_}) label->setTextSize(10);
    // Each position field is named by its letter's label and described by
    // the box's label.
    label2_->setBuddy(xPosition_);
    label3_->setBuddy(yPosition_);
    label5_->setBuddy(wPosition_);
    label4_->setBuddy(hPosition_);
    for (const auto& field : {hPosition_, yPosition_, wPosition_, xPosition_}) {
        field->setTextSize(10);
        field->setHasBorder(true);
        field->setAccessibleDescription(label1_->Text());
    }

    // Tab as the window reads, top to bottom and left to right: the list
    // (Ctrl+Tab leaves it: Tab moves between its cells), the position fields
    // and their Select button, then the buttons under the list.
    QWidget* previous = grid.NativeWidget();
    for (const std::shared_ptr<fw::Control>& control :
         std::initializer_list<std::shared_ptr<fw::Control>>{xPosition_, yPosition_, wPosition_, hPosition_, pushButton1_,
                                                             addButton_, deleteButton_, cancelButton_, saveButton_}) {
        QWidget::setTabOrder(previous, control->NativeWidget());
        previous = control->NativeWidget();
    }

    // The grid's events.
    grid.Open = [this] { Listbox1_Open(); };
    grid.CellAction = [this](std::int64_t row, std::int64_t column) { Listbox1_CellAction(row, column); };
    grid.Change = [this] { Listbox1_Change(); };
    grid.MouseDown = [this](std::int64_t x, std::int64_t y) { return Listbox1_MouseDown(x, y); };
    // The menu update is the view's own event (the control does not relay it).
    static_cast<ZarvoDataView::Internal::DataViewInternals&>(grid).EnableMenuItems = [this] {
        Listbox1_EnableMenuItems();
    };

    // The buttons.
    saveButton_->OnAction = [this](fw::PushButton&) { SaveButton_Action(); };
    cancelButton_->OnAction = [this](fw::PushButton&) { CancelButton_Action(); };
    addButton_->OnAction = [this](fw::PushButton&) { AddButton_Action(); };
    deleteButton_->OnAction = [this](fw::PushButton&) { DeleteButton_Action(); };
    pushButton1_->OnAction = [this](fw::PushButton&) { PushButton1_Action(); };

    AddMenuHandlers();
}

// ---- the grid ----

void GroupEditWIndow::Listbox1_Open() {
    fw::Guard("GroupEditWIndow.Listbox1.Open", [&] {
        auto& grid = *listbox1_;
        grid.setColumnType(kTabbedColumn, 2);
        grid.setColumnWidths("100,*,0");
        setWidth(Width() + kWidening);
        // The control's own height (the canvas's Height() is the size of
        // its last paint).
        grid.setHeight(grid.fw::Control::Height() - groupBox1_->Height());
        groupBox1_->setVisible(true);
        setMinSize(kLaidOutWidth, kLeastListHeight + kBelowTheList);
        Morvane::IgnoreUndos(listbox1_, true);
        grid.setColumnType(kLabelColumn, 3);

        GroupsDictionary = Globals::Clone(Globals::groups);
        if (GroupsDictionary == nullptr) return;  // the copy reported its failure
        const std::int64_t count = GroupsDictionary->Count();
        for (std::int64_t i = 0; i < count; ++i) {
            const fw::Variant key = GroupsDictionary->Key(i);
            const fw::DictionaryRef record = GroupsDictionary->ValueAt(i).AsObject<fw::Dictionary>();
            // An entry that is not a group record gets no row; a record
            // without a label shows an empty one.
            if (record == nullptr) continue;
            grid.AddRow(std::vector<std::string>{kTabbedCaption});
            const std::int64_t row = grid.LastIndex();
            grid.setCell(row, kLabelColumn, Globals::ReadText(record, Globals::Keys::Label));
            grid.setCell(row, kKeyColumn, key.ToString());
            const std::int64_t tabbed = Globals::ReadInteger(record, Globals::Keys::Tabbed).value_or(0);
            grid.setCellState(row, kTabbedColumn, Globals::integerToCellState(tabbed));
        }
    });
}

fw::DictionaryRef GroupEditWIndow::RecordOfRow(std::int64_t row) {
    if (GroupsDictionary == nullptr || row < 0) return nullptr;
    const fw::Variant* value = GroupsDictionary->Find(listbox1_->Cell(row, kKeyColumn));
    return value != nullptr ? value->AsObject<fw::Dictionary>() : nullptr;
}

void GroupEditWIndow::EnableBoxFor(std::int64_t row) {
    groupBox1_->setEnabled(listbox1_->CellState(row, kTabbedColumn) != 0);
}

void GroupEditWIndow::Listbox1_CellAction(std::int64_t row, std::int64_t) {
    fw::Guard("GroupEditWIndow.Listbox1.CellAction", [&] {
        auto& grid = *listbox1_;
        if (row > grid.ListCount() - 1 || row < 0) return;
        // A row whose key has no record writes into a stand-in that is
        // dropped: the change is lost.
        fw::DictionaryRef record = RecordOfRow(row);
        if (record == nullptr) record = std::make_shared<fw::Dictionary>();
        record->Set(std::string(Globals::Keys::Label), grid.Cell(row, kLabelColumn));
        record->Set(std::string(Globals::Keys::Tabbed), grid.CellState(row, kTabbedColumn));
        if (row == grid.ListIndex()) EnableBoxFor(row);
    });
}

void GroupEditWIndow::Listbox1_EnableMenuItems() {
    fw::Guard("GroupEditWIndow.Listbox1.EnableMenuItems", [&] {
        auto bar = MenuBar();
        if (bar == nullptr) return;
        const auto set = [&](std::string_view name, bool enabled) {
            if (auto item = bar->Find(name)) item->setEnabled(enabled);
        };
        set("FileCloseWindow", true);
        set("FileNew", true);
        set("EditClear", listbox1_->ListIndex() >= 0);
    });
}

// ---- menus ----

void GroupEditWIndow::AddMenuHandlers() {
    AddMenuHandler("editclear", [this] {
        return fw::GuardOr("GroupEditWIndow.editclear", false, [&] {
            deleteButton_->Push();
            return true;
        });
    });
    AddMenuHandler("FileCloseWindow", [this] {
        return fw::GuardOr("GroupEditWIndow.FileCloseWindow", false, [&] {
            Close();
            return true;
        });
    });
    AddMenuHandler("FileNew", [this] {
        return fw::GuardOr("GroupEditWIndow.FileNew", false, [&] {
            addButton_->Push();
            return true;
        });
    });
}
