// The grid control's events: the view's events reach the owner through the
// control's events of the same name, with the owner's answers and changes
// going back to the view.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "grid/GridTesting.h"
#include "grid/store/DataSource.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Variant.h"
#include "platform/draw/Picture.h"

using namespace grid_testing;

namespace {

// One event as the view raises it, without and with an owner handler.
struct RelayCase {
    const char* name;
    // Raises the view's event and describes the answer and the by-reference
    // values the view gets back.
    std::function<std::string(DataViewInternals&)> raise;
    // Binds an owner handler that records its arguments into `seen`, changes
    // the by-reference arguments and gives its answer.
    std::function<void(DataView&, std::string& seen)> bind;
    std::string absent;     // the view's view with no owner handler
    std::string seen;       // what the owner received
    std::string answered;   // the view's view with the owner's handler
};

std::string B(bool b) { return b ? "true" : "false"; }

std::vector<RelayCase> RelayCases() {
    return {
        {"CellClick", [](DataViewInternals& v) { return B(v.CellClick(1, 2, 3, 4)); },
         [](DataView& g, std::string& seen) {
             g.CellClick = [&seen](std::int64_t r, std::int64_t c, std::int64_t x, std::int64_t y) {
                 seen = std::to_string(r) + "," + std::to_string(c) + "," + std::to_string(x) + "," +
                        std::to_string(y);
                 return true;
             };
         },
         "false", "1,2,3,4", "true"},
        {"CompareRows",
         [](DataViewInternals& v) {
             std::int64_t result = 7;
             const bool answer = v.CompareRows(0, 1, 2, result);
             return B(answer) + " result " + std::to_string(result);
         },
         [](DataView& g, std::string& seen) {
             g.CompareRows = [&seen](std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t& result) {
                 seen = std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + " was " +
                        std::to_string(result);
                 result = -1;
                 return true;
             };
         },
         "false result 7", "0,1,2 was 7", "true result -1"},
        {"CellDidEdit",
         [](DataViewInternals& v) {
             fw::Variant value("typed");
             bool endEditing = true;
             const bool answer = v.CellDidEdit(3, 1, 0, "typed", value, endEditing);
             return B(answer) + " " + value.ToString() + " " + B(endEditing);
         },
         [](DataView& g, std::string& seen) {
             g.CellDidEdit = [&seen](std::int64_t r, std::int64_t c, std::int64_t reason, const std::string& text,
                                     fw::Variant& value, bool& endEditing) {
                 seen = std::to_string(r) + "," + std::to_string(c) + "," + std::to_string(reason) + "," + text;
                 value = fw::Variant("owner's");
                 endEditing = false;
                 return true;
             };
         },
         "false typed true", "3,1,0,typed", "true owner's false"},
        {"DisclosureWidgetPaint",
         [](DataViewInternals& v) {
             auto picture = fw::Picture::Create(10, 10);
             std::int64_t x = 4, y = 5, w = 8, h = 8;
             const bool answer = v.DisclosureWidgetPaint(*picture->Graphics(), 2, x, y, w, h);
             return B(answer) + " " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) +
                    "," + std::to_string(h);
         },
         [](DataView& g, std::string& seen) {
             g.DisclosureWidgetPaint = [&seen](fw::Graphics&, std::int64_t r, std::int64_t& x, std::int64_t& y,
                                               std::int64_t& w, std::int64_t& h) {
                 seen = std::to_string(r);
                 x += 1;
                 y += 1;
                 w = 0;
                 h = 0;
                 return false;
             };
         },
         "false 4,5,8,8", "2", "false 5,6,0,0"},
        {"DropCells",
         [](DataViewInternals& v) {
             std::int64_t row = 3, column = 1;
             const bool answer = v.DropCells(row, column, nullptr);
             return B(answer) + " " + std::to_string(row) + "," + std::to_string(column);
         },
         [](DataView& g, std::string& seen) {
             g.DropCells = [&seen](std::int64_t& row, std::int64_t& column, const std::shared_ptr<fw::DragItem>&) {
                 seen = std::to_string(row) + "," + std::to_string(column);
                 row = 0;
                 column = 2;
                 return false;
             };
         },
         "false 3,1", "3,1", "false 0,2"},
        {"prepareDatePicker",
         [](DataViewInternals& v) {
             std::shared_ptr<fw::Date> earliest, latest;
             bool flag = false;
             v.prepareDatePicker(1, 0, earliest, latest, flag);
             return std::string(earliest ? "date" : "nil") + " " + (latest ? "date" : "nil") + " " + B(flag);
         },
         [](DataView& g, std::string& seen) {
             g.prepareDatePicker = [&seen](std::int64_t r, std::int64_t c, std::shared_ptr<fw::Date>& earliest,
                                           std::shared_ptr<fw::Date>&, bool& flag) {
                 seen = std::to_string(r) + "," + std::to_string(c);
                 earliest = std::make_shared<fw::Date>();
                 flag = true;
             };
         },
         "nil nil false", "1,0", "date nil true"},
        {"AdjustScrollerBounds",
         [](DataViewInternals& v) {
             fw::Rect bounds(1, 2, 30, 40);
             v.AdjustScrollerBounds(bounds);
             return std::to_string(bounds.Left) + "," + std::to_string(bounds.Height);
         },
         [](DataView& g, std::string& seen) {
             g.AdjustScrollerBounds = [&seen](fw::Rect& bounds) {
                 seen = std::to_string(bounds.Width);
                 bounds.Left = 9;
                 bounds.Height = 10;
             };
         },
         "1,40", "30", "9,10"},
        {"getDataSource",
         [](DataViewInternals& v) { return std::string(v.getDataSource() ? "a store" : "nil"); },
         [](DataView& g, std::string& seen) {
             g.getDataSource = [&seen] {
                 seen = "asked";
                 return std::make_shared<DataSource>();
             };
         },
         "nil", "asked", "a store"},
        {"RenderDraggedRows",
         [](DataViewInternals& v) { return std::string(v.RenderDraggedRows({4, 5}) ? "a picture" : "nil"); },
         [](DataView& g, std::string& seen) {
             g.RenderDraggedRows = [&seen](const std::vector<std::int64_t>& rows) {
                 seen = std::to_string(rows.size());
                 return fw::Picture::Create(2, 2);
             };
         },
         "nil", "2", "a picture"},
        {"MouseWheel", [](DataViewInternals& v) { return B(v.MouseWheel(1, 2, -3, 4)); },
         [](DataView& g, std::string& seen) {
             g.MouseWheel = [&seen](std::int64_t x, std::int64_t y, std::int64_t dx, std::int64_t dy) {
                 seen = std::to_string(x + y) + "," + std::to_string(dx) + "," + std::to_string(dy);
                 return true;
             };
         },
         "false", "3,-3,4", "true"},
        {"KeyUp",
         [](DataViewInternals& v) {
             v.KeyUp("a");
             return std::string("done");
         },
         [](DataView& g, std::string& seen) { g.KeyUp = [&seen](const std::string& key) { seen = key; }; }, "done",
         "a", "done"},
        {"CloseEvent",
         [](DataViewInternals& v) {
             v.CloseEvent();
             return std::string("done");
         },
         [](DataView& g, std::string& seen) { g.CloseEvent = [&seen] { seen = "closed"; }; }, "done", "closed",
         "done"},
    };
}

