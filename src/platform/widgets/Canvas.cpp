#include "platform/widgets/Canvas.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <algorithm>

#include "platform/draw/Graphics.h"
#include "platform/widgets/Window.h"
#include "platform/core/ZarvoEvent.h"

namespace fw {

namespace detail {

class CanvasWidget : public QWidget {
public:
    explicit CanvasWidget(Canvas* owner) : owner_(owner) {}
    void Detach() { owner_ = nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (owner_ != nullptr) owner_->PaintNow(event);
    }

private:
    Canvas* owner_;
};

}  // namespace detail

namespace {

QRect QtRect(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    return QRect(detail::ClampInt(x), detail::ClampInt(y), detail::ClampInt(std::max<std::int64_t>(0, w)),
                 detail::ClampInt(std::max<std::int64_t>(0, h)));
}

}  // namespace

Canvas::Canvas() : Control(new detail::CanvasWidget(this)) {
    QWidget* w = widget();
    w->setFocusPolicy(Qt::NoFocus);
    w->setAttribute(Qt::WA_Hover, false);
}

Canvas::~Canvas() {
    if (auto* w = static_cast<detail::CanvasWidget*>(widget())) w->Detach();
}

void Canvas::setTransparent(bool on) {
    transparent_ = on;
    Invalidate();
}

void Canvas::setUseFocusRing(bool on) {
    focusRing_ = on;
    if (QWidget* w = widget()) w->setAttribute(Qt::WA_MacShowFocusRect, on);
}

void Canvas::Invalidate(bool) {
    if (QWidget* w = widget(); w != nullptr && !IsClosed()) w->update();
}

void Canvas::Invalidate(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height, bool) {
    if (QWidget* w = widget(); w != nullptr && !IsClosed()) w->update(QtRect(x, y, width, height));
}

void Canvas::Refresh(bool) {
    if (QWidget* w = widget(); w != nullptr && !IsClosed()) w->repaint();
}

void Canvas::RefreshRect(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height, bool) {
    if (QWidget* w = widget(); w != nullptr && !IsClosed()) w->repaint(QtRect(x, y, width, height));
}

double Canvas::ScaleFactor() const {
    QWidget* w = widget();
    return w != nullptr ? w->devicePixelRatioF() : 1.0;
}

QWidget* Canvas::HostWidget(std::int64_t) { return widget(); }

void Canvas::PaintNow(QPaintEvent* event) {
    QWidget* w = widget();
    if (w == nullptr || IsClosed()) return;
    auto self = weak_from_this().lock();
    if (self == nullptr) return;
    const double scale = w->devicePixelRatioF();
    if (scale != lastScale_) {
        const bool first = lastScale_ == 0;
        lastScale_ = scale;
        if (!first) Raise("ScaleFactorChanged", [&] { Event_ScaleFactorChanged(scale); });
    }
    QPainter painter(w);
    if (eraseBackground_ && !transparent_) {
        QWidget* back = w->parentWidget() != nullptr ? w->parentWidget() : w;
        painter.fillRect(event->rect(), back->palette().color(QPalette::Window));
    }
    std::vector<Rect> areas;
    for (const QRect& r : event->region()) areas.push_back(Rect::FromQRect(r));
    Graphics g(&painter, w->width(), w->height());
    Raise("Paint", [&] { Event_Paint(g, areas); });
}

bool Canvas::FilterEvent(QObject* watched, QEvent* event) {
    if (!IsClosed() && watched == widget()) {
        if (event->type() == QEvent::WindowActivate) {
            RaiseFromQt("Activate", [&] { Event_Activate(); });
        } else if (event->type() == QEvent::WindowDeactivate) {
            RaiseFromQt("Deactivate", [&] { Event_Deactivate(); });
        }
    }
    return Control::FilterEvent(watched, event);
}

void Canvas::Event_Paint(Graphics& g, const std::vector<Rect>& areas) {
    ZarvoRaise(OnPaint, *this, g, areas);
}

void Canvas::Event_ScaleFactorChanged(double scale) {
    ZarvoRaise(OnScaleFactorChanged, *this, scale);
}

void Canvas::Event_Activate() {
    ZarvoRaise(OnActivate, *this);
}

void Canvas::Event_Deactivate() {
    ZarvoRaise(OnDeactivate, *this);
}

}  // namespace fw
