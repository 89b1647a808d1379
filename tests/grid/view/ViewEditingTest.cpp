// In-place editing: opening and closing the editor, its events and their
// order, storing the edited value, Tab from cell to cell, the editor's place
// over the cell; moving the focused cell; pop-up and date cells through their
// presenters.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <string>
#include <vector>

#include "ViewInputTesting.h"
#include "common/FrameworkTesting.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellEditing.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridProperties.h"
#include "grid/view/GridRendererState.h"
#include "grid/view/GridRows.h"
#include "grid/view/GridSelection.h"
#include "grid/view/HeadingStripState.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Keyboard.h"
#include "support/CellEdit.h"
#include "grid/view/PointerGesture.h"

using ZarvoDataView::Internal::ViewSettings;

using input_testing::DisplayColumn;
using input_testing::GridCell;
using input_testing::Grid;
using input_testing::GridView;
using input_testing::OpenInputView;
using input_testing::OptionalCell;
using ZarvoDataView::Internal::DataViewInternals;
using ZarvoDataView::Internal::EditEnd;
using ZarvoDataView::Internal::OwnerColumn;

namespace {

// The numbers that setiColumnType and setiCellType take. A type set on a cell wins over its
// column's, which the tests use to put a single check box into a text column.
constexpr std::int64_t kText = 3, kCheck = 2, kPopUp = 5, kPassword = 8;

class ViewEditingTest : public testing_support::FrameworkTest {
protected:
    fw::ScopedVirtualScheduler clock;
    std::shared_ptr<GridView> v;
    // Holds the events in the order they came, as strings made by At, so one comparison checks
    // order, cells and the absence of further events.
    std::vector<std::string> log;

    // Four rows of three text columns, "r<row>c<column>" in each cell.
    void SetUp() override {
        v = OpenInputView(400, 300);
        Grid(*v, {"100", "100", "100"}, 4, false);
        for (std::int64_t c = 0; c < 3; ++c) v->setiColumnType(c, kText);
        for (std::int64_t r = 0; r < 4; ++r)
            for (std::int64_t c = 0; c < 3; ++c)
                v->store().setCellValue(r, c, fw::Variant("r" + std::to_string(r) + "c" + std::to_string(c)));
        // The helpers below use the editor and its text control without checking them. A fatal
        // failure here keeps the test body from running.
        ASSERT_TRUE(Editing(*v).Editor());
    }
    void TearDown() override {
        // The view goes before the base class cleans up; left to the member's destructor it would
        // outlive TearDown.
        v.reset();
        testing_support::FrameworkTest::TearDown();
    }