TEST(DataViewEvents, EachViewEventReachesTheOwnerUnchangedAndTheAnswerComesBack) {
    fw::ScopedVirtualScheduler clock;
    for (const RelayCase& c : RelayCases()) {
        SCOPED_TRACE(c.name);
        DataView grid;
        EXPECT_EQ(c.raise(grid), c.absent) << "no owner handler: the empty answer, references as they were";
        std::string seen;
        c.bind(grid, seen);
        EXPECT_EQ(c.raise(grid), c.answered);
        EXPECT_EQ(seen, c.seen);
    }
}

TEST(DataViewEvents, EveryRelayedEventIsBoundAndTheFiveLeftToTheViewAreNot) {
    fw::ScopedVirtualScheduler clock;
    DataView grid;
    DataViewInternals& v = grid;
    const std::vector<std::pair<const char*, bool>> relayed = {
        {"AdjustScrollerBounds", !!v.AdjustScrollerBounds}, {"CellAction", !!v.CellAction},
        {"CellBackgroundPaint", !!v.CellBackgroundPaint}, {"CellClick", !!v.CellClick},
        {"CellConstructContextualMenu", !!v.CellConstructContextualMenu},
        {"CellContextualMenuAction", !!v.CellContextualMenuAction}, {"CellDidEdit", !!v.CellDidEdit},
        {"CellDropObject", !!v.CellDropObject}, {"CellGotFocus", !!v.CellGotFocus},
        {"CellKeyDown", !!v.CellKeyDown}, {"CellLostFocus", !!v.CellLostFocus},
        {"CellMouseDrag", !!v.CellMouseDrag}, {"CellMouseEnter", !!v.CellMouseEnter},
        {"CellMouseExit", !!v.CellMouseExit}, {"CellMouseMove", !!v.CellMouseMove},
        {"CellPopupMenuAction", !!v.CellPopupMenuAction}, {"CellTextChange", !!v.CellTextChange},
        {"CellTextPaint", !!v.CellTextPaint}, {"CellWillEdit", !!v.CellWillEdit}, {"Change", !!v.Change},
        {"CloseEvent", !!v.CloseEvent}, {"CollapseRow", !!v.CollapseRow}, {"ColumnDrag", !!v.ColumnDrag},
        {"ColumnDragTo", !!v.ColumnDragTo}, {"ColumnReorder", !!v.ColumnReorder},
        {"ColumnResize", !!v.ColumnResize}, {"CompareRows", !!v.CompareRows},
        {"ConstructContextualMenu", !!v.ConstructContextualMenu},
        {"ContextualMenuAction", !!v.ContextualMenuAction}, {"DepopulateCell", !!v.DepopulateCell},
        {"DisclosureWidgetPaint", !!v.DisclosureWidgetPaint}, {"DoubleClick", !!v.DoubleClick},
        {"DragAccepted", !!v.DragAccepted}, {"DragCells", !!v.DragCells}, {"DragOut", !!v.DragOut},
        {"DragOver", !!v.DragOver}, {"DragReorderRows", !!v.DragReorderRows}, {"DragRows", !!v.DragRows},
        {"DrawCellRect", !!v.DrawCellRect}, {"DropCells", !!v.DropCells}, {"DropObject", !!v.DropObject},
        {"DropRows", !!v.DropRows}, {"EditCellPaste", !!v.EditCellPaste},
        {"EditCopyHandler", !!v.EditCopyHandler}, {"EditCutHandler", !!v.EditCutHandler},
        {"EditPasteHandler", !!v.EditPasteHandler}, {"ExpandRow", !!v.ExpandRow},
        {"getDataSource", !!v.getDataSource}, {"GotFocus", !!v.GotFocus}, {"GridlinePaint", !!v.GridlinePaint},
        {"HeaderPressed", !!v.HeaderPressed}, {"HeadingBackGroundPaint", !!v.HeadingBackGroundPaint},
        {"HeadingConstructContextualMenu", !!v.HeadingConstructContextualMenu},
        {"HeadingContextualMenuAction", !!v.HeadingContextualMenuAction},
        {"HeadingTextPaint", !!v.HeadingTextPaint}, {"KeyDown", !!v.KeyDown}, {"KeyUp", !!v.KeyUp},
        {"LostFocus", !!v.LostFocus}, {"MouseDown", !!v.MouseDown}, {"MouseDrag", !!v.MouseDrag},
        {"MouseEnter", !!v.MouseEnter}, {"MouseExit", !!v.MouseExit}, {"MouseMove", !!v.MouseMove},
        {"MouseUp", !!v.MouseUp}, {"MouseWheel", !!v.MouseWheel}, {"Open", !!v.Open},
        {"PaintOverlayLayer", !!v.PaintOverlayLayer}, {"PaintScrollingLayer", !!v.PaintScrollingLayer},
        {"PopulateCell", !!v.PopulateCell}, {"prepareDatePicker", !!v.prepareDatePicker},
        {"PrintCell", !!v.PrintCell}, {"PrintCellBG", !!v.PrintCellBG},
        {"PrintCellBorders", !!v.PrintCellBorders}, {"RenderDraggedRows", !!v.RenderDraggedRows},
        {"Resized", !!v.Resized}, {"Resizing", !!v.Resizing}, {"RowWillRender", !!v.RowWillRender},
        {"ScrollingLayerSizeChanged", !!v.ScrollingLayerSizeChanged}, {"SortColumn", !!v.SortColumn},
        {"ThemeChanged", !!v.ThemeChanged}, {"WillNavigateToCell", !!v.WillNavigateToCell},
        {"ZoomChanged", !!v.ZoomChanged},
    };
    ASSERT_EQ(relayed.size(), 82u);
    for (const auto& [name, bound] : relayed) EXPECT_TRUE(bound) << name;
    for (const auto& [name, bound] :
         std::vector<std::pair<const char*, bool>>{{"Activate", !!v.Activate},
                                                   {"BackingScaleChanged", !!v.BackingScaleChanged},
                                                   {"Deactivate", !!v.Deactivate},
                                                   {"EnableMenuItems", !!v.EnableMenuItems},
                                                   {"Scrolled", !!v.Scrolled}}) {
        EXPECT_FALSE(bound) << name << " stays the view's own";
    }
    // Owner events start without handlers.
    EXPECT_FALSE(grid.CellClick);
    EXPECT_FALSE(grid.CloseEvent);
}

