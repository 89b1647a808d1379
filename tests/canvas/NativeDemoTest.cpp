// Demo pictures for review: a canvas whose content is larger than its view,
// with both drawn scroll bars shown (bordered, never hiding), in the light and
// the dark palette, painted through the canvas's paint entry; and the same
// canvas with the native scroll bars laid over it, grabbed from its window.
// The PNGs go to the build folder; their paths are printed.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <cstdio>
#include <string>

#include "CanvasTesting.h"
#include "common/FrameworkTesting.h"
#include "platform/widgets/Window.h"
#include "support/ZarvoGeometry.h"

using canvas_testing::RecordingCanvas;

namespace {

// The colours of the content: rows of two backgrounds, each with a bar of text.
struct Colours {
    fw::Color base, alternate, text;
};

Colours ColoursOf(const QPalette& palette) {
    return {fw::SystemColors::Named("controlBackgroundColor", palette).value(),
            fw::SystemColors::NamedList("alternatingContentBackgroundColors", palette).back(),
            fw::SystemColors::Named("textColor", palette).value()};
}

// The main-road configuration of the application's lists, with content of
// alternating rows 1000 x 2000 points, 20 high, row r's text bar 8 high at 6
// into it and 40 + (r % 7) * 30 wide from x 10.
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
    const auto [base, alternate, text] = ColoursOf(palette);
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

// The colour at (x, y) in points of a picture of the 320 x 240 canvas.
QColor At(const QImage& image, int x, int y) {
    const double scale = image.width() / 320.0;
    return image.pixelColor(static_cast<int>(x * scale), static_cast<int>(y * scale));
}

// The content as the canvas shows it scrolled to 130 down and `left` across:
// row 7 (alternate) from 10 to 30, row 8 (base) from 30 to 50, row 12's bar,
// 190 wide, from 116 to 124; and a scroll bar drawn over the rows at
// `vertical` and at `horizontal`.
void ExpectContent(const QImage& image, const Colours& colours, int left, QPoint vertical, QPoint horizontal) {
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(At(image, 250, 20), colours.alternate.ToQColor());
    EXPECT_EQ(At(image, 250, 40), colours.base.ToQColor());
    EXPECT_EQ(At(image, 150 - left, 120), colours.text.ToQColor());
    EXPECT_NE(At(image, 210 - left, 120), colours.text.ToQColor()) << "the bar ends at 200";
    for (const QPoint bar : {vertical, horizontal}) {
        const QColor shown = At(image, bar.x(), bar.y());
        EXPECT_NE(shown, colours.base.ToQColor()) << "no scroll bar at " << bar.x() << "," << bar.y();
        EXPECT_NE(shown, colours.alternate.ToQColor()) << "no scroll bar at " << bar.x() << "," << bar.y();
    }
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
        const QImage drawn = picture->ToQImage();
        Save(drawn, std::string("canvas-demo-drawn-") + look.name + ".png");
        // Scrolled 40 across; the knobs near the top and the left.
        ExpectContent(drawn, ColoursOf(look.palette), 40, {314, 40}, {40, 235});

        // Native bars over the canvas, as its window shows them.
        c->setUseNativeScrollers(true);
        c->setScrollingLayerSize(std::make_shared<fw::Size>(1000, 2000));
        c->setScrollPositionY(130);
        const QImage shown = window->NativeWidget()->grab().toImage();
        Save(shown, std::string("canvas-demo-native-") + look.name + ".png");
        // Back at the left; the native bars along the right and the bottom edges.
        ExpectContent(shown, ColoursOf(look.palette), 0, {313, 150}, {200, 233});
        window->Close();
    }
}
