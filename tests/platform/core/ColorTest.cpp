/*
 * Pins down how fw::Color holds, packs, prints, parses and converts a colour. Its alpha counts
 * clearness, 0 for opaque and 255 for fully clear, which is the reverse of QColor's, so the tests
 * on packing, text and QColor all depend on the same turn-round. Fixed cases come first, then
 * random packed values are sent through text, QColor and hue, saturation and value, and each must
 * come back unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>

#include "platform/core/Color.h"

namespace {

TEST(Color, ChannelsPackedFormAndNoColor) {
    const fw::Color red = fw::Color::RGB(255, 0, 0);
    EXPECT_EQ(red.Red(), 255);
    EXPECT_EQ(red.Alpha(), 0);
    // The packed form is alpha, red, green, blue from the top byte down, so an opaque red has a
    // zero top byte.
    EXPECT_EQ(red.Packed(), 0x00FF0000u);
    const fw::Color c = fw::Color::RGB(0x12, 0x34, 0x56, 0x78);
    EXPECT_EQ(c.Packed(), 0x78123456u);
    EXPECT_EQ(fw::Color::FromPacked(0x78123456u), c);
    EXPECT_EQ(fw::Color::NoColor().Packed(), 0xFFFFFFFFu);
    // The same 32 set bits read as a signed number.
    EXPECT_EQ(fw::Color::NoColor().PackedSigned(), -1);
    EXPECT_EQ(fw::Color::RGB(300, -5, 128, 999), fw::Color::RGB(255, 0, 128, 255));  // clipped
    EXPECT_EQ(fw::Color(), fw::Color::RGB(0, 0, 0));
    EXPECT_FALSE(fw::Color::RGB(1, 2, 3) == fw::Color::RGB(1, 2, 3, 1));
}

TEST(Color, TextForms) {
    struct TextCase {
        const char* text;
        std::optional<std::uint32_t> packed;
    };
    // After &h the alpha comes first, after &c it comes last, and a form without alpha is opaque.
    // Digits and the prefix letter may be in either case. The whole text has to fit: a wrong digit
    // count or a leading space gives nothing.
    const TextCase cases[] = {
        {"&h00FF0000", 0x00FF0000u},
        {"&hFFFFFFFF", 0xFFFFFFFFu},
        {"&h80ff8000", 0x80FF8000u},
        {"&HFF8000", 0x00FF8000u},     // 6 digits: opaque
        {"&cFF8000", 0x00FF8000u},     // RRGGBB
        {"&cFF800040", 0x40FF8000u},   // RRGGBBAA
        {"&CFF8000ff", 0xFFFF8000u},
        {"", std::nullopt},
        {"&h", std::nullopt},
        {"&hFF80", std::nullopt},
        {"&hFF80000", std::nullopt},    // 7 digits
        {"&hFF8000001", std::nullopt},  // 9 digits
        {"&hGG000000", std::nullopt},
        {"#FF0000", std::nullopt},
        {"&xFF0000", std::nullopt},
        {" &hFF0000", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = fw::Color::Parse(c.text);
        // This must stop the test on a mismatch, since *c.packed below would otherwise be read
        // from an empty optional.
        ASSERT_EQ(parsed.has_value(), c.packed.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->Packed(), *c.packed) << c.text;
        }
    }
    EXPECT_EQ(fw::Color::RGB(255, 0, 0).ToString(), "&h00FF0000");
    EXPECT_EQ(fw::Color::RGB(0x0A, 0xBC, 0x0D, 0xEF).ToString(), "&hEF0ABC0D");
}

TEST(Color, QColorAlphaIsTheOpposite) {
    const fw::Color c = fw::Color::RGB(10, 20, 30, 55);
    const QColor q = c.ToQColor();
    EXPECT_EQ(q.red(), 10);
    EXPECT_EQ(q.green(), 20);
    EXPECT_EQ(q.blue(), 30);
    // 255 - 55 = 200.
    EXPECT_EQ(q.alpha(), 200);
    EXPECT_EQ(fw::Color::FromQColor(q), c);
    EXPECT_EQ(fw::Color::FromQColor(QColor(Qt::transparent)).Alpha(), 255);
    EXPECT_EQ(fw::Color::FromQColor(QColor::fromHsv(0, 255, 255)), fw::Color::RGB(255, 0, 0));
    // An invalid QColor has no channels to convert and becomes NoColor.
    EXPECT_EQ(fw::Color::FromQColor(QColor()), fw::Color::NoColor());
}

TEST(Color, HueSaturationValue) {
    struct HsvCase {
        fw::Color color;
        double h, s, v;
    };
    // Hue is a fraction of the colour circle: for (255, 128, 0) it is 128 / 255 of the first
    // sixth, about 0.084. Greys have no hue and report 0.
    const HsvCase cases[] = {
        {fw::Color::RGB(255, 0, 0), 0.0, 1.0, 1.0},
        {fw::Color::RGB(0, 255, 0), 1.0 / 3, 1.0, 1.0},
        {fw::Color::RGB(0, 0, 255), 2.0 / 3, 1.0, 1.0},
        {fw::Color::RGB(255, 0, 255), 5.0 / 6, 1.0, 1.0},
        {fw::Color::RGB(128, 128, 128), 0.0, 0.0, 128 / 255.0},
        {fw::Color::RGB(0, 0, 0), 0.0, 0.0, 0.0},
        {fw::Color::RGB(255, 255, 255), 0.0, 0.0, 1.0},
        {fw::Color::RGB(255, 128, 0), 128 / 255.0 / 6, 1.0, 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(c.color.Hue(), c.h, 1e-12) << c.color.ToString();
        EXPECT_NEAR(c.color.Saturation(), c.s, 1e-12) << c.color.ToString();
        EXPECT_NEAR(c.color.Value(), c.v, 1e-12) << c.color.ToString();
        EXPECT_EQ(fw::Color::HSV(c.h, c.s, c.v), c.color) << c.color.ToString();
    }
    EXPECT_EQ(fw::Color::HSV(1.0, 1.0, 1.0), fw::Color::RGB(255, 0, 0));  // hue 1 is hue 0
    // Saturation is clipped to 1 and value to 0, which is black, while the alpha of 7 is kept.
    EXPECT_EQ(fw::Color::HSV(0.5, 2.0, -1.0, 7), fw::Color::RGB(0, 0, 0, 7));
    EXPECT_EQ(fw::Color::HSV(std::nan(""), 0.0, 1.0), fw::Color::RGB(255, 255, 255));
}

TEST(Color, PropertyRoundTrips) {
    // The fixed seed gives the same colours on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        const fw::Color c = fw::Color::FromPacked(static_cast<std::uint32_t>(rng()));
        ASSERT_EQ(fw::Color::Parse(c.ToString()), c);
        ASSERT_EQ(fw::Color::FromQColor(c.ToQColor()), c);
        ASSERT_EQ(fw::Color::HSV(c.Hue(), c.Saturation(), c.Value(), c.Alpha()), c) << c.ToString();
        ASSERT_GE(c.Hue(), 0.0);
        ASSERT_LT(c.Hue(), 1.0);
    }
}

}  // namespace
