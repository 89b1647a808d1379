// Frames painted after a change of what the cells' text is laid out with (the
// text, the font, its size and style, a column's width, the zoom, the
// palette) come out as the frame of a view opened with the change made
// before its first paint, with no text laid out from before; and a frame
// painted again lays out no text at all.
#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GalleryTesting.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/HeadingStrip.h"
#include "grid/view/GridTheme.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Variant.h"
#include "platform/draw/SystemColors.h"
#include "platform/draw/TextLayouts.h"

namespace {

using gallery_testing::CountDifferentPixels;
using gallery_testing::GalleryView;
using gallery_testing::OpenInPalette;
using ZarvoDataView::Internal::OwnerColumn;

constexpr std::int64_t kWidth = 420;
constexpr std::int64_t kHeight = 200;

fw::TextLayoutCache& Layouts() { return fw::TextLayoutCache::ThisThread(); }

// A table of three columns under a heading with eight rows, open in
// `palette`.
std::shared_ptr<GalleryView> OpenTable(const QPalette& palette) {
    auto view = OpenInPalette(palette, kWidth, kHeight);
    GalleryView& v = *view;
    v.setiHasHeading(true);
    v.setiHeadingHeight(-1);
    for (const char* heading : {"Name", "Host", "User"}) v.iAddColumn("*", heading, heading);
    for (int r = 0; r < 8; ++r) {
        const std::string n = std::to_string(r);
        v.iAddRow(std::vector<std::string>{"Session " + n, "host-" + n + ".example.net", "user" + n});
    }
    v.Settle();
    return view;
}

class ViewFramesAfterChanges : public ::testing::Test {
protected:
    fw::ScopedVirtualScheduler clock;
    gallery_testing::ScopedApplicationPalette light{fw::SystemColors::LightPalette()};
};

TEST_F(ViewFramesAfterChanges, AChangedViewShowsWhatAViewOpenedWithTheChangeShows) {
    struct Case {
        const char* name;
        std::function<void(GalleryView&)> change;
    };
    const std::vector<Case> cases = {
        {"text", [](GalleryView& v) { v.setiCell(2, OwnerColumn(1), true, fw::Variant("host-2.example.org")); }},
        {"font", [](GalleryView& v) { v.setiTextFont("DejaVu Serif"); }},
        {"size", [](GalleryView& v) { v.setiTextSize(15); }},
        {"bold", [](GalleryView& v) { v.setiCellBold(3, OwnerColumn(0), true); }},
        {"width", [](GalleryView& v) { GeometryOf(v).setiColumnWidths("70,90,*"); }},
        {"zoom", [](GalleryView& v) { v.setZoom(1.5); }},
        {"palette", [](GalleryView& v) {
             const QPalette dark = fw::SystemColors::DarkPalette();
             QApplication::setPalette(dark);
             if (auto* host = dynamic_cast<canvas_testing::FakeNativeHost*>(v.NativeHost().get()))
                 host->palette = dark;
             if (QWidget* widget = v.NativeWidget()) widget->setPalette(dark);
             ThemeOf(v).UpdateSystemColors();
         }},
    };
    for (const Case& c : cases) {
        QApplication::setPalette(fw::SystemColors::LightPalette());
        Layouts().Clear();
        auto shown = OpenTable(fw::SystemColors::LightPalette());
        const QImage unchanged = shown->Frame();
        c.change(*shown);
        shown->Settle();
        const QImage changed = shown->Frame();

        QApplication::setPalette(fw::SystemColors::LightPalette());
        Layouts().Clear();
        auto opened = OpenTable(fw::SystemColors::LightPalette());
        c.change(*opened);
        opened->Settle();
        const QImage expected = opened->Frame();

        const QRect all(0, 0, static_cast<int>(kWidth), static_cast<int>(kHeight));
        EXPECT_EQ(CountDifferentPixels(changed, expected, all), 0) << c.name;
        EXPECT_GT(CountDifferentPixels(changed, unchanged, all), 0) << c.name;
    }
}

TEST_F(ViewFramesAfterChanges, AFramePaintedAgainLaysOutNoText) {
    auto view = OpenTable(fw::SystemColors::LightPalette());
    const QImage first = view->Frame();
    view->InvalidateAllCells();
    HeadingStripOf(*view).RenewCache();
    const std::int64_t made = Layouts().LayoutsMade();
    const QImage again = view->Frame();
    EXPECT_EQ(Layouts().LayoutsMade(), made);
    EXPECT_TRUE(again == first);
}

}  // namespace
