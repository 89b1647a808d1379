#pragma once
// Double-precision points and rectangles for the drawing layers, with their
// region operations, and four minimum and maximum helpers.
//
// Coordinates are in points, x growing to the right and y downwards, so a
// normal rectangle has top less than bottom. All comparisons are IEEE
// comparisons: anything compared with NaN is false, and infinities, NaN, zero
// and negative sizes pass through every operation unchecked.
//
// Sharing. Rectangles and points are shared reference objects: callers hold
// them through DoubleRectRef / DoublePointRef (std::shared_ptr) and every
// operation that yields a new rectangle allocates one. A DoubleRect may also
// live on the stack or inside another object when nobody needs to share it;
// everything works on such a rectangle, only `RotatedRect` with rotation 0
// cannot hand out the rectangle itself (see there).
//
// The conventions the callers rely on, each deliberate:
//  - right = left + width and bottom = top + height, recomputed by every
//    setter, except that setRight / setBottom store their value exactly;
//  - `Contains` is strict: a rectangle or point on a shared edge is not
//    contained, and a rectangle does not contain itself;
//  - `Intersects` (two DoubleRects) is true only for rectangles that share
//    area while neither lies strictly inside the other; touching is not
//    intersecting. `Overlaps` is true for any rectangles that share area or
//    touch;
//  - `Intersection` is one unit wider and taller than the common area
//    (right - left + 1); `Union` is the exact covering rectangle.
//
// Properties use the Qt form: the getter is the property's name, the setter
// that name prefixed with "set": left() / setLeft(v), Center() / setCenter(p),
// Rotation() / setRotation(v).
//
// Caches. The integer conversion (`Operator_Convert`) and the rotated bounding
// box (`RotatedRect`) are cached per rectangle and hand out the same object
// until a setter drops them: every setter drops both, except setRotation,
// which keeps the integer conversion. Setters never recompute a cache. The
// predicates, the setters, the getters and a cached conversion allocate
// nothing; the integer conversion's value is cached inline, and the shared
// object handed out by `Operator_Convert` is only allocated on the first
// request after a change. A rectangle is used on one thread: even reads fill
// caches.
//
// Integer conversions (decided here):
//  - DoublePoint rounds halfway values away from zero (2.5 -> 3, -2.5 -> -3).
//  - A double that is NaN converts to 0; values beyond the signed 64-bit range
//    (infinities included) clamp to INT64_MIN / INT64_MAX.
//  - DoubleRect's Width is ceil(right) - floor(left) computed in doubles and
//    then converted by the rule above (likewise Height), so no integer
//    arithmetic can overflow.
//
// `split` sorts the edges ascending with NaN edges last.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Geometry.h"
#include "support/ZarvoGeometryFwd.h"

