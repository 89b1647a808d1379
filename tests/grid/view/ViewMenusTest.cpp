// The Edit menu's commands over the grid (the owner's handlers, the cell
// editor's text, Select All) and the contextual menu of headings and cells,
// from its construction to the choice.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ViewInputTesting.h"
#include "common/Testing.h"
#include "grid/store/DataSource.h"
#include "grid/view/CellEditing.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridProperties.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "platform/widgets/Clipboard.h"
#include "platform/widgets/Menu.h"
#include "support/CellEdit.h"
#include "grid/view/PointerGesture.h"

using ZarvoDataView::Internal::ViewSettings;

namespace {

using input_testing::DataSource;
using input_testing::GridCell;
using input_testing::GridView;
using input_testing::OptionalCell;

// The using declarations make the two menu events public, so the tests can raise them directly
// with chosen coordinates instead of going through a real click.
class MenuView : public GridView {
public:
    using DataViewInternals::Event_ConstructContextualMenu;
    using DataViewInternals::Event_ContextualMenuAction;
};

class ViewMenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        view = canvas_testing::OpenCanvas<MenuView>(400, 300, canvas_testing::TransientHost());
        input_testing::Grid(*view, {"60", "60", "60"}, 5, true);  // heading 0..20, rows of 20 below
    }
    // The clock is declared before the view. Members are destroyed in reverse order, so the view
    // and its timers go while the scheduler still exists.
    fw::ScopedVirtualScheduler clock;
    std::shared_ptr<MenuView> view;
};

// ---- Edit menu ----

TEST_F(ViewMenusTest, SelectAllSelectsTheEditorsTextWhileItIsShown) {
    // Selection type 1 allows several rows to be selected, which Select All over the grid needs in
    // order to have an effect.
    PropertiesOf(*view).Set(&ViewSettings::mSelectionType, 1);
    // One row is selected beforehand. The count is still 1 after the command, which shows that
    // Select All went to the editor's text and left the rows alone.
    view->store().setSelected(2, true);
    Editing(*view).Edit(GridCell{1, 1});
    Editing(*view).Editor()->setVisible(true);
    Editing(*view).TextControl()->setText("héllo");
    EXPECT_TRUE(view->HandleMenuCommand("EditSelectAll"));
    EXPECT_EQ(Editing(*view).TextControl()->SelStart(), 0);
    // The length counts characters and not bytes: the accented letter takes two bytes in UTF-8,
    // yet the selection is 5 long.
    EXPECT_EQ(Editing(*view).TextControl()->SelLength(), 5);
    EXPECT_EQ(view->store().SelectionCount(), 1);

    // The edit is ended and the editor hidden, so the same command now falls through to the grid
    // and selects its five rows.
    Editing(*view).Edit(std::nullopt);
    Editing(*view).Editor()->setVisible(false);
    EXPECT_TRUE(view->HandleMenuCommand("EditSelectAll"));
    EXPECT_EQ(view->store().SelectionCount(), 5);

    // Under single selection nothing changes, and the command still counts.
    view->store().ClearSelections();
    PropertiesOf(*view).Set(&ViewSettings::mSelectionType, 0);
    EXPECT_TRUE(view->HandleMenuCommand("EditSelectAll"));
    EXPECT_EQ(view->store().SelectionCount(), 0);
}

TEST_F(ViewMenusTest, PasteGoesIntoTheEditedCellsSelection) {
    Editing(*view).Edit(GridCell{1, 1});
    Editing(*view).Editor()->setVisible(true);
    auto editor = Editing(*view).TextControl();
    editor->setText("abcdef");
    // The selection covers "cd". The pasted text takes its place and the rest stays: "ab" + "XY" +
    // "ef".
    editor->setSelStart(2);
    editor->setSelLength(2);
    fw::Clipboard::setText("XY");
    EXPECT_TRUE(view->HandleMenuCommand("EditPaste"));
    EXPECT_EQ(editor->Text(), "abXYef");

    // No text on the clipboard: the grid's own paste, which reports false.
    fw::Clipboard::Clear();
    EXPECT_FALSE(view->HandleMenuCommand("EditPaste"));
    EXPECT_EQ(editor->Text(), "abXYef");
    // Nothing edited: the grid's paste as well.
    Editing(*view).Edit(std::nullopt);
    fw::Clipboard::setText("XY");
    EXPECT_FALSE(view->HandleMenuCommand("EditPaste"));
}

