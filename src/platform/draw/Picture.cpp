/*
 * Holds a picture's pixels in a store that its graphics share, and offers pixel access, masks,
 * colour tables and copies on top. Reads go through the store's Image() and direct changes through
 * MutableImage(); both end a running painter first, and the latter also withdraws the opaque mark.
 * Sides are kept in points while the pixel loops run over device pixels. Stored colours are
 * premultiplied, so code that works on plain colours converts them on the way in and out.
 */
#include "platform/draw/Picture.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Errors.h"
#include "platform/draw/Graphics.h"

namespace fw {

namespace {

// 72 dots per inch: text resolved against a picture has 1 point = 1 pixel
// at scale 1, like the reference device of the text engine.
constexpr int kDotsPerMeter72 = 2835;

void CheckSides(long long width, long long height) {
    if (width < 1 || height < 1 || width > Picture::kMaxSide || height > Picture::kMaxSide) {
        throw OutOfBoundsException(Picture::kSizeMessage);
    }
}

int PixelSide(int points, double scale) {
    // The limit is checked before the cast, which a huge product would overflow. 33 points at
    // scale 1.5 are 49.5 and round to 50; a product that rounds to 0 still gives one pixel.
    const double pixels = std::round(points * scale);
    if (pixels > 1.0e6) {
        throw OutOfMemoryException("A picture of " + std::to_string(points) + " points at this scale is too large");
    }
    return std::max(1, static_cast<int>(pixels));
}

QImage NewImage(int pixelWidth, int pixelHeight, double scale) {
    QImage image(pixelWidth, pixelHeight, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        throw OutOfMemoryException("Not enough memory for a picture of " + std::to_string(pixelWidth) + " x " +
                                   std::to_string(pixelHeight) + " pixels");
    }
    image.fill(Qt::transparent);
    image.setDotsPerMeterX(kDotsPerMeter72);
    image.setDotsPerMeterY(kDotsPerMeter72);
    image.setDevicePixelRatio(scale);
    return image;
}

// A mask pixel's grey level as if drawn over white: 0 opaque … 255 transparent.
int MaskLevel(QRgb premultiplied) {
    // Premultiplied colour plus the uncovered share of white is the colour over white: black with
    // alpha 128 gives 0 + 127 = 127, and a fully transparent pixel gives 255.
    const int a = qAlpha(premultiplied);
    const int white = 255 - a;  // the white showing through
    const int r = qRed(premultiplied) + white;
    const int g = qGreen(premultiplied) + white;
    const int b = qBlue(premultiplied) + white;
    return std::clamp(qGray(r, g, b), 0, 255);
}

}  // namespace

namespace detail {

PictureStore::~PictureStore() { EndPainting(); }

QPainter* PictureStore::BeginPainting() {
    opaque_ = false;
    if (!painter_) {
        painter_ = std::make_unique<QPainter>();
        // A failed begin drops the painter, so the next call tries afresh and Painting() stays
        // false. Callers have to expect a null result.
        if (!painter_->begin(&image_)) {
            painter_.reset();
            return nullptr;
        }
    }
    return painter_.get();
}

void PictureStore::EndPainting() {
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
}

}  // namespace detail

Picture::Picture(int width, int height, double scale) {
    CheckSides(width, height);
    if (!std::isfinite(scale) || scale <= 0.0) throw InvalidArgumentException("The picture's scale must be above 0");
    store_ = std::make_shared<detail::PictureStore>(
        NewImage(PixelSide(width, scale), PixelSide(height, scale), scale), scale);
    width_ = width;
    height_ = height;
}

// Checks nothing: the callers pass sides that were already validated. Taking the sides in points
// as given avoids deriving them again from rounded pixel counts.
Picture::Picture(std::shared_ptr<detail::PictureStore> store, int width, int height)
    : store_(std::move(store)), width_(width), height_(height) {}

Picture::~Picture() = default;

PictureRef Picture::FromQImage(const QImage& source) {
    if (source.isNull()) throw InvalidArgumentException("The image is empty");
    const double scale = source.devicePixelRatio() > 0 ? source.devicePixelRatio() : 1.0;
    // From pixels back to points: 201 pixels at ratio 2 are 100.5 and round to 101. The range
    // check runs on the wide type, before the casts to int below.
    const long long width = std::max(1LL, std::llround(source.width() / scale));
    const long long height = std::max(1LL, std::llround(source.height() / scale));
    CheckSides(width, height);
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) throw OutOfMemoryException("Not enough memory to convert the image");
    image.setDotsPerMeterX(kDotsPerMeter72);
    image.setDotsPerMeterY(kDotsPerMeter72);
    image.setDevicePixelRatio(scale);
    // An image already in this format, resolution and ratio still shares its buffer with the
    // source here; detaching gives the picture pixels of its own.
    if (image.constBits() == source.constBits()) image.detach();
    auto store = std::make_shared<detail::PictureStore>(std::move(image), scale);
    return PictureRef(new Picture(std::move(store), static_cast<int>(width), static_cast<int>(height)));
}

