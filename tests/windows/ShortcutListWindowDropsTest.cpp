// Files dragged onto the sessions window: the drop look while the drag is
// over it, the list of "File Drop" sessions, and the launches half a second
// after a drop. The drags are delivered to the window's system window as the
// platform delivers them, so the window's, the controls' and the grid's own
// drag handling all take part.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/FrameworkTesting.h"
#include "common/Testing.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Drag.h"
#include "sessions/Globals.h"
#include "sessions/Preferences.h"
#include "sessions/PrefsTesting.h"
#include "windows/DropList.h"
#include "windows/SessionListBox.h"
#include "windows/ShortcutListWindow.h"

namespace {

// The window with its launches recorded instead of sent to the Terminal.
class RecordingDropWindow : public ShortcutListWindow {
public:
    void LaunchSteps(std::vector<TerminalAccess::LaunchStep> steps) override {
        for (const auto& step : steps) {
            if (step.newTab) {
                heard.push_back("tab");
                continue;
            }
            heard.push_back("launch " + std::to_string(step.tabIndex) + " " +
                            Globals::ReadText(step.session, Globals::Keys::SessionLabel) + " | " +
                            Globals::ReadText(step.session, Globals::Keys::FileDropCommand));
        }
    }
    std::vector<std::string> heard;
};

fw::DictionaryRef FileDrop(const std::string& label, const std::string& protocol, const std::string& command) {
    auto record = std::make_shared<fw::Dictionary>();
    record->Set(std::string(Globals::Keys::SessionLabel), label);
    record->Set(std::string(Globals::Keys::Protocol), protocol);
    record->Set(std::string(Globals::Keys::FileDropCommand), command);
    return record;
}

std::unique_ptr<QMimeData> Files(const std::vector<std::string>& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const auto& path : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
    data->setUrls(urls);
    return data;
}

class ShortcutListWindowDropsTest : public testing_support::FrameworkTest {
protected:
    void SetUp() override {
        Preferences::initprefs();
        Globals::sessions = std::make_shared<fw::Dictionary>();
        Globals::groups = std::make_shared<fw::Dictionary>();
        Globals::sessions->Set("1000", FileDrop("Unzip", "File Drop", "unzip -d \"out dir\" [filepath]"));
        Globals::sessions->Set("1001", FileDrop("Archive", "file drop", "tar tf [FilePath]"));
        Globals::sessions->Set("1002", FileDrop("web", "SSH", ""));
        Globals::sessions->Set("1003", FileDrop("Echo", "File Drop", "echo hi"));
        window = ShortcutListWindow::OpenNew<RecordingDropWindow>();
        window->Show();
        ASSERT_NE(Top()->windowHandle(), nullptr);
    }
    void TearDown() override {
        if (window && !window->IsClosed()) window->Close();
        window.reset();
        FrameworkTest::TearDown();
    }

    QWidget* Top() const { return window->NativeWidget(); }
    DropList& drops() const { return dynamic_cast<DropList&>(*window->FileDropList()); }
    // A point of the window's system window: over row `row` of the drop list
    // (below its last row for a large one), or over the title label.
    QPoint OverRow(std::int64_t row) const {
        return drops().NativeWidget()->mapTo(Top(), QPoint(40, static_cast<int>(row * 25 + 12)));
    }
    QPoint OverTitle() const { return window->Label1()->NativeWidget()->mapTo(Top(), QPoint(50, 10)); }

    // What the system sends the window's system window during a drag.
    bool Enter(const QMimeData& data, QPoint at) {
        QDragEnterEvent e(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Top()->windowHandle(), &e);
        return e.isAccepted();
    }
    bool Move(const QMimeData& data, QPoint at) {
        QDragMoveEvent e(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Top()->windowHandle(), &e);
        return e.isAccepted();
    }
    void Drop(const QMimeData& data, QPoint at) {
        QDropEvent e(QPointF(at), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::NoButton,
                     Qt::NoModifier);
        QApplication::sendEvent(Top()->windowHandle(), &e);
    }
    void Leave() {
        QDragLeaveEvent e;
        QApplication::sendEvent(Top()->windowHandle(), &e);
    }
    // Enters over the title, moves twice over row `row` of the drop list
    // and lets go there. As the system does, the release drops only where
    // the last move was taken; elsewhere it ends the drag without a drop.
    void DropOnRow(const QMimeData& data, std::int64_t row) {
        Enter(data, OverTitle());
        Move(data, OverRow(row));
        if (Move(data, OverRow(row) + QPoint(3, 0))) {
            Drop(data, OverRow(row) + QPoint(3, 0));
        } else {
            Leave();
        }
    }

