// The grid view on the accessibility bus: its table or tree interface and
// the cells with their texts, states and actions, read in process through
// QAccessible as a screen reader's bridge reads them. (The offscreen
// platform has no accessibility bridge, so QAccessible is never active here
// and no event is sent: the events are tested on an X server, in
// tests/windows/xaccess.)
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ViewTesting.h"
#include "common/AccessibleTree.h"
#include "common/Testing.h"
#include "grid/store/ListColumn.h"
#include "grid/view/GridRows.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"

using namespace view_testing;

namespace {

std::string Text(QAccessibleInterface* iface) {
    return iface != nullptr ? iface->text(QAccessible::Name).toStdString() : "<none>";
}

class ViewAccessibilityTest : public testing_support::FrameworkTest {
protected:
    // An open grid of three columns "Name", "On", "Secret" (check box and
    // password) over four rows, with a heading.
    std::shared_ptr<GridView> Table() {
        auto view = OpenView(300, 200);
        Grid(*view, {"*", "60", "60"}, 0, true);
        DataSource& store = view->store();
        for (const char* name : {"alpha", "beta", "gamma", "delta"})
            store.AddRow(std::vector<std::string>{name, "", "pw"});
        view->setiHeading(OwnerColumn(0), "Name");
        view->setiHeading(OwnerColumn(1), "On");
        view->setiHeading(OwnerColumn(2), "Secret");
        view->setiColumnType(OwnerColumn(1), ZarvoDataView::CellTypeCode(ZarvoDataView::CellType::CheckBox));
        view->setiColumnType(OwnerColumn(2), ZarvoDataView::CellTypeCode(ZarvoDataView::CellType::Password));
        view->setiCellState(1, OwnerColumn(1), false, 1);
        view->setiCellState(2, OwnerColumn(1), false, 2);
        Settle(*view);
        return view;
    }
    void Settle(GridView& view) {
        clock.AdvanceMs(50);
        view.PaintAt(300, 200);
        clock.AdvanceMs(50);
    }
    static QAccessibleInterface* Of(GridView& view) {
        return QAccessible::queryAccessibleInterface(view.NativeWidget());
    }

    fw::ScopedVirtualScheduler clock;
};

TEST_F(ViewAccessibilityTest, AFlatGridIsATableOfItsHeadingsAndCells) {
    auto view = Table();
    QAccessibleInterface* grid = Of(*view);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->role(), QAccessible::Table);
    QAccessibleTableInterface* table = grid->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 4);
    EXPECT_EQ(table->columnCount(), 3);
    EXPECT_EQ(grid->childCount(), 15);  // a row of headings and four of cells
    EXPECT_EQ(table->columnDescription(0), "Name");

    std::vector<std::string> texts;
    for (int i = 0; i < grid->childCount(); ++i) texts.push_back(Text(grid->child(i)));
    // The check boxes named with their rows' names; the passwords nothing.
    EXPECT_EQ(texts, (std::vector<std::string>{"Name", "On", "Secret", "alpha", "alpha", "", "beta", "beta", "", "gamma",
                                               "gamma", "", "delta", "delta", ""}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(grid->child(i)->role(), QAccessible::ColumnHeader) << i;
    QAccessibleInterface* cell = grid->child(3);
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    EXPECT_EQ(cell->parent(), grid);
    EXPECT_EQ(grid->indexOfChild(cell), 3);
    EXPECT_EQ(grid->child(3), cell) << "a cell asked for again is the same interface";
    EXPECT_EQ(table->cellAt(0, 0), cell);
    QAccessibleTableCellInterface* place = cell->tableCellInterface();
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->rowIndex(), 0);
    EXPECT_EQ(place->columnIndex(), 0);
    ASSERT_EQ(place->columnHeaderCells().size(), 1);
    EXPECT_EQ(Text(place->columnHeaderCells().front()), "Name");
    view->setiCellHelpTag(0, OwnerColumn(0), "the first row");
    EXPECT_EQ(cell->text(QAccessible::Description), "the first row") << "a cell's help tag describes it";
    EXPECT_TRUE(cell->rect().isValid());
    for (int i : {0, 2, 3, 7, 14}) {
        QAccessibleInterface* at = grid->child(i);
        EXPECT_EQ(grid->childAt(at->rect().center().x(), at->rect().center().y()), at) << i;
    }
}

