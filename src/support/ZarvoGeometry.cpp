/*
 * Implements rectangle arithmetic on stored double edges: setters keep right and bottom in step
 * and empty the caches, and reads refill those caches on demand. The predicates look at the
 * unrotated edges; the angle matters to the rotated box and its union, to comparison, and to
 * results that carry it along. The region operators share one path: a guard built from the
 * predicates returns a lone clone for the simple cases, otherwise split cuts both rectangles into
 * grid cells and Filter keeps those the operator wants. Because const reads write the caches, one
 * rectangle must stay on one thread.
 */
#include "support/ZarvoGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ZarvoGeometry {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPi = 6.283185307179586;

// NaN converts to 0; values beyond the 64-bit range clamp to its ends.
// 2^63 is exactly representable; every double below it converts exactly.
int64_t ToInt64(double v) {
    // The range tests must come before the cast, since converting NaN or an out-of-range double to
    // an integer is undefined behaviour in C++.
    if (std::isnan(v)) return 0;
    // The test is >= because INT64_MAX itself has no exact double; the nearest one is 2^63,
    // already one too large. The lower test is a plain < because -2^63 is exactly INT64_MIN and
    // converts normally.
    if (v >= 9223372036854775808.0) return INT64_MAX;
    if (v < -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(v);
}

// Ascending, NaN after every number: a strict weak order even with NaN.
bool EdgeLess(double a, double b) {
    // std::sort requires a strict weak order, which a bare a < b does not give once NaN is among
    // the values. Testing a first makes two NaNs equivalent, as neither is less than the other.
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

// Keeps the pieces for which `keep` holds, in their order. The region
// operators' removal conditions are written as their negation here.
template <typename Keep>
DoubleRectList Filter(DoubleRectList pieces, Keep keep) {
    std::erase_if(pieces, [&](const DoubleRectRef& p) { return !keep(*p); });
    return pieces;
}

}  // namespace

// --- DoublePoint -----------------------------------------------------------

fw::Point DoublePoint::Operator_Convert() const { return fw::Point(ToInt64(std::round(x)), ToInt64(std::round(y))); }

// --- DoubleRect: construction ----------------------------------------------

DoubleRect::DoubleRect() {
    setLeft(0);
    setWidth(0);
    setTop(0);
    setHeight(0);
}

DoubleRect::DoubleRect(double left, double top, double width, double height, double rotation) {
    // Each setter recomputes the far edge from what is stored so far: for left 10 and width 5,
    // right is 10 after setLeft and 15 after setWidth.
    setLeft(left);
    setTop(top);
    setWidth(width);
    setHeight(height);
    setRotation(rotation);
}

DoubleRect::DoubleRect(const fw::Rect& r) {
    setLeft(static_cast<double>(r.Left));
    setWidth(static_cast<double>(r.Width));
    setTop(static_cast<double>(r.Top));
    setHeight(static_cast<double>(r.Height));
}

// The caches are left out of the initialiser list so that the copy never shares a cached object
// with its source. The base is default-constructed because ownership is not copied: the new object
// belongs to no shared_ptr until one takes it.
DoubleRect::DoubleRect(const DoubleRect& other)
    : std::enable_shared_from_this<DoubleRect>(), dataStruct(other.dataStruct), mRotation(other.mRotation) {}

DoubleRect& DoubleRect::operator=(const DoubleRect& other) {
    // Self-assignment changes nothing, so the caches survive it. In the other case the values
    // change under the same object, and existing shared_ptr owners see the new ones.
    if (this != &other) {
        dataStruct = other.dataStruct;
        mRotation = other.mRotation;
        DropCaches();
    }
    return *this;
}

DoubleRectRef DoubleRect::Clone() const {
    return std::make_shared<DoubleRect>(dataStruct.left, dataStruct.top, dataStruct.width, dataStruct.height,
                                        mRotation);
}

// --- Properties ------------------------------------------------------------

void DoubleRect::DropCaches() {
    // Resetting releases only this rectangle's hold. Shared objects handed out earlier live on
    // with their holders and keep the old values, but references from CachedRect or RotatedBounds
    // into a cache must not be used after a setter has run.
    mRectValue.reset();
    mRect.reset();
    mRotatedRect.reset();
}

void DoubleRect::setLeft(double v) {
    dataStruct.left = v;
    dataStruct.right = v + dataStruct.width;
    DropCaches();
}

void DoubleRect::setTop(double v) {
    dataStruct.top = v;
    dataStruct.bottom = v + dataStruct.height;
    DropCaches();
}

void DoubleRect::setWidth(double v) {
    dataStruct.width = v;
    dataStruct.right = dataStruct.left + v;
    DropCaches();
}

void DoubleRect::setHeight(double v) {
    dataStruct.height = v;
    dataStruct.bottom = dataStruct.top + v;
    DropCaches();
}

void DoubleRect::setRight(double v) {
    setWidth(v - dataStruct.left);
    // Must follow setWidth, which writes right as left + (v - left); rounding can make that differ
    // from v. Storing v afterwards lets a cut at v leave two pieces whose shared edge is
    // identical.
    dataStruct.right = v;
}

void DoubleRect::setBottom(double v) {
    setHeight(v - dataStruct.top);
    dataStruct.bottom = v;
}

DoublePoint DoubleRect::Center() const { return DoublePoint(HorizontalCenter(), VerticalCenter()); }

void DoubleRect::setCenter(const DoublePoint& p) {
    // Moves without resizing: with width 10 and p.x 20, left becomes 15 and right 25.
    setLeft(p.x - dataStruct.width / 2);
    setTop(p.y - dataStruct.height / 2);
}

void DoubleRect::setRotation(double v) {
    mRotation = v;
    if (mRotation > kTwoPi) mRotation -= kTwoPi;
    if (mRotation < 0) mRotation += kTwoPi;
    // The integer conversion ignores the angle, so its cache stays valid here.
    mRotatedRect.reset();
}

// --- Predicates ------------------------------------------------------------

bool DoubleRect::Contains(const DoubleRect& other) const {
    const auto& s = dataStruct;
    const auto& o = other.dataStruct;
    return o.left > s.left && o.top > s.top && s.right > o.right && s.bottom > o.bottom;
}

bool DoubleRect::Contains(const DoublePoint& p) const {
    const auto& s = dataStruct;
    return p.x > s.left && s.right > p.x && p.y > s.top && s.bottom > p.y;
}

bool DoubleRect::Contains(const fw::Point& p) const {
    return Contains(DoublePoint(static_cast<double>(p.X), static_cast<double>(p.Y)));
}

bool DoubleRect::Contains(const fw::Rect& r) const {
    CachedRect();
    const auto& s = dataStruct;
    return static_cast<double>(r.Left) > s.left && static_cast<double>(r.Top) > s.top &&
           s.right > static_cast<double>(r.Right()) && s.bottom > static_cast<double>(r.Bottom());
}

bool DoubleRect::Intersects(const DoubleRect& other) const {
    // Strict containment is ruled out first, so what remains is partial overlap. Against (0, 0,
    // 10, 10), the rectangle (2, 2, 5, 5) gives false, but (0, 0, 5, 5) gives true because it
    // shares edges, and so does an equal rectangle of positive size. The region operators depend
    // on this distinction.
    if (other.Contains(*this)) return false;
    if (Contains(other)) return false;
    const auto& s = dataStruct;
    const auto& o = other.dataStruct;
    if (o.left >= s.right || s.left >= o.right || o.top >= s.bottom || s.top >= o.bottom) return false;
    return true;
}

bool DoubleRect::Intersects(const fw::Rect& r) const {
    if (r.Contains(CachedRect())) return false;
    if (Contains(r)) return false;
    const auto& s = dataStruct;
    if (static_cast<double>(r.Left) > s.right || s.left > static_cast<double>(r.Right()) ||
        static_cast<double>(r.Top) > s.bottom || s.top > static_cast<double>(r.Bottom()))
        return false;
    return true;
}

bool DoubleRect::Overlaps(const DoubleRect& other) const {
    const auto& s = dataStruct;
    const auto& o = other.dataStruct;
    return !(o.left > s.right || s.left > o.right || o.top > s.bottom || s.top > o.bottom);
}

bool DoubleRect::Overlaps(const fw::Rect& r) const {
    const auto& s = dataStruct;
    return !(static_cast<double>(r.Left) > s.right || s.left > static_cast<double>(r.Right()) ||
             static_cast<double>(r.Top) > s.bottom || s.top > static_cast<double>(r.Bottom()));
}

// --- New rectangles --------------------------------------------------------

DoubleRectRef DoubleRect::Intersection(const DoubleRect& other) const {
    return std::make_shared<DoubleRect>(IntersectionValue(other));
}

DoubleRect DoubleRect::IntersectionValue(const DoubleRect& other) const {
    const auto& s = dataStruct;
    const auto& o = other.dataStruct;
    const double l = MaxD(s.left, o.left);
    const double t = MaxD(s.top, o.top);
    const double r = MinD(s.right, o.right);
    const double b = MinD(s.bottom, o.bottom);
    // Spans 0 to 10 and 5 to 15 give left 5 and width 6. Spans 0 to 10 and 20 to 30 give left 20
    // and width -9, so callers that need a real common area must test for it first.
    return DoubleRect(l, t, r - l + 1, b - t + 1, mRotation);
}

DoubleRectRef DoubleRect::Intersection(const fw::Rect& rect) const {
    const auto& s = dataStruct;
    const double l = MaxD(s.left, static_cast<double>(rect.Left));
    const double t = MaxD(s.top, static_cast<double>(rect.Top));
    const double r = MinD(s.right, static_cast<double>(rect.Right()));
    const double b = MinD(s.bottom, static_cast<double>(rect.Bottom()));
    return std::make_shared<DoubleRect>(l, t, r - l + 1, b - t + 1, mRotation);
}

DoubleRectRef DoubleRect::Union(const DoubleRect& other) const {
    return std::make_shared<DoubleRect>(UnionValue(other));
}

DoubleRect DoubleRect::UnionValue(const DoubleRect& other) const {
    const auto& s = dataStruct;
    const auto& o = other.dataStruct;
    const double l = MinD(s.left, o.left);
    const double t = MinD(s.top, o.top);
    const double r = MaxD(s.right, o.right);
    const double b = MaxD(s.bottom, o.bottom);
    return DoubleRect(l, t, r - l, b - t, 0);
}

DoubleRectRef DoubleRect::Union(const fw::Rect& rect) const {
    const auto& s = dataStruct;
    const double l = MinD(s.left, static_cast<double>(rect.Left));
    const double t = MinD(s.top, static_cast<double>(rect.Top));
    const double r = MaxD(s.right, static_cast<double>(rect.Right()));
    const double b = MaxD(s.bottom, static_cast<double>(rect.Bottom()));
    return std::make_shared<DoubleRect>(l, t, r - l, b - t, 0);
}

DoubleRectRef DoubleRect::UnionWithRotation(const DoubleRect& other) const {
    return RotatedBounds().Union(other.RotatedBounds());
}

const DoubleRect& DoubleRect::RotatedBounds() const {
    // Returns a reference to this object or to its cache, so the result must not outlive the
    // rectangle or its next change.
    if (mRotation == 0) return *this;
    if (mRotatedRect) return *mRotatedRect;

    const double w = dataStruct.width;
    const double h = dataStruct.height;
    const double d = std::sqrt(h * h + w * w);
    const double a = std::atan2(h, w);
    double r = mRotation;
    // A half turn leaves the bounding box unchanged, and so does mirroring the angle about a
    // quarter turn. These two steps use that to fold the angle: 5/4 pi becomes pi/4, and 3/4 pi
    // becomes pi/4 as well.
    if (r > kPi) r = r - kPi;
    if (r > kHalfPi) r = kPi - r;
    // With diagonal d at angle a, the box width w cos r + h sin r equals d cos(r - a), and the
    // height w sin r + h cos r equals d sin(a + r). Width 4 and height 2 turned by pi/2 give 2 by
    // 4.
    const double s = std::sin(a + r);
    const double c = std::cos(r - a);
    const double boxWidth = c * d;
    const double boxHeight = s * d;
    const double cx = HorizontalCenter();
    const double cy = VerticalCenter();
    // The box is centred before the extra unit is added, so that unit falls on the right and
    // bottom. The 2 by 4 box about centre (2, 1) is stored as left 1, top -1, width 3, height 5.
    mRotatedRect =
        std::make_shared<DoubleRect>(cx - boxWidth / 2, cy - boxHeight / 2, boxWidth + 1, boxHeight + 1, 0);
    return *mRotatedRect;
}

DoubleRectRef DoubleRect::RotatedRect() const {
    if (mRotation == 0) {
        // The lock yields null when no shared_ptr owns this rectangle, hence the clone below.
        // Otherwise the caller receives the live object and sees later changes to it.
        if (auto self = std::const_pointer_cast<DoubleRect>(weak_from_this().lock())) return self;
        return Clone();
    }
    // Called for its side effect: with a nonzero rotation it leaves mRotatedRect filled.
    RotatedBounds();
    return mRotatedRect;
}

DoubleRectRef DoubleRect::Normalized() const { return std::make_shared<DoubleRect>(CachedRect()); }

void DoubleRect::Scale(double fx, double fy) {
    // Position scales about the origin along with the size: left 2 and width 4 with factor 3
    // become left 6, width 12, right 18.
    setLeft(dataStruct.left * fx);
    setWidth(dataStruct.width * fx);
    setTop(dataStruct.top * fy);
    setHeight(dataStruct.height * fy);
}

DoubleRectRef DoubleRect::Scaled(double fx, double fy) const {
    DoubleRectRef copy = Clone();
    copy->Scale(fx, fy);
    return copy;
}

DoubleRectRef DoubleRect::operator_multiply(double f) const {
    const auto& s = dataStruct;
    return std::make_shared<DoubleRect>(s.left * f, s.top * f, s.width * f, s.height * f, 0);
}

// --- Conversion and comparison ---------------------------------------------

const fw::Rect& DoubleRect::CachedRect() const {
    if (!mRectValue) {
        // Rounding outward keeps the double rectangle covered: edges 1.2 and 3.5 give Left 1 and
        // Width 3, and an edge at -1.5 floors to -2.
        const double left = std::floor(dataStruct.left);
        const double top = std::floor(dataStruct.top);
        mRectValue.emplace(ToInt64(left), ToInt64(top), ToInt64(std::ceil(dataStruct.right) - left),
                           ToInt64(std::ceil(dataStruct.bottom) - top));
    }
    return *mRectValue;
}

IntegerRectRef DoubleRect::Operator_Convert() const {
    if (!mRect) mRect = std::make_shared<const fw::Rect>(CachedRect());
    return mRect;
}

int64_t DoubleRect::Operator_Compare(const DoubleRect* other) const {
    if (other == nullptr) return -1;
    const auto& s = dataStruct;
    const auto& o = other->dataStruct;
    // A NaN in a compared value makes a rectangle unequal even to itself. The result 1 means only
    // "different", so it cannot serve as a sort order.
    const bool equal = o.left == s.left && o.top == s.top && o.width == s.width && o.height == s.height &&
                       other->mRotation == mRotation;
    return equal ? 0 : 1;
}

// --- Region operations -----------------------------------------------------

DoubleRectRef DoubleRect::SplitHorizontal(double x) {
    const auto& s = dataStruct;
    if (s.left >= x || x >= s.right) return nullptr;
    // The piece must be built before setRight, because s refers to the live data that setRight
    // changes. Cutting left 0, width 10 at 4 returns left 4, width 6 and leaves width 4 here.
    auto piece = std::make_shared<DoubleRect>(x, s.top, s.right - x, s.height, 0);
    setRight(x);
    return piece;
}

DoubleRectRef DoubleRect::SplitVertical(double y) {
    const auto& s = dataStruct;
    if (s.top >= y || y >= s.bottom) return nullptr;
    auto piece = std::make_shared<DoubleRect>(s.left, y, s.width, s.bottom - y, 0);
    setBottom(y);
    return piece;
}

DoubleRectList DoubleRect::split(const DoubleRect& other) const {
    const auto& s = dataStruct;
    const auto& o = other.dataStruct;
    std::array<double, 4> xs{s.left, o.left, s.right, o.right};
    std::array<double, 4> ys{s.top, o.top, s.bottom, o.bottom};
    // Four sorted edges bound three columns and three rows. For (0, 0, 10, 10) and (5, 5, 10, 10)
    // both axes hold 0, 5, 10, 15, giving nine 5 by 5 cells; k = 5 is the second row, third
    // column.
    std::sort(xs.begin(), xs.end(), EdgeLess);
    std::sort(ys.begin(), ys.end(), EdgeLess);

    DoubleRectList cells;
    cells.reserve(9);
    for (int k = 0; k < 9; ++k) {
        const int j = k / 3;
        const int i = k % 3;
        const double w = xs[i + 1] - xs[i];
        const double h = ys[j + 1] - ys[j];
        // Coinciding edges produce empty strips; two equal rectangles of positive size therefore
        // yield a single cell.
        if (w == 0 || h == 0) continue;
        cells.push_back(std::make_shared<DoubleRect>(xs[i], ys[j], w, h, 0));
    }
    return cells;
}

DoubleRectList DoubleRect::Operator_Add(const DoubleRect& other) const {
    const DoubleRect& s = *this;
    const DoubleRect& o = other;
    // When this rectangle strictly contains other, it already is the union, so the clone is the
    // full answer. In the split example above, seven of nine cells stay and the two corners
    // outside both go.
    if (!s.Intersects(o) && !o.Contains(s)) return {Clone()};
    // Removed: pieces that neither rectangle intersects.
    return Filter(split(o), [&](const DoubleRect& p) { return s.Intersects(p) || o.Intersects(p); });
}

DoubleRectList DoubleRect::Operator_Subtract(const DoubleRect& other) const {
    const DoubleRect& s = *this;
    const DoubleRect& o = other;
    if (!s.Intersects(o) && !s.Contains(o) && !o.Contains(s) && o != s) return {Clone()};
    // Removed: pieces outside self, and pieces that are part of other.
    return Filter(split(o), [&](const DoubleRect& p) {
        // The first test drops cells outside self, and also the hole when other lies strictly
        // inside, which leaves eight cells. The last test matters when other strictly contains
        // self: the cell equal to self is then removed and the list is empty.
        return s.Intersects(p) && !p.Intersects(o) && p != o && !o.Contains(p);
    });
}

DoubleRectList DoubleRect::operator_divide(const DoubleRect& other) const {
    const DoubleRect& s = *this;
    const DoubleRect& o = other;
    // When other strictly contains self, none of its edges crosses self, so there is nothing to
    // cut. In the opposite case the middle cell lies strictly inside self, where Intersects is
    // false; the filter's Contains test keeps it.
    if (!s.Intersects(o) && !s.Contains(o)) return {Clone()};
    // Removed: pieces that self neither intersects, contains nor equals.
    return Filter(split(o), [&](const DoubleRect& p) { return s.Intersects(p) || s.Contains(p) || p == s; });
}

DoubleRectList DoubleRect::Operator_Modulo(const DoubleRect& other) const {
    const DoubleRect& s = *this;
    const DoubleRect& o = other;
    // Containment also ends here, since Intersects is false for it. For the overlapping 10 by 10
    // pair above, the result is the two outer corner cells; equal rectangles of positive size give
    // an empty list.
    if (!s.Intersects(o)) return {Clone()};
    // Removed: pieces that either rectangle intersects.
    return Filter(split(o), [&](const DoubleRect& p) { return !s.Intersects(p) && !o.Intersects(p); });
}

}  // namespace ZarvoGeometry