    static std::string At(const char* name, std::int64_t row, std::int64_t column) {
        return std::string(name) + " " + std::to_string(row) + "," + std::to_string(column);
    }
    // Records the editing events (CellGotFocus is left out: it follows the
    // window system's focus delivery).
    void Record() {
        v->CellWillEdit = [this](std::int64_t r, std::int64_t c, const fw::Variant&, std::string&) {
            log.push_back(At("will", r, c));
            // False lets the edit open; true would cancel it.
            return false;
        };
        v->CellLostFocus = [this](std::int64_t r, std::int64_t c) { log.push_back(At("lost", r, c)); };
        v->CellKeyDown = [this](std::int64_t r, std::int64_t c, const std::string&,
                                const std::shared_ptr<fw::TextEdit>&) {
            log.push_back(At("key", r, c));
            // False leaves the key to the grid; true would mean the owner has used it up.
            return false;
        };
        v->CellDidEdit = [this](std::int64_t r, std::int64_t c, std::int64_t reason, const std::string& text,
                                fw::Variant&, bool&) {
            // Gives for example "did 1,2 0 new": cell, reason for the end, text. The false
            // returned below lets the grid store the text itself.
            log.push_back(At("did", r, c) + " " + std::to_string(reason) + " " + text);
            return false;
        };
        v->CellTextChange = [this](std::int64_t r, std::int64_t c) { log.push_back(At("text", r, c)); };
        v->CellAction = [this](std::int64_t r, std::int64_t c) { log.push_back(At("action", r, c)); };
    }
    // TextControl is asked anew each time because the control in use depends on the edited cell: a
    // password cell has the single-line field, a wrapping text cell the multi-line one.
    void Type(const std::string& text) { Editing(*v).TextControl()->setText(text); }
    // Hands the key straight to the editing code, so the tests do not depend on the window having
    // the focus. The result tells whether the key was used up.
    bool Key(const std::string& key) { return Editing(*v).EditorKey(key); }
    std::string Stored(std::int64_t r, std::int64_t c) { return v->store().CellValue(r, c).ToString(); }
};

TEST_F(ViewEditingTest, AnEditOpensWithTheCellTextAndReturnStoresTheTypedText) {
    Record();
    v->iEditCell(1, 2);
    ASSERT_EQ(Editing(*v).EditedCell(), (OptionalCell{GridCell{1, 2}}));
    EXPECT_TRUE(Editing(*v).Editor()->Visible());
    EXPECT_EQ(Editing(*v).TextControl()->Text(), "r1c2");
    // The whole of "r1c2", four characters, so that typing replaces it.
    EXPECT_EQ(Editing(*v).TextControl()->SelLength(), 4) << "the text is all selected";
    Type("new");
    EXPECT_TRUE(Key("\r"));
    EXPECT_FALSE(Editing(*v).EditedCell());
    EXPECT_FALSE(Editing(*v).Editor()->Visible());
    EXPECT_EQ(Stored(1, 2), "new");
    // The owner sees the key before the edit ends, may object in CellDidEdit, then hears of the
    // changed text and the action; the loss of focus comes last.
    EXPECT_EQ(log, (std::vector<std::string>{"will 1,2", "key 1,2", "did 1,2 0 new", "text 1,2", "action 1,2",
                                             "lost 1,2"}));
    EXPECT_EQ(Editing(*v).TextControl()->Text(), "") << "the editor is emptied";
}

TEST_F(ViewEditingTest, EachEndingKeyHasItsReasonAndEscapeStoresNothing) {
    struct Case {
        std::string key;
        std::int64_t reason;
        bool stored;
    };
    // The first three keys end the edit with reason 0 and store the text. Escape reports reason 3
    // to the owner too, but the cell keeps its value.
    for (const Case& c : {Case{"\r", 0, true}, Case{"\n", 0, true}, Case{"\x03", 0, true}, Case{"\x1b", 3, false}}) {
        // No ending has the reason -1, so it would show that CellDidEdit was not called.
        std::int64_t reason = -1;
        v->CellDidEdit = [&](std::int64_t, std::int64_t, std::int64_t r, const std::string&, fw::Variant&, bool&) {
            reason = r;
            return false;
        };
        // The same cell serves all the rounds, so the value stored by the round before is put
        // back.
        v->store().setCellValue(0, 0, fw::Variant("before"));
        v->iEditCell(0, 0);
        Type("after");
        EXPECT_TRUE(Key(c.key));
        EXPECT_EQ(reason, c.reason) << int(c.key[0]);
        EXPECT_EQ(Stored(0, 0), c.stored ? "after" : "before") << int(c.key[0]);
        EXPECT_FALSE(Editing(*v).EditedCell()) << int(c.key[0]);
    }
    // Other keys are the editor's own, arrows included.
    v->iEditCell(0, 0);
    // False means the key was not used up, so the text control can act on it; the edit stays open
    // through all five.
    for (const char* key : {"a", "\x1c", "\x1d", "\x1e", "\x1f"}) EXPECT_FALSE(Key(key));
    EXPECT_TRUE(Editing(*v).EditedCell());
}

TEST_F(ViewEditingTest, TheOwnerMayRefuseTheEndOrTakeTheValueOver) {
    // Refused: the edit stays open; Escape closes it all the same.
    v->CellDidEdit = [](std::int64_t, std::int64_t, std::int64_t, const std::string&, fw::Variant&, bool& accept) {
        // Two separate answers: accept = false keeps the editor open, while the false returned
        // still lets the grid store the text.
        accept = false;
        return false;
    };
    v->iEditCell(2, 1);
    Type("x");
    EXPECT_TRUE(Key("\r"));
    EXPECT_TRUE(Editing(*v).EditedCell());
    EXPECT_EQ(Stored(2, 1), "x") << "stored though the edit stays open";
    // The same handler refuses again, but Escape closes the editor regardless.
    EXPECT_TRUE(Key("\x1b"));
    EXPECT_FALSE(Editing(*v).EditedCell());

    // Taken over with a new value: shown, not stored, no further events.
    int further = 0;
    v->CellTextChange = [&](std::int64_t, std::int64_t) { ++further; };
    v->CellAction = [&](std::int64_t, std::int64_t) { ++further; };
    std::string shown;
    v->CellDidEdit = [&](std::int64_t, std::int64_t, std::int64_t, const std::string&, fw::Variant& value, bool&) {
        value = fw::Variant("owner's");
        // At this moment the editor still holds the typed text. CellLostFocus reads it once more
        // later, so "owner's" in the end proves that the new value was put into the editor between
        // the two events. It cannot be read after the edit, because closing empties the editor.
        shown = Editing(*v).TextControl()->Text();
        return true;
    };
    v->CellLostFocus = [&](std::int64_t, std::int64_t) { shown = Editing(*v).TextControl()->Text(); };
    v->iEditCell(3, 0);
    Type("typed");
    EXPECT_TRUE(Key("\r"));
    EXPECT_EQ(shown, "owner's");
    // Returning true leaves the storing to the owner, so the cell keeps its first value and
    // neither CellTextChange nor CellAction follows.
    EXPECT_EQ(Stored(3, 0), "r3c0");
    EXPECT_EQ(further, 0);
    EXPECT_FALSE(Editing(*v).EditedCell());
}

TEST_F(ViewEditingTest, TheEditorsFocusKeyAndPasteEventsReachTheOwner) {
    PropertiesOf(*v).Set(&ViewSettings::iAccessColumnsByInsertionOrder, true);
    // The owner's column 0 is now shown last. Its number in the event and its place on screen
    // differ, so a mix-up of the two would show.
    v->store().MoveColumn(0, 2);
    std::vector<std::string> seen;
    v->CellGotFocus = [&](std::int64_t r, std::int64_t c) { seen.push_back(At("got", r, c)); };
    Editing(*v).EditorGotFocus();
    EXPECT_TRUE(seen.empty()) << "nothing edited";
    v->iEditCell(1, 0);
    // Opening the edit may already have delivered a focus event of its own, depending on the
    // platform.
    seen.clear();
    Editing(*v).EditorGotFocus();
    EXPECT_EQ(seen, (std::vector<std::string>{"got 1,0"}));

    // A key the owner consumes does nothing more, Return included.
    v->CellKeyDown = [](std::int64_t, std::int64_t, const std::string& key, const std::shared_ptr<fw::TextEdit>&) {
        return key == "\r";
    };
    EXPECT_TRUE(Key("\r"));
    // The owner returned true for Return, so the key never came to end the edit.
    EXPECT_TRUE(Editing(*v).EditedCell());
    v->CellKeyDown = nullptr;

    // Without a handler the paste is left to the editor; a handler that returns true takes it
    // over.
    EXPECT_FALSE(Editing(*v).EditorPaste());
    v->EditCellPaste = [] { return true; };
    EXPECT_TRUE(Editing(*v).EditorPaste());
}

TEST_F(ViewEditingTest, LosingTheFocusEndsTheEditUnlessTheOwnerRefuses) {
    bool refuse = true;
    std::int64_t reason = -1;
    v->CellDidEdit = [&](std::int64_t, std::int64_t, std::int64_t r, const std::string&, fw::Variant&, bool& accept) {
        reason = r;
        // With a refusal the editor stays open even though it has lost the focus; the second call,
        // no longer refused, closes it.
        accept = !refuse;
        return false;
    };
    v->iEditCell(0, 1);
    Type("left");
    Editing(*v).EditorLostFocus();
    // Reason 2 is the loss of focus, as against 0 for Return and 3 for Escape.
    EXPECT_EQ(reason, 2);
    EXPECT_TRUE(Editing(*v).EditedCell());
    refuse = false;
    Editing(*v).EditorLostFocus();
    EXPECT_FALSE(Editing(*v).EditedCell());
    EXPECT_EQ(Stored(0, 1), "left");
    // Reset so that a call for an edit that no longer exists would be noticed.
    reason = -1;
    Editing(*v).EditorLostFocus();
    EXPECT_EQ(reason, -1) << "nothing edited";
}

TEST_F(ViewEditingTest, EndingAnEditInTheSortColumnSortsAgain) {
    // Set directly, which sorts nothing yet; the sort comes when the edit in this column ends.
    HeadingState(*v).SortColumn = 1;
    v->iEditCell(0, 1);
    Type("zzz");
    Key("\r");
    // "zzz" sorts after "r1c1" to "r3c1", so the edited row moves from 0 to 3, the last place.
    EXPECT_EQ(Stored(3, 1), "zzz");
    v->iEditCell(0, 2);
    Type("aaa");
    Key("\r");
    EXPECT_EQ(Stored(0, 2), "aaa") << "another column: no sort";
}

TEST_F(ViewEditingTest, WillEditMayCancelOrChangeTheText) {
    Record();
    // Replaces just the first of the recorded handlers; the others go on logging.
    v->CellWillEdit = [this](std::int64_t r, std::int64_t c, const fw::Variant& value, std::string& text) {
        log.push_back(At("will", r, c));
        if (r == 0) return true;
        EXPECT_EQ(value.ToString(), "r1c1");
        // The text is passed by reference and decides what the editor shows, while value carries
        // what the store holds.
        text = "shown";
        return false;
    };
    v->iEditCell(0, 1);
    EXPECT_FALSE(Editing(*v).EditedCell());
    v->iEditCell(1, 1);
    EXPECT_EQ(Editing(*v).TextControl()->Text(), "shown");
    // A cancelled edit still reports "lost 0,1", so the owner gets a closing event for it. The
    // second edit is open, so it has none yet.
    EXPECT_EQ(log, (std::vector<std::string>{"will 0,1", "lost 0,1", "will 1,1"}));
}

TEST_F(ViewEditingTest, EditingAnotherCellStoresTheFirstThenMoves) {
    Record();
    v->iEditCell(0, 0);
    Type("first");
    v->iEditCell(2, 2);
    EXPECT_EQ(Stored(0, 0), "first");
    EXPECT_EQ(Editing(*v).EditedCell(), (OptionalCell{GridCell{2, 2}}));
    // The first edit ends with reason 2, as if the focus had been lost, and all its events come
    // before the second cell is announced.
    EXPECT_EQ(log, (std::vector<std::string>{"will 0,0", "did 0,0 2 first", "text 0,0", "action 0,0", "lost 0,0",
                                             "will 2,2"}));
}

TEST_F(ViewEditingTest, CellsOutsideTheGridOpenNothingAndStoreNothing) {
    struct Case {
        std::int64_t row, column;
    };
    int stores = 0;
    // CellTextChange follows a store, so counting it counts the stored edits; the row check
    // catches one that went to the requested cell instead.
    v->CellTextChange = [&](std::int64_t r, std::int64_t) {
        ++stores;
        EXPECT_EQ(r, 1);
    };
    // The grid has rows 0 to 3 and columns 0 to 2, so 4 and 3 are the first values past the end,
    // and -1 the last before the start.
    for (const Case& c : {Case{-1, 0}, Case{0, -1}, Case{4, 0}, Case{0, 3}, Case{-1, -1}}) {
        v->iEditCell(1, 1);
        Type("kept");
        stores = 0;
        v->iEditCell(c.row, c.column);
        // A request for a cell that does not exist still ends the edit already open; it is not
        // simply ignored.
        EXPECT_FALSE(Editing(*v).EditedCell()) << c.row << "," << c.column;
        EXPECT_FALSE(Editing(*v).Editor()->Visible());
        EXPECT_EQ(stores, 1) << "only the open edit is stored";
        EXPECT_EQ(Stored(1, 1), "kept");
        // Puts the old value back, or the next round would find "kept" there without having stored
        // it.
        v->store().setCellValue(1, 1, fw::Variant("r1c1"));
    }
    // An end for a column outside the grid stores nothing.
    stores = 0;
    fw::Variant value("x");
    // End is called without an open edit. It reports success even though there is no column to
    // store into.
    EXPECT_TRUE(Editing(*v).End(0, OwnerColumn(-1), "x", value, EditEnd::Return));
    EXPECT_TRUE(Editing(*v).End(0, OwnerColumn(7), "x", value, EditEnd::Return));
    EXPECT_EQ(Stored(0, 0), "r0c0");
    EXPECT_EQ(stores, 0);
}

TEST_F(ViewEditingTest, PasswordCellsAreEditedMaskedOnOneLine) {
    v->setiColumnType(1, kPassword);
    v->setiCellType(0, 2, kText);
    // Both columns ask for wrapped text, so the difference below comes from the cell type: a
    // password stays on one line, the text cell gets the multi-line field.
    v->store().Column(1)->TextWrapMode = 1;
    v->store().Column(2)->TextWrapMode = 1;
    v->iEditCell(0, 1);
    EXPECT_FALSE(Editing(*v).Editor()->Multiline());
    EXPECT_TRUE(Editing(*v).Editor()->Password());
    EXPECT_EQ(Editing(*v).TextControl(), std::static_pointer_cast<fw::TextEdit>(Editing(*v).Editor()->TextField1()));
    // Reads the mode from the Qt widget itself, which shows that the masking really reaches it.
    EXPECT_EQ(Editing(*v).Editor()->TextField1()->NativeWidget()->property("echoMode").toInt(), 2) << "QLineEdit::Password";
    v->iEditCell(0, 2);
    EXPECT_TRUE(Editing(*v).Editor()->Multiline());
    EXPECT_FALSE(Editing(*v).Editor()->Password());
}

TEST_F(ViewEditingTest, TabMovesTheEditAndStopsOnCellsThatAreNotText) {
    v->setiCellType(1, 0, kCheck);
    Record();
    v->iEditCell(0, 2);
    Type("t");
    // From the last column Tab goes on to the first column of the next row, from 0,2 to 1,0, after
    // storing the text.
    EXPECT_TRUE(Key("\t"));
    EXPECT_EQ(Stored(0, 2), "t");
    EXPECT_FALSE(Editing(*v).EditedCell()) << "a check box is focused, not edited";
    EXPECT_EQ(v->FocusedCell(), (OptionalCell{GridCell{1, 0}}));
    EXPECT_EQ(PointerGestureOf(*v).LastClickedCell, (OptionalCell{GridCell{1, 0}}));
    // The row selection follows the focus to the new cell, as does the last clicked cell above.
    EXPECT_TRUE(v->iSelected(1));

    v->iEditCell(1, 1);
    // EditorKey receives just the character, so the Shift state has to be announced to the
    // keyboard beforehand. It is cleared again after the key, or later keys would count as
    // shifted.
    fw::Keyboard::NoteEvent(Qt::ShiftModifier);
    EXPECT_TRUE(Key("\t"));
    fw::Keyboard::NoteEvent(Qt::NoModifier);
    EXPECT_FALSE(Editing(*v).EditedCell()) << "Shift-Tab lands on the check box";
    EXPECT_EQ(v->FocusedCell(), (OptionalCell{GridCell{1, 0}}));

    v->iEditCell(2, 1);
    EXPECT_TRUE(Key("\t"));
    // The neighbour is a text cell here, so the edit moves along with the focus.
    EXPECT_EQ(Editing(*v).EditedCell(), (OptionalCell{GridCell{2, 2}}));
    EXPECT_EQ(v->FocusedCell(), (OptionalCell{GridCell{2, 2}}));
}

TEST_F(ViewEditingTest, OwnersColumnsInEventsAndTheValueInTheEditedColumn) {
    PropertiesOf(*v).Set(&ViewSettings::iAccessColumnsByInsertionOrder, true);
    v->store().MoveColumn(0, 2);  // shown: inserted 1, 2, 0
    const std::int64_t owner = v->mapColumnGet(DisplayColumn(2)).value;
    ASSERT_EQ(owner, 0);
    std::int64_t seen = -1;
    v->CellDidEdit = [&](std::int64_t, std::int64_t c, std::int64_t, const std::string&, fw::Variant&, bool&) {
        seen = c;
        return false;
    };
    v->iEditCell(1, 0);
    // iEditCell took the owner's column 0, while EditedCell names the place where that column is
    // shown, 2. The event below carries the owner's number again.
    EXPECT_EQ(Editing(*v).EditedCell(), (OptionalCell{GridCell{1, 2}}));
    Type("moved");
    Key("\r");
    EXPECT_EQ(seen, 0);
    // The store is read by the shown position, so the value must be at 2 and not at 0.
    EXPECT_EQ(Stored(1, 2), "moved");
}

TEST_F(ViewEditingTest, ASortWhileEditingMovesTheEditorWithItsRowAndKeepsTheTypedText) {
    v->store().setCellValue(0, 0, fw::Variant("c"));
    v->store().setCellValue(1, 0, fw::Variant("a"));
    v->store().setCellValue(2, 0, fw::Variant("d"));
    v->store().setCellValue(3, 0, fw::Variant("b"));
    int willEdit = 0;
    v->CellWillEdit = [&](std::int64_t, std::int64_t, const fw::Variant&, std::string&) {
        ++willEdit;
        return false;
    };
    v->iEditCell(0, 1);
    Type("half typed");
    HeadingState(*v).SortColumn = 0;
    // Sorted by column 0, the values c, a, d, b become a, b, c, d, so the row being edited moves
    // from 0 to 2.
    GridRowsOf(*v).doSort();
    ASSERT_EQ(Stored(2, 0), "c") << "the row moved";
    EXPECT_EQ(Editing(*v).EditedCell(), (OptionalCell{GridCell{2, 1}}));
    EXPECT_EQ(Editing(*v).TextControl()->Text(), "half typed");
    // The owner is not asked again: it is the same edit in a new place, and asking could replace
    // the half-typed text.
    EXPECT_EQ(willEdit, 1);
    EXPECT_EQ(Editing(*v).Editor()->Top(), GeometryOf(*v).Calculate_RectFromCell(2, DisplayColumn(1)).Top - 3);
    Key("\r");
    // The text goes to the row's new place, not to the row number at which the edit began.
    EXPECT_EQ(Stored(2, 1), "half typed");
}

TEST_F(ViewEditingTest, TheEditorSitsOverTheCellIndentedInTheHierarchy) {
    v->iHierarchical(true);
    struct Case {
        double zoom;
        bool group;
        std::int64_t indent, shrink;  // left edge moves by indent, width loses shrink
    };
    // At depth 2 a group row is indented by 30 points and an ordinary row by 15 more. Zoom 2
    // doubles the ordinary row's indent from 45 to 90.
    for (const Case& c : {Case{1, false, 45, 45}, Case{1, true, 30, 30}, Case{2, false, 90, 180}}) {
        v->store().setisGroup(1, c.group);
        v->store().setRowDepth(1, 2);
        v->mZoom = c.zoom;
        v->lZoom = c.zoom;
        v->iEditCell(1, 0);
        clock.AdvanceMs(2000);  // any scroll into view has ended
        // Placed once more after the scrolling, so the position belongs to the final state of the
        // view.
        Editing(*v).PlaceEditor();
        const fw::Rect r = GeometryOf(*v).Calculate_RectFromCell(1, DisplayColumn(0));
        ASSERT_EQ(v->store().RowDepth(1), 2);
        const double z = c.zoom;
        // The cell's rectangle is in unzoomed points and is scaled here, while the content's own
        // offset is added as it is. The sum is cut to a whole number.
        const auto left = static_cast<std::int64_t>(v->mbounds->left() + static_cast<double>(r.Left) * z);
        EXPECT_EQ(Editing(*v).Editor()->Left(), left + c.indent - 3) << c.zoom << c.group;
        EXPECT_EQ(Editing(*v).Editor()->Width(), static_cast<std::int64_t>(static_cast<double>(r.Width) * z) - c.shrink + 6)
            << c.zoom << c.group;
        // Closes the editor without storing, so the next case opens it afresh.
        Key("\x1b");
    }
}

TEST_F(ViewEditingTest, UnderTheHeadingTheEditorWaitsOutOfSight) {
    v->setiHeadingHeight(20);
    v->setiHasHeading(true);
    // With 44 rows of content the view of 300 points has something to scroll.
    for (std::int64_t r = 0; r < 40; ++r) v->store().AddRow();
    GeometryOf(*v).AdjustScrollingLayerSize();
    v->iEditCell(1, 1);
    const std::int64_t placed = Editing(*v).Editor()->Top();
    v->mbounds->setTop(-30);  // row 1 (content top 40) now lies under the heading
    Editing(*v).PlaceEditor();
    // Moved outside the view and not closed: 40 - 30 = 10 would put the cell's top above the
    // heading's lower edge at 20. The edit goes on meanwhile.
    EXPECT_EQ(Editing(*v).Editor()->Left(), -500);
    EXPECT_EQ(Editing(*v).Editor()->Top(), v->Height() + 100);
    v->mbounds->setTop(0);
    Editing(*v).PlaceEditor();
    // Scrolled back, the editor returns to exactly its former place, so nothing is lost by moving
    // it away.
    EXPECT_EQ(Editing(*v).Editor()->Top(), placed);
}

TEST_F(ViewEditingTest, NavigationMovesTheFocusedCell) {
    v->iNavigateToNextCell(1, 0, true, 0);
    EXPECT_FALSE(v->FocusedCell()) << "nothing focused: nothing moves";
    v->iFocusCell(0, 2);
    // One step right from the last column with wrapping goes to the first column of the next row.
    v->iNavigateToNextCell(1, 0, true, -1);
    EXPECT_EQ(v->FocusedCell(), (OptionalCell{GridCell{1, 0}}));
    v->iFocusCell(1, 2);
    // The same step without wrapping comes round to the first column of the same row.
    v->iNavigateToNextCell(1, 0, false, 0);
    EXPECT_EQ(v->FocusedCell(), (OptionalCell{GridCell{1, 0}})) << "without wrap the focus stays in the row";
    // The last two parameters are references through which the owner replaces the target: the step
    // down from 1,0 would reach 2,0, but the focus goes to 3,1.
    v->WillNavigateToCell = [](std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t& r,
                               std::int64_t& c) {
        r = 3;
        c = 1;
    };
    v->iNavigateToNextCell(0, 1, false, 0);
    EXPECT_EQ(v->FocusedCell(), (OptionalCell{GridCell{3, 1}}));
    // Negative numbers take the focus away from the cells altogether.
    v->iFocusCell(-1, -1);
    EXPECT_FALSE(v->FocusedCell());
}

TEST_F(ViewEditingTest, AControlIsAChildWhenItsParentsReachTheView) {
    EXPECT_TRUE(Editing(*v).IsInView(Editing(*v).Editor()->TextField1())) << "the editor's field lies in the view";
    auto elsewhere = OpenInputView(100, 100);
    EXPECT_FALSE(Editing(*v).IsInView(Editing(*elsewhere).Editor()->TextField1())) << "another view's editor";
    // The view does not count as its own child, and null below is answered with false.
    EXPECT_FALSE(Editing(*v).IsInView(v));
    EXPECT_FALSE(Editing(*v).IsInView(nullptr));
}

TEST_F(ViewEditingTest, HoverOpensTheEditorOnTheClickedTextCell) {
    // The pointer's position is taken as it is, so the tested cell is found here and not fixed in
    // advance; the check below makes sure that it exists.
    const OptionalCell under = SelectionOf(*v).CellAt(v->MousePositionX(), v->MousePositionY(), false, false);
    ASSERT_TRUE(under && under->row >= 0 && under->row < 4 && under->column < 3) << "the pointer rests on a cell";
    // Another row in the same column, whichever row the pointer is on.
    PointerGestureOf(*v).LastClickedCell = GridCell{under->row == 0 ? 1 : 0, under->column};
    // Called directly in place of waiting for the timer. The editor opens if the cell under the
    // pointer is also the last one clicked and can be edited as text.
    Editing(*v).HoverElapsed();
    EXPECT_FALSE(Editing(*v).EditedCell()) << "another cell was clicked";
    v->setiCellType(under->row, under->column, kCheck);
    PointerGestureOf(*v).LastClickedCell = under;
    Editing(*v).HoverElapsed();
    EXPECT_FALSE(Editing(*v).EditedCell()) << "not a text cell";
    // A password cell counts as text here.
    v->setiCellType(under->row, under->column, kPassword);
    Editing(*v).HoverElapsed();
    EXPECT_EQ(Editing(*v).EditedCell(), under);
    v->iEditDelay(0.8);
    EXPECT_DOUBLE_EQ(v->iEditDelay(), 0.8);
    // The delay is set in seconds and the timer runs in milliseconds: 0.8 gives 800.
    EXPECT_DOUBLE_EQ(grid_fixture::HoveringTimerPeriod(*v), 800);
}

// ---- pop-up and date cells ----

struct MenuShown {
    std::vector<std::string> titles;
    // Neither an option's number nor -1 for none, so -2 remaining here shows that no menu was
    // asked for.
    std::int64_t checked = -2;
    fw::Point at;
    std::int64_t minWidth = 0;
};

class ViewChoiceTest : public ViewEditingTest {
protected:
    MenuShown shown;
    // What the replaced menu returns as the chosen option; -1 stands for a dismissed menu.
    std::int64_t answer = -1;
    // The presenters are not part of one view, so the former ones are kept here and put back in
    // TearDown. Otherwise later tests would call functions that refer to a destroyed fixture.
    ZarvoDataView::Internal::CellEditing::PopupMenuPresenter savedMenu;
    ZarvoDataView::Internal::CellEditing::DatePickerPresenter savedPicker;
    std::shared_ptr<fw::Date> pickerStart;
    // The date picker answers later through a callback, unlike the menu, which returns its choice
    // at once. Keeping the callback lets a test look at the state in between.
    std::function<void(const std::shared_ptr<fw::Control>&, const std::shared_ptr<fw::Date>&)> pickerAnswer;

