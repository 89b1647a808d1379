/*
 * Connects a canvas widget to the Qt environment around it and feeds wheel and gesture input into
 * the canvas. Attach builds two scroll bars and links them with the scroll view in both
 * directions: moving a bar calls UserScroll, and the view's Changed callback runs Present, which
 * lays out the bars and sets their values. The presenting_ flag keeps the second path from
 * triggering the first. Detach undoes these links and also runs at the start of Attach and on
 * destruction.
 */
#include "canvas/CanvasWidgetHost.h"

#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <limits>

#include "canvas/CanvasNativeView.h"
#include "canvas/ZarvoScrollingCanvas.h"
#include "support/ZarvoGeometry.h"

namespace {

int ClampToInt(double v) {
    // NaN has to be caught first: std::clamp would pass it through, and converting it to int is
    // undefined behaviour. Otherwise negatives become 0, fractions are dropped (12.9 gives 12) and
    // huge values stop at the largest int.
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(std::numeric_limits<int>::max())));
}

}  // namespace

CanvasWidgetHost::CanvasWidgetHost(QWidget* canvasWidget) : widget_(canvasWidget) {}

CanvasWidgetHost::~CanvasWidgetHost() { Detach(); }

bool CanvasWidgetHost::TransientScrollBars() const {
    if (widget_ == nullptr) return false;
    return widget_->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, widget_) != 0;
}

std::int64_t CanvasWidgetHost::ScrollBarExtent() const {
    if (widget_ == nullptr) return 0;
    return widget_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget_);
}

QPalette CanvasWidgetHost::Palette() const { return widget_ != nullptr ? widget_->palette() : QPalette(); }

double CanvasWidgetHost::DevicePixelRatio() const {
    if (widget_ == nullptr) return 0;
    QWidget* top = widget_->window();
    // A canvas that is itself the top-level widget gets 0, just like a missing widget.
    if (top == nullptr || top == widget_) return 0;
    if (QWindow* handle = top->windowHandle(); handle != nullptr && handle->screen() != nullptr) {
        return handle->screen()->devicePixelRatio();
    }
    return widget_->devicePixelRatioF();
}

double CanvasWidgetHost::RefreshRate() const {
    QWidget* top = widget_ != nullptr ? widget_->window() : nullptr;
    QWindow* handle = top != nullptr ? top->windowHandle() : nullptr;
    const double rate = handle != nullptr && handle->screen() != nullptr ? handle->screen()->refreshRate() : 0;
    return rate >= 1 ? rate : kDefaultRefreshRate;
}

void CanvasWidgetHost::Attach(ZarvoScrollingCanvas& canvas, CanvasNativeView& view) {
    Detach();
    if (widget_ == nullptr) return;
    view_ = &view;
    // If no shared_ptr owns the canvas, the lock yields null and Present returns without touching
    // the bars.
    canvas_ = std::static_pointer_cast<ZarvoScrollingCanvas>(canvas.weak_from_this().lock());
    // Acts as the receiver of the connections made below, so deleting it in Detach cuts the
    // lambdas that capture this.
    context_ = new QObject(widget_);

    horizontal_ = new QScrollBar(Qt::Horizontal, widget_);
    vertical_ = new QScrollBar(Qt::Vertical, widget_);
    for (QScrollBar* bar : {horizontal_.data(), vertical_.data()}) {
        bar->hide();
        bar->setFocusPolicy(Qt::NoFocus);
        const bool isHorizontal = bar == horizontal_.data();
        QObject::connect(bar, &QScrollBar::valueChanged, context_, [this, isHorizontal](int value) {
            // setRange and setValue in Present also emit valueChanged. Without this test a view at
            // 10.7 would be scrolled back to the bar's whole number, 10, just by being shown.
            if (presenting_ || view_ == nullptr) return;
            const auto visible = view_->DocumentVisibleRect();
            if (isHorizontal) {
                view_->UserScroll(value, visible.top());
            } else {
                view_->UserScroll(visible.left(), value);
            }
        });
    }
    view.Changed = [this] { Present(); };
    WatchScreen();
    Present();
}

// Can be called repeatedly, because the QPointers read null once their objects are deleted. An
// attached view must still be alive here, since its callback, which captures this, is cleared
// first.
void CanvasWidgetHost::Detach() {
    if (view_ != nullptr) view_->Changed = nullptr;
    view_ = nullptr;
    canvas_.reset();
    delete context_.data();
    delete horizontal_.data();
    delete vertical_.data();
}