TEST_F(ViewMenusTest, APasteIntoASingleLineEditorKeepsTheCellOnOneLine) {
    Editing(*view).Edit(GridCell{1, 1});
    Editing(*view).Editor()->setVisible(true);
    struct Case {
        bool multiline;
        std::string clip;
        std::string text;
    };
    // In a single-line editor a tab, CR, LF or CR LF each turns into one space; the CR LF pair
    // counts as one break, so "b" and "c" are one space apart. A multiline editor keeps the tab
    // and stores the line break as CR.
    for (const Case& c : {Case{false, "a\tb\r\nc\rd\ne", "a b c d e"}, Case{true, "a\tb\nc", "a\tb\rc"}}) {
        Editing(*view).Editor()->setMultiline(c.multiline);
        auto editor = Editing(*view).TextControl();
        editor->setText("");
        fw::Clipboard::setText(c.clip);
        EXPECT_TRUE(view->HandleMenuCommand("EditPaste"));
        EXPECT_EQ(editor->Text(), c.text) << c.multiline;
    }
}

TEST_F(ViewMenusTest, APasteThatWouldOverfillTheEditedCellIsRefusedWithANotice) {
    // The sink collects notices, so the test can count what the user would be told. It is cleared
    // before each paste, which makes the count that of one case.
    testing_support::RecordingErrorSink sink;
    Editing(*view).Edit(GridCell{1, 1});
    Editing(*view).Editor()->setVisible(true);
    struct Case {
        bool multiline;
        std::size_t clip;  // bytes on the clipboard, replacing "cd" of "abcdef"
        bool pasted;
    };
    // The selected "cd" is replaced, so 4 of the 6 bytes remain. A clip of the limit minus 4 fills
    // the cell exactly and is accepted; one byte more is refused. The last case is over the limit
    // by 4 bytes and shows that a single-line editor refuses too.
    for (const Case& c : {Case{true, kCellPasteMaxBytes - 4, true}, Case{true, kCellPasteMaxBytes - 3, false},
                          Case{false, kCellPasteMaxBytes, false}}) {
        SCOPED_TRACE(c.clip);
        Editing(*view).Editor()->setMultiline(c.multiline);
        auto editor = Editing(*view).TextControl();
        editor->setText("abcdef");
        editor->setSelStart(2);
        editor->setSelLength(2);
        sink.notices.clear();
        fw::Clipboard::setText(std::string(c.clip, 'x'));
        // A refused paste still answers true, because the command was dealt with by the notice.
        // Success shows in the text and not in the result.
        EXPECT_TRUE(view->HandleMenuCommand("EditPaste"));
        if (c.pasted) {
            EXPECT_EQ(editor->Text().size(), kCellPasteMaxBytes);
            EXPECT_TRUE(sink.notices.empty());
        } else {
            // A refusal leaves both the text and the selection as they were; nothing is cut to
            // fit.
            EXPECT_EQ(editor->Text(), "abcdef");
            EXPECT_EQ(editor->SelText(), "cd");
            EXPECT_EQ(sink.notices.size(), 1u);
        }
    }
}

TEST_F(ViewMenusTest, TheOwnersHandlersComeFirst) {
    std::vector<std::string> seen;
    // Each handler answers true, meaning the owner has dealt with the command. The editor is open
    // with text in it, so a command that went on past the owner would change that text or the
    // clipboard.
    view->EditCopyHandler = [&] {
        seen.push_back("copy");
        return true;
    };
    view->EditCutHandler = [&] {
        seen.push_back("cut");
        return true;
    };
    view->EditPasteHandler = [&] {
        seen.push_back("paste");
        return true;
    };
    Editing(*view).Edit(GridCell{1, 1});
    Editing(*view).Editor()->setVisible(true);
    Editing(*view).TextControl()->setText("abc");
    fw::Clipboard::setText("XY");
    EXPECT_TRUE(view->HandleMenuCommand("EditCopy"));
    EXPECT_TRUE(view->HandleMenuCommand("EditCut"));
    // Paste answers false even though the owner handled it, unlike copy and cut. The list of calls
    // below is what proves that the handler ran.
    EXPECT_FALSE(view->HandleMenuCommand("EditPaste"));
    EXPECT_EQ(seen, (std::vector<std::string>{"copy", "cut", "paste"}));
    EXPECT_EQ(Editing(*view).TextControl()->Text(), "abc");

    // Copy while a cell is edited leaves the clipboard alone.
    view->EditCopyHandler = nullptr;
    EXPECT_TRUE(view->HandleMenuCommand("EditCopy"));
    EXPECT_EQ(fw::Clipboard::Text(), "XY");
}

