// Handing the keyboard to a cell's container: from the action keys on the
// focused cell, from Tab and Shift-Tab, and through iActivateCell with an
// owner's column; closing the view forgets the containers it took into use.
#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "ViewInputTesting.h"
#include "grid/view/CellContainer.h"
#include "grid/view/CellEditing.h"
#include "grid/view/ColumnRecords.h"
#include "grid/view/GridProperties.h"
#include "grid/view/CellContainerDrawing.h"
#include "grid/view/CellContainerPlacing.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "platform/draw/Graphics.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/TextField.h"
#include "platform/widgets/Window.h"
#include "support/CellEdit.h"

using ZarvoDataView::Internal::ViewSettings;

namespace {

using input_testing::GridCell;
using input_testing::GridView;
using input_testing::OptionalCell;
using view_testing::OwnerColumn;
using ContainerRef = view_testing::DataViewInternals::ContainerRef;

class KeyView : public GridView {
public:
    using DataViewInternals::Event_KeyDown;
};

using input_testing::FieldCell;

// Three columns of 100 under no heading, eight rows of 20; rows 0 to 3 of
// column 1 hold the container, drawn once so the grid takes it into use.
// The grid holds the keyboard focus.
class ViewActivationTest : public ::testing::Test {
protected:
    void SetUp() override {
        fw::Keyboard::Reset();
        view = canvas_testing::OpenCanvas<KeyView>(400, 300, canvas_testing::TransientHost());
        input_testing::Grid(*view, {"100", "100", "100"}, 8, false);
        for (std::int64_t row = 0; row < 4; ++row) view->store().setCellContainer(row, 1, cell);
        fw::RecordingGraphics g(400, 80);
        ContainerDrawingOf(*view).Render_CellContainer(g, cell, 0, 1, 100, 20, 0, 0, fw::Color::FromPacked(0xFFFFFF), false, 1);
        cell->Row = -1;
        cell->Column = -1;
        view->SetFocus();
    }
    void TearDown() override { fw::Keyboard::Reset(); }

    bool Press(char code, Qt::KeyboardModifiers mods = {}) {
        fw::Keyboard::NoteEvent(mods);
        const bool used = view->Event_KeyDown(std::string(1, code));
        fw::Keyboard::NoteEvent({});
        return used;
    }
    QWidget* FocusWidget() { return view->NativeWidget()->window()->focusWidget(); }
    bool ViewHasFocus() { return FocusWidget() == view->NativeWidget(); }
    // The keyboard focus is on the container or one of its controls.
    bool ContainerHasFocus() {
        QWidget* focus = FocusWidget();
        QWidget* container = cell->EmbeddingControl() ? cell->EmbeddingControl()->NativeWidget() : nullptr;
        return focus != nullptr && container != nullptr && (focus == container || container->isAncestorOf(focus));
    }

