/*
 * Checks that text layouts are reused between measuring and drawing, and that reuse never shows in
 * the result. The tests read two figures from the cache: a running count of layouts made, compared
 * before and after a call, and the number currently kept. Where looks matter, the same text is
 * drawn once with a filled cache and once with an emptied one, and the images have to be equal.
 * The cache outlives a single test, so each test clears it before relying on its contents.
 */
#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "platform/draw/TextLayouts.h"

namespace {

using fw::Color;
using fw::Graphics;
using fw::Picture;
using fw::TextLayoutCache;

// Graphics objects share this cache, so a layout made through one can be found through another.
TextLayoutCache& Cache() { return TextLayoutCache::ThisThread(); }

// The text settings every drawing here starts from.
void Base(Graphics& g) {
    g.SetForeColor(Color::RGB(0, 0, 0));
    g.SetTextFont("DejaVu Sans");
    g.SetTextSize(12);
}

// A picture of `text` drawn with the base settings changed by `change`, at a
// wrap width of `wrap` (0: one line).
QImage Drawn(const std::string& text, const std::function<void(Graphics&)>& change, double wrap = 0) {
    // A new picture and graphics for each drawing leave the cache as the only thing carried from
    // one call to the next.
    auto picture = Picture::Create(160, 60);
    auto g = picture->Graphics();
    Base(*g);
    // The change comes after the base settings so that it overrides them. An empty function draws
    // with the base settings alone.
    if (change) change(*g);
    g->DrawString(text, 4, 20, wrap);
    return picture->ToQImage();
}

TEST(TextLayouts, AMeasuredTextIsDrawnFromItsOneLayout) {
    Cache().Clear();
    auto picture = Picture::Create(200, 40);
    auto g = picture->Graphics();
    Base(*g);
    // The count is a running total, so the test compares differences and not absolute numbers.
    const std::int64_t before = Cache().LayoutsMade();
    const double width = g->StringWidth("Session 17");
    g->DrawString("Session 17", 2, 20);
    EXPECT_EQ(Cache().LayoutsMade(), before + 1);
    // Shortening a text that fits measures it alone, and draws the same.
    EXPECT_EQ(g->TruncateText("Session 17", width + 1), "Session 17");
    g->DrawString("Session 17", 2, 20);
    EXPECT_EQ(Cache().LayoutsMade(), before + 1);
    // Another graphics with the same settings finds it too.
    auto other = Picture::Create(10, 10)->Graphics();
    Base(*other);
    // Equal settings are enough for a hit; neither the graphics nor the size of its picture
    // matters.
    EXPECT_EQ(other->StringWidth("Session 17"), width);
    EXPECT_EQ(Cache().LayoutsMade(), before + 1);
}

TEST(TextLayouts, AChangeDrawsWhatAnEmptyCacheDraws) {
    // Each change is drawn after the unchanged drawing filled the cache, and
    // again from an empty cache: both pictures are the same, and not the
    // unchanged one.
    struct Case {
        const char* name;
        std::string text;
        std::function<void(Graphics&)> change;
        double wrap = 0;
    };
    const std::string text = "Wrap this line of words";
    const std::vector<Case> cases = {
        {"text", "Wrap this line of wordz", nullptr},
        {"font", text, [](Graphics& g) { g.SetTextFont("DejaVu Serif"); }},
        {"size", text, [](Graphics& g) { g.SetTextSize(12.5); }},
        {"zoom", text, [](Graphics& g) { g.SetTextSize(24); }},
        {"text unit", text, [](Graphics& g) {
             g.SetTextUnit(fw::TextUnit::Inch);
             // A quarter of an inch is 18 points against the base size of 12, so the picture has
             // to differ.
             g.SetTextSize(0.25);
         }},
        {"bold", text, [](Graphics& g) { g.SetBold(true); }},
        {"italic", text, [](Graphics& g) { g.SetItalic(true); }},
        {"underline", text, [](Graphics& g) { g.SetUnderline(true); }},
        {"spacing", text, [](Graphics& g) { g.SetCharacterSpacing(20); }},
        {"colour", text, [](Graphics& g) { g.SetForeColor(Color::RGB(200, 0, 0)); }},
        {"wrap width", text, nullptr, 60},
    };
    for (const Case& c : cases) {
        Cache().Clear();
        // For the wrap case the unchanged text is wrapped too, at 150, so that the two drawings
        // differ in the width alone and not in whether they wrap.
        const QImage unchanged = Drawn(text, nullptr, c.wrap > 0 ? 150 : 0);
        const QImage changed = Drawn(c.text, c.change, c.wrap);
        Cache().Clear();
        const QImage fresh = Drawn(c.text, c.change, c.wrap);
        // A setting that the cache failed to tell apart would make the second drawing reuse the
        // first one's layout and differ from the fresh one.
        EXPECT_TRUE(changed == fresh) << c.name;
        EXPECT_FALSE(changed == unchanged) << c.name;
    }
}

TEST(TextLayouts, TheSystemFontIsTheApplicationFontOfTheTime) {
    const QFont saved = QGuiApplication::font();
    const auto system = [](Graphics& g) { g.SetTextFont("System"); };
    Cache().Clear();
    const QImage before = Drawn("Session 17", system);
    QFont serif = saved;
    serif.setFamily("DejaVu Serif");
    // The graphics are set up identically each time and ask for "System"; what changes is the font
    // that this name stands for.
    QGuiApplication::setFont(serif);
    const QImage changed = Drawn("Session 17", system);
    Cache().Clear();
    const QImage fresh = Drawn("Session 17", system);
    // The application font is put back before the checks, since it is shared by the whole process.
    QGuiApplication::setFont(saved);
    EXPECT_TRUE(changed == fresh);
    EXPECT_FALSE(changed == before);
}

TEST(TextLayouts, KeepsABoundedNumberOfShortTexts) {
    Cache().Clear();
    auto g = Picture::Create(10, 10)->Graphics();
    Base(*g);
    const auto bound = static_cast<int>(TextLayoutCache::kMostLayouts);
    // Fifty more texts than fit are measured, so "text 0" to "text 49" have to make room.
    for (int i = 0; i < bound + 50; ++i) g->StringWidth("text " + std::to_string(i));
    EXPECT_EQ(Cache().LayoutsKept(), TextLayoutCache::kMostLayouts);

    // The oldest left first; the last measured are still there.
    std::int64_t made = Cache().LayoutsMade();
    g->StringWidth("text " + std::to_string(bound + 49));
    // The last text measured is found again, so the count doesn't move. Measuring "text 0"
    // afterwards has to lay it out anew.
    EXPECT_EQ(Cache().LayoutsMade(), made);
    g->StringWidth("text 0");
    EXPECT_EQ(Cache().LayoutsMade(), made + 1);

    // A long text is laid out each time and never kept.
    Cache().Clear();
    // One character more than the longest text that is kept.
    const std::string longText(static_cast<std::size_t>(TextLayoutCache::kLongestKeptText) + 1, 'x');
    made = Cache().LayoutsMade();
    const double width = g->StringWidth(longText);
    EXPECT_EQ(g->StringWidth(longText), width);
    // Two measurements make two layouts, and neither stays in the cache.
    EXPECT_EQ(Cache().LayoutsMade(), made + 2);
    EXPECT_EQ(Cache().LayoutsKept(), 0u);
}

TEST(TextLayouts, AChangeOfTheInstalledFontsEmptiesTheCaches) {
    Cache().Clear();
    auto g = Picture::Create(10, 10)->Graphics();
    Base(*g);
    const double width = g->StringWidth("Session 17");
    ASSERT_EQ(Cache().LayoutsKept(), 1u);
    const int added = QFontDatabase::addApplicationFont("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    // The call returns -1 when the font can't be loaded. Without a real change to the fonts the
    // rest would test nothing.
    ASSERT_NE(added, -1);
    const std::int64_t made = Cache().LayoutsMade();
    // The text is set in another family, so its width stays the same although its layout is made
    // again.
    EXPECT_EQ(g->StringWidth("Session 17"), width);
    EXPECT_EQ(Cache().LayoutsMade(), made + 1);
    // One layout and not two: the old one was dropped when the font was added, and the new one
    // took its place.
    EXPECT_EQ(Cache().LayoutsKept(), 1u);
    QFontDatabase::removeApplicationFont(added);
}

}  // namespace
