// The grid view's construction, opening and closing, window and focus
// states, pre-render, backing scale, theme changes, live resizing, tool
// tips, and the services of its painting code (cache bound, row caches,
// redraws, easing).
#include <gtest/gtest.h>

#include <QEvent>
#include <QWidget>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "OpenGridView.h"
#include "grid/store/DataSource.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridPaintTypes.h"
#include "grid/view/CellEditing.h"
#include "grid/view/ControlPictures.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridProperties.h"
#include "grid/view/GridRendererFace.h"
#include "grid/view/GridRendererState.h"
#include "grid/view/GridRows.h"
#include "grid/view/HeadingStripState.h"
#include "grid/view/LiveResize.h"
#include "grid/view/GridTheme.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "platform/draw/NativeControls.h"
#include "platform/draw/Picture.h"
#include "platform/draw/SystemColors.h"
#include "support/CellEdit.h"
#include "support/TimerKRM.h"
#include "grid/view/ColumnLayout.h"

using ZarvoDataView::Internal::ViewTimer;

using grid_view_testing::DataSource;
using grid_view_testing::DataViewInternals;
using grid_view_testing::OpenView;
using grid_view_testing::GridView;

namespace {

// The view is only constructed here, with no window and no opening, so these values are what the
// constructor alone leaves behind. The virtual scheduler is declared before the view, as in the
// other tests, so that it is destroyed after the view and its timers.
TEST(ViewLifecycle, ConstructionGivesTheDocumentedStartingState) {
    fw::ScopedVirtualScheduler clock;
    auto v = std::make_shared<GridView>();
    ASSERT_NE(ShownStoreOf(*v), nullptr);
    EXPECT_EQ(v->AlignmentVertical, 1);
    EXPECT_EQ(v->AlignmentHorizonal, 1);
    EXPECT_EQ(GeometryOf(*v).ScrollerBounds(), fw::Rect(0, 0, 100, 100));
    EXPECT_FALSE(v->UseOverlayLayer);
    EXPECT_EQ(GridRowsOf(*v).ParentForDrag(), -1);
    EXPECT_EQ(RendererState(*v).CacheRowCount, 200);
    EXPECT_EQ(Editing(*v).Editor(), nullptr);
    // Pairs a timer with the period expected of it in milliseconds. The table below lets one loop
    // check the seven timers, and the null check comes first because the two lines after it
    // dereference the pointer.
    struct Timer {
        std::shared_ptr<TimerKRM> timer;
        double period;
    };
    for (const Timer& t : std::vector<Timer>{{GridRowsOf(*v).LayoutTimer(), 5},
                                             {ViewState(*v).AddColumnCompleteTimer, 10},
                                             {ViewState(*v).ChangeTimer, 10},
                                             {ViewState(*v).HoldingTimer, 800},
                                             {ViewState(*v).HoveringTimer, 1000},
                                             {GridRowsOf(*v).RepaintTimer(), 5},
                                             {ViewState(*v).zoomRerenderTimer, 100}}) {
        ASSERT_NE(t.timer, nullptr);
        EXPECT_EQ(t.timer->Period(), t.period);
        // Mode 0 is the stopped state: construction sets the periods but starts none of these
        // timers.
        EXPECT_EQ(t.timer->Mode(), 0);
    }
}

TEST(ViewLifecycle, OpenSetsTheViewUpAndRaisesOpen) {
    fw::ScopedVirtualScheduler clock;
    std::vector<std::string> log;
    auto v = std::make_shared<GridView>();
    // The handler is set before the window opens, because opening is what raises it. It looks at
    // the view from inside the event, which shows what an owner can already rely on at that
    // moment.
    v->Open = [&] {
        log.push_back("Open");
        // The editor exists, hidden, before the owner is told.
        EXPECT_NE(Editing(*v).Editor(), nullptr);
        EXPECT_FALSE(Editing(*v).Editor()->Visible());
    };
    auto window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 500, 400);
    v->setNativeHost(canvas_testing::TransientHost());
    v->Place(window, "Grid", {0, 0, 400, 300});
    window->Open();
    // Opening the window may already have opened the view. Calling the handler only when it has
    // not keeps Open at one call in both cases, and the exact comparison of the log below depends
    // on that.
    if (!v->IsOpen()) v->handle_openEvent();
    EXPECT_EQ(log, std::vector<std::string>{"Open"});
    EXPECT_TRUE(v->UseOverlayLayer);
    EXPECT_FALSE(v->ClipScrollingLayerDrawing);
    EXPECT_EQ(v->renderMode(), 1);
    // Opening starts this timer: the constructor left it in mode 0, and it is now in mode 1.
    EXPECT_EQ(TimerOf(*v, ViewTimer::AddColumnComplete).Mode(), 1);
    EXPECT_EQ(GridRowsOf(*v).ParentForDrag(), -1);
    window->Close();
}

