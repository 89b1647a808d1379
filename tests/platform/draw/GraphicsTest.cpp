#include <gtest/gtest.h>

#include <QPainter>
#include <QWidget>

#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Errors.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"

namespace {

using fw::Color;
using fw::Graphics;
using fw::Picture;
using fw::PictureRef;
using fw::RecordingGraphics;

const Color kRed = Color::RGB(255, 0, 0);
const Color kBlue = Color::RGB(0, 0, 255);

bool Drawn(const PictureRef& p, int x, int y) { return p->Pixel(x, y).Alpha() < 255; }

// The pixels of row y (or column x) that are drawn, as a string of '#' and '.'.
std::string Row(const PictureRef& p, int y) {
    std::string s;
    for (int x = 0; x < p->PixelWidth(); ++x) s += Drawn(p, x, y) ? '#' : '.';
    return s;
}

// Bounding box of the drawn pixels: left, top, right, bottom (inclusive);
// left -1 when nothing is drawn.
struct Ink {
    int left = -1, top = -1, right = -1, bottom = -1;
    friend bool operator==(const Ink&, const Ink&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Ink& ink) {
        return out << "left " << ink.left << " top " << ink.top << " right " << ink.right << " bottom " << ink.bottom;
    }
};
Ink InkOf(const PictureRef& p) {
    Ink ink;
    for (int y = 0; y < p->PixelHeight(); ++y) {
        for (int x = 0; x < p->PixelWidth(); ++x) {
            if (p->Pixel(x, y).Alpha() > 128) continue;  // at least half covered
            if (ink.left < 0 || x < ink.left) ink.left = x;
            if (ink.top < 0 || y < ink.top) ink.top = y;
            ink.right = std::max(ink.right, x);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

std::shared_ptr<Graphics> PenOf(const PictureRef& p, Color c = kRed) {
    auto g = p->Graphics();
    g->SetForeColor(c);
    g->SetAntiAlias(false);
    return g;
}

// ---- Recording --------------------------------------------------------------

TEST(RecordingGraphics, RecordsCallsWithArgumentsAndSettings) {
    RecordingGraphics g(100, 50);
    g.SetForeColor(kRed);
    g.FillRect(0, 0, 10, 20);
    g.SetPenWidth(2);
    g.DrawLine(1.5, 2, 3, 4);
    g.SetTextSize(12.5);
    g.DrawString("Hello", 5, 12.5);
    const auto clipped = g.Clip(5, 5, 10, 10);
    clipped->SetForeColor(kBlue);
    clipped->DrawRect(0, 0, 3, 3);
    g.DrawPolygon(std::vector<double>{0, 0, 4, 0, 4, 4});

    EXPECT_EQ(g.Lines(), (std::vector<std::string>{"FillRect 0 0 10 20", "DrawLine 1.5 2 3 4",
                                                   "DrawString 5 12.5 0 0 \"Hello\"", "Clip 5 5 10 10",
                                                   "DrawRect 0 0 3 3", "DrawPolygon 0 0 4 0 4 4"}));
    EXPECT_EQ(g.Lines("DrawRect"), std::vector<std::string>{"DrawRect 0 0 3 3"});
    const auto& calls = g.Calls();
    EXPECT_EQ(calls[0].foreColor, kRed);
    EXPECT_EQ(calls[0].ToStringWithColor(), "FillRect 0 0 10 20 &h00FF0000");
    EXPECT_EQ(calls[1].penWidth, 2);
    EXPECT_EQ(calls[2].textSize, 12.5);
    EXPECT_EQ(calls[2].text, "Hello");
    // The sub-graphics started with its parent's settings and records as graphics 1.
    EXPECT_EQ(calls[3].child, 1);
    EXPECT_EQ(calls[4].graphics, 1);
    EXPECT_EQ(calls[4].foreColor, kBlue);
    EXPECT_EQ(calls[4].penWidth, 2);
    EXPECT_EQ(calls[5].foreColor, kRed) << "the parent keeps its own colour";
    EXPECT_EQ(g.CallsOf(1).size(), 1u);
    EXPECT_EQ(g.Picture(), nullptr);
    g.ClearCalls();
    EXPECT_TRUE(g.Calls().empty());
}

TEST(RecordingGraphics, MeasuresTextWithoutDrawingAndCanAlsoDraw) {
    RecordingGraphics recordOnly(50, 20);
    EXPECT_GT(recordOnly.StringWidth("Hello"), 0);

    RecordingGraphics drawing(20, 10, true);
    drawing.SetForeColor(kRed);
    drawing.FillRect(2, 2, 3, 3);
    ASSERT_NE(drawing.Picture(), nullptr);
    EXPECT_EQ(drawing.Picture()->Pixel(3, 3), kRed);
    EXPECT_EQ(drawing.Lines(), std::vector<std::string>{"FillRect 2 2 3 3"});
}

// ---- Shapes: the framework's pixel conventions -------------------------------

TEST(GraphicsShapes, RectOutlineLiesInsideTheRectangle) {
    auto p = Picture::Create(12, 12);
    auto g = PenOf(p);
    g->DrawRect(0, 0, 10, 10);
    EXPECT_EQ(Row(p, 0), "##########..");
    EXPECT_EQ(Row(p, 5), "#........#..");
    EXPECT_EQ(Row(p, 9), "##########..");
    EXPECT_EQ(Row(p, 10), "............");

    auto thick = Picture::Create(12, 12);
    auto t = PenOf(thick);
    t->SetPenWidth(2);
    t->SetPenHeight(3);
    t->DrawRect(0, 0, 10, 10);
    EXPECT_EQ(Row(thick, 2), "##########..");  // top edge PenHeight thick
    EXPECT_EQ(Row(thick, 3), "##......##..");  // side edges PenWidth wide
    EXPECT_EQ(Row(thick, 6), "##......##..");
    EXPECT_EQ(Row(thick, 7), "##########..");
}

// What a filled rectangle covers, in the picture's pixels: exactly its
// pixels; its coordinates multiplied by the graphics' scale and by a
// picture's backing scale (points); from a clip's origin and only inside it,
// nested clips adding their origins and intersecting, an empty clip covering
// nothing. Each case draws into a picture, checks what it needs to on the
// way, and gives the ink it leaves.
TEST(GraphicsShapes, AFilledRectangleCoversThePixelsItsPointsFallOn) {
    struct Case {
        const char* name;
        int width, height;
        double backingScale;
        std::function<void(const PictureRef& p, Graphics& g)> draw;
        Ink ink;
    };
    const Case cases[] = {
        {"exactly its pixels", 10, 10, 1.0,
         [](const PictureRef& p, Graphics& g) {
             g.FillRect(2, 3, 4, 5);
             EXPECT_EQ(p->Pixel(2, 3), kRed);
         },
         {2, 3, 5, 7}},
        {"the scale multiplies coordinates", 10, 10, 1.0,
         [](const PictureRef&, Graphics& g) {
             g.SetScaleX(2);
             g.SetScaleY(3);
             g.FillRect(1, 1, 2, 1);
             EXPECT_EQ(g.DeviceScaleX(), 2);
         },
         {2, 3, 5, 5}},
        {"a picture at a backing scale draws in points", 5, 5, 2.0,
         [](const PictureRef&, Graphics& g) {
             g.FillRect(1, 1, 1, 1);
             EXPECT_EQ(g.DeviceScaleX(), 2);
         },
         {2, 2, 3, 3}},
        {"from the clip's origin and only inside it", 20, 20, 1.0,
         [](const PictureRef& p, Graphics& g) {
             auto clipped = g.Clip(5, 5, 10, 10);
             EXPECT_EQ(clipped->Width(), 10);
             clipped->FillRect(0, 0, 1, 1);
             EXPECT_EQ(p->Pixel(5, 5), kRed);
             EXPECT_FALSE(Drawn(p, 4, 4));
             clipped->FillRect(-5, -5, 100, 100);
         },
         {5, 5, 14, 14}},
        {"nested clips add origins and intersect", 40, 40, 1.0,
         [](const PictureRef&, Graphics& g) { g.Clip(5, 5, 20, 20)->Clip(5, 5, 100, 100)->FillRect(0, 0, 100, 100); },
         {10, 10, 24, 24}},
        {"an empty clip draws nothing", 10, 10, 1.0,
         [](const PictureRef&, Graphics& g) { g.Clip(2, 2, 0, 5)->FillRect(-10, -10, 100, 100); },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = Picture::Create(c.width, c.height, c.backingScale);
        auto g = PenOf(p);
        c.draw(p, *g);
        const Ink ink = InkOf(p);
        if (c.ink.left == -1) {
            EXPECT_EQ(ink.left, -1);
        } else {
            EXPECT_EQ(ink, c.ink);
        }
    }
}

TEST(GraphicsShapes, LinesCoverBothEndPixels) {
    struct Case {
        double x1, y1, x2, y2;
        std::vector<std::string> rows;  // rows 0..3, columns 0..7
    };
    const Case cases[] = {
        {1, 1, 5, 1, {"........", ".#####..", "........", "........"}},
        {5, 1, 1, 1, {"........", ".#####..", "........", "........"}},
        {2, 0, 2, 3, {"..#.....", "..#.....", "..#.....", "..#....."}},
        {0, 0, 3, 3, {"#.......", ".#......", "..#.....", "...#...."}},
        {0, 3, 3, 0, {"...#....", "..#.....", ".#......", "#......."}},
    };
    for (const auto& c : cases) {
        auto p = Picture::Create(8, 6);
        PenOf(p)->DrawLine(c.x1, c.y1, c.x2, c.y2);
        for (int y = 0; y < 4; ++y) EXPECT_EQ(Row(p, y), c.rows[y]) << c.x1 << "," << c.y1 << " row " << y;
    }
    auto point = Picture::Create(8, 6);
    PenOf(point)->DrawLine(4, 4, 4, 4);
    EXPECT_EQ(Row(point, 4), "....#...");
}

TEST(GraphicsShapes, PillAndOvalsStayInsideTheirRectangle) {
    auto p = Picture::Create(30, 12);
    auto g = PenOf(p);
    g->FillPill(0, 0, 30, 10);
    EXPECT_FALSE(Drawn(p, 0, 0));
    EXPECT_TRUE(Drawn(p, 0, 5));
    EXPECT_TRUE(Drawn(p, 15, 0));
    EXPECT_FALSE(Drawn(p, 15, 10));

    auto o = Picture::Create(12, 12);
    auto og = PenOf(o);
    og->DrawOval(0, 0, 10, 10);
    EXPECT_TRUE(Drawn(o, 5, 0));
    EXPECT_TRUE(Drawn(o, 9, 5));
    EXPECT_FALSE(Drawn(o, 10, 5));
    EXPECT_FALSE(Drawn(o, 5, 5)) << "an outline, not a fill";
}

TEST(GraphicsShapes, FillPolygonTakesFlatCoordinates) {
    auto p = Picture::Create(10, 10);
    PenOf(p)->FillPolygon(std::vector<double>{0, 0, 8, 0, 8, 8, 0, 8, 99});  // the odd last number is ignored
    EXPECT_TRUE(Drawn(p, 4, 4));
    EXPECT_FALSE(Drawn(p, 9, 9));
}

TEST(GraphicsShapes, ClearRectMakesPicturePixelsTransparent) {
    auto p = Picture::Create(10, 10);
    auto g = PenOf(p);
    g->FillRect(0, 0, 10, 10);
    g->ClearRect(2, 2, 3, 3);
    EXPECT_EQ(p->Pixel(3, 3).Alpha(), 255);
    EXPECT_EQ(p->Pixel(1, 1), kRed);
    EXPECT_EQ(p->Pixel(5, 5), kRed);
}

// A transparent child over a red parent: its ClearRect must leave the parent
// showing, not punch a hole.
class ParentWidget : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::red);
    }
};
class ClearingChild : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        Graphics g(&painter, width(), height());
        g.SetForeColor(kBlue);
        g.FillRect(0, 0, 10, 20);
        g.ClearRect(0, 0, width(), height());
    }
};

