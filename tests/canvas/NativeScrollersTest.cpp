// The native scrollers: switching the mode, keeping the hidden scroll view on
// the scroller area with its scrollers on or off, taking its scroll position
// back into the canvas, and the scroll bars laid over a canvas on screen.
#include <gtest/gtest.h>

#include <QColor>
#include <QScrollBar>

#include "CanvasTesting.h"
#include "canvas/ZarvoScrollerClass.h"
#include "common/FrameworkTesting.h"
#include "platform/widgets/Window.h"
#include "support/ZarvoGeometry.h"

using canvas_testing::FakeNativeHost;
using canvas_testing::OpenCanvas;
using canvas_testing::RecordingCanvas;
using ZarvoGeometry::DoubleRect;

namespace {

// Opens the canvas, switches it to native scrollers and only then sizes the content. The log is
// cleared last, so a test counts just the events it causes itself. The default host is created
// anew for each call, so canvases share no host unless a test passes one.
std::shared_ptr<RecordingCanvas> NativeCanvas(std::int64_t w, std::int64_t h, std::int64_t contentW,
                                              std::int64_t contentH,
                                              std::shared_ptr<FakeNativeHost> host = std::make_shared<FakeNativeHost>()) {
    auto c = OpenCanvas(w, h, host);
    c->setUseNativeScrollers(true);
    c->setScrollingLayerSize(std::make_shared<fw::Size>(contentW, contentH));
    c->log.clear();
    return c;
}

std::string Text(const DoubleRect& r) {
    return RecordingCanvas::Number(r.left()) + "," + RecordingCanvas::Number(r.top()) + "," +
           RecordingCanvas::Number(r.width()) + "," + RecordingCanvas::Number(r.height());
}

}  // namespace

// Relies on OpenCanvas leaving the drawn bars in use, which makes false the current mode. A real
// switch logs at least a Resized entry, as the next test shows, so an empty log means the call
// returned early.
TEST(NativeScrollers, SwitchingToTheSameModeDoesNothing) {
    auto c = OpenCanvas(200, 100);
    c->log.clear();
    c->setUseNativeScrollers(false);
    EXPECT_TRUE(c->log.empty());
}

TEST(NativeScrollers, SwitchingTakesTheStylesThicknessAndBackLeaves9) {
    struct Case {
        std::int64_t extent;
        std::int64_t stored;
    };
    // An extent of 15 is stored as it is, while 0 falls back to 10.
    for (const Case k : {Case{15, 15}, Case{0, 10}}) {
        auto host = std::make_shared<FakeNativeHost>();
        host->extent = k.extent;
        auto c = OpenCanvas(200, 100, host);
        // 12 differs from 15, 10 and 9, so the checks can tell a kept size from one taken from the
        // host or reset on switching back.
        c->setScrollBarSize(12);
        c->log.clear();
        c->setUseNativeScrollers(true);
        EXPECT_EQ(c->ScrollBarSize(), k.stored) << k.extent;
        EXPECT_EQ(c->ScrollH->Size(), 12);  // the drawn bars keep theirs
        EXPECT_EQ(c->NativeView()->AlphaValue(), 1);
        ASSERT_FALSE(c->log.empty());
        EXPECT_EQ(c->log.front(), "Resized");
        c->setUseNativeScrollers(false);
        EXPECT_EQ(c->ScrollBarSize(), 9);
        EXPECT_EQ(c->ScrollH->Size(), 9);
        EXPECT_EQ(c->ScrollV->Size(), 9);
        EXPECT_EQ(c->NativeView()->AlphaValue(), 0);
        EXPECT_FALSE(c->NativeView()->HasHorizontalScroller());
        // The document shrinks along with the switch, so the now invisible view has no overflow
        // left to scroll.
        EXPECT_EQ(c->NativeView()->DocumentWidth(), 1);
    }
}