TEST(ViewLifecycle, AStoreFromTheOwnerTakesTheViewsColumns) {
    fw::ScopedVirtualScheduler clock;
    auto v = std::make_shared<GridView>();
    auto first = ShownStoreOf(*v);
    // The column goes into the constructor's store before the view opens, so the test can follow
    // it into the store that the owner supplies.
    first->AddColumn("Name");
    auto supplied = std::make_shared<DataSource>();
    supplied->AddRow();
    // The handler has to be in place before the window opens, since the view asks for its store
    // while opening. The supplied store has a row but no column of its own, so the one column
    // found in it later must have come from the first store.
    v->getDataSource = [&] { return supplied; };
    auto window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 500, 400);
    v->setNativeHost(canvas_testing::TransientHost());
    v->Place(window, "Grid", {0, 0, 400, 300});
    window->Open();
    if (!v->IsOpen()) v->handle_openEvent();
    EXPECT_EQ(ShownStoreOf(*v), supplied);
    ASSERT_EQ(supplied->ColumnCount(), 1);
    // This compares the column handles and not their contents: both stores refer to the same
    // column object.
    EXPECT_EQ(supplied->Column(0), first->Column(0));
    // The count is read after opening, so that changes counted during opening do not matter. The
    // first store's event must leave it as it is, and the supplied store's event must raise it by
    // exactly one.
    const int before = v->cellChanges;
    first->RaiseCellChanged(0, 0, false);  // the first store no longer tells the view
    EXPECT_EQ(v->cellChanges, before);
    supplied->RaiseCellChanged(0, 0, false);
    EXPECT_EQ(v->cellChanges, before + 1);
    window->Close();
}

TEST(ViewLifecycle, WithoutAnOwnerStoreTheConstructorsStoreStays) {
    fw::ScopedVirtualScheduler clock;
    auto v = std::make_shared<GridView>();
    auto first = ShownStoreOf(*v);
    // The row marks the constructor's store. Finding it again after opening shows that the store
    // was neither replaced nor emptied when getDataSource is not set.
    first->AddRow();
    auto window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 500, 400);
    v->setNativeHost(canvas_testing::TransientHost());
    v->Place(window, "Grid", {0, 0, 400, 300});
    window->Open();
    if (!v->IsOpen()) v->handle_openEvent();
    EXPECT_EQ(ShownStoreOf(*v), first);
    EXPECT_EQ(first->Count(), 1);
    window->Close();
}