int Picture::PixelWidth() const { return store_->Image().width(); }
int Picture::PixelHeight() const { return store_->Image().height(); }

void Picture::SetHorizontalResolution(int dpi) {
    if (dpi >= 1) horizontalResolution_ = dpi;
}

void Picture::SetVerticalResolution(int dpi) {
    if (dpi >= 1) verticalResolution_ = dpi;
}

void Picture::Renew(RenewedPixels pixels) {
    if (pixels == RenewedPixels::Cleared) {
        store_->MutableImage().fill(Qt::transparent);
    } else {
        store_->MutableImage();  // no longer known opaque: its painter will paint it anew
    }
    graphics_.reset();
    horizontalResolution_ = 72;
    verticalResolution_ = 72;
}

std::shared_ptr<fw::Graphics> Picture::Graphics() {
    // The graphics receives the store and not the picture, so a picture holding its graphics
    // creates no ownership cycle.
    if (!graphics_) graphics_ = fw::Graphics::ForPicture(store_, width_, height_);
    return graphics_;
}

PictureRef Picture::CopyMask() const {
    const QImage& image = store_->Image();
    QImage mask = NewImage(image.width(), image.height(), store_->Scale());
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Alpha 255 becomes black and alpha 0 white. The grey pixel itself is opaque, so its
            // premultiplied and plain values are the same.
            const int level = 255 - qAlpha(in[x]);
            out[x] = qRgb(level, level, level);
        }
    }
    auto store = std::make_shared<detail::PictureStore>(std::move(mask), store_->Scale());
    return PictureRef(new Picture(std::move(store), width_, height_));
}

void Picture::ApplyMask(const PictureRef& mask) {
    if (!mask) throw NilObjectException("The mask is nil");
    QImage& image = store_->MutableImage();
    // If both are one picture, the first scanLine call below detaches the image being written, and
    // `levels` keeps the old pixels.
    QImage levels = mask->store_->Image();  // a shared copy: the mask may be this picture itself
    if (levels.size() != image.size()) {
        levels = levels.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    for (int y = 0; y < image.height(); ++y) {
        const auto* m = reinterpret_cast<const QRgb*>(levels.constScanLine(y));
        auto* px = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The mask replaces the old alpha and is not combined with it. A pixel that was fully
            // transparent has no colour left, so an opaque mask pixel turns it black.
            const int alpha = 255 - MaskLevel(m[x]);
            const QRgb plain = qUnpremultiply(px[x]);
            px[x] = qPremultiply(qRgba(qRed(plain), qGreen(plain), qBlue(plain), alpha));
        }
    }
}

void Picture::CheckPixel(int x, int y) const {
    const QImage& image = store_->Image();
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) {
        throw OutOfBoundsException("The pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                   ") lies outside the picture");
    }
}

Color Picture::Pixel(int x, int y) const {
    CheckPixel(x, y);
    const QRgb plain = qUnpremultiply(store_->Image().pixel(x, y));
    return Color::RGB(qRed(plain), qGreen(plain), qBlue(plain), 255 - qAlpha(plain));
}

void Picture::SetPixel(int x, int y, Color color) {
    CheckPixel(x, y);
    store_->MutableImage().setPixel(
        x, y, qPremultiply(qRgba(color.Red(), color.Green(), color.Blue(), 255 - color.Alpha())));
}

void Picture::Transform(const std::array<std::uint8_t, 256>& map) { Transform(map, map, map); }

void Picture::Transform(const std::array<std::uint8_t, 256>& red, const std::array<std::uint8_t, 256>& green,
                        const std::array<std::uint8_t, 256>& blue) {
    QImage& image = store_->MutableImage();
    for (int y = 0; y < image.height(); ++y) {
        auto* px = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The tables are indexed by plain colour: a stored red of 100 at alpha 128 is looked
            // up as 199. A fully transparent pixel stays 0 whatever the tables hold, because
            // premultiplying by alpha 0 clears it.
            const QRgb plain = qUnpremultiply(px[x]);
            px[x] = qPremultiply(qRgba(red[qRed(plain)], green[qGreen(plain)], blue[qBlue(plain)], qAlpha(plain)));
        }
    }
}

// The resolution is copied by hand, as the constructor starts at 72 dpi. The opaque mark and the
// graphics are not carried over.
PictureRef Picture::Clone() const {
    QImage copy = store_->Image().copy();
    auto store = std::make_shared<detail::PictureStore>(std::move(copy), store_->Scale());
    PictureRef clone(new Picture(std::move(store), width_, height_));
    clone->horizontalResolution_ = horizontalResolution_;
    clone->verticalResolution_ = verticalResolution_;
    return clone;
}

QImage Picture::ToQImage() const { return store_->Image().copy(); }

}  // namespace fw
