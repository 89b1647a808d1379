/*
 * Exercises a calendar popup that is opened, looked up and cancelled through static functions and
 * answers through a callback. Time is virtual, so the 300 ms close delay and the one-second wait
 * for typed digits pass only when a test moves the clock. A key or click that answers reports the
 * date and arms the close; the picker stays current until the delay has run, and its closing then
 * reports once more with a null date. Cancel closes at once, but its dismissal waits for the
 * scheduler. Tests therefore check the answers before and after moving the clock, and keep
 * whatever a callback captures alive until that last report.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QTableView>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/Testing.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Canvas.h"
#include "common/FrameworkTesting.h"
#include "platform/core/Scheduler.h"
#include "platform/widgets/Window.h"
#include "support/DatePicker.h"

namespace {

using DateRef = ZarvoDatePicker::DateRef;

// One answer of a picker: whose callback, the parent it got, the date object
// (null for a dismissal) and its value at the time.
struct Answer {
    std::string picker;
    fw::Control* parent = nullptr;
    // Like `parent`, a plain pointer that owns nothing; tests use it to tell whether the very same
    // object came back.
    fw::Date* object = nullptr;
    // Taken as text during the call, because the date object is shared with the caller and can
    // change later.
    std::string value;
};

class DatePickerTest : public testing_support::FrameworkTest {
protected:
    void SetUp() override {
        window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 400, 300);
        grid = fw::Add<fw::Canvas>(window, "Grid", {20, 20, 300, 200});
        window->Open();
        // With the window at 100, the anchor that Open uses lies about 100 + 20 + 100 = 220 pixels
        // from the screen's left edge, which leaves a popup centred on it room on that side.
        window->setLeft(100);
        window->setTop(100);
    }
    // The current picker is static state, so one left open would still be there in the next test.
    // The loop stops after ten rounds so that a picker that stays current cannot hang the run.
    void TearDown() override {
        // Close every picker a test left open, and let their closes run.
        for (int i = 0; i < 10 && ZarvoDatePicker::CurrentPicker() != nullptr; ++i) ZarvoDatePicker::Cancel();
        // Far beyond both the 300 ms close and the one-second digit wait, so neither is still
        // pending when the window goes.
        clock.AdvanceMs(5000);
        FrameworkTest::TearDown();
        // Qt deletes some widgets only when its deferred deletions are processed; doing it here
        // keeps them out of the next test.
        testing_support::FlushDeletes();
    }

    // A callback that records each answer under `name`.
    ZarvoDatePicker::DateSelectedDelegate Recorder(const std::string& name) {
        // The name is copied because the callback outlives this call. `this` stays valid because
        // TearDown runs the last reports before the fixture is destroyed.
        return [this, name](const std::shared_ptr<fw::Control>& parent, const DateRef& date) {
            answers.push_back({name, parent.get(), date.get(), date != nullptr ? date->SQLDateTime() : "none"});
        };
    }

    // Opens a picker on the grid showing `date` and returns it.
    std::shared_ptr<ZarvoDatePicker> Open(const DateRef& date, const std::string& name = "picker",
                                          const DateRef& earliest = nullptr, const DateRef& latest = nullptr) {
        // 100 and 50 are the anchor point inside the grid; the popup hangs below it.
        ZarvoDatePicker::SelectDate(date, Recorder(name), grid, 100, 50, 1, 20, earliest, latest, false);
        // Null when no picker was opened. The pointer returned keeps the picker object alive after
        // it closes, which lets tests inspect or press a closed one.
        return ZarvoDatePicker::CurrentPicker();
    }

    // Presses a key where the open popup has its keyboard focus.
    static void Press(const std::shared_ptr<ZarvoDatePicker>& picker, int key, const QString& text = {}) {
        // The keyboard focus sits in a child of the calendar, and a key sent to the outer widget
        // would not travel down to it. The calendar itself is the fallback when no child has the
        // focus.
        QWidget* target = picker->NativeCalendar()->focusWidget();
        if (target == nullptr) target = picker->NativeCalendar();
        testing_support::Key(target, key, Qt::NoModifier, text);
    }
    static void Type(const std::shared_ptr<ZarvoDatePicker>& picker, const std::string& digits) {
        // Qt numbers its digit keys in sequence, so '3' - '0' = 3 steps from Key_0 lead to Key_3.
        // The character is sent along as the key's text.
        for (char c : digits) Press(picker, Qt::Key_0 + (c - '0'), QString(QChar(c)));
    }

    // Clicks day `day` of the month the calendar shows, as the mouse does.
    static void ClickDay(const std::shared_ptr<ZarvoDatePicker>& picker, int day) {
        // QCalendarWidget draws its days in an inner table view, found here by its type. The
        // ASSERT and FAIL macros return from the function, so it has to be void.
        auto* view = picker->NativeCalendar()->findChild<QTableView*>();
        ASSERT_NE(view, nullptr);
        QAbstractItemModel* model = view->model();
        // The table also shows days of the neighbouring months. The first 1 opens the month shown
        // and a second 1 ends it: with March 2019 on view, a 28 that comes before the first 1 is
        // February's and must not be clicked.
        bool inMonth = false;
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex index = model->index(row, column);
                bool number = false;
                const int shown = model->data(index).toInt(&number);
                if (!number) continue;  // the weekday names
                if (shown == 1) {
                    if (inMonth) FAIL() << "day " << day << " not in the month shown";
                    inMonth = true;
                }
                if (inMonth && shown == day) {
                    // visualRect gives viewport coordinates, so the mouse events go to the
                    // viewport and not to the view around it.
                    const QPoint p = view->visualRect(index).center();
                    testing_support::Press(view->viewport(), p);
                    testing_support::Release(view->viewport(), p);
                    return;
                }
            }
        }
        FAIL() << "day " << day << " not found";
    }

    static std::string Shown(const std::shared_ptr<ZarvoDatePicker>& picker) {
        return picker->SelectedDate()->SQLDateTime();
    }

    // Members are destroyed in reverse order, so the clock, declared first, outlives the window
    // and the pickers' parent.
    fw::ScopedVirtualScheduler clock;
    // Errors from callbacks end up here, where a test can read their place and class, or check
    // that there were none.
    testing_support::RecordingErrorSink sink;
    std::shared_ptr<fw::Window> window;
    std::shared_ptr<fw::Canvas> grid;
    std::vector<Answer> answers;
};

// Flattens each answer to a line such as "first none", so a test can compare the whole sequence at
// once, including the absence of further answers.
std::vector<std::string> Values(const std::vector<Answer>& answers) {
    std::vector<std::string> values;
    for (const auto& a : answers) values.push_back(a.picker + " " + a.value);
    return values;
}

// ------------------------------------------------------------------ keys

struct KeyCase {
    const char* name;
    // Has to be a date that Parse accepts, since the test dereferences the result unchecked.
    const char* start;  // the date the picker opens with
    std::vector<int> keys;
    const char* shown;  // the date shown afterwards
};

std::ostream& operator<<(std::ostream& out, const KeyCase& c) { return out << c.name; }

class DatePickerKeys : public DatePickerTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(DatePickerKeys, KeysMoveTheDateShownWithoutAnswering) {
    const KeyCase& c = GetParam();
    auto picker = Open(std::make_shared<fw::Date>(*fw::Date::Parse(c.start)));
    ASSERT_NE(picker, nullptr);
    for (int key : c.keys) {
        const bool digit = key >= Qt::Key_0 && key <= Qt::Key_9;
        // Digits and the letter carry text as real key presses do; arrows and Tab carry none.
        Press(picker, key, digit ? QString(QChar('0' + (key - Qt::Key_0))) : key == Qt::Key_A ? "a" : QString());
    }
    EXPECT_EQ(Shown(picker), c.shown);
    EXPECT_TRUE(answers.empty());
    // Two seconds exceed the close delay and the digit wait, so a close wrongly armed by one of
    // these keys would show up here.
    clock.AdvanceMs(2000);
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(picker->NativePopup()->isVisible()) << "only an answer closes the picker";
}

// Left and Right move by a day, Up and Down by a week: 10 + 1 + 1 - 7 = 5. Typed digits fill
// month, day and year in turn, each part applied once complete, so 1 2 2 5 2 0 1 9 gives 25
// December 2019. A part out of range is skipped while earlier ones stay: 0 2 3 2 sets February and
// leaves the day at 10. Changing 31 January to February gives the 28th. The time of day is kept.
INSTANTIATE_TEST_SUITE_P(
    Table, DatePickerKeys,
    ::testing::Values(
        KeyCase{"RightRightUpIsFiveDaysEarlier", "2019-03-10 12:34:56", {Qt::Key_Right, Qt::Key_Right, Qt::Key_Up},
                "2019-03-05 12:34:56"},
        KeyCase{"LeftAndDown", "2019-03-10 12:34:56", {Qt::Key_Left, Qt::Key_Down, Qt::Key_Down},
                "2019-03-23 12:34:56"},
        KeyCase{"TwoDigitsSetTheMonth", "2019-05-10 08:00:00", {Qt::Key_1, Qt::Key_2}, "2019-12-10 08:00:00"},
        KeyCase{"MonthThirteenIsIgnored", "2019-05-10 08:00:00", {Qt::Key_1, Qt::Key_3}, "2019-05-10 08:00:00"},
        KeyCase{"DayThirtyTwoIsIgnored", "2019-05-10 08:00:00", {Qt::Key_0, Qt::Key_2, Qt::Key_3, Qt::Key_2},
                "2019-02-10 08:00:00"},
        KeyCase{"EightDigitsSetMonthDayAndYear", "2020-05-10 08:00:00",
                {Qt::Key_1, Qt::Key_2, Qt::Key_2, Qt::Key_5, Qt::Key_2, Qt::Key_0, Qt::Key_1, Qt::Key_9},
                "2019-12-25 08:00:00"},
        KeyCase{"ADayBeyondTheMonthBecomesItsLast", "2019-01-31 08:00:00", {Qt::Key_0, Qt::Key_2},
                "2019-02-28 08:00:00"},
        KeyCase{"DigitsAfterTheEighthChangeNothing", "2020-05-10 08:00:00",
                {Qt::Key_0, Qt::Key_1, Qt::Key_0, Qt::Key_2, Qt::Key_2, Qt::Key_0, Qt::Key_0, Qt::Key_0, Qt::Key_1,
                 Qt::Key_1},
                "2000-01-02 08:00:00"},
        KeyCase{"ALetterKeepsTheDigits", "2019-05-10 08:00:00", {Qt::Key_1, Qt::Key_A, Qt::Key_1},
                "2019-11-10 08:00:00"},
        KeyCase{"TabDoesNothing", "2019-05-10 08:00:00", {Qt::Key_Tab}, "2019-05-10 08:00:00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DatePickerTest, ThePauseAfterTheLastKeyForgetsTheTypedDigits) {
    auto picker = Open(std::make_shared<fw::Date>(2019, 5, 10));
    Type(picker, "1");
    // 100 ms short of the limit, so the "1" is still remembered.
    clock.AdvanceMs(900);
    Press(picker, Qt::Key_A, "a");  // restarts the wait
    clock.AdvanceMs(900);
    // By now 1,800 ms have passed since the "1", but only 900 since the letter, so the digits
    // still join to month 12.
    Type(picker, "2");
    EXPECT_EQ(Shown(picker), "2019-12-10 00:00:00");
    clock.AdvanceMs(1000);
    // After a full second the typed digits are gone and "03" is read as a month. Had they been
    // kept, 1 2 0 3 would have meant 3 December.
    Type(picker, "03");
    EXPECT_EQ(Shown(picker), "2019-03-10 00:00:00");
}

TEST_F(DatePickerTest, ReturnReportsTheDateAndThePopupClosesLater) {
    auto date = std::make_shared<fw::Date>(2019, 3, 3, 9, 30, 15.75);
    auto picker = Open(date);
    Press(picker, Qt::Key_Return, "\r");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].object, date.get()) << "the caller's own date object";
    EXPECT_EQ(answers[0].parent, grid.get());
    EXPECT_EQ(answers[0].value, "2019-03-03 09:30:15") << "whole seconds pass";
    EXPECT_EQ(ZarvoDatePicker::CurrentPicker(), picker);
    // 299 ms and then one more pin the delay to exactly 300. Until then the picker is visible and
    // current although it has already answered.
    clock.AdvanceMs(299);
    EXPECT_TRUE(picker->NativePopup()->isVisible());
    clock.AdvanceMs(1);
    EXPECT_FALSE(picker->NativePopup()->isVisible());
    EXPECT_EQ(ZarvoDatePicker::CurrentPicker(), nullptr);
    // The popup's closing reports once more, as a dismissal.
    EXPECT_EQ(Values(answers), (std::vector<std::string>{"picker 2019-03-03 09:30:15", "picker none"}));
}

TEST_F(DatePickerTest, SelectionKeysAndEscapeAnswer) {
    struct Case {
        int key;
        QString text;
        const char* answer;
    };
    // Return has its own test above. Enter and Space report the date, Escape reports null, and all
    // three close after the same delay.
    for (const Case& c : {Case{Qt::Key_Enter, "\x03", "2019-03-03 00:00:00"},
                          Case{Qt::Key_Space, " ", "2019-03-03 00:00:00"}, Case{Qt::Key_Escape, "\x1b", "none"}}) {
        // The previous round's close added its own dismissal, which would spoil the count of one
        // below.
        answers.clear();
        auto picker = Open(std::make_shared<fw::Date>(2019, 3, 3));
        Press(picker, c.key, c.text);
        ASSERT_EQ(answers.size(), 1u) << c.text.toStdString();
        EXPECT_EQ(answers[0].value, c.answer);
        EXPECT_TRUE(picker->NativePopup()->isVisible());
        clock.AdvanceMs(300);
        EXPECT_FALSE(picker->NativePopup()->isVisible());
    }
}

// ------------------------------------------------------------------ clicks

TEST_F(DatePickerTest, AClickOnADayReportsItInTheCallersDate) {
    auto date = std::make_shared<fw::Date>(2019, 3, 10, 12, 34, 56);
    auto picker = Open(date);
    ClickDay(picker, 20);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].object, date.get());
    // The answer is written into the object the caller passed in, so a caller that still needs the
    // old date has to pass a copy.
    EXPECT_EQ(date->SQLDateTime(), "2019-03-20 12:34:56") << "the day clicked, the time of day kept";
    clock.AdvanceMs(300);
    EXPECT_EQ(ZarvoDatePicker::CurrentPicker(), nullptr);
}

TEST_F(DatePickerTest, WithoutADateItShowsNowAndEachReadingIsANewDate) {
    // The picker reads the time somewhere between these two calls. It shows whole seconds, so the
    // lower bound is rounded down as well: opened at 10.7, it may show 10.
    const fw::Date before = fw::Date::Now();
    auto picker = Open(nullptr);
    const fw::Date after = fw::Date::Now();
    DateRef first = picker->SelectedDate();
    DateRef second = picker->SelectedDate();
    ASSERT_NE(first, nullptr);
    // Two different objects with equal values: with no caller's date to write to, each reading
    // makes its own.
    EXPECT_NE(first, second);
    EXPECT_EQ(*first, *second);
    EXPECT_GE(first->TotalSeconds(), std::floor(before.TotalSeconds()));
    EXPECT_LE(first->TotalSeconds(), after.TotalSeconds());
    Press(picker, Qt::Key_Return, "\r");
    ASSERT_EQ(answers.size(), 1u);
    // A picker opened with a null date still answers with a real one, so in the callback null
    // means only a dismissal.
    EXPECT_NE(answers[0].object, nullptr);
}

TEST_F(DatePickerTest, TheEarliestAndLatestDatesBoundTheCalendar) {
    auto picker = Open(std::make_shared<fw::Date>(2019, 3, 10), "picker", std::make_shared<fw::Date>(2019, 3, 5),
                       std::make_shared<fw::Date>(2019, 3, 20));
    EXPECT_EQ(picker->NativeCalendar()->minimumDate(), QDate(2019, 3, 5));
    EXPECT_EQ(picker->NativeCalendar()->maximumDate(), QDate(2019, 3, 20));
    // A week back from the 10th would be the 3rd, so the date stops at the lower bound, the 5th.
    // Two weeks on from there is the 19th, and the next step, to the 26th, stops at the 20th.
    Press(picker, Qt::Key_Up);
    EXPECT_EQ(Shown(picker), "2019-03-05 00:00:00");
    Press(picker, Qt::Key_Down);
    Press(picker, Qt::Key_Down);
    EXPECT_EQ(Shown(picker), "2019-03-19 00:00:00");
    Press(picker, Qt::Key_Down);
    EXPECT_EQ(Shown(picker), "2019-03-20 00:00:00");

    // Opening another picker does not close this one, so it is cancelled first.
    ZarvoDatePicker::Cancel();
    auto open = Open(std::make_shared<fw::Date>(1850, 7, 4));
    EXPECT_EQ(Shown(open), "1850-07-04 00:00:00") << "no bounds given, none applied";
}

TEST_F(DatePickerTest, ThePopupHangsBelowTheAnchorPoint) {
    auto picker = Open(std::make_shared<fw::Date>(2019, 3, 10));
    // Popups are placed in screen coordinates, so the grid's point is converted before comparing.
    const QPoint anchor = grid->NativeWidget()->mapToGlobal(QPoint(100, 50));
    const QRect popup = picker->NativePopup()->frameGeometry();
    EXPECT_EQ(popup.top(), anchor.y());
    // The centre of a popup of even width falls between two pixels, hence the tolerance of one.
    EXPECT_NEAR(popup.center().x(), anchor.x(), 1);
    EXPECT_TRUE(picker->NativePopup()->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), picker->NativePopup());
}

// ------------------------------------------------------------------ closing

TEST_F(DatePickerTest, CancelClosesAtOnceAndThePopupReportsTheDismissal) {
    ZarvoDatePicker::Cancel();  // none open: nothing happens
    EXPECT_TRUE(answers.empty());
    auto picker = Open(std::make_shared<fw::Date>(2019, 3, 10));
    ZarvoDatePicker::Cancel();
    EXPECT_EQ(ZarvoDatePicker::CurrentPicker(), nullptr);
    EXPECT_FALSE(picker->NativePopup()->isVisible());
    EXPECT_TRUE(answers.empty()) << "Cancel itself reports nothing";
    // The local pointer keeps the closed picker alive, so the key reaches its widget but must not
    // lead to an answer.
    Press(picker, Qt::Key_Return, "\r");  // closed: its keys reach nobody
    EXPECT_TRUE(answers.empty());
    // Runs what is due without moving the clock: the dismissal waits for the scheduler, not for
    // the 300 ms.
    clock.RunDue();
    EXPECT_EQ(Values(answers), (std::vector<std::string>{"picker none"}));
    // Unregistered: its keys and clicks reach nobody.
    Press(picker, Qt::Key_Return, "\r");
    clock.AdvanceMs(1000);
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(DatePickerTest, AHandlerThatCancelsIsNotEnteredAgainAndHearsOneDismissal) {
    // As the grid does: its date handler takes the answer and cancels the picker.
    int depth = 0;
    int deepest = 0;
    ZarvoDatePicker::SelectDate(
        std::make_shared<fw::Date>(2019, 3, 10),
        [&](const std::shared_ptr<fw::Control>& parent, const DateRef& date) {
            // Counts how deeply the handler is nested. If Cancel reported its dismissal directly,
            // the handler would be running twice at once and `deepest` would reach 2.
            ++depth;
            deepest = std::max(deepest, depth);
            answers.push_back({"grid", parent.get(), date.get(), date != nullptr ? date->SQLDateTime() : "none"});
            ZarvoDatePicker::Cancel();
            --depth;
        },
        grid, 10, 10, 1, 20, nullptr, nullptr, false);
    auto picker = ZarvoDatePicker::CurrentPicker();
    Press(picker, Qt::Key_Return, "\r");
    EXPECT_EQ(Values(answers), (std::vector<std::string>{"grid 2019-03-10 00:00:00"}));
    EXPECT_FALSE(picker->NativePopup()->isVisible());
    // Lets the queued dismissal run while the counters, captured by reference, still exist; it
    // also covers the close delay of the key that answered.
    clock.AdvanceMs(1000);
    EXPECT_EQ(deepest, 1) << "the handler was entered from inside its own Cancel";
    EXPECT_EQ(Values(answers), (std::vector<std::string>{"grid 2019-03-10 00:00:00", "grid none"}));
    EXPECT_EQ(ZarvoDatePicker::CurrentPicker(), nullptr);
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(DatePickerTest, CancelAfterTheUserClosedThePopupAddsNoAnswer) {
    auto picker = Open(std::make_shared<fw::Date>(2019, 3, 10));
    picker->NativePopup()->close();  // a click outside: reported at once
    // The popup has already reported its closing, so this Cancel must not queue a second
    // dismissal.
    ZarvoDatePicker::Cancel();
    clock.AdvanceMs(1000);
    EXPECT_EQ(Values(answers), (std::vector<std::string>{"picker none"}));
    EXPECT_EQ(ZarvoDatePicker::CurrentPicker(), nullptr);
}

TEST_F(DatePickerTest, AClickOutsideClosesThePopupAsADismissal) {
    auto picker = Open(std::make_shared<fw::Date>(2019, 3, 10));
    picker->NativePopup()->close();  // what Qt does when the user clicks elsewhere
    EXPECT_EQ(Values(answers), (std::vector<std::string>{"picker none"}));
    // A popup closed by the user is gone from the screen at once, yet its picker stays current
    // until the delay has passed.
    EXPECT_EQ(ZarvoDatePicker::CurrentPicker(), picker);
    clock.AdvanceMs(300);
    EXPECT_EQ(ZarvoDatePicker::CurrentPicker(), nullptr);
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(DatePickerTest, APickerOpenedWithinTheCloseDelayStaysCurrentAndRegistered) {
    auto first = Open(std::make_shared<fw::Date>(2019, 3, 10), "first");
    Press(first, Qt::Key_Return, "\r");  // answers; closes 300 ms later
    std::weak_ptr<ZarvoDatePicker> firstAlive = first;
    // Dropped so that only the picker's own machinery can keep it alive; otherwise the check on
    // the weak pointer would fail because of this variable.
    first.reset();
    clock.AdvanceMs(100);
    auto second = Open(std::make_shared<fw::Date>(2019, 4, 10), "second");
    // 100 + 200 ms make the first picker's 300, while the second has been open for only 200 and
    // has given no answer.
    clock.AdvanceMs(200);  // the first one closes
    EXPECT_EQ(Values(answers), (std::vector<std::string>{"first 2019-03-10 00:00:00", "first none"}));
    EXPECT_TRUE(firstAlive.expired()) << "closed and let go";
    EXPECT_EQ(ZarvoDatePicker::CurrentPicker(), second) << "the first picker's close leaves the current one";
    EXPECT_TRUE(second->NativePopup()->isVisible());
    // The second one is still registered: its clicks and its closing report.
    ClickDay(second, 12);
    EXPECT_EQ(answers.back().picker + " " + answers.back().value, "second 2019-04-12 00:00:00");
    ZarvoDatePicker::Cancel();
    clock.RunDue();
    EXPECT_EQ(answers.back().picker + " " + answers.back().value, "second none");
    EXPECT_EQ(ZarvoDatePicker::CurrentPicker(), nullptr);
}

TEST_F(DatePickerTest, AnOpenPickerIsNotClosedByTheNextOne) {
    auto first = Open(std::make_shared<fw::Date>(2019, 3, 10), "first");
    auto second = Open(std::make_shared<fw::Date>(2019, 4, 10), "second");
    EXPECT_EQ(ZarvoDatePicker::CurrentPicker(), second);
    EXPECT_TRUE(answers.empty());
    // Called on the first picker directly, since the second popup is now the one on top.
    first->HandleKeyDown("\r");
    EXPECT_EQ(Values(answers), (std::vector<std::string>{"first 2019-03-10 00:00:00"}));
    // Does the delayed close without the clock. It may clear the current picker only if that is
    // this one, or the second would be lost.
    first->SelectionCloseTimer_action();
    EXPECT_EQ(ZarvoDatePicker::CurrentPicker(), second);
}

// ------------------------------------------------------------------ parent

TEST_F(DatePickerTest, AGoneParentGetsNoAnswerButThePickerStillCloses) {
    auto picker = Open(std::make_shared<fw::Date>(2019, 3, 10));
    EXPECT_EQ(picker->Parent(), grid);
    grid->Close();
    // The fixture still holds the grid, so its object exists; a closed parent counts as gone,
    // whoever still owns it.
    EXPECT_EQ(picker->Parent(), nullptr);
    // The answer is dropped, but the close must still be armed, or the picker would stay current
    // for good.
    picker->HandleKeyDown("\r");
    EXPECT_TRUE(answers.empty());
    clock.AdvanceMs(300);
    EXPECT_EQ(ZarvoDatePicker::CurrentPicker(), nullptr);
    // Opening on a closed control does nothing.
    ZarvoDatePicker::SelectDate(std::make_shared<fw::Date>(), Recorder("late"), grid, 0, 0, 1, 1, nullptr, nullptr,
                                false);
    EXPECT_EQ(ZarvoDatePicker::CurrentPicker(), nullptr);
    // Without a parent no picker is made, and the callback is not called.
    ZarvoDatePicker::SelectDate(nullptr, Recorder("none"), nullptr, 0, 0, 1, 1, nullptr, nullptr, false);
    EXPECT_EQ(ZarvoDatePicker::CurrentPicker(), nullptr);
}

TEST_F(DatePickerTest, ClosingTheParentsWindowTakesThePopupAlong) {
    auto date = std::make_shared<fw::Date>(2019, 3, 10);
    auto picker = Open(date);
    window->Close();
    // The native popup goes with the window once Qt's deferred deletions run; the picker then
    // returns null for it instead of a stale pointer.
    testing_support::FlushDeletes();
    EXPECT_EQ(picker->NativePopup(), nullptr);
    EXPECT_TRUE(answers.empty()) << "the parent is closed";
    // Has to work without a popup too, since the picker object outlives its widgets and is still
    // current.
    ZarvoDatePicker::Cancel();
    EXPECT_EQ(ZarvoDatePicker::CurrentPicker(), nullptr);
    EXPECT_EQ(picker->SelectedDate(), date);
    EXPECT_EQ(date->SQLDate(), "2019-03-10") << "without a calendar the date keeps its value";
}

TEST_F(DatePickerTest, AFailingCallbackGoesToTheErrorSinkAndLeavesThePickerOpen) {
    bool fail = true;
    ZarvoDatePicker::SelectDate(
        std::make_shared<fw::Date>(2019, 3, 10),
        [&](const std::shared_ptr<fw::Control>&, const DateRef&) {
            // Fails on purpose as long as `fail` is set, in place of an owner that refuses the
            // date.
            if (fail) throw fw::InvalidArgumentException("refused");
        },
        grid, 10, 10, 1, 20, nullptr, nullptr, false);
    auto picker = ZarvoDatePicker::CurrentPicker();
    // The key arrives through Qt's event handling, which exceptions must not cross, so the failure
    // is caught there and reported under the name of the handler.
    Press(picker, Qt::Key_Return, "\r");
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].location, "ZarvoDatePicker.HandleKeyDown");
    EXPECT_EQ(sink.reports[0].className, "InvalidArgumentException");
    // The exception leaves the handler before the close is armed, so the user can try again
    // however long it takes.
    clock.AdvanceMs(1000);
    EXPECT_TRUE(picker->NativePopup()->isVisible()) << "the close was not armed";
    EXPECT_THROW(picker->HandleKeyDown("\x1b"), fw::InvalidArgumentException) << "a direct caller gets the failure";
    // Switched off before Cancel, because the dismissal calls the same callback and would
    // otherwise add a second report.
    fail = false;
    // The dismissal comes after Cancel returns: let it run while `fail` lives.
    ZarvoDatePicker::Cancel();
    clock.RunDue();
    // Still one: the direct call threw to its caller instead of reporting, and the dismissal went
    // through.
    EXPECT_EQ(sink.reports.size(), 1u);
}

}  // namespace