void CanvasWidgetHost::WatchScreen() {
    QWidget* top = widget_->window();
    if (top == nullptr || top == widget_) return;
    QWindow* handle = top->windowHandle();
    if (handle == nullptr) return;
    QObject::connect(handle, &QWindow::screenChanged, context_, [this](QScreen*) {
        if (auto canvas = canvas_.lock()) canvas->NativeBackingPropertiesChanged();
    });
}

void CanvasWidgetHost::Present() {
    auto canvas = canvas_.lock();
    if (view_ == nullptr || canvas == nullptr || horizontal_ == nullptr || vertical_ == nullptr) return;
    presenting_ = true;
    // Clears the flag however Present is left, so an exception cannot leave the bars deaf to the
    // user.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{presenting_};

    const auto frame = view_->FrameInView(static_cast<double>(canvas->Height()));
    const auto visible = view_->DocumentVisibleRect();
    const int t = ClampToInt(static_cast<double>(view_->ScrollerThickness()));
    const bool showH = view_->ShowsHorizontalScroller();
    const bool showV = view_->ShowsVerticalScroller();
    const int left = static_cast<int>(frame.left());
    const int top = static_cast<int>(frame.top());
    const int width = ClampToInt(frame.width());
    const int height = ClampToInt(frame.height());

    // With both bars shown, a 200 by 100 frame and a thickness of 15, this bar is 185 wide and
    // sits 85 below the frame's top, while the vertical one is 85 high, leaving the corner square
    // free.
    horizontal_->setGeometry(left, top + height - t, std::max(0, width - (showV ? t : 0)), t);
    // The range goes in before the value, since QScrollBar limits a value to its current range and
    // a stale one could cut the position short.
    horizontal_->setRange(0, ClampToInt(view_->MaxScrollX()));
    horizontal_->setPageStep(std::max(1, ClampToInt(visible.width())));
    horizontal_->setValue(ClampToInt(visible.left()));
    horizontal_->setVisible(showH);

    vertical_->setGeometry(left + width - t, top, t, std::max(0, height - (showH ? t : 0)));
    vertical_->setRange(0, ClampToInt(view_->MaxScrollY()));
    vertical_->setPageStep(std::max(1, ClampToInt(visible.height())));
    vertical_->setValue(ClampToInt(visible.top()));
    vertical_->setVisible(showV);
}

// ===================================================================
// Where the widget's wheel and gestures enter the canvas
// ===================================================================

// The wheel goes the framework's way: the desktop's lines a notch of 120,
// positive towards the end of the content.
bool ZarvoScrollingCanvas::NativeWheel(const CanvasWheelInput& in) {
    const WheelInput e = WheelFromQt(in.x, in.y, QPoint(static_cast<int>(in.pixelDeltaX), static_cast<int>(in.pixelDeltaY)),
                                     QPoint(static_cast<int>(in.angleDeltaX), static_cast<int>(in.angleDeltaY)),
                                     static_cast<Qt::ScrollPhase>(in.phase));
    if (SwipeGesture(e)) return true;
    // Native scroll bars: the hidden scroll view scrolls by the event itself,
    // by the same step a wheel notch as the canvas's own scrolling.
    const double dx = in.precise ? in.pixelDeltaX : in.angleDeltaX / 120.0 * WheelNotchPoints();
    const double dy = in.precise ? in.pixelDeltaY : in.angleDeltaY / 120.0 * WheelNotchPoints();
    const DoubleRect visible = NativeDocumentVisibleRect();
    // The deltas are positive up and left, so they are subtracted: one notch towards the user has
    // angleDeltaY -120, dy becomes -WheelNotchPoints(), and the visible top moves that far down
    // the content.
    NativeScrollPoint(visible.left() - dx, visible.top() - dy);
    return true;
}

// A touchpad gesture: two fingers resting (its beginning and end), a pinch
// step or a rotation step.
bool ZarvoScrollingCanvas::NativeGesture(const CanvasGestureInput& in) {
    switch (in.kind) {
    case CanvasGestureInput::Kind::Begin: TouchBegan(TouchInput{29, 2}); return true;
    case CanvasGestureInput::Kind::End: TouchEnded(TouchInput{29, 0}); return true;
    case CanvasGestureInput::Kind::Zoom: ZoomGesture(MagnifyInput{in.x, in.y, in.value, 30}); return true;
    case CanvasGestureInput::Kind::Rotate: RotateGesture(RotateInput{in.x, in.y, in.value, 18}); return true;
    default: return false;
    }
}
