#pragma once
// The names of the drawing layers' double-precision points and rectangles and
// their shared references, for headers that only hold or pass them (the
// classes are in ZarvoGeometry.h).

#include <memory>
#include <vector>

namespace fw {
struct Rect;
}

namespace ZarvoGeometry {

class DoublePoint;
class DoubleRect;
using DoublePointRef = std::shared_ptr<DoublePoint>;
using DoubleRectRef = std::shared_ptr<DoubleRect>;
// The pieces returned by `split` and the region operators; owned by the caller.
using DoubleRectList = std::vector<DoubleRectRef>;
// The cached integer conversion of a rectangle, shared with every caller.
using IntegerRectRef = std::shared_ptr<const fw::Rect>;

}  // namespace ZarvoGeometry