TEST(GraphicsShapes, ClearRectOnAWidgetLeavesTheParentShowing) {
    ParentWidget parent;
    parent.resize(40, 20);
    auto* child = new ClearingChild(&parent);
    child->setGeometry(0, 0, 40, 20);
    const QImage shot = parent.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(30, 10)), QColor(Qt::red));
    EXPECT_EQ(QColor(shot.pixel(5, 10)), QColor(Qt::blue));
}

TEST(GraphicsShapes, OverAnExternalPainterDrawsFromItsOriginAndLeavesItsState) {
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(5, 5);
    {
        Graphics g(&painter, 10, 10);
        g.SetForeColor(kRed);
        g.FillRect(0, 0, 1, 1);
        g.ClearRect(1, 0, 1, 1);  // an image device really clears
        g.Clip(2, 2, 3, 3)->PaintNative([](QPainter& p) { p.fillRect(QRectF(0, 0, 10, 10), Qt::blue); });
    }
    EXPECT_EQ(painter.worldTransform(), QTransform::fromTranslate(5, 5));
    EXPECT_EQ(painter.pen().style(), Qt::SolidLine);
    EXPECT_EQ(painter.brush().style(), Qt::NoBrush);
    EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_SourceOver);
    EXPECT_FALSE(painter.hasClipping());
    painter.end();
    EXPECT_EQ(QColor(image.pixel(5, 5)), QColor(Qt::red));
    EXPECT_EQ(qAlpha(image.pixel(6, 5)), 0);
    EXPECT_EQ(QColor(image.pixel(7, 7)), QColor(Qt::blue));
    EXPECT_EQ(QColor(image.pixel(9, 9)), QColor(Qt::blue));
    EXPECT_EQ(QColor(image.pixel(10, 10)), QColor(Qt::white));

    QPainter idle;
    EXPECT_THROW(Graphics(&idle, 10, 10), fw::InvalidArgumentException);
    EXPECT_THROW(Graphics(nullptr, 10, 10), fw::NilObjectException);
}