TEST(ViewLifecycle, CloseTellsTheOwnerFirstThenStopsAndDetaches) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(300, 200);
    // This copy keeps the store alive after the view has let go of it, so that the store can still
    // raise an event once the view is closed.
    auto store = ShownStoreOf(*v);
    bool storeDuringClose = false;
    // The handler records whether the store is still attached when the owner is told. That fixes
    // the order: first CloseEvent, then the release of the store, the editor and the heading
    // picture.
    v->CloseEvent = [&] { storeDuringClose = ShownStoreOf(*v) != nullptr; };
    // The timers are started by hand, since a stopped timer would pass the later check without
    // being touched. Virtual time is not advanced before the close, so none of them fires in
    // between.
    for (auto& t : {GridRowsOf(*v).LayoutTimer(), ViewState(*v).ChangeTimer, ViewState(*v).HoldingTimer, ViewState(*v).HoveringTimer, ViewState(*v).zoomRerenderTimer,
                    GridRowsOf(*v).RepaintTimer(), ViewState(*v).AddColumnCompleteTimer})
        t->setMode(1);
    ViewState(*v).ViewClose();
    EXPECT_TRUE(storeDuringClose);
    EXPECT_EQ(ShownStoreOf(*v), nullptr);
    EXPECT_EQ(Editing(*v).Editor(), nullptr);
    EXPECT_EQ(HeadingState(*v).RenderedHeading, nullptr);
    // The store raises a cell change after the close. The count stays at 0 because the view no
    // longer listens to it.
    store->RaiseCellChanged(0, 0, false);
    EXPECT_EQ(v->cellChanges, 0);
    EXPECT_FALSE(ViewState(*v).themeSubscription_.Active());
    for (auto& t : {GridRowsOf(*v).LayoutTimer(), ViewState(*v).ChangeTimer, ViewState(*v).HoldingTimer, ViewState(*v).HoveringTimer, ViewState(*v).zoomRerenderTimer,
                    GridRowsOf(*v).RepaintTimer()})
        EXPECT_EQ(t->Mode(), 0);
    // This timer is the exception and is left out of the loop above: it is still in mode 1 after
    // the close, so its handler has to cope with a closed view.
    EXPECT_EQ(TimerOf(*v, ViewTimer::AddColumnComplete).Mode(), 1);
    // The handler refers to a local variable declared after the view, which is therefore destroyed
    // before it. Clearing the handler keeps the view's own destruction from writing to that
    // variable.
    v->CloseEvent = nullptr;
}

// Closing does not depend on an earlier opening. The owner is still told once, and the
// constructor's store is released although no window or native host was ever given.
TEST(ViewLifecycle, AViewNeverOpenedClosesCleanly) {
    fw::ScopedVirtualScheduler clock;
    auto v = std::make_shared<GridView>();
    int closes = 0;
    v->CloseEvent = [&] { ++closes; };
    ViewState(*v).ViewClose();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(ShownStoreOf(*v), nullptr);
}

TEST(ViewLifecycle, LosingTheFocusWhileADateChooserIsOpenRaisesNothing) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(300, 200);
    int lost = 0;
    v->LostFocus = [&] { ++lost; };
    // A held date choice marks the chooser as open for cell 0, 0. While it is held, a focus loss
    // is taken as the focus moving to the chooser and the owner hears nothing.
    Editing(*v).HoldDateChoice(ZarvoDataView::Internal::GridCell{0, 0});
    ViewState(*v).ViewLostFocus();
    EXPECT_EQ(lost, 0);
    // Emptying the held cell ends the choice, so the same call now reaches the owner unless the
    // focus sits inside the view.
    Editing(*v).DateChoiceCell().reset();
    ViewState(*v).ViewLostFocus();
    // Focus that moved into a control inside the view is not lost.
    EXPECT_EQ(lost, Editing(*v).FocusInView() ? 0 : 1);
}

TEST(ViewLifecycle, PreRenderAnswersWhetherAnAnimationRuns) {
    fw::ScopedVirtualScheduler clock;
    auto v = std::make_shared<GridView>();
    EXPECT_FALSE(ViewState(*v).ViewPreRender());
    // The flag is set directly, so the answer can be checked without running a column drag. An
    // idle view answers false and a running animation turns the answer to true.
    HeadingState(*v).ColDragAnimating = true;
    EXPECT_TRUE(ViewState(*v).ViewPreRender());
}

TEST(ViewLifecycle, ABackingScaleChangeDropsThePicturesAndTellsTheOwner) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(300, 200);
    std::vector<double> scales;
    // The check inside the handler fixes the order: the cached column widths are already gone when
    // the owner is told, so an owner that measures columns here does not read widths from the old
    // scale.
    v->BackingScaleChanged = [&](double s) {
        scales.push_back(s);
        EXPECT_TRUE(ColumnLayoutOf(*v).CachedColumnWidths.empty());
    };
    // The two caches are filled by hand, because a check for emptiness proves nothing if they were
    // empty beforehand.
    RendererState(*v).RowPictureCache.push_back(fw::Picture::Create(4, 4));
    PicturesOf(*v).PopupArrowsImage = fw::Picture::Create(4, 4);
    auto heading = HeadingState(*v).RenderedHeading;
    ViewState(*v).ViewBackingScaleChanged(2);
    EXPECT_EQ(scales, std::vector<double>{2});
    EXPECT_TRUE(RendererState(*v).RowPictureCache.empty());
    EXPECT_EQ(PicturesOf(*v).PopupArrowsImage, nullptr);
    // The comparison is of pointers: a heading drawn again is a new picture object, even where it
    // would look the same.
    EXPECT_NE(HeadingState(*v).RenderedHeading, heading);
}

