/*
 * Turns drawing calls in user units into QPainter work, and can log each call with the settings in
 * force. A root graphics and the sub-graphics made by Clip share one GraphicsSurface, which
 * chooses the target: the innermost open transparency layer, else an external painter, else a
 * picture's pixels, else nothing (recording only). A drawing method notes its call with Record and
 * then hands a lambda to Paint, which sets up the transform, hints, clip and shadow and puts the
 * painter's settings back afterwards. Points go from user units through UserToSurface to surface
 * units, where clips and shadows are kept, and from there through TargetTransform to the painter.
 * Text is measured and drawn from layouts kept by the thread's TextLayoutCache.
 */
#include "platform/draw/Graphics.h"

#include <QPaintDevice>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/core/Errors.h"
#include "platform/draw/Picture.h"
#include "platform/draw/SystemColors.h"
#include "platform/draw/TextLayouts.h"
#include "platform/core/Text.h"

namespace fw {

namespace {

// Temporary images (layers, shadows) stay within this many pixels a side;
// beyond it they are made at a lower resolution.
constexpr double kMaxTempSide = 8192.0;

// Text is laid out with fonts kTextScale times larger than drawn, sized in
// whole pixels: Qt rounds font pixel sizes to integers, so this keeps sizes
// exact to 1/16 point (12.5 stays 12.5) and layouts independent of any
// device's dpi. Every length of the layout is divided by kTextScale, and
// drawing scales the painter by 1 / kTextScale.
constexpr double kTextScale = 16.0;

// The length that a unit step along x has after the transform, so a rotation does not change it: a
// quarter turn with a scale of 2 still gives 2.
double TransformScaleX(const QTransform& t) { return std::hypot(t.m11(), t.m12()); }
double TransformScaleY(const QTransform& t) { return std::hypot(t.m21(), t.m22()); }

// The rectangle grown to whole device pixels at `scale`.
QRectF AlignToPixels(const QRectF& r, double scale) {
    // Each side moves outwards, so no part of the rectangle is lost. At scale 2 a span from 0.3 to
    // 10.3 becomes 0 to 10.5, that is device pixels 0 to 21.
    const double left = std::floor(r.left() * scale) / scale;
    const double top = std::floor(r.top() * scale) / scale;
    const double right = std::ceil(r.right() * scale) / scale;
    const double bottom = std::ceil(r.bottom() * scale) / scale;
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// A transparent image covering `area` (surface units) at `scale` device
// pixels per unit, at most kMaxTempSide pixels a side.
QImage TempImage(const QRectF& area, double scale) {
    // An empty, infinite or NaN area still gives a usable image of one pixel, so a caller can open
    // a painter on it without a check of its own.
    const double side = std::max(area.width(), area.height()) * scale;
    if (!std::isfinite(side) || side <= 0) {
        QImage empty(1, 1, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        return empty;
    }
    // An area 5000 units wide at scale 2 would need 10000 pixels; the scale drops to 1.6384 and
    // the image is 8192 pixels wide. The lowered scale goes into the device pixel ratio below, so
    // whoever paints on the image still works in surface units.
    if (side > kMaxTempSide) scale *= kMaxTempSide / side;
    // The small amount taken off keeps a rounding error in the product from adding a column:
    // 100.0000000001 pixels stay 100, not 101.
    const int w = std::max(1, static_cast<int>(std::ceil(area.width() * scale - 1e-9)));
    const int h = std::max(1, static_cast<int>(std::ceil(area.height() * scale - 1e-9)));
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // Qt answers a failed allocation with a null image instead of throwing, and a painter could
    // not draw on that.
    if (image.isNull()) throw OutOfMemoryException("Not enough memory for a drawing layer");
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    return image;
}

// Running-sum box blur of one row or column of `values` (stride apart),
// radius r, with transparent surroundings.
void BoxBlur(std::vector<float>& values, std::vector<float>& scratch, int count, int stride, int offset, int r) {
    if (r <= 0) return;
    // The divisor stays 2r + 1 at the ends too, where part of the window lies outside and counts
    // as zero, so the values fade out towards the borders.
    const float norm = 1.0f / static_cast<float>(2 * r + 1);
    float sum = 0.0f;
    // The window for position 0 reaches from -r to r; only 0 to r exist. Each later step adds the
    // value entering on the right and takes off the one leaving on the left, so the cost does not
    // grow with r. With r = 1 the values 0, 3, 0 become 1, 1, 1.
    for (int i = 0; i <= std::min(r, count - 1); ++i) sum += values[offset + i * stride];
    for (int i = 0; i < count; ++i) {
        scratch[i] = sum * norm;
        const int add = i + r + 1;
        const int sub = i - r;
        if (add < count) sum += values[offset + add * stride];
        if (sub >= 0) sum -= values[offset + sub * stride];
    }
    // The results wait in `scratch` until here because the loop above still subtracts original
    // values after their positions have been passed; writing in place would subtract blurred ones.
    for (int i = 0; i < count; ++i) values[offset + i * stride] = scratch[i];
}

// Three box blurs approximating a Gaussian of standard deviation sigma.
void GaussianBlur(std::vector<float>& alpha, int width, int height, double sigma) {
    // Written as a negation so that a NaN sigma returns here too, along with one too small to
    // show.
    if (!(sigma >= 0.25)) return;
    sigma = std::min(sigma, 2000.0);
    // Box sizes for three passes (the usual "boxes for Gauss" choice).
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    // A box needs an odd size to have a centre pixel, so `lower` and `upper` are neighbouring odd
    // numbers around the ideal size.
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    // How many of the three passes take the smaller box. For sigma 2 the ideal is about 4.12, so
    // the sizes are 3 and 5 and m is round(1.5) = 2: two passes with radius 1 and one with radius
    // 2.
    const double m =
        std::round((12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0));
    // One buffer serves rows and columns alike, so it must hold the longer of the two.
    std::vector<float> scratch(static_cast<std::size_t>(std::max(width, height)));
    for (int pass = 0; pass < 3; ++pass) {
        const int size = pass < m ? lower : upper;
        const int r = (size - 1) / 2;
        for (int y = 0; y < height; ++y) BoxBlur(alpha, scratch, width, 1, y * width, r);
        for (int x = 0; x < width; ++x) BoxBlur(alpha, scratch, height, width, x, r);
    }
}

// The shadow of `source`: its alpha channel blurred over `blurPixels`
// and tinted with `color`.
QImage MakeShadow(const QImage& source, double blurPixels, Color color) {
    // The pixels are read as QRgb, so `source` must have a 32-bit format, as the images from
    // TempImage have. The result has the size of the source: a blur that reaches past the edge is
    // cut off, and the caller leaves the room for it.
    const int w = source.width();
    const int h = source.height();
    std::vector<float> alpha(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < w; ++x) alpha[static_cast<std::size_t>(y) * w + x] = qAlpha(line[x]) / 255.0f;
    }
    GaussianBlur(alpha, w, h, blurPixels / 2.0);
    // Color's alpha counts transparency: 0 is opaque and gives 1.0 here, 255 is invisible and
    // gives 0.
    const float opacity = (255 - color.Alpha()) / 255.0f;
    QImage shadow(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float covered = alpha[static_cast<std::size_t>(y) * w + x] * opacity;
            const int a = std::clamp(static_cast<int>(std::lround(covered * 255.0f)), 0, 255);
            // The image format holds colours already multiplied by their alpha, so the tint has to
            // be premultiplied before it is stored.
            line[x] = qPremultiply(qRgba(color.Red(), color.Green(), color.Blue(), a));
        }
    }
    shadow.setDevicePixelRatio(source.devicePixelRatio());
    return shadow;
}

// A shadow setting. The offsets and the blur are in surface units, so ScaleBy and the graphics'
// own scale factors do not change them; PaintWithShadow adds the offsets after the drawing has
// been transformed.
struct Shadow {
    bool active = false;
    double dx = 0.0;
    double dy = 0.0;
    double blur = 0.0;
    Color color;
};

// U+2028 is not listed because it is already the separator that QTextLayout breaks at;
// PrepareLines passes it through unchanged.
bool IsLineBreak(QChar c) { return c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator; }

// Line breaks of every kind become QTextLayout's line separator; `origin`
// maps each unit of the result to its unit in the source ("\r\n" counts as
// one break at the position of the "\r").
QString PrepareLines(const QString& text, std::vector<qsizetype>* origin = nullptr) {
    // A text without breaks is its own result (shared, not copied).
    if (origin == nullptr && std::none_of(text.begin(), text.end(), IsLineBreak)) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (origin != nullptr) origin->push_back(i);
        if (c == u'\r') {
            out.append(QChar::LineSeparator);
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else if (IsLineBreak(c)) {
            out.append(QChar::LineSeparator);
        } else {
            out.append(c);
        }
    }
    // The closing entry lets the end of the last line be looked up like any other position. For
    // "a", CR, LF, "b" the result has three units and `origin` holds 0, 1, 3, 4.
    if (origin != nullptr) origin->push_back(text.size());
    return out;
}

// Line breaks become spaces: text for one line.
QString OneLine(const QString& text) {
    // CR LF becomes a single space, since PrepareLines has already made one separator of it.
    QString out = PrepareLines(text);
    out.replace(QChar::LineSeparator, u' ');
    return out;
}

// Writes the shortest digits that read back as the same double, whatever the locale: 12.5 gives
// "12.5" and 3.0 gives "3". The buffer is longer than any such text.
void AppendNumber(std::string& out, double value) {
    if (value == 0.0) value = 0.0;  // no "-0"
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

}  // namespace

namespace detail {

// What SaveState keeps and RestoreState brings back. The colour, pen sizes, text settings and
// scale factors are members of Graphics itself, so a restore leaves them as they are.
struct GraphicsState {
    QTransform ctm;               // TranslateBy / ScaleBy, applied after ScaleX/ScaleY
    // Unset means not clipped, which differs from an empty rectangle, which hides everything.
    // Being in surface units, a clip stays where it is when TranslateBy or ScaleBy changes the
    // transform later.
    std::optional<QRectF> clip;   // in surface units
    bool interpolation = true;
    Shadow shadow;
};

// What the graphics of one tree (a root and its sub-graphics) draw into:
// an external painter, a picture's pixels, or nothing (recording only),
// with the stack of open transparency layers on top.
class GraphicsSurface {
public:
    // An open transparency layer. Its opacity, clip and shadow are those given when it was opened
    // and are applied when it is composited. `painter` stands after `image` so that it is
    // destroyed first: a QPainter must not outlive the image it paints on.
    struct Layer {
        QImage image;
        std::unique_ptr<QPainter> painter;
        QRectF area;  // surface units
        double opacity = 1.0;
        std::optional<QRectF> clip;
        Shadow shadow;
    };