// ---- Sub-graphics and context state ------------------------------------------

// Shapes drawn through a clip look the same whichever way the clip is
// applied: by the painter, or by cutting a rectangle or skipping the clip for
// a shape inside it. PaintNative always lets the painter clip.
TEST(GraphicsClip, ShapesLookTheSameAsThroughThePaintersClip) {
    struct Case {
        double x, y, w, h;  // the clip
        double scale;       // pixels per point
    };
    const Case cases[] = {{2, 2, 9, 7, 1}, {2.5, 1.5, 8, 8, 1}, {2, 2, 9, 7, 2}, {1.25, 2, 9, 7, 2}};
    const auto draw = [](Graphics& g) {
        g.FillRect(-3, 1, 30, 3);     // crosses the clip
        g.FillRect(3, 5, 2, 1);       // inside it
        g.FillPill(1, 4, 5, 3);       // inside
        g.StrokePill(-2, -2, 30, 9, 1);  // crosses
        g.ClearRect(4, 0, 2, 20);
    };
    const auto native = [](Graphics& g) {
        g.PaintNative([](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.fillRect(QRectF(-3, 1, 30, 3), Qt::red);
            p.fillRect(QRectF(3, 5, 2, 1), Qt::red);
            p.setBrush(QColor(Qt::red));
            p.drawRoundedRect(QRectF(1, 4, 5, 3), 1.5, 1.5);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(Qt::red), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            p.drawRoundedRect(QRectF(-2, -2, 30, 9), 4.5, 4.5);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(QRectF(4, 0, 2, 20), QColor(0, 0, 0, 0));
        });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " scale " << c.scale);
        auto a = Picture::Create(16, 12, c.scale);
        auto b = Picture::Create(16, 12, c.scale);
        for (const auto& pic : {a, b}) {
            auto g = pic->Graphics();
            g->SetForeColor(kBlue);
            g->FillRect(0, 0, 16, 12);
        }
        auto ga = a->Graphics();
        ga->SetForeColor(kRed);
        auto gb = b->Graphics();
        gb->SetForeColor(kRed);
        draw(*ga->Clip(c.x, c.y, c.w, c.h));
        native(*gb->Clip(c.x, c.y, c.w, c.h));
        EXPECT_EQ(a->ToQImage(), b->ToQImage());
    }
}