TEST(DataViewEvents, AFailureInTheOwnersHandlerPassesThrough) {
    fw::ScopedVirtualScheduler clock;
    DataView grid;
    grid.HeaderPressed = [](std::int64_t) -> bool { throw std::runtime_error("owner failed"); };
    EXPECT_THROW(static_cast<DataViewInternals&>(grid).HeaderPressed(0), std::runtime_error);
}

TEST(DataViewEvents, TheDropDestinationIsTheGridControl) {
    fw::ScopedVirtualScheduler clock;
    DataView source, destination;
    DataViewInternals plainView;
    std::vector<DataView*> told;
    source.DragAccepted = [&](const std::shared_ptr<fw::DragItem>&, DataView* to, std::int64_t action,
                              bool& removeRows) {
        told.push_back(to);
        removeRows = action == 2;
        return true;
    };
    bool removeRows = false;
    EXPECT_TRUE(static_cast<DataViewInternals&>(source).DragAccepted(nullptr, &destination, 2, removeRows));
    EXPECT_TRUE(removeRows);
    EXPECT_TRUE(static_cast<DataViewInternals&>(source).DragAccepted(nullptr, &plainView, 1, removeRows));
    EXPECT_FALSE(removeRows);
    EXPECT_EQ(told, (std::vector<DataView*>{&destination, nullptr}));
    EXPECT_EQ(DataView::FromView(&destination), &destination);
}

