#include "platform/widgets/Canvas.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <algorithm>

#include "platform/draw/Graphics.h"
#include "platform/draw/SystemColors.h"
#include "platform/widgets/AccessibleAnswer.h"
#include "platform/widgets/Window.h"
#include "platform/core/ZarvoEvent.h"

namespace fw {

namespace detail {

class CanvasWidget : public QWidget {
public:
    explicit CanvasWidget(Canvas* owner) : owner_(owner) {}
    void Detach() { owner_ = nullptr; }
    Canvas* Owner() const { return owner_; }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (owner_ != nullptr) owner_->PaintNow(event);
    }

private:
    Canvas* owner_;
};

// A canvas that draws a push button, as assistive technology sees it: its
// caption as its name, its focus and enabled states as its widget's, and the
// press action (Space, as a push button's). Its answers hold at any moment
// of the canvas's life: once the canvas is gone it names nothing and offers
// no action.
class CanvasButtonAccessible : public QAccessibleWidget {
public:
    explicit CanvasButtonAccessible(CanvasWidget* widget) : QAccessibleWidget(widget, QAccessible::PushButton) {}

    QString text(QAccessible::Text t) const override {
        return AccessibleAnswer("CanvasButton.text", QString(), [&] {
            if (t == QAccessible::Name) {
                if (widget() == nullptr) return QString();
                if (!widget()->accessibleName().isEmpty()) return widget()->accessibleName();
                const Canvas* canvas = owner();
                return canvas != nullptr ? ToQString(canvas->AccessibleCaption()) : QString();
            }
            return QAccessibleWidget::text(t);
        });
    }

    QStringList actionNames() const override {
        return AccessibleAnswer("CanvasButton.actionNames", QStringList(), [&] {
            QStringList names = QAccessibleWidget::actionNames();
            if (widget() != nullptr && widget()->isEnabled() && owner() != nullptr) names.prepend(pressAction());
            return names;
        });
    }

    void doAction(const QString& action) override {
        AccessibleDo("CanvasButton.doAction", [&] {
            if (action != pressAction()) {
                QAccessibleWidget::doAction(action);
                return;
            }
            if (Canvas* canvas = owner(); canvas != nullptr && widget()->isEnabled()) canvas->PressFromAccessibility();
        });
    }

    QStringList keyBindingsForAction(const QString& action) const override {
        return AccessibleAnswer("CanvasButton.keyBindingsForAction", QStringList(), [&] {
            if (action == pressAction()) return QStringList{QStringLiteral("Space")};
            return QAccessibleWidget::keyBindingsForAction(action);
        });
    }

private:
    Canvas* owner() const {
        auto* canvas = static_cast<CanvasWidget*>(widget());
        return canvas != nullptr ? canvas->Owner() : nullptr;
    }
};

}  // namespace detail

namespace {

// Gives the canvases that draw push buttons their interface; every other
// object is left to the factories after this one and to Qt's own.
QAccessibleInterface* CanvasAccessibleFactory(const QString&, QObject* object) {
    auto* widget = dynamic_cast<detail::CanvasWidget*>(object);
    if (widget == nullptr || widget->Owner() == nullptr) return nullptr;
    if (widget->Owner()->AccessibleKind() != Canvas::AccessibleRole::PushButton) return nullptr;
    return new detail::CanvasButtonAccessible(widget);
}

QRect QtRect(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    return QRect(detail::ClampInt(x), detail::ClampInt(y), detail::ClampInt(std::max<std::int64_t>(0, w)),
                 detail::ClampInt(std::max<std::int64_t>(0, h)));
}

}  // namespace

Canvas::Canvas() : Control(new detail::CanvasWidget(this)) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&CanvasAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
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
    if (QWidget* w = widget()) {
        w->setAttribute(Qt::WA_MacShowFocusRect, on);
        w->update();
    }
}

bool Canvas::TabStop() const {
    const QWidget* w = widget();
    return w != nullptr && (w->focusPolicy() & Qt::TabFocus) != 0;
}

void Canvas::setTabStop(bool on) {
    QWidget* w = widget();
    if (w == nullptr) return;
    const bool clicks = (w->focusPolicy() & Qt::ClickFocus) != 0;
    w->setFocusPolicy(on ? (clicks ? Qt::StrongFocus : Qt::TabFocus) : (clicks ? Qt::ClickFocus : Qt::NoFocus));
}

bool Canvas::ShowsFocusRing() const {
    const QWidget* w = widget();
    return focusRing_ && w != nullptr && !IsClosed() && w->hasFocus();
}

Color Canvas::FocusRingColor() {
    return SystemColors::Named("keyboardFocusIndicatorColor").value_or(Color::RGB(48, 140, 198));
}

void Canvas::DrawFocusRing(Graphics& g) {
    g.SetForeColor(FocusRingColor());
    g.SetPenWidth(2);
    g.SetPenHeight(2);
    g.DrawRect(0, 0, g.Width(), g.Height());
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
    if (ShowsFocusRing()) {
        Graphics ring(&painter, w->width(), w->height());
        Raise("Paint", [&] { DrawFocusRing(ring); });
    }
}

void Canvas::PressFromAccessibility() {
    if (IsClosed()) return;
    auto self = weak_from_this().lock();
    if (self == nullptr) return;
    Raise("Press", [&] { AccessiblePress(); });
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
