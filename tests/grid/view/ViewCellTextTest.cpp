// Painting one cell: text by cell type, check boxes, pop-up and date arrows,
// pictures, the hierarchy column, group rows, the owner's painting events
// and the cell background.
#include <gtest/gtest.h>

#include <QDir>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "CellPaintCalls.h"
#include "OpenGridView.h"
#include "grid/store/DataSource.h"
#include "grid/view/CellCoverage.h"
#include "grid/view/CellEditing.h"
#include "grid/view/GridProperties.h"
#include "grid/view/GridRenderPlan.h"
#include "grid/view/GridRenderer.h"
#include "grid/view/GridSelection.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Variant.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "platform/draw/SystemColors.h"
#include "grid/view/ViewAnimations.h"
#include "grid/view/PointerGesture.h"

using ZarvoDataView::Internal::ViewSettings;

using ZarvoDataView::VerticalAlignment;
namespace GridRenderPlan = ZarvoDataView::Internal::GridRenderPlan;
using grid_view_testing::DataSource;
using grid_view_testing::DataViewInternals;
using grid_view_testing::DisplayColumn;
using ZarvoDataView::Internal::CellHitArea;
using grid_view_testing::Grid;

namespace {

// Watches what the cell painter hands the text drawers and how it saves and
// restores the drawing state.
class CellView : public grid_view_testing::GridView {
public:
    // Requests as the painter hands them over, in order of drawing. Tests that read index 0 or 1
    // depend on that order.
    std::vector<ZarvoDataView::Internal::TextPaintRequest> strings;
    std::vector<std::vector<std::int64_t>> clips;  // x, y, w, h of each save
    // Saves minus restores. It has to be 0 after a paint, also when an owner's handler returned
    // true or threw.
    int depth = 0;

