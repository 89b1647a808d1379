#include "platform/core/Geometry.h"

#include <algorithm>
#include <limits>
#include <ostream>

namespace fw {

namespace {

constexpr int64_t kIntMin = std::numeric_limits<int>::min();
constexpr int64_t kIntMax = std::numeric_limits<int>::max();

int ClampToInt(int64_t v) { return static_cast<int>(std::clamp(v, kIntMin, kIntMax)); }

// QRect keeps its last covered unit, start + size - 1, as an int: the size is
// clamped further so that this edge stays representable.
int ClampSize(int start, int64_t size) {
    const int64_t low = std::max(kIntMin, kIntMin + 1 - start);
    const int64_t high = std::min(kIntMax, kIntMax - start);
    return static_cast<int>(std::clamp(size, low, high));
}

}  // namespace

QPoint Point::ToQPoint() const { return QPoint(ClampToInt(X), ClampToInt(Y)); }

QRect Rect::ToQRect() const {
    const int left = ClampToInt(Left);
    const int top = ClampToInt(Top);
    return QRect(left, top, ClampSize(left, Width), ClampSize(top, Height));
}

std::ostream& operator<<(std::ostream& out, const Point& p) { return out << '(' << p.X << ", " << p.Y << ')'; }

std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << '(' << r.Left << ", " << r.Top << ", " << r.Width << ", " << r.Height << ')';
}

}  // namespace fw
