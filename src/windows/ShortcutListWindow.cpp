/*
 * Lays out the main window, stores and restores its bounds, and answers the session list's events.
 * OpenNew sets the order: Build creates the controls and binds the handlers, the window is
 * recorded as the current one, and opening it then loads the list and restores the bounds.
 * EnableButtons derives the button states from the list's selection, and the double click relies
 * on them to choose its operation. A press on the list's empty area fills downx, downY and
 * Dragged, which the drag and release handlers read to move the window or to clear the selection.
 */
#include "windows/ShortcutListWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

#include "platform/core/Errors.h"
#include "platform/core/Variant.h"
#include "platform/core/WindowFrame.h"
#include "platform/draw/SystemColors.h"
#include "platform/widgets/Keyboard.h"
#include "sessions/FileTypes1.h"
#include "sessions/Import.h"
#include "windows/MenuBar1.h"
#include "sessions/Preferences.h"
#include "windows/DropList.h"
#include "windows/SessionListBox.h"

namespace SessionListServices {
std::function<std::shared_ptr<fw::MenuBar>()> MenuBar;
}  // namespace SessionListServices

namespace {

// Holds the window weakly, so this record does not keep it alive: once the last owner lets go,
// lock() answers null. Being a function's static, it is made on first use.
std::weak_ptr<ShortcutListWindow>& CurrentWindow() {
    static std::weak_ptr<ShortcutListWindow> current;
    return current;
}

// A stored bounds value as a whole number; nullopt when it is absent or does
// not read as a finite number.
std::optional<std::int64_t> StoredCoordinate(const fw::Variant& value) {
    double number = 0;
    switch (value.Type()) {
        case fw::VarType::Int32:
        case fw::VarType::Int64:
        case fw::VarType::Single:
        case fw::VarType::Double:
        case fw::VarType::Currency:
            number = value.AsDouble();
            break;
        case fw::VarType::String: {
            const std::string text = value.ToString();
            if (text.empty()) return std::nullopt;
            char* end = nullptr;
            // strtod reports an out-of-range number through errno but never resets it, so it is
            // cleared first. The whole text has to be consumed: "230.9" passes, "230px" stops at
            // the "p" and counts as absent.
            errno = 0;
            number = std::strtod(text.c_str(), &end);
            if (errno != 0 || end == text.c_str() || *end != '\0') return std::nullopt;
            break;
        }
        default:
            return std::nullopt;
    }
    // strtod also accepts "inf" and "nan", which are dropped here. The limit of 1e9 keeps the cast
    // below in range. Fractions are cut towards zero: 230.9 gives 230 and -12.7 gives -12.
    if (!std::isfinite(number) || std::fabs(number) > 1e9) return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(number));
}

// The grid settings both lists share, then the session list's own.
void ApplyCommonListSettings(ZarvoDataView::DataView& list) {
    list.setHasHeading(false);
    list.setHeaderHeight(0);
    list.setUsesSystemColors(true);
    list.setUsesAlternatingBackgroundColors(true);
    list.setTextFont("System");
    list.setTextWrapMode(1);
    list.setCellPadding(5);
    list.setDefaultColumnWidth("100");
    list.setDefaultMinColumnWidth("50");
    list.setColumnResizingMode(1);
    list.setColumnUserResizingMode(0);
    list.setColumnsResizable(false);
    list.setAllowColumnReorder(false);
    list.setAccessColumnsByInsertionOrder(true);
    list.setCellSelectionMode(false);
    list.setRequiresSelection(false);
    list.setEnableDrag(false);
    list.setEnableDragReorder(false);
    list.setAutomaticCheckBoxes(true);
    list.setChildrenPersist(false);
    list.setFloatGroupRows(true);
    list.setFolderAnimationStyle(0);
    list.setPaintEmptyRows(true);
    list.setAllowsOverflow(true);
    list.setAllowsUnderflow(false);
    list.setListBackgroundColorA(fw::SystemColors::Current("controlBackgroundColor"));
    list.setListBackgroundColorB(fw::SystemColors::Current("controlBackgroundColor"));
    list.setListHighlightColor(fw::SystemColors::Current("selectedContentBackgroundColor"));
    list.setListHighlightedTextColor(fw::SystemColors::Current("alternateSelectedControlTextColor"));
    list.setListDisabledHighlightColor(fw::SystemColors::Current("unemphasizedSelectedContentBackgroundColor"));
    list.setListDisabledTextColor(fw::SystemColors::Current("disabledControlTextColor"));
    list.setTextColor(fw::SystemColors::Current("textColor"));
    list.setGridLinesHorizontalColor(fw::SystemColors::Current("gridColor"));
    list.setGridLinesVerticalColor(fw::SystemColors::Current("gridColor"));
    list.setScrollBarSize(10);
    list.setUseNativeScrollers(false);
    list.setAcceptFocus(true);
    list.setAcceptTabs(true);
    list.setTransparent(true);
    list.setEraseBackground(false);
    list.setUseFocusRing(false);
}

}  // namespace