TEST(NativeScrollers, TheScrollViewCoversTheScrollerAreaInsideTheBorder) {
    struct Case {
        fw::Rect area;
        bool bordered;
        std::string frame;
    };
    // The border takes a point on the left and one on the right, 200 - 2 = 198, but only one point
    // of height: 100 - 1 = 99 and 80 - 1 = 79. An area starting at 20 still gives a frame whose
    // second number is 0, or 1 with the border.
    const Case cases[] = {
        {{0, 0, 200, 100}, false, "0,0,200,100"},
        {{0, 0, 200, 100}, true, "1,1,198,99"},
        {{0, 20, 200, 80}, false, "0,0,200,80"},
        {{0, 20, 200, 80}, true, "1,1,198,79"},
    };
    for (const Case& k : cases) {
        auto c = NativeCanvas(200, 100, 1000, 1000);
        // The handler receives the area by reference and replaces it, so it must be in place
        // before AdjustBounds works out the frame.
        c->AdjustScrollerBounds = [&](fw::Rect& area) { area = k.area; };
        c->setBordered(k.bordered);
        c->AdjustBounds(nullptr);
        EXPECT_EQ(Text(c->NativeView()->Frame()), k.frame) << k.area.Top << " " << k.bordered;
    }
}

TEST(NativeScrollers, AHorizontalScrollerSwitchedOffStaysOffWithoutEvents) {
    auto c = OpenCanvas(200, 100);
    c->ScrollBarHorizontal = false;
    c->setUseNativeScrollers(true);
    // 1000 overflows the 200-point width, so a horizontal scroller would be wanted if it were not
    // switched off; 50 fits the height of 100.
    c->setScrollingLayerSize(std::make_shared<fw::Size>(1000, 50));
    c->log.clear();
    // Repeated passes catch a scroller that is turned on and off again in each layout: the final
    // state would look right, but the log would fill with size changes.
    for (int i = 0; i < 3; ++i) c->AdjustBounds(nullptr);
    EXPECT_FALSE(c->NativeView()->HasHorizontalScroller());
    EXPECT_EQ(c->Count("ScrollingLayerSizeChanged"), 0);
}

TEST(NativeScrollers, SwitchingBothScrollersAnnouncesEachChange) {
    auto c = NativeCanvas(200, 100, 100, 50);
    ASSERT_FALSE(c->NativeView()->HasHorizontalScroller());
    ASSERT_FALSE(c->NativeView()->HasVerticalScroller());
    // Changing the document on the view itself creates the overflow without going through the
    // canvas's content size, so the two events counted below come from AdjustNSScrollers, one for
    // each scroller.
    c->NativeView()->setDocumentSize(1000, 1000);
    c->AdjustNSScrollers();
    EXPECT_TRUE(c->NativeView()->HasHorizontalScroller());
    EXPECT_TRUE(c->NativeView()->HasVerticalScroller());
    EXPECT_EQ(c->Count("ScrollingLayerSizeChanged"), 2);
}

TEST(NativeScrollers, OverlayScrollersTakeNoRoom) {
    auto host = std::make_shared<FakeNativeHost>();
    host->transient = true;
    auto c = NativeCanvas(200, 100, 100, 50, host);
    EXPECT_TRUE(c->AutoHideScrollers());
    EXPECT_EQ(c->ScrollbarSpace(), 0);
    // 201 is a single point wider than the view, which is enough for the horizontal scroller,
    // while 50 fits in 100.
    c->NativeView()->setDocumentSize(201, 50);
    c->AdjustNSScrollers();
    EXPECT_TRUE(c->NativeView()->HasHorizontalScroller());
    EXPECT_FALSE(c->NativeView()->HasVerticalScroller());
}

TEST(NativeScrollers, TheUsersScrollMovesTheContentWithoutAScrolledEvent) {
    auto c = NativeCanvas(200, 100, 1000, 1000);
    c->NativeView()->UserScroll(150, 0);
    // The content rectangle moves against the scroll position: scrolling right by 150 puts its
    // left edge at -150.
    EXPECT_EQ(c->mbounds->left(), -150);
    EXPECT_EQ(c->ScrollPositionX(), 150);
    EXPECT_EQ(c->Count("Scrolled"), 0);
}

TEST(NativeScrollers, TheCanvasPositionDrivesTheScrollViewAndComesBack) {
    auto c = NativeCanvas(200, 100, 1000, 1000);
    c->setScrollPositionY(300);
    EXPECT_EQ(c->NativeView()->DocumentVisibleRect().top(), 300);
    EXPECT_EQ(c->ScrollPositionY(), 300);
    // Limited to the document.
    c->setScrollPositionY(5000);
    EXPECT_EQ(c->ScrollPositionY(), c->NativeView()->MaxScrollY());
}