// A table without rows keeps its headings for a reader: the first row's
// place gives each column's heading, which is its own column header (a
// reader asks a table for a column's header through that place).
TEST_F(ViewAccessibilityTest, ATableWithoutRowsStillGivesItsColumnsHeaders) {
    auto view = Table();
    QAccessibleTableInterface* table = Of(*view)->tableInterface();
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->cellAt(0, 0), nullptr);
    EXPECT_EQ(table->cellAt(0, 0)->role(), QAccessible::Cell) << "with rows the place is the first row's cell";
    view->store().DeleteAllRows();
    Settle(*view);
    ASSERT_EQ(table->rowCount(), 0);
    for (int column = 0; column < 3; ++column) {
        QAccessibleInterface* place = table->cellAt(0, column);
        ASSERT_NE(place, nullptr) << column;
        EXPECT_EQ(place->role(), QAccessible::ColumnHeader) << column;
        ASSERT_NE(place->tableCellInterface(), nullptr);
        const auto headers = place->tableCellInterface()->columnHeaderCells();
        ASSERT_EQ(headers.size(), 1) << column;
        EXPECT_EQ(headers.front(), place);
        EXPECT_EQ(Text(headers.front()), (std::vector<std::string>{"Name", "On", "Secret"})[column]);
    }
    EXPECT_EQ(table->cellAt(1, 0), nullptr);
    EXPECT_EQ(table->cellAt(0, 3), nullptr);
    view->setiHasHeading(false);
    Settle(*view);
    EXPECT_EQ(table->cellAt(0, 0), nullptr) << "no heading, no header";
}

TEST_F(ViewAccessibilityTest, CheckBoxCellsAreCheckableWithTheirStateAndPasswordCellsTellNothing) {
    auto view = Table();
    QAccessibleTableInterface* table = Of(*view)->tableInterface();
    struct Case {
        int row;
        bool checked, mixed;
    };
    for (const Case c : {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}}) {
        const QAccessible::State s = table->cellAt(c.row, 1)->state();
        // A check box, so that a reader over a bridge without the checkable
        // state still says whether it is ticked.
        EXPECT_EQ(table->cellAt(c.row, 1)->role(), QAccessible::CheckBox) << c.row;
        EXPECT_TRUE(s.checkable) << c.row;
        EXPECT_EQ(bool(s.checked), c.checked) << c.row;
        EXPECT_EQ(bool(s.checkStateMixed), c.mixed) << c.row;
    }
    // Each box named with its row's name, the password cell's text never.
    EXPECT_EQ(table->cellAt(0, 1)->text(QAccessible::Name), "alpha");
    EXPECT_EQ(table->cellAt(3, 1)->text(QAccessible::Name), "delta");
    QAccessibleInterface* secret = table->cellAt(0, 2);
    EXPECT_TRUE(secret->state().passwordEdit);
    EXPECT_EQ(secret->text(QAccessible::Name), "");
    EXPECT_EQ(secret->text(QAccessible::Value), "");
    EXPECT_EQ(view->store().CellText(0, 2), "pw");

    // Toggling through the cell's action does what Space does.
    QAccessibleActionInterface* actions = table->cellAt(0, 1)->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    int cellActions = 0;
    view->CellAction = [&](std::int64_t row, std::int64_t column) {
        ++cellActions;
        EXPECT_EQ(row, 0);
        EXPECT_EQ(column, 1);
    };
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(view->store().CellState(0, 1), 1);
    EXPECT_EQ(cellActions, 1);
    EXPECT_TRUE(table->cellAt(0, 1)->state().checked);
}

TEST_F(ViewAccessibilityTest, PopUpCellsTellTheirOptionAsValueAndHiddenRowsAndColumnsAreLeftOut) {
    auto view = Table();
    auto options = std::make_shared<ZarvoDataView::OptionList>(1, std::vector<std::string>{"Local", "Remote"});
    view->setiCellType(3, OwnerColumn(0), ZarvoDataView::CellTypeCode(ZarvoDataView::CellType::PopUp));
    view->setiCellOptionList(3, OwnerColumn(0), options);
    view->setiRowHidden(1, true);
    view->setiColumnHidden(OwnerColumn(2), true);
    Settle(*view);
    QAccessibleInterface* grid = Of(*view);
    QAccessibleTableInterface* table = grid->tableInterface();
    EXPECT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->columnCount(), 2);
    std::vector<std::string> firsts;
    for (int r = 0; r < table->rowCount(); ++r) firsts.push_back(Text(table->cellAt(r, 0)));
    EXPECT_EQ(firsts, (std::vector<std::string>{"alpha", "gamma", "Remote"}));
    QAccessibleInterface* popup = table->cellAt(2, 0);
    EXPECT_EQ(popup->text(QAccessible::Value), "Remote");
    EXPECT_TRUE(popup->state().hasPopup);
    EXPECT_EQ(grid->indexOfChild(popup), (2 + 1) * 2);
}

