/*
 * Checks pictures as pixel buffers with a scale, a resolution, a transparency and one drawing
 * object each. Sizes are given in points while single pixels are addressed in device pixels, and
 * the framework's alpha runs from 0 for opaque to 255 for transparent. The tests draw through the
 * picture's graphics or set pixels directly, then read back colours or whole images. The last two
 * cover the opaque mark: it has to be set by hand, is lost when the pixels are changed, and must
 * not alter what drawing the picture produces.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Errors.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"

namespace {

using fw::Color;
using fw::Picture;
using fw::PictureRef;

TEST(Picture, SidesOutsideTheRangeFailWithTheFrameworksMessage) {
    const std::pair<int, int> bad[] = {{0, 10}, {10, 0}, {-1, 5}, {32768, 1}, {1, 32768}};
    // The message is part of the contract, so the exception is caught and its text compared. An
    // exception of another type isn't caught here and fails the test.
    for (const auto& [w, h] : bad) {
        try {
            Picture p(w, h);
            ADD_FAILURE() << w << " x " << h << " was accepted";
        } catch (const fw::OutOfBoundsException& e) {
            EXPECT_STREQ(e.what(), "Width/Height needs to be in the range 1-32767");
        }
    }
    // Both ends of the range are accepted: 1 and 32767 pass, while 0 and 32768 failed above.
    EXPECT_NO_THROW(Picture(1, 1));
    EXPECT_NO_THROW(Picture(32767, 1));
    // A scale of zero is a different error from a bad side and has its own exception type.
    EXPECT_THROW(Picture(10, 10, 0.0), fw::InvalidArgumentException);
}

TEST(Picture, IsTransparentAndSizedInPointsAtItsScale) {
    const auto p = Picture::Create(10, 5, 2.0);
    EXPECT_EQ(p->Width(), 10);
    EXPECT_EQ(p->Height(), 5);
    EXPECT_EQ(p->PixelWidth(), 20);
    EXPECT_EQ(p->PixelHeight(), 10);
    EXPECT_EQ(p->Scale(), 2.0);
    EXPECT_TRUE(p->HasAlphaChannel());
    // The last device pixel of a 10 x 5 picture at scale 2 is (19, 9). Alpha 255 means that a new
    // picture is fully transparent.
    EXPECT_EQ(p->Pixel(19, 9), Color::RGB(0, 0, 0, 255));
    EXPECT_EQ(p->ClassName(), "Picture");
    // The scale doesn't change the resolution. The drawn size comes from points and resolution: 10
    // * 72 / 144 = 5 wide after the change below, while the height stays 5 because a resolution of
    // 0 is refused.
    EXPECT_EQ(p->HorizontalResolution(), 72);
    EXPECT_EQ(p->DrawWidth(), 10);
    p->SetHorizontalResolution(144);
    p->SetVerticalResolution(0);  // ignored
    EXPECT_EQ(p->DrawWidth(), 5);
    EXPECT_EQ(p->DrawHeight(), 5);
}

TEST(Picture, PicturesAreSharedObjectsComparedByIdentity) {
    const auto a = Picture::Create(2, 2);
    const auto b = a->Clone();
    // Comparing two references compares the objects, not their pixels, so a clone with equal
    // pixels is still unequal.
    EXPECT_NE(a, b);
    EXPECT_EQ(a->Pixel(0, 0), b->Pixel(0, 0));
    const PictureRef sameAsA = a;
    EXPECT_EQ(sameAsA, a);
    // Writing to the clone must leave the first picture alone, which shows that they don't share
    // pixels.
    b->SetPixel(0, 0, Color::RGB(1, 2, 3));
    EXPECT_NE(a->Pixel(0, 0), b->Pixel(0, 0));
}

TEST(Picture, GraphicsIsOneObjectThatKeepsItsSettings) {
    const auto p = Picture::Create(4, 4);
    // The colour is set through one call of Graphics() and used through another, so it holds only
    // if both return the same object.
    p->Graphics()->SetForeColor(Color::RGB(0, 128, 0));
    EXPECT_EQ(p->Graphics(), p->Graphics());
    p->Graphics()->FillRect(0, 0, 1, 1);
    EXPECT_EQ(p->Pixel(0, 0), Color::RGB(0, 128, 0));
    // Reading pixels between drawing calls is fine; so is a graphics that
    // outlives its picture.
    p->Graphics()->FillRect(1, 0, 1, 1);
    EXPECT_EQ(p->Pixel(1, 0), Color::RGB(0, 128, 0));
    // The picture is a temporary whose reference is gone at the end of this statement, so the
    // graphics itself has to keep alive what it draws into.
    auto orphan = Picture::Create(3, 3)->Graphics();
    orphan->FillRect(0, 0, 3, 3);
    EXPECT_EQ(orphan->Width(), 3);
}

TEST(Picture, ARenewedPictureIsANewPictureInItsOwnPixels) {
    const auto p = Picture::Create(6, 4, 2.0);
    // constBits reads the address without making the image detach, so the comparison after the
    // renewal can show that the same buffer is reused.
    const std::uint8_t* pixels = p->Image().constBits();
    // Holding the old graphics keeps its address in use, so the later inequality can't be fooled
    // by a new object placed at the same spot.
    auto g = p->Graphics();
    g->SetForeColor(Color::RGB(0, 128, 0));
    g->SetTextFont("DejaVu Serif");
    g->SetBold(true);
    g->SetAntiAlias(false);
    g->FillRect(0, 0, 6, 4);
    p->SetHorizontalResolution(144);
    p->SetVerticalResolution(144);
    p->Renew();

    // A newly created picture of the same size and scale is the yardstick for pixels, resolution,
    // settings and later drawing.
    const auto fresh = Picture::Create(6, 4, 2.0);
    EXPECT_TRUE(p->ToQImage() == fresh->ToQImage());
    EXPECT_EQ(p->Image().constBits(), pixels);
    EXPECT_EQ(p->HorizontalResolution(), 72);
    EXPECT_EQ(p->VerticalResolution(), 72);
    EXPECT_NE(p->Graphics(), g);
    const auto renewed = p->Graphics();
    const auto made = fresh->Graphics();
    EXPECT_EQ(renewed->ForeColor(), made->ForeColor());
    EXPECT_EQ(renewed->TextFont(), made->TextFont());
    EXPECT_EQ(renewed->Bold(), made->Bold());
    EXPECT_EQ(renewed->AntiAlias(), made->AntiAlias());
    // The same drawing on both sides would also show a leftover setting that isn't compared above.
    renewed->FillRect(1, 1, 2, 2);
    made->FillRect(1, 1, 2, 2);
    EXPECT_TRUE(p->ToQImage() == fresh->ToQImage());
}

TEST(Picture, PixelsReadAndWriteUnpremultipliedFrameworkColours) {
    const auto p = Picture::Create(3, 2);
    const Color halfRed = Color::RGB(255, 0, 0, 127);
    // Alpha 127 leaves about half the opacity. The red read back may differ by one because of
    // rounding in the stored pixel.
    p->SetPixel(2, 1, halfRed);
    const Color read = p->Pixel(2, 1);
    EXPECT_EQ(read.Alpha(), 127);
    EXPECT_NEAR(read.Red(), 255, 1);
    // Valid coordinates are 0 to 2 across and 0 to 1 down, so each call is one step outside.
    EXPECT_THROW(p->Pixel(3, 0), fw::OutOfBoundsException);
    EXPECT_THROW(p->Pixel(0, -1), fw::OutOfBoundsException);
    EXPECT_THROW(p->SetPixel(0, 2, halfRed), fw::OutOfBoundsException);
}

TEST(Picture, MaskMapsGreyLevelsToTransparency) {
    const auto p = Picture::Create(4, 1);
    const int transparencies[] = {0, 64, 200, 255};
    for (int x = 0; x < 4; ++x) p->SetPixel(x, 0, Color::RGB(0, 0, 255, transparencies[x]));
    const auto mask = p->CopyMask();
    EXPECT_EQ(mask->Width(), 4);
    for (int x = 0; x < 4; ++x) {
        const int t = transparencies[x];
        // For example, transparency 64 becomes the opaque grey (64, 64, 64).
        EXPECT_EQ(mask->Pixel(x, 0), Color::RGB(t, t, t)) << x;  // opaque grey, level = transparency
    }

    // Applying grey levels 0 (black, opaque) … 255 (white, transparent).
    const auto target = Picture::Create(4, 1);
    target->Graphics()->SetForeColor(Color::RGB(0, 200, 0));
    // The target starts fully opaque, so the transparency read afterwards comes from the mask
    // alone.
    target->Graphics()->FillRect(0, 0, 4, 1);
    const auto levels = Picture::Create(4, 1);
    const int greys[] = {0, 128, 255, 0};
    for (int x = 0; x < 4; ++x) levels->SetPixel(x, 0, Color::RGB(greys[x], greys[x], greys[x]));
    levels->SetPixel(3, 0, Color::RGB(0, 0, 0, 255));  // a transparent mask pixel counts as white
    target->ApplyMask(levels);
    EXPECT_EQ(target->Pixel(0, 0), Color::RGB(0, 200, 0));
    // Grey 128 becomes transparency 128. The colour itself is kept, with a little slack for
    // rounding at partial opacity.
    EXPECT_EQ(target->Pixel(1, 0).Alpha(), 128);
    EXPECT_NEAR(target->Pixel(1, 0).Green(), 200, 2);
    EXPECT_EQ(target->Pixel(2, 0).Alpha(), 255);
    EXPECT_EQ(target->Pixel(3, 0).Alpha(), 255);
    EXPECT_THROW(target->ApplyMask(nullptr), fw::NilObjectException);
}

TEST(Picture, MaskOfItsOwnPixelsMakesASilhouette) {
    // Dark on white becomes opaque where it was dark.
    const auto p = Picture::Create(2, 1);
    p->SetPixel(0, 0, Color::RGB(0, 0, 0));
    p->SetPixel(1, 0, Color::RGB(255, 255, 255));
    // The picture is its own mask, so the grey level of a pixel has to be read before its
    // transparency is overwritten. Black has level 0 and stays opaque; white has 255 and vanishes.
    p->SetMask(p);
    EXPECT_EQ(p->Pixel(0, 0).Alpha(), 0);
    EXPECT_EQ(p->Pixel(1, 0).Alpha(), 255);
}

TEST(Picture, MaskOfAnotherSizeIsStretched) {
    const auto p = Picture::Create(4, 4);
    // A new picture is already transparent, so without this fill the check at the end would pass
    // even if the mask did nothing.
    p->Graphics()->FillRect(0, 0, 4, 4);
    const auto white = Picture::Create(1, 1);
    white->SetPixel(0, 0, Color::RGB(255, 255, 255));
    p->ApplyMask(white);
    // The corner lies outside the mask's single pixel and is cleared only if the mask is stretched
    // over the whole picture.
    EXPECT_EQ(p->Pixel(3, 3).Alpha(), 255);
}

TEST(Picture, TransformMapsColoursAndKeepsTransparency) {
    const auto p = Picture::Create(1, 1);
    p->SetPixel(0, 0, Color::RGB(10, 20, 30, 100));
    std::array<std::uint8_t, 256> invert{};
    // The table maps v to 255 - v, so 10, 20, 30 become 245, 235, 225. Alpha 100 must not go
    // through it, or it would read 155.
    for (int i = 0; i < 256; ++i) invert[i] = static_cast<std::uint8_t>(255 - i);
    p->Transform(invert);
    const Color c = p->Pixel(0, 0);
    EXPECT_EQ(c.Alpha(), 100);
    EXPECT_NEAR(c.Red(), 245, 1);
    EXPECT_NEAR(c.Green(), 235, 1);
    EXPECT_NEAR(c.Blue(), 225, 1);
}

TEST(Picture, QImageRoundTripKeepsPixelsAndScale) {
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(QColor(10, 20, 30));
    // At a ratio of 2 the 6 x 4 pixels are 3 x 2 points, and pixel (5, 3) is the last one.
    image.setDevicePixelRatio(2.0);
    const auto p = Picture::FromQImage(image);
    EXPECT_EQ(p->Width(), 3);
    EXPECT_EQ(p->Height(), 2);
    EXPECT_EQ(p->Scale(), 2.0);
    EXPECT_EQ(p->Pixel(5, 3), Color::RGB(10, 20, 30));
    const QImage back = p->ToQImage();
    EXPECT_EQ(back.size(), QSize(6, 4));
    EXPECT_EQ(back.devicePixelRatio(), 2.0);
    EXPECT_EQ(QColor(back.pixel(0, 0)), QColor(10, 20, 30));
    EXPECT_THROW(Picture::FromQImage(QImage()), fw::InvalidArgumentException);
    // The copy is independent of later drawing.
    p->Graphics()->FillRect(0, 0, 3, 2);
    EXPECT_EQ(QColor(back.pixel(0, 0)), QColor(10, 20, 30));
}


// An opaque picture, painted in two colours.
PictureRef OpaquePicture(int width, int height, double scale = 1.0) {
    auto p = Picture::Create(width, height, scale);
    auto g = p->Graphics();
    g->SetForeColor(Color::RGB(30, 90, 200));
    // Filling the whole area first makes each pixel opaque, so the soft edges of the oval mix two
    // opaque colours and leave no transparency.
    g->FillRect(0, 0, width, height);
    g->SetForeColor(Color::RGB(250, 250, 10));
    g->FillOval(1, 1, width - 2, height - 2);
    return p;
}

TEST(Picture, IsKnownOpaqueUntilItsPixelsChange) {
    struct Case {
        const char* name;
        // Plain function pointers are enough because the lambdas in the table capture nothing.
        void (*change)(Picture&);
    };
    const Case cases[] = {
        {"a drawing", [](Picture& p) { p.Graphics()->FillRect(0, 0, 1, 1); }},
        {"a clear", [](Picture& p) { p.Graphics()->ClearRect(0, 0, 1, 1); }},
        {"a pixel set", [](Picture& p) { p.SetPixel(0, 0, Color::RGB(1, 2, 3)); }},
        {"a renewal", [](Picture& p) { p.Renew(); }},
        {"a renewal leaving the pixels", [](Picture& p) { p.Renew(Picture::RenewedPixels::Left); }},
        {"a mask", [](Picture& p) { p.ApplyMask(Picture::Create(p.Width(), p.Height())); }},
        {"a colour map", [](Picture& p) {
             std::array<std::uint8_t, 256> map{};
             p.Transform(map);
         }},
    };
    for (const Case& c : cases) {
        const PictureRef p = OpaquePicture(8, 6);
        // The pixels are opaque already, but the picture doesn't work that out by itself; the
        // caller has to declare it.
        EXPECT_FALSE(p->KnownOpaque()) << c.name;
        p->MarkOpaque();
        EXPECT_TRUE(p->KnownOpaque()) << c.name;
        // Reading it keeps what is known.
        (void)p->ToQImage();
        (void)p->Pixel(1, 1);
        // Here the picture is only the source. Drawing it into another one must not cost it the
        // mark.
        Picture::Create(8, 6)->Graphics()->DrawPicture(p, 0, 0);
        EXPECT_TRUE(p->KnownOpaque()) << c.name;
        c.change(*p);
        // The mark goes even where the change leaves the pixels opaque, as the one-point fill
        // does, so a lost mark doesn't mean that transparency was added.
        EXPECT_FALSE(p->KnownOpaque()) << c.name;
    }
}

// Drawn whole on whole pixels an opaque picture is copied, elsewhere blended:
// either way the target gets the pixels blending gives.
TEST(Picture, AKnownOpaquePictureDrawsAsItsBlendingWould) {
    struct Case {
        const char* name;
        double targetScale;
        void (*draw)(fw::Graphics& g, const PictureRef& p);
    };
    const Case cases[] = {
        {"on whole pixels", 1, [](fw::Graphics& g, const PictureRef& p) { g.DrawPicture(p, 3, 2); }},
        {"between pixels", 1, [](fw::Graphics& g, const PictureRef& p) { g.DrawPicture(p, 3.5, 2.25); }},
        {"stretched", 1, [](fw::Graphics& g, const PictureRef& p) { g.DrawPicture(p, 1, 1, 15, 9); }},
        {"part of it", 1,
         [](fw::Graphics& g, const PictureRef& p) { g.DrawPicture(p, 2, 2, 4, 3, 1, 1, 4, 3); }},
        {"cut by the clip", 1,
         [](fw::Graphics& g, const PictureRef& p) {
             // The clip runs from 4.5 to 9.5 across while the picture runs from 3 to 11, so it
             // cuts through the picture in the middle of a pixel.
             g.ClipToRect(4.5, 3, 5, 4);
             g.DrawPicture(p, 3, 2);
         }},
        {"inside the clip", 1,
         [](fw::Graphics& g, const PictureRef& p) {
             // This clip is as large as the target and cuts nothing off.
             g.ClipToRect(0, 0, 20, 14);
             g.DrawPicture(p, 3, 2);
         }},
        {"with a shadow", 1,
         [](fw::Graphics& g, const PictureRef& p) {
             g.SetShadow(2, 2, 3, Color::RGB(0, 0, 0, 100));
             g.DrawPicture(p, 3, 2);
         }},
        {"in a half-opaque layer", 1,
         [](fw::Graphics& g, const PictureRef& p) {
             g.BeginTransparencyLayer(0.5);
             // Inside the layer the picture is still opaque; the halving applies to the layer as a
             // whole.
             g.DrawPicture(p, 3, 2);
             g.EndTransparencyLayer();
         }},
        {"into a picture at twice the scale", 2, [](fw::Graphics& g, const PictureRef& p) { g.DrawPicture(p, 3, 2); }},
    };
    for (const Case& c : cases) {
        QImage drawn[2];
        // Both passes build source and target anew and differ only in the mark. Index 0 holds the
        // blended result and index 1 the one drawn from a marked source.
        for (const bool known : {false, true}) {
            const PictureRef source = OpaquePicture(8, 6);
            if (known) source->MarkOpaque();
            const PictureRef target = Picture::Create(20, 14, c.targetScale);
            auto g = target->Graphics();
            // The background is partly transparent, so wrongly copied or missed edge pixels would
            // differ from blended ones in colour or alpha.
            g->SetForeColor(Color::RGB(200, 20, 20, 120));
            g->FillRect(0, 0, 20, 14);
            c.draw(*g, source);
            drawn[known ? 1 : 0] = target->ToQImage();
        }
        EXPECT_TRUE(drawn[0] == drawn[1]) << c.name;
    }
}

}  // namespace
