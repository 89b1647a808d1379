/*
 * Exercises the widget layer's controls through their public calls and, where appearance, keyboard
 * or accessibility matter, through the Qt widgets behind them. Tests share a fixture that hands
 * each one an unopened window; controls are placed on it with fw::Add, event handlers count or log
 * what they see, and the test then compares the counts and state. Opening the window is a step of
 * its own, taken by the tests that need open events, handles, focus or accessibility. Table-driven
 * tests build a window per case, closing it within the pass so that one case does not reach into
 * the next.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QImage>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QAccessible>
#include <QApplication>

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/AccessibleTree.h"
#include "common/DesktopLook.h"
#include "common/FrameworkTesting.h"
#include "common/Pictures.h"
#include "common/Testing.h"
#include "platform/core/Variant.h"
#include "platform/widgets/App.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/Window.h"

namespace {

using testing_support::FrameworkTest;

// googletest builds a new fixture object for every test, so controls, handlers and sizes set by
// one test do not carry over to another.
class ControlsTest : public FrameworkTest {
protected:
    // Created but not opened, so a test can place controls and hook events first. The edge lock
    // and container tests rely on the 400 by 300 size for their arithmetic.
    std::shared_ptr<fw::Window> window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 400, 300);
};

// ------------------------------------------------------------------ values and change events

struct ChangeCase {
    // Shown by SCOPED_TRACE, which is how a failure inside the shared loop tells which control it
    // belongs to.
    const char* name;
    // Places the control, hooks its change event to `count` and returns a
    // function that sets a new value in code.
    std::function<std::function<void()>(const std::shared_ptr<fw::Window>&, int&)> make;
    std::function<bool()> changed;  // reads the value back
};

// The controls are locals of the test and not of the `make` lambdas, because the setter that
// `make` returns and the `changed` check both capture them by reference and run after `make` has
// returned. Each case fills its own pointer; the others stay null until their turn.
TEST_F(ControlsTest, ValueSetInCodeRaisesTheChangeEventOnceAndOnlyWhenItChanges) {
    std::shared_ptr<fw::TextField> field;
    std::shared_ptr<fw::TextArea> area;
    std::shared_ptr<fw::CheckBox> check;
    std::shared_ptr<fw::PopupMenu> popup;
    std::shared_ptr<fw::ComboBox> combo;
    std::shared_ptr<fw::RadioButton> radio;
    std::shared_ptr<fw::Slider> slider;
    std::shared_ptr<fw::ListBox> list;
    std::shared_ptr<fw::PagePanel> panel;
    const std::vector<ChangeCase> cases = {
        {"TextField",
         [&](auto& w, int& n) {
             field = fw::Add<fw::TextField>(w, "F", {0, 0, 100, 22});
             field->OnTextChange = [&n](fw::TextField&) { ++n; };
             return std::function<void()>([&] { field->setText("abc"); });
         },
         [&] { return field->Text() == "abc"; }},
        {"TextArea",
         [&](auto& w, int& n) {
             area = fw::Add<fw::TextArea>(w, "A", {0, 0, 100, 60});
             area->OnTextChange = [&n](fw::TextArea&) { ++n; };
             return std::function<void()>([&] { area->setText("line"); });
         },
         [&] { return area->Text() == "line"; }},
        {"CheckBox",
         [&](auto& w, int& n) {
             check = fw::Add<fw::CheckBox>(w, "C", {0, 0, 100, 20}, "Check");
             check->OnAction = [&n](fw::CheckBox&) { ++n; };
             // Value() is false both before and after this step, so the event has to come from the
             // change of state and not from a change of the checked flag.
             return std::function<void()>([&] { check->setState(fw::CheckBox::Indeterminate); });
         },
         [&] { return check->State() == 2 && !check->Value(); }},
        {"PopupMenu",
         [&](auto& w, int& n) {
             popup = fw::Add<fw::PopupMenu>(w, "P", {0, 0, 100, 22});
             // The rows go in before the handler is hooked, so only the later choice is counted.
             // Row 1 is a real change because adding rows leaves the index at -1.
             popup->AddRows({"SSH", "Telnet", "FTP"});
             popup->OnChange = [&n](fw::PopupMenu&) { ++n; };
             return std::function<void()>([&] { popup->setListIndex(1); });
         },
         [&] { return popup->ListIndex() == 1 && popup->Text() == "Telnet"; }},
        {"ComboBox",
         [&](auto& w, int& n) {
             combo = fw::Add<fw::ComboBox>(w, "B", {0, 0, 100, 22});
             combo->AddRows({"one", "two"});
             combo->OnTextChange = [&n](fw::ComboBox&) { ++n; };
             return std::function<void()>([&] { combo->setText("typed"); });
         },
         [&] { return combo->Text() == "typed"; }},
        {"RadioButton",
         [&](auto& w, int& n) {
             radio = fw::Add<fw::RadioButton>(w, "R", {0, 0, 100, 20}, "Radio");
             radio->OnAction = [&n](fw::RadioButton&) { ++n; };
             return std::function<void()>([&] { radio->setValue(true); });
         },
         [&] { return radio->Value(); }},
        {"Slider",
         [&](auto& w, int& n) {
             slider = fw::Add<fw::Slider>(w, "S", {0, 0, 100, 20});
             slider->OnValueChanged = [&n](fw::Slider&) { ++n; };
             // The setter must differ from the value a new slider starts with, or the first call
             // would raise nothing and the count of 1 would fail.
             return std::function<void()>([&] { slider->setValue(42); });
         },
         [&] { return slider->Value() == 42; }},
        {"ListBox",
         [&](auto& w, int& n) {
             list = fw::Add<fw::ListBox>(w, "L", {0, 0, 100, 80});
             // Two rows are needed for the setter's index 1 to exist, and both are added before
             // OnChange is hooked.
             list->AddRow("a");
             list->AddRow("b");
             list->OnChange = [&n](fw::ListBox&) { ++n; };
             return std::function<void()>([&] { list->setListIndex(1); });
         },
         [&] { return list->ListIndex() == 1 && list->Text() == "b"; }},
        {"PagePanel",
         [&](auto& w, int& n) {
             // The last argument is the number of pages. Pages count from 0, so with 3 of them the
             // setter's value 2 picks the last one.
             panel = fw::Add<fw::PagePanel>(w, "G", {0, 0, 100, 80}, 3);
             panel->OnChange = [&n](fw::PagePanel&) { ++n; };
             return std::function<void()>([&] { panel->setValue(2); });
         },
         [&] { return panel->Value() == 2; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = std::make_shared<fw::Window>();
        int count = 0;
        // Handlers are hooked before the window opens and the count is first read after one set,
        // so an event raised by opening would make it 2 and fail the test.
        auto set = c.make(w, count);
        w->Open();
        set();
        EXPECT_EQ(count, 1);
        EXPECT_TRUE(c.changed());
        set();  // the same value again
        // Setting an equal value must stay silent; a handler that writes the same value back would
        // otherwise call itself without end.
        EXPECT_EQ(count, 1);
        // The handlers hold references to `count`, which ends with this pass, while the control
        // itself lives on in the test's pointer. No value is set on it after this point.
        w->Close();
    }
}

TEST_F(ControlsTest, CheckBoxStatesFollowTheFramework) {
    auto box = fw::Add<fw::CheckBox>(window, "Box", {0, 0, 120, 20}, "Box");
    EXPECT_EQ(box->State(), fw::CheckBox::Unchecked);
    box->setValue(true);
    EXPECT_EQ(box->State(), fw::CheckBox::Checked);
    box->setState(2);
    EXPECT_EQ(box->State(), fw::CheckBox::Indeterminate);
    // The mixed state does not count as checked, so Value() alone cannot tell it from unchecked;
    // State() has to be asked.
    EXPECT_FALSE(box->Value());
    box->setState(7);  // not a state: unchecked
    EXPECT_EQ(box->State(), fw::CheckBox::Unchecked);
    // A click from the mixed state checks; the user never reaches mixed.
    box->setState(2);
    // click() goes through Qt's own handling of a press, unlike setState, so it shows what a user
    // can reach. The cast relies on the native widget being a Qt button.
    static_cast<QAbstractButton*>(box->NativeWidget())->click();
    EXPECT_EQ(box->State(), fw::CheckBox::Checked);
    static_cast<QAbstractButton*>(box->NativeWidget())->click();
    EXPECT_EQ(box->State(), fw::CheckBox::Unchecked);
}

// The box of ink a check box or radio button draws for its indicator, in
// the widget's points: pixels that differ from the window's colour inside the
// rectangle the style gives the indicator (the caption left out).
QRect IndicatorInk(QAbstractButton& button) {
    // initFrom copies the widget's rectangle, font, palette and state into the option, which the
    // style needs to work out where this button's indicator sits.
    QStyleOptionButton option;
    option.initFrom(&button);
    // Styles keep separate rectangles for the two kinds of indicator, so asking for the wrong one
    // could measure the wrong area.
    const bool radio = qobject_cast<QRadioButton*>(&button) != nullptr;
    const QRect area = button.style()->subElementRect(radio ? QStyle::SE_RadioButtonIndicator
                                                            : QStyle::SE_CheckBoxIndicator,
                                                      &option, &button);
    const QImage image = button.grab().toImage();
    // The grabbed image is in device pixels while the style's rectangle is in points. At a ratio
    // of 2, pixels 40 and 41 both fall on point 20, so the result can be compared with the style's
    // sizes on any screen.
    const double ratio = image.devicePixelRatio();
    const QColor background = button.palette().color(QPalette::Window);
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QPoint at(static_cast<int>(x / ratio), static_cast<int>(y / ratio));
            if (!area.contains(at)) continue;
            const QColor c = image.pixelColor(x, y);
            // Adds up the differences of the three channels, which gives 0 for the background
            // itself and at most 765. A pixel 20 off in each channel reaches exactly 60 and is
            // still left out, so faint shading does not widen the box.
            const int off = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                            std::abs(c.blue() - background.blue());
            // Uniting with a one-point square grows the box just enough to hold this point. The
            // first hit replaces the null rectangle, since Qt returns the other operand when one
            // is null.
            if (off > 60) ink |= QRect(at, QSize(1, 1));
        }
    }
    // Stays empty when nothing stood out from the background, which the caller checks before it
    // compares sizes.
    return ink;
}

// Qt's own check boxes and radio buttons follow the desktop's font as the
// drawn check boxes do: at 9 and 13 points the style's indicator, at 16
// points as much larger as the font is, in its size and in what is drawn.
TEST_F(ControlsTest, CheckBoxesAndRadioButtonsGrowWithTheDesktopsFont) {
    struct Case {
        const char* name;
        std::function<QAbstractButton*(const std::shared_ptr<fw::Window>&)> make;
        // Check boxes and radio buttons have their own pair of metrics, so each case names the two
        // that its button must scale.
        QStyle::PixelMetric width, height;
    };
    const Case cases[] = {
        {"check-box",
         [](const std::shared_ptr<fw::Window>& w) {
             // The pointer returned by Add is dropped here, so the button lives on through its
             // window. The raw pointer is good only until the caller closes that window.
             return static_cast<QAbstractButton*>(
                 fw::Add<fw::CheckBox>(w, "Box", {10, 10, 200, 40}, "Use Keychain")->NativeWidget());
         },
         QStyle::PM_IndicatorWidth, QStyle::PM_IndicatorHeight},
        {"radio-button",
         [](const std::shared_ptr<fw::Window>& w) {
             return static_cast<QAbstractButton*>(
                 fw::Add<fw::RadioButton>(w, "Radio", {10, 60, 200, 40}, "Tabbed")->NativeWidget());
         },
         QStyle::PM_ExclusiveIndicatorWidth, QStyle::PM_ExclusiveIndicatorHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept across the sizes of one control, because the comparisons between font sizes can be
        // made only after the inner loop has drawn them all.
        std::map<int, QRect> ink;
        // The list has to hold 9, 13 and 16, the keys read after the loop; operator[] would
        // quietly give an empty rectangle for a size that was not drawn.
        for (const int size : testing_support::kDesktopFontSizes) {
            SCOPED_TRACE(size);
            // Made before the window and held to the end of the pass, so the button is created,
            // opened, measured and drawn under this font size.
            const testing_support::DesktopLook desktop(size);
            auto w = std::make_shared<fw::Window>(fw::Window::Frame::Document, 300, 120);
            QAbstractButton* button = c.make(w);
            // Exactly one of the two casts succeeds. Checking the button puts its mark into the
            // picture as well as its outline.
            if (auto* check = qobject_cast<QCheckBox*>(button)) check->setChecked(true);
            if (auto* radio = qobject_cast<QRadioButton*>(button)) radio->setChecked(true);
            w->Open();
            // Lets events that opening has queued be handled before metrics are read and the
            // picture is taken.
            QApplication::processEvents();
            // The factor never falls below 1: size 9 gives 0.69 and is raised to 1, 13 gives 1,
            // and 16 gives about 1.23.
            const double growth = std::max(1.0, size / 13.0);
            // The application's style supplies the unscaled metric, while the button's own style
            // must answer the scaled one. A base of 13 at 16 points gives 16, and a base of 14
            // gives 17.23, rounded to 17.
            QStyle* own = QApplication::style();
            EXPECT_EQ(button->style()->pixelMetric(c.width, nullptr, button),
                      static_cast<int>(std::lround(own->pixelMetric(c.width) * growth)));
            EXPECT_EQ(button->style()->pixelMetric(c.height, nullptr, button),
                      static_cast<int>(std::lround(own->pixelMetric(c.height) * growth)));
            ink[size] = IndicatorInk(*button);
            EXPECT_FALSE(ink[size].isEmpty());
            testing_support::SavePicture(w->NativeWidget()->grab().toImage(),
                                         std::string(c.name) + "-at-" + std::to_string(size) + "-points.png");
            w->Close();
        }
        // Both sizes have a growth factor of 1, so the drawn indicator must match and not shrink
        // with the smaller font.
        EXPECT_EQ(ink[9].size(), ink[13].size());
        // Integer arithmetic with one point of slack for rounding in the drawing: an ink height of
        // 14 gives 14 * 16 / 13 = 17, less 1, so 16 or more passes.
        EXPECT_GE(ink[16].height(), ink[13].height() * 16 / 13 - 1) << "the indicator keeps its size beside a larger font";
        EXPECT_GE(ink[16].width(), ink[13].width() * 16 / 13 - 1);
    }
}

TEST_F(ControlsTest, TextFieldSelectionCountsCharacters) {
    auto field = fw::Add<fw::TextField>(window, "Field", {0, 0, 200, 22});
    // The literal is split after \x80 because a hex escape takes every hex digit that follows;
    // joined, the b and c would be read as part of it.
    field->setText("a\xF0\x9F\x98\x80" "bc\xC3\xA9");  // a, an emoji (two UTF-16 units), b, c, é
    field->setSelStart(1);
    // Two characters from position 1 are the emoji and the b. Counted in UTF-16 units, the same
    // numbers would cover the emoji alone.
    field->setSelLength(2);
    EXPECT_EQ(field->SelStart(), 1);
    EXPECT_EQ(field->SelLength(), 2);
    EXPECT_EQ(field->SelText(), "\xF0\x9F\x98\x80" "b");
    // Replaces the selection and leaves the caret behind the new text: start 1 plus one character
    // gives 2, with nothing selected.
    field->setSelText("X");
    EXPECT_EQ(field->Text(), "aXc\xC3\xA9");
    EXPECT_EQ(field->SelStart(), 2);
    EXPECT_EQ(field->SelLength(), 0);
    // Password mode changes only what is displayed; Text() must go on returning the real content.
    field->setPassword(true);
    EXPECT_EQ(static_cast<QLineEdit*>(field->NativeWidget())->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field->Text(), "aXc\xC3\xA9");
}

TEST_F(ControlsTest, TextAreaJoinsLinesWithCarriageReturns) {
    auto area = fw::Add<fw::TextArea>(window, "Area", {0, 0, 200, 100});
    // The input mixes a lone CR, a CR LF pair and a lone LF. Each becomes one CR, so the pair
    // takes up a single position in the offsets used below.
    area->setText("one\rtwo\r\nthree\nfour");
    EXPECT_EQ(area->Text(), "one\rtwo\rthree\rfour");
    area->setSelStart(4);
    area->setSelLength(3);
    EXPECT_EQ(area->SelText(), "two");
    EXPECT_EQ(area->LineNumAtCharPos(0), 0);
    EXPECT_EQ(area->LineNumAtCharPos(8), 2);
    area->setSelText("2");
    EXPECT_EQ(area->Text(), "one\r2\rthree\rfour");
    area->setNativeUndo(false);
    EXPECT_FALSE(area->NativeUndo());
}

TEST_F(ControlsTest, PopupMenuRowsTagsAndBounds) {
    auto popup = fw::Add<fw::PopupMenu>(window, "Protocol", {0, 0, 150, 22});
    popup->AddRows({"SSH", "Telnet"});
    EXPECT_EQ(popup->ListIndex(), -1);  // adding rows selects none
    EXPECT_EQ(popup->Text(), "");
    // The rows become FTP, SSH, Telnet, so the tag set next on row 2 belongs to Telnet.
    popup->InsertRow(0, "FTP");
    popup->setRowTag(2, fw::Variant(int64_t{23}));
    EXPECT_EQ(popup->List(0), "FTP");
    EXPECT_EQ(popup->RowTag(2).AsInt64(), 23);
    // With three rows the valid indexes are 0 to 2, so 3 is the first one beyond the end. Reading
    // row -1 throws as well, although -1 is what ListIndex() returns for no choice.
    EXPECT_THROW(popup->setListIndex(3), fw::OutOfBoundsException);
    EXPECT_THROW(popup->List(-1), fw::OutOfBoundsException);
    popup->setListIndex(2);
    EXPECT_EQ(popup->Text(), "Telnet");
    // Hooked after Telnet has been chosen, so the count covers only the removals and choices
    // below.
    int changes = 0;
    popup->OnChange = [&](fw::PopupMenu&) { ++changes; };
    // Telnet moves from index 2 to 1. The index differs but the choice does not, so no event is
    // raised.
    popup->RemoveRow(0);  // before the selected row: the same row stays selected
    EXPECT_EQ(popup->Text(), "Telnet");
    EXPECT_EQ(changes, 0);
    popup->RemoveRow(1);  // the selected row: none is selected
    EXPECT_EQ(popup->ListIndex(), -1);
    EXPECT_EQ(changes, 1);
    // Choosing row 0 raises the second event, and deleting the rows, which takes the choice away,
    // raises the third.
    popup->setListIndex(0);
    popup->DeleteAllRows();
    EXPECT_EQ(popup->ListIndex(), -1);
    EXPECT_EQ(changes, 3);
}

TEST_F(ControlsTest, RadioButtonsOfOneParentFormAGroup) {
    auto box = fw::Add<fw::GroupBox>(window, "Box", {0, 0, 200, 100});
    // A control's parent is whatever Add was given, and that decides the group: A and B share the
    // box, while Other sits directly on the window.
    auto a = fw::Add<fw::RadioButton>(box, "A", {10, 20, 80, 20}, "A");
    auto b = fw::Add<fw::RadioButton>(box, "B", {10, 40, 80, 20}, "B");
    auto other = fw::Add<fw::RadioButton>(window, "Other", {10, 150, 80, 20}, "Other");
    a->setValue(true);
    other->setValue(true);
    // Selecting B clears A, its sibling in the box, but must leave Other alone although all three
    // are in one window.
    b->setValue(true);
    EXPECT_FALSE(a->Value());
    EXPECT_TRUE(b->Value());
    EXPECT_TRUE(other->Value());
    // Qt refuses to uncheck the checked button of an exclusive group, so this outcome cannot be
    // had from Qt's built-in exclusivity alone.
    b->setValue(false);  // the group may be left without a selection
    EXPECT_FALSE(a->Value());
    EXPECT_FALSE(b->Value());
    EXPECT_EQ(a->Parent(), box);
    // A control placed straight on a window has no parent control; the window is reached through
    // Window() instead.
    EXPECT_EQ(other->Parent(), nullptr);
}

TEST_F(ControlsTest, ListBoxCellsTagsCheckBoxesAndSort) {
    auto list = fw::Add<fw::ListBox>(window, "List", {0, 0, 200, 150}, 2);
    list->setColumnType(0, fw::ListBox::TypeCheckBox);
    // Column 0 holds the check boxes and is given no text; column 1 holds the words that the sort
    // compares.
    list->AddRowCells({"", "beta"});
    list->AddRowCells({"", "Alpha"});
    list->AddRowCells({"", "gamma"});
    // The tag, cell tag and check states are spread over different rows, so the checks after
    // sorting show whether each one travelled with its row.
    list->setRowTag(0, "b");
    list->setCellTag(1, 1, int64_t{7});
    list->setCellState(2, 0, 2);
    EXPECT_EQ(list->CellState(2, 0), 2);
    EXPECT_FALSE(list->CellCheck(2, 0));
    EXPECT_EQ(list->LastIndex(), 2);
    int actions = 0;
    list->OnCellAction = [&](fw::ListBox&, int64_t, int64_t) { ++actions; };
    list->setCellCheck(0, 0, true);  // from code: no CellAction
    EXPECT_EQ(actions, 0);
    // Selects "beta" while it is still row 0, so that the sort has a selection to carry along.
    list->setListIndex(0);
    list->setSortedColumn(1);
    // Alpha goes from row 1 to row 0 and takes its cell tag 7 with it. Beta goes from 0 to 1 with
    // its row tag, its check and the selection.
    list->Sort();
    EXPECT_EQ(list->Cell(0, 1), "Alpha");
    EXPECT_EQ(list->Cell(1, 1), "beta");
    EXPECT_EQ(list->RowTag(1).AsString(), "b");
    EXPECT_TRUE(list->CellCheck(1, 0));
    EXPECT_EQ(list->CellTag(0, 1).AsInt64(), 7);
    EXPECT_EQ(list->ListIndex(), 1);  // the selection moves with its row
    list->InsertRow(0, "first");
    EXPECT_EQ(list->Cell(0, 0), "first");
    // Brings the list back to three rows, which makes row 3 the first invalid row below, and
    // column 2 the first invalid column of two.
    list->RemoveRow(0);
    EXPECT_THROW(list->Cell(3, 0), fw::OutOfBoundsException);
    EXPECT_THROW(list->Cell(0, 2), fw::OutOfBoundsException);
}

// ------------------------------------------------------------------ window list of controls

TEST_F(ControlsTest, WindowListsControlsFlatInPlacingOrderWithoutThoseOfContainers) {
    auto box = fw::Add<fw::GroupBox>(window, "Box", {10, 10, 200, 100});
    auto inBox = fw::Add<fw::TextField>(box, "Login", {20, 40, 100, 22});
    auto after = fw::Add<fw::PushButton>(window, "OK", {300, 250, 80, 22}, "OK");
    auto container = std::make_shared<fw::ContainerControl>(120, 60);
    // Placed on the container before that is embedded, so the control belongs to the container and
    // must not show up in the outer window's list.
    auto inner = fw::Add<fw::TextField>(container, "Inner", {5, 5, 100, 22});
    // A width and height of -1 keep the container's own size, which is why its width still reads
    // 120 afterwards.
    container->EmbedWithin(window, {220, 20, -1, -1});
    // The four are the box, the field in the box, the button and the one entry that stands for the
    // embedded container.
    ASSERT_EQ(window->ControlCount(), 4);
    EXPECT_EQ(window->Control(0), box);
    EXPECT_EQ(window->Control(1), inBox);
    EXPECT_EQ(window->Control(2), after);
    // The window lists a wrapper control and not the container itself. The container is reached
    // through the wrapper, and both report the same handle.
    auto embedding = std::dynamic_pointer_cast<fw::EmbeddedWindowControl>(window->Control(3));
    ASSERT_NE(embedding, nullptr);
    EXPECT_EQ(embedding->Container(), container);
    EXPECT_EQ(window->Control("login"), inBox);  // letter case ignored
    EXPECT_EQ(window->Control("Inner"), nullptr);
    EXPECT_EQ(container->Control("Inner"), inner);
    EXPECT_THROW(window->Control(4), fw::OutOfBoundsException);
    // Identity and coordinates.
    EXPECT_EQ(inBox->Window(), window);
    EXPECT_EQ(inBox->Parent(), box);
    // Positions are in the window's coordinates even for a control inside a box: 20 is the value
    // it was placed with, not its distance of 10 from the box's edge.
    EXPECT_EQ(inBox->Left(), 20);
    EXPECT_EQ(inBox->Top(), 40);
    // Window() stops at the container that holds the control, while TrueWindow() goes on to the
    // outermost window.
    EXPECT_EQ(inner->Window(), container);
    EXPECT_EQ(inner->TrueWindow(), window);
    // The container's place plus the control's place within it: 220 + 5 and 20 + 5.
    EXPECT_EQ(inner->TrueWindowOrigin(), fw::Point(225, 25));
    EXPECT_EQ(container->Left(), 220);
    EXPECT_EQ(container->Width(), 120);
    EXPECT_NE(container->Handle(), 0);
    EXPECT_EQ(embedding->Handle(), container->Handle());
    // Moving the group box moves what it holds.
    box->setLeft(30);
    // The box moved from 10 to 30, so the field moves by the same 20, from 20 to 40.
    EXPECT_EQ(inBox->Left(), 40);
}

TEST_F(ControlsTest, OpenEventsComeInPlacingOrderBeforeTheWindowsOwn) {
    std::vector<std::string> log;
    auto a = fw::Add<fw::Label>(window, "A", {0, 0, 50, 20}, "a");
    auto b = fw::Add<fw::Label>(window, "B", {0, 30, 50, 20}, "b");
    a->OnOpen = [&](fw::Control&) { log.push_back("A"); };
    b->OnOpen = [&](fw::Control&) { log.push_back("B"); };
    window->OnOpen = [&](fw::Window&) { log.push_back("window"); };
    window->Open();
    auto late = std::make_shared<fw::Label>("late");
    late->OnOpen = [&](fw::Control&) { log.push_back("late"); };
    // The window is already open, so placing the label raises its open event at once, after the
    // window's own.
    late->Place(window, "Late", {0, 60, 50, 20});
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "window", "late"}));
    // A control can be placed only once; a second call throws even with the same window.
    EXPECT_THROW(late->Place(window, "Again", {0, 0, 1, 1}), fw::InvalidArgumentException);
}

// ------------------------------------------------------------------ visibility and handles

TEST_F(ControlsTest, VisibleIsTheControlsOwnFlag) {
    auto box = fw::Add<fw::GroupBox>(window, "Box", {10, 10, 200, 100});
    auto field = fw::Add<fw::TextField>(box, "Field", {20, 40, 100, 22});
    auto panel = fw::Add<fw::PagePanel>(window, "Panel", {220, 10, 150, 100}, 2);
    // Index 1 is the second page. The panel starts on page 0, so this check box begins hidden
    // without its own flag being touched.
    auto onSecond = fw::AddToPanel<fw::CheckBox>(panel, 1, "Second", {230, 20, 100, 20});
    window->Show();
    EXPECT_TRUE(field->IsShown());
    // Hiding the box changes only what IsShown() reports for the field. Visible() keeps the
    // field's own setting, so it comes back when the box does.
    box->setVisible(false);
    EXPECT_TRUE(field->Visible());
    EXPECT_FALSE(field->IsShown());
    box->setVisible(true);
    EXPECT_TRUE(field->IsShown());
    EXPECT_EQ(onSecond->PanelIndex(), 1);
    // -1 marks a control that does not sit on a page of a panel.
    EXPECT_EQ(field->PanelIndex(), -1);
    EXPECT_TRUE(onSecond->Visible());
    EXPECT_FALSE(onSecond->IsShown());
    panel->setValue(1);
    EXPECT_TRUE(onSecond->IsShown());
    // Enabling follows the same split: Enabled() is the control's own flag, and IsEnabled() also
    // takes its parent into account.
    box->setEnabled(false);
    EXPECT_TRUE(field->Enabled());
    EXPECT_FALSE(field->IsEnabled());
}

TEST_F(ControlsTest, ClosedControlsReadHandleZeroAndKeepAnswering) {
    auto field = fw::Add<fw::TextField>(window, "Field", {5, 6, 100, 22}, "kept");
    auto popup = fw::Add<fw::PopupMenu>(window, "Popup", {5, 40, 100, 22});
    popup->AddRows({"x", "y"});
    popup->setListIndex(1);
    auto lone = fw::Add<fw::Label>(window, "Lone", {5, 80, 100, 20}, "gone");
    int closes = 0;
    field->OnClose = [&](fw::Control&) { ++closes; };
    window->Open();
    EXPECT_NE(field->Handle(), 0);
    EXPECT_NE(window->Handle(), 0);
    // Closing a single control takes it off the window's list, so the count goes from three to two
    // while the window stays open.
    lone->Close();
    EXPECT_EQ(lone->Handle(), 0);
    EXPECT_EQ(window->ControlCount(), 2);
    window->Close();
    // Runs before the reads below, so that they are answered with the native widgets gone and not
    // merely waiting to be deleted.
    testing_support::FlushDeletes();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(window->Handle(), 0);
    EXPECT_EQ(field->Handle(), 0);
    EXPECT_EQ(popup->Handle(), 0);
    EXPECT_EQ(field->NativeWidget(), nullptr);
    // Text, bounds and the chosen row still answer after closing, although there is no widget left
    // to ask.
    EXPECT_EQ(field->Text(), "kept");
    EXPECT_EQ(field->Bounds(), fw::Rect(5, 6, 100, 22));
    EXPECT_EQ(popup->Text(), "y");
    field->setText("ignored");  // no crash, nothing happens
    EXPECT_EQ(field->Text(), "kept");
}

// ------------------------------------------------------------------ edge locks

struct LockCase {
    // Names the combination of locks in the trace when a case fails.
    const char* name;
    // Each flag goes to the matching setLock call, so a case states all four locks and does not
    // depend on a control's defaults.
    bool left, top, right, bottom;
    fw::Rect after;  // bounds after the window grows by (100, 50)
};

TEST_F(ControlsTest, EdgeLocksFollowTheParentsSize) {
    // The control starts at left 10, top 20, 100 wide and 30 high. Locked on both sides it
    // stretches (100 + 100 = 200 wide); locked on the right alone it moves (10 + 100 = 110). With
    // no lock it stays put, as if locked at the left and top.
    const std::vector<LockCase> cases = {
        {"left top", true, true, false, false, {10, 20, 100, 30}},
        {"left right", true, true, true, false, {10, 20, 200, 30}},
        {"right only", false, true, true, false, {110, 20, 100, 30}},
        {"all four", true, true, true, true, {10, 20, 200, 80}},
        {"bottom only", true, false, false, true, {10, 70, 100, 30}},
        {"none", false, false, false, false, {10, 20, 100, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = std::make_shared<fw::Window>(fw::Window::Frame::Document, 300, 200);
        auto control = fw::Add<fw::Canvas>(w, "C", {10, 20, 100, 30});
        control->setLockLeft(c.left);
        control->setLockTop(c.top);
        control->setLockRight(c.right);
        control->setLockBottom(c.bottom);
        // Width and height change in separate steps, so each axis has to be worked out without
        // disturbing the other.
        w->setWidth(400);
        w->setHeight(250);
        EXPECT_EQ(control->Bounds(), c.after);
        // Shrinking to the first size must give exactly the first bounds; an error that builds up
        // from one resize to the next would show here.
        w->setWidth(300);
        w->setHeight(200);
        EXPECT_EQ(control->Bounds(), fw::Rect(10, 20, 100, 30));
        w->Close();
    }
}

TEST_F(ControlsTest, LocksApplyInsideControlsThatGrow) {
    auto box = fw::Add<fw::GroupBox>(window, "Box", {10, 10, 200, 100});
    box->setLockRight(true);
    auto button = fw::Add<fw::PushButton>(box, "OK", {150, 70, 50, 20}, "OK");
    // The left lock has to be cleared, or the button would be held on both sides and grow with the
    // box instead of moving with its right edge.
    button->setLockLeft(false);
    button->setLockRight(true);
    auto panel = fw::Add<fw::TabPanel>(window, "Tabs", {10, 150, 200, 100}, std::vector<std::string>{"One", "Two"});
    panel->setLockRight(true);
    // The coordinates are the window's and not the tab's: top 190 lies 40 below the panel's top of
    // 150.
    auto onTab = fw::AddToPanel<fw::TextField>(panel, 1, "F", {20, 190, 150, 22});
    onTab->setLockRight(true);
    // The growth passes down through the parents: the box goes from 200 to 250 wide, which moves
    // the button inside it from 150 to 200 and keeps its width at 50.
    window->setWidth(450);  // 50 wider
    EXPECT_EQ(box->Width(), 250);
    EXPECT_EQ(button->Left(), 200);
    EXPECT_EQ(button->Width(), 50);
    EXPECT_EQ(panel->Width(), 250);
    EXPECT_EQ(onTab->Width(), 200);
}

// A label tied to its field names it to assistive technology, its
// mnemonic (Alt and the underlined letter) gives the field the focus, and
// its text still shows as written, "&" included.
TEST_F(ControlsTest, ALabelTiedToItsFieldNamesItAndItsMnemonicFocusesIt) {
    auto other = fw::Add<fw::TextField>(window, "Other", {120, 40, 100, 22});
    auto field = fw::Add<fw::TextField>(window, "Field", {120, 10, 100, 22});
    auto label = fw::Add<fw::Label>(window, "Label", {10, 10, 100, 20}, "R&D server:");
    window->Open();
    // Keyboard focus and mnemonics work in the active window, so this has to come before the key
    // press below.
    testing_support::Activate(window->NativeWidget());
    label->setBuddy(field);
    // The first s of the text is marked, giving "&server". The & of "R&D" is doubled so that Qt
    // shows it as a character and does not take D for the mnemonic.
    label->setMnemonic(U's');
    EXPECT_EQ(label->Buddy(), field);
    auto* shown = static_cast<QLabel*>(label->NativeWidget());
    EXPECT_EQ(shown->text().toStdString(), "R&&D &server:");
    EXPECT_EQ(testing_support::ShownText(shown->text()), "R&D server:");
    EXPECT_EQ(label->Text(), "R&D server:");
    QAccessibleInterface* named = QAccessible::queryAccessibleInterface(field->NativeWidget());
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->text(QAccessible::Name).toStdString(), "R&D server:");
    // Puts the focus elsewhere first, so the field can have it afterwards only if Alt+S moved it
    // there.
    other->SetFocus();
    testing_support::Key(other->NativeWidget(), Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(field->HasFocus());
    // Without a buddy the text is the label's alone, "&" as written.
    label->setBuddy(nullptr);
    // QLabel reads & as a mnemonic mark only while it has a buddy. Once that is gone the doubled
    // form would be shown doubled, so the text has to go back to a single &.
    EXPECT_EQ(shown->text().toStdString(), "R&D server:");
}


// A pop-up menu reads as a combo box does to a screen reader: labelled by
// its label, its chosen row's text its name, its value and its text (the
// text interface is what a reader on Linux reads as a combo box's value),
// and the chosen row the selected item of its list, also after rows are
// inserted and removed; a changed choice is told. Its answers hold once the
// window closed.
TEST_F(ControlsTest, APopupMenuTellsItsChoiceAsAComboBoxDoes) {
    // Declared first so that it is in place for everything the test asks, and read at the very
    // end.
    testing_support::FailedAnswers failed;
    auto popup = fw::Add<fw::PopupMenu>(window, "Kind", {120, 10, 120, 22});
    auto label = fw::Add<fw::Label>(window, "KindLabel", {10, 10, 100, 20}, "Session Type:");
    label->setBuddy(popup);
    popup->AddRows({"SSH", "Telnet", "SFTP"});
    window->Open();
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(popup->NativeWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->role(), QAccessible::ComboBox);
    const auto labels = box->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first->text(QAccessible::Name).toStdString(), "Session Type:");
    ASSERT_NE(box->textInterface(), nullptr);
    // The chosen row's text, and which row of the list is selected.
    const auto told = [&] {
        // The interface must have exactly one child, the list of rows. Any other number leaves
        // this null, and the selected part of the answer stays empty.
        QAccessibleInterface* list = box->childCount() == 1 ? box->child(0) : nullptr;
        std::string selected;
        // Joins the names of all selected rows with commas, so a second row wrongly left selected
        // shows up as "SSH,Telnet" and does not go unnoticed.
        for (int i = 0; list != nullptr && i < list->childCount(); ++i)
            if (QAccessibleInterface* item = list->child(i); item != nullptr && item->state().selected)
                selected += (selected.empty() ? "" : ",") + item->text(QAccessible::Name).toStdString();
        QAccessibleTextInterface* text = box->textInterface();
        // Puts the value, the text interface's text and the selected rows into one string, so one
        // comparison shows whether all three agree.
        return box->text(QAccessible::Value).toStdString() + "|" + text->text(0, text->characterCount()).toStdString() +
               "|" + selected;
    };
    EXPECT_EQ(told(), "||") << "no row chosen: no value, no selected item";
    popup->setListIndex(1);
    EXPECT_EQ(told(), "Telnet|Telnet|Telnet");
    EXPECT_EQ(box->text(QAccessible::Name).toStdString(), "Telnet");
    // Telnet moves from row 1 to row 2. The answers must follow the row and not the old index,
    // which now belongs to SSH.
    popup->InsertRow(0, "Custom Command");
    EXPECT_EQ(told(), "Telnet|Telnet|Telnet");
    popup->RemoveRow(0);
    popup->setListIndex(2);
    EXPECT_EQ(told(), "SFTP|SFTP|SFTP");
    // Row 2 is the chosen one, so removing it must clear all three answers and not slide the
    // choice to a neighbour.
    popup->RemoveRow(2);
    EXPECT_EQ(told(), "||");
    popup->setListIndex(0);
    // The id is taken while the window is open. The interface may be destroyed with the widget, so
    // after closing it is looked up again by id and the old pointer is not used.
    const QAccessible::Id id = QAccessible::uniqueId(box);
    window->Close();
    testing_support::Interrogate(QAccessible::accessibleInterface(id));
    EXPECT_EQ(failed.count(), 0);
}


// A text field reads as Qt's line edit does (an editable text named by its
// label, its text, caret and selection, each character's place), with its
// whole text as one run of attributes: a reader that builds the line it
// speaks from the runs, as Orca does, reads every character ("Untitled",
// not "Untitle"). A password is never given, neither as text nor around an
// offset; edits through the interface change the field.
TEST_F(ControlsTest, ATextFieldGivesAScreenReaderItsWholeText) {
    testing_support::FailedAnswers failed;
    auto field = fw::Add<fw::TextField>(window, "Name", {120, 10, 160, 22});
    auto label = fw::Add<fw::Label>(window, "NameLabel", {10, 10, 100, 20}, "Shortcut name:");
    // The accessible name checked below comes from this tie; the field itself has only its text.
    label->setBuddy(field);
    auto password = fw::Add<fw::TextField>(window, "Secret", {120, 40, 160, 22});
    password->setPassword(true);
    window->Open();
    window->Show();
    field->setText("Untitled");
    password->setText("hunter2");
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(field->NativeWidget());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::EditableText);
    EXPECT_EQ(read->text(QAccessible::Name).toStdString(), "Shortcut name:");
    EXPECT_EQ(read->text(QAccessible::Value).toStdString(), "Untitled");
    EXPECT_TRUE(read->state().editable);
    QAccessibleTextInterface* text = read->textInterface();
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->characterCount(), 8);
    // The runs as a reader walks them, each from the end of the one before.
    std::string line;
    // There is no step in the loop header, because each pass jumps to the end of the run it read.
    // The assertion that the end lies beyond the offset also keeps an empty run from looping for
    // ever.
    for (int offset = 0; offset < text->characterCount();) {
        int start = -1, end = -1;
        text->attributes(offset, &start, &end);
        ASSERT_LE(start, offset);
        ASSERT_GT(end, offset) << "an empty run at " << offset;
        // A run may begin before the offset that was asked for, so reading starts at the later of
        // the two and no character is added twice.
        line += text->text(std::max(start, offset), end).toStdString();
        offset = end;
    }
    EXPECT_EQ(line, "Untitled");
    int start = -1, end = -1;
    EXPECT_EQ(text->textAtOffset(3, QAccessible::WordBoundary, &start, &end).toStdString(), "Untitled");
    // The characters' places run left to right and lead back to them.
    QRect previous;
    for (int offset = 0; offset < 8; ++offset) {
        const QRect box = text->characterRect(offset);
        ASSERT_FALSE(box.isEmpty()) << offset;
        if (offset > 0) {
            EXPECT_GT(box.left(), previous.left()) << offset;
        }
        // A third of the way across lies in the character's left half, so a lookup that rounds to
        // the nearest gap between characters still gives this offset and not the next.
        EXPECT_EQ(text->offsetAtPoint(box.topLeft() + QPoint(box.width() / 3, box.height() / 2)), offset);
        previous = box;
    }
    // Caret and selection, both ways.
    text->setSelection(0, 2, 5);
    EXPECT_EQ(static_cast<QLineEdit*>(field->NativeWidget())->selectedText().toStdString(), "tit");
    text->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(2, 5));
    text->setCursorPosition(4);
    EXPECT_EQ(text->cursorPosition(), 4);
    QAccessibleEditableTextInterface* editable = read->editableTextInterface();
    ASSERT_NE(editable, nullptr);
    // Replaces characters 0 and 1, "Un", and the control's own Text() must show the edit made from
    // outside.
    editable->replaceText(0, 2, "En");
    EXPECT_EQ(field->Text(), "Entitled");

    QAccessibleInterface* secret = QAccessible::queryAccessibleInterface(password->NativeWidget());
    ASSERT_NE(secret, nullptr);
    EXPECT_TRUE(secret->state().passwordEdit);
    // Only the real password is ruled out here, so a masked value would pass as well as an empty
    // one.
    EXPECT_EQ(secret->text(QAccessible::Value).toStdString().find("hunter2"), std::string::npos);
    QAccessibleTextInterface* hidden = secret->textInterface();
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->characterCount(), 0);
    // 7 is the length of the password, so this asks for the whole of it even though the interface
    // reports no characters.
    EXPECT_TRUE(hidden->text(0, 7).isEmpty());
    EXPECT_TRUE(hidden->textAtOffset(2, QAccessible::WordBoundary, &start, &end).isEmpty());

    const QAccessible::Id id = QAccessible::uniqueId(read);
    window->Close();
    testing_support::Interrogate(QAccessible::accessibleInterface(id));
    EXPECT_EQ(failed.count(), 0);
}


// Return presses the focused push button (the window's default button only
// when no button has the keyboard), as in the desktop's dialogs; Ctrl+Tab
// and Ctrl+Shift+Tab move on from a control that takes Tab itself.
TEST_F(ControlsTest, ReturnPressesTheFocusedButtonAndCtrlTabLeavesAControlThatTakesTab) {
    std::vector<std::string> pressed;
    auto before = fw::Add<fw::PushButton>(window, "Before", {10, 10, 80, 22}, "Before");
    // A canvas that takes Tab for itself, as a grid moves between its cells.
    auto taking = fw::Add<fw::Canvas>(window, "Taking", {10, 40, 200, 60});
    taking->setTabStop(true);
    int tabsTaken = 0;
    // Returning true marks the key as taken, and false passes it on. Return therefore gets past
    // the canvas to the window's default button, while a plain Tab is kept and counted.
    taking->OnKeyDown = [&tabsTaken](fw::Control&, const std::string& key) {
        if (key != "\t") return false;
        ++tabsTaken;
        return true;
    };
    auto other = fw::Add<fw::PushButton>(window, "Other", {10, 110, 80, 22}, "Other");
    auto ok = fw::Add<fw::PushButton>(window, "OK", {100, 110, 80, 22}, "OK");
    ok->setDefault(true);
    for (const auto& button : {before, other, ok})
        button->OnAction = [&pressed](fw::PushButton& b) { pressed.push_back(b.Caption()); };
    // The canvas is offered the Tab key only as a control that accepts tabs; otherwise Tab would
    // move the focus on before OnKeyDown could count it.
    taking->setAcceptTabs(true);
    window->Open();
    testing_support::Activate(window->NativeWidget());
    other->SetFocus();
    // OK is the default button, but Other has the focus and must win.
    testing_support::Key(QApplication::focusWidget(), Qt::Key_Return, Qt::NoModifier, "\r");
    before->SetFocus();
    // Enter on the keypad has a key code of its own and must press the focused button just as
    // Return does.
    testing_support::Key(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier, "\r");
    taking->SetFocus();
    // No button has the focus here, so this press goes to the default button and logs OK.
    testing_support::Key(QApplication::focusWidget(), Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(pressed, (std::vector<std::string>{"Other", "Before", "OK"}));

    taking->SetFocus();
    testing_support::Key(QApplication::focusWidget(), Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_TRUE(taking->HasFocus()) << "Tab is the canvas's";
    EXPECT_EQ(tabsTaken, 1);
    // The controls were placed as Before, Taking, Other, OK, so moving on from the canvas reaches
    // Other and moving back reaches Before.
    testing_support::Key(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier, "\t");
    EXPECT_TRUE(other->HasFocus()) << "Ctrl+Tab did not move on";
    taking->SetFocus();
    // Qt reports Tab with Shift held as the separate key Backtab, so the test sends that and not
    // Key_Tab.
    testing_support::Key(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(before->HasFocus()) << "Ctrl+Shift+Tab did not move back";
}


// A window is a frame to a screen reader, and one that stands over another
// or waits for an answer a dialog, named by its title.
TEST_F(ControlsTest, WindowsAreFramesAndDialogsNamedByTheirTitles) {
    using Frame = fw::Window::Frame;
    struct Case {
        Frame frame;
        QAccessible::Role role;
    };
    // Floating keeps the plain window role along with Document; the sheet and the two modal frames
    // are the ones that must read as dialogs.
    for (const Case& c : {Case{Frame::Document, QAccessible::Window}, Case{Frame::Sheet, QAccessible::Dialog},
                          Case{Frame::ModalDialog, QAccessible::Dialog}, Case{Frame::MovableModal, QAccessible::Dialog},
                          Case{Frame::Floating, QAccessible::Window}}) {
        auto shown = std::make_shared<fw::Window>(c.frame, 200, 100);
        shown->setTitle("Editing web");
        shown->Open();
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(shown->NativeWidget());
        ASSERT_NE(iface, nullptr);
        // The frame's number is printed on failure, since this loop has no trace to tell the cases
        // apart.
        EXPECT_EQ(iface->role(), c.role) << static_cast<int>(c.frame);
        EXPECT_EQ(iface->text(QAccessible::Name).toStdString(), "Editing web");
        shown->Close();
    }
}

}  // namespace