TEST(DataViewEvents, TheGridACellContainerNamesIsTheControl) {
    fw::ScopedVirtualScheduler clock;
    auto grid = OpenGrid();
    std::weak_ptr<fw::Control> named = grid->shared_from_this();  // what the view hands its containers
    EXPECT_EQ(DataView::FromControl(named.lock()).get(), grid.get());
    auto view = std::make_shared<DataViewInternals>();
    EXPECT_EQ(DataView::FromControl(view), nullptr);
}

// Through the view's own code: the owner redirects a keyboard move, sorts,
// hands its store at open and hears the open and the selection change.
TEST(DataViewEvents, TheViewActsOnTheOwnersAnswers) {
    fw::ScopedVirtualScheduler clock;
    auto store = std::make_shared<DataSource>();
    std::vector<std::string> heard;
    auto grid = canvas_testing::OpenCanvas<TestGrid>(400, 300, canvas_testing::TransientHost());
    // (Opened without handlers: the default store stays.)
    EXPECT_NE(grid->DataSource(), nullptr);

    Fill(*grid, 3, 4);
    grid->FocusCell(1, 0);
    grid->WillNavigateToCell = [](std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t& row,
                                  std::int64_t& column) {
        row = 3;
        column = 2;
    };
    grid->NavigateToNextCell(1, 0, false, 0);
    ASSERT_TRUE(grid->FocusedCell().has_value());
    EXPECT_EQ(grid->FocusedCell()->row, 3);
    EXPECT_EQ(grid->FocusedCell()->column, 2);

    // The owner's order: descending by row text.
    grid->CompareRows = [grid = grid.get()](std::int64_t a, std::int64_t b, std::int64_t, std::int64_t& result) {
        const std::string ta = grid->iCell(a, 0), tb = grid->iCell(b, 0);
        result = ta > tb ? -1 : (ta < tb ? 1 : 0);
        return true;
    };
    grid->setSortColumn(0);
    grid->Sort();
    EXPECT_EQ(grid->Cell(0, 0), "r3c0");
    EXPECT_EQ(grid->Cell(3, 0), "r0c0");

    grid->Change = [&] { heard.push_back("Change"); };
    grid->setListIndex(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"Change"}));
}