TEST(GraphicsClip, AReleasedSubGraphicsIsMadeAgainAndAHeldOneKeepsItsClip) {
    auto p = Picture::Create(40, 10);
    auto g = PenOf(p);
    g->Clip(0, 0, 5, 5)->FillRect(0, 0, 1, 1);  // released at once
    auto held = g->Clip(10, 0, 5, 5);
    auto other = g->Clip(20, 0, 5, 5);
    other->SetForeColor(kBlue);
    held->FillRect(-100, -100, 1000, 1000);
    other->FillRect(-100, -100, 1000, 1000);
    EXPECT_EQ(Row(p, 2), "..........#####.....#####...............");
    EXPECT_EQ(p->Pixel(0, 0), kRed);
    EXPECT_EQ(p->Pixel(20, 0), kBlue);
    EXPECT_EQ(p->Pixel(10, 0), kRed);
    other.reset();
    auto again = g->Clip(30, 0, 5, 5);  // made over the released one: a fresh state
    EXPECT_EQ(again->ForeColor(), kRed);
    again->FillRect(-100, -100, 1000, 1000);
    EXPECT_EQ(Row(p, 4), "..........#####.....#####.....#####.....");
    EXPECT_FALSE(Drawn(p, 10, 5));
}

TEST(GraphicsClip, SubGraphicsAndParentCanBeUsedAlternately) {
    auto p = Picture::Create(40, 20);
    auto g = PenOf(p);
    auto a = g->Clip(0, 0, 10, 10);
    auto b = g->Clip(20, 0, 10, 10);
    b->SetForeColor(kBlue);
    a->FillRect(0, 0, 5, 5);
    b->FillRect(0, 0, 5, 5);
    g->FillRect(12, 15, 2, 2);  // the parent is neither moved nor clipped
    a->FillRect(5, 5, 20, 20);
    b->FillRect(5, 5, 20, 20);
    EXPECT_EQ(p->Pixel(0, 0), kRed);
    EXPECT_EQ(p->Pixel(20, 0), kBlue);
    EXPECT_EQ(p->Pixel(12, 15), kRed);
    EXPECT_EQ(p->Pixel(9, 9), kRed);
    EXPECT_FALSE(Drawn(p, 10, 9));
    EXPECT_EQ(p->Pixel(29, 9), kBlue);
    EXPECT_FALSE(Drawn(p, 30, 9));
    EXPECT_EQ(g->ForeColor(), kRed);
}

