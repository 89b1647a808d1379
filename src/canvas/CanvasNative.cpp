// Placeholder definitions, replaced by the open/close and native code.
#include "canvas/ZarvoScrollingCanvas.h"

class CanvasNativeView {};
void CanvasNativeViewDeleter::operator()(CanvasNativeView* view) const { delete view; }

void ZarvoScrollingCanvas::setUseNativeScrollers(bool v) { mUseNativeScrollers = v; }
void ZarvoScrollingCanvas::setNSScrollerStyle(std::int64_t v) { mNSScrollerStyle = v; }
void ZarvoScrollingCanvas::handle_openEvent() {
    lastWidth = fw::Canvas::Width();
    lastHeight = fw::Canvas::Height();
    isOpen = true;
    setScrollingLayerSize(ScrollingLayerSize());
    setScrollPositionX(0);
    setScrollPositionY(0);
    ZarvoRaise(Open);
}
void ZarvoScrollingCanvas::handle_closeEvent() { ZarvoRaise(CloseEvent); }
bool ZarvoScrollingCanvas::EnableVibrancy(bool, bool, std::int64_t, std::int64_t, NSVisualEffectMaterials) {
    return false;
}
void ZarvoScrollingCanvas::UpdateDarkMode() {}
void ZarvoScrollingCanvas::UpdateIsMojave() {}
void ZarvoScrollingCanvas::AdjustNSScrollers() {}
void ZarvoScrollingCanvas::UpdateBorderColor() {}
void ZarvoScrollingCanvas::Event_Open() { handle_openEvent(); }
void ZarvoScrollingCanvas::Event_Close() { handle_closeEvent(); }
void ZarvoScrollingCanvas::Event_Activate() { ZarvoRaise(Activate); }
bool ZarvoScrollingCanvas::doesAutoHideScrollers = false;
ZarvoScrollingCanvas::~ZarvoScrollingCanvas() = default;
bool ZarvoScrollingCanvas::NativeDocumentViewExists() const { return false; }
bool ZarvoScrollingCanvas::NativeHasHorizontalScroller() const { return false; }
bool ZarvoScrollingCanvas::NativeHasVerticalScroller() const { return false; }
void ZarvoScrollingCanvas::NativeSetHasHorizontalScroller(bool) {}
void ZarvoScrollingCanvas::NativeSetHasVerticalScroller(bool) {}
ZarvoGeometry::DoubleRect ZarvoScrollingCanvas::NativeDocumentVisibleRect() const { return {}; }
void ZarvoScrollingCanvas::NativeScrollPoint(double, double) {}
void ZarvoScrollingCanvas::NativeSetDocumentSize(double, double) {}
ZarvoGeometry::DoubleRect ZarvoScrollingCanvas::NativeViewBounds() const { return {}; }
