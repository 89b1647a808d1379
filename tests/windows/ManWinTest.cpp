#include <gtest/gtest.h>

#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QFont>
#include <QImage>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/DesktopLook.h"
#include "common/EventLoop.h"
#include "common/Pictures.h"
#include "common/FrameworkTesting.h"
#include "common/Testing.h"
#include "platform/core/Scheduler.h"
#include "platform/widgets/Menu.h"
#include "windows/ManWin.h"
#include "common/Folders.h"

namespace {

namespace fs = std::filesystem;

// A temporary manual folder.
class ManFolder {
public:
    const fs::path& Path() const { return root_; }

    // A small page in roff whose NAME line is "<title> - <summary>".
    void Page(const std::string& file, const std::string& title, const std::string& summary) {
        fs::create_directories((root_ / file).parent_path());
        std::ofstream out(root_ / file);
        out << ".TH " << title << " 1\n.SH NAME\n" << title << " \\- " << summary << "\n.SH DESCRIPTION\n\\fB"
            << title << "\\fR is a page written for a test.\n";
    }
    void File(const std::string& file, const std::string& text = {}) {
        fs::create_directories((root_ / file).parent_path());
        std::ofstream(root_ / file) << text;
    }

private:
    testing_support::TempFolder folder_{"man"};
    fs::path root_ = folder_.Path();
};

std::vector<std::string> Rows(const manwin& window) {
    std::vector<std::string> rows;
    for (std::int64_t r = 0; r < window.manlist()->ListCount(); ++r) rows.push_back(window.manlist()->Cell(r, 0));
    return rows;
}

class ManWinTest : public testing_support::FrameworkTest {
protected:
    void TearDown() override {
        window.reset();
        FrameworkTest::TearDown();
    }