TEST(GraphicsState, SaveAndRestoreBracketClipAndTransform) {
    auto p = Picture::Create(20, 20);
    auto g = PenOf(p);
    g->SaveState();
    g->ClipToRect(0, 0, 5, 5);
    g->TranslateBy(2, 0);
    ASSERT_TRUE(g->ClipBounds().has_value());
    EXPECT_EQ(*g->ClipBounds(), QRectF(-2, 0, 5, 5));
    g->FillRect(0, 0, 10, 10);
    g->RestoreState();
    g->RestoreState();  // unmatched: nothing happens
    EXPECT_FALSE(g->ClipBounds().has_value());
    EXPECT_EQ(Row(p, 0), "..###...............");
    g->FillRect(15, 15, 1, 1);
    EXPECT_TRUE(Drawn(p, 15, 15));
}

TEST(GraphicsState, ScaleByWorksLikeAContextTransform) {
    auto p = Picture::Create(10, 10, 2.0);
    auto g = PenOf(p);
    g->ScaleBy(0.5, 0.5);  // one unit = one device pixel
    g->FillRect(1, 1, 1, 1);
    EXPECT_EQ(g->DeviceScaleX(), 1);
    EXPECT_TRUE(Drawn(p, 1, 1));
    EXPECT_FALSE(Drawn(p, 2, 2));
}

TEST(GraphicsLayers, LayerIsCompositedOnceWithItsOpacity) {
    auto p = Picture::Create(20, 10);
    auto g = PenOf(p);
    g->BeginTransparencyLayer(0.5);
    g->FillRect(0, 0, 10, 10);
    g->FillRect(5, 0, 10, 10);  // overlaps inside the layer: still one coat
    EXPECT_FALSE(Drawn(p, 7, 5)) << "nothing reaches the picture before the layer ends";
    g->EndTransparencyLayer();
    g->EndTransparencyLayer();  // unmatched: nothing happens
    EXPECT_NEAR(p->Pixel(7, 5).Alpha(), 127, 2);
    EXPECT_NEAR(p->Pixel(2, 5).Alpha(), 127, 2);
    EXPECT_EQ(p->Pixel(17, 5).Alpha(), 255);
    EXPECT_EQ(p->Pixel(7, 5).Red(), 255);
}

TEST(GraphicsLayers, SubGraphicsDrawIntoTheOpenLayer) {
    auto p = Picture::Create(20, 10);
    auto g = PenOf(p);
    g->BeginTransparencyLayer(2, 0, 10, 10);
    g->Clip(4, 0, 4, 4)->FillRect(0, 0, 100, 100);
    g->EndTransparencyLayer();
    EXPECT_EQ(Row(p, 0), "....####............");
    EXPECT_EQ(p->Pixel(5, 1), kRed);
}

TEST(GraphicsLayers, ShadowFallsBelowWhatIsDrawn) {
    auto p = Picture::Create(40, 40);
    auto g = PenOf(p);
    g->SetShadow(0, 6, 4, Color::RGB(0, 0, 0, 102));
    g->FillRect(10, 10, 10, 10);
    g->ClearShadow();
    EXPECT_EQ(p->Pixel(15, 15), kRed);
    const Color below = p->Pixel(15, 22);
    EXPECT_LT(below.Alpha(), 255);
    EXPECT_EQ(below.Red(), 0);
    EXPECT_GT(p->Pixel(15, 8).Alpha(), below.Alpha()) << "less shadow above than below";
    EXPECT_EQ(p->Pixel(15, 38).Alpha(), 255);
    g->FillRect(30, 0, 5, 5);
    EXPECT_EQ(p->Pixel(32, 6).Alpha(), 255) << "no shadow once cleared";
}

// ---- Pictures ------------------------------------------------------------------