// ---- contextual menus ----

struct Seen {
    std::string what;
    // Heading events carry no row, so the handlers below enter -9, a value that is easy to tell
    // from the -1 and -2 of the view. The reports of a choice carry no point and leave x and y at
    // 0.
    std::int64_t row = 0, column = 0, x = 0, y = 0;
    // The tests compare whole lists of events, which needs an equality for the elements.
    bool operator==(const Seen&) const = default;
};
// GoogleTest finds this function by the argument's type, so it must stay in the same namespace as
// Seen. Failed comparisons then print readable events and not raw bytes.
void PrintTo(const Seen& s, std::ostream* os) {
    *os << s.what << " (" << s.row << ", " << s.column << ") at " << s.x << ", " << s.y;
}

class ViewContextualMenuTest : public ViewMenusTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, because it creates the view on which the handlers are
        // set.
        ViewMenusTest::SetUp();
        view->HeadingConstructContextualMenu = [this](const std::shared_ptr<fw::MenuItem>&, std::int64_t column,
                                                      std::int64_t x, std::int64_t y) {
            seen.push_back({"heading", -9, column, x, y});
            // The result comes from a member, so a test can also let the owner decline the menu.
            return answer;
        };
        view->CellConstructContextualMenu = [this](const std::shared_ptr<fw::MenuItem>&, std::int64_t row,
                                                   std::int64_t column, std::int64_t x, std::int64_t y) {
            seen.push_back({"cell", row, column, x, y});
            return answer;
        };
        view->HeadingContextualMenuAction = [this](const std::shared_ptr<fw::MenuItem>& item, std::int64_t column) {
            seen.push_back({"heading " + item->Text(), -9, column, 0, 0});
            return true;
        };
        view->CellContextualMenuAction = [this](const std::shared_ptr<fw::MenuItem>& item, std::int64_t row,
                                                std::int64_t column) {
            seen.push_back({"cell " + item->Text(), row, column, 0, 0});
            return true;
        };
    }
    bool Menu(std::int64_t x, std::int64_t y) { return view->Event_ConstructContextualMenu(base, x, y); }
    bool Choose(const std::string& text) { return view->Event_ContextualMenuAction(fw::MenuItem::Create(text)); }

    std::shared_ptr<fw::MenuItem> base = fw::MenuItem::Create();
    std::vector<Seen> seen;
    bool answer = true;
};

TEST_F(ViewContextualMenuTest, HeadingsAndCellsBuildAndReportTheirMenus) {
    // Only the left edges of these rectangles are used for the points, so the test does not depend
    // on how the columns are laid out.
    const fw::Rect second = GeometryOf(*view).Calculate_RectFromCell(0, input_testing::DisplayColumn(1));
    const fw::Rect third = GeometryOf(*view).Calculate_RectFromCell(1, input_testing::DisplayColumn(2));
    ASSERT_EQ(third.Top, 40);
    EXPECT_TRUE(Menu(second.Left + 10, 10));
    EXPECT_TRUE(Choose("Sort"));
    // Row 1 starts at 40, below the heading of 20 and one row of 20, so y 47 is 7 inside the cell.
    // A cell's handler gets the point relative to the cell, while a heading's handler gets it as x
    // in the view.
    EXPECT_TRUE(Menu(third.Left + 10, 47));
    EXPECT_TRUE(Choose("Open"));
    EXPECT_EQ(seen, (std::vector<Seen>{{"heading", -9, 1, second.Left + 10, 10},
                                       {"heading Sort", -9, 1, 0, 0},
                                       {"cell", 1, 2, 10, 7},
                                       {"cell Open", 1, 2, 0, 0}}));
    // The view remembers the cell for which the menu was built. That is how the later choice,
    // which brings only the menu item, can be reported with its row and column.
    EXPECT_EQ(PointerGestureOf(*view).CMCell, OptionalCell(GridCell{1, 2}));
}