namespace ZarvoGeometry {

// a when a > b, otherwise b: b on equal values and whenever either is NaN.
// A Double as an Integer, truncated towards zero (NaN gives 0; values
// beyond the 64-bit range give its ends): how the drawing components turn
// lengths and positions into whole points unless they say otherwise.
inline int64_t TruncToInteger(double v) {
    if (v != v) return 0;
    if (v >= 9.2e18) return INT64_MAX;
    if (v <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(v);
}

constexpr double MaxD(double a, double b) { return a > b ? a : b; }
// a when a < b, otherwise b: b on equal values and whenever either is NaN.
constexpr double MinD(double a, double b) { return a < b ? a : b; }
constexpr int64_t MaxInt(int64_t a, int64_t b) { return a > b ? a : b; }
constexpr int64_t MinInt(int64_t a, int64_t b) { return a < b ? a : b; }

class DoublePoint {
public:
    double x = 0;
    double y = 0;

    DoublePoint() = default;
    DoublePoint(double x, double y) : x(x), y(y) {}

    // A new integer point, each coordinate rounded to the nearest whole number
    // (halfway away from zero; NaN 0; clamped to the 64-bit range).
    fw::Point Operator_Convert() const;
    explicit operator fw::Point() const { return Operator_Convert(); }
};

// left, top, width, height, right, bottom, in this order.
struct DoubleRectStruct {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    double right = 0;
    double bottom = 0;
};

class DoubleRect : public std::enable_shared_from_this<DoubleRect> {
public:
    // The stored rectangle. Read it freely; change it only through the setters,
    // which keep right and bottom in step and drop the caches.
    DoubleRectStruct dataStruct;

    // All zero, rotation 0.
    DoubleRect();
    // Set through setLeft, setTop, setWidth, setHeight and setRotation in that
    // order, so the rotation is normalised.
    DoubleRect(double left, double top, double width, double height, double rotation = 0);
    // Left, Width, Top and Height of `r`; rotation 0.
    explicit DoubleRect(const fw::Rect& r);

    // A value copy: the stored values (right and bottom exactly as stored) and
    // the rotation; the copy starts with empty caches. `Clone` instead builds
    // the copy through the five-value constructor.
    DoubleRect(const DoubleRect& other);
    DoubleRect& operator=(const DoubleRect& other);
    ~DoubleRect() = default;

    // A new rectangle from left, top, width, height and the stored rotation,
    // through the five-value constructor; empty caches.
    DoubleRectRef Clone() const;

    // --- Properties -------------------------------------------------------
    double left() const { return dataStruct.left; }
    double top() const { return dataStruct.top; }
    double width() const { return dataStruct.width; }
    double height() const { return dataStruct.height; }
    double right() const { return dataStruct.right; }
    double bottom() const { return dataStruct.bottom; }

    // Moves the rectangle: right = v + width. Drops both caches.
    void setLeft(double v);
    // Moves the rectangle: bottom = v + height. Drops both caches.
    void setTop(double v);
    // right = left + v. Drops both caches.
    void setWidth(double v);
    // bottom = top + v. Drops both caches.
    void setHeight(double v);
    // width = v - left through setWidth, then right = v exactly (which may
    // differ from left + width in the last bit). Drops both caches.
    void setRight(double v);
    // height = v - top through setHeight, then bottom = v exactly.
    void setBottom(double v);

    // (left + width / 2, top + height / 2), a new point on every read.
    DoublePoint Center() const;
    // setLeft(p.x - width / 2), then setTop(p.y - height / 2).
    void setCenter(const DoublePoint& p);

    double HorizontalCenter() const { return dataStruct.left + dataStruct.width / 2; }
    double VerticalCenter() const { return dataStruct.top + dataStruct.height / 2; }

    // In radians.
    double Rotation() const { return mRotation; }
    // Stores v, subtracts 2*pi once when above 2*pi, then adds 2*pi once when
    // below 0: 7 -> 7 - 2*pi, -1 -> 2*pi - 1, 2*pi stays, 13 -> 13 - 2*pi (still
    // above 2*pi), NaN stays. Drops only the rotated-box cache.
    void setRotation(double v);

    // --- Predicates (no allocation) ----------------------------------------
    // Strictly inside: other.left > left, other.top > top, right > other.right
    // and bottom > other.bottom.
    bool Contains(const DoubleRect& other) const;
    // Strictly inside: a point on an edge is outside.
    bool Contains(const DoublePoint& p) const;
    bool Contains(const fw::Point& p) const;
    // Strict, with r.Right and r.Bottom; fills the integer conversion cache.
    bool Contains(const fw::Rect& r) const;

    // Share area while neither strictly contains the other; touching edges or
    // corners do not intersect. Symmetric.
    bool Intersects(const DoubleRect& other) const;
    // False when r contains this rectangle's integer conversion (shared edges
    // allowed), when this rectangle strictly contains r, or when they are
    // apart; touching edges do intersect here. Fills the conversion cache.
    bool Intersects(const fw::Rect& r) const;

    // Share area or touch; containment counts.
    bool Overlaps(const DoubleRect& other) const;
    bool Overlaps(const fw::Rect& r) const;

    // --- New rectangles ----------------------------------------------------
    // (L, T, R - L + 1, B - T + 1) of the larger left and top and the smaller
    // right and bottom (MaxD / MinD), with this rectangle's rotation. Nothing
    // checks that the two meet: sizes may be 0 or negative.
    DoubleRectRef Intersection(const DoubleRect& other) const;
    // The same as values (no allocation).
    DoubleRect IntersectionValue(const DoubleRect& other) const;
    DoubleRect UnionValue(const DoubleRect& other) const;
    DoubleRectRef Intersection(const fw::Rect& r) const;
    // (L, T, R - L, B - T) of the smaller left and top and the larger right and
    // bottom (MinD / MaxD), rotation 0.
    DoubleRectRef Union(const DoubleRect& other) const;
    DoubleRectRef Union(const fw::Rect& r) const;
    // `Union` of both rectangles' rotated bounding boxes; fills their caches.
    DoubleRectRef UnionWithRotation(const DoubleRect& other) const;

    // The axis-aligned bounding box of the rectangle turned about its centre
    // by its rotation, each size one larger, rotation 0. With rotation 0
    // exactly, the rectangle itself (the cache is neither read nor filled);
    // for a rectangle that no DoubleRectRef owns, a `Clone` in that case.
    // Otherwise cached: the same object until a setter drops it.
    DoubleRectRef RotatedRect() const;
    // The same box without sharing: this rectangle itself when the rotation is
    // 0, the cached box otherwise. Works on any rectangle.
    const DoubleRect& RotatedBounds() const;

    // The integer conversion turned back into a rectangle, rotation 0: the
    // edges snapped outward to whole numbers. Fills the conversion cache.
    DoubleRectRef Normalized() const;

    // In place: setLeft(left * fx), setWidth(width * fx), setTop(top * fy),
    // setHeight(height * fy). The rotation stays.
    void Scale(double fx, double fy);
    void Scale(double f) { Scale(f, f); }
    // The copying forms of Scale: `Clone`, then scaled in place. (C++ cannot
    // overload on the result alone, hence the separate name.)
    DoubleRectRef Scaled(double fx, double fy) const;
    DoubleRectRef Scaled(double f) const { return Scaled(f, f); }

    // (left * f, top * f, width * f, height * f), rotation 0.
    DoubleRectRef operator_multiply(double f) const;

    // --- Conversion and comparison -----------------------------------------
    // The integer rectangle Left = floor(left), Top = floor(top),
    // Width = ceil(right) - floor(left), Height = ceil(bottom) - floor(top).
    // The rotation is ignored. Cached: every call returns the same object until
    // a setter other than setRotation changes the rectangle.
    IntegerRectRef Operator_Convert() const;
    // The same value, without handing out the shared object (no allocation).
    explicit operator fw::Rect() const { return CachedRect(); }

    // -1 when other is absent; 0 when left, top, width, height and rotation
    // are each equal; 1 otherwise. Right and bottom are not compared.
    int64_t Operator_Compare(const DoubleRect* other) const;
    int64_t Operator_Compare(const DoubleRectRef& other) const { return Operator_Compare(other.get()); }
    int64_t Operator_Compare(const DoubleRect& other) const { return Operator_Compare(&other); }
    friend bool operator==(const DoubleRect& a, const DoubleRect& b) { return a.Operator_Compare(&b) == 0; }
    friend bool operator!=(const DoubleRect& a, const DoubleRect& b) { return a.Operator_Compare(&b) != 0; }

    // --- Region operations ---------------------------------------------------
    // Cuts at x when left < x < right: returns the part right of x,
    // (x, top, right - x, height) with rotation 0, and keeps the left part
    // through setRight(x). Otherwise nullptr, and nothing changes.
    DoubleRectRef SplitHorizontal(double x);
    // Cuts at y when top < y < bottom: returns (left, y, width, bottom - y)
    // with rotation 0 and keeps the upper part through setBottom(y).
    DoubleRectRef SplitVertical(double y);

    // The cells of the grid formed by both rectangles' edges, at most nine,
    // row by row from the top, left to right, rotation 0; cells of zero width
    // or height are left out. Neither rectangle changes.
    DoubleRectList split(const DoubleRect& other) const;

    // The grid cells of `split` that make up the union; [Clone] when the two
    // do not intersect and other does not contain this rectangle.
    DoubleRectList Operator_Add(const DoubleRect& other) const;
    // This rectangle less other, as grid cells; [Clone] when the two do not
    // intersect, neither contains the other and they are not equal.
    DoubleRectList Operator_Subtract(const DoubleRect& other) const;
    // This rectangle cut along other's edges; [Clone] when they do not
    // intersect and this rectangle does not contain other.
    DoubleRectList operator_divide(const DoubleRect& other) const;
    // The cells of the bounding box that neither rectangle covers; [Clone]
    // when the two do not intersect.
    DoubleRectList Operator_Modulo(const DoubleRect& other) const;

    friend DoubleRectList operator+(const DoubleRect& a, const DoubleRect& b) { return a.Operator_Add(b); }
    friend DoubleRectList operator-(const DoubleRect& a, const DoubleRect& b) { return a.Operator_Subtract(b); }
    friend DoubleRectList operator/(const DoubleRect& a, const DoubleRect& b) { return a.operator_divide(b); }
    friend DoubleRectList operator%(const DoubleRect& a, const DoubleRect& b) { return a.Operator_Modulo(b); }
    friend DoubleRectRef operator*(const DoubleRect& a, double f) { return a.operator_multiply(f); }

private:
    void DropCaches();
    // The integer conversion, computed into the inline cache when empty.
    const fw::Rect& CachedRect() const;

    double mRotation = 0;
    // Integer conversion cache: the value, and the shared object handed out by
    // Operator_Convert (allocated on request, dropped with the value).
    mutable std::optional<fw::Rect> mRectValue;
    mutable IntegerRectRef mRect;
    // Rotated bounding box cache.
    mutable DoubleRectRef mRotatedRect;
};

}  // namespace ZarvoGeometry