PictureRef FourColours() {
    // 4 x 1: red, green, blue, white.
    auto p = Picture::Create(4, 1);
    p->SetPixel(0, 0, Color::RGB(255, 0, 0));
    p->SetPixel(1, 0, Color::RGB(0, 255, 0));
    p->SetPixel(2, 0, Color::RGB(0, 0, 255));
    p->SetPixel(3, 0, Color::RGB(255, 255, 255));
    return p;
}

TEST(GraphicsPictures, NineArgumentFormDrawsTheSourceRectangleWithoutSmoothing) {
    auto target = Picture::Create(8, 2);
    auto g = target->Graphics();
    g->SetInterpolation(false);
    g->DrawPicture(FourColours(), 0, 0, 4, 2, 1, 0, 2, 1);
    EXPECT_EQ(target->Pixel(0, 0), Color::RGB(0, 255, 0));
    EXPECT_EQ(target->Pixel(1, 1), Color::RGB(0, 255, 0));
    EXPECT_EQ(target->Pixel(2, 0), Color::RGB(0, 0, 255));
    EXPECT_EQ(target->Pixel(3, 1), Color::RGB(0, 0, 255));
    EXPECT_EQ(target->Pixel(4, 0).Alpha(), 255);

    auto smooth = Picture::Create(8, 1);
    smooth->Graphics()->DrawPicture(FourColours(), 0, 0, 8, 1, 0, 0, 4, 1);
    const Color mixed = smooth->Pixel(1, 0);
    EXPECT_TRUE(mixed.Red() != 255 || mixed.Green() != 0) << "interpolation blends neighbours";
}

TEST(GraphicsPictures, NaturalSizeFollowsResolutionAndSourceIsInPoints) {
    auto picture = Picture::Create(8, 8);
    PenOf(picture)->FillRect(0, 0, 8, 8);
    picture->SetHorizontalResolution(144);
    picture->SetVerticalResolution(144);
    auto target = Picture::Create(10, 10);
    target->Graphics()->DrawPicture(picture, 1, 1);
    const Ink ink = InkOf(target);
    EXPECT_EQ(ink.left, 1);
    EXPECT_EQ(ink.right, 4);

    // A 2 x 1 point picture at scale 2: its right point is pixels 2..3.
    auto hiDpi = Picture::Create(2, 1, 2.0);
    PenOf(hiDpi, kBlue)->FillRect(1, 0, 1, 1);
    auto out = Picture::Create(2, 2);
    out->Graphics()->SetInterpolation(false);
    out->Graphics()->DrawPicture(hiDpi, 0, 0, 2, 2, 1, 0, 1, 1);
    EXPECT_EQ(out->Pixel(0, 0), kBlue);
    EXPECT_EQ(out->Pixel(1, 1), kBlue);
}

TEST(GraphicsPictures, EmptySizesDrawNothingAndNilFails) {
    auto target = Picture::Create(4, 4);
    auto g = target->Graphics();
    g->DrawPicture(FourColours(), 0, 0, 4, 4, 0, 0, 0, 1);
    g->DrawPicture(FourColours(), 0, 0, 0, 4);
    EXPECT_EQ(InkOf(target).left, -1);
    EXPECT_THROW(g->DrawPicture(nullptr, 0, 0), fw::NilObjectException);
}

TEST(GraphicsPictures, PictureCanBeDrawnIntoItself) {
    auto p = FourColours();
    auto g = p->Graphics();
    g->SetInterpolation(false);
    g->DrawPicture(p, 1, 0, 3, 1, 0, 0, 3, 1);
    EXPECT_EQ(p->Pixel(1, 0), Color::RGB(255, 0, 0));
    EXPECT_EQ(p->Pixel(2, 0), Color::RGB(0, 255, 0));
    EXPECT_EQ(p->Pixel(3, 0), Color::RGB(0, 0, 255));
}

// ---- Text ---------------------------------------------------------------------

std::shared_ptr<Graphics> TextGraphics(const PictureRef& p, double size) {
    auto g = p->Graphics();
    g->SetForeColor(Color::RGB(0, 0, 0));
    g->SetTextSize(size);
    return g;
}

TEST(GraphicsText, SizesArePointsAt72Dpi) {
    auto p = Picture::Create(100, 60);
    auto g = TextGraphics(p, 40);
    g->DrawString("H", 10, 50);
    const Ink ink = InkOf(p);
    // The ink of "H" stands on the baseline and is as high as the capitals.
    EXPECT_EQ(ink.bottom, 49);
    EXPECT_NEAR(ink.bottom - ink.top + 1, g->CapHeight(), 1.0);
    EXPECT_NEAR(g->CapHeight(), 40 * 0.729, 0.05);  // DejaVu Sans capitals: 0.729 em
    const double at20 = TextGraphics(Picture::Create(1, 1), 20)->TextHeight();
    EXPECT_NEAR(g->TextHeight(), 2 * at20, 0.05);
    EXPECT_NEAR(g->TextAscent() + g->TextDescent(), g->TextHeight(), 0.05);
}