    // Records the request and passes it on, so the text still reaches the graphics and a test can
    // check both the request and the drawing calls.
    void DrawCellString(fw::Graphics& g, const ZarvoDataView::Internal::TextPaintRequest& call) override {
        strings.push_back(call);
        DataViewInternals::DrawCellString(g, call);
    }
    // One method both saves and restores, told apart by `clip`. A restore is just counted, so
    // `clips` holds the rectangles of the saves alone.
    void ClipGraphics(fw::Graphics& g, std::int64_t x, std::int64_t y, std::int64_t dx, std::int64_t dy,
                      std::int64_t w, std::int64_t h, bool clip) override {
        if (clip) {
            ++depth;
            clips.push_back({x, y, w, h});
        } else {
            --depth;
        }
        DataViewInternals::ClipGraphics(g, x, y, dx, dy, w, h, clip);
    }
    // Leaves depth alone on purpose of the check: an unbalanced save from an earlier paint still
    // shows in a later test of depth.
    void Reset() {
        strings.clear();
        clips.clear();
    }
    // The cell (row, column) painted at x 10 into g, 120 x 24 pixels at
    // `scale` unless told otherwise.
    void Paint(fw::Graphics& g, std::int64_t row, std::int64_t column, double scale = 1, bool printing = false,
               std::int64_t width = 120, std::int64_t height = 24, bool groupRow = false, bool wrapAll = false) {
        // The cell starts at x 10, so expected text positions are 10 plus an offset in the cell,
        // while hit areas leave the 10 out.
        cell_paint_testing::RenderCellText(*this, g, 10, row, column, width, height, scale, fw::Color::FromPacked(0xFFFFFF), false, groupRow,
                        false, 0, printing, true, 0, 0, wrapAll);
    }
    using DataViewInternals::Store;
};

struct Fixture {
    fw::ScopedVirtualScheduler clock;
    std::shared_ptr<CellView> v =
        canvas_testing::OpenCanvas<CellView>(400, 300, canvas_testing::TransientHost());
    // The padding enters almost every expected number: a 120 pixel cell at scale 1 has 120 - 4 =
    // 116 pixels of text room with padding 2, and 110 with padding 5.
    Fixture(std::int64_t padding = 2) {
        Grid(*v, {"150", "150", "150"}, 6);
        v->setiCellPadding(padding);
    }
    DataSource& store() { return *ShownStoreOf(*v); }
};

// Appends one bullet character for each count, not for each byte.
std::string Bullet(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "\u2022";
    return out;
}

TEST(ViewCellText, PasswordsDrawBulletsAndEmptyEditableCellsTheirCueText) {
    Fixture f;
    struct Case {
        std::int64_t type;
        std::string text;
        bool printing;
        std::string drawn;
        bool faint;  // the cue text at transparency 150
    };
    const std::vector<Case> cases = {
        {8, "abc", false, Bullet(3), false},    {8, "abc", true, Bullet(3), false},
        {8, "h\u00e9!", false, Bullet(3), false}, {8, "", false, "cue", true},
        {3, "", false, "cue", true},             {5, "", false, "cue", false},  // pop-ups take iTextColor
        {1, "", false, "", false},               {0, "", false, "", false},
        {3, "typed", false, "typed", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SCOPED_TRACE(c.text);
        f.store().setCellType(1, 1, c.type);
        f.store().setCellValue(1, 1, c.text);
        // The cue text is set in each case, also where it must not appear, so an empty request for
        // types 0 and 1 is the painter's choice and not a missing cue.
        f.store().setCellCueText(1, 1, "cue");
        f.v->Reset();
        fw::RecordingGraphics g(400, 40);
        f.v->Paint(g, 1, 1, 1, c.printing);
        ASSERT_EQ(f.v->strings.size(), 1u);
        EXPECT_EQ(f.v->strings[0].text, c.drawn);
        EXPECT_EQ(f.v->strings[0].colour.Alpha(), c.faint ? 150 : 0);
        EXPECT_EQ(f.v->strings[0].printing, c.printing);
        // Looks through all calls that reached the graphics, not just the text request: the
        // password must not get there by some other way.
        for (const fw::GraphicsCall& call : g.Calls()) EXPECT_EQ(call.text.find("abc"), std::string::npos);
    }
}

TEST(ViewCellText, TextBoxFollowsPaddingAndScaleAndClipsAreBalanced) {
    Fixture f(5);
    f.store().setCellValue(2, 1, "Session");
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        f.v->Reset();
        fw::RecordingGraphics g(600, 80);
        // The cell keeps its 240 by 48 pixels at both scales while the padding grows: text starts
        // at 15 and is 230 wide at scale 1, at 20 and 220 wide at scale 2.
        f.v->Paint(g, 2, 1, scale, false, 240, 48, false, true);
        ASSERT_EQ(f.v->strings.size(), 1u);
        const auto& s = f.v->strings[0];
        EXPECT_EQ(s.x, 10 + std::trunc(5 * scale));
        EXPECT_EQ(s.width, std::trunc(240 - 10 * scale));
        // The padding narrows the text box but does not lower it; the request carries the padding,
        // unscaled, beside the full height.
        EXPECT_EQ(s.height, 48);
        EXPECT_EQ(s.wrapMode, 1);
        EXPECT_EQ(s.padding, 5);
        EXPECT_EQ(s.size, f.v->iTextSize() * scale);
        // The column band, then the text's own box.
        ASSERT_EQ(f.v->clips.size(), 2u);
        // The first save is as high as the graphics, 80, and not as the cell, 48. The second is
        // the text box cut to whole pixels.
        EXPECT_EQ(f.v->clips[0], (std::vector<std::int64_t>{10, 0, 240, 80}));
        EXPECT_EQ(f.v->clips[1], (std::vector<std::int64_t>{static_cast<std::int64_t>(s.x), 0,
                                                             static_cast<std::int64_t>(s.width), 48}));
        EXPECT_EQ(f.v->depth, 0);
    }
    // Printing saves nothing.
    f.v->Reset();
    fw::RecordingGraphics g(600, 80);
    f.v->Paint(g, 2, 1, 1.5, true);
    EXPECT_TRUE(f.v->clips.empty());
    ASSERT_EQ(f.v->strings.size(), 1u);
}

TEST(ViewCellText, CheckBoxIsPlacedByTheColumnAlignment) {
    Fixture f(2);
    f.store().setCellType(1, 1, 2);
    f.store().setCellState(1, 1, 1);
    // Set to a value other than the default, so that the Default expected in the request shows it
    // was passed over.
    f.v->setiCellVerticalAlignment(1, 1, 1);  // a check-box cell stays centred
    // Text room at scale 1: 120 - 4 = 116; box 18.
    struct Case {
        std::int64_t align;
        std::string text;
        std::int64_t boxOffset;
    };
    // Offsets are counted from the cell's left edge. Centred, the box is at 2 + (116 - 18) / 2 =
    // 51, right-aligned at 2 + 116 - 18 = 100, and for the other alignments at the padding, 2.
    for (const Case& c : std::vector<Case>{{1, "On", 2}, {0, "", 2}, {2, "", 2 + (116 - 18) / 2},
                                           {3, "", 2 + 116 - 18}, {3, "On", 2 + 116 - 18}, {4, "On", 2}}) {
        SCOPED_TRACE(c.align);
        SCOPED_TRACE(c.text);
        f.store().setColumnAlignment(1, c.align);
        f.store().setCellValue(1, 1, c.text);
        f.v->Reset();
        fw::RecordingGraphics g(400, 40);
        f.v->Paint(g, 1, 1);
        ASSERT_EQ(f.v->strings.size(), 1u);
        const auto& s = f.v->strings[0];
        EXPECT_EQ(s.valign, VerticalAlignment::Default);
        // The hit area is kept relative to the cell, without the 10 the cell is painted at; the
        // drawn box below has it added. The y of 3 centres 18 pixels in a height of 24.
        const fw::Rect hit = SelectionOf(*f.v).HitArea(CellHitArea::CheckBox, 1, DisplayColumn(1)).value();
        EXPECT_EQ(hit, fw::Rect(c.boxOffset, 3, 18, 18));
        std::vector<std::vector<double>> boxes;
        for (const fw::GraphicsCall& call : g.Calls()) {
            // The first four numbers are the target rectangle; the rest of the call does not
            // matter here.
            if (call.name == "DrawPicture") boxes.emplace_back(call.numbers.begin(), call.numbers.begin() + 4);
        }
        EXPECT_EQ(boxes, (std::vector<std::vector<double>>{{10.0 + c.boxOffset, 3, 18, 18}}));
        if (c.align <= 1) {
            // The text follows the box: it starts at 10 + 2 + 3 + 18 = 33 and is 116 - 18 - 2 = 96
            // wide.
            EXPECT_EQ(s.x, 10 + 2 + 3 + 18);
            EXPECT_EQ(s.width, 116 - 18 - 2);
        } else if (c.align == 2) {
            // A centred box stands alone. Text would start behind it, at 10 + 51 + 21 = 82, but a
            // width of 0 or less leaves it no room.
            EXPECT_EQ(s.x, 10 + c.boxOffset + 3 + 18);
            EXPECT_LE(s.width, 0);
        } else if (c.align == 3) {
            EXPECT_NEAR(s.x + s.width, 10 + c.boxOffset, 1);  // the text ends at the box
            if (!c.text.empty()) {
                EXPECT_GT(s.width, 0);
            }
        } else {
            // For alignment 4 the text keeps the whole room, as if there were no box.
            EXPECT_EQ(s.x, 12);
            EXPECT_EQ(s.width, 116);
        }
    }
}

TEST(ViewCellText, PopupAndDateArrowsTakeRoomOnScreenOnly) {
    Fixture f(2);
    f.store().setCellValue(1, 1, "Choice");
    // Asks for bottom alignment, and the paint below asks for wrapping. Cells with arrows set both
    // aside on screen, other cells and printed ones follow them.
    f.v->setiCellVerticalAlignment(1, 1, 3);
    struct Case {
        std::int64_t type;
        double scale;
        bool printing;
        double width;
        std::int64_t wrap;
        VerticalAlignment valign;
        bool arrows;
    };
    constexpr VerticalAlignment kDefault = VerticalAlignment::Default, kBottom = VerticalAlignment::Bottom;
    // Type 5 gives up 15 points for its arrow and type 6 gives up 30, both times the scale. At
    // scale 2 the room is 120 - 8 = 112, which leaves 112 - 30 = 82 and 112 - 60 = 52. On paper
    // the arrows are left out and the text gets the full 116 back.
    const std::vector<Case> cases = {
        {5, 1, false, 116 - 15, 0, kDefault, true},  {6, 1, false, 116 - 30, 0, kDefault, true},
        {5, 2, false, 112 - 30, 0, kDefault, true},  {6, 2, false, 112 - 60, 0, kDefault, true},
        {5, 1, true, 116, 1, kBottom, false},        {6, 1, true, 116, 1, kBottom, false},
        {0, 1, false, 116, 1, kBottom, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SCOPED_TRACE(c.scale);
        SCOPED_TRACE(c.printing);
        f.store().setCellType(1, 1, c.type);
        f.v->Reset();
        fw::RecordingGraphics g(400, 60);
        f.v->Paint(g, 1, 1, c.scale, c.printing, 120, 24, false, true);
        ASSERT_EQ(f.v->strings.size(), 1u);
        EXPECT_EQ(f.v->strings[0].width, c.width);
        EXPECT_EQ(f.v->strings[0].wrapMode, c.wrap);
        EXPECT_EQ(f.v->strings[0].valign, c.valign);
        // One picture for either type, although type 6 reserves twice the room.
        EXPECT_EQ(g.Lines("DrawPicture").size(), c.arrows ? 1u : 0u);
    }
}

TEST(ViewCellText, HierarchyColumnIndentsAndTurnsTheTriangle) {
    Fixture f(5);
    DataSource& s = f.store();
    f.v->iHierarchical(true);
    s.setRowDepth(3, 2);
    s.setisFolder(3, true);
    s.setCellValue(3, 0, "Servers");
    struct Case {
        double scale;
        bool expanded;
        double percent;  // of a running animation of row 3 (1: none)
        bool expanding;
        double rotation;
    };
    // At rest the triangle is at 0 when collapsed and 1.57 when expanded. While it opens, the
    // angle is the share done times 1.62, so 0.5 gives 0.81; while it closes it is the share left,
    // 1 - 0.25 = 0.75 times 1.62. The last case has reached 1 and counts as being at rest, hence
    // 1.57.
    const std::vector<Case> cases = {{1, false, 1, false, 0},     {2, true, 1, false, 1.57},
                                     {1, true, 0.5, true, 0.81},   {1, false, 0.25, false, 0.75 * 1.62},
                                     {1, true, 1, true, 1.57}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        SCOPED_TRACE(c.percent);
        s.setRowExpanded(3, c.expanded);
        // The start row is 3 in each case, so it is the percentage that decides whether the
        // animation or the resting state sets the angle.
        AnimationsOf(*f.v).FolderAnimationStartRow = 3;
        AnimationsOf(*f.v).FolderAnimationpercent = c.percent;
        AnimationsOf(*f.v).FolderAnimationExpanding = c.expanding;
        std::vector<std::int64_t> told;
        // The owner gets the text position relative to the cell and in unscaled units: at scale 2
        // the left edge is 100 / 2 = 50 and the width (300 - 20 - 90) / 2 = 95.
        f.v->CellTextPaint = [&](fw::Graphics&, std::int64_t row, std::int64_t column, std::int64_t x,
                                 std::int64_t, std::int64_t width) {
            EXPECT_EQ(row, 3);
            EXPECT_EQ(column, 0);
            told = {x, width};
            return false;
        };
        f.v->Reset();
        fw::RecordingGraphics g(600, 80);
        f.v->Paint(g, 3, 0, c.scale, false, 300, 40);
        const double indent = std::trunc(2 * 15 * c.scale);
        // Padding, then three steps of 15 (depth 2 + the triangle's column).
        const double left = 5 * c.scale + 3 * 15 * c.scale;
        ASSERT_EQ(f.v->strings.size(), 1u);
        EXPECT_EQ(f.v->strings[0].x, 10 + left);
        EXPECT_EQ(f.v->strings[0].width, std::trunc(300 - 10 * c.scale - 3 * 15 * c.scale));
        EXPECT_EQ(told, (std::vector<std::int64_t>{static_cast<std::int64_t>(left / c.scale),
                                                   static_cast<std::int64_t>((300 - 10 * c.scale - 45 * c.scale) /
                                                                             c.scale)}));
        const auto& polygons = g.Lines("FillPolygon");
        ASSERT_EQ(polygons.size(), 1u);
        // The figure is centred 11 points behind the indent and at half the cell's height of 40: x
        // is 10 + 30 + 11 = 51 at scale 1 and 10 + 60 + 22 = 92 at scale 2.
        const auto figure = GridRenderPlan::DisclosureFigure(10 + indent + 11 * c.scale, 20, c.scale,
                                                                c.rotation);
        for (const fw::GraphicsCall& call : g.Calls()) {
            if (call.name != "FillPolygon") continue;
            // Three corners with x and y each. Asserted first, because the loop reads six numbers.
            ASSERT_EQ(call.numbers.size(), 6u);
            for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(call.numbers[i], figure[i], 1e-6);
        }
    }
}

TEST(ViewCellText, OwnerMovedTriangleMovesTheTextByScaledUnits) {
    Fixture f(2);
    DataSource& s = f.store();
    s.setisFolder(1, true);
    s.setCellValue(1, 0, "Folder");
    struct Case {
        double scale;
        std::int64_t dx, width;
        double shift;  // pixels the text moves right
        bool triangle;
    };
    // The text moves by the change of the triangle's right edge, times the scale. The triangle is
    // 8 wide by itself, so moving it by 10 shifts the text by 10, or 20 at scale 2. A width of 0
    // takes the triangle away and pulls the text left by 8 or 16.
    for (const Case& c : std::vector<Case>{{1, 10, 8, 10, true}, {2, 10, 8, 20, true}, {1, 0, 0, -8, false},
                                           {2, 0, 0, -16, false}}) {
        SCOPED_TRACE(c.scale);
        SCOPED_TRACE(c.dx);
        // Without a handler this paint gives the position to compare with. It has to be repeated
        // for each case because it depends on the scale.
        f.v->DisclosureWidgetPaint = nullptr;
        f.v->Reset();
        fw::RecordingGraphics plain(600, 80);
        f.v->Paint(plain, 1, 0, c.scale);
        ASSERT_EQ(f.v->strings.size(), 1u);
        const auto unmoved = f.v->strings[0];
        std::vector<std::int64_t> rect;
        // The rectangle comes by reference, and what the handler leaves in it is used. The answer
        // false still lets the view draw the triangle, now in the new place.
        f.v->DisclosureWidgetPaint = [&](fw::Graphics&, std::int64_t, std::int64_t& x, std::int64_t& y,
                                         std::int64_t& w, std::int64_t& h) {
            x += c.dx;
            w = c.width;
            rect = {x, y, w, h};
            return false;
        };
        f.v->Reset();
        fw::RecordingGraphics g(600, 80);
        f.v->Paint(g, 1, 0, c.scale);
        ASSERT_EQ(f.v->strings.size(), 1u);
        EXPECT_EQ(f.v->strings[0].x, unmoved.x + c.shift);
        // What the text gains on the left is taken off its width, so its right edge stays where it
        // was apart from the rounding.
        EXPECT_EQ(f.v->strings[0].width, std::trunc(unmoved.width - c.shift));
        EXPECT_EQ(g.Lines("FillPolygon").size(), c.triangle ? 1u : 0u);
        const fw::Rect hit = SelectionOf(*f.v).HitArea(CellHitArea::Disclosure, 1, DisplayColumn(0)).value();
        // The area is recorded in the owner's own units, also at scale 2; hit testing has to scale
        // it before it compares it with pixels.
        EXPECT_EQ(hit, fw::Rect(rect[0], rect[1], rect[2], rect[3]));
    }
    // An unchanged rectangle records nothing (and drops what was recorded).
    f.v->DisclosureWidgetPaint = nullptr;
    fw::RecordingGraphics g(600, 80);
    f.v->Paint(g, 1, 0, 1);
    EXPECT_FALSE(SelectionOf(*f.v).HasHitAreas(CellHitArea::Disclosure));
}

TEST(ViewCellText, GroupRowShowsItsLinkUnderTheMouse) {
    Fixture f(2);
    DataSource& s = f.store();
    f.v->setiRowIsGroup(2, true);
    s.setCellValue(2, 0, "Production");
    // With system colours off, the text colour set on the next line is the base of the heading's
    // colour, which makes the expected values below computable.
    PropertiesOf(*f.v).Set(&ViewSettings::mUsesSystemColors, false);
    f.v->setiTextColor(fw::Color::FromPacked(0x202020));
    const auto paint = [&](fw::RecordingGraphics& g) {
        f.v->Reset();
        f.v->Paint(g, 2, 0, 1, false, 300, 24, true);
    };
    // Not under the mouse: the heading alone, lightened and bold.
    {
        fw::RecordingGraphics g(600, 40);
        paint(g);
        ASSERT_EQ(f.v->strings.size(), 1u);
        const auto& heading = f.v->strings[0];
        EXPECT_TRUE(heading.truncated);
        EXPECT_EQ(heading.text, "Production");
        EXPECT_TRUE(heading.bold);
        EXPECT_EQ(heading.x, 10 + 2 + 3);
        EXPECT_EQ(heading.colour, GridRenderPlan::LightenedGroupColor(fw::Color::FromPacked(0x202020)));
        // 0x20 is 32 / 255 = 0.125, so the lightened heading has a value of about 0.375.
        EXPECT_NEAR(heading.colour.Value(), 0x20 / 255.0 + 0.25, 0.01);
    }
    // Under the mouse: the link at the right end of the text room.
    PointerGestureOf(*f.v).LastMousingCell = ZarvoDataView::Internal::GridCell{2, 1};
    for (bool expanded : {true, false}) {
        SCOPED_TRACE(expanded);
        // An expanded group offers to hide its rows and a collapsed one to show them, so the two
        // passes take different texts. The show text is replaced to prove that it is read from the
        // setting.
        s.setRowExpanded(2, expanded);
        PropertiesOf(*f.v).Set(&ViewSettings::miGroupShowText, "Zeigen");
        fw::RecordingGraphics g(600, 40);
        paint(g);
        ASSERT_EQ(f.v->strings.size(), 2u);
        // The link is drawn first, because its width settles how much room the heading has left.
        const auto& link = f.v->strings[0];
        const auto& heading = f.v->strings[1];
        EXPECT_EQ(link.text, expanded ? f.v->iGroupHideText() : std::string("Zeigen"));
        EXPECT_TRUE(link.truncated);
        EXPECT_EQ(link.valign, VerticalAlignment::Middle);
        EXPECT_GT(link.width, 0);
        EXPECT_EQ(link.x, 10 + heading.width);
        EXPECT_EQ(SelectionOf(*f.v).GroupLinkWidth(), static_cast<std::int64_t>(link.width));
        // The link's place is recorded relative to the cell, so it equals the heading's width
        // without the 10 that the drawn x contains.
        EXPECT_EQ(SelectionOf(*f.v).GroupLinkLeft(), static_cast<std::int64_t>(heading.width));
    }
    EXPECT_EQ(f.v->iGroupHideText(), "Hide");
    // A group that shows no link.
    s.setGroupSuppressShowHideText(2, true);
    fw::RecordingGraphics g(600, 40);
    paint(g);
    ASSERT_EQ(f.v->strings.size(), 1u);
    EXPECT_EQ(SelectionOf(*f.v).GroupLinkWidth(), 0);
    // Other columns of a group row draw nothing.
    f.v->Reset();
    fw::RecordingGraphics other(600, 40);
    // The heading belongs to column 0 and stands for the whole row. The paint of another column
    // must still restore what it saved.
    f.v->Paint(other, 2, 1, 1, false, 300, 24, true);
    EXPECT_TRUE(f.v->strings.empty());
    EXPECT_EQ(f.v->depth, 0);
}

TEST(ViewCellText, OwnerPaintsTheTextOrChangesHowItIsDrawn) {
    Fixture f(2);
    f.store().setCellValue(1, 1, "Owner");
    // While the owner's handler runs, the graphics works in the cell's units, hence the scale of
    // 2. Colour and boldness set in it are read back and used for the text the view draws
    // afterwards.
    f.v->CellTextPaint = [](fw::Graphics& g, std::int64_t, std::int64_t, std::int64_t, std::int64_t,
                            std::int64_t) {
        EXPECT_EQ(g.ScaleX(), 2);
        g.SetForeColor(fw::Color::FromPacked(0x00AA00));
        g.SetBold(true);
        return false;
    };
    fw::RecordingGraphics g(600, 80);
    f.v->Paint(g, 1, 1, 2);
    ASSERT_EQ(f.v->strings.size(), 1u);
    EXPECT_EQ(f.v->strings[0].colour, fw::Color::FromPacked(0x00AA00));
    EXPECT_TRUE(f.v->strings[0].bold);
    // The size is scaled once, by the request; the handler's own scaling must not be added to it.
    EXPECT_EQ(f.v->strings[0].size, f.v->iTextSize() * 2);

    int raised = 0;
    f.v->CellTextPaint = [&](fw::Graphics&, std::int64_t, std::int64_t, std::int64_t, std::int64_t,
                             std::int64_t) {
        ++raised;
        // The answer true means that the owner has drawn the text. No request follows, yet the
        // saved drawing state has to be restored.
        return true;
    };
    f.v->Reset();
    f.v->Paint(g, 1, 1);
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(f.v->strings.empty());
    EXPECT_EQ(f.v->depth, 0);

    // A handler that throws leaves the graphics as it found it.
    f.v->CellTextPaint = [](fw::Graphics&, std::int64_t, std::int64_t, std::int64_t, std::int64_t,
                            std::int64_t) -> bool { throw std::runtime_error("owner failed"); };
    EXPECT_THROW(f.v->Paint(g, 1, 1), std::runtime_error);
    EXPECT_EQ(f.v->depth, 0);
}

TEST(ViewCellText, CellPicturesScaleDownAndNeedRoomForThePadding) {
    Fixture f(5);
    f.store().setCellValue(1, 1, "With picture");
    // The square picture makes its side serve as both width and height in the cases below.
    f.store().setCellPicture(1, 1, fw::Picture::Create(16, 16));
    struct Case {
        std::int64_t height;
        double drawn;  // picture side; 0: none
    };
    // Height 40: room 30, the 16-point picture keeps its size; 20: room 10;
    // 8: lower than twice the padding, no picture and no room taken.
    for (const Case& c : std::vector<Case>{{40, 16}, {20, 10}, {10, 0}, {8, 0}}) {
        SCOPED_TRACE(c.height);
        f.v->Reset();
        fw::RecordingGraphics g(600, 80);
        f.v->Paint(g, 1, 1, 1, false, 120, c.height);
        ASSERT_EQ(f.v->strings.size(), 1u);
        // The text moves right by the side that was drawn, not by the picture's own size: at
        // height 20 it starts at 10 + 5 + 10 = 25 and is 110 - 10 = 100 wide.
        EXPECT_EQ(f.v->strings[0].x, 10 + 5 + c.drawn);
        EXPECT_EQ(f.v->strings[0].width, 110 - c.drawn);
        const auto pictures = g.Lines("DrawPicture");
        EXPECT_EQ(pictures.size(), c.drawn > 0 ? 1u : 0u);
    }
}

TEST(ViewCellText, CellEditedShowsNoTextAndHeadingStyleColumnsMoveTheHierarchy) {
    Fixture f(2);
    f.store().setCellValue(1, 1, "Edited");
    // While a cell is edited its text is left out of the paint, so it does not show a second time
    // beneath the editor.
    Editing(*f.v).Edit(ZarvoDataView::Internal::GridCell{1, 1});
    fw::RecordingGraphics g(600, 80);
    f.v->Paint(g, 1, 1);
    EXPECT_TRUE(f.v->strings.empty());
    EXPECT_EQ(f.v->depth, 0);
    // Ends the edit, since the next paint is of the same cell and would otherwise still leave out
    // its text.
    Editing(*f.v).Edit(std::nullopt);

    // A column of type 7 does not carry the hierarchy, so the triangle goes to the next column, 1.
    f.store().Column(0)->Type = 7;
    f.store().setisFolder(1, true);
    f.v->Reset();
    fw::RecordingGraphics h(600, 80);
    f.v->Paint(h, 1, 1);
    EXPECT_EQ(h.Lines("FillPolygon").size(), 1u);  // the triangle moved to column 1
    f.store().Column(0)->Type = 0;
}

// ---- the cell background ----

TEST(ViewCellBackground, OwnerFirstThenTheColourOverTheRow) {
    Fixture f;
    PropertiesOf(*f.v).Set(&ViewSettings::mUsesSystemColors, false);
    int raised = 0;
    bool answer = false;
    std::vector<double> scales;
    // Collects the scale at each call for the checks further down; `answer` is captured by
    // reference so that each block can choose it.
    f.v->CellBackgroundPaint = [&](fw::Graphics& g, std::int64_t row, std::int64_t column) {
        ++raised;
        EXPECT_EQ(row, 1);
        EXPECT_EQ(column, 2);
        scales.push_back(g.ScaleX());
        return answer;
    };
    const fw::Color red = fw::Color::FromPacked(0xFF0000);
    {
        fw::RecordingGraphics g(400, 80);
        // The 0 after the column is the width. The paint stops before it asks the owner.
        cell_paint_testing::RenderCellBackground(*f.v, g, 5, 1, 2, 0, 20, 20, red, 0);
        EXPECT_EQ(raised, 0);  // width 0: nothing at all
        EXPECT_TRUE(g.Calls().empty());
    }
    {
        answer = true;
        fw::RecordingGraphics g(400, 80);
        cell_paint_testing::RenderCellBackground(*f.v, g, 5, 1, 2, 50, 20, 20, red, 0);
        EXPECT_EQ(raised, 1);
        EXPECT_TRUE(g.Lines("FillRect").empty());
        // The owner answered that the background is done, so nothing is filled, but the colour was
        // already set and a handler can draw with it.
        EXPECT_EQ(g.ForeColor(), red);
        answer = false;
    }
    {
        fw::RecordingGraphics g(400, 80);
        // The top byte is transparency: 0xFF is fully transparent and skips the fill, while 0xFE,
        // nearly so, is still filled.
        cell_paint_testing::RenderCellBackground(*f.v, g, 5, 1, 2, 50, 40, 20, fw::Color::FromPacked(0xFF000000), 0);
        EXPECT_TRUE(g.Lines("FillRect").empty());
        cell_paint_testing::RenderCellBackground(*f.v, g, 5, 1, 2, 50, 40, 20, fw::Color::FromPacked(0xFE000000), 0);
        EXPECT_EQ(g.Lines("FillRect").size(), 1u);
    }
    struct Case {
        double backing;
        bool printing;
        double pageScale;
        std::string fill;
    };
    // On screen the row height is taken at the backing scale; a printed row
    // (its height in page units) at the page's scale.
    for (const Case& c : std::vector<Case>{{1, false, 1, "FillRect 5 3 50 20"},
                                           {2, false, 1, "FillRect 5 3 50 40"},
                                           {2, true, 1.5, "FillRect 5 3 50 30"}}) {
        SCOPED_TRACE(c.backing);
        SCOPED_TRACE(c.printing);
        f.v->mBackingScale = c.backing;
        scales.clear();
        fw::RecordingGraphics g(400, 80);
        cell_paint_testing::RenderCellBackground(*f.v, g, 5, 1, 2, 50, 60, 20, red, 3, c.printing, c.pageScale);
        EXPECT_EQ(g.Lines("FillRect"), (std::vector<std::string>{c.fill}));
        ASSERT_EQ(scales.size(), 1u);
        // The handler's graphics follows the same split: backing scale times zoom on screen, the
        // page scale alone on paper.
        EXPECT_EQ(scales[0], c.printing ? c.pageScale : c.backing * f.v->lZoom);
    }
    f.v->mBackingScale = 1;
}

TEST(ViewCellBackground, CellsWithTheirOwnHeightFillTheirWholeHeightFirst) {
    Fixture f;
    PropertiesOf(*f.v).Set(&ViewSettings::mUsesSystemColors, false);
    // The cell is 60 high in a row of 20. Its own height is filled first and the row's part after
    // it, so the top 20 pixels are painted twice, which a half-transparent colour such as this one
    // makes visible.
    f.store().setCellHeight(1, 2, 60);
    fw::RecordingGraphics g(400, 80);
    cell_paint_testing::RenderCellBackground(*f.v, g, 0, 1, 2, 50, 60, 20, fw::Color::FromPacked(0x80FF0000), 0);
    EXPECT_EQ(g.Lines("FillRect"), (std::vector<std::string>{"FillRect 0 0 50 60", "FillRect 0 0 50 20"}));
}

TEST(ViewCellBackground, SelectedCellsTakeTheSystemSelectionLook) {
    Fixture f;
    PropertiesOf(*f.v).Set(&ViewSettings::mUsesSystemColors, true);
    f.store().setSelected(1, true);
    fw::RecordingGraphics g(400, 80);
    // No colour is passed, so the fill that is expected can only come from the selection.
    cell_paint_testing::RenderCellBackground(*f.v, g, 0, 1, 2, 50, 20, 20, fw::Color::NoColor(), 0);
    ASSERT_EQ(g.Lines("FillRect").size(), 1u);
    // The headless window is not active: the unemphasised selection colour.
    const auto want = fw::SystemColors::Named("unemphasizedSelectedContentBackgroundColor",
                                              f.v->NativeWidget()->palette());
    ASSERT_TRUE(want);
    EXPECT_EQ(g.Calls().back().foreColor, *want);
    PropertiesOf(*f.v).Set(&ViewSettings::mUsesSystemColors, false);
    // Clears the first paint's calls, so that the last call found below belongs to the second
    // paint. The row is still selected, but with system colours off the colour passed in is used.
    g.ClearCalls();
    cell_paint_testing::RenderCellBackground(*f.v, g, 0, 1, 2, 50, 20, 20, fw::Color::FromPacked(0x123456), 0);
    EXPECT_EQ(g.Calls().back().foreColor, fw::Color::FromPacked(0x123456));
}

TEST(ViewCellBackground, FocusFrameFallsBackToTheHighlightColour) {
    Fixture f;
    PropertiesOf(*f.v).Set(&ViewSettings::mUsesSystemColors, false);
    f.v->setiListHighlightColor(fw::Color::FromPacked(0x3366CC));
    PropertiesOf(*f.v).SetListDisabledHighlightColor(fw::Color::FromPacked(0xCCCCCC));
    // Emptied so that no "FocusColor" is found. The base colour then falls back to the highlight
    // for a focused view and to the disabled highlight for one without focus.
    PropertiesOf(*f.v).SetSystemColors({});
    EXPECT_EQ(RendererOf(*f.v).FocusFrameBaseColor(true), fw::Color::FromPacked(0x3366CC));
    EXPECT_EQ(RendererOf(*f.v).FocusFrameBaseColor(false), fw::Color::FromPacked(0xCCCCCC));
    PropertiesOf(*f.v).SetSystemColor("FocusColor", fw::Color::FromPacked(0xFF0000));
    // Once the named colour exists it goes before the highlight colour, which is still set.
    EXPECT_EQ(RendererOf(*f.v).FocusFrameBaseColor(true), fw::Color::FromPacked(0xFF0000));
}

}  // namespace

namespace {

// The session list (a tree of folders and sessions, wrapped text, padding 5,
// the owner painting backgrounds and texts) and the group editor (a check
// box column beside an editable text column), one row at a time as the row
// painter paints them.
TEST(ViewCellText, SessionListAndGroupEditorRows) {
    // Padding 5 and a step of 15 for each level give all the positions expected in this test.
    Fixture f(5);
    DataSource& s = f.store();
    f.v->iHierarchical(true);
    f.v->setiTextWrapMode(1);
    s.setCellValue(0, 0, "Work");
    s.setisFolder(0, true);
    s.setRowExpanded(0, true);
    s.setCellValue(1, 0, "build server with a long name that wraps");
    s.setRowDepth(1, 1);
    int backgrounds = 0;
    std::vector<std::int64_t> texts;
    f.v->CellBackgroundPaint = [&](fw::Graphics&, std::int64_t, std::int64_t) {
        ++backgrounds;
        return false;
    };
    f.v->CellTextPaint = [&](fw::Graphics&, std::int64_t row, std::int64_t, std::int64_t x, std::int64_t,
                             std::int64_t) {
        // Packs row and x into one number, so a single list checks both and their order: 1035 is
        // row 1 at x 35.
        texts.push_back(row * 1000 + x);
        return false;
    };
    fw::RecordingGraphics g(600, 80);
    // Each row gets its background before its text, since the fill would cover text drawn earlier.
    for (std::int64_t row : {0, 1}) {
        cell_paint_testing::RenderCellBackground(*f.v, g, 0, row, 0, 150, 40, 40, fw::Color::FromPacked(0xFFFFFF), 0);
        cell_paint_testing::RenderCellText(*f.v, g, 0, row, 0, 150, 40, 1, fw::Color::FromPacked(0xFFFFFF), false, false, false, 0,
                             false, true, 0, 0, false);
    }
    EXPECT_EQ(backgrounds, 2);
    // Folder: padding + one step + the triangle's column; child: one more step.
    EXPECT_EQ(texts, (std::vector<std::int64_t>{5 + 15, 1000 + 5 + 30}));
    ASSERT_EQ(f.v->strings.size(), 2u);
    EXPECT_EQ(f.v->strings[0].valign, VerticalAlignment::Default);  // a folder's text is centred
    EXPECT_EQ(f.v->strings[1].wrapMode, 1);
    EXPECT_EQ(f.v->strings[1].x, 5 + 30);
    // The child has the cell's 150 less twice the padding and its two steps: 150 - 10 - 30 = 110.
    EXPECT_EQ(f.v->strings[1].width, 150 - 10 - 30);
    // Row 1 is no folder. It leaves the triangle's room free so that its text lines up, but draws
    // none.
    EXPECT_EQ(g.Lines("FillPolygon").size(), 1u);

    // The group editor: column 1 check boxes, column 2 editable names.
    s.setColumnType(1, 2);
    s.setColumnType(2, 3);
    s.setCellState(0, 1, 1);
    s.setCellValue(0, 2, "");
    s.setCellCueText(0, 2, "Name");
    f.v->Reset();
    fw::RecordingGraphics e(600, 80);
    cell_paint_testing::RenderCellText(*f.v, e, 150, 0, 1, 40, 24, 1, fw::Color::FromPacked(0xFFFFFF), false, false, false, 0, false,
                         true, 0, 0, false);
    cell_paint_testing::RenderCellText(*f.v, e, 190, 0, 2, 150, 24, 1, fw::Color::FromPacked(0xFFFFFF), false, false, false, 0, false,
                         true, 0, 0, false);
    EXPECT_EQ(SelectionOf(*f.v).HitArea(CellHitArea::CheckBox, 0, DisplayColumn(1)).value(), fw::Rect(5, 3, 18, 18));
    // The check box cell sends a text request as well, even without a text, so the cue text of
    // column 2 is at index 1.
    ASSERT_EQ(f.v->strings.size(), 2u);
    EXPECT_EQ(f.v->strings[1].text, "Name");
    EXPECT_EQ(f.v->strings[1].colour.Alpha(), 150);
    // The view is still hierarchical, but column 2 gets the padding alone; the indent belongs to
    // the hierarchy column.
    EXPECT_EQ(f.v->strings[1].x, 190 + 5);
}

// A row of every kind of cell painted into a picture, light and dark, saved
// to look at (grid-cells-<look>.png in the build folder), and drawn where the
// progress bar, the check box and the coloured text fall.
TEST(ViewCellText, EveryKindOfCellInOneRow) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        Fixture f(4);
        // The palette is set per pass, and each pass has its own view, so nothing of the light
        // look carries over into the dark one.
        f.v->NativeWidget()->setPalette(dark ? fw::SystemColors::DarkPalette() : fw::SystemColors::LightPalette());
        PropertiesOf(*f.v).Set(&ViewSettings::mUsesSystemColors, false);
        f.v->setiTextColor(fw::Color::FromPacked(dark ? 0xEEEEEE : 0x111111));
        DataSource& s = f.store();
        while (s.ColumnCount() < 10) s.AddColumn("C");
        f.v->iHierarchical(true);
        // Pairs of cell type and text, one for each of the ten columns, with the index as the
        // column.
        const std::vector<std::pair<std::int64_t, std::string>> cells = {
            {0, "Folder"}, {1, "Plain text"}, {2, "Check"}, {3, ""},      {4, ""},
            {5, "Choice"}, {6, ""},           {8, "secret"}, {1, "Picture"}, {3, "Edit me"}};
        s.setisFolder(0, true);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const auto column = static_cast<std::int64_t>(c);
            s.setCellType(0, column, cells[c].first);
            // Types 4 and 6 take a number and a date instead of a text; both are set further down.
            if (cells[c].first != 4 && cells[c].first != 6) s.setCellValue(0, column, cells[c].second);
        }
        s.setCellCueText(0, 3, "Cue text");
        s.setCellState(0, 2, 1);
        s.setCellValue(0, 4, 0.6);
        s.setCellValue(0, 6, fw::Date(2026, 12, 17));
        auto picture = fw::Picture::Create(16, 16);
        picture->Graphics()->SetForeColor(fw::Color::FromPacked(0x2E7D32));
        picture->Graphics()->FillOval(0, 0, 16, 16);
        s.setCellPicture(0, 8, picture);
        f.v->setiRowIsGroup(1, true);
        s.setCellValue(1, 0, "Group heading");
        // Puts the mouse over the group row, so that its link is painted too.
        PointerGestureOf(*f.v).LastMousingCell = ZarvoDataView::Internal::GridCell{1, 0};