    void SetUp() override {
        ViewEditingTest::SetUp();
        savedMenu = ZarvoDataView::Internal::CellEditing::PopupMenuShower();
        savedPicker = ZarvoDataView::Internal::CellEditing::DatePickerShower();
        ZarvoDataView::Internal::CellEditing::PopupMenuShower() = [this](DataViewInternals&, const std::vector<std::string>& titles,
                                                      std::int64_t checked, fw::Point at, std::int64_t minWidth) {
            shown = {titles, checked, at, minWidth};
            return answer;
        };
        ZarvoDataView::Internal::CellEditing::DatePickerShower() = [this](const std::shared_ptr<fw::Date>& date, auto callback,
                                                       const std::shared_ptr<fw::Control>&, std::int64_t,
                                                       std::int64_t, std::int64_t, std::int64_t,
                                                       const std::shared_ptr<fw::Date>&,
                                                       const std::shared_ptr<fw::Date>&, bool) {
            pickerStart = date;
            pickerAnswer = std::move(callback);
        };
        v->setiColumnType(1, kPopUp);
        // The list's index of -1 means that nothing is chosen in the column's own list.
        v->store().setColumnOptionList(
            1, std::make_shared<ZarvoDataView::OptionList>(-1, std::vector<std::string>{"one", "two", "three"}));
        Record();
    }
    void TearDown() override {
        // Put back before the base class destroys the view.
        ZarvoDataView::Internal::CellEditing::PopupMenuShower() = savedMenu;
        ZarvoDataView::Internal::CellEditing::DatePickerShower() = savedPicker;
        ViewEditingTest::TearDown();
    }
};

TEST_F(ViewChoiceTest, APopUpChoiceIsStoredAndAnnounced) {
    v->store().setCellValue(0, 1, fw::Variant(std::int64_t{2}));
    answer = 0;
    v->iShowPopupMenu(0, 1);
    EXPECT_EQ(shown.titles, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(shown.checked, 2);
    EXPECT_EQ(v->store().CellValue(0, 1).AsDouble(), 0);
    // The choice is stored as its number, an integer, not as the option's title.
    EXPECT_TRUE(v->store().CellValue(0, 1).IsInteger());
    // No "will", "did" or "lost": a choice from a menu opens no editor.
    EXPECT_EQ(log, (std::vector<std::string>{"text 0,1", "action 0,1"}));
    // The change event is scheduled and not sent at once, so it is counted after virtual time has
    // moved on, and it must come exactly once.
    const int before = v->changes;
    clock.AdvanceMs(1000);
    EXPECT_EQ(v->changes, before + 1);
    // The choice lives in the cell. Writing it into the shared list would change what other cells
    // of the column show.
    EXPECT_FALSE(v->store().ColumnOptionList(1)->Index == 0) << "the column's own list is untouched";
}

TEST_F(ViewChoiceTest, ADismissedMenuOrAnOwnerThatTakesTheChoiceStoresNothing) {
    v->store().setCellValue(1, 1, fw::Variant(std::int64_t{1}));
    answer = -1;
    v->iShowPopupMenu(1, 1);
    EXPECT_TRUE(log.empty());
    answer = 2;
    ZarvoDataView::OptionListRef got;
    v->CellPopupMenuAction = [&](const ZarvoDataView::OptionListRef& list, std::int64_t, std::int64_t) {
        // The owner receives a list whose index is already the new choice, 2. Returning true keeps
        // the grid from storing it, so the cell still holds 1 and no event follows.
        got = list;
        return true;
    };
    v->iShowPopupMenu(1, 1);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->Index, 2);
    EXPECT_EQ(v->store().CellValue(1, 1).AsDouble(), 1);
    EXPECT_TRUE(log.empty());
    // Not a pop-up cell: no menu.
    shown = {};
    v->iShowPopupMenu(1, 0);
    EXPECT_TRUE(shown.titles.empty());
    EXPECT_EQ(shown.checked, -2);
}

TEST_F(ViewChoiceTest, RowsRemovedWhileTheMenuIsUpGetNothing) {
    // The presenter stands for the time the menu is open: the row goes away meanwhile, and then a
    // valid option is returned.
    ZarvoDataView::Internal::CellEditing::PopupMenuShower() = [this](DataViewInternals&, const std::vector<std::string>&, std::int64_t,
                                                  fw::Point, std::int64_t) {
        v->store().RemoveRow(3);
        return 1;
    };
    v->iShowPopupMenu(3, 1);
    // Row 3 no longer exists when the answer arrives, so the choice is dropped without an event.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(v->store().Count(), 3);
}

TEST_F(ViewChoiceTest, TheMenuWidthAndPlaceFollowTheCellAndZoom) {
    v->mZoom = 2;
    v->lZoom = 2;
    v->iShowPopupMenu(0, 1);
    const fw::Rect r = GeometryOf(*v).Calculate_RectFromCell(0, DisplayColumn(1));
    // The expected place below leaves out the scroll offset, which holds just for an unscrolled
    // view.
    ASSERT_EQ(v->ScrollPositionX(), 0);
    // The cell's rectangle is in unzoomed points: 3 are taken off its width and the rest is
    // doubled by the zoom.
    EXPECT_EQ(shown.minWidth, (r.Width - 3) * 2);
    EXPECT_EQ(shown.at.X, r.Left * 2 + 2);
    EXPECT_EQ(shown.at.Y, (r.Top * 2 + r.Height) - 10);
    EXPECT_EQ(shown.checked, 0) << "a cell without a value shows option 0 of the column";
}

TEST_F(ViewChoiceTest, MenuTitlesAreShownAsPlainText) {
    // The real presenter is needed here, as the test is about the menu that Qt builds.
    ZarvoDataView::Internal::CellEditing::PopupMenuShower() = savedMenu;
    v->store().setColumnOptionList(
        1, std::make_shared<ZarvoDataView::OptionList>(-1, std::vector<std::string>{"R&D", "-", "a\tb"}));
    QStringList texts;
    // Showing the menu does not return until it is closed, so this has to be queued beforehand and
    // runs inside the menu's own event loop.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions()) texts << a->text();
        menu->setActiveAction(menu->actions().at(1));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Return picks the active item, which closes the menu and lets iShowPopupMenu go on.
        QApplication::sendEvent(menu, &enter);
    });
    v->iShowPopupMenu(0, 1);
    // Qt reads a single & as the mark of a shortcut letter and a tab as the start of the shortcut
    // column, so the first is doubled and the second becomes a space.
    EXPECT_EQ(texts, (QStringList{"R&&D", "-", "a b"}));
    // The item titled "-" was chosen, so it is an ordinary option with the number 1 and not a
    // separator.
    EXPECT_EQ(v->store().CellValue(0, 1).AsDouble(), 1);
}

