// The two members the canvas's native half calls on its pictures, until the
// picture code that keeps them is in this library: the backing scale (stored
// when at least 1, then announced) and the cached images (none kept yet).
#include "canvas/ZarvoScrollingCanvas.h"

void ZarvoScrollingCanvas::setBackingScale(double v) {
    if (!(v >= 1)) return;
    mBackingScale = v;
    ZarvoRaise(BackingScaleChanged, v);
}

void ZarvoScrollingCanvas::ReleaseCachedImages() {}