    // The painter is borrowed and must not be null. Its world transform is read once, here; every
    // later drawing starts from that copy, so a change made to the painter's transform afterwards
    // has no effect on this surface.
    GraphicsSurface(QPainter* painter, double width, double height)
        : painter_(painter), rootTransform_(painter->worldTransform()), width_(width), height_(height) {}
    GraphicsSurface(std::shared_ptr<PictureStore> store, double width, double height)
        : store_(std::move(store)), width_(width), height_(height) {}
    GraphicsSurface(double width, double height) : width_(width), height_(height) {}

    // A destructor must not let an exception out, so a failure ends the loop and the layers still
    // open are dropped without being drawn.
    ~GraphicsSurface() {
        // Layers left open are composited, so their drawing is not lost.
        try {
            while (!layers_.empty()) CompositeTopLayer();
        } catch (...) {
        }
    }

    GraphicsSurface(const GraphicsSurface&) = delete;
    GraphicsSurface& operator=(const GraphicsSurface&) = delete;

    bool Draws() const { return painter_ != nullptr || store_ != nullptr; }

    // The painter drawing now goes to; null when recording only.
    QPainter* Target() {
        // The innermost layer comes first, so that drawing collects there until it is composited.
        // In a recording-only surface a layer has no painter and this gives null as well.
        if (!layers_.empty()) return layers_.back()->painter.get();
        if (painter_ != nullptr) return painter_;
        if (store_) return store_->BeginPainting();
        return nullptr;
    }

    // Surface units to the target painter's world coordinates.
    QTransform TargetTransform() const {
        // The top left corner of a layer's area is the origin of its image: with an area starting
        // at x = 10, surface x 10 lands on image x 0. The scale needs no part in this, since the
        // image carries it as its device pixel ratio.
        if (!layers_.empty()) {
            const QRectF& area = layers_.back()->area;
            return QTransform::fromTranslate(-area.left(), -area.top());
        }
        return rootTransform_;
    }

    // Whether erasing to transparent leaves something meaningful: true on a layer, a picture, an
    // image or a pixmap, false on other devices, where ClearRect then does no more than record its
    // call.
    bool ClearIsReal() const {
        if (!layers_.empty() || store_) return true;
        if (painter_ == nullptr || painter_->device() == nullptr) return false;
        const int type = painter_->device()->devType();
        return type == QInternal::Image || type == QInternal::Pixmap;
    }

    // Device pixels per surface unit.
    double DeviceScale() const {
        // Open layers are not asked, so nested layers are all made for the resolution of the final
        // target. For an external painter the larger axis counts: a scale of 2 on a device with
        // pixel ratio 2 gives 4. A transform that flattens everything counts as 1, to keep the
        // result usable as a divisor.
        if (store_) return store_->Scale();
        if (painter_ != nullptr && painter_->device() != nullptr) {
            const double transformScale = std::max(TransformScaleX(rootTransform_), TransformScaleY(rootTransform_));
            return painter_->device()->devicePixelRatio() * (transformScale > 0 ? transformScale : 1.0);
        }
        return 1.0;
    }

    QRectF Bounds() const { return QRectF(0, 0, width_, height_); }
    const PictureStore* Store() const { return store_.get(); }
    // Numbers the graphics of one tree in the order they are made; the root is built first and
    // gets 0.
    int NewId() { return nextId_++; }

    // Opens a layer that takes all drawing until CompositeTopLayer. The area is cut to the surface
    // and grown to whole device pixels, so the image can later be laid down without shifting its
    // pixels by a fraction.
    void PushLayer(QRectF area, double opacity, std::optional<QRectF> clip, Shadow shadow) {
        auto layer = std::make_unique<Layer>();
        layer->opacity = std::clamp(opacity, 0.0, 1.0);
        layer->clip = std::move(clip);
        layer->shadow = shadow;
        // A recording-only surface gets a layer without an image or painter, so that the Begin and
        // End calls still pair up.
        if (Draws()) {
            const double scale = DeviceScale();
            area = AlignToPixels(area.intersected(Bounds()), scale);
            layer->area = area;
            layer->image = TempImage(area, scale);
            layer->painter = std::make_unique<QPainter>(&layer->image);
        }
        layers_.push_back(std::move(layer));
    }

    bool HasLayers() const { return !layers_.empty(); }
    void CompositeTopLayer();