// The controls are still null after construction; Build creates them, so no handler or accessor
// that uses them may run before it.
ShortcutListWindow::ShortcutListWindow() : fw::Window(fw::Window::Frame::Document, 230, 400) {}

// A closed window can still be held by some owner, so a successful lock() is not enough: a closed
// one counts as none, and Instance then builds a new one.
std::shared_ptr<ShortcutListWindow> ShortcutListWindow::Existing() {
    auto window = CurrentWindow().lock();
    if (window != nullptr && window->IsClosed()) return nullptr;
    return window;
}

std::shared_ptr<ShortcutListWindow> ShortcutListWindow::Instance() {
    if (auto window = Existing()) return window;
    return OpenNew<ShortcutListWindow>();
}

// OpenNew calls this between Build and Open, so the window is already on record while its opening
// code runs.
void ShortcutListWindow::Register(const std::shared_ptr<ShortcutListWindow>& window) { CurrentWindow() = window; }

void ShortcutListWindow::Build() {
    setMenuBar(SessionListServices::MenuBar ? SessionListServices::MenuBar() : MenuBar1::Shared());
    setMinSize(230, 70);
    setMaxSize(700, 32000);
    setResizable(true);
    setFitsText(true);
    setHasCloseButton(true);
    setHasMinimizeButton(true);
    setHasMaximizeButton(true);
    setPlacement(Placement::MainScreen);
    setBackgroundColor(fw::SystemColors::Current("controlBackgroundColor"));
    // The product name stands in the title bar (the label below repeats it
    // inside the window, as on systems where the content reaches under the
    // title bar).
    setTitle("Marquell 3");

    auto self = Self();
    buttonBar_ = fw::Add<fw::Canvas>(self, "ButtonBar", {0, 20, 230, 22});
    buttonBar_->setLockRight(true);
    buttonBar_->setTransparent(true);
    buttonBar_->setEraseBackground(true);
    buttonBar_->setAcceptFocus(false);
    buttonBar_->setUseFocusRing(false);

    // The buttons are placed with the bar as parent, which is how AdjustButtonBar finds them. The
    // left edges and widths given below are provisional, as that method replaces both; the tops
    // and heights stay.
    const auto addButton = [&](const char* name, const fw::Rect& bounds, const char* text) {
        auto button = std::make_shared<myButton>();
        button->Place(std::static_pointer_cast<fw::Control>(buttonBar_), name, bounds);
        button->Text = text;
        button->TextSize = 10;
        return button;
    };
    launch_ = addButton("LaunchButton", {5, 22, 48, 15}, "Launch");
    edit_ = addButton("EditButton", {57, 22, 35, 15}, "Edit");
    clone_ = addButton("CloneButton", {96, 22, 41, 15}, "Clone");
    delete_ = addButton("DeleteButton", {140, 22, 41, 15}, "Delete");
    new_ = addButton("NewButton", {185, 22, 35, 15}, "New");
    // Spread as they will be, so that fitting the window to its texts as it
    // opens measures each caption against the width its button gets.
    AdjustButtonBar();

    list_ = std::make_shared<SessionList>();
    ApplyCommonListSettings(*list_);
    // No cell of the list is edited: Tab goes on to the buttons, and the
    // list shows the keyboard focus with a ring.
    list_->setAcceptTabs(false);
    list_->setUseFocusRing(true);
    list_->setColumnCount(2);
    // The second column has no width but has to exist, because the key of each row is read from
    // it, for instance by SessionSelection::Collect.
    list_->setColumnWidths("100%,0");
    // Set before the next call, which reads the height back through DefaultRowHeight() and scales
    // it; the two cannot be swapped.
    list_->setDefaultRowHeight(-1);
    // The grid's standard rows, as high as the desktop's font makes the labels.
    list_->setDefaultRowHeight(std::lround(fw::SystemFonts::GrownForSystemSize(list_->DefaultRowHeight())));
    list_->setHierarchical(true);
    list_->setSelectionType(1);
    list_->setDrawsCellRect(false);
    list_->setGridLinesHorizontal(1);
    list_->setGridLinesVertical(1);
    list_->setFolderAnimationDuration(0.5);
    list_->setTextSize(0);
    list_->Place(self, "SessionListBox", {0, 43, 230, 357});
    list_->setLockRight(true);
    list_->setLockBottom(true);

    dropList_ = std::make_shared<DropList>();
    ApplyCommonListSettings(*dropList_);
    dropList_->setColumnCount(1);
    dropList_->setDefaultRowHeight(std::lround(fw::SystemFonts::GrownForSystemSize(25)));
    dropList_->setHierarchical(false);
    dropList_->setSelectionType(0);
    dropList_->setDrawsCellRect(true);
    dropList_->setGridLinesHorizontal(0);
    dropList_->setGridLinesVertical(0);
    dropList_->setFolderAnimationDuration(1.0);
    dropList_->setTextSize(std::lround(fw::SystemFonts::ForSystemSize(15)));
    // The drop list stays hidden until a file drag brings it up. Its provisional left edge of 259
    // lies beyond the window's initial width of 230.
    dropList_->setVisible(false);
    dropList_->setAccessibleName("Sessions for the Dropped File");
    dropList_->Place(self, "FileDropList", {259, 53, 100, 100});
    dropList_->setLockRight(true);
    dropList_->setLockBottom(true);

    timer1_.setMode(0);
    timer1_.setPeriod(500);
    buttonsTimer_.setMode(0);
    buttonsTimer_.setPeriod(0);
    // The handler can hold a plain this because the timer is a member of the window and is
    // destroyed with it.
    buttonsTimer_.SetActionHandler([this](fw::Timer&) { EnableButtons(); });

    label1_ = fw::Add<fw::Label>(self, "Label1", {61, 0, 109, 20}, "Marquell 3");
    label1_->setAlignment(fw::TextAlignment::Center);
    label1_->setMultiline(false);
    label1_->setSelectable(false);
    label1_->setLockRight(true);

    // The buttons' actions.
    launch_->Action = [this] { LaunchButton_Action(); };
    edit_->Action = [this] { EditButton_Action(); };
    clone_->Action = [this] { CloneButton_Action(); };
    delete_->Action = [this] { DeleteButton_Action(); };
    new_->Action = [this] { NewButton_Action(); };

    // The list's events that are the window's.
    list_->Change = [this] { SessionListBox_Change(); };
    list_->DoubleClickEvent = [this] { SessionListBox_DoubleClick(); };
    list_->MouseDown = [this](std::int64_t x, std::int64_t y) { return SessionListBox_MouseDown(x, y); };
    list_->MouseDrag = [this](std::int64_t x, std::int64_t y) { SessionListBox_MouseDrag(x, y); };
    list_->MouseUp = [this](std::int64_t x, std::int64_t y) { SessionListBox_MouseUp(x, y); };
    list_->ThemeChanged = [this] { SessionListBox_ThemeChanged(); };
    list_->KeyDown = [this](const std::string& key) { return HandleListKey(key); };

    AddMenuHandlers();
    BindContextualMenu();
    BindFileDrops();
}

