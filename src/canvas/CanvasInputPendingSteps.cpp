// Minimal forms of two scrolling operations that the drawn bars and edge
// scrolling call; CanvasScrolling.cpp holds their full forms.
#include "canvas/ZarvoScrollingCanvas.h"

void ZarvoScrollingCanvas::setZoomPoint(const std::shared_ptr<fw::Point>& p) {
    if (p) {
        mZoomPoint = std::make_shared<ZarvoGeometry::DoublePoint>(static_cast<double>(p->X),
                                                                  static_cast<double>(p->Y));
        return;
    }
    mZoomPoint = std::make_shared<ZarvoGeometry::DoublePoint>(
        (static_cast<double>(Width()) / 2 - mbounds->left()) / lZoom,
        (static_cast<double>(Height()) / 2 - mbounds->top()) / lZoom);
}

void ZarvoScrollingCanvas::setScrollMouseTargetPoint(const std::shared_ptr<fw::Point>& p) {
    mScrollMouseToPoint = p;
    if (p) setScrollToMouseTimer(true);
}