    std::string Look() const {
        return std::string(window->ButtonBar()->Visible() ? "bar " : "") +
               (window->SessionListBox()->Visible() ? "sessions " : "") + (drops().Visible() ? "drops" : "");
    }
    std::vector<std::string> DropLabels() const {
        std::vector<std::string> labels;
        for (std::int64_t r = 0; r < drops().ListCount(); ++r) labels.push_back(drops().Cell(r, 0));
        return labels;
    }

    fw::ScopedVirtualScheduler clock;
    sessions_testing::FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
    std::shared_ptr<RecordingDropWindow> window;
};

TEST_F(ShortcutListWindowDropsTest, TheDropListOpensHiddenBelowTheTitle) {
    EXPECT_EQ(Look(), "bar sessions ");
    EXPECT_EQ(drops().Left(), 0);
    EXPECT_EQ(drops().Top(), 20);
    const fw::Control& control = drops();
    EXPECT_EQ(control.Width(), window->Width());
    EXPECT_EQ(control.Height(), window->Height() - 20);
    // Wider than the least width the buttons' captions give the window.
    const std::int64_t wider = window->MinWidth() + 90;
    window->setWidth(wider);
    window->setHeight(500);
    EXPECT_EQ(control.Width(), wider);
    EXPECT_EQ(control.Height(), 480);
    EXPECT_TRUE(window->DroppedFiles.empty());
    EXPECT_EQ(window->Timer1().Mode(), 0);
}

TEST_F(ShortcutListWindowDropsTest, TextDraggedOverTheWindowChangesNothing) {
    QMimeData text;
    text.setText("/tmp/not-a-file.txt");
    Enter(text, OverRow(0));
    EXPECT_EQ(Look(), "bar sessions ");
    Leave();
    EXPECT_EQ(Look(), "bar sessions ");
}

TEST_F(ShortcutListWindowDropsTest, FilesOverTheWindowShowTheFileDropSessionsAndFollowThePointer) {
    const auto files = Files({"/tmp/a.txt"});
    Enter(*files, OverTitle());
    EXPECT_EQ(Look(), "drops");
    EXPECT_EQ(DropLabels(), (std::vector<std::string>{"Archive", "Echo", "Unzip"}));
    EXPECT_EQ(window->Focus(), window->FileDropList());
    EXPECT_FALSE(Move(*files, OverRow(1))) << "the move that changes the selection is not a drop point yet";
    EXPECT_EQ(drops().ListIndex(), 1);
    EXPECT_TRUE(Move(*files, OverRow(1) + QPoint(3, 0)));
    EXPECT_EQ(drops().ListIndex(), 1);
    Move(*files, OverRow(9));  // below the last row
    EXPECT_EQ(drops().ListIndex(), -1);
    Leave();
    EXPECT_EQ(Look(), "bar sessions ");

    // A label changed since the last drag shows as it is now.
    Globals::sessions->Value(fw::Variant("1003")).AsObject<fw::Dictionary>()->Set(
        std::string(Globals::Keys::SessionLabel), "Banner");
    Enter(*files, OverTitle());
    EXPECT_EQ(DropLabels(), (std::vector<std::string>{"Archive", "Banner", "Unzip"}));
    Leave();
}

TEST_F(ShortcutListWindowDropsTest, AListThatCannotBeFilledLeavesTheNormalLook) {
    const auto files = Files({"/tmp/a.txt"});
    Globals::sessions.reset();
    Enter(*files, OverTitle());
    EXPECT_EQ(Look(), "bar sessions ");
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].location, "ShortcutListWindow.DragEnter");
    Leave();
    EXPECT_EQ(Look(), "bar sessions ");
}