TEST(ViewLifecycle, APaletteChangeReappliesTheThemeOnceWhileOpen) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(300, 200);
    int themes = 0;
    // Without the guard against nesting, this handler would raise the theme change from within
    // itself without end. The count of 1 shows that the inner call returned without raising the
    // event again.
    v->ThemeChanged = [&] {
        ++themes;
        ThemeOf(*v).doRaiseThemechanged();  // a nested re-application is ignored
    };
    PicturesOf(*v).CHeckBoxImageValid = true;
    HeadingState(*v).DraggingColumnImages.push_back(fw::Picture::Create(4, 4));
    // The notice goes through the palette's own channel and not straight to the view, so the
    // view's subscription is tested along with the re-application.
    fw::SystemColors::NotifyChanged();
    EXPECT_EQ(themes, 1);
    EXPECT_FALSE(PicturesOf(*v).CHeckBoxImageValid);
    EXPECT_TRUE(HeadingState(*v).DraggingColumnImages.empty());
    // The guard must be released at the end. If it stayed set, later palette changes would be
    // taken for nested ones and ignored.
    EXPECT_FALSE(ThemeOf(*v).Applying());
    // Closing ends the subscription, so the second notice does not reach the view and the count
    // stays at 1.
    ViewState(*v).ViewClose();
    fw::SystemColors::NotifyChanged();
    EXPECT_EQ(themes, 1);
}

TEST(ViewLifecycle, SystemColoursComeFromThePalette) {
    fw::ScopedVirtualScheduler clock;
    for (const QPalette& palette : {fw::SystemColors::LightPalette(), fw::SystemColors::DarkPalette()}) {
        auto host = canvas_testing::TransientHost();
        // The palette is put on the host before the view opens with it. The expected colours below
        // are looked up in the same palette, so the test holds for both appearances without fixed
        // colour values.
        host->palette = palette;
        auto v = OpenView(300, 200, host);
        ThemeOf(*v).UpdateSystemColors();
        const auto stripes = fw::SystemColors::NamedList("alternatingContentBackgroundColors", palette);
        // This has to be an assertion that ends the test, because taking the front of an empty
        // list is undefined.
        ASSERT_FALSE(stripes.empty());
        // A dark appearance makes the system stripes faint (transparency 240).
        const fw::Color first = stripes.front();
        // Red, green and blue are the same in both appearances, and only the transparency differs.
        EXPECT_EQ(PropertiesOf(*v).Settings().miListBackgroundColorASYS,
                  fw::SystemColors::IsDarkMode(palette) ? fw::Color::RGB(first.Red(), first.Green(), first.Blue(), 240)
                                                        : first);
        EXPECT_EQ(PropertiesOf(*v).SystemColors().at("TextColor"), *fw::SystemColors::Named("controlTextColor", palette));
        EXPECT_EQ(PropertiesOf(*v).SystemColors().at("ListHighlightColor"),
                  *fw::SystemColors::Named("selectedContentBackgroundColor", palette));
        EXPECT_EQ(PropertiesOf(*v).SystemColors().at("ListDisabledTextColor"),
                  *fw::SystemColors::Named("disabledControlTextColor", palette));
    }
}