    std::shared_ptr<GraphicsLog> log;

private:
    QPainter* painter_ = nullptr;
    std::shared_ptr<PictureStore> store_;
    // Stays the identity for a picture or a recording, where surface units are the painter's own.
    QTransform rootTransform_;
    double width_ = 0.0;
    double height_ = 0.0;
    int nextId_ = 0;
    // Layers are held by pointer because each painter refers to the image beside it; that image
    // must not move when the vector grows.
    std::vector<std::unique_ptr<Layer>> layers_;
};

}  // namespace detail

namespace {

using detail::GraphicsSurface;

// Narrows the painter's clip, keeping whatever clip it already has. The rectangle is in surface
// units, so the world transform is changed for it and left changed: the caller has to set its own
// transform afterwards, and to have saved the painter before.
void ApplyClip(QPainter& painter, const QTransform& toTarget, const std::optional<QRectF>& clip) {
    if (!clip) return;
    painter.setWorldTransform(toTarget);
    // Clips that do not overlap leave a rectangle without size, which is passed on as an explicit
    // zero-sized one, so that nothing is drawn instead of everything.
    painter.setClipRect(clip->isValid() ? *clip : QRectF(clip->topLeft(), QSizeF(0, 0)), Qt::IntersectClip);
}

// Draws through a temporary image: `draw` paints in surface units onto the
// image (it is handed the painter and the transform from surface units to
// the image); then the image's shadow and the image itself are composited
// onto `target`, clipped to `clip`.
void PaintWithShadow(GraphicsSurface& surface, QPainter& target, const QTransform& toTarget,
                     const std::optional<QRectF>& clip, const Shadow& shadow,
                     const std::function<void(QPainter&, const QTransform&)>& draw) {
    // The drawing goes to an image first because its shadow depends on the alpha of the whole
    // drawing, which is known only once it is finished.
    const double scale = surface.DeviceScale();
    QRectF area = surface.Bounds();
    if (clip) {
        // A shape outside the clip can still throw its shadow into it, so the image reaches beyond
        // the clip by the blur's spread and the offset. A blur of 4 with offsets of 2 and 2 gives
        // a margin of 16 units.
        const double margin = 3.0 * shadow.blur + std::abs(shadow.dx) + std::abs(shadow.dy);
        area = area.intersected(clip->adjusted(-margin, -margin, margin, margin));
    }
    area = AlignToPixels(area, scale);
    if (area.isEmpty()) return;
    QImage image = TempImage(area, scale);
    {
        // The inner block ends the painter before MakeShadow reads the pixels.
        QPainter painter(&image);
        draw(painter, QTransform::fromTranslate(-area.left(), -area.top()));
    }
    // The blur is converted with the image's own ratio rather than `scale`, because TempImage may
    // have lowered the resolution of a large area.
    const QImage shadowImage = MakeShadow(image, shadow.blur * image.devicePixelRatio(), shadow.color);
    target.save();
    ApplyClip(target, toTarget, clip);
    target.setWorldTransform(toTarget);
    target.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The shadow goes down first, so the drawing covers it. Both are placed in surface units, and
    // a lowered resolution is stretched back to `area`.
    target.drawImage(QRectF(area.topLeft() + QPointF(shadow.dx, shadow.dy), area.size()), shadowImage);
    target.drawImage(area, image);
    target.restore();
}

}  // namespace

// Takes the top layer off the stack before asking for the target, so that Target and
// TargetTransform answer for what lies beneath it. There must be at least one layer. The layer's
// painter is ended before its image is read; a layer without a painter just disappears.
void detail::GraphicsSurface::CompositeTopLayer() {
    std::unique_ptr<Layer> layer = std::move(layers_.back());
    layers_.pop_back();
    if (!layer->painter) return;
    layer->painter->end();
    QPainter* target = Target();
    if (target == nullptr) return;
    const QTransform toTarget = TargetTransform();
    const QRectF area = layer->area;
    const double opacity = layer->opacity;
    const QImage& image = layer->image;
    // With a shadow the opacity is applied inside the temporary image, so the shadow, which is
    // made from that image's alpha, grows fainter together with the layer.
    if (layer->shadow.active) {
        PaintWithShadow(*this, *target, toTarget, layer->clip, layer->shadow,
                        [&](QPainter& painter, const QTransform& surfaceToImage) {
                            painter.setWorldTransform(surfaceToImage);
                            painter.setOpacity(opacity);
                            painter.drawImage(area, image);
                        });
        return;
    }
    target->save();
    ApplyClip(*target, toTarget, layer->clip);
    target->setWorldTransform(toTarget);
    target->setOpacity(opacity);
    target->drawImage(area, image);
    target->restore();
}

// ---- Construction -----------------------------------------------------------

namespace {

// Checks the painter before the GraphicsSurface constructor reads its transform. A separate
// function, so that the check can run within the constructor's delegation below.
std::shared_ptr<GraphicsSurface> PainterSurface(QPainter* painter, double width, double height) {
    if (painter == nullptr) throw NilObjectException("The painter is nil");
    if (!painter->isActive()) throw InvalidArgumentException("The painter is not active");
    return std::make_shared<GraphicsSurface>(painter, width, height);
}

}  // namespace

// The painter stays the caller's and must remain active until the last graphics of the tree is
// gone, since the surface's destructor may still composite open layers onto it.
Graphics::Graphics(QPainter* painter, double width, double height)
    : Graphics(PainterSurface(painter, width, height), width, height) {}

Graphics::Graphics(const PictureRef& picture, std::shared_ptr<GraphicsLog> log, double width, double height)
    : Graphics(SurfaceFor(picture, std::move(log), width, height), width, height) {}

// Used for a root and for each new sub-graphics, which share the surface. The id is taken from
// surface_, so surface_ has to be declared before id_ in the class: members are initialised in the
// order of declaration.
Graphics::Graphics(std::shared_ptr<GraphicsSurface> surface, double width, double height)
    : surface_(std::move(surface)),
      id_(surface_->NewId()),
      width_(width),
      height_(height),
      state_(std::make_unique<detail::GraphicsState>()) {}

Graphics::~Graphics() = default;

std::shared_ptr<Graphics> Graphics::ForPicture(std::shared_ptr<detail::PictureStore> store, double width,
                                               double height) {
    return std::shared_ptr<Graphics>(
        new Graphics(std::make_shared<GraphicsSurface>(std::move(store), width, height), width, height));
}

// Without a picture the surface only records; without a log it only draws. The picture's store is
// shared, so its pixels live as long as a graphics that draws into them.
std::shared_ptr<GraphicsSurface> Graphics::SurfaceFor(const PictureRef& picture, std::shared_ptr<GraphicsLog> log,
                                                      double width, double height) {
    auto surface = picture ? std::make_shared<GraphicsSurface>(picture->store_, width, height)
                           : std::make_shared<GraphicsSurface>(width, height);
    surface->log = std::move(log);
    return surface;
}

// ---- Settings ---------------------------------------------------------------

void Graphics::SetPenWidth(double width) { penWidth_ = std::max(0.0, width); }
// Negative sizes and NaN become 0, and a pen with a zero side makes the outline methods (DrawRect,
// DrawOval, DrawLine and the like) draw nothing.
void Graphics::SetPenHeight(double height) { penHeight_ = std::max(0.0, height); }

namespace {

// Sets a text setting; true when it changed (the layout font with it).
template <class T>
bool Change(T& setting, const T& value) {
    if (setting == value) return false;
    setting = value;
    return true;
}

}  // namespace

// Setting the font it already has keeps the layout font, so code that sets all its text settings
// before each drawing does not pay for a new lookup.
void Graphics::SetTextFont(std::string_view font) {
    if (textFont_ != font) {
        textFont_.assign(font);
        InvalidateFont();
    }
}
void Graphics::SetTextSize(double size) {
    if (Change(textSize_, size)) InvalidateFont();
}
void Graphics::SetTextUnit(fw::TextUnit unit) {
    if (Change(textUnit_, unit)) InvalidateFont();
}
void Graphics::SetBold(bool on) {
    if (Change(bold_, on)) InvalidateFont();
}
void Graphics::SetItalic(bool on) {
    if (Change(italic_, on)) InvalidateFont();
}
void Graphics::SetUnderline(bool on) {
    if (Change(underline_, on)) InvalidateFont();
}
void Graphics::SetCharacterSpacing(int spacing) {
    if (Change(characterSpacing_, spacing)) InvalidateFont();
}

// CurrentLayoutFont makes the layout font again when it is next needed, so several settings
// changed in a row cost one lookup. Any code that changes a text setting must call this or replace
// layoutFont_ itself.
void Graphics::InvalidateFont() { layoutFont_.reset(); }

// Part of the saved state, unlike the anti-aliasing setting: RestoreState brings back the earlier
// value.
bool Graphics::Interpolation() const { return state_->interpolation; }
void Graphics::SetInterpolation(bool on) { state_->interpolation = on; }

// Device pixels per user unit along x, counting the scale factors, ScaleBy, the parents'
// transforms and the resolution of the target.
double Graphics::DeviceScaleX() const { return TransformScaleX(UserToSurface()) * surface_->DeviceScale(); }
double Graphics::DeviceScaleY() const { return TransformScaleY(UserToSurface()) * surface_->DeviceScale(); }

// QTransform products apply from left to right: the scale factors first, then TranslateBy and
// ScaleBy, then the place of this graphics within its surface. With scaleX_ 2, a translation by 10
// and a base offset of 5, x = 3 goes to 6, 16 and 21.
QTransform Graphics::UserToSurface() const {
    return QTransform::fromScale(scaleX_, scaleY_) * state_->ctm * base_;
}

// ---- Recording --------------------------------------------------------------

void Graphics::Record(const char* name, std::initializer_list<double> numbers, std::string_view text,
                      int child) const {
    // Tested here as well as in the overload below, so that a graphics without a log does not
    // allocate the vector.
    if (!surface_->log) return;
    Record(name, std::vector<double>(numbers), text, child);
}

// Stores the call together with the settings at this moment, since they may change before the log
// is read. `graphics` says which graphics of the tree was called, and `child` carries the id of
// the one that Clip hands out.
void Graphics::Record(const char* name, std::vector<double> numbers, std::string_view text, int child) const {
    if (!surface_->log) return;
    GraphicsCall call;
    call.graphics = id_;
    call.name = name;
    call.numbers = std::move(numbers);
    call.text = std::string(text);
    call.child = child;
    call.foreColor = foreColor_;
    call.penWidth = penWidth_;
    call.penHeight = penHeight_;
    call.antiAlias = antiAlias_;
    call.textFont = textFont_;
    call.textSize = textSize_;
    call.bold = bold_;
    call.italic = italic_;
    call.underline = underline_;
    call.scaleX = scaleX_;
    call.scaleY = scaleY_;
    surface_->log->calls.push_back(std::move(call));
}

// Gives the name, the numbers and a text in quotes, such as: DrawString 10 20 0 0 "Hello". The
// text is not escaped, and an empty one is left out together with its quotes.
std::string GraphicsCall::ToString() const {
    std::string out = name;
    for (const double n : numbers) {
        out += ' ';
        AppendNumber(out, n);
    }
    if (!text.empty()) {
        out += " \"";
        out += text;
        out += '"';
    }
    return out;
}

std::string GraphicsCall::ToStringWithColor() const { return ToString() + " " + foreColor.ToString(); }

// ---- Painting ---------------------------------------------------------------

namespace {

// The render hints a drawing sets.
constexpr QPainter::RenderHints kDrawingHints =
    QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing;

// Gives the painter `wanted` of the drawing hints, changing those that
// differ only (each change makes the paint engine work its state out anew).
void SetDrawingHints(QPainter& painter, QPainter::RenderHints wanted) {
    // Only the three drawing hints are looked at, so other hints set on the painter stay. If the
    // painter has anti-aliasing and text anti-aliasing on and smooth pictures and text
    // anti-aliasing are wanted, one call turns the first off and one turns smoothing on.
    const QPainter::RenderHints now = painter.renderHints() & kDrawingHints;
    wanted &= kDrawingHints;
    if (const QPainter::RenderHints on = wanted & ~now) painter.setRenderHints(on, true);
    if (const QPainter::RenderHints off = now & ~wanted) painter.setRenderHints(off, false);
}

}  // namespace

// Runs `draw` on the target with user units, the hints set and neither pen nor brush, and leaves
// the painter as it was. It goes one of three ways: through a temporary image for a shadow,
// directly when the drawing is known to need no clip, or between save and restore. `userBounds`
// must enclose all that `draw` paints, in user units; null means the extent is not known and, with
// no shadow, leads to the last way.
template <class Draw>
void Graphics::Paint(Draw&& draw, bool shadowed, const QRectF* userBounds) {
    GraphicsSurface& surface = *surface_;
    QPainter* target = surface.Target();
    if (target == nullptr) return;
    const QTransform toTarget = surface.TargetTransform();
    const QTransform user = UserToSurface();
    const bool antiAlias = antiAlias_;
    const bool smooth = state_->interpolation;
    // Shared by the three ways, which differ in the second transform: from surface units to the
    // target, or to the shadow's temporary image.
    const auto setUp = [&](QPainter& painter, const QTransform& surfaceToDevice) {
        painter.setWorldTransform(user * surfaceToDevice);
        QPainter::RenderHints hints = QPainter::TextAntialiasing;
        if (antiAlias) hints |= QPainter::Antialiasing;
        if (smooth) hints |= QPainter::SmoothPixmapTransform;
        SetDrawingHints(painter, hints);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::NoBrush);
    };
    if (shadowed && state_->shadow.active) {
        PaintWithShadow(surface, *target, toTarget, state_->clip, state_->shadow,
                        [&](QPainter& painter, const QTransform& surfaceToImage) {
                            setUp(painter, surfaceToImage);
                            draw(painter);
                        });
        return;
    }
    // A drawing that lies inside this graphics' clip (or that has none) leaves
    // the painter's clip alone and puts back by hand the few settings it
    // changes: QPainter::save allocates a state, which a frame should not.
    if (userBounds != nullptr && (!state_->clip || state_->clip->contains(user.mapRect(*userBounds)))) {
        // These six settings are all that is put back here. A `draw` that comes with bounds must
        // therefore not change anything else of the painter, such as its clip or font; one that
        // does has to pass no bounds and go through save and restore.
        const QTransform oldTransform = target->worldTransform();
        const QPainter::RenderHints oldHints = target->renderHints();
        const QPen oldPen = target->pen();
        const QBrush oldBrush = target->brush();
        const QPainter::CompositionMode oldMode = target->compositionMode();
        const qreal oldOpacity = target->opacity();
        setUp(*target, toTarget);
        draw(*target);
        target->setWorldTransform(oldTransform);
        SetDrawingHints(*target, oldHints);
        target->setPen(oldPen);
        target->setBrush(oldBrush);
        if (target->compositionMode() != oldMode) target->setCompositionMode(oldMode);
        if (target->opacity() != oldOpacity) target->setOpacity(oldOpacity);
        return;
    }
    target->save();
    ApplyClip(*target, toTarget, state_->clip);
    setUp(*target, toTarget);
    draw(*target);
    target->restore();
}

// Tries to cut `rect` (user units) to the clip by arithmetic, so that the painter's clip is not
// needed. True means that `rect` is now all there is to draw, and an empty one means nothing at
// all; false means that `rect` is unchanged and the painter must clip.
bool Graphics::ClipToState(QRectF& rect) const {
    if (!state_->clip) return true;
    const QTransform user = UserToSurface();
    // With rotation or shear the visible part of a rectangle need not be a rectangle in user
    // units, so it cannot be given back as one.
    if (user.type() > QTransform::TxScale) return false;
    const QTransform toDevice = surface_->TargetTransform();
    if (toDevice.type() > QTransform::TxScale) return false;
    // Only a clip on whole device pixels cuts a fill exactly as the painter's
    // clip would.
    const QRectF device = toDevice.mapRect(*state_->clip);
    // A clip edge at 10.5 fails this test and is left to the painter. The tolerance accepts edges
    // that are whole but for rounding in the transforms.
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-9; };
    if (!whole(device.left()) || !whole(device.top()) || !whole(device.right()) || !whole(device.bottom()))
        return false;
    const QRectF inside = user.mapRect(rect).intersected(*state_->clip);
    if (inside.isEmpty()) {
        rect = QRectF();
        return true;
    }
    // The transform can be inverted here: a zero scale would have made `inside` empty above. With
    // a scale of 2 and a clip ending at 200, a span from 90 to 120 maps to 180 to 240, is cut to
    // 200 and comes back as 90 to 100.
    rect = user.inverted().mapRect(inside);
    return true;
}