    fw::ScopedVirtualScheduler clock;
    std::shared_ptr<KeyView> view;
    std::shared_ptr<FieldCell> cell = FieldCell::Make();
};

TEST_F(ViewActivationTest, AnActionKeyOnACellWithAContainerHandsItTheKeyboard) {
    for (char key : {fw::KeyCode::Return, '\n', fw::KeyCode::Enter, ' '}) {
        SCOPED_TRACE(int(key));
        ContainerPlacingOf(*view).AdjustContainers(-1000, -1000, false, false);
        view->SetFocus();
        ASSERT_TRUE(ViewHasFocus());
        view->setFocusedCell(GridCell{2, 1});
        EXPECT_TRUE(Press(key));
        EXPECT_EQ(cell->Row, 2);
        EXPECT_EQ(cell->Column, 1);
        EXPECT_TRUE(cell->Visible());
        EXPECT_FALSE(cell->KeepFocus);
        EXPECT_TRUE(ContainerHasFocus());
        EXPECT_EQ(view->FocusedCell(), (OptionalCell{GridCell{2, 1}}));
    }
}

TEST_F(ViewActivationTest, AnActionKeyOnACellWithoutAContainerLeavesTheContainersWhereTheyAre) {
    ASSERT_EQ(ContainerPlacingOf(*view).AdjustContainers(150, 50, false, false), cell);  // over (2, 1)
    view->SetFocus();
    view->setFocusedCell(GridCell{5, 0});
    EXPECT_TRUE(Press(fw::KeyCode::Return));
    EXPECT_EQ(cell->Row, 2);
    EXPECT_TRUE(ViewHasFocus());
}

TEST_F(ViewActivationTest, TabOntoACellWithAContainerHandsItTheKeyboardAndTabOffTakesItAway) {
    struct Step {
        const char* what;
        GridCell from;
        bool backwards;
        GridCell to;
        std::int64_t containerRow;  // -1: out of view
        bool containerHasFocus;
    };
    const Step steps[] = {
        {"Tab onto the container's cell", {1, 0}, false, {1, 1}, 1, true},
        {"Tab off it to a plain cell", {1, 1}, false, {1, 2}, -1, false},
        {"Shift-Tab back onto it", {1, 2}, true, {1, 1}, 1, true},
        {"Shift-Tab off it", {1, 1}, true, {1, 0}, -1, false},
        {"Shift-Tab onto another row's container cell", {2, 2}, true, {2, 1}, 2, true},
        {"Tab onto a row without the container", {4, 0}, false, {4, 1}, -1, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        view->SetFocus();
        view->setFocusedCell(s.from);
        EXPECT_TRUE(Press(fw::KeyCode::Tab, s.backwards ? Qt::ShiftModifier : Qt::KeyboardModifiers{}));
        EXPECT_EQ(view->FocusedCell(), (OptionalCell{s.to}));
        EXPECT_EQ(cell->Row, s.containerRow);
        EXPECT_EQ(ContainerHasFocus(), s.containerHasFocus);
        if (!s.containerHasFocus) {
            EXPECT_TRUE(ViewHasFocus());
        }
    }
}

TEST_F(ViewActivationTest, TabOntoATextCellLeavesItsEditorWithTheKeyboard) {
    view->store().setCellType(5, 2, 3);
    view->setFocusedCell(GridCell{5, 1});
    EXPECT_TRUE(Press(fw::KeyCode::Tab));
    ASSERT_EQ(Editing(*view).EditedCell(), (OptionalCell{GridCell{5, 2}}));
    ASSERT_NE(Editing(*view).Editor(), nullptr);
    EXPECT_EQ(view->TrueWindow()->Focus(), Editing(*view).TextControl()->AsControl());
}

TEST_F(ViewActivationTest, ActivatingACellTakesTheOwnersColumn) {
    // The owner numbers the columns by insertion order; the container's
    // column, inserted first as 1, is shown third after the moves.
    PropertiesOf(*view).Set(&ViewSettings::iAccessColumnsByInsertionOrder, true);
    view->store().MoveColumn(1, 2);
    ASSERT_EQ(Columns(*view).mapColumn(OwnerColumn(1)).value, 2);
    const ContainerRef got = view->iActivateCell(3, OwnerColumn(1), true);
    EXPECT_EQ(got, cell);
    EXPECT_EQ(cell->Row, 3);
    EXPECT_EQ(cell->Column, 2);
    EXPECT_TRUE(ContainerHasFocus());

    // A cell without one: every container leaves the view, the grid takes the
    // keyboard and nothing is answered.
    EXPECT_EQ(view->iActivateCell(3, OwnerColumn(0), true), nullptr);
    EXPECT_EQ(cell->Row, -1);
    EXPECT_TRUE(ViewHasFocus());
    // Outside the grid: the same.
    for (const auto& [row, column] : {std::pair<std::int64_t, std::int64_t>{-1, 1}, {3, -1}, {8, 1}, {3, 3}}) {
        EXPECT_EQ(view->iActivateCell(row, OwnerColumn(column), true), nullptr) << row << "," << column;
        EXPECT_TRUE(ViewHasFocus());
    }
}

TEST_F(ViewActivationTest, ClosingTheViewForgetsTheContainersItTookIntoUse) {
    ASSERT_FALSE(ContainerDrawingOf(*view).TakenKinds().empty());
    view->handle_closeEvent();
    EXPECT_TRUE(ContainerDrawingOf(*view).TakenKinds().empty());
    EXPECT_TRUE(ContainerDrawingOf(*view).TakenClones().empty());
}

}  // namespace