TEST(GraphicsText, MeasuredWidthIsTheDrawnAdvance) {
    // The distance between the ink of a glyph drawn after one and after
    // eleven copies of it is what StringWidth says the ten copies advance,
    // on a picture at scale 1 and at scale 2 alike.
    for (const double scale : {1.0, 2.0}) {
        const auto inkRight = [&](const std::string& text) {
            auto p = Picture::Create(400, 40, scale);
            TextGraphics(p, 17.5)->DrawString(text, 3, 30);
            return InkOf(p).right / scale;
        };
        auto g = TextGraphics(Picture::Create(1, 1), 17.5);
        const double advance = g->StringWidth("AAAAAAAAAAAW") - g->StringWidth("AW");
        EXPECT_NEAR(inkRight("AAAAAAAAAAAW") - inkRight("AW"), advance, 1.0 / scale + 0.01) << scale;
    }
}

TEST(GraphicsText, WidthFollowsSizeSpacingAndStyle) {
    auto g = TextGraphics(Picture::Create(1, 1), 12);
    const double at12 = g->StringWidth("Hello");
    EXPECT_EQ(g->StringWidth(""), 0);
    EXPECT_GT(g->StringWidth("a "), g->StringWidth("a")) << "trailing spaces count";
    g->SetTextSize(12.5);
    const double at125 = g->StringWidth("Hello");
    g->SetTextSize(13);
    EXPECT_GT(at125, at12);
    EXPECT_LT(at125, g->StringWidth("Hello"));
    g->SetTextSize(12);
    g->SetCharacterSpacing(50);  // half the size after every character
    EXPECT_NEAR(g->StringWidth("Hello"), at12 + 5 * 6, 0.01);
    g->SetCharacterSpacing(0);
    g->SetBold(true);
    EXPECT_GT(g->StringWidth("Hello"), at12);
    g->SetBold(false);
    g->SetTextUnit(fw::TextUnit::Inch);
    g->SetTextSize(1.0 / 6);  // 12 points
    EXPECT_NEAR(g->StringWidth("Hello"), at12, 0.01);
}

TEST(GraphicsText, SystemFontNamesAndDefaultSize) {
    auto g = TextGraphics(Picture::Create(1, 1), 0);
    EXPECT_EQ(g->Font().family(), "DejaVu Sans");
    EXPECT_EQ(g->Font().pointSizeF(), 13);
    g->SetTextFont("smallsystem");
    EXPECT_EQ(g->Font().pointSizeF(), 11);
    g->SetTextFont("No Such Font");
    EXPECT_GT(g->StringWidth("abc"), 0);
}

TEST(GraphicsText, TruncationWithEllipsis) {
    auto g = TextGraphics(Picture::Create(1, 1), 12);
    const std::string text = "Abcdefghij";
    const double full = g->StringWidth(text);
    const double ellipsis = g->StringWidth("…");
    struct Case {
        double width;
        fw::TruncationPlace place;
        const char* expected;  // nullptr: no text at all
    };
    const double half = full / 2;
    const Case cases[] = {
        {full, fw::TruncationPlace::End, "Abcdefghij"},
        {full + 10, fw::TruncationPlace::Middle, "Abcdefghij"},
        {ellipsis, fw::TruncationPlace::End, "…"},
        {ellipsis - 0.5, fw::TruncationPlace::End, nullptr},
        {0, fw::TruncationPlace::Start, nullptr},
    };
    for (const auto& c : cases) {
        const auto got = g->TruncateText(text, c.width, c.place);
        if (c.expected == nullptr) {
            EXPECT_FALSE(got.has_value()) << c.width;
        } else {
            ASSERT_TRUE(got.has_value()) << c.width;
            EXPECT_EQ(*got, c.expected);
        }
    }
    const auto end = g->TruncateText(text, half, fw::TruncationPlace::End);
    const auto middle = g->TruncateText(text, half, fw::TruncationPlace::Middle);
    const auto start = g->TruncateText(text, half, fw::TruncationPlace::Start);
    ASSERT_TRUE(end && middle && start);
    EXPECT_EQ(end->rfind("Ab", 0), 0u) << *end;
    EXPECT_EQ(end->substr(end->size() - 3), "…");
    EXPECT_EQ(middle->rfind("Ab", 0), 0u);
    EXPECT_EQ(middle->substr(middle->size() - 1), "j");
    EXPECT_NE(middle->find("…"), std::string::npos);
    EXPECT_EQ(start->rfind("…", 0), 0u);
    EXPECT_EQ(start->substr(start->size() - 2), "ij");
    for (const auto& s : {*end, *middle, *start}) EXPECT_LE(g->StringWidth(s), half);
    // Adding one more character would no longer fit.
    EXPECT_GT(g->StringWidth(end->substr(0, end->size() - 3) + text[end->size() - 3] + "…"), half);
}