        const std::int64_t w = 110, h = 28;
        // Ten cells of 110 by 28 in two rows make a picture of 1100 by 56. It really draws pixels,
        // which the checks below read back.
        fw::RecordingGraphics g(static_cast<double>(w * 10), static_cast<double>(h * 2), true);
        const fw::Color back = fw::Color::FromPacked(dark ? 0x1E1E1E : 0xFFFFFF);
        for (std::int64_t c = 0; c < 10; ++c) {
            cell_paint_testing::RenderCellBackground(*f.v, g, c * w, 0, c, w, h, static_cast<double>(h), back, 0);
            cell_paint_testing::RenderCellText(*f.v, g, c * w, 0, c, w, h, 1, back, false, false, false, 0, false, true, 0, 0, false);
        }
        // The group row is painted as one cell across all ten columns, at y 28 below the first
        // row.
        cell_paint_testing::RenderCellBackground(*f.v, g, 0, 1, 0, w * 10, h, static_cast<double>(h), back, h);
        cell_paint_testing::RenderCellText(*f.v, g, 0, 1, 0, w * 10, h, 1, back, false, true, false, h, false, true, 0, 0, false);
        const fw::PictureRef p = g.Picture();
        // The progress bar, the check box and the picture are drawn.
        const auto drawn = [&](std::int64_t x0, std::int64_t x1) {
            int count = 0;
            for (std::int64_t x = x0; x < x1; ++x) {
                for (std::int64_t y = 4; y < h - 4; ++y) {
                    if (p->Pixel(static_cast<int>(x), static_cast<int>(y)) != back) ++count;
                }
            }
            return count;
        };
        // The strip from x 444 to 545 holds 102 * 20 = 2040 pixels. The low limit shows that
        // something is drawn without tying the test to the bar's exact look.
        EXPECT_GT(drawn(4 * w + 4, 5 * w - 4), 100);  // the progress bar
        // From the padding at x 224 the strip is 18 wide, the size of the box.
        EXPECT_GT(drawn(2 * w + 4, 2 * w + 22), 50);  // the check box
        // The middle of the 16 point picture: the column starts at 880, the padding adds 4 and
        // half the picture 8, so x is 892 at half the height, 14.
        EXPECT_EQ(p->Pixel(static_cast<int>(8 * w + 4 + 8), h / 2), fw::Color::FromPacked(0x2E7D32));
        const QString name = QString("grid-cells-%1.png").arg(dark ? "dark" : "light");
        // The result of saving is not checked, so a folder that cannot be written to does not fail
        // the test.
        p->ToQImage().save(QDir(QStringLiteral(MARQUELL_BINARY_DIR)).filePath(name));
    }
}

}  // namespace