namespace {

// A brush and a pen kept from one drawing call to the next (the painting
// thread's own), changed only where a call needs other settings: building a
// QBrush or QPen of a colour allocates, and a frame of plain shapes should not.
QBrush& ReusedBrush(const QColor& color) {
    // The same object comes back at each call on a thread, so the reference has to be used before
    // the next call asks for another colour.
    thread_local QBrush brush(Qt::black, Qt::SolidPattern);
    if (brush.color() != color) brush.setColor(color);
    return brush;
}

// As with ReusedBrush, one object per thread that the next call may change. The callers must not
// set a dash pattern or other style on it, as only the four settings compared here are brought
// back to what is asked.
QPen& ReusedPen(const QColor& color, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join) {
    thread_local QPen pen(QBrush(Qt::black, Qt::SolidPattern), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    if (pen.color() != color) pen.setColor(color);
    if (pen.widthF() != width) pen.setWidthF(width);
    if (pen.capStyle() != cap) pen.setCapStyle(cap);
    if (pen.joinStyle() != join) pen.setJoinStyle(join);
    return pen;
}

}  // namespace

// Fills with the fore colour. Recording is left to the public method that built the path, so one
// call makes one entry in the log.
void Graphics::FillPath(const QPainterPath& path) {
    const QColor color = foreColor_.ToQColor();
    // The box around the control points is cheaper than the exact bounds and never smaller, which
    // is what Paint needs of its bounds.
    const QRectF bounds = path.controlPointRect();
    Paint([&](QPainter& p) { p.fillPath(path, ReusedBrush(color)); }, true, &bounds);
}

// ---- Context state ----------------------------------------------------------

void Graphics::SaveState() {
    Record("SaveState", {});
    // Each graphics has its own stack: a state saved here cannot be restored through a
    // sub-graphics.
    savedStates_.push_back(*state_);
}

void Graphics::RestoreState() {
    Record("RestoreState", {});
    // A restore with nothing saved is recorded and otherwise ignored.
    if (savedStates_.empty()) return;
    *state_ = std::move(savedStates_.back());
    savedStates_.pop_back();
}

void Graphics::TranslateBy(double dx, double dy) {
    Record("TranslateBy", {dx, dy});
    // The new step goes in front of the earlier ones, so it is measured in the axes they left:
    // after ScaleBy(2, 2), TranslateBy(10, 0) moves by 20 surface units. The scale factors scaleX_
    // and scaleY_ come before both and do not stretch the distance.
    state_->ctm = QTransform::fromTranslate(dx, dy) * state_->ctm;
}

void Graphics::ScaleBy(double sx, double sy) {
    Record("ScaleBy", {sx, sy});
    state_->ctm = QTransform::fromScale(sx, sy) * state_->ctm;
}

void Graphics::ClipToRect(double x, double y, double width, double height) {
    Record("ClipToRect", {x, y, width, height});
    // The rectangle is turned into surface units now, with the transform of this moment. A
    // negative width or height counts as 0 and clips everything away.
    const QRectF r = UserToSurface().mapRect(QRectF(x, y, std::max(0.0, width), std::max(0.0, height)));
    // A clip can only shrink; RestoreState is the way back to a wider one.
    state_->clip = state_->clip ? state_->clip->intersected(r) : r;
}

// The clip in the user units of the current transform, so the same clip gives other numbers after
// a TranslateBy. Without a clip there is no value, rather than the size of the surface.
std::optional<QRectF> Graphics::ClipBounds() const {
    if (!state_->clip) return std::nullopt;
    return UserToSurface().inverted().mapRect(*state_->clip);
}

void Graphics::SetShadow(double dx, double dy, double blur, Color color) {
    Record("SetShadow", {dx, dy, blur, static_cast<double>(color.Packed())});
    // A colour with alpha 255 is wholly transparent, so its shadow is switched off and spares
    // Paint the temporary image. A new shadow replaces the one before.
    state_->shadow = Shadow{color.Alpha() < 255, dx, dy, std::max(0.0, blur), color};
}

void Graphics::ClearShadow() {
    Record("ClearShadow", {});
    state_->shadow = Shadow{};
}

void Graphics::BeginTransparencyLayer(double opacity) {
    Record("BeginTransparencyLayer", {opacity});
    // The clip and shadow in force now belong to the layer from here on; changing them before the
    // layer ends does not alter how it is composited.
    surface_->PushLayer(surface_->Bounds(), opacity, state_->clip, state_->shadow);
}

// Limits the layer to a part of the surface, which needs a smaller image. The image holds no more
// than that area, so what is drawn outside it before the layer ends is lost.
void Graphics::BeginTransparencyLayer(double x, double y, double width, double height, double opacity) {
    Record("BeginTransparencyLayer", {x, y, width, height, opacity});
    const QRectF area = UserToSurface().mapRect(QRectF(x, y, std::max(0.0, width), std::max(0.0, height)));
    surface_->PushLayer(area, opacity, state_->clip, state_->shadow);
}

// Layers belong to the surface, not to one graphics: this closes the layer opened last by any
// graphics of the tree. Without an open layer it does nothing beyond recording.
void Graphics::EndTransparencyLayer() {
    Record("EndTransparencyLayer", {});
    if (surface_->HasLayers()) surface_->CompositeTopLayer();
}

// ---- Drawing ----------------------------------------------------------------

void Graphics::ClearRect(double x, double y, double width, double height) {
    Record("ClearRect", {x, y, width, height});
    // The call is in the log already, so a recording shows it even where nothing can be cleared.
    if (width <= 0 || height <= 0 || !surface_->ClearIsReal()) return;
    QRectF area(x, y, width, height);
    const bool cut = ClipToState(area);
    if (cut && area.isEmpty()) return;
    // Source mode with a transparent colour clears as the Clear mode does,
    // through the raster engine's plain rectangle fill.
    Paint(
        [&](QPainter& p) {
            // Paint puts the composition mode back, by hand or through restore. No shadow is asked
            // for, since a cleared area has no shape to cast one.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(area, QColor(0, 0, 0, 0));
        },
        false, cut ? &area : nullptr);
}

// Gives a sub-graphics whose origin is (x, y) and which cannot draw outside the rectangle or this
// graphics' own clip. It starts with copies of the settings; later changes on either side do not
// reach the other, though both draw into the same surface and layers.
std::shared_ptr<Graphics> Graphics::Clip(double x, double y, double width, double height) {
    const QTransform user = UserToSurface();
    // The last sub-graphics is made over again when nobody holds it any more,
    // so a frame that clips the same way each time allocates nothing.
    std::shared_ptr<Graphics> child;
    // A count of 1 means that lastClip_ is the only holder, so no caller can notice the object
    // changing. A caller that keeps its sub-graphics gets a new object made next time.
    if (lastClip_ && lastClip_.use_count() == 1) {
        child = lastClip_;
        // A new id even for a reused object, so that a log keeps the calls of successive
        // sub-graphics apart.
        child->id_ = surface_->NewId();
        child->width_ = std::max(0.0, width);
        child->height_ = std::max(0.0, height);
        *child->state_ = detail::GraphicsState{};
        child->savedStates_.clear();
        child->scaleX_ = 1.0;
        child->scaleY_ = 1.0;
    } else {
        child.reset(new Graphics(surface_, std::max(0.0, width), std::max(0.0, height)));
        lastClip_ = child;
    }
    // Recorded only now because the entry names the sub-graphics' id.
    Record("Clip", {x, y, width, height}, {}, child->id_);
    // The parent's whole transform, scale factors included, goes into the base, which is why the
    // sub-graphics' own factors start at 1; copying them as well would scale twice.
    child->base_ = QTransform::fromTranslate(x, y) * user;
    const QRectF r = user.mapRect(QRectF(x, y, std::max(0.0, width), std::max(0.0, height)));
    child->state_->clip = state_->clip ? state_->clip->intersected(r) : r;
    child->state_->interpolation = state_->interpolation;
    child->state_->shadow = state_->shadow;
    child->foreColor_ = foreColor_;
    child->penWidth_ = penWidth_;
    child->penHeight_ = penHeight_;
    child->antiAlias_ = antiAlias_;
    child->textFont_ = textFont_;
    child->textSize_ = textSize_;
    child->textUnit_ = textUnit_;
    child->bold_ = bold_;
    child->italic_ = italic_;
    child->underline_ = underline_;
    child->characterSpacing_ = characterSpacing_;
    // The text settings above are assigned without InvalidateFont, so a reused object would
    // otherwise keep the layout font of its previous use. An unset one is simply made when needed.
    child->layoutFont_ = layoutFont_;
    return child;
}

// Draws a frame that lies wholly inside the rectangle: with a pen of 1 by 1, a 10 by 10 rectangle
// is filled less the 8 by 8 in its middle.
void Graphics::DrawRect(double x, double y, double width, double height) {
    Record("DrawRect", {x, y, width, height});
    if (width <= 0 || height <= 0 || penWidth_ <= 0 || penHeight_ <= 0) return;
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(x, y, width, height);
    const double innerWidth = width - 2 * penWidth_;
    const double innerHeight = height - 2 * penHeight_;
    // When the pen's two sides meet there is no hole, and the whole rectangle is filled.
    if (innerWidth > 0 && innerHeight > 0) path.addRect(x + penWidth_, y + penHeight_, innerWidth, innerHeight);
    FillPath(path);
}

void Graphics::FillRect(double x, double y, double width, double height) {
    Record("FillRect", {x, y, width, height});
    if (width <= 0 || height <= 0) return;
    const QColor color = foreColor_.ToQColor();
    QRectF area(x, y, width, height);
    // With a shadow the rectangle is not cut beforehand: the part outside the clip still shapes
    // the shadow that falls inside it.
    const bool cut = !state_->shadow.active && ClipToState(area);
    if (cut && area.isEmpty()) return;
    Paint([&](QPainter& p) { p.fillRect(area, color); }, true, cut ? &area : nullptr);
}

namespace {

// Radii are held between 0 and half the side, so a large value gives fully rounded ends. If either
// radius is 0 the corners are square.
QPainterPath RoundRectPath(const QRectF& r, double rx, double ry) {
    QPainterPath path;
    rx = std::clamp(rx, 0.0, r.width() / 2);
    ry = std::clamp(ry, 0.0, r.height() / 2);
    if (rx <= 0 || ry <= 0) {
        path.addRect(r);
    } else {
        path.addRoundedRect(r, rx, ry);
    }
    return path;
}

// The outline of a shape lying inside it: the shape less the shape shrunk by
// the pen on each side.
QPainterPath InsideOutline(const QPainterPath& outer, const QPainterPath& inner) {
    // Under the odd-even rule a point inside both shapes counts as outside, which makes the inner
    // shape a hole. With an empty inner path the outer shape is filled whole.
    QPainterPath path = outer;
    path.setFillRule(Qt::OddEvenFill);
    path.addPath(inner);
    return path;
}

}  // namespace

// The arc sizes are the full width and height of a corner's ellipse, so half of each is the
// radius. The outline stays inside the rectangle, as with DrawRect.
void Graphics::DrawRoundRect(double x, double y, double width, double height, double arcWidth, double arcHeight) {
    Record("DrawRoundRect", {x, y, width, height, arcWidth, arcHeight});
    if (width <= 0 || height <= 0 || penWidth_ <= 0 || penHeight_ <= 0) return;
    const QRectF outer(x, y, width, height);
    const QRectF inner = outer.adjusted(penWidth_, penHeight_, -penWidth_, -penHeight_);
    QPainterPath innerPath;
    if (inner.width() > 0 && inner.height() > 0) {
        // The inner radius is the outer one less the pen, which keeps both curves around the same
        // centre: an arc of 10 with a pen of 2 gives radii of 5 and 3. If the pen is the larger,
        // RoundRectPath turns the negative radius into a square corner.
        innerPath = RoundRectPath(inner, arcWidth / 2 - penWidth_, arcHeight / 2 - penHeight_);
    }
    FillPath(InsideOutline(RoundRectPath(outer, arcWidth / 2, arcHeight / 2), innerPath));
}

void Graphics::FillRoundRect(double x, double y, double width, double height, double arcWidth, double arcHeight) {
    Record("FillRoundRect", {x, y, width, height, arcWidth, arcHeight});
    if (width <= 0 || height <= 0) return;
    FillPath(RoundRectPath(QRectF(x, y, width, height), arcWidth / 2, arcHeight / 2));
}

// The ring between an ellipse and one smaller by the pen on each side. If the pen leaves no room
// inside, the oval is filled.
void Graphics::DrawOval(double x, double y, double width, double height) {
    Record("DrawOval", {x, y, width, height});
    if (width <= 0 || height <= 0 || penWidth_ <= 0 || penHeight_ <= 0) return;
    QPainterPath outer;
    outer.addEllipse(QRectF(x, y, width, height));
    QPainterPath inner;
    const QRectF in = QRectF(x, y, width, height).adjusted(penWidth_, penHeight_, -penWidth_, -penHeight_);
    if (in.width() > 0 && in.height() > 0) inner.addEllipse(in);
    FillPath(InsideOutline(outer, inner));
}

void Graphics::FillOval(double x, double y, double width, double height) {
    Record("FillOval", {x, y, width, height});
    if (width <= 0 || height <= 0) return;
    QPainterPath path;
    path.addEllipse(QRectF(x, y, width, height));
    FillPath(path);
}

// The pen is a rectangle whose top left corner runs from the first point to the second, both ends
// included. Straight lines become one rectangle, unsmoothed ones a row of stamps, a square pen a
// stroked line, and an unequal pen the outline of the swept area.
void Graphics::DrawLine(double x1, double y1, double x2, double y2) {
    Record("DrawLine", {x1, y1, x2, y2});
    const double pw = penWidth_;
    const double ph = penHeight_;
    if (pw <= 0 || ph <= 0) return;
    const QColor color = foreColor_.ToQColor();
    // From (2, 5) to (6, 5) with a pen of 1 by 1 this fills five units, 2 to 7, so the end point
    // is covered. Equal points give a single stamp of the pen.
    if (x1 == x2 || y1 == y2) {
        // The pen's rectangle swept along the line: exact pixels.
        const QRectF r(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + pw, std::abs(y2 - y1) + ph);
        Paint([&](QPainter& p) { p.fillRect(r, color); });
        return;
    }
    const double span = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
    // The limit bounds the number of steps in the loop below; a longer or infinite line goes on to
    // the smoothed ways.
    if (!antiAlias_ && span <= 65536) {
        // Without smoothing the pen is stamped at each step of the line (one
        // stamp per column of a wide line, per row of a tall one), merged
        // into runs: exact pixels in either direction.
        const double dx = x2 - x1;
        const double dy = y2 - y1;
        const bool wide = std::abs(dx) >= std::abs(dy);
        const int steps = std::max(1, static_cast<int>(std::ceil(std::max(std::abs(dx), std::abs(dy)))));
        QPainterPath path;
        // Stamps of a pen larger than one unit overlap from run to run. The winding rule fills the
        // overlaps, where the odd-even rule would leave holes.
        path.setFillRule(Qt::WindingFill);
        double runFrom = 0.0;
        double runTo = 0.0;
        double runAt = 0.0;
        // Adds the collected run as one rectangle, lengthened by the pen. A run may go left or up,
        // hence the minimum and the absolute length.
        const auto flush = [&] {
            if (wide) {
                path.addRect(QRectF(std::min(runFrom, runTo), runAt, std::abs(runTo - runFrom) + pw, ph));
            } else {
                path.addRect(QRectF(runAt, std::min(runFrom, runTo), pw, std::abs(runTo - runFrom) + ph));
            }
        };
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            // Only the distance from the start is rounded, so a start at a fraction keeps it for
            // all stamps. From (0, 0) to (4, 2) the y values are 0, 1, 1, 2, 2, which makes three
            // runs: x 0, x 1 to 2 and x 3 to 4.
            const double px = x1 + std::round(t * dx);
            const double py = y1 + std::round(t * dy);
            const double along = wide ? px : py;
            const double across = wide ? py : px;
            if (i == 0) {
                runFrom = runTo = along;
                runAt = across;
            } else if (across == runAt) {
                runTo = along;
            } else {
                flush();
                runFrom = runTo = along;
                runAt = across;
            }
        }
        // The loop writes a run when the next one begins, so the last is still waiting here.
        flush();
        FillPath(path);
        return;
    }
    // A span that is not finite comes here whatever the pen, because the sorting further down
    // needs coordinates that can be ordered.
    if (pw == ph || !std::isfinite(span)) {
        // The pen's centre follows the line; square ends reach the end pixels.
        QPen pen(color, pw, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
        const QLineF line(x1 + pw / 2, y1 + ph / 2, x2 + pw / 2, y2 + ph / 2);
        Paint([&](QPainter& p) {
            p.setPen(pen);
            p.drawLine(line);
        });
        return;
    }
    // An unequal pen: the area its rectangle sweeps, the convex hull of the
    // pen at both ends.
    const QPointF a(x1, y1);
    const QPointF b(x2, y2);
    const QPointF corners[4] = {{0, 0}, {pw, 0}, {pw, ph}, {0, ph}};
    std::vector<QPointF> points;
    // Four pen corners at both ends give eight points, of which six remain for a slanted line.
    // From (0, 0) to (10, 10) with a pen of 1 by 3, the points (1, 3) and (10, 10) lie inside and
    // drop out.
    for (const QPointF& c : corners) {
        points.push_back(a + c);
        points.push_back(b + c);
    }
    std::sort(points.begin(), points.end(),
              [](const QPointF& l, const QPointF& r) { return l.x() < r.x() || (l.x() == r.x() && l.y() < r.y()); });
    // The sign tells to which side the way o, p, q turns; 0 means that the three lie on one line.
    const auto cross = [](const QPointF& o, const QPointF& p, const QPointF& q) {
        return (p.x() - o.x()) * (q.y() - o.y()) - (p.y() - o.y()) * (q.x() - o.x());
    };
    std::vector<QPointF> hull;
    // One pass over the sorted points builds one side of the hull, the pass over the reversed
    // points the other. A point that makes no proper turn is dropped, which also removes
    // duplicates, and `start` keeps the second pass from dropping points of the first.
    for (int pass = 0; pass < 2; ++pass) {
        const std::size_t start = hull.size();
        for (const QPointF& p : points) {
            while (hull.size() >= start + 2 && cross(hull[hull.size() - 2], hull.back(), p) <= 0) hull.pop_back();
            hull.push_back(p);
        }
        // The last point of a pass is the first of the other, so it is removed to avoid having it
        // twice.
        hull.pop_back();
        std::reverse(points.begin(), points.end());
    }
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(hull.begin(), hull.end())));
    path.closeSubpath();
    FillPath(path);
}

