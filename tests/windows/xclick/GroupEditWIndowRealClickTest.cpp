// The group editor's "Tabbed" check boxes under real input, on an X server of
// the test's own (Xvfb), the pointer and keyboard driven through the XTest
// extension: the box is found where it is drawn on the screen and clicked
// there; a click, a slow press and a click on the selected row's box toggle
// it and store the state into the working copy. Skipped, with a message, when no X
// server can be started.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStyleHints>
#include <QImage>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/EventLoop.h"
#include "common/XTestMain.h"
#include "common/x11/PointerScript.h"
#include "common/x11/ScreenPictures.h"
#include "common/x11/XPointer.h"
#include "common/CountingSink.h"
#include "grid/DataView.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Errors.h"
#include "platform/core/Variant.h"
#include "sessions/Globals.h"
#include "sessions/Preferences.h"
#include "sessions/PrefsTesting.h"
#include "windows/GroupEditWIndow.h"

namespace {

std::string skipReason;

using testing_support::WaitFor;

using testing_support::CountingSink;

fw::DictionaryRef Record(std::initializer_list<std::pair<fw::Variant, fw::Variant>> entries) {
    return std::make_shared<fw::Dictionary>(entries);
}

// The pointer, each step waiting until Qt has seen it.
class Input : public xtest::XPointer {
public:
    bool Press(QPoint p) { return testing_support::PressAt(*this, p); }
    bool Release() {
        Button(false);
        const bool up = WaitFor([] { return QApplication::mouseButtons() == Qt::NoButton; }, 3000);
        released_.start();
        return up;
    }
    void Click(QPoint p) {
        EXPECT_TRUE(Press(p)) << "the press never arrived";
        EXPECT_TRUE(Release()) << "the release never arrived";
    }
    // Until the next press cannot make a double click with the last release.
    void AfterDoubleClickTime() {
        if (!released_.isValid()) return;
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        WaitFor([&] { return released_.hasExpired(interval); }, interval + 1000);
    }

private:
    QElapsedTimer released_;
};

bool Shown(QWidget* w) {
    return w != nullptr && w->isVisible() && w->windowHandle() != nullptr && w->windowHandle()->isExposed();
}

class GroupEditWIndowRealClick : public ::testing::Test {
protected:
    void SetUp() override {
        if (!skipReason.empty()) GTEST_SKIP() << skipReason;
        ASSERT_TRUE(input.ok());
        Preferences::initprefs();
        Globals::sessions = std::make_shared<fw::Dictionary>();
        Globals::groups = Record({{"0", Record({{"Label", "Servers"}})},
                                  {"1", Record({{"Label", "Lab"}, {"Tabbed", 1}})}});
        window = GroupEditWIndow::Instance();
        window->setLeft(120);
        window->setTop(100);
        ASSERT_TRUE(WaitFor([&] { return Shown(window->NativeWidget()); }, 5000)) << "the editor was never shown";
        // The first paint: the boxes are drawn.
        ASSERT_TRUE(WaitFor([&] {
            const QImage screen = testing_support::ScreenPicture(input);
            return testing_support::CheckBoxIn(screen, ScreenRect(RowOf("Servers"), GroupEditWIndow::kTabbedColumn))
                .has_value();
        }, 5000)) << "no check box was drawn";
    }
    void TearDown() override {
        if (window != nullptr) window->Close();
    }