// Step takes whether the mouse button is down. A resize without the button does not start live
// resizing, but once it runs, each further step restarts the quiet period, with or without the
// button.
TEST(ViewLifecycle, LiveResizingRunsFromAResizeWithTheButtonDownToAQuietPeriod) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(300, 200);
    LiveResizeOf(*v).Step(false);
    EXPECT_FALSE(LiveResizeOf(*v).On());

    HeadingState(*v).DraggingColumnImages.push_back(fw::Picture::Create(4, 4));
    LiveResizeOf(*v).Step(true);
    EXPECT_TRUE(LiveResizeOf(*v).On());
    EXPECT_TRUE(HeadingState(*v).DraggingColumnImages.empty());
    // The waits are measured from the last step. The second one ends 10 ms short of the quiet
    // period, although almost two periods have passed since the start, so the state is still on.
    // The 20 ms after it pass the end by 10 ms.
    clock.AdvanceMs(ZarvoDataView::Internal::LiveResize::QuietMs - 10);
    LiveResizeOf(*v).Step(false);  // a further resize moves the end
    clock.AdvanceMs(ZarvoDataView::Internal::LiveResize::QuietMs - 10);
    EXPECT_TRUE(LiveResizeOf(*v).On());
    // The start already emptied this cache. A new picture is put in so that the end of live
    // resizing can be seen to empty it too.
    HeadingState(*v).DraggingColumnImages.push_back(fw::Picture::Create(4, 4));
    clock.AdvanceMs(20);
    EXPECT_FALSE(LiveResizeOf(*v).On());
    EXPECT_TRUE(HeadingState(*v).DraggingColumnImages.empty());

    LiveResizeOf(*v).Step(true);
    // Releasing the button ends live resizing at once and also cancels the quiet period, so no
    // late end follows from it.
    LiveResizeOf(*v).ButtonReleased();
    EXPECT_FALSE(LiveResizeOf(*v).On());
    EXPECT_FALSE(LiveResizeOf(*v).QuietPeriodRunning());
}

TEST(ViewLifecycle, TheToolTipIsPlainTextAndUnchangedTextChangesNothing) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(300, 200);
    QWidget* widget = v->NativeWidget();
    ASSERT_NE(widget, nullptr);

    // Qt shows a tool tip that looks like markup as rich text, so the view has to escape the text
    // it hands to the widget. HelpTag still returns the text as it was given.
    ViewState(*v).SetHelpTag("<b>bold</b> & more");
    EXPECT_EQ(v->HelpTag(), "<b>bold</b> & more");
    const QString tip = widget->toolTip();
    // The check asks for containment and not equality, which leaves room for markup around the
    // escaped text.
    EXPECT_TRUE(tip.contains("&lt;b&gt;bold&lt;/b&gt; &amp; more")) << tip.toStdString();
    EXPECT_FALSE(tip.contains("<b>"));

    // The marker is written past the view, straight to the widget. It survives only if setting the
    // same text again does not touch the widget.
    widget->setToolTip("untouched");
    ViewState(*v).SetHelpTag("<b>bold</b> & more");
    EXPECT_EQ(widget->toolTip(), "untouched");

    // An empty text has to clear the tip completely. Markup wrapped around nothing would leave the
    // widget with a tip that is not empty.
    ViewState(*v).SetHelpTag("");
    EXPECT_TRUE(widget->toolTip().isEmpty());
    EXPECT_EQ(v->HelpTag(), "");
}

// The figures fit rows in view x 5,000,000 / half the view area. 500 x 400 gives 20 x 5,000,000 /
// 100,000 = 1000, and 5000 x 5000 gives 250 x 5,000,000 / 12,500,000 = 100. 20000 x 10000 gives
// 500 x 5,000,000 / 100,000,000 = 25, which the floor raises to 50.
TEST(ViewPaintServices, TheCacheBoundFollowsTheViewAreaWithAFloorOf50) {
    fw::ScopedVirtualScheduler clock;
    struct Case {
        std::int64_t width, height, rowHeight, expected;
    };
    for (const Case& k : std::vector<Case>{{0, 0, 20, 50},        // not painted yet: no division by 0
                                           {500, 0, 20, 50},
                                           {500, 400, 20, 1000},  // 20 rows x 5,000,000 / 100,000
                                           {5000, 5000, 20, 100},
                                           {20000, 10000, 20, 50}}) {
        // A new view for each case keeps the size and the bound of one case out of the next. It is
        // never opened: SizeStep gives it a size without a window.
        auto v = std::make_shared<GridView>();
        bool changed = false;
        v->SizeStep(k.width, k.height, changed);
        ShownStoreOf(*v)->setDefaultRowHeight(k.rowHeight);
        ViewState(*v).Calculate_cacheRowCount();
        EXPECT_EQ(RendererState(*v).CacheRowCount, k.expected) << k.width << " x " << k.height;
    }
}