namespace {

// Reads x and y in turn; a last number without a partner is ignored, so 1, 2, 3 gives the one
// point (1, 2).
std::vector<QPointF> ToPoints(std::span<const double> numbers) {
    std::vector<QPointF> points;
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) points.emplace_back(numbers[i], numbers[i + 1]);
    return points;
}

std::vector<double> ToNumbers(const std::vector<QPointF>& points) {
    std::vector<double> numbers;
    for (const QPointF& p : points) {
        numbers.push_back(p.x());
        numbers.push_back(p.y());
    }
    return numbers;
}

}  // namespace

void Graphics::DrawPolygon(std::span<const double> points) { DrawPolygon(ToPoints(points)); }

void Graphics::DrawPolygon(const std::vector<QPointF>& points) {
    Record("DrawPolygon", ToNumbers(points));
    if (points.size() < 2 || penWidth_ <= 0 || penHeight_ <= 0) return;
    // Moves the outline by half the pen, so that the pen's top left corner, not its centre, runs
    // through the given points, as in DrawLine.
    const QPointF shift(penWidth_ / 2, penHeight_ / 2);
    QPolygonF polygon;
    for (const QPointF& p : points) polygon << p + shift;
    // A QPen has a single width, so an unequal pen is drawn with the mean of its sides: 1 by 3
    // becomes 2.
    QPen pen(foreColor_.ToQColor(), (penWidth_ + penHeight_) / 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    Paint([&](QPainter& p) {
        p.setPen(pen);
        p.drawPolygon(polygon);
    });
}

void Graphics::FillPolygon(std::span<const double> points) { FillPolygon(ToPoints(points)); }

void Graphics::FillPolygon(const std::vector<QPointF>& points) {
    Record("FillPolygon", ToNumbers(points));
    if (points.size() < 3) return;
    const QPolygonF polygon(QList<QPointF>(points.begin(), points.end()));
    const QColor color = foreColor_.ToQColor();
    Paint([&](QPainter& p) {
        p.setBrush(color);
        // Where the outline crosses itself, areas enclosed an even number of times stay empty.
        p.drawPolygon(polygon, Qt::OddEvenFill);
    });
}

void Graphics::FillPill(double x, double y, double width, double height) {
    Record("FillPill", {x, y, width, height});
    if (width <= 0 || height <= 0) return;
    // Half the shorter side makes the short ends half circles; a square becomes a circle.
    const double radius = std::min(width, height) / 2;
    const QRectF r(x, y, width, height);
    const QColor color = foreColor_.ToQColor();
    Paint(
        [&](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(ReusedBrush(color));
            p.drawRoundedRect(r, radius, radius);
        },
        true, &r);
}

void Graphics::StrokePill(double x, double y, double width, double height, double lineWidth) {
    Record("StrokePill", {x, y, width, height, lineWidth});
    if (width <= 0 || height <= 0 || lineWidth <= 0) return;
    const double radius = std::min(width, height) / 2;
    const QRectF r(x, y, width, height);
    // The line is centred on the edge of the rectangle, unlike DrawRoundRect's, which lies inside.
    // Half its width therefore falls outside, and Paint has to be given the larger rectangle or it
    // could skip a clip that is needed.
    const QRectF bounds = r.adjusted(-lineWidth / 2, -lineWidth / 2, lineWidth / 2, lineWidth / 2);
    const QColor color = foreColor_.ToQColor();
    Paint(
        [&](QPainter& p) {
            p.setPen(ReusedPen(color, lineWidth, Qt::FlatCap, Qt::MiterJoin));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r, radius, radius);
        },
        true, &bounds);
}