TEST(NativeScrollers, NarrowContentIsPlacedByItsAlignmentUnrounded) {
    auto c = NativeCanvas(301, 100, 100, 50);
    c->AlignmentHorizonal = 2;
    // Moves the content off its place so that doNotification has to compute it again. Centred, the
    // left edge is (301 - 100) / 2 = 100.5; the odd width is chosen so that any rounding would
    // show.
    c->mbounds->setLeft(0);
    c->doNotification();
    EXPECT_EQ(c->mbounds->left(), 100.5);
}

TEST(NativeScrollers, AnUnchangedPositionStoresNothing) {
    auto c = NativeCanvas(200, 100, 1000, 1000);
    c->NativeView()->UserScroll(40, 30);
    // Keeps the pointer, not a copy of the rectangle, so the comparison below fails if an equal
    // but new rectangle is stored.
    const auto before = c->mbounds;
    const auto frame = Text(c->NativeView()->Frame());
    c->doNotification();
    EXPECT_EQ(c->mbounds, before);
    EXPECT_EQ(Text(c->NativeView()->Frame()), frame);
}

TEST(NativeScrollers, SystemColoursConvertWithTheirTransparency) {
    auto c = std::make_shared<RecordingCanvas>();
    // The components are cut, not rounded: 0.5 * 255 = 127.5 becomes 127. The last argument of RGB
    // counts transparency, so an opaque colour ends in 0.
    EXPECT_EQ(c->colorFromNSColor(QColor::fromRgbF(1, 0.5, 0, 1)), fw::Color::RGB(255, 127, 0, 0));
    EXPECT_EQ(c->colorFromNSColor(QColor::fromRgbF(0, 0, 1, 0.5)).Alpha(), 127);
    // Red sits in the lowest byte: 0x00332211 gives red 0x11, green 0x22 and blue 0x33. The top
    // byte is ignored, as the next line checks.
    EXPECT_EQ(c->colorFromWinColor(0x00332211u), fw::Color::RGB(0x11, 0x22, 0x33));
    EXPECT_EQ(c->colorFromWinColor(0xFF332211u), c->colorFromWinColor(0x00332211u));
}

class NativeScrollBarsOnScreen : public testing_support::FrameworkTest {};

TEST_F(NativeScrollBarsOnScreen, TheBarsFollowTheScrollViewAndScrollTheCanvas) {
    auto window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 300, 200);
    auto c = std::make_shared<RecordingCanvas>();
    c->Place(window, "Canvas", {0, 0, 300, 200});
    window->Open();
    c->PaintAt(300, 200);
    auto* host = dynamic_cast<CanvasWidgetHost*>(c->NativeHost().get());
    ASSERT_NE(host, nullptr);
    QScrollBar* h = host->HorizontalBar();
    QScrollBar* v = host->VerticalBar();
    EXPECT_TRUE(h->isHidden());
    EXPECT_TRUE(v->isHidden());

    c->setUseNativeScrollers(true);
    c->setScrollingLayerSize(std::make_shared<fw::Size>(1000, 2000));
    ASSERT_FALSE(v->isHidden());
    ASSERT_FALSE(h->isHidden());
    // The thickness is asked of the view rather than written down. Each bar stops t points short
    // of the corner so that they do not overlap; with t = 15 the vertical bar would be at 285, 0
    // and 185 long.
    const int t = static_cast<int>(c->NativeView()->ScrollerThickness());
    EXPECT_EQ(v->geometry(), QRect(300 - t, 0, t, 200 - t));
    EXPECT_EQ(h->geometry(), QRect(0, 200 - t, 300 - t, t));
    EXPECT_EQ(v->maximum(), static_cast<int>(c->NativeView()->MaxScrollY()));

    // QScrollBar emits its value change for setValue too, so this reaches the canvas through the
    // bar's signal; the lines after it check the opposite direction, from canvas to bar.
    v->setValue(250);  // the user drags the bar
    EXPECT_EQ(c->ScrollPositionY(), 250);
    c->setScrollPositionX(120);
    EXPECT_EQ(h->value(), 120);

    c->setUseNativeScrollers(false);
    EXPECT_TRUE(h->isHidden());
    EXPECT_TRUE(v->isHidden());
}
