#pragma once
// The framework's integer point and integer rectangle.
//
// Plain value types with public fields, cheap to copy, used for drawing, hit
// testing and window positions everywhere. Coordinates are signed 64-bit
// integers, x growing to the right and y downwards.
//
// A rectangle's Right() is Left + Width and its Bottom() is Top + Height: the
// edge just past the last covered unit, unlike QRect::right(), which is
// left + width - 1. Conversions to and from Qt therefore go through x, y,
// width and height only.

#include <cstdint>
#include <iosfwd>

#include <memory>

#include <QtCore/QPoint>
#include <QtCore/QRect>

namespace fw {

struct Point {
    int64_t X = 0;
    int64_t Y = 0;

    constexpr Point() = default;
    constexpr Point(int64_t x, int64_t y) : X(x), Y(y) {}

    friend constexpr bool operator==(const Point&, const Point&) = default;

    static Point FromQPoint(const QPoint& p) { return Point(p.x(), p.y()); }
    // Each coordinate is clamped to the range of int.
    QPoint ToQPoint() const;
};

struct Rect {
    int64_t Left = 0;
    int64_t Top = 0;
    int64_t Width = 0;
    int64_t Height = 0;

    constexpr Rect() = default;
    constexpr Rect(int64_t left, int64_t top, int64_t width, int64_t height)
        : Left(left), Top(top), Width(width), Height(height) {}

    // Left + Width and Top + Height. The sums saturate at the ends of the
    // 64-bit range instead of overflowing.
    constexpr int64_t Right() const { return SaturatingAdd(Left, Width); }
    constexpr int64_t Bottom() const { return SaturatingAdd(Top, Height); }

    // True when `other` lies inside this rectangle; shared edges are allowed,
    // so a rectangle contains itself.
    constexpr bool Contains(const Rect& other) const {
        return other.Left >= Left && other.Top >= Top && other.Right() <= Right() && other.Bottom() <= Bottom();
    }

    // Equal when Left, Top, Width and Height are all equal.
    friend constexpr bool operator==(const Rect&, const Rect&) = default;

    static Rect FromQRect(const QRect& r) { return Rect(r.x(), r.y(), r.width(), r.height()); }
    // x, y, width and height, each clamped to the range of int (the size
    // further, so that QRect's last covered unit stays an int).
    QRect ToQRect() const;

private:
    static constexpr int64_t SaturatingAdd(int64_t a, int64_t b) {
        int64_t sum = 0;
        if (!__builtin_add_overflow(a, b, &sum)) return sum;
        return b > 0 ? INT64_MAX : INT64_MIN;
    }
};

// A width and a height in whole points. Components that hand the same size
// object to several holders keep it in a std::shared_ptr (SizeRef).
struct Size {
    int64_t Width = 0;
    int64_t Height = 0;

    constexpr Size() = default;
    constexpr Size(int64_t width, int64_t height) : Width(width), Height(height) {}
    friend constexpr bool operator==(const Size&, const Size&) = default;
};
using SizeRef = std::shared_ptr<Size>;

// "(X, Y)" and "(Left, Top, Width, Height)", for diagnostics and tests.
std::ostream& operator<<(std::ostream& out, const Point& p);
std::ostream& operator<<(std::ostream& out, const Rect& r);

}  // namespace fw
