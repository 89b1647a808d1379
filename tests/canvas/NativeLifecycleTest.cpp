// Opening and closing the scrolling canvas: the refresh period, the order of
// the steps and events, the settings made before opening, and what closing
// stops.
#include <gtest/gtest.h>

#include <QScrollBar>

#include "CanvasTesting.h"
#include "canvas/ZarvoScrollerClass.h"
#include "common/FrameworkTesting.h"
#include "platform/core/Scheduler.h"
#include "platform/widgets/Window.h"
#include "support/ZarvoGeometry.h"

using canvas_testing::FakeNativeHost;
using canvas_testing::OpenCanvas;
using canvas_testing::RecordingCanvas;

namespace {

// Takes the log by value, so the canvas's own log stays as it was, and removes each entry equal to
// the given line. The closing test uses it to compare what is left, in order, however often that
// one event was logged.
std::vector<std::string> Without(std::vector<std::string> log, const std::string& line) {
    std::erase(log, line);
    return log;
}

}  // namespace

TEST(NativeLifecycle, OpeningRunsWithA5MsRefreshAndEndsAt1Ms) {
    fw::ScopedVirtualScheduler clock;
    auto c = std::make_shared<RecordingCanvas>();
    c->setNativeHost(std::make_shared<FakeNativeHost>());
    double periodDuringOpen = 0;
    bool openDuringOpen = false;
    // The handler samples the canvas from inside handle_openEvent, since the 5 ms period is gone
    // again by the time that call returns. It captures the shared pointer by reference: a copy
    // stored in the canvas's own handler would keep the canvas alive.
    c->Open = [&] {
        periodDuringOpen = c->RefreshTimer->Period();
        openDuringOpen = c->IsOpen();
        c->RefreshTimer->setMode(1);  // armed while opening
        c->log.push_back("Open");
    };
    EXPECT_FALSE(c->IsOpen());
    c->handle_openEvent();
    EXPECT_EQ(periodDuringOpen, 5);
    EXPECT_TRUE(openDuringOpen);
    EXPECT_EQ(c->RefreshTimer->Period(), 1);
    // Setting the period restarted the armed timer: it fires 1 ms after opening.
    EXPECT_EQ(c->RefreshTimer->Mode(), 1);
    clock.AdvanceMs(1);
    EXPECT_EQ(c->RefreshTimer->Mode(), 0);
    // The appearance is read first (ThemeChanged), the backing scale set from
    // the screen, and Open comes last.
    ASSERT_FALSE(c->log.empty());
    EXPECT_EQ(c->log.front(), "ThemeChanged");
    EXPECT_EQ(c->log.back(), "Open");
    EXPECT_EQ(c->Count("BackingScaleChanged 1"), 1);
    EXPECT_EQ(c->Count("Open"), 1);
}

TEST(NativeLifecycle, SettingsMadeBeforeOpeningReachTheScrollView) {
    auto host = std::make_shared<FakeNativeHost>();
    // A transient host makes opening choose overlay scrollers and turn auto-hide on, so the false
    // passed to setAutoHideScrollers below is there to be overridden.
    host->transient = true;
    auto c = std::make_shared<RecordingCanvas>();
    c->setNativeHost(host);
    c->setDisableVerticalBounce(true);
    c->setNSScrollerStyle(2);
    c->setAutoHideScrollers(false);
    EXPECT_EQ(c->NativeView(), nullptr);
    c->handle_openEvent();

    // The view was still null when the setters ran, so these values must have been kept and
    // applied on opening. Elasticity 1 against 0 shows that disabling the bounce touched the
    // vertical direction alone.
    ASSERT_NE(c->NativeView(), nullptr);
    EXPECT_EQ(host->view, c->NativeView());
    EXPECT_EQ(c->NativeView()->VerticalElasticity(), 1);
    EXPECT_EQ(c->NativeView()->HorizontalElasticity(), 0);
    EXPECT_EQ(c->NativeView()->KnobStyle(), 2);
    EXPECT_TRUE(c->NativeView()->OverlayScrollers());
    // The style's preference replaces the canvas's own auto-hide setting.
    EXPECT_TRUE(ZarvoScrollingCanvas::doesAutoHideScrollers);
    EXPECT_TRUE(c->AutoHideScrollers());
    EXPECT_TRUE(c->ScrollH->AutoHide());
    EXPECT_TRUE(c->Transparent());
    EXPECT_FALSE(c->NativeView()->HasHorizontalScroller());
    EXPECT_FALSE(c->NativeView()->HasVerticalScroller());
}