TEST_F(ViewChoiceTest, AChosenDateIsStoredAndAnnouncedACancelChangesNothing) {
    v->setiColumnType(2, 6);
    // A plain number of seconds, two days, which the picker must receive as its starting date.
    v->store().setCellValue(2, 2, fw::Variant(86400.0 * 2));
    std::int64_t prepared = -1;
    v->prepareDatePicker = [&](std::int64_t, std::int64_t c, std::shared_ptr<fw::Date>&, std::shared_ptr<fw::Date>&,
                               bool&) { prepared = c; };
    Editing(*v).ShowDatePicker(2, 2);
    EXPECT_EQ(prepared, 2);
    // While the picker is open the view is marked as being in a pop-up and remembers the cell that
    // the date is for; the answer clears both.
    EXPECT_TRUE(RendererState(*v).inPopup);
    EXPECT_EQ(Editing(*v).DateChoiceCell(), (OptionalCell{GridCell{2, 2}}));
    EXPECT_EQ(PointerGestureOf(*v).LastClickedCell, (OptionalCell{GridCell{2, 2}}));
    ASSERT_TRUE(pickerStart);
    EXPECT_DOUBLE_EQ(pickerStart->TotalSeconds(), 86400.0 * 2);

    // Set by hand, as no mouse press took place; a chosen date must clear it.
    PointerGestureOf(*v).LastClickedPopup = GridCell{2, 2};
    pickerAnswer(v, std::make_shared<fw::Date>(2024, 5, 6));
    EXPECT_EQ(v->store().CellValue(2, 2).Type(), fw::VarType::Date);
    EXPECT_EQ(v->store().CellValue(2, 2).AsDate(), fw::Date(2024, 5, 6));
    // The action is announced before the text here, the reverse of the pop-up menu's order.
    EXPECT_EQ(log, (std::vector<std::string>{"action 2,2", "text 2,2"}));
    EXPECT_FALSE(RendererState(*v).inPopup);
    EXPECT_FALSE(Editing(*v).DateChoiceCell());
    EXPECT_FALSE(PointerGestureOf(*v).LastClickedPopup);

    log.clear();
    Editing(*v).ShowDatePicker(3, 2);
    PointerGestureOf(*v).LastClickedPopup = GridCell{3, 2};
    // A null date is the picker's cancel: the open state ends, but nothing is stored or announced.
    pickerAnswer(v, nullptr);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(RendererState(*v).inPopup);
    EXPECT_FALSE(Editing(*v).DateChoiceCell());
    EXPECT_TRUE(PointerGestureOf(*v).LastClickedPopup) << "a cancel leaves the pressed cell";
    // Still the text from SetUp, so the column's date type alone did not convert the cell.
    EXPECT_TRUE(v->store().CellValue(3, 2).IsString());
}

}  // namespace