TEST(ViewPaintServices, EasingCurves) {
    // The values fit a fourth-power curve and a square one, each mirrored at the middle. At a
    // quarter of the time they give 8 x 0.25^4 = 0.03125 and 2 x 0.25^2 = 0.125, and at three
    // quarters 1 minus those values.
    struct Case {
        double elapsed, duration, inOut, inOutShort;
    };
    for (const Case& k : std::vector<Case>{{0, 1, 0, 0},
                                           {0.25, 1, 0.03125, 0.125},
                                           {0.5, 1, 0.5, 0.5},
                                           {0.75, 1, 0.96875, 0.875},
                                           {1, 1, 1, 1},
                                           {3, 1, 1, 1},  // past the end: finished
                                           {0.5, 0, 1, 1},  // no duration: finished, not NaN
                                           {0, 0, 1, 1}}) {
        // NaN compares unequal to everything, so a division of 0 by 0 in the last case would fail
        // here.
        EXPECT_DOUBLE_EQ(ZarvoDataView::Internal::ViewAnimations::Calculate_EaseInOut(k.elapsed, k.duration), k.inOut)
            << k.elapsed << " of " << k.duration;
        EXPECT_DOUBLE_EQ(ZarvoDataView::Internal::ViewAnimations::Calculate_EaseInOutShort(k.elapsed, k.duration), k.inOutShort)
            << k.elapsed << " of " << k.duration;
    }
}

TEST(ViewPaintServices, ClearingARowDropsItsSegmentsFromEveryCache) {
    fw::ScopedVirtualScheduler clock;
    auto v = std::make_shared<GridView>();
    // The pictures are kept in six caches: three states of the view, each for the scrolling and
    // the locked columns. A row missed in one of them would show its old picture as soon as the
    // view changed to that state.
    const std::vector<ZarvoDataView::Internal::SegmentCacheRef*> caches = {
        &RendererState(*v).mRenderedRows,           &RendererState(*v).mRenderedRowsUnfocus,           &RendererState(*v).mRenderedRowsInactive,
        &RendererState(*v).mRenderedLockedColumnRows, &RendererState(*v).mRenderedLockedColumnRowsUnfocus, &RendererState(*v).mRenderedLockedColumnRowsInactive};
    auto picture = fw::Picture::Create(2, 2);
    for (auto* cache : caches) {
        // Two rows with two segments each make four entries in a cache. Dropping row 3 must leave
        // the two of row 4. One picture serves for all entries, because only the keys matter here.
        for (std::int64_t row : {3, 4})
            for (std::int64_t seg : {0, 1}) (**cache)[ZarvoDataView::Internal::SegmentCacheKey(row, seg)] = picture;
    }
    RendererFaceOf(*v).DropCachedRow(3);
    for (auto* cache : caches) {
        EXPECT_EQ((*cache)->size(), 2u);
        EXPECT_EQ((*cache)->count(ZarvoDataView::Internal::SegmentCacheKey(4, 1)), 1u);
    }
    RendererFaceOf(*v).DropCachedRow(7);  // a row without pictures
    EXPECT_EQ(RendererState(*v).mRenderedRows->size(), 2u);
}

TEST(ViewPaintServices, RedrawForgetsLayoutAndPictures) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(300, 200);
    grid_view_testing::Grid(*v, {"100", "*"}, 3);
    // The widths must be cached at this point, or finding them empty after the redraw would say
    // nothing about the redraw.
    ASSERT_FALSE(ColumnLayoutOf(*v).CachedColumnWidths.empty());
    PicturesOf(*v).CHeckBoxImageValid = true;
    HeadingState(*v).DraggingColumnImages.push_back(fw::Picture::Create(2, 2));
    auto heading = HeadingState(*v).RenderedHeading;
    ViewState(*v).iRedraw();
    EXPECT_TRUE(ColumnLayoutOf(*v).CachedColumnWidths.empty());
    EXPECT_FALSE(PicturesOf(*v).CHeckBoxImageValid);
    EXPECT_TRUE(HeadingState(*v).DraggingColumnImages.empty());
    EXPECT_NE(HeadingState(*v).RenderedHeading, heading);

    // The current heading is taken afresh, so that the new picture can only come from iRerender
    // and not from the redraw before it.
    heading = HeadingState(*v).RenderedHeading;
    ViewState(*v).iRerender();
    EXPECT_NE(HeadingState(*v).RenderedHeading, heading);
}