// ---- open and close ----

void ShortcutListWindow::Event_Open() {
    // Each step runs under a guard of its own, so that a failure in one, such as loading the list,
    // does not keep the later ones from running.
    const auto step = [](const char* location, auto&& body) { fw::Guard(location, body); };
    step("ShortcutListWindow.Open", [&] {
        // The list of types names each one followed by ";".
        const std::string types = FileTypes1::All();
        std::size_t start = 0;
        // Walks from one ";" to the next: "a;b;" gives "a" and "b". An empty name, as between the
        // two marks of "a;;b;", is skipped, and text after the last ";" is not taken.
        for (std::size_t end = types.find(';'); end != std::string::npos; end = types.find(';', start)) {
            if (end > start) AcceptFileDrop(std::string_view(types).substr(start, end - start));
            start = end + 1;
        }
    });
    step("ShortcutListWindow.Open", [&] { AdjustButtonBar(); });
    step("ShortcutListWindow.Open", [&] { list_->Load(); });
    // An import of the previous version's bookmarks refills the list and
    // opens "All Sessions".
    Globals::ReloadSessionListHook = [] {
        const auto window = Existing();
        if (window == nullptr) return;
        window->list_->Load();
        if (window->list_->ListCount() > 0) window->list_->setExpanded(0, true);
    };
    step("ShortcutListWindow.Open", [&] { list_->SetFocus(); });
    RestoreBounds();
    step("ShortcutListWindow.Open", [&] {
        list_->setUsesSystemColors(true);
        // The system colours are copied while the list still uses them. Without stripes, the
        // branch below then turns that use off, so the copy has to come first.
        list_->CopySystemColors();
        if (SessionListServices::StripeListBackground()) {
            list_->setUsesAlternatingBackgroundColors(true);
        } else {
            list_->setUsesAlternatingBackgroundColors(false);
            list_->setUsesSystemColors(false);
        }
    });
    fw::Window::Event_Open();
}