TEST(GraphicsText, CondensedDrawingTruncatesOrDrawsNothing) {
    const std::string text = "Abcdefghij";
    const auto draw = [&](double wrap) {
        auto p = Picture::Create(200, 30);
        TextGraphics(p, 12)->DrawString(text, 0, 20, wrap, true);
        return InkOf(p);
    };
    auto g = TextGraphics(Picture::Create(1, 1), 12);
    const Ink whole = draw(g->StringWidth(text) + 1);
    const Ink shortened = draw(g->StringWidth(text) / 2);
    EXPECT_GT(whole.right, shortened.right);
    EXPECT_LE(shortened.right, g->StringWidth(text) / 2);
    EXPECT_EQ(draw(g->StringWidth("…") - 1).left, -1);
}

TEST(GraphicsText, WrappingBreaksAnOverlongWord) {
    auto g = TextGraphics(Picture::Create(1, 1), 12);
    const std::string text = "a supercalifragilistic b";
    const double width = g->StringWidth("supercal");
    const auto lines = g->WrapText(text, width);
    ASSERT_GE(lines.size(), 3u);
    std::string joined;
    std::int64_t next = 0;
    for (const auto& line : lines) {
        EXPECT_LE(line.width, width + 0.01) << line.text;
        EXPECT_EQ(line.text.find("supercalifragilistic"), std::string::npos) << "the long word is split";
        EXPECT_EQ(line.start, next);
        next += line.length;
        joined += line.text;
    }
    EXPECT_EQ(joined, text);
    EXPECT_EQ(lines.front().text, "a ");
    EXPECT_EQ(lines[1].text, "supercal");
    EXPECT_EQ(g->StringHeight(text, width), lines.size() * g->TextHeight());
    EXPECT_EQ(g->StringHeight(text), g->TextHeight());
    EXPECT_EQ(g->StringHeight(""), 0);

    const auto chars = g->WrapText("abcdef", g->StringWidth("abc"), fw::WrapMode::Characters);
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[0].text, "abc");
}

TEST(GraphicsText, LineBreaksStartNewLinesAndKeepPositions) {
    auto g = TextGraphics(Picture::Create(1, 1), 12);
    EXPECT_EQ(g->StringHeight("one\ntwo"), 2 * g->TextHeight());
    EXPECT_EQ(g->StringHeight("one\r\ntwo"), 2 * g->TextHeight());
    EXPECT_EQ(g->StringWidth("one\ntwo three"), g->StringWidth("two three"));
    const auto lines = g->WrapText("ä\r\nbc", 1000);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "ä");
    EXPECT_EQ(lines[0].length, 3);  // "ä", "\r", "\n"
    EXPECT_EQ(lines[1].start, 3);
    EXPECT_EQ(lines[1].text, "bc");

    auto p = Picture::Create(60, 60);
    auto drawing = TextGraphics(p, 12);
    drawing->DrawString("H\nH", 5, 20);
    const Ink ink = InkOf(p);
    EXPECT_EQ(ink.bottom, static_cast<int>(std::ceil(20 + drawing->TextHeight())) - 1);
}

TEST(GraphicsText, InkBoundsAndUnderline) {
    auto g = TextGraphics(Picture::Create(1, 1), 20);
    const QRectF ink = g->TextInkBounds("H");
    EXPECT_NEAR(-ink.top(), g->CapHeight(), 1.0);
    EXPECT_NEAR(ink.bottom(), 0, 1.0);

    const auto inkBottom = [](bool underline) {
        auto p = Picture::Create(60, 40);
        auto drawing = TextGraphics(p, 20);
        drawing->SetUnderline(underline);
        drawing->DrawString("H", 5, 25);
        return InkOf(p).bottom;
    };
    EXPECT_EQ(inkBottom(false), 24);
    EXPECT_GT(inkBottom(true), 24) << "the underline lies below the baseline";
}

}  // namespace