TEST_F(ViewContextualMenuTest, BelowTheRowsAndBeyondTheColumns) {
    // The five rows end at 20 + 5 x 20 = 120, so y 250 lies below them. The owner is not asked,
    // and the remembered row becomes -2.
    EXPECT_FALSE(Menu(70, 250));  // below the last row: no event
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(PointerGestureOf(*view).CMCell->row, -2);
    // Just right of the content on the heading: the heading without a column.
    const std::int64_t right = view->ScrollingLayerWidth();
    EXPECT_TRUE(Menu(right + 2, 10));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (Seen{"heading", -9, -1, right + 2, 10}));
    // Without the owner's handlers nothing is built.
    view->CellConstructContextualMenu = nullptr;
    EXPECT_FALSE(Menu(70, 30));
}

TEST_F(ViewContextualMenuTest, AChoiceNamesNoRowThatWentAwayWhileTheMenuWasOpen) {
    // The point is at y 105, and row 4 covers 100 to 120.
    EXPECT_TRUE(Menu(5, 4 * 20 + 25));  // row 4
    view->store().RemoveRow(4);
    view->store().RemoveRow(3);
    EXPECT_TRUE(Choose("x"));
    ASSERT_EQ(seen.size(), 2u);
    // Three rows are left, so the remembered row 4 no longer exists. It is reported as -1, which
    // keeps the owner from acting on an index past the end; the column is still valid and stays 0.
    EXPECT_EQ(seen[1], (Seen{"cell x", -1, 0, 0, 0}));
}

TEST_F(ViewContextualMenuTest, WithoutAHeadingTheTopBandIsACellAndOwnerColumnsAreReported) {
    view->setiHasHeading(false);
    PropertiesOf(*view).Set(&ViewSettings::iAccessColumnsByInsertionOrder, true);
    // With access by insertion order, the owner is given the column's Index of 4 and not its
    // position 0. The view itself goes on remembering the position, as the last check shows.
    view->store().Column(0)->Index = 4;
    EXPECT_TRUE(Menu(5, 5));
    EXPECT_TRUE(Choose("x"));
    EXPECT_EQ(seen, (std::vector<Seen>{{"cell", 0, 4, 5, 5}, {"cell x", 0, 4, 0, 0}}));
    EXPECT_EQ(PointerGestureOf(*view).CMCell, OptionalCell(GridCell{0, 0}));
}

TEST_F(ViewContextualMenuTest, ALockedColumnOfAGridScrolledSidewaysIsTheCellUnderThePoint) {
    input_testing::Grid(*view, {"200", "200", "200"}, 0, true);  // six columns, 1,080 wide
    GeometryOf(*view).SetLockedColumnCount(1);
    // With the grid scrolled by 100, x 30 would mean x 130 in the content. The locked column does
    // not scroll, so the point has to be matched against it first, giving column 0 and x 30 within
    // the cell.
    view->setScrollPositionX(100);
    EXPECT_TRUE(Menu(30, 30));  // view x 30 lies over the locked first column
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (Seen{"cell", 0, 0, 30, 10}));
    EXPECT_TRUE(PointerGestureOf(*view).DragInLockedCol);
}

}  // namespace

TEST_F(ViewMenusTest, CopyCutAndPasteOfTheEditMenuGoThroughTheClipboard) {
    view->store().ClearSelections();
    view->store().setSelected(1, true);
    const std::int64_t rows = view->store().Count();
    // The marker shows that the copy really wrote to the clipboard and that the text compared
    // below is not left over from before.
    fw::Clipboard::setText("before");
    EXPECT_TRUE(view->HandleMenuCommand("EditCopy"));
    const std::string copied = fw::Clipboard::Text();
    EXPECT_EQ(copied, Editing(*view).SelectionAsText());
    EXPECT_NE(copied, "before");

    EXPECT_TRUE(view->HandleMenuCommand("EditCut"));
    // Cutting removes the whole selected row, and not only its text.
    EXPECT_EQ(view->store().Count(), rows - 1);
    // The view's short timers of 5 and 10 ms, where they are running, come due before the paste.
    clock.AdvanceMs(50);

    // No row selected: the pasted line is added after the last row.
    view->store().ClearSelections();
    // The grid's own paste answers false even though it adds a row, so the result cannot be used
    // to tell whether something was pasted. The count returns to what it was: one row cut and one
    // added.
    EXPECT_FALSE(view->HandleMenuCommand("EditPaste"));
    EXPECT_EQ(view->store().Count(), rows);
}
