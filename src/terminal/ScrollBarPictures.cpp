#include "terminal/ScrollBarPictures.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

namespace terminal {

namespace {

std::int64_t gDrawn = 0;
std::int64_t gShown = 0;

// Everything the style's picture of a scroll bar is drawn from.
struct Look {
    QStyle::State state;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    QRect rect;
    QPalette palette;
    QFont font;
    Qt::Orientation orientation = Qt::Vertical;
    int minimum = 0;
    int maximum = 0;
    int sliderPosition = 0;
    int sliderValue = 0;
    int singleStep = 0;
    int pageStep = 0;
    bool upsideDown = false;
    QStyle::SubControls subControls;
    QStyle::SubControls activeSubControls;
    QPen pen;
    QBrush brush;
    QFont painterFont;
    QPainter::RenderHints hints;
    // The style's background for the bar: its scroll area's base colour.
    QColor background;
    qreal pixelRatio = 1;
    bool operator==(const Look&) const = default;
};

// The background the style reads for a scroll area's bar (which stands in a
// container inside the area).
QColor BackgroundOf(const QStyleOptionSlider& option, const QWidget* widget) {
    if (widget != nullptr && widget->parentWidget() != nullptr) {
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget()->parentWidget())) {
            return area->palette().color(QPalette::Base);
        }
    }
    return option.palette.color(QPalette::Base);
}

// Whether `painter` puts each pixel of a picture of its device's pixel ratio
// on one pixel of its device, unchanged.
bool DrawsPixelForPixel(const QPainter& painter) {
    if (painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver) return false;
    const QTransform t = painter.deviceTransform();
    const qreal ratio = painter.device()->devicePixelRatio();
    if (ratio != std::floor(ratio) || ratio < 1 || ratio > 4) return false;
    if (t.type() > QTransform::TxScale || t.m11() != ratio || t.m22() != ratio) return false;
    return t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy());
}

class PictureStyle : public QProxyStyle {
public:
    explicit PictureStyle(QStyle* base) : QProxyStyle(base) {}

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || bar == nullptr || !DrawsPixelForPixel(*painter) ||
            baseStyle()->styleHint(SH_ScrollBar_Transient, option, widget) != 0) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        Look look = LookOf(*bar, *painter, widget);
        for (const auto& [kept, picture] : pictures_) {
            if (kept != look) continue;
            Show(picture, control, *bar, painter, widget);
            return;
        }
        QImage picture = Draw(*bar, *painter, widget, look.pixelRatio);
        Show(picture, control, *bar, painter, widget);
        if (pictures_.size() == kKept) pictures_.pop_back();
        pictures_.emplace_front(std::move(look), std::move(picture));
    }

private:
    static constexpr std::size_t kKept = 8;
    // Rows of pixels a band of a picture is drawn in, a multiple of every
    // pixel ratio kept.
    static constexpr int kBand = 48;

    // The kept `picture` of `bar`, or the style's own drawing when none is kept.
    void Show(const QImage& picture, ComplexControl control, const QStyleOptionSlider& bar, QPainter* painter,
              const QWidget* widget) const {
        if (picture.isNull()) {
            QProxyStyle::drawComplexControl(control, &bar, painter, widget);
            return;
        }
        // Qt's raster engine hands a picture of more than about a hundred rows
        // of pixels to its pool of threads in slices, which costs more than
        // the drawing (the threads are woken and waited for): drawn in bands.
        const int ratio = static_cast<int>(picture.devicePixelRatio());
        for (int top = 0; top < picture.height(); top += kBand) {
            const QRect band(0, top, picture.width(), std::min(kBand, picture.height() - top));
            painter->drawImage(bar.rect.topLeft() + QPoint(0, top / ratio), picture, band);
        }
        ++gShown;
    }

    static Look LookOf(const QStyleOptionSlider& bar, const QPainter& painter, const QWidget* widget) {
        Look look;
        look.state = bar.state;
        look.direction = bar.direction;
        look.rect = bar.rect;
        look.palette = bar.palette;
        if (widget != nullptr) look.font = widget->font();
        look.orientation = bar.orientation;
        look.minimum = bar.minimum;
        look.maximum = bar.maximum;
        look.sliderPosition = bar.sliderPosition;
        look.sliderValue = bar.sliderValue;
        look.singleStep = bar.singleStep;
        look.pageStep = bar.pageStep;
        look.upsideDown = bar.upsideDown;
        look.subControls = bar.subControls;
        look.activeSubControls = bar.activeSubControls;
        look.pen = painter.pen();
        look.brush = painter.brush();
        look.painterFont = painter.font();
        look.hints = painter.renderHints();
        look.background = BackgroundOf(bar, widget);
        look.pixelRatio = painter.device()->devicePixelRatio();
        return look;
    }

    // The style's picture of `bar`, drawn by a painter in the state of
    // `painter`; null when a pixel of it is transparent.
    QImage Draw(const QStyleOptionSlider& bar, const QPainter& painter, const QWidget* widget, qreal ratio) const {
        QImage picture((QSizeF(bar.rect.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        {
            QPainter on(&picture);
            on.setPen(painter.pen());
            on.setBrush(painter.brush());
            on.setFont(painter.font());
            on.setBackground(painter.background());
            on.setBackgroundMode(painter.backgroundMode());
            on.setLayoutDirection(painter.layoutDirection());
            on.setRenderHints(painter.renderHints());
            on.translate(-bar.rect.topLeft());
            QProxyStyle::drawComplexControl(CC_ScrollBar, &bar, &on, widget);
        }
        ++gDrawn;
        for (int y = 0; y < picture.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                if (qAlpha(line[x]) != 255) return {};
            }
        }
        return picture;
    }

    mutable std::deque<std::pair<Look, QImage>> pictures_;
};

}  // namespace

void KeepScrollBarPictures(QScrollBar* bar) {
    static QPointer<QStyle> style;
    if (style.isNull()) {
        QStyle* base = QStyleFactory::create(QApplication::style()->name());
        if (base == nullptr) return;
        style = new PictureStyle(base);
        style->setParent(qApp);
    }
    bar->setStyle(style);
}

std::int64_t ScrollBarPicturesDrawn() { return gDrawn; }

std::int64_t ScrollBarPicturesShown() { return gShown; }

}  // namespace terminal
