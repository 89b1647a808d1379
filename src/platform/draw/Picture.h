#pragma once
// The framework's off-screen picture, over a QImage.
//
// A picture is a transparent ARGB32 premultiplied image made at a backing
// scale (device pixels per point): Picture(100, 50, 2.0) has 200 × 100
// pixels, Width() 100 and Height() 50, and its Graphics() draws in points.
// Pictures are shared objects (std::shared_ptr, PictureRef) compared by
// identity, like every fw::Object.
//
// Sides are 1 … 32767 points; any other size fails with
// fw::OutOfBoundsException "Width/Height needs to be in the range 1-32767".
//
// Resolution: HorizontalResolution and VerticalResolution (dots per inch,
// 72 at first) decide the size at which the short forms of
// Graphics::DrawPicture draw the picture: Width × 72 / HorizontalResolution
// by Height × 72 / VerticalResolution. A picture rendered in device pixels
// at backing scale 2 (Picture(200, 100) of 200 × 100 pixels) is given 144 dpi
// so that it draws 100 × 50 points, one pixel per device pixel.
//
// Masks: a mask is an opaque grey picture in which grey level 0 (black) means
// opaque and 255 (white) fully transparent. CopyMask reads the alpha channel
// into a new mask; ApplyMask writes a mask back into the alpha channel
// (colours of partly transparent mask pixels count as drawn over white, a
// mask of another size is stretched to fit). Unlike the framework's live
// Mask property, Mask() returns such a copy: drawing into it changes the
// picture only once it is applied with ApplyMask / SetMask.
//
// Pixels: Pixel and SetPixel address device pixels (0 … PixelWidth − 1) and
// read and write colours unpremultiplied, in the framework's encoding
// (transparency byte 0 opaque). Out-of-range coordinates fail with
// fw::OutOfBoundsException.
//
// Every picture is a mutable bitmap with an alpha channel: Type() is 1 and
// HasAlphaChannel() is true.

#include <QImage>
#include <QPainter>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Color.h"
#include "platform/core/Variant.h"
#include "platform/draw/PictureFwd.h"

namespace fw {

class Graphics;

namespace detail {

// The pixels of a picture and the painter that draws into them, shared by
// the picture and by every graphics drawing into it (a graphics may outlive
// its picture). The painter is begun on the first drawing call and ended
// whenever the pixels are read or changed directly, so a picture is never
// read while a painter writes to it.
class PictureStore {
public:
    PictureStore(QImage image, double scale) : image_(std::move(image)), scale_(scale) {}
    ~PictureStore();
    PictureStore(const PictureStore&) = delete;
    PictureStore& operator=(const PictureStore&) = delete;

    // The painter for a drawing (begun on the first); a drawing takes back
    // what MarkOpaque said.
    QPainter* BeginPainting();
    void EndPainting();
    bool Painting() const { return painter_ != nullptr; }
    // Every pixel opaque, as the one who painted them all says, until the
    // pixels are drawn into or changed again.
    void MarkOpaque() {
        EndPainting();
        opaque_ = true;
    }
    bool KnownOpaque() const { return opaque_ && !painter_; }

    // The pixels, with any drawing in progress finished.
    const QImage& Image() {
        EndPainting();
        return image_;
    }
    QImage& MutableImage() {
        EndPainting();
        opaque_ = false;
        return image_;
    }
    double Scale() const { return scale_; }

private:
    QImage image_;
    double scale_ = 1.0;
    std::unique_ptr<QPainter> painter_;
    bool opaque_ = false;
};

}  // namespace detail

class Picture final : public Object {
public:
    static constexpr int kMaxSide = 32767;
    static constexpr const char* kSizeMessage = "Width/Height needs to be in the range 1-32767";