TEST_F(ViewAccessibilityTest, AHierarchicalGridIsATreeWhoseFoldersExpandAndCollapse) {
    auto view = OpenView(300, 200);
    view->iHierarchical(true);
    GridRowsOf(*view).setiChildrenPersist(true);
    Grid(*view, {"*"}, 0, false);
    view->iAddFolder({"Servers"});
    view->iAddChildRow(0, std::string("web"));
    view->iAddChildRow(0, std::string("db"));
    view->iAddRow(std::string("loose"));
    GridRowsOf(*view).doExpandRow(0);
    Settle(*view);
    QAccessibleInterface* grid = Of(*view);
    EXPECT_EQ(grid->role(), QAccessible::Tree);
    std::vector<std::string> texts;
    for (int i = 0; i < grid->childCount(); ++i) texts.push_back(Text(grid->child(i)));
    EXPECT_EQ(texts, (std::vector<std::string>{"Servers", "web", "db", "loose"}));
    QAccessibleInterface* folder = grid->child(0);
    EXPECT_EQ(folder->role(), QAccessible::TreeItem);
    EXPECT_TRUE(folder->state().expandable);
    EXPECT_TRUE(folder->state().expanded);
    EXPECT_FALSE(grid->child(1)->state().expandable);
    const QAccessible::Id db = QAccessible::uniqueId(grid->child(2));

    folder->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    Settle(*view);
    EXPECT_FALSE(folder->state().expanded);
    EXPECT_TRUE(folder->state().collapsed);
    EXPECT_EQ(grid->childCount(), 2);
    EXPECT_EQ(Text(grid->child(1)), "loose");
    EXPECT_EQ(QAccessible::accessibleInterface(QAccessible::uniqueId(folder)), folder);
    EXPECT_EQ(QAccessible::accessibleInterface(db), nullptr) << "the cell of a row collapsed away is let go";
}

TEST_F(ViewAccessibilityTest, AnotherStoreShownLetsTheCellsOfTheLastOneGo) {
    auto view = Table();
    QAccessibleInterface* grid = Of(*view);
    const QAccessible::Id alpha = QAccessible::uniqueId(grid->tableInterface()->cellAt(0, 0));
    auto other = std::make_shared<DataSource>();
    Rows(*other, 3, {"one", "two"});
    view->iSetDataSource(other);
    Settle(*view);
    EXPECT_EQ(QAccessible::accessibleInterface(alpha), nullptr) << "the row IDs of the new store are not the old rows";
    EXPECT_EQ(grid->tableInterface()->rowCount(), 2);
    EXPECT_EQ(Text(grid->tableInterface()->cellAt(0, 0)), "one");
}

TEST_F(ViewAccessibilityTest, FiftyThousandRowsBuildOnlyTheCellsAskedForAndLetGoOfRemovedRows) {
    auto view = OpenView(300, 200);
    Grid(*view, {"*", "60"}, 0, false);
    std::vector<std::string> texts;
    for (int i = 0; i < 50000; ++i) texts.push_back("row " + std::to_string(i));
    GridRowsOf(*view).iAddRows(texts, std::vector<fw::Variant>(texts.size()));
    view->setiRowHidden(10, true);
    Settle(*view);
    QAccessibleInterface* grid = Of(*view);
    QAccessibleTableInterface* table = grid->tableInterface();
    EXPECT_EQ(table->rowCount(), 49999);
    EXPECT_EQ(grid->childCount(), 49999 * 2);
    QAccessibleInterface* last = table->cellAt(49998, 0);
    EXPECT_EQ(Text(last), "row 49999");
    EXPECT_EQ(grid->indexOfChild(last), 49998 * 2);
    EXPECT_EQ(Text(table->cellAt(10, 0)), "row 11");
    const QAccessible::Id id = QAccessible::uniqueId(last);
    view->iRemoveRow(49999);
    Settle(*view);
    EXPECT_EQ(table->rowCount(), 49998);
    EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr) << "the removed row's cell is let go";
}