    ZarvoDataView::DataView& grid() { return *window->Listbox1(); }
    std::int64_t RowOf(const std::string& label) {
        for (std::int64_t r = 0; r < grid().ListCount(); ++r) {
            if (grid().Cell(r, GroupEditWIndow::kLabelColumn) == label) return r;
        }
        return -1;
    }
    // A cell's rectangle on the screen.
    QRect ScreenRect(std::int64_t row, std::int64_t column) {
        const fw::Rect cell = grid().RectFromCell(row, column);
        const QPoint topLeft =
            grid().NativeWidget()->mapToGlobal(QPoint(static_cast<int>(cell.Left), static_cast<int>(cell.Top)));
        return {topLeft, QSize(static_cast<int>(cell.Width), static_cast<int>(cell.Height))};
    }
    QPoint Box(std::int64_t row) {
        const QImage screen = testing_support::ScreenPicture(input);
        const auto centre = testing_support::CheckBoxIn(screen, ScreenRect(row, GroupEditWIndow::kTabbedColumn));
        if (!centre) {
            testing_support::SaveScreenPicture(screen, "group-editor-no-box.png");
            ADD_FAILURE() << "no check box is drawn in row " << row;
            return {};
        }
        return *centre;
    }
    std::int64_t Stored(const std::string& key) {
        const fw::Variant* value = window->GroupsDictionary->Find(key);
        const fw::DictionaryRef record = value != nullptr ? value->AsObject<fw::Dictionary>() : nullptr;
        return Globals::ReadInteger(record, Globals::Keys::Tabbed).value_or(-1);
    }
    // The state of a row's box once it is `expected`, at most two seconds.
    std::int64_t StateBecomes(std::int64_t row, std::int64_t expected) {
        WaitFor([&] { return grid().CellState(row, GroupEditWIndow::kTabbedColumn) == expected; }, 2000);
        return grid().CellState(row, GroupEditWIndow::kTabbedColumn);
    }

    sessions_testing::FreshPreferences prefs;
    CountingSink sink;
    Input input;
    std::shared_ptr<GroupEditWIndow> window;
};

TEST_F(GroupEditWIndowRealClick, AClickOnTheBoxTogglesItAndStoresTheState) {
    struct Case {
        std::string what;
        std::string label;
        std::string key;
        std::function<void(Input&, QPoint)> act;
        std::int64_t expected;
    };
    const auto click = [](Input& in, QPoint at) { in.Click(at); };
    // Held past the time that makes a press a press-and-hold.
    const auto slowPress = [](Input& in, QPoint at) {
        ASSERT_TRUE(in.Press(at)) << "the press never arrived";
        QElapsedTimer held;
        held.start();
        const int interval = QGuiApplication::styleHints()->mousePressAndHoldInterval();
        WaitFor([&] { return held.hasExpired(interval); }, interval + 1000);
        EXPECT_TRUE(in.Release()) << "the release never arrived";
    };
    const std::vector<Case> cases = {
        {"a click on an unchecked box", "Servers", "0", click, 1},
        {"a second click, later", "Servers", "0", click, 0},
        {"a click on a checked box", "Lab", "1", click, 0},
        {"a slow press", "Lab", "1", slowPress, 1},
    };
    int shot = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int64_t row = RowOf(c.label);
        ASSERT_GE(row, 0);
        // Far enough from the last click that it is no double click.
        input.AfterDoubleClickTime();
        c.act(input, Box(row));
        EXPECT_EQ(StateBecomes(row, c.expected), c.expected);
        EXPECT_EQ(Stored(c.key), c.expected);
        testing_support::WaitForStillScreen(input);
        testing_support::SaveScreen(input, "group-editor-click-" + std::to_string(++shot) + ".png");
    }
    EXPECT_TRUE(sink.reports.empty()) << sink.reports.front();
}

TEST_F(GroupEditWIndowRealClick, TheBoxOfTheSelectedRowTogglesAndEnablesTheBoundsBox) {
    const std::int64_t row = RowOf("Servers");
    // Found before the row is highlighted.
    const QPoint box = Box(row);
    const QRect label = ScreenRect(row, GroupEditWIndow::kLabelColumn);
    input.Click(label.center());
    ASSERT_TRUE(WaitFor([&] { return grid().ListIndex() == row; }, 2000)) << "the row was not selected";
    EXPECT_FALSE(window->GroupBox1()->Enabled());
    input.AfterDoubleClickTime();
    input.Click(box);
    EXPECT_EQ(StateBecomes(row, 1), 1);
    EXPECT_EQ(Stored("0"), 1);
    EXPECT_TRUE(window->GroupBox1()->Enabled());
    testing_support::WaitForStillScreen(input);
    testing_support::SaveScreen(input, "group-editor-selected-row-checked.png");
    EXPECT_TRUE(sink.reports.empty()) << sink.reports.front();
}

}  // namespace

int main(int argc, char** argv) {
    return testing_support::RunTestsOnXServer(argc, argv, skipReason, "the real clicks");
}