TEST(NativeLifecycle, NativeScrollersChosenBeforeOpeningShowOnceTheContentNeedsThem) {
    auto host = std::make_shared<FakeNativeHost>();
    auto window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 300, 200);
    auto c = std::make_shared<RecordingCanvas>();
    c->setNativeHost(host);
    // The host has to be set before this call, which takes the scroller thickness from it; the
    // size is therefore already right before the window opens.
    c->setUseNativeScrollers(true);
    EXPECT_EQ(c->ScrollBarSize(), 15);  // the style's thickness
    c->Place(window, "Canvas", {0, 0, 200, 100});
    window->Open();
    c->PaintAt(200, 100);
    c->setScrollingLayerSize(std::make_shared<fw::Size>(1000, 1000));
    EXPECT_TRUE(c->NativeView()->ShowsVerticalScroller());
    EXPECT_TRUE(c->NativeView()->ShowsHorizontalScroller());
    window->Close();
}

TEST(NativeLifecycle, ClosingRaisesCloseFirstThenStopsEveryTimerAndLetsGoOfTheHost) {
    fw::ScopedVirtualScheduler clock;
    auto host = std::make_shared<FakeNativeHost>();
    auto c = OpenCanvas(200, 100, host);
    // Each timer is set running so that a mode of 0 after closing proves a stop; a timer that was
    // idle beforehand would pass either way.
    for (const auto& t : {c->dragTimer, c->RefreshTimer, c->ReRenderZoomTimer, c->PostResizeTimer}) t->setMode(2);
    std::vector<std::int64_t> modesAtClose;
    // Reads the modes while the event runs. Four values of 2 mean the event came before the timers
    // were stopped.
    c->CloseEvent = [&] {
        for (const auto& t : {c->dragTimer, c->RefreshTimer, c->ReRenderZoomTimer, c->PostResizeTimer}) {
            modesAtClose.push_back(t->Mode());
        }
    };
    c->handle_closeEvent();
    EXPECT_EQ(modesAtClose, (std::vector<std::int64_t>{2, 2, 2, 2}));
    for (const auto& t : {c->dragTimer, c->RefreshTimer, c->ReRenderZoomTimer, c->PostResizeTimer}) {
        EXPECT_EQ(t->Mode(), 0);
    }
    EXPECT_EQ(host->detaches, 1);
    EXPECT_EQ(clock.AdvanceMs(200), 0);
    // The scroll view stays, and a second close finds nothing left to release.
    EXPECT_NE(c->NativeView(), nullptr);
    EXPECT_NO_THROW(c->handle_closeEvent());
    EXPECT_EQ(host->detaches, 1);
}

TEST(NativeLifecycle, TheScrollViewsCallbacksDoNothingOnceTheCanvasIsGone) {
    auto c = OpenCanvas(200, 100);
    // A view that outlives its canvas (as a late scroll bar signal would find it).
    CanvasNativeView orphan{std::weak_ptr<ZarvoScrollingCanvas>(c)};
    // The orphan keeps its own document size and frame. A 200 by 100 frame on a 1000 by 1000
    // document leaves room to scroll, so a position of 100 is reached without being limited, even
    // though the weak pointer no longer leads to a canvas.
    orphan.setDocumentSize(1000, 1000);
    orphan.setFrame(ZarvoGeometry::DoubleRect(0, 0, 200, 100));
    c.reset();
    EXPECT_NO_THROW(orphan.UserScroll(100, 100));
    EXPECT_EQ(orphan.DocumentVisibleRect().left(), 100);
}

class NativeLifecycleInWindow : public testing_support::FrameworkTest {};

TEST_F(NativeLifecycleInWindow, TheFrameworksOpenAndCloseRunTheCanvasSteps) {
    auto window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 300, 200);
    auto c = std::make_shared<RecordingCanvas>();
    c->Place(window, "Canvas", {0, 0, 300, 200});
    window->Open();
    ASSERT_TRUE(c->IsOpen());
    EXPECT_EQ(c->Width(), 300);
    EXPECT_EQ(c->Height(), 200);
    // The content starts as large as the window.
    EXPECT_EQ(c->ScrollingLayerWidth(), 300);
    EXPECT_EQ(c->ScrollingLayerHeight(), 200);
    auto* host = dynamic_cast<CanvasWidgetHost*>(c->NativeHost().get());
    ASSERT_NE(host, nullptr);
    // QPointer turns null when Qt deletes the bar, so the last check can test for the deletion
    // after closing; a plain pointer would dangle there.
    QPointer<QScrollBar> bar = host->VerticalBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parentWidget(), c->NativeWidget());
    c->log.clear();
    window->Close();
    EXPECT_EQ(Without(c->log, "ThemeChanged"), (std::vector<std::string>{"Close"}));
    EXPECT_EQ(bar, nullptr);
}
