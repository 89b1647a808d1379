// Drawing cell and heading text: one line shortened or aligned on its
// decimal separator, wrapped text whose last visible line is cut, the
// printed renderer, and a picture of a few texts, saved to look at, whose
// ink lies where each text's box and alignment put it.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OpenGridView.h"
#include "grid/view/GridRenderer.h"
#include "grid/view/GridRendererFace.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Errors.h"
#include "platform/core/Scheduler.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "platform/draw/SystemColors.h"

using grid_view_testing::OpenView;
using grid_view_testing::GridView;

namespace {

const std::string kEllipsis = "\xE2\x80\xA6";

// A text shortened to its box as the view's renderer draws it, aligned by
// the owner's numbers.
void DrawStringTruncated(const grid_view_testing::DataViewInternals& v, fw::Graphics& g, const std::string& text,
                         double x, double y, double w, double h, std::int64_t align, std::int64_t valign,
                         const std::string& font, bool bold, bool italic, double size, fw::Color colour,
                         bool printing, bool opaqueBg, std::int64_t padding) {
    RendererFaceOf(v).DrawStringTruncated(
        g, {text, x, y, w, h, ZarvoDataView::AlignmentOf(align), ZarvoDataView::VerticalAlignmentOf(valign), font,
            bold, italic, size, colour, printing, 0, opaqueBg, padding, false});
}

struct Drawn {
    double x = 0;
    double y = 0;  // baseline
    double wrap = 0;
    bool condense = false;
    std::string text;
    fw::GraphicsCall call;
};

std::vector<Drawn> Strings(const fw::RecordingGraphics& g) {
    std::vector<Drawn> out;
    for (const auto& c : g.Calls()) {
        if (c.name != "DrawString") continue;
        out.push_back({c.numbers[0], c.numbers[1], c.numbers[2], c.numbers[3] != 0, c.text, c});
    }
    return out;
}

// A graphics measuring in the font a drawing used.
struct Measure {
    fw::RecordingGraphics g{400, 400};
    explicit Measure(const fw::GraphicsCall& c, double size = -1) {
        g.SetTextFont(c.textFont);
        g.SetTextSize(size < 0 ? c.textSize : size);
        g.SetBold(c.bold);
        g.SetItalic(c.italic);
    }
};

bool StartsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }
bool EndsWith(const std::string& s, const std::string& p) {
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

class ViewTextDrawing : public ::testing::Test {
protected:
    fw::ScopedVirtualScheduler clock;
    std::shared_ptr<GridView> v = OpenView(300, 200);

    // One line on screen (or printed) into a fresh 300 x 200 recording.
    std::vector<Drawn> Line(const std::string& text, double x, double y, double w, double h, int align,
                            int valign = 2, bool printing = false, std::int64_t padding = 0,
                            const std::string& font = "System", double size = 12, bool bold = false,
                            bool italic = false) {
        fw::RecordingGraphics g(300, 200);
        DrawStringTruncated(*v, g, text, x, y, w, h, align, valign, font, bold, italic, size,
                               fw::Color::RGB(10, 20, 30), printing, true, padding);
        return Strings(g);
    }
};

TEST_F(ViewTextDrawing, OneLineIsShortenedByItsAlignment) {
    const std::string text = "ABCDEFGHIJ";
    Measure m(Line(text, 0, 0, 200, 20, 1).at(0).call);
    const double fiveLetters = m.g.StringWidth("ABCDE");
    struct Case {
        int align;
        bool (*check)(const std::string&);
    };
    const std::vector<Case> cases = {
        {1, [](const std::string& s) { return StartsWith(s, "AB") && EndsWith(s, kEllipsis); }},
        {0, [](const std::string& s) { return StartsWith(s, "AB") && EndsWith(s, kEllipsis); }},
        {2,
         [](const std::string& s) {
             return StartsWith(s, "A") && EndsWith(s, "J") && s.find(kEllipsis) != std::string::npos;
         }},
        {3, [](const std::string& s) { return StartsWith(s, kEllipsis) && EndsWith(s, "IJ"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.align);
        const auto drawn = Line(text, 10, 0, fiveLetters, 20, c.align);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_TRUE(c.check(drawn[0].text)) << drawn[0].text;
        EXPECT_LE(m.g.StringWidth(drawn[0].text), fiveLetters);
        // A text that fits is drawn whole.
        EXPECT_EQ(Line(text, 10, 0, 200, 20, c.align).at(0).text, text);
    }
    // Codes outside 0 to 4 draw nothing, on screen and printed.
    for (int align : {5, -1}) {
        EXPECT_TRUE(Line(text, 10, 0, 200, 20, align).empty());
        EXPECT_TRUE(Line(text, 10, 0, 200, 20, align, 2, true).empty());
    }
    // No room for the ellipsis, or an empty text: nothing.
    EXPECT_TRUE(Line(text, 10, 0, 2, 20, 1).empty());
    EXPECT_TRUE(Line(text, 10, 0, 0, 20, 1).empty());
    EXPECT_TRUE(Line("", 10, 0, 100, 20, 1).empty());
}

TEST_F(ViewTextDrawing, OneLineIsPlacedByItsCodesOnScreen) {
    v->lZoom = 2;
    v->mBackingScale = 1;
    const double x = 10, y = 40, w = 200, h = 30;
    const std::string text = "Session";
    const auto left = Line(text, x, y, w, h, 1).at(0);
    Measure m(left.call);
    const double cap = m.g.CapHeight();
    const QRectF ink = m.g.TextInkBounds(text);
    EXPECT_EQ(left.x, x);
    EXPECT_DOUBLE_EQ(Line(text, x, y, w, h, 2).at(0).x, x + w / 2 - ink.width() / 2);
    // Right: the ink ends 5 x zoom x backing scale inside the edge.
    EXPECT_DOUBLE_EQ(Line(text, x, y, w, h, 3).at(0).x, x + w - ink.width() - 10);

    // Middle (and any unknown code): capitals centred, baseline on a whole
    // pixel of the picture.
    const double middle = 200 - std::trunc(200 - h - y + h / 2 - cap / 2);
    for (int valign : {0, 2, 7}) EXPECT_DOUBLE_EQ(Line(text, x, y, w, h, 1, valign).at(0).y, middle);
    // Top: the capitals' tops lie the padding below the box's top.
    const double top = Line(text, x, y, w, h, 1, 1, false, 5).at(0).y;
    EXPECT_GE(top - cap, y + 5);
    EXPECT_LT(top - cap, y + 6);
    // Bottom: the baseline lies the padding above the box's bottom.
    EXPECT_DOUBLE_EQ(Line(text, x, y, w, h, 1, 3, false, 5).at(0).y, y + h - 5);
}

TEST_F(ViewTextDrawing, DecimalAlignmentLinesUpTheSeparator) {
    ASSERT_EQ(ZarvoDataView::Internal::GridRenderer::DecimalSeparator(), ".");
    const double x = 10, w = 100;
    for (const std::string& text : {std::string("123.45"), std::string("7.5"), std::string("12345.678")}) {
        SCOPED_TRACE(text);
        const auto d = Line(text, x, 0, w, 20, 4, 1).at(0);
        Measure m(d.call);
        const std::string before = text.substr(0, text.find('.'));
        // The characters before the separator end on the right edge; the
        // line is never shortened.
        EXPECT_DOUBLE_EQ(d.x + m.g.StringWidth(before), x + w);
        EXPECT_EQ(d.text, text);
        // Even a width of 0.
        const auto zero = Line(text, x, 0, 0, 20, 4).at(0);
        EXPECT_DOUBLE_EQ(zero.x + m.g.StringWidth(before), x);
        // Printed, the separator itself ends on the edge.
        const auto printed = Line(text, x, 0, w, 20, 4, 2, true).at(0);
        EXPECT_DOUBLE_EQ(printed.x + m.g.StringWidth(before + "."), x + w);
    }
    // Without a separator: right-aligned on the edge, shortened at its start.
    const auto whole = Line("12345", x, 0, w, 20, 4).at(0);
    Measure m(whole.call);
    EXPECT_DOUBLE_EQ(whole.x + m.g.StringWidth("12345"), x + w);
    const auto cut = Line("123456789012345678901234567890", x, 0, 40, 20, 4).at(0);
    EXPECT_TRUE(StartsWith(cut.text, kEllipsis));
    EXPECT_DOUBLE_EQ(cut.x, x);
}

// Texts of a few kilobytes, longer than what a narrow box shows, of the
// kinds a line may hold.
std::vector<std::string> LongTexts() {
    const auto repeat = [](const std::string& unit, std::size_t bytes, const std::string& start = {}) {
        std::string text = start;
        while (text.size() < bytes) text += unit;
        return text;
    };
    return {
        repeat("ssh admin@host-17 -p 2222 ", 2600),
        repeat("Sessions at example.org, 4.5 ", 1500),
        repeat("line one\r\nline two\rline three\n", 3000, std::string(250, 'x')),
        repeat("e\xCC\x81" "a\xCC\x88o\xCC\x83 ", 2200),
        repeat("\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x82\xBB\xE3\x83\x83\xE3\x82\xB7\xE3\x83\xA7\xE3\x83\xB3", 3400),
        // Flags (pairs of regional indicators) and a lone one after them: the
        // end read starts at an odd one of the run.
        repeat("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", 2400, "abc") +
            "\xF0\x9F\x87\xA9",
        repeat("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xF0\x9F\x91\x8D\xF0\x9F\x8F"
               "\xBD ",
               2500),
        repeat("\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85 ",
               2300),
    };
}

TEST_F(ViewTextDrawing, ALongLineIsShortenedAsWhenItWasMeasuredWhole) {
    // The line drawn is the whole text shortened by the graphics, as a
    // short text is, whatever of it was read.
    fw::RecordingGraphics m(300, 200);
    m.SetTextFont("System");
    m.SetTextSize(12);
    struct Alignment {
        int align;
        fw::TruncationPlace place;
    };
    const Alignment alignments[] = {{1, fw::TruncationPlace::End},
                                    {2, fw::TruncationPlace::Middle},
                                    {3, fw::TruncationPlace::Start},
                                    {4, fw::TruncationPlace::Start}};
    const std::vector<std::string> texts = LongTexts();
    for (std::size_t t = 0; t < texts.size(); ++t) {
        const std::string& text = texts[t];
        for (double w : {4.0, 45.0, 260.0, 1200.0}) {
            for (const Alignment& a : alignments) {
                if (a.align == 4 && text.find('.') != std::string::npos) continue;  // placed by its separator
                SCOPED_TRACE(testing::Message() << "text " << t << ", width " << w << ", align " << a.align);
                const std::optional<std::string> expected = m.TruncateText(text, w, a.place);
                const auto drawn = Line(text, 0, 0, w, 20, a.align);
                if (!expected) {
                    EXPECT_TRUE(drawn.empty());
                    continue;
                }
                ASSERT_EQ(drawn.size(), 1u);
                EXPECT_EQ(drawn[0].text, *expected);
            }
        }
    }
}

TEST_F(ViewTextDrawing, ShorteningAHugeLineMeasuresOnlyWhatCanShow) {
    std::string huge;
    while (huge.size() < 10'000'000) huge += "ssh admin@host-17 -p 2222 ";
    // Texts of the same ends, one of 16 KB.
    const std::string head = huge.substr(0, 8000);
    const std::string tail = huge.substr(huge.size() - 8000);
    for (int align : {1, 2, 3, 4}) {
        SCOPED_TRACE(align);
        const auto draw = [&](const std::string& text) {
            fw::RecordingGraphics g(300, 200);
            DrawStringTruncated(*v, g, text, 10, 0, 200, 20, align, 2, "System", false, false, 12, fw::Color(),
                                   false, false, 0);
            const auto drawn = Strings(g);
            return std::pair{g.MeasuredCharacters(), drawn.size() == 1 ? drawn[0].text : std::string()};
        };
        const auto [measured, text] = draw(huge);
        const auto [sameMeasured, sameText] = draw(head + tail);
        EXPECT_EQ(text, sameText);
        EXPECT_TRUE(text.find(kEllipsis) != std::string::npos) << text;
        // About what a few widths of the box hold, not ten million.
        EXPECT_LT(measured, 10'000);
        EXPECT_EQ(measured, sameMeasured);
    }
}

TEST_F(ViewTextDrawing, FontsColoursAndSettingsOfTheScreenLine) {
    v->mBackingScale = 2;
    v->mZoom = 1.5;
    fw::RecordingGraphics g(300, 200);
    g.SetTextFont("Old");
    g.SetTextSize(30);
    struct Case {
        const char* font;
        bool bold, italic;
        double size;
        std::string wantFont;
        double wantSize;
    };
    const std::vector<Case> cases = {
        {"sYsTeM", false, false, 14, "System", 14},
        {"", true, false, 14, "System", 14},
        {"DejaVu Serif", false, true, 9, "DejaVu Serif", 9},
        {"No Such Font Anywhere", true, true, 9, "System", 9},
        // The small system size at backing scale x zoom, not 40.
        {"SmallSystem", false, false, 40, "System", 11 * 2 * 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font);
        g.ClearCalls();
        DrawStringTruncated(*v, g, "Text", 0, 0, 200, 20, 1, 2, c.font, c.bold, c.italic, c.size,
                               fw::Color::RGB(1, 2, 3), false, false, 0);
        const auto d = Strings(g).at(0);
        EXPECT_EQ(d.call.textFont, c.wantFont);
        EXPECT_DOUBLE_EQ(d.call.textSize, c.wantSize);
        EXPECT_EQ(d.call.bold, c.bold);
        EXPECT_EQ(d.call.italic, c.italic);
        EXPECT_EQ(d.call.foreColor, fw::Color::RGB(1, 2, 3));
        // The graphics keeps its own text settings, the colour stays.
        EXPECT_EQ(g.TextFont(), "Old");
        EXPECT_EQ(g.TextSize(), 30);
        EXPECT_EQ(g.ForeColor(), fw::Color::RGB(1, 2, 3));
    }
    // Decimal alignment with a separator leaves the font and size it measured in.
    DrawStringTruncated(*v, g, "1.5", 0, 0, 200, 20, 4, 2, "DejaVu Serif", false, false, 9, fw::Color(), false, false,
                           0);
    EXPECT_EQ(g.TextFont(), "DejaVu Serif");
    EXPECT_EQ(g.TextSize(), 9);
}

TEST_F(ViewTextDrawing, PrintedLineUsesTheGraphicsText) {
    const double x = 10, y = 5, w = 100, h = 30;
    const auto left = Line("Short", x, y, w, h, 1, 1, true, 4, "DejaVu Serif", 10, true, false);
    ASSERT_EQ(left.size(), 1u);
    Measure m(left[0].call);
    EXPECT_EQ(left[0].call.textFont, "DejaVu Serif");
    EXPECT_TRUE(left[0].call.bold);
    EXPECT_EQ(left[0].x, x);
    EXPECT_DOUBLE_EQ(left[0].y, y + m.g.TextAscent() + 4);
    EXPECT_EQ(left[0].wrap, w);
    EXPECT_TRUE(left[0].condense);
    const double t = std::trunc(m.g.StringWidth("Short"));
    EXPECT_DOUBLE_EQ(Line("Short", x, y, w, h, 3, 1, true, 4, "DejaVu Serif", 10, true).at(0).x, x + w - t - 3);
    EXPECT_DOUBLE_EQ(Line("Short", x, y, w, h, 2, 1, true, 4, "DejaVu Serif", 10, true).at(0).x, x + w / 2 - t / 2);
    EXPECT_DOUBLE_EQ(Line("Short", x, y, w, h, 1, 3, true, 4, "DejaVu Serif", 10, true).at(0).y,
                     y + h - m.g.TextHeight() + m.g.TextAscent() - 4);
}

// ---- the entry and wrapped text ----

class ViewTextWrapping : public ViewTextDrawing {
protected:
    std::vector<Drawn> Draw(const std::string& text, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
                            int align, int valign, std::int64_t wrap, std::int64_t padding = 0, bool printing = false,
                            double size = 12) {
        fw::RecordingGraphics g(300, 200);
        v->DrawString(g, text, x, y, w, h, align, valign, "System", false, false, size, fw::Color(), printing, wrap,
                      true, padding);
        return Strings(g);
    }
    // The lines of the text as the graphics wraps them in the system font.
    std::vector<fw::TextLineInfo> Wrapped(const std::string& text, double w, fw::WrapMode mode = fw::WrapMode::Words,
                                          double size = 12) {
        fw::RecordingGraphics g(300, 200);
        g.SetTextFont("System");
        g.SetTextSize(size);
        return g.WrapText(text, w, mode);
    }
    fw::RecordingGraphics m{300, 200};
    void SetUp() override {
        m.SetTextFont("System");
        m.SetTextSize(12);
    }
};

const std::string kLong = "The quick brown fox jumps over the lazy dog and keeps on running far away";

TEST_F(ViewTextWrapping, EntryChoosesOneLineOrWrapped) {
    // Nothing in a box without width or height.
    EXPECT_TRUE(Draw("Text", 0, 0, 0, 20, 1, 2, 1).empty());
    EXPECT_TRUE(Draw("Text", 0, 0, 50, 0, 1, 2, 0).empty());
    // Size 0 draws at 12.
    EXPECT_EQ(Draw("Text", 0, 0, 100, 20, 1, 2, 0, 0, false, 0).at(0).call.textSize, 12);
    // Wrap mode 1 with decimal alignment: one decimal-aligned line.
    const auto decimal = Draw("12.5 and more words here", 0, 0, 60, 100, 4, 2, 1);
    ASSERT_EQ(decimal.size(), 1u);
    EXPECT_DOUBLE_EQ(decimal[0].x + m.StringWidth("12"), 60);
    // Wrap mode 0: one shortened line.
    const auto one = Draw(kLong, 0, 0, 100, 100, 1, 2, 0);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_TRUE(EndsWith(one[0].text, kEllipsis));
    // An empty text goes to the single-line drawing: nothing.
    EXPECT_TRUE(Draw("", 0, 0, 100, 100, 1, 2, 1).empty());
}

TEST_F(ViewTextWrapping, LastVisibleLineIsCutWithPaddingFive) {
    // The session list: words wrapped, padding 5, top alignment; a box two
    // lines high for a text of more lines.
    const std::int64_t x = 8, y = 30, w = 120, pad = 5;
    const auto lines = Wrapped(kLong, w);
    ASSERT_GE(lines.size(), 3u);
    const std::int64_t h = static_cast<std::int64_t>(std::ceil(2 * m.TextHeight())) + 2 * pad;
    for (int align : {1, 2, 3}) {
        SCOPED_TRACE(align);
        const auto drawn = Draw(kLong, x, y, w, h, align, 1, 1, pad);
        ASSERT_EQ(drawn.size(), 2u);
        // The first line as laid out, its frame the padding below the top.
        EXPECT_EQ(drawn[0].text, lines[0].text);
        EXPECT_DOUBLE_EQ(drawn[0].y, y + pad + m.TextAscent());
        const double expectLeft =
            align == 2 ? x + (w - lines[0].width) / 2 : align == 3 ? x + w - lines[0].width : x;
        EXPECT_DOUBLE_EQ(drawn[0].x, expectLeft);
        // The second carries the rest, cut at its end whatever the alignment.
        EXPECT_TRUE(StartsWith(drawn[1].text, lines[1].text.substr(0, 3))) << drawn[1].text;
        EXPECT_TRUE(EndsWith(drawn[1].text, kEllipsis)) << drawn[1].text;
        EXPECT_LE(m.StringWidth(drawn[1].text), static_cast<double>(w));
        EXPECT_DOUBLE_EQ(drawn[1].y, drawn[0].y + m.TextHeight());
    }
}

TEST_F(ViewTextWrapping, FittingTextIsDrawnAsLaidOut) {
    const std::int64_t w = 120;
    for (const auto& mode : {std::pair{1, fw::WrapMode::Words}, std::pair{2, fw::WrapMode::Characters}}) {
        SCOPED_TRACE(mode.first);
        const auto lines = Wrapped(kLong, w, mode.second);
        const auto drawn = Draw(kLong, 0, 0, w, 190, 1, 1, mode.first);
        ASSERT_EQ(drawn.size(), lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(drawn[i].text, lines[i].text);
        for (const auto& d : drawn) EXPECT_EQ(d.text.find(kEllipsis), std::string::npos);
    }
    // Middle: the block centred in the box; bottom: the padding above it.
    const auto lines = Wrapped(kLong, w);
    const double blockHeight = static_cast<double>(lines.size()) * m.TextHeight();
    EXPECT_DOUBLE_EQ(Draw(kLong, 0, 0, w, 190, 1, 2, 1).at(0).y, (190 - blockHeight) / 2 + m.TextAscent());
    EXPECT_DOUBLE_EQ(Draw(kLong, 0, 0, w, 190, 1, 3, 1, 5).at(0).y, 190 - 5 - blockHeight + m.TextAscent());
}

TEST_F(ViewTextWrapping, OneLineBoxCentresTheCutLineOnItsInk) {
    const std::int64_t y = 20, h = static_cast<std::int64_t>(std::ceil(m.TextHeight())) + 1;
    for (int valign : {1, 2, 3}) {
        SCOPED_TRACE(valign);
        const auto drawn = Draw(kLong, 0, y, 100, h, 1, valign, 1);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_TRUE(EndsWith(drawn[0].text, kEllipsis));
        const double ink = m.TextInkBounds(drawn[0].text).height();
        EXPECT_DOUBLE_EQ(drawn[0].y, 200 - ((200.0 - y - h) + (h - ink) / 2));
    }
}

TEST_F(ViewTextWrapping, PrintedWrappedTextUsesTheGraphicsWrapping) {
    const auto drawn = Draw(kLong, 10, 20, 120, 100, 1, 1, 1, 3, true);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, kLong);
    EXPECT_EQ(drawn[0].x, 10);
    EXPECT_DOUBLE_EQ(drawn[0].y, 20 + m.TextAscent() + 3);
    EXPECT_EQ(drawn[0].wrap, 120);
    EXPECT_FALSE(drawn[0].condense);
    // Centring moves the block by its one-line width: a wide text starts at
    // the left edge.
    EXPECT_EQ(Draw(kLong, 10, 20, 120, 100, 2, 1, 1, 0, true).at(0).x, 10);
    // An unknown alignment: nothing printed, a left-aligned text on screen.
    EXPECT_TRUE(Draw(kLong, 10, 20, 120, 100, 5, 1, 1, 0, true).empty());
    EXPECT_EQ(Draw(kLong, 10, 20, 120, 100, 5, 1, 1, 0, false).at(0).x, 10);
}

TEST(ViewTextPictures, PictureIsDrawnFromItsSourceRectangle) {
    fw::RecordingGraphics g(100, 100);
    const auto picture = fw::Picture::Create(40, 20);
    ZarvoDataView::Internal::GridRenderer::DrawPictureNative(&g, picture, 1, 2, 30, 40, 5, 6, 7, 8);
    EXPECT_EQ(g.Lines("DrawPicture"), (std::vector<std::string>{"DrawPicture 1 2 30 40 5 6 7 8"}));
    EXPECT_THROW(ZarvoDataView::Internal::GridRenderer::DrawPictureNative(nullptr, picture, 0, 0, 1, 1, 0, 0, 1, 1), fw::NilObjectException);
}

// ---- a picture of a few texts ----

int InkIn(const QImage& image, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(image.height(), y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x) {
            if (qGray(image.pixel(x, y)) < 128) ++n;
        }
    }
    return n;
}

TEST_F(ViewTextDrawing, PictureOfWrappedTruncatedAndDecimalTexts) {
    fw::RecordingGraphics g(320, 200, true);
    g.SetForeColor(fw::Color::RGB(255, 255, 255));
    g.FillRect(0, 0, 320, 200);
    // Wrapped, the last visible line cut; a shortened line at each end; a
    // column of decimal numbers.
    v->DrawString(g, kLong, 10, 10, 140, 40, 1, 1, "System", false, false, 12, fw::Color(), false, 1, true, 5);
    v->DrawString(g, kLong, 10, 60, 140, 20, 1, 2, "System", false, false, 12, fw::Color(), false, 0, true, 5);
    v->DrawString(g, kLong, 10, 90, 140, 20, 3, 2, "System", false, false, 12, fw::Color(), false, 0, true, 5);
    const char* numbers[] = {"1.5", "123.25", "42", "9876.125"};
    for (int i = 0; i < 4; ++i) {
        v->DrawString(g, numbers[i], 170, 10 + 22 * i, 80, 20, 4, 2, "System", false, false, 12, fw::Color(), false,
                      0, true, 5);
    }
    const QImage image = g.Picture()->ToQImage();
    const std::string path = std::string(MARQUELL_BINARY_DIR) + "/grid-text-wrapped-truncated-decimal.png";
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
    std::printf("text picture: %s\n", path.c_str());

    // Ink in each text's box and none right of the shortened lines.
    EXPECT_GT(InkIn(image, 10, 10, 150, 50), 50);
    EXPECT_GT(InkIn(image, 10, 60, 150, 80), 20);
    EXPECT_GT(InkIn(image, 10, 90, 150, 110), 20);
    EXPECT_EQ(InkIn(image, 151, 55, 168, 200), 0);
    // The numbers before the separator end on x = 250; the digits after lie
    // right of it, so "42" (no separator) has no ink past the edge.
    EXPECT_GT(InkIn(image, 250, 10, 280, 30), 0);
    EXPECT_EQ(InkIn(image, 251, 54, 280, 74), 0);
    EXPECT_GT(InkIn(image, 230, 54, 250, 74), 0);
}

}  // namespace