namespace {

TEST(ViewCellText, DropTargetsAreHighlighted) {
    Fixture f(2);
    DataSource& s = f.store();
    PropertiesOf(*f.v).Set(&ViewSettings::mUsesSystemColors, false);
    f.v->setiListHighlightColor(fw::Color::FromPacked(0x3366CC));
    PropertiesOf(*f.v).SetListHighlightedTextColor(fw::Color::FromPacked(0xFFFFFF));
    s.setCellValue(1, 0, "Folder");
    s.setisFolder(1, true);
    f.v->setiRowIsGroup(2, true);
    s.setCellValue(2, 0, "Group");
    // Row 1 is a folder and row 2 a group heading. Both are marked as drop targets, but the
    // highlight has a different shape for each.
    for (const std::int64_t row : {1, 2}) {
        SCOPED_TRACE(row);
        f.v->Reset();
        fw::RecordingGraphics g(600, 40);
        // The first `true` marks the row as the drop target; `row == 2` tells the painter that it
        // is painting a group row.
        cell_paint_testing::RenderCellText(*f.v, g, 10, row, 0, 200, 24, 1, fw::Color::FromPacked(0xFFFFFF), true, row == 2, false, 0,
                             false, true, 0, 0, false);
        std::vector<fw::GraphicsCall> pills;
        for (const fw::GraphicsCall& call : g.Calls()) {
            if (call.name == "FillRoundRect") pills.push_back(call);
        }
        // Exactly one highlight is expected, and the checks below index it, so its absence has to
        // stop the test here.
        ASSERT_EQ(pills.size(), 1u);
        EXPECT_EQ(pills[0].foreColor, fw::Color::FromPacked(0x3366CC));
        ASSERT_EQ(f.v->strings.size(), 1u);
        EXPECT_TRUE(f.v->strings[0].bold);
        EXPECT_EQ(f.v->strings[0].colour, fw::Color::FromPacked(0xFFFFFF));
        if (row == 2) {
            // As wide as the text plus 6, from the text's left.
            EXPECT_EQ(pills[0].numbers[0], 10 + 2);
            EXPECT_EQ(pills[0].numbers[1], 2);
            EXPECT_EQ(pills[0].numbers[3], 24 - 3);
        } else {
            // A folder's highlight spans the whole cell instead, from x 10 over all 200 pixels.
            EXPECT_EQ(pills[0].numbers[0], 10);
            EXPECT_EQ(pills[0].numbers[2], 200);
        }
    }
}

}  // namespace
