// Placeholder definitions, replaced by the scroll bar code.
#include "canvas/ZarvoScrollerClass.h"

#include "canvas/ZarvoScrollingCanvas.h"

ZarvoScrollerClass::ZarvoScrollerClass(ZarvoScrollingCanvas* canvas, bool isVertical, std::int64_t size)
    : Parent(canvas), vertical(isVertical), Bounds(std::make_shared<ZarvoGeometry::DoubleRect>()), mSize(size) {}
ZarvoScrollerClass::~ZarvoScrollerClass() = default;
void ZarvoScrollerClass::AdjustBounds() {}
void ZarvoScrollerClass::close() { Parent = nullptr; }
std::int64_t ZarvoScrollerClass::AvailableRange() const { return 0; }
void ZarvoScrollerClass::DrawInto(fw::Graphics&, std::int64_t, std::int64_t) {}
void ZarvoScrollerClass::Show(bool) {}
void ZarvoScrollerClass::Hide(bool) {}
void ZarvoScrollerClass::AnimateVisible(TimerKRM&) {}
bool ZarvoScrollerClass::MouseDown(std::int64_t, std::int64_t) { return false; }
void ZarvoScrollerClass::MouseDrag(std::int64_t, std::int64_t) {}
bool ZarvoScrollerClass::MouseMove(std::int64_t, std::int64_t) { return false; }
void ZarvoScrollerClass::doRefresh() {}
void ZarvoScrollerClass::setLeft(double v) { mLeft = v; }
void ZarvoScrollerClass::setTop(double v) { mTop = v; }
void ZarvoScrollerClass::setWidth(std::int64_t v) { mWidth = v; }
void ZarvoScrollerClass::setHeight(std::int64_t v) { mHeight = v; }
std::int64_t ZarvoScrollerClass::Scrollength() const { return vertical ? mHeight : mWidth; }
void ZarvoScrollerClass::setScrollength(std::int64_t v) { (vertical ? mHeight : mWidth) = v; }
std::int64_t ZarvoScrollerClass::Size() const { return mSize; }
void ZarvoScrollerClass::setSize(std::int64_t v) { mSize = v; }
void ZarvoScrollerClass::setMaximum(double m) { mMaximum = m; }
void ZarvoScrollerClass::setValue(double v) { mValue = v; }
bool ZarvoScrollerClass::AutoHide() const { return mAutoHide; }
void ZarvoScrollerClass::setVisible(bool v) { mVisible = v; }
