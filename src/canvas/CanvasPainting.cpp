// Placeholder definitions, replaced by the painting code.
#include "canvas/ZarvoScrollingCanvas.h"

#include "platform/draw/Graphics.h"

void ZarvoScrollingCanvas::setrenderMode(std::int64_t v) { mrenderMode = v; }
void ZarvoScrollingCanvas::Invalidate() {}
void ZarvoScrollingCanvas::Refresh() {}
void ZarvoScrollingCanvas::RefreshRect(std::int64_t, std::int64_t, std::int64_t, std::int64_t) {}
void ZarvoScrollingCanvas::RefreshRectDragLayer(std::int64_t, std::int64_t, std::int64_t, std::int64_t) {}
void ZarvoScrollingCanvas::RefreshRectScrollingLayer(std::int64_t, std::int64_t, std::int64_t, std::int64_t) {}
void ZarvoScrollingCanvas::RefreshRectStaticLayer(std::int64_t, std::int64_t, std::int64_t, std::int64_t) {}
void ZarvoScrollingCanvas::drawInto(fw::Graphics&, std::int64_t, std::int64_t, bool) {}
void ZarvoScrollingCanvas::RenderToGraphics(fw::Graphics&, bool, bool, bool) {}
fw::PictureRef ZarvoScrollingCanvas::Snapshot(bool, bool, bool) { return nullptr; }
void ZarvoScrollingCanvas::PrintTo(fw::Graphics&, std::int64_t, std::int64_t, std::int64_t, std::int64_t,
                                   std::int64_t, std::int64_t, double) {}
void ZarvoScrollingCanvas::RefreshTimerRun(TimerKRM&) {}
void ZarvoScrollingCanvas::RefreshScroller(const DoubleRect& area) { invalidateArea(area); }
void ZarvoScrollingCanvas::invalidateArea(const DoubleRect&) {}
void ZarvoScrollingCanvas::ClipGraphics(fw::Graphics&, std::int64_t, std::int64_t, std::int64_t, std::int64_t,
                                        std::int64_t, std::int64_t, bool) {}
void ZarvoScrollingCanvas::Event_Paint(fw::Graphics& g, const std::vector<fw::Rect>&) {
    bool changed = false;
    SizeStep(g.Width(), g.Height(), changed);
}
