#pragma once
// The toolkit around a scrolling canvas, behind a small interface so that
// tests drive the canvas's native half without a display.
//
// A host answers what the canvas asks of the system (the style's scroller
// preference and thickness, the palette, the screen's pixel ratio) and
// delivers what the system tells (palette, style and screen changes) by
// calling the canvas's Native* notices. It also presents the hidden scroll
// view's scrollers when the canvas uses native scrollers.
//
// CanvasWidgetHost is the host of a canvas on screen: it reads the canvas
// widget's QStyle and QPalette, watches its window's screen
// (QWindow::screenChanged; Qt 6.4 has no event for a pixel-ratio change of
// its own) and lays two QScrollBars over the canvas, kept in step with the
// scroll view. The widget's wheel, native gesture, palette and style events
// reach the canvas through its FilterEvent, converted into the two input
// structs below.
//
// Main thread only.

#include <QPalette>
#include <QPointer>
#include <QScrollBar>

#include <cstdint>
#include <memory>

class CanvasNativeView;
class QWidget;
class ZarvoScrollingCanvas;

// A wheel event: where (view points) and by how much.
struct CanvasWheelInput {
    double x = 0;
    double y = 0;
    // Wheel notches in eighths of a degree (120 a notch), positive away from
    // the user (up, left), as QWheelEvent::angleDelta gives them.
    double angleDeltaX = 0;
    double angleDeltaY = 0;
    // Pixels to scroll when the device reports them (touchpads), positive up
    // and left, as QWheelEvent::pixelDelta gives them; precise is then true.
    double pixelDeltaX = 0;
    double pixelDeltaY = 0;
    bool precise = false;
    // The scroll phase (a Qt::ScrollPhase value; Qt::NoScrollPhase on X11).
    int phase = 0;
};

// A native gesture (touchpad): its kind, amount and place (view points).
struct CanvasGestureInput {
    enum class Kind { Begin, End, Zoom, Rotate, Other };
    Kind kind = Kind::Other;
    // Zoom: the magnification step (0.1 = 10 % larger); Rotate: degrees.
    double value = 0;
    double x = 0;
    double y = 0;
};

class CanvasNativeHost {
public:
    virtual ~CanvasNativeHost() = default;

    // Whether the style's scroll bars are transient (overlay, auto-hiding).
    virtual bool TransientScrollBars() const = 0;
    // The style's scroll bar thickness in points.
    virtual std::int64_t ScrollBarExtent() const = 0;
    // The palette the canvas is drawn with.
    virtual QPalette Palette() const = 0;
    // Device pixels per point of the canvas's screen; 0 when it has no window.
    virtual double DevicePixelRatio() const = 0;
    // Frames a second the canvas's screen shows (the pace of animations).
    virtual double RefreshRate() const { return kDefaultRefreshRate; }
    static constexpr double kDefaultRefreshRate = 60;

    // Starts delivering the system's notices to `canvas`, and presenting
    // `view` (its hidden scroll view, which outlives the attachment).
    virtual void Attach(ZarvoScrollingCanvas& canvas, CanvasNativeView& view) = 0;
    // Stops both; the scrollers are gone from the canvas.
    virtual void Detach() = 0;
};

class CanvasWidgetHost final : public CanvasNativeHost {
public:
    explicit CanvasWidgetHost(QWidget* canvasWidget);
    ~CanvasWidgetHost() override;

    bool TransientScrollBars() const override;
    std::int64_t ScrollBarExtent() const override;
    QPalette Palette() const override;
    double DevicePixelRatio() const override;
    double RefreshRate() const override;
    void Attach(ZarvoScrollingCanvas& canvas, CanvasNativeView& view) override;
    void Detach() override;

    // The two scroll bars laid over the canvas (null when detached).
    QScrollBar* HorizontalBar() const { return horizontal_; }
    QScrollBar* VerticalBar() const { return vertical_; }

private:
    void Present();
    void WatchScreen();

    QPointer<QWidget> widget_;
    CanvasNativeView* view_ = nullptr;
    std::weak_ptr<ZarvoScrollingCanvas> canvas_;
    QPointer<QScrollBar> horizontal_;
    QPointer<QScrollBar> vertical_;
    QPointer<QObject> context_;
    bool presenting_ = false;
};
