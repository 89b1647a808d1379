// Demo pictures for review: a canvas whose content is larger than its view,
// with both drawn scroll bars shown (bordered, never hiding), in the light and
// the dark palette, painted through the canvas's paint entry; and the same
// canvas with the native scroll bars laid over it, grabbed from its window.
// The PNGs go to the build folder; their paths are printed.
#include <gtest/gtest.h>

#include <QPixmap>
#include <QWidget>

#include <cstdio>
#include <string>

#include "CanvasTesting.h"
#include "common/FrameworkTesting.h"
#include "platform/widgets/Window.h"

using canvas_testing::RecordingCanvas;

namespace {

// The main-road configuration of the application's lists, with content of
// alternating rows 1000 x 2000 points, scrolled a little into it.
void Configure(RecordingCanvas& c, const QPalette& palette) {
    c.setrenderMode(1);
    c.ClipScrollingLayerDrawing = false;
    c.UseOverlayLayer = true;
    c.AlignmentHorizonal = 1;
    c.AlignmentVertical = 1;
    c.setAutoHideScrollers(false);
    c.ScrollBarHorizontal = true;
    c.setPageScroll(true);
    c.setScrollBarsHaveBorder(true);
    c.setScrollBarSize(10);
    c.WrapAroundMode = 0;
    const fw::Color base = fw::SystemColors::Named("controlBackgroundColor", palette).value();
    const fw::Color alternate = fw::SystemColors::NamedList("alternatingContentBackgroundColors", palette).back();
    const fw::Color text = fw::SystemColors::Named("textColor", palette).value();
    c.PaintScrollingLayer = [=](fw::Graphics& g, const ZarvoGeometry::DoubleRect& area, double scale, double ox,
                                double oy) {
        const double row = 20;
        // The area is in content units; rows are drawn in the graphics' points.
        const double first = std::floor(area.top() / row);
        for (double r = first; r * row < area.top() + area.height(); ++r) {
            g.SetForeColor(static_cast<std::int64_t>(r) % 2 == 0 ? base : alternate);
            g.FillRect((area.left() - ox) * scale, (r * row - oy) * scale, area.width() * scale, row * scale);
            g.SetForeColor(text);
            g.FillRect((10 - ox) * scale, (r * row - oy + 6) * scale, (40 + static_cast<double>(static_cast<std::int64_t>(r) % 7) * 30) * scale, 8 * scale);
        }
        return true;
    };
}

std::string Save(const QImage& image, const std::string& name) {
    const std::string path = std::string(MARQUELL_BINARY_DIR) + "/" + name;
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
    std::printf("demo picture: %s\n", path.c_str());
    return path;
}

class NativeDemo : public testing_support::FrameworkTest {};

}  // namespace

TEST_F(NativeDemo, SavesTheCanvasWithBothBarsInLightAndDarkPalettes) {
    struct Look {
        const char* name;
        QPalette palette;
    };
    for (const Look& look : {Look{"light", fw::SystemColors::LightPalette()},
                             Look{"dark", fw::SystemColors::DarkPalette()}}) {
        auto window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 320, 240);
        window->NativeWidget()->setPalette(look.palette);
        auto c = std::make_shared<RecordingCanvas>();
        c->Place(window, "List", {0, 0, 320, 240});
        window->Open();
        Configure(*c, look.palette);
        c->PaintAt(320, 240);
        c->setScrollingLayerSize(std::make_shared<fw::Size>(1000, 2000));
        c->setScrollPositionY(130);
        c->setScrollPositionX(40);
        EXPECT_EQ(c->isDarkMode, std::string(look.name) == "dark");

        // Drawn bars, through the paint entry.
        auto picture = c->PaintAt(320, 240);
        Save(picture->ToQImage(), std::string("canvas-demo-drawn-") + look.name + ".png");

        // Native bars over the canvas, as its window shows them.
        c->setUseNativeScrollers(true);
        c->setScrollingLayerSize(std::make_shared<fw::Size>(1000, 2000));
        c->setScrollPositionY(130);
        const QImage shown = window->NativeWidget()->grab().toImage();
        Save(shown, std::string("canvas-demo-native-") + look.name + ".png");
        window->Close();
    }
}