TEST(ViewPaintServices, SystemHeadingsAreAppliedEvenWhenUnchanged) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(300, 200);
    // Emptying the colours makes the re-application visible. The setter is then given the value it
    // already has, and the colours and the heading must still be renewed.
    PropertiesOf(*v).SetSystemColors({});
    auto heading = HeadingState(*v).RenderedHeading;
    v->setiUsesSystemHeaders(ViewState(*v).iUsesSystemHeaders());
    EXPECT_FALSE(PropertiesOf(*v).SystemColors().empty());
    EXPECT_NE(HeadingState(*v).RenderedHeading, heading);
}

TEST(ViewPaintServices, SystemHeadingsTakeTheSystemSizesAndTellAChangeOnce) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(300, 200);
    int themeChanges = 0;
    bool seenBefore = true;
    // The handler reads the setting while the change is under way. It is raised before the new
    // value is stored, so an owner that needs the new value cannot read it from the view here.
    v->ThemeChanged = [&] {
        ++themeChanges;
        seenBefore = ViewState(*v).iUsesSystemHeaders();
    };
    v->setiHasHeading(true);
    // These sizes of the owner's own differ from the system text size of 11 checked below, so it
    // shows which of the two is in force.
    v->setiHeadingTextSize(20);
    v->setiHeadingHeight(40);

    v->setiUsesSystemHeaders(false);
    EXPECT_EQ(themeChanges, 1);
    EXPECT_TRUE(seenBefore);  // the handler still sees the previous value
    EXPECT_EQ(v->iHeadingTextSize(), 20);  // turning it off keeps the own sizes
    EXPECT_EQ(v->iHeadingHeight(), 40);

    v->setiUsesSystemHeaders(true);
    EXPECT_EQ(themeChanges, 2);
    // Turning the system headings on overwrites the owner's 20 and 40. They are not kept for a
    // later switch back.
    EXPECT_EQ(v->iHeadingTextSize(), 11);
    EXPECT_EQ(v->iHeadingHeight(), fw::NativeControls::TableHeaderHeight());

    v->setiUsesSystemHeaders(true);  // unchanged: applied again, not told
    EXPECT_EQ(themeChanges, 2);
}

TEST(ViewPaintServices, TheZoomReRenderNeedsAStore) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(300, 200);
    auto heading = HeadingState(*v).RenderedHeading;
    // The timer's handler is called directly, without waiting for the timer. With a store it draws
    // a new heading; after the close there is no store, and the heading must stay null.
    ViewState(*v).HandleTimer_ZoomReRender(TimerOf(*v, ViewTimer::ZoomRerender));
    EXPECT_NE(HeadingState(*v).RenderedHeading, heading);
    ViewState(*v).ViewClose();
    ViewState(*v).HandleTimer_ZoomReRender(TimerOf(*v, ViewTimer::ZoomRerender));
    EXPECT_EQ(HeadingState(*v).RenderedHeading, nullptr);
}

}  // namespace

namespace {

// After the close the view has no store, editor or heading picture, yet the canvas may still
// deliver events to it. Each of these entry points therefore has to check for what is gone. The
// macros catch exceptions only; a null access would end the test program itself.
TEST(ViewLifecycle, AClosedViewOutlivesTheCanvasEventsThatStillArrive) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(300, 200);
    ViewState(*v).ViewClose();
    EXPECT_NO_THROW(v->PaintAt(400, 250));
    EXPECT_NO_THROW(ViewState(*v).ViewZoomChanged());
    EXPECT_NO_THROW(ViewState(*v).ViewBackingScaleChanged(2));
    EXPECT_NO_THROW(ViewState(*v).ViewThemeChanged());
    EXPECT_NO_THROW(v->setScrollPositionY(10));
    // The wait is longer than the view's 5, 10 and 100 ms timers. The one that closing leaves in
    // mode 1 comes due here and must find nothing to trip over.
    EXPECT_NO_THROW(clock.AdvanceMs(200));
}

}  // namespace