TEST(DataViewEvents, TheOwnersStoreIsShownFromOpenAndOpenIsHeard) {
    fw::ScopedVirtualScheduler clock;
    auto store = std::make_shared<DataSource>();
    std::vector<std::string> heard;
    struct OwnedGrid : TestGrid {
        std::shared_ptr<ZarvoDataView::Internal::DataSource> offered;
        std::vector<std::string>* heard = nullptr;
        OwnedGrid() {
            getDataSource = [this] {
                heard->push_back("getDataSource");
                return offered;
            };
            Open = [this] { heard->push_back("Open"); };
        }
    };
    // The handlers are bound before the window opens the control.
    auto window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 300, 200);
    auto grid = std::make_shared<OwnedGrid>();
    grid->offered = store;
    grid->heard = &heard;
    grid->setNativeHost(canvas_testing::TransientHost());
    grid->Place(window, "Grid", {0, 0, 200, 100});
    window->Open();
    if (!grid->IsOpen()) grid->handle_openEvent();
    EXPECT_EQ(heard, (std::vector<std::string>{"getDataSource", "Open"}));
    EXPECT_EQ(grid->DataSource(), store);
    grid->CloseEvent = nullptr;
    window->Close();
}

TEST(DataViewEvents, AnOwnerStillBindsTheEventsLeftToTheView) {
    // The canvas's menu-enabling event, as the window delivers it.
    struct MenuGrid : DataView {
        using DataViewInternals::Event_EnableMenuItems;
    };
    fw::ScopedVirtualScheduler clock;
    MenuGrid grid;
    int enabled = 0;
    static_cast<DataViewInternals&>(grid).EnableMenuItems = [&] { ++enabled; };
    grid.Event_EnableMenuItems();
    EXPECT_EQ(enabled, 1);
}

TEST(DataViewEvents, AnAppearanceSwitchReachesTheOwnersThemeChanged) {
    fw::ScopedVirtualScheduler clock;
    auto grid = OpenGrid();
    int themeChanges = 0;
    grid->ThemeChanged = [&] { ++themeChanges; };
    grid->setUsesSystemColors(false);
    EXPECT_EQ(themeChanges, 1);
    grid->setUsesSystemColors(false);
    EXPECT_EQ(themeChanges, 1) << "an unchanged value raises nothing";
    grid->setUsesSystemColors(true);
    EXPECT_EQ(themeChanges, 2);
}

// The store tells the control itself, and only while the control shows it.
TEST(DataViewEvents, TheStoreNotifiesTheControlThatShowsIt) {
    fw::ScopedVirtualScheduler clock;
    auto grid = OpenGrid();
    Fill(*grid, 2, 2);
    auto first = grid->DataSource();
    first->RaiseCellChanged(0, 0, false);
    EXPECT_EQ(grid->cellChanges, 1);

    auto second = std::make_shared<ZarvoDataView::Internal::DataSource>();
    grid->setDataSource(second);
    first->RaiseCellChanged(0, 0, false);
    EXPECT_EQ(grid->cellChanges, 1) << "a store the grid no longer shows";
    second->RaiseCellChanged(0, 0, false);
    EXPECT_EQ(grid->cellChanges, 2);
}

// ---- the group-link texts ----

class GroupLinkTexts : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override {
        if (QByteArray(context) != "DataView") return {};
        if (QByteArray(source) == "Hide") return "Verbergen";
        if (QByteArray(source) == "Show") return "Zeigen";
        return {};
    }
    bool isEmpty() const override { return false; }
};

TEST(DataViewTexts, TheGroupLinkTextsDefaultToHideAndShow) {
    fw::ScopedVirtualScheduler clock;
    EXPECT_EQ(DataView::kHide(""), "Hide");
    EXPECT_EQ(DataView::kShow(""), "Show");
    DataView grid;
    EXPECT_EQ(grid.GroupHideText(), "Hide");
    EXPECT_EQ(grid.GroupShowText(), "Show");
}

TEST(DataViewTexts, TheApplicationsTranslationGivesTheTextsUnlessTheGridHasItsOwn) {
    fw::ScopedVirtualScheduler clock;
    GroupLinkTexts texts;
    ASSERT_TRUE(QCoreApplication::installTranslator(&texts));
    DataView grid;
    EXPECT_EQ(DataView::kHide(""), "Verbergen");
    EXPECT_EQ(DataView::kShow(""), "Zeigen");
    EXPECT_EQ(grid.GroupHideText(), "Verbergen") << "looked up at each read";
    EXPECT_EQ(grid.GroupShowText(), "Zeigen");
    grid.setGroupHideText("Fold");
    EXPECT_EQ(grid.GroupHideText(), "Fold");
    grid.setGroupHideText("");
    EXPECT_EQ(grid.GroupHideText(), "Verbergen") << "an empty text is none";
    QCoreApplication::removeTranslator(&texts);
    EXPECT_EQ(grid.GroupShowText(), "Show");
}

}  // namespace