void Graphics::StrokeLine(double x1, double y1, double x2, double y2, double lineWidth, double dash, double gap,
                          double phase) {
    Record("StrokeLine", {x1, y1, x2, y2, lineWidth, dash, gap, phase});
    // The coordinates are the middle of the line and the flat ends stop exactly at them; the
    // graphics' own pen size plays no part.
    if (lineWidth <= 0) return;
    QPen pen(foreColor_.ToQColor(), lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // A width of 2 with a dash of 6 and a gap of 3 gives the pattern 3, 1.5, and a phase of 3
    // becomes 1.5. A dash of 0 or less draws a solid line.
    if (dash > 0) {
        // Qt measures dashes in line widths.
        pen.setDashPattern({dash / lineWidth, std::max(gap, 0.0) / lineWidth});
        pen.setDashOffset(phase / lineWidth);
    }
    const QLineF line(x1, y1, x2, y2);
    Paint([&](QPainter& p) {
        p.setPen(pen);
        p.drawLine(line);
    });
}

// Lets a caller use QPainter calls in this graphics' user units, with its clip and shadow. No
// bounds are given, so the painter is saved or a temporary one, and whatever `draw` sets on it is
// undone. An empty function is recorded only.
void Graphics::PaintNative(const std::function<void(QPainter&)>& draw) {
    Record("PaintNative", {});
    if (draw) Paint([&](QPainter& p) { draw(p); });
}

// Draws the whole picture at its own drawing size. Each of the three overloads records once, with
// the numbers it was given, and leaves the work to DrawPictureUnrecorded; a nil picture throws
// before anything is recorded.
void Graphics::DrawPicture(const PictureRef& picture, double x, double y) {
    if (!picture) throw NilObjectException("The picture is nil");
    Record("DrawPicture", {x, y});
    DrawPictureUnrecorded(picture, x, y, picture->DrawWidth(), picture->DrawHeight(), 0, 0, picture->Width(),
                          picture->Height());
}

void Graphics::DrawPicture(const PictureRef& picture, double x, double y, double width, double height) {
    if (!picture) throw NilObjectException("The picture is nil");
    Record("DrawPicture", {x, y, width, height});
    DrawPictureUnrecorded(picture, x, y, width, height, 0, 0, picture->Width(), picture->Height());
}

void Graphics::DrawPicture(const PictureRef& picture, double destX, double destY, double destWidth,
                           double destHeight, double sourceX, double sourceY, double sourceWidth,
                           double sourceHeight) {
    if (!picture) throw NilObjectException("The picture is nil");
    Record("DrawPicture", {destX, destY, destWidth, destHeight, sourceX, sourceY, sourceWidth, sourceHeight});
    DrawPictureUnrecorded(picture, destX, destY, destWidth, destHeight, sourceX, sourceY, sourceWidth,
                          sourceHeight);
}

namespace {

// The painter puts each pixel of `source` on one whole pixel of its target,
// unscaled, fully opaque and in the normal composition (so a copy of an
// opaque picture gives what blending it would).
bool CopiesPixelForPixel(const QPainter& p, const QRectF& dest, const QRectF& source) {
    // Opacity and mode are the painter's present ones, so settings that a caller gave an external
    // painter keep the copy from being used when it would look different.
    if (p.opacity() != 1.0 || p.compositionMode() != QPainter::CompositionMode_SourceOver) return false;
    const QTransform device = p.deviceTransform();
    if (device.type() > QTransform::TxTranslate) return false;
    const QRectF placed = device.mapRect(dest);
    const auto whole = [](double v) { return v == std::round(v); };
    // Compared exactly, without a tolerance: a picture placed at 10.5, or drawn at another size
    // than its pixels, is blended and resampled in the usual way.
    return placed.size() == source.size() && whole(placed.left()) && whole(placed.top()) &&
           whole(source.left()) && whole(source.top()) && whole(source.width()) && whole(source.height());
}

}  // namespace

void Graphics::DrawPictureUnrecorded(const PictureRef& picture, double destX, double destY, double destWidth,
                                     double destHeight, double sourceX, double sourceY, double sourceWidth,
                                     double sourceHeight) {
    // The source sizes are tested as well as the target's, so that a part without extent draws
    // nothing.
    if (destWidth <= 0 || destHeight <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return;
    if (!surface_->Draws()) return;
    // A picture drawn into itself is read from a copy.
    const bool self = picture->store_.get() == surface_->Store();
    // A QImage shares its pixels, so without the copy the painter would be reading the store it is
    // writing to.
    const QImage image = self ? picture->store_->Image().copy() : picture->store_->Image();
    const double s = picture->Scale();
    // The source is given in the picture's units and the painter wants pixels: at a scale of 2, a
    // part 10 units wide is 20 pixels.
    const QRectF source(sourceX * s, sourceY * s, sourceWidth * s, sourceHeight * s);
    const QRectF dest(destX, destY, destWidth, destHeight);
    // Within this graphics' clip (or with none), so that nothing cuts the
    // picture but whole pixels of the target's own clip.
    const bool unclipped = !state_->clip || state_->clip->contains(UserToSurface().mapRect(dest));
    // The conditions under which a plain copy may replace blending, as far as they are known
    // before painting; CopiesPixelForPixel checks the rest on the painter itself. With a shadow
    // the picture goes to a temporary image first, so it is left out.
    const bool opaque = !self && picture->KnownOpaque() && !state_->shadow.active && unclipped;
    Paint(
        [&](QPainter& p) {
            if (opaque && CopiesPixelForPixel(p, dest, source)) {
                // Source over an opaque pixel is the pixel itself: copied.
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.drawImage(dest, image, source);
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                return;
            }
            p.drawImage(dest, image, source);
        },
        true, opaque ? &dest : nullptr);
}

// ---- Text -------------------------------------------------------------------

double Graphics::EffectiveTextSize() const {
    double size = textSize_;
    // A size of 0 or less, or NaN, asks for the system's size, which differs for the name
    // "SmallSystem".
    if (!(size > 0)) {
        size = EqualsCI(textFont_, "SmallSystem") ? SystemFonts::SmallSystemFontSize() : SystemFonts::SystemFontSize();
    }
    switch (textUnit_) {
        case fw::TextUnit::Inch: size *= 72.0; break;
        case fw::TextUnit::Millimeter: size *= 72.0 / 25.4; break;
        default: break;
    }
    // The lower bound is one pixel of the layout font, which is the smallest that LayoutFontOf can
    // ask for.
    return std::clamp(size, 1.0 / kTextScale, 4000.0);
}

// The font at its real point size, for use outside the enlarged layouts. The spacing is given in
// hundredths of the size: 5 at 12 points adds 0.6.
QFont Graphics::Font() const {
    QFont font = LayoutFontOf().Styled();
    const double size = EffectiveTextSize();
    font.setPointSizeF(size);
    if (characterSpacing_ != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, characterSpacing_ / 100.0 * size);
    return font;
}

LayoutFontSettings Graphics::LayoutFontOf() const {
    LayoutFontSettings settings;
    // An empty name and the two system names stand for the system family; any other is used as the
    // family name.
    const bool system = textFont_.empty() || EqualsCI(textFont_, "System") || EqualsCI(textFont_, "SmallSystem");
    settings.family = system ? SystemFonts::SystemFamily() : ToQString(textFont_);
    settings.bold = bold_;
    settings.italic = italic_;
    settings.underline = underline_;
    const double size = EffectiveTextSize();
    // A size of 12.5 gives 200 pixels. The letter spacing below is enlarged by the same factor, so
    // dividing the layout's lengths brings both back.
    settings.pixelSize = std::max(1, static_cast<int>(std::lround(size * kTextScale)));
    if (characterSpacing_ != 0) settings.letterSpacing = characterSpacing_ / 100.0 * size * kTextScale;
    return settings;
}

const LayoutFont& Graphics::CurrentLayoutFont() const {
    // Filled on first use after a text setting has changed. The reference handed out should not be
    // kept across such a change.
    if (!layoutFont_) layoutFont_ = TextLayoutCache::ThisThread().Font(LayoutFontOf());
    return *layoutFont_;
}

// In layout units, kTextScale times the drawn size; whoever uses these metrics has to divide, as
// LineInkBounds does.
const QFontMetricsF& Graphics::Metrics() const { return CurrentLayoutFont().metrics; }

double Graphics::TextAscent() const { return CurrentLayoutFont().ascent / kTextScale; }
double Graphics::TextDescent() const { return CurrentLayoutFont().descent / kTextScale; }
double Graphics::TextHeight() const { return CurrentLayoutFont().lineSpacing / kTextScale; }
double Graphics::CapHeight() const { return CurrentLayoutFont().capHeight / kTextScale; }

namespace {

// Lays `text` (line breaks already turned into line separators) out in the
// layout font of `g`'s settings: each line's baseline lies lineHeight below
// the previous one, the first `ascent` below the layout's top (all in units;
// the layout itself is kTextScale times larger). The same text in the same
// settings comes back laid out from before.
std::shared_ptr<const QTextLayout> LayOut(const QString& text, const LayoutFont& font, double ascent,
                                          double lineHeight, double wrapWidth, QTextOption::WrapMode mode) {
    // The layout may be shared with other callers that asked for the same text and settings, hence
    // the pointer to a const object.
    return TextLayoutCache::ThisThread().LaidOut(text, font, {ascent, lineHeight, wrapWidth, mode, kTextScale});
}

}  // namespace

// The width of the widest line. Line breaks must already be line separators, as PrepareLines and
// OneLine leave them.
double Graphics::LayoutWidth(const QString& text) const {
    if (text.isEmpty()) return 0.0;
    // Counts the characters handed to a measuring call, whether or not the cache had the layout.
    measuredCharacters_ += text.size();
    const auto layout = LayOut(text, CurrentLayoutFont(), TextAscent(), TextHeight(), 0, QTextOption::NoWrap);
    double width = 0.0;
    for (int i = 0; i < layout->lineCount(); ++i) width = std::max(width, layout->lineAt(i).naturalTextWidth());
    return width / kTextScale;
}

double Graphics::StringWidth(std::string_view text) const { return LayoutWidth(PrepareLines(ToQString(text))); }

double Graphics::StringHeight(std::string_view text, double wrapWidth) const {
    if (text.empty()) return 0.0;
    const QString prepared = PrepareLines(ToQString(text));
    measuredCharacters_ += prepared.size();
    const auto layout = LayOut(prepared, CurrentLayoutFont(), TextAscent(), TextHeight(), wrapWidth,
                               QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Lines times line height, so three lines at 15 units give 45; text without a wrap may still
    // have several lines through its own breaks.
    return layout->lineCount() * TextHeight();
}

std::optional<QString> Graphics::Truncate(const QString& text, double width, TruncationPlace place) const {
    // A text that fits comes back unchanged, without an ellipsis.
    if (LayoutWidth(text) <= width) return text;
    const QString ellipsis(QChar(0x2026));
    // No value means that not even the ellipsis has room, which lets a caller tell this from a
    // shortened text.
    if (LayoutWidth(ellipsis) > width) return std::nullopt;
    // Cluster boundaries: text is only ever cut between whole characters.
    std::vector<qsizetype> bounds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // The finder answers -1 after the last boundary, which ends the loop. For an "e" followed by a
    // combining accent and an "x", the bounds are 0, 2, 3, so the accent is never parted from its
    // letter.
    for (qsizetype at = 0; at >= 0; at = finder.toNextBoundary()) bounds.push_back(at);
    if (bounds.back() != text.size()) bounds.push_back(text.size());
    const int clusters = static_cast<int>(bounds.size()) - 1;
    // The text with `kept` clusters left and an ellipsis in place of the others. In the middle
    // form the front gets the odd one: of 5 kept, 3 stand before the ellipsis and 2 after.
    const auto candidate = [&](int kept) {
        switch (place) {
            case TruncationPlace::End:
                return text.left(bounds[kept]) + ellipsis;
            case TruncationPlace::Start:
                return ellipsis + text.mid(bounds[clusters - kept]);
            case TruncationPlace::Middle: {
                const int head = (kept + 1) / 2;
                const int tail = kept / 2;
                return text.left(bounds[head]) + ellipsis + text.mid(bounds[clusters - tail]);
            }
        }
        return ellipsis;
    };
    // The most clusters that still fit (0 always fits: the ellipsis alone).
    int low = 0;
    // The whole text has been found too wide above, so at least one cluster must go.
    int high = clusters - 1;
    while (low < high) {
        // Rounded up, so that `low` moves forward each time: with low 3 and high 4, rounding down
        // would try 3 again without end. The search relies on a text not getting narrower as
        // clusters are added.
        const int mid = (low + high + 1) / 2;
        if (LayoutWidth(candidate(mid)) <= width) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return candidate(low);
}

std::optional<std::string> Graphics::TruncateText(std::string_view text, double width, TruncationPlace place) const {
    const auto shortened = TruncateLine(ToQString(text), width, place);
    if (!shortened) return std::nullopt;
    return FromQString(*shortened);
}

// Line breaks are turned into spaces first, so the result is one line even when nothing had to be
// cut.
std::optional<QString> Graphics::TruncateLine(const QString& text, double width, TruncationPlace place) const {
    return Truncate(OneLine(text), width, place);
}

// Breaks the text into the lines it takes at `width`. Each result gives its place in the original
// text, counted in characters rather than UTF-16 units, so that a caller can map a line back to
// what it passed in. An empty text gives no lines.
std::vector<TextLineInfo> Graphics::WrapText(std::string_view text, double width, WrapMode mode) const {
    std::vector<TextLineInfo> lines;
    if (text.empty()) return lines;
    const QString source = ToQString(text);
    std::vector<qsizetype> origin;
    const QString prepared = PrepareLines(source, &origin);
    measuredCharacters_ += prepared.size();
    const auto layout = LayOut(prepared, CurrentLayoutFont(), TextAscent(), TextHeight(), width,
                               mode == WrapMode::Words ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                                       : QTextOption::WrapAnywhere);
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        const qsizetype start = line.textStart();
        const qsizetype end = start + line.textLength();
        // The line's text without its line break.
        qsizetype textEnd = end;
        if (textEnd > start && prepared[textEnd - 1] == QChar::LineSeparator) --textEnd;
        // The layout counts positions in the prepared text, where CR LF is one unit; `origin`
        // leads back. For "ab", CR, LF, "cd" the first line ends at 3 there, which is 4 in the
        // source, while its text ends at 2.
        const qsizetype sourceStart = origin[static_cast<std::size_t>(start)];
        const qsizetype sourceEnd = origin[static_cast<std::size_t>(end)];
        const qsizetype sourceTextEnd = origin[static_cast<std::size_t>(textEnd)];
        TextLineInfo info;
        info.text = FromQString(source.mid(sourceStart, sourceTextEnd - sourceStart));
        info.start = Utf16ToCharIndex(source, sourceStart);
        // The length includes the line break that the text leaves out, so a line's start plus its
        // length is the start of the next.
        info.length = Utf16ToCharIndex(source, sourceEnd) - info.start;
        info.width = line.naturalTextWidth() / kTextScale;
        lines.push_back(std::move(info));
    }
    return lines;
}

QRectF Graphics::TextInkBounds(std::string_view text) const { return LineInkBounds(ToQString(text)); }

// The box around the visible strokes, relative to the start of the baseline, so its top is usually
// negative. Line breaks count as spaces.
QRectF Graphics::LineInkBounds(const QString& text) const {
    if (text.isEmpty()) return QRectF();
    const QString line = OneLine(text);
    measuredCharacters_ += line.size();
    const QRectF r = Metrics().tightBoundingRect(line);
    return QRectF(r.x() / kTextScale, r.y() / kTextScale, r.width() / kTextScale, r.height() / kTextScale);
}

void Graphics::DrawString(std::string_view text, double x, double y, double wrapWidth, bool condense) {
    Record("DrawString", {x, y, wrapWidth, condense ? 1.0 : 0.0}, text);
    // Nothing is laid out for a surface that only records; the call is in the log by now.
    if (text.empty() || !surface_->Draws()) return;
    QString laidOut;
    double layoutWidth = wrapWidth;
    // Condensing shortens the text to one line with an ellipsis at the end instead of wrapping it.
    // If the ellipsis itself does not fit, nothing is drawn. The shortened text already fits, so
    // no wrap width is passed on.
    if (condense && wrapWidth > 0) {
        const auto shortened = Truncate(OneLine(ToQString(text)), wrapWidth, TruncationPlace::End);
        if (!shortened) return;
        laidOut = *shortened;
        layoutWidth = 0;
    } else {
        laidOut = PrepareLines(ToQString(text));
    }
    DrawLaidOut(laidOut, x, y, layoutWidth);
}

void Graphics::DrawLine(const QString& text, double x, double y) {
    // Recorded under the name and with the numbers of an unwrapped DrawString, so a log reads the
    // same for both. The test avoids converting the text when there is no log.
    if (surface_->log) Record("DrawString", {x, y, 0.0, 0.0}, FromQString(text));
    if (text.isEmpty() || !surface_->Draws()) return;
    DrawLaidOut(PrepareLines(text), x, y, 0);
}

// Draws a text whose breaks are already line separators, with the first baseline at `y`. It uses
// the same font, ascent and line height as the measuring methods, so the drawing matches their
// results.
void Graphics::DrawLaidOut(const QString& laidOut, double x, double y, double wrapWidth) {
    const double ascent = TextAscent();
    const auto layout = LayOut(laidOut, CurrentLayoutFont(), ascent, TextHeight(), wrapWidth,
                               QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QColor color = foreColor_.ToQColor();
    Paint([&](QPainter& p) {
        p.setPen(color);
        p.scale(1.0 / kTextScale, 1.0 / kTextScale);
        // The layout starts `ascent` above its first baseline: with an ascent of 12 and y = 20 its
        // top is at 8, which is 128 in the enlarged units. The painter's scale above brings that
        // back to 8.
        layout->draw(&p, QPointF(x * kTextScale, (y - ascent) * kTextScale));
    });
}

// ---- RecordingGraphics ------------------------------------------------------

namespace {

// Rounds up to whole units, so 10.2 gives 11, and stays between 1 and the largest side allowed.
// The inner minimum keeps a huge value from overflowing the conversion to int; infinity and NaN
// give 1.
int PictureSide(double units) {
    return std::isfinite(units) ? std::clamp(static_cast<int>(std::ceil(std::min(units, 1.0e6))), 1, Picture::kMaxSide)
                                : 1;
}

}  // namespace

// Without `draw` there is no picture, so calls are logged and nothing is painted, while measuring
// text still works.
RecordingGraphics::RecordingGraphics(double width, double height, bool draw, double scale)
    : RecordingGraphics(draw ? fw::Picture::Create(PictureSide(width), PictureSide(height), scale) : nullptr,
                        std::make_shared<GraphicsLog>(), width, height) {}

// The base class is built before the members, so it receives copies of both pointers, and they are
// moved from only afterwards. The log is shared with the surface and fills up as calls are made.
RecordingGraphics::RecordingGraphics(PictureRef picture, std::shared_ptr<GraphicsLog> log, double width,
                                     double height)
    : Graphics(picture, log, width, height), picture_(std::move(picture)), log_(std::move(log)) {}

RecordingGraphics::~RecordingGraphics() = default;

// The calls in the order they were made, those of sub-graphics mixed in, since the whole tree
// writes to one log.
std::vector<std::string> RecordingGraphics::Lines() const {
    std::vector<std::string> lines;
    for (const GraphicsCall& call : log_->calls) lines.push_back(call.ToString());
    return lines;
}

std::vector<std::string> RecordingGraphics::Lines(std::string_view name) const {
    std::vector<std::string> lines;
    for (const GraphicsCall& call : log_->calls) {
        if (call.name == name) lines.push_back(call.ToString());
    }
    return lines;
}

// The calls made on one graphics of the tree: 0 is the root, and the `child` of a "Clip" entry
// gives the number of a sub-graphics.
std::vector<GraphicsCall> RecordingGraphics::CallsOf(int graphics) const {
    std::vector<GraphicsCall> calls;
    for (const GraphicsCall& call : log_->calls) {
        if (call.graphics == graphics) calls.push_back(call);
    }
    return calls;
}

}  // namespace fw