TEST_F(ShortcutListWindowDropsTest, OneFileLaunchesHalfASecondLaterInAWindowOfItsOwn) {
    const std::string path = "/tmp/x y/it's \"a\"\\b.txt";
    const auto files = Files({path});
    DropOnRow(*files, 2);  // Unzip
    EXPECT_EQ(Look(), "bar sessions ");
    EXPECT_EQ(window->DroppedFiles, (std::vector<std::string>{path}));
    EXPECT_EQ(drops().ListIndex(), 2) << "the selection outlives the drop look";
    clock.AdvanceMs(499);
    EXPECT_TRUE(window->heard.empty());
    clock.AdvanceMs(1);
    EXPECT_EQ(window->heard, (std::vector<std::string>{
                                 "launch -1 Unzip [it's \"a\"\\b.txt] | unzip -d \"out dir\" /tmp/x\\ y/it\\'s\\ "
                                 "\\\"a\\\"\\\\b.txt"}));
    EXPECT_EQ(window->Timer1().Mode(), 0);
    // The stored session is untouched.
    const auto stored = Globals::sessions->Value(fw::Variant("1000")).AsObject<fw::Dictionary>();
    EXPECT_EQ(Globals::ReadText(stored, Globals::Keys::SessionLabel), "Unzip");
    EXPECT_EQ(Globals::ReadText(stored, Globals::Keys::FileDropCommand), "unzip -d \"out dir\" [filepath]");
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(ShortcutListWindowDropsTest, SeveralFilesOpenAsTabsOfOneWindow) {
    const auto files = Files({"/tmp/one.txt", "/tmp/two", "/tmp/three.log"});
    DropOnRow(*files, 1);  // Echo: no token, the command as it is
    clock.AdvanceMs(500);
    EXPECT_EQ(window->heard, (std::vector<std::string>{"launch 0 Echo [one.txt] | echo hi", "tab",
                                                       "launch 1 Echo [two] | echo hi", "tab",
                                                       "launch 2 Echo [three.log] | echo hi"}));

    // The token in any letter case; a folder goes by its own name.
    window->heard.clear();
    const auto more = Files({"/tmp/a b/", "/tmp/c"});
    DropOnRow(*more, 0);  // Archive
    clock.AdvanceMs(500);
    EXPECT_EQ(window->heard, (std::vector<std::string>{"launch 0 Archive [a b] | tar tf /tmp/a\\ b/", "tab",
                                                       "launch 1 Archive [c] | tar tf /tmp/c"}));
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(ShortcutListWindowDropsTest, APathNoShellCanCarryIsReportedAndTheOthersStillOpen) {
    const auto files = Files({"/tmp/bad\nname", "/tmp/good"});
    DropOnRow(*files, 0);
    clock.AdvanceMs(500);
    EXPECT_EQ(window->heard, (std::vector<std::string>{"launch -1 Archive [good] | tar tf /tmp/good"}));
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].location, "ShortcutListWindow.Timer1.Action");
}

TEST_F(ShortcutListWindowDropsTest, DropsThatSelectNoSessionLaunchNothing) {
    const auto files = Files({"/tmp/a.txt"});
    // Below the last row.
    DropOnRow(*files, 9);
    EXPECT_EQ(Look(), "bar sessions ");
    EXPECT_TRUE(window->DroppedFiles.empty());
    EXPECT_EQ(window->Timer1().Mode(), 0);
    // A drop that reaches the list with no row selected.
    auto item = std::make_shared<fw::DragItem>();
    item->setFolderItem("/tmp/a.txt");
    drops().setListIndex(-1);
    window->FileDropList_DropObject(item, 0);
    EXPECT_TRUE(window->DroppedFiles.empty());
    EXPECT_EQ(window->Timer1().Mode(), 0);

    // No "File Drop" session at all.
    Globals::sessions->RemoveAll();
    DropOnRow(*files, 0);
    EXPECT_EQ(Look(), "bar sessions ");
    EXPECT_EQ(drops().ListCount(), 0);
    clock.AdvanceMs(1000);
    EXPECT_TRUE(window->heard.empty());
    EXPECT_TRUE(sink.reports.empty());
}

// The normal look comes back however the drag ends: not only when it leaves
// the drop list or is dropped on it.
TEST_F(ShortcutListWindowDropsTest, TheNormalLookComesBackWhenTheDragEndsAnywhere) {
    const auto files = Files({"/tmp/a.txt"});
    struct Case {
        const char* name;
        std::function<void()> end;
    };
    const std::vector<Case> cases = {
        {"leaves the window without reaching the list", [&] { Leave(); }},
        {"dropped on the title", [&] {
             Move(*files, OverTitle());
             Drop(*files, OverTitle());
         }},
        {"leaves the list and then the window", [&] {
             Move(*files, OverRow(0));
             Move(*files, OverTitle());
             Leave();
         }},
    };
    for (const Case& c : cases) {
        Enter(*files, OverTitle());
        ASSERT_EQ(Look(), "drops") << c.name;
        c.end();
        EXPECT_EQ(Look(), "bar sessions ") << c.name;
    }
    clock.AdvanceMs(1000);
    EXPECT_TRUE(window->heard.empty());
}

}  // namespace