// Runs `then` whenever `widget` is hidden, while it lives.
class WhenHidden : public QObject {
public:
    WhenHidden(QWidget* widget, std::function<void()> then) : widget_(widget), then_(std::move(then)) {
        widget->installEventFilter(this);
    }
    ~WhenHidden() override {
        if (widget_ != nullptr) widget_->removeEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Hide) then_();
        return false;
    }

private:
    QPointer<QWidget> widget_;
    std::function<void()> then_;
};

// Every interface a screen reader may hold of a grid (the grid, a heading,
// cells of a folder and of rows about to go) asked every question at each
// moment of the grid's life: rows removed under a cell, another store shown
// before the rows are laid out again, hidden, its window closed (the grid
// then shows no store), its control gone. Each answer is empty or says the
// interface is invalid; none throws nor reaches the error sink.
TEST_F(ViewAccessibilityTest, EveryAnswerIsSafeWhateverTheGridGoesThrough) {
    testing_support::RecordingErrorSink sink;
    testing_support::FailedAnswers failed;
    for (const bool tree : {false, true}) {
        SCOPED_TRACE(tree ? "a tree" : "a table");
        auto view = OpenView(300, 200);
        if (tree) {
            view->iHierarchical(true);
            GridRowsOf(*view).setiChildrenPersist(true);
        }
        Grid(*view, {"*", "60"}, 0, true);
        view->setiHeading(OwnerColumn(0), "Name");
        view->setiColumnType(OwnerColumn(1), ZarvoDataView::CellTypeCode(ZarvoDataView::CellType::CheckBox));
        if (tree) {
            view->iAddFolder({"Servers"});
            view->iAddChildRow(0, std::string("web"));
            view->iAddChildRow(0, std::string("db"));
            GridRowsOf(*view).doExpandRow(0);
        }
        for (const char* name : {"alpha", "beta", "gamma"}) view->iAddRow(std::string(name));
        Settle(*view);
        QAccessibleInterface* grid = Of(*view);
        ASSERT_NE(grid, nullptr);
        std::vector<QAccessible::Id> held{QAccessible::uniqueId(grid)};
        for (int i = 0; i < grid->childCount(); ++i) held.push_back(QAccessible::uniqueId(grid->child(i)));
        const auto askAll = [&](const char* moment) {
            SCOPED_TRACE(moment);
            for (QAccessible::Id id : held) testing_support::Interrogate(QAccessible::accessibleInterface(id), 2);
            EXPECT_EQ(failed.count(), 0) << "an answer failed " << moment;
            EXPECT_TRUE(sink.reports.empty()) << moment << ": " << sink.reports.front().className;
        };
        askAll("when open");

        view->iRemoveRow(view->iListCount() - 1);
        askAll("with a row removed under its cell, before the layout pass");
        Settle(*view);
        askAll("with a row removed under its cell");

        auto other = std::make_shared<DataSource>();
        Rows(*other, 2, {"one", "two"});
        view->iSetDataSource(other);
        askAll("with another store shown, before the layout pass");
        Settle(*view);
        askAll("with another store shown");
        for (int i = 0; i < grid->childCount(); ++i) held.push_back(QAccessible::uniqueId(grid->child(i)));

        view->NativeWidget()->hide();
        askAll("hidden");
        view->NativeWidget()->show();

        // Closing the window closes the grid (it lets its store go) before
        // the window hides its children: a bridge asks the grid then.
        int askedWhileHiding = 0;
        WhenHidden hiding(view->NativeWidget(), [&] {
            ++askedWhileHiding;
            askAll("while its closing window hides it");
            if (QAccessibleInterface* closing = QAccessible::accessibleInterface(held.front())) {
                EXPECT_EQ(closing->role(), QAccessible::Table) << "no store: the role of a grid without rows";
                EXPECT_EQ(closing->childCount(), 0);
                EXPECT_EQ(closing->tableInterface()->rowCount(), 0);
            }
        });
        view->Window()->Close();
        EXPECT_GT(askedWhileHiding, 0);
        askAll("with its window closed");

        view.reset();
        testing_support::FlushDeletes();
        askAll("with its control gone");
    }
}

}  // namespace
