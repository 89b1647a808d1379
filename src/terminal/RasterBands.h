#pragma once
// Drawing on the calling thread. Qt's raster engine hands a fill or an image
// of more than about a hundred rows of device pixels to its pool of threads
// in slices, and waits for them: waking the threads (and, the first time, in
// a new process, starting them) costs more than the drawing. Drawn in bands
// of kRasterBandRows device pixels, the engine draws each on the calling
// thread, with the same pixels.

#include <QRect>

#include <algorithm>
#include <cmath>

namespace terminal {

// Rows of device pixels a band holds: a multiple of every whole pixel ratio
// up to 4, so that a band is a whole number of logical rows at those.
inline constexpr int kRasterBandRows = 48;

// Calls `draw(band)` for each band of `rect` (logical pixels on a device of
// `pixelRatio`), top to bottom: rectangles of `rect`'s width that together
// cover it, each at most kRasterBandRows device pixels tall.
template <typename Draw>
void InRasterBands(const QRect& rect, double pixelRatio, Draw draw) {
    const int rows = std::max(1, static_cast<int>(std::floor(kRasterBandRows / std::max(pixelRatio, 1.0))));
    for (int top = rect.top(); top <= rect.bottom(); top += rows) {
        draw(QRect(rect.left(), top, rect.width(), std::min(rows, rect.bottom() + 1 - top)));
    }
}

}  // namespace terminal