    // A transparent picture of width × height points at `scale` device pixels
    // per point (finite and above 0, else fw::InvalidArgumentException). The
    // pixel size is each side times the scale, rounded, at least 1.
    Picture(int width, int height, double scale = 1.0);
    static PictureRef Create(int width, int height, double scale = 1.0) {
        return std::make_shared<Picture>(width, height, scale);
    }
    // A picture holding a copy of `image` at the image's device pixel ratio.
    // A null image fails with fw::InvalidArgumentException, a side beyond
    // 32767 points with the size failure.
    static PictureRef FromQImage(const QImage& image);
    ~Picture() override;

    std::string ClassName() const override { return "Picture"; }

    int Width() const { return width_; }
    int Height() const { return height_; }
    double Scale() const { return store_->Scale(); }
    int PixelWidth() const;
    int PixelHeight() const;
    int Type() const { return 1; }
    bool HasAlphaChannel() const { return true; }

    int HorizontalResolution() const { return horizontalResolution_; }
    int VerticalResolution() const { return verticalResolution_; }
    // Values below 1 are ignored.
    void SetHorizontalResolution(int dpi);
    void SetVerticalResolution(int dpi);
    // The size the short forms of DrawPicture give the picture.
    double DrawWidth() const { return width_ * 72.0 / horizontalResolution_; }
    double DrawHeight() const { return height_ * 72.0 / verticalResolution_; }

    // The graphics that draws into this picture; every call returns the same
    // object, so its settings persist between calls.
    std::shared_ptr<fw::Graphics> Graphics();
    // What a renewal does with the pixels: makes every one transparent, or
    // leaves them as they are, for a caller that paints every pixel over.
    enum class RenewedPixels { Cleared, Left };
    // The picture as a new one of its size: every pixel transparent (unless
    // `pixels` leaves them), 72 dpi, and Graphics() a new graphics with a new
    // picture's settings; the pixels' memory is kept (a graphics handed out
    // before still draws into them).
    void Renew(RenewedPixels pixels = RenewedPixels::Cleared);

    // Says that every pixel is opaque now (the caller painted them all in
    // opaque colours and nothing transparent over them); drawing into the
    // picture or changing its pixels afterwards takes it back, and so does
    // Renew. Drawn on whole pixels at its own size, with no shadow, layer
    // opacity or clip cutting it, a picture known opaque is copied into the
    // target instead of blended over it: the same pixels, at less cost.
    void MarkOpaque() { store_->MarkOpaque(); }
    bool KnownOpaque() const { return store_->KnownOpaque(); }

    PictureRef CopyMask() const;
    PictureRef Mask() const { return CopyMask(); }
    // A null mask fails with fw::NilObjectException.
    void ApplyMask(const PictureRef& mask);
    void SetMask(const PictureRef& mask) { ApplyMask(mask); }

    Color Pixel(int x, int y) const;
    void SetPixel(int x, int y, Color color);
    // Maps red, green and blue of every pixel through the table (the
    // framework's RGBSurface.Transform); transparency is kept.
    void Transform(const std::array<std::uint8_t, 256>& map);
    void Transform(const std::array<std::uint8_t, 256>& red, const std::array<std::uint8_t, 256>& green,
                   const std::array<std::uint8_t, 256>& blue);

    // A new picture with the same pixels, size, scale and resolution.
    PictureRef Clone() const;

    // A copy of the pixels (ARGB32 premultiplied, device pixel ratio = Scale()).
    QImage ToQImage() const;
    // The pixels themselves for drawing, valid until the picture changes.
    const QImage& Image() const { return store_->Image(); }

private:
    friend class Graphics;

    Picture(std::shared_ptr<detail::PictureStore> store, int width, int height);
    void CheckPixel(int x, int y) const;

    std::shared_ptr<detail::PictureStore> store_;
    std::shared_ptr<fw::Graphics> graphics_;
    int width_ = 1;
    int height_ = 1;
    int horizontalResolution_ = 72;
    int verticalResolution_ = 72;
};

}  // namespace fw
