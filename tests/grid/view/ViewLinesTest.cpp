// The grid's line styles and their pixel-exact strokes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OpenGridView.h"
#include "grid/view/GridRendererFace.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"

using grid_view_testing::OpenView;

namespace {

// One line in a style given by the owner's number, as the view's renderer draws it.
void DrawGridLine(const grid_view_testing::DataViewInternals& v, fw::Graphics& g, std::int64_t x1, std::int64_t y1,
                  std::int64_t x2, std::int64_t y2, int style, fw::Color color, std::int64_t width) {
    // The owner's number is converted on the way, so the tests cover that mapping too: 9, for
    // example, draws the same line as style 3.
    RendererFaceOf(v).DrawGridLine(g, x1, y1, x2, y2, ZarvoDataView::LineStyleOf(style), color, width);
}

// The colour is kept beside the text because the recorded text holds only coordinates, width and
// dash pattern.
struct Stroke {
    std::string line;  // StrokeLine x1 y1 x2 y2 width dash gap phase
    std::uint32_t color;
};

// Calls other than StrokeLine are skipped. The colour comes from the recorded call and not from
// the graphics afterwards, since the renderer has put the earlier colour back by then.
std::vector<Stroke> Strokes(const fw::RecordingGraphics& g) {
    std::vector<Stroke> out;
    for (const auto& c : g.Calls()) {
        if (c.name == "StrokeLine") out.push_back({c.ToString(), c.foreColor.Packed()});
    }
    return out;
}

// The two lists run in parallel, one colour for each expected stroke in drawing order. Both are
// empty for a style that draws nothing.
struct StyleCase {
    const char* name;
    int style;
    std::int64_t x1, y1, x2, y2, width;
    std::vector<std::string> lines;
    std::vector<std::uint32_t> colors;
};

TEST(ViewLines, EachStyleStrokesItsLines) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(200, 100);
    const std::uint32_t red = 0x00FF0000;
    // Coordinates are shifted by 0.5 to the centres of pixels. Thick doubles the width. Double
    // draws two lines one width to either side: at x 20 with width 2 they lie at 18.5 and 22.5.
    // Only a line with equal x values counts as vertical, so a slanted one is moved in y. Etched
    // ignores the given colour. Dotted uses dashes and gaps of twice the width, and its phase is
    // the line's start.
    const std::vector<StyleCase> cases = {
        {"none", 0, 0, 10, 50, 10, 1, {}, {}},
        {"none1", 1, 0, 10, 50, 10, 1, {}, {}},
        {"thin", 3, 0, 10, 50, 10, 1, {"StrokeLine 0.5 10.5 50.5 10.5 1 0 0 0"}, {red}},
        {"above7", 9, 0, 10, 50, 10, 1, {"StrokeLine 0.5 10.5 50.5 10.5 1 0 0 0"}, {red}},
        {"thick", 4, 0, 10, 50, 10, 1, {"StrokeLine 0.5 10.5 50.5 10.5 2 0 0 0"}, {red}},
        {"thick2", 4, 0, 10, 50, 10, 2, {"StrokeLine 0.5 10.5 50.5 10.5 4 0 0 0"}, {red}},
        {"double", 5, 0, 10, 50, 10, 1,
         {"StrokeLine 0.5 9.5 50.5 9.5 1 0 0 0", "StrokeLine 0.5 11.5 50.5 11.5 1 0 0 0"}, {red, red}},
        {"doubleVertical2", 5, 20, 0, 20, 40, 2,
         {"StrokeLine 18.5 0.5 18.5 40.5 2 0 0 0", "StrokeLine 22.5 0.5 22.5 40.5 2 0 0 0"}, {red, red}},
        {"slantedCountsHorizontal", 5, 5, 5, 20, 30, 1,
         {"StrokeLine 5.5 4.5 20.5 29.5 1 0 0 0", "StrokeLine 5.5 6.5 20.5 31.5 1 0 0 0"}, {red, red}},
        {"etched", 6, 0, 10, 50, 10, 1,
         {"StrokeLine 0.5 9.5 50.5 9.5 1 0 0 0", "StrokeLine 0.5 10.5 50.5 10.5 1 0 0 0"},
         {0x00FFFFFF, 0x008F8F8F}},
        {"dotted", 2, 10, 10, 50, 10, 1, {"StrokeLine 10.5 10.5 50.5 10.5 1 2 2 10"}, {red}},
        {"dotted3", 2, 14, 10, 50, 10, 3, {"StrokeLine 14.5 10.5 50.5 10.5 3 6 6 14"}, {red}},
        {"dottedVertical", 2, 7, 12, 7, 50, 1, {"StrokeLine 7.5 12.5 7.5 50.5 1 2 2 12"}, {red}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each case keeps the strokes of earlier cases out of the comparison.
        fw::RecordingGraphics g(200, 100);
        // This colour differs from the line colours in the table, so a renderer that failed to
        // restore it would be noticed.
        g.SetForeColor(fw::Color::FromPacked(0x123456));
        DrawGridLine(*v, g, c.x1, c.y1, c.x2, c.y2, c.style, fw::Color::FromPacked(red), c.width);
        const auto strokes = Strokes(g);
        std::vector<std::string> lines;
        std::vector<std::uint32_t> colors;
        for (const auto& s : strokes) {
            lines.push_back(s.line);
            colors.push_back(s.color);
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(colors, c.colors);
        // The graphics' own colour is left as it was.
        EXPECT_EQ(g.ForeColor().Packed(), 0x123456u);
    }
}

TEST(ViewLines, DottedPatternFollowsTheScrolledContent) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(200, 100);
    // The scroll offsets are negative and differ in x and y, which shows which of them a line
    // uses. The phase is the start minus the offset: 10 + 3 = 13 and 14 + 3 = 17 across, and 6 +
    // 20 = 26 down. Pieces of one line drawn separately thus share one pattern, and the dots move
    // with the content.
    v->scrollBounds()->setLeft(-3);
    v->scrollBounds()->setTop(-20);
    fw::RecordingGraphics g(200, 100);
    DrawGridLine(*v, g, 10, 5, 12, 5, 2, fw::Color::FromPacked(0), 1);
    DrawGridLine(*v, g, 14, 5, 16, 5, 2, fw::Color::FromPacked(0), 1);
    DrawGridLine(*v, g, 4, 6, 4, 9, 2, fw::Color::FromPacked(0), 1);
    // A solid line after a dotted one is solid.
    DrawGridLine(*v, g, 0, 0, 9, 0, 3, fw::Color::FromPacked(0), 1);
    EXPECT_EQ(g.Lines("StrokeLine"), (std::vector<std::string>{
                                          "StrokeLine 10.5 5.5 12.5 5.5 1 2 2 13",
                                          "StrokeLine 14.5 5.5 16.5 5.5 1 2 2 17",
                                          "StrokeLine 4.5 6.5 4.5 9.5 1 2 2 26",
                                          "StrokeLine 0.5 0.5 9.5 0.5 1 0 0 0",
                                      }));
}

TEST(ViewLines, DoubleLineLeavesItsMiddleRowUnpainted) {
    fw::ScopedVirtualScheduler clock;
    auto v = OpenView(200, 100);
    fw::RecordingGraphics g(40, 20, true);
    // Without anti-aliasing a stroke gives its pixels the full colour, so exact colours can be
    // compared.
    g.SetAntiAlias(false);
    DrawGridLine(*v, g, 0, 10, 39, 10, 5, fw::Color::FromPacked(0x0000FF), 1);
    DrawGridLine(*v, g, 0, 3, 39, 3, 6, fw::Color::FromPacked(0x0000FF), 1);
    const QImage img = g.Picture()->ToQImage();
    // A double line at y 10 paints rows 9 and 11 only. Row 10 keeps an alpha of 0, so whatever
    // lies beneath shows through. The column at x 20 is well away from the ends of the line.
    EXPECT_EQ(img.pixelColor(20, 9), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(20, 11), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(20, 10).alpha(), 0);
    // The etched line at y 3 puts white in row 2 and grey in row 3. The blue passed to it appears
    // in neither.
    EXPECT_EQ(img.pixelColor(20, 2), QColor(255, 255, 255));
    EXPECT_EQ(img.pixelColor(20, 3), QColor(0x8F, 0x8F, 0x8F));
}

}  // namespace