    testing_support::RecordingErrorSink sink;
    ManFolder folder;
    std::shared_ptr<manwin> window;
};

TEST(ManPagesName, IsTheFileNameUpToTheLastSectionMarker) {
    struct Case {
        const char* file;
        std::optional<std::string> name;
    };
    const std::vector<Case> cases = {
        {"ls.1.gz", "ls"},
        {"tar.1.bz2", "tar"},
        {"fpc-3.2.2.1.gz", "fpc-3.2.2"},
        {"perl5.18.1.gz", "perl5.18"},
        {"python3.11.1.gz", "python3.11"},
        {"a.1.b.1.gz", "a.1.b"},
        {"sub/page.1.gz", "sub/page"},
        {"hello.1", "hello"},
        {"two words.1.gz", "two words"},
        {"x;rm -rf $HOME.1.gz", "x;rm -rf $HOME"},
        {"openssl-x509.1ssl.gz", std::nullopt},
        {"ls.8.gz", std::nullopt},
        {".1.gz", std::nullopt},
        {".1", std::nullopt},
        {"sub/.1.gz", std::nullopt},
        {"README", std::nullopt},
        {"pages.1.d/README", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(ManPages::PageName(c.file), c.name);
    }
}

TEST_F(ManWinTest, ListsEachPageOnceInAscendingOrder) {
    folder.File("tar.1.gz");
    folder.File("tar.1.bz2");
    folder.File("ls.1.gz");
    folder.File("Zed.1.gz");
    folder.File("fpc-3.2.2.1.gz");
    folder.File("sub/page.1.gz");
    folder.File("notes.txt");
    fs::create_directories(folder.Path() / "empty.1.d");
    fs::create_symlink("ls.1.gz", folder.Path() / "dir.1.gz");

    const testing_support::DesignedFrames designed;  // the layout's own size
    window = manwin::OpenNew(folder.Path());

    EXPECT_EQ(window->Title(), "Man Pages");
    EXPECT_EQ(Rows(*window), (std::vector<std::string>{"dir", "fpc-3.2.2", "ls", "sub/page", "tar", "Zed"}));
    EXPECT_EQ(window->view()->Text(), manwin::kInitialText);
    EXPECT_EQ(window->manlist()->ListIndex(), -1);
    EXPECT_TRUE(window->SearchString.empty());
    ASSERT_NE(window->PageFile("tar"), nullptr);
    EXPECT_EQ(*window->PageFile("tar"), folder.Path() / "tar.1.bz2");
    EXPECT_EQ(window->Width(), 600);
    EXPECT_EQ(window->Height(), 530);
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_TRUE(sink.notices.empty());
}

TEST_F(ManWinTest, AMissingOrEmptyFolderListsNothing) {
    for (const fs::path& path : {folder.Path() / "missing", folder.Path()}) {
        SCOPED_TRACE(path.string());
        window = manwin::OpenNew(path);
        EXPECT_EQ(window->manlist()->ListCount(), 0);
        window->Event_KeyDown("l");
        window->Timer1_Action();
        EXPECT_EQ(window->manlist()->ListIndex(), -1);
        EXPECT_EQ(window->view()->Text(), manwin::kInitialText);
        window->Close();
    }
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_TRUE(sink.notices.empty());
}

TEST_F(ManWinTest, ChoosingARowShowsItsFormattedPage) {
    folder.Page("hello.1", "hello", "greets the world");
    folder.Page("other.1", "other", "another page");
    window = manwin::OpenNew(folder.Path());
    ASSERT_EQ(Rows(*window), (std::vector<std::string>{"hello", "other"}));

    window->manlist()->setListIndex(0);

    const std::string text = window->view()->Text();
    EXPECT_NE(text.find("greets the world"), std::string::npos) << text;
    EXPECT_NE(text.find("is a page written for a test."), std::string::npos) << text;
    EXPECT_EQ(text.find('\b'), std::string::npos);  // overstriking removed
    EXPECT_EQ(text.find('\t'), std::string::npos);  // spaces line up in any font settings
    EXPECT_EQ(window->view()->ScrollPosition(), 0);
    // Formatted as wide as the view: no line wider.
    const int columns = window->PageColumns();
    EXPECT_GE(columns, ManPages::kMinColumns);
    EXPECT_LT(columns, 80);
    std::size_t longest = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        longest = std::max(longest, end - start);
        start = end + 1;
    }
    EXPECT_LE(longest, static_cast<std::size_t>(columns));
    EXPECT_GT(longest, static_cast<std::size_t>(columns) - 10);  // the heading spans the width

    // No selection keeps the page.
    window->manlist()->setListIndex(-1);
    EXPECT_EQ(window->view()->Text(), text);
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_TRUE(sink.notices.empty());
}

// A page longer than the pipes between man, col and the browser hold (the
// formatted bash page is 400 KB): col's output is read while the page is
// formatted, so man never waits for room and the whole page shows.
TEST_F(ManWinTest, APageLongerThanThePipesHoldShowsWhole) {
    {
        std::ofstream out(folder.Path() / "long.1");
        out << ".TH long 1\n.SH NAME\nlong \\- a long page\n.SH DESCRIPTION\n";
        for (int i = 0; i < 8000; ++i) out << ".PP\nParagraph " << i << " of a page written long for a test.\n";
    }
    window = manwin::OpenNew(folder.Path());
    ASSERT_EQ(Rows(*window), (std::vector<std::string>{"long"}));
    const auto start = std::chrono::steady_clock::now();
    window->manlist()->setListIndex(0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    EXPECT_TRUE(sink.notices.empty()) << sink.notices.front();
    const std::string text = window->view()->Text();
    EXPECT_GT(text.size(), 400'000u);
    EXPECT_NE(text.find("Paragraph 0 of a page"), std::string::npos);
    EXPECT_NE(text.find("Paragraph 7999 of a page"), std::string::npos);
    EXPECT_LT(seconds, ManPages::kFormatTimeoutMs / 1000.0 / 2) << "the formatting waited for its time to run out";
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(ManWinTest, ANameTheShellWouldReadReachesManUnchanged) {
    // Run from a folder of its own, where a shell would leave its mark.
    struct WorkingFolder {
        fs::path previous = fs::current_path();
        explicit WorkingFolder(const fs::path& path) { fs::current_path(path); }
        ~WorkingFolder() { fs::current_path(previous); }
    } working(folder.Path());
    folder.Page("a b;touch INJECTED;$(touch INJECTED2)'.1", "quoted", "a page with an odd name");
    window = manwin::OpenNew(folder.Path());
    ASSERT_EQ(Rows(*window), (std::vector<std::string>{"a b;touch INJECTED;$(touch INJECTED2)'"}));

    window->manlist()->setListIndex(0);

    EXPECT_NE(window->view()->Text().find("a page with an odd name"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder.Path() / "INJECTED"));
    EXPECT_FALSE(fs::exists(folder.Path() / "INJECTED2"));
}

TEST_F(ManWinTest, WithoutManOrColTheViewStaysEmptyAndANoticeSaysWhy) {
    folder.Page("hello.1", "hello", "greets the world");
    std::string text;
    {
        testing_support::EnvironmentOverride environment;
        environment.Set("PATH", folder.Path().string());
        text = ManPages::FormatPage(folder.Path() / "hello.1");
    }
    EXPECT_EQ(text, "");
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_EQ(sink.notices[0].rfind("The manual page could not be shown: ", 0), 0u) << sink.notices[0];
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(ManWinTest, OnlyListedNamesAreShown) {
    folder.Page("hello.1", "hello", "greets the world");
    folder.Page("secret.8", "secret", "not a section one page");
    window = manwin::OpenNew(folder.Path());
    for (const char* name : {"secret", "../man8/secret", "", "-h"}) {
        window->showmodule(name);
        EXPECT_EQ(window->view()->Text(), manwin::kInitialText) << name;
    }
}

TEST_F(ManWinTest, TypeAheadSelectsTheFirstRowBeginningWithTheTypedKeys) {
    for (const char* page : {"sed", "ss", "ssh", "tar"}) folder.Page(std::string(page) + ".1", page, "a page");
    struct Case {
        std::vector<std::string> keys;
        std::string selected;  // "" for no selection
    };
    const std::vector<Case> cases = {
        {{"s"}, "sed"},
        {{"s", "s"}, "ss"},
        {{"s", "s", "h"}, "ssh"},
        {{"S", "S"}, ""},  // letter case counts
        {{"t", "a"}, "tar"},
        {{"x"}, ""},
        {{"s", "x"}, ""},
    };
    fw::ScopedVirtualScheduler clock;
    for (const auto& c : cases) {
        std::string typed;
        for (const auto& k : c.keys) typed += k;
        SCOPED_TRACE(typed);
        window = manwin::OpenNew(folder.Path());
        for (const auto& key : c.keys) {
            EXPECT_FALSE(window->Event_KeyDown(key));
            clock.AdvanceMs(900);  // each key starts the wait over
        }
        EXPECT_EQ(window->manlist()->ListIndex(), -1);
        EXPECT_EQ(window->SearchString, typed);
        clock.AdvanceMs(100);
        EXPECT_EQ(window->manlist()->Text(), c.selected);
        EXPECT_TRUE(window->SearchString.empty());
        if (!c.selected.empty()) {
            EXPECT_NE(window->view()->Text().find(c.selected + " - a page"), std::string::npos);
        } else {
            EXPECT_EQ(window->view()->Text(), manwin::kInitialText);
        }
        window->Close();
    }
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(ManWinTest, KeysTypedInTheListFeedTheSearchOnly) {
    for (const char* page : {"alpha", "beta", "bz"}) folder.Page(std::string(page) + ".1", page, "a page");
    fw::ScopedVirtualScheduler clock;
    window = manwin::OpenNew(folder.Path());
    QWidget* list = window->manlist()->NativeWidget();
    window->manlist()->SetFocus();
    QApplication::processEvents();

    testing_support::Key(list, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    testing_support::Key(list, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    // The list's own search did not act on the keys.
    EXPECT_EQ(window->manlist()->ListIndex(), -1);
    EXPECT_EQ(window->SearchString, "bz");

    clock.AdvanceMs(1000);
    EXPECT_EQ(window->manlist()->Text(), "bz");
    EXPECT_NE(window->view()->Text().find("bz - a page"), std::string::npos);
}

TEST_F(ManWinTest, FileCloseIsEnabledAndClosesTheWindow) {
    window = manwin::OpenNew(folder.Path());
    auto item = window->MenuBar()->Find("FileCloseWindow");
    ASSERT_NE(item, nullptr);
    item->setEnabled(false);
    window->Event_EnableMenuItems();
    EXPECT_TRUE(item->Enabled());

    EXPECT_TRUE(window->HandleMenuCommand("FileCloseWindow"));
    EXPECT_TRUE(window->IsClosed());
}

TEST_F(ManWinTest, TheSharedBrowserIsOneWindowUntilClosed) {
    manwin::ShowShared();
    const auto first = manwin::Shared();
    EXPECT_TRUE(first->Visible());
    EXPECT_EQ(first->Title(), "Man Pages");
    EXPECT_EQ(manwin::Shared(), first);
    first->SearchString = "x";
    first->Close();
    const auto second = manwin::Shared(folder.Path());
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->SearchString.empty());
    EXPECT_EQ(second->view()->Text(), manwin::kInitialText);
    EXPECT_TRUE(sink.reports.empty());
}

// At 13 and 16 points the first sentence shows whole: wrapped to the view,
// nothing of it beyond the view's right edge; a page, chosen then, keeps its
// lines and scrolls across when one is wider than the view.
TEST_F(ManWinTest, TheFirstSentenceShowsWholeInALargeFont) {
    folder.Page("hello.1", "hello", "greets the world");
    for (const int size : {13, 16}) {
        SCOPED_TRACE(size);
        const testing_support::DesktopLook desktop(size);
        window = manwin::OpenNew(folder.Path());
        window->Show();
        QApplication::processEvents();
        auto* edit = qobject_cast<QTextEdit*>(window->view()->NativeWidget());
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->horizontalScrollBar()->maximum(), 0) << "the sentence reaches past the view";
        EXPECT_LE(edit->document()->idealWidth(), edit->viewport()->width());
        testing_support::SavePicture(window->NativeWidget()->grab().toImage(),
                                     "man-pages-first-" + std::to_string(size) + "pt.png");
        window->manlist()->setListIndex(0);
        EXPECT_EQ(edit->lineWrapMode(), QTextEdit::NoWrap) << "a page keeps its own lines";
        window->Close();
    }
    EXPECT_TRUE(sink.reports.empty());
}

// The longest line of `text`, in characters.
std::size_t LongestLine(const std::string& text) {
    std::size_t longest = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        longest = std::max(longest, end - start);
        start = end + 1;
    }
    return longest;
}

// A page is set at the pane's width: at the desktop's default font of 9
// points the window opens with room for kMinColumns and the page has no
// sideways scroll bar (at twice the scale too, in the CTest test
// WindowsAtTwiceTheScale); at 9, 13 and 16 points the page is set at the
// view's columns as the window opens, and again once it was made wider or
// narrower, the same part of it in view.
TEST_F(ManWinTest, APageIsSetAtThePanesWidth) {
    folder.Page("hello.1", "hello", "greets the world");
    for (const int size : testing_support::kDesktopFontSizes) {
        SCOPED_TRACE(std::to_string(size) + " points");
        const testing_support::DesktopLook desktop(size);
        window = manwin::OpenNew(folder.Path());
        window->Show();
        window->manlist()->setListIndex(0);
        QApplication::processEvents();
        auto* edit = qobject_cast<QTextEdit*>(window->view()->NativeWidget());
        ASSERT_NE(edit, nullptr);
        const auto setAtTheView = [&] {
            QApplication::processEvents();
            EXPECT_EQ(window->ShownColumns(), window->PageColumns());
            EXPECT_LE(LongestLine(window->view()->Text()), static_cast<std::size_t>(window->ShownColumns()));
            if (window->LackingWidthFor(window->ShownColumns()) == 0) {
                EXPECT_EQ(edit->horizontalScrollBar()->maximum(), 0) << "the page reaches past the pane";
                EXPECT_LE(edit->document()->idealWidth(), edit->viewport()->width());
            }
        };
        setAtTheView();
        const std::string picture = "man-pages-page-" + std::to_string(size) + "pt-" +
                                    std::to_string(static_cast<int>(window->NativeWidget()->devicePixelRatioF())) + "x";
        testing_support::SavePicture(window->NativeWidget()->grab().toImage(), picture + ".png");
        if (size == 9) {
            EXPECT_EQ(window->LackingWidthFor(ManPages::kMinColumns), 0) << "the pane is narrower than a page";
            EXPECT_EQ(edit->horizontalScrollBar()->maximum(), 0) << "a sideways scroll bar at the default size";
        }
        // Wider, then back narrower.
        for (const std::int64_t change : {150, -150}) {
            SCOPED_TRACE(change);
            const int before = window->ShownColumns();
            window->setWidth(window->Width() + change);
            QApplication::processEvents();
            if (window->PageColumns() == before) continue;  // the least, or the screen's edge
            ASSERT_TRUE(testing_support::WaitFor([&] { return window->ShownColumns() != before; }, 5000))
                << "the page is not set again after the resize";
            EXPECT_EQ(window->ShownColumns() < before, change < 0);
            setAtTheView();
            if (change > 0) testing_support::SavePicture(window->NativeWidget()->grab().toImage(), picture + "-wider.png");
        }
        window->Close();
    }
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_TRUE(sink.notices.empty());
}

// A screen reader names the list of pages as the window is titled, not as
// an unnamed tree.
TEST_F(ManWinTest, TheListOfPagesIsNamed) {
    folder.Page("hello.1", "hello", "greets the world");
    window = manwin::OpenNew(folder.Path());
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(window->manlist()->NativeWidget());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Man Pages"));
}

TEST_F(ManWinTest, Screenshot) {
    for (const char* page : {"cat", "cp", "ls", "mkdir", "mv", "rm", "tar"}) {
        folder.Page(std::string(page) + ".1", page, std::string("the ") + page + " command");
    }
    window = manwin::OpenNew(folder.Path());
    window->manlist()->setListIndex(2);
    QApplication::processEvents();
    const QImage image = window->NativeWidget()->grab().toImage();
    ASSERT_TRUE(testing_support::SavePicture(image, "man-pages-window.png"));
    // The seven pages' names in the list, the chosen page's text beside it.
    QWidget* shown = window->NativeWidget();
    EXPECT_GT(testing_support::DarkPixels(image, testing_support::AreaOf(window->manlist()->NativeWidget(), shown)), 7 * 15)
        << "the pages' names are not drawn";
    EXPECT_GT(testing_support::DarkPixels(image, testing_support::AreaOf(window->view()->NativeWidget(), shown)), 30)
        << "the page's text is not drawn";
}

}  // namespace
