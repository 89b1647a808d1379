// Placeholder definitions, replaced by the wheel, animation and zoom code.
#include "canvas/ZarvoScrollingCanvas.h"

void ZarvoScrollingCanvas::setZoom(double v) { mZoom = v; }
void ZarvoScrollingCanvas::setPageScroll(bool v) { mPageScroll = v; }
void ZarvoScrollingCanvas::PageUp() {}
void ZarvoScrollingCanvas::PageDown() {}
void ZarvoScrollingCanvas::PageLeft() {}
void ZarvoScrollingCanvas::PageRight() {}
void ZarvoScrollingCanvas::ScrollToRect(std::int64_t, std::int64_t, std::int64_t, std::int64_t, double) {}
void ZarvoScrollingCanvas::setZoomTimer(bool v) { mZoomTimer = v; }
void ZarvoScrollingCanvas::setZoomSnapBackTimer(bool v) { mZoomSnapBackTimer = v; }
void ZarvoScrollingCanvas::setScrollToTimer(bool v) { mScrollToTimer = v; }
void ZarvoScrollingCanvas::setScrollToMouseTimer(bool v) { mScrollToMouseTimer = v; }
bool ZarvoScrollingCanvas::Event_MouseWheel(std::int64_t, std::int64_t, std::int64_t, std::int64_t) { return false; }
bool ZarvoScrollingCanvas::DoScrollWheel(double, double, double, double, std::int64_t, std::int64_t) { return false; }
std::int64_t ZarvoScrollingCanvas::ViewIsInBounds() { return 0; }
void ZarvoScrollingCanvas::ReRenderZoom(TimerKRM&) { Invalidate(); }