void ShortcutListWindow::RestoreBounds() {
    // Each key on its own: a value that is absent or not a number leaves
    // only its own coordinate as laid out.
    std::optional<std::int64_t> stored[4];
    for (std::size_t i = 0; i < std::size(kBoundsKeys); ++i) {
        fw::Guard("ShortcutListWindow.Open",
                  [&] { stored[i] = StoredCoordinate(Preferences::prefgetvalue(kBoundsKeys[i])); });
    }
    fw::Guard("ShortcutListWindow.Open", [&] {
        // Size goes before position, because the centring below uses Width() and Height(). With
        // only a top stored, a screen area 1920 wide starting at 0 and a width of 230, the left
        // edge becomes (1920 - 230) / 2 = 845. With neither left nor top stored, the position is
        // not set here.
        if (stored[2]) setWidth(*stored[2]);
        if (stored[3]) setHeight(*stored[3]);
        if (stored[0] || stored[1]) {
            // Placing the window by one coordinate keeps the other where the
            // layout puts it: centred on the main screen.
            const QScreen* screen = QGuiApplication::primaryScreen();
            const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
            const std::int64_t centredLeft = area.left() + (area.width() - Width()) / 2;
            const std::int64_t centredTop = area.top() + (area.height() - Height()) / 2;
            setLeft(stored[0].value_or(centredLeft));
            setTop(stored[1].value_or(centredTop));
        }
        // Stored or laid out, the whole frame on the screen.
        FitToScreenOnceFramed();
    });
}

void ShortcutListWindow::Event_Close() {
    fw::Guard("ShortcutListWindow.Close", [&] {
        // The order of the keys is X, Y, width, height, and RestoreBounds reads them by the same
        // indexes.
        Preferences::prefaddvalue(kBoundsKeys[0], Left());
        Preferences::prefaddvalue(kBoundsKeys[1], Top());
        Preferences::prefaddvalue(kBoundsKeys[2], Width());
        Preferences::prefaddvalue(kBoundsKeys[3], Height());
    });
    // Stopping the timers stands outside the guard, so it happens even when storing the bounds
    // fails.
    timer1_.setMode(0);
    buttonsTimer_.setMode(0);
    fw::Window::Event_Close();
}

void ShortcutListWindow::Event_Resized() {
    AdjustButtonBar();
    fw::Window::Event_Resized();
}

void ShortcutListWindow::Event_Resizing() {
    AdjustButtonBar();
    fw::Window::Event_Resizing();
}

// ---- the button bar ----

void ShortcutListWindow::AdjustButtonBar() {
    std::vector<std::shared_ptr<fw::Control>> buttons;
    for (const auto& control : Controls()) {
        if (control->Parent() == buttonBar_) buttons.push_back(control);
    }
    // Without buttons there is nothing to spread, and the division below would be by zero.
    if (buttons.empty()) return;
    // Each button gets an equal share of the bar less a gap of 10. A bar 230 wide at left 0 with
    // five buttons gives a step of 46: left edges 5, 51, 97, 143 and 189, each button 36 wide.
    const double step = static_cast<double>(buttonBar_->Width()) / static_cast<double>(buttons.size());
    const double left = static_cast<double>(buttonBar_->Left() + 5);
    for (std::size_t j = 0; j < buttons.size(); ++j) {
        // Each edge is computed from the exact step and cut only at the end, so the fractions do
        // not add up along the bar: a width of 333 has a step of 66.6 and gives 5, 71, 138, 204
        // and 271.
        buttons[j]->setLeft(static_cast<std::int64_t>(std::trunc(left + static_cast<double>(j) * step)));
        buttons[j]->setWidth(static_cast<std::int64_t>(std::trunc(step - 10)));
    }
}

