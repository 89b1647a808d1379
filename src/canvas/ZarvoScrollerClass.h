#pragma once
// The drawn scroll bar of the scrolling canvas: a rounded, semi-transparent
// knob laid over the content inside the canvas's scroller area (no track).
// It maps the canvas's scroll position onto the knob's place and length,
// turns knob movements back into scroll positions, fades in and out, and
// asks the canvas to repaint its strip through its Refresh event.
//
// Each canvas owns two (ScrollH, ScrollV). All positions are in the canvas's
// view points; Double-to-Integer conversions truncate towards zero.
//
// Main thread only.

#include <cstdint>
#include <memory>

#include "platform/core/ZarvoEvent.h"
#include "platform/core/Color.h"
#include "platform/widgets/Control.h"
#include "support/TimerKRM.h"
#include "support/ZarvoGeometry.h"

namespace fw {
class Graphics;
}

class ZarvoScrollingCanvas;

class ZarvoScrollerClass {
public:
    // A bar for `canvas` (held weakly: the canvas owns its bars), vertical or
    // horizontal, `size` points thick.
    ZarvoScrollerClass(ZarvoScrollingCanvas* canvas, bool vertical, std::int64_t size);
    virtual ~ZarvoScrollerClass();
    ZarvoScrollerClass(const ZarvoScrollerClass&) = delete;
    ZarvoScrollerClass& operator=(const ZarvoScrollerClass&) = delete;

    // ---- layout and mapping ----
    virtual void AdjustBounds();
    // Drops the fade timer and the reference to the canvas.
    virtual void close();
    std::int64_t AvailableRange() const;

    // ---- drawing ----
    // Draws the knob at its place in the canvas's view coordinates; x and y
    // are not consulted (the knob knows its own place).
    virtual void DrawInto(fw::Graphics& g, std::int64_t x, std::int64_t y);

    // ---- visibility, fading and input ----
    virtual void Show(bool immediately);
    virtual void Hide(bool immediately);
    // One fade step; `timer` is the fade timer (null: a step without one,
    // which moves the opacity by one unit of 10).
    void AnimateVisible(TimerKRM* timer);
    virtual bool MouseDown(std::int64_t x, std::int64_t y);
    virtual void MouseDrag(std::int64_t x, std::int64_t y);
    virtual bool MouseMove(std::int64_t x, std::int64_t y);

    // Raises Refresh with the bar's repaint rectangle.
    void doRefresh();

    // ---- properties ----
    double Left() const { return mLeft; }
    void setLeft(double v);
    double Top() const { return mTop; }
    void setTop(double v);
    std::int64_t Width() const { return mWidth; }
    void setWidth(std::int64_t v);
    std::int64_t Height() const { return mHeight; }
    void setHeight(std::int64_t v);
    std::int64_t Scrollength() const;
    void setScrollength(std::int64_t v);
    std::int64_t Size() const;
    void setSize(std::int64_t v);
    // The scroll range along this bar's axis, in view points. Assigning it
    // sets the knob length (Scrollength) and Scale, and starts a fade.
    double Maximum() const { return mMaximum; }
    void setMaximum(double m);
    // The knob's travel from the start of the track, as last set by the bar's
    // own presses and drags (or limited by a layout); the content offset is
    // Value x Scale. Assigning limits it to 0 .. Maximum / Scale, so the
    // content offset never passes Maximum, and scrolls the canvas there.
    double Value() const { return mValue; }
    void setValue(double v);
    std::int64_t Opacity() const { return mOpacity; }
    void setOpacity(std::int64_t v) { mOpacity = v; }
    fw::Color FillColor() const { return mFillColor; }
    void setFillColor(fw::Color c) { mFillColor = c; }
    fw::Color BorderColor() const { return mBorderColor; }
    void setBorderColor(fw::Color c) { mBorderColor = c; }
    std::int64_t BorderWidth() const { return mBorderWidth; }
    void setBorderWidth(std::int64_t v) { mBorderWidth = v; }
    bool HasBorder() const { return mHasBorder; }
    void setHasBorder(bool v) { mHasBorder = v; }
    bool AutoHide() const;
    void setAutoHide(bool v) { mAutoHide = v; }
    bool Visible() const { return mVisible; }
    void setVisible(bool v);

    // ---- event ----
    // The bar's strip needs repainting (an area in view coordinates).
    ZarvoEvent<void(const ZarvoGeometry::DoubleRect&)> Refresh;

    // ---- fields ----
    ZarvoScrollingCanvas* Parent = nullptr;
    bool vertical = false;
    ZarvoGeometry::DoubleRectRef Bounds;
    ZarvoGeometry::DoubleRectRef TrackBounds;
    bool HasCounterpart = true;
    bool onLeft = false;
    bool PageScroll = false;
    bool Dragging = false;
    bool ignoreDrag = false;
    std::int64_t MouseDownx = 0;
    std::int64_t MouseDownY = 0;
    double LastMS = 0;
    double Scale = 0;
    // The canvas's cursor, saved while the pointer hovers the bar (Standard
    // is the framework's nil cursor: the default arrow).
    fw::MouseCursor TempCursor = fw::MouseCursor::Standard;
    std::shared_ptr<TimerKRM> VisibleTimer;

private:
    // The canvas's switch for this bar's orientation (ScrollBarVertical or
    // ScrollBarHorizontal); false without a canvas.
    bool OrientationEnabled() const;
    // The knob travel that puts the content offset at Maximum: Maximum / Scale.
    double TravelLimit() const;

    double mLeft = 0;
    double mTop = 0;
    std::int64_t mWidth = 0;
    std::int64_t mHeight = 0;
    std::int64_t mSize = 8;
    double mMaximum = 0;
    double mValue = 0;
    std::int64_t mOpacity = 0;
    bool mVisible = false;
    // Kept as assigned; every decision reads the canvas's AutoHideScrollers.
    bool mAutoHide = true;
    fw::Color mFillColor;
    fw::Color mBorderColor;
    std::int64_t mBorderWidth = 1;
    bool mHasBorder = false;
};