void ShortcutListWindow::EnableButtons() {
    fw::Guard("ShortcutListWindow.EnableButtons", [&] {
        std::int64_t count = 0;
        bool folder = false;
        for (const std::int64_t row : list_->SelectedRows()) {
            ++count;
            if (list_->RowTag(row).ToString() != SessionList::kSessionTag) folder = true;
            // With a folder among at least two rows, Launch is on and Edit, Clone and Delete are
            // off, whatever follows. A folder alone gives the same result, but the loop still has
            // to learn whether a second row exists.
            if (folder && count > 1) break;  // no further row changes a button
        }
        launch_->setEnabled(count > 0);
        edit_->setEnabled(count == 1 && !folder);
        clone_->setEnabled(count == 1 && !folder);
        delete_->setEnabled(count >= 1 && !folder);
        new_->setEnabled(true);
    });
}

// ---- the session list's handlers ----

void ShortcutListWindow::SessionListBox_Change() {
    fw::Guard("ShortcutListWindow.SessionListBox.Change", [&] { EnableButtons(); });
}

void ShortcutListWindow::SessionListBox_ThemeChanged() {
    list_->setUsesSystemColors(true);
    list_->setUsesAlternatingBackgroundColors(SessionListServices::StripeListBackground());
    // Read after the list has gone back to the system colours, so that the window's background
    // follows the new theme along with the list's.
    const fw::Color a = list_->ListBackgroundColorA();
    setBackgroundColor(fw::Color::RGB(a.Red(), a.Green(), a.Blue()));
    label1_->setTextColor(fw::SystemColors::Current("textColor"));
}

void ShortcutListWindow::SessionListBox_DoubleClick() {
    fw::Guard("ShortcutListWindow.SessionListBox.DoubleClick", [&] {
        EnableButtons();  // the click before may have changed the selection a moment ago
        // Option asks for Edit only where Edit is possible. On a folder row Edit is disabled, so
        // an Option double click falls through to Launch.
        if (fw::Keyboard::AsyncOptionKey() && edit_->Enabled()) {
            edit_->push();
        } else if (launch_->Enabled()) {
            launch_->push();
        }
    });
}

bool ShortcutListWindow::SessionListBox_MouseDown(std::int64_t x, std::int64_t y) {
    return fw::GuardOr("ShortcutListWindow.SessionListBox.MouseDown", false, [&] {
        Dragged = false;
        const std::int64_t row = list_->RowFromXY(x, y, true);
        // A press on a real row answers false and leaves the offsets as they were; only a press on
        // the empty area goes on to prepare a move of the window.
        if (row <= list_->ListCount() - 1 && row >= 0) return false;
        // The pointer's offset from the frame's top-left corner: the frame
        // holds the title bar above the content.
        const fw::Rect frame = Bounds();
        // Example: the frame's top is 50, the content's top 78 and the list's top 43. A press at y
        // 200 in the list gives downY = 200 + 43 + 28 = 271. The pointer is then at 78 + 43 + 200
        // = 321 on the screen, and 321 - 271 is 50 again, so the window does not jump when the
        // drag begins.
        downx = x + list_->Left() + (Left() - frame.Left);
        downY = y + list_->Top() + (Top() - frame.Top);
        return true;
    });
}

void ShortcutListWindow::SessionListBox_MouseDrag(std::int64_t, std::int64_t) {
    fw::Guard("ShortcutListWindow.SessionListBox.MouseDrag", [&] {
        const fw::Rect current = Bounds();
        const fw::Point pointer = fw::Pointer::GlobalPosition();
        fw::Rect moved = current;
        moved.Left = pointer.X - downx;
        moved.Top = pointer.Y - downY;
        // Only a real change of position counts as a drag, so a press that reports a drag without
        // moving still ends as a click. Once set, the flag stays until the release, even if the
        // window returns to where it started.
        if (moved.Left != current.Left || moved.Top != current.Top) Dragged = true;
        setBounds(moved);
    });
}

void ShortcutListWindow::SessionListBox_MouseUp(std::int64_t, std::int64_t) {
    fw::Guard("ShortcutListWindow.SessionListBox.MouseUp", [&] {
        // A plain click on the empty area leaves no row selected, whereas moving the window keeps
        // the selection. The flag is reset after this test, ready for the next press.
        if (!Dragged) list_->setListIndex(-1);
        Dragged = false;
    });
}
