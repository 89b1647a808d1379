/*
 * Pins down the numeric behaviour of the ZarvoGeometry point and rectangle types, down to last-bit
 * rounding, NaN, signed zeros and int64 limits. Most cases start as Box literals, become
 * rectangles through Make, and are checked by ExpectRect for exact values, ExpectRectNear for
 * results of trigonometry, or ExpectPieces for ordered lists. Besides values, the tests fix object
 * identity: which calls hand out a cached object, which setters drop it, and which operations
 * change their receiver. Rotation is checked along with the edges, because some operations carry
 * it over and others reset it to 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "support/ZarvoGeometry.h"

namespace {

using ZarvoGeometry::DoublePoint;
using ZarvoGeometry::DoubleRect;
using ZarvoGeometry::DoubleRectList;
using ZarvoGeometry::DoubleRectRef;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = std::numbers::pi;

// Left, top, width, height of an expected rectangle.
struct Box {
    // Sizes may be negative or NaN in the cases below; nothing in this struct normalises them.
    double l, t, w, h;
};

// std::to_string prints six decimals, so rectangles that differ only in the last bits look the
// same here. Use the text to identify a case, not to explain an exact mismatch.
std::string Describe(const DoubleRect& r) {
    return "(" + std::to_string(r.left()) + ", " + std::to_string(r.top()) + ", " + std::to_string(r.width()) + ", " +
           std::to_string(r.height()) + " rot " + std::to_string(r.Rotation()) + ")";
}

// Exact comparison of the four values and the rotation, and of the derived
// edges in their computed form.
void ExpectRect(const DoubleRect& r, Box b, double rotation = 0) {
    SCOPED_TRACE(Describe(r));
    EXPECT_EQ(r.left(), b.l);
    EXPECT_EQ(r.top(), b.t);
    EXPECT_EQ(r.width(), b.w);
    EXPECT_EQ(r.height(), b.h);
    // The edge is expected to equal left plus width as computed in doubles. A rectangle whose
    // right edge was stored by setRight can fail here with correct left and width: 1.1 +
    // 6.199999999999999 gives 7.299999999999999, not 7.3. NaN values fail too, since NaN never
    // equals itself.
    EXPECT_EQ(r.right(), b.l + b.w);
    EXPECT_EQ(r.bottom(), b.t + b.h);
    EXPECT_EQ(r.Rotation(), rotation);
}

// Pieces are matched by index, so the order of the list is part of what is tested, and a rotation
// of 0 is required of them through the default argument of ExpectRect.
void ExpectPieces(const DoubleRectList& pieces, const std::vector<Box>& expected) {
    // A fatal failure leaves only this helper, which keeps the loop from indexing past the shorter
    // list; the calling test carries on.
    ASSERT_EQ(pieces.size(), expected.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE("piece " + std::to_string(i));
        ASSERT_TRUE(pieces[i]);
        ExpectRect(*pieces[i], expected[i]);
    }
}

// For boxes that went through sine and cosine, where the last bits are not predictable. The
// rotation is still compared exactly, because a bounding box is axis-aligned. Right and bottom are
// not checked here.
void ExpectRectNear(const DoubleRect& r, Box b) {
    SCOPED_TRACE(Describe(r));
    EXPECT_NEAR(r.left(), b.l, 1e-9);
    EXPECT_NEAR(r.top(), b.t, 1e-9);
    EXPECT_NEAR(r.width(), b.w, 1e-9);
    EXPECT_NEAR(r.height(), b.h, 1e-9);
    EXPECT_EQ(r.Rotation(), 0);
}

// Goes through the five-value constructor, so a rotation beyond a full turn comes back reduced
// rather than as passed.
DoubleRect Make(Box b, double rotation = 0) { return DoubleRect(b.l, b.t, b.w, b.h, rotation); }

// --- Module functions -------------------------------------------------------

TEST(GeometryMinMax, TakesSecondOnTiesAndNaN) {
    // Signed zeros compare equal, so the sign shows which argument came back.
    EXPECT_TRUE(std::signbit(ZarvoGeometry::MaxD(0.0, -0.0)));
    EXPECT_FALSE(std::signbit(ZarvoGeometry::MaxD(-0.0, 0.0)));
    EXPECT_TRUE(std::signbit(ZarvoGeometry::MinD(0.0, -0.0)));
    EXPECT_EQ(ZarvoGeometry::MaxD(1, 1), 1);
    // A comparison with NaN is false and the second argument is the fallback, so NaN is dropped in
    // first place and kept in second. Swapping the arguments changes the result, and std::max,
    // which falls back to its first argument, is no replacement.
    EXPECT_EQ(ZarvoGeometry::MaxD(kNaN, 5), 5);
    EXPECT_TRUE(std::isnan(ZarvoGeometry::MaxD(5, kNaN)));
    EXPECT_EQ(ZarvoGeometry::MinD(kNaN, 5), 5);
    EXPECT_TRUE(std::isnan(ZarvoGeometry::MinD(5, kNaN)));
    EXPECT_EQ(ZarvoGeometry::MaxD(2, 7), 7);
    EXPECT_EQ(ZarvoGeometry::MinD(2, 7), 2);
    // The extremes must stay in 64-bit integers: a detour through double would round INT64_MAX up
    // to 2^63.
    EXPECT_EQ(ZarvoGeometry::MaxInt(INT64_MIN, INT64_MAX), INT64_MAX);
    EXPECT_EQ(ZarvoGeometry::MinInt(INT64_MIN, INT64_MAX), INT64_MIN);
    EXPECT_EQ(ZarvoGeometry::MaxInt(-3, -4), -3);
    EXPECT_EQ(ZarvoGeometry::MinInt(-3, -4), -4);
}

// --- DoublePoint ----------------------------------------------------------------

TEST(GeometryPoint, ConversionRoundsHalfAwayFromZeroAndClamps) {
    struct Case {
        double x, y;
        fw::Point expected;
    };
    // Halves show the rounding mode: -2.5 must give -3, where floor(x + 0.5) would give -2. NaN
    // becomes 0, and values outside int64 stop at its limits. 9007199254740993 is 2^53 + 1, which
    // a double cannot hold, so the literal is already 9007199254740992 before any conversion takes
    // place.
    const Case cases[] = {
        {1.4, -1.4, {1, -1}},
        {1.6, -1.6, {2, -2}},
        {2.5, -2.5, {3, -3}},
        {0.5, -0.5, {1, -1}},
        {kNaN, 7, {0, 7}},
        {kInf, -kInf, {INT64_MAX, INT64_MIN}},
        {1e300, -1e300, {INT64_MAX, INT64_MIN}},
        {9007199254740993.0, -4611686018427387904.0, {9007199254740992, -4611686018427387904}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        const DoublePoint p(c.x, c.y);
        EXPECT_EQ(p.Operator_Convert(), c.expected);
        EXPECT_EQ(static_cast<fw::Point>(p), c.expected);
    }
}

// --- Construction and properties ------------------------------------------------

TEST(GeometryRect, ConstructorsSetEveryValue) {
    ExpectRect(DoubleRect(), {0, 0, 0, 0});
    ExpectRect(DoubleRect(1.5, 2.5, 3, 4, 0.25), {1.5, 2.5, 3, 4}, 0.25);
    // A negative height is kept as given, not flipped: the bottom edge is 4 - 6 = -2, above the
    // top.
    ExpectRect(DoubleRect(fw::Rect(-3, 4, 5, -6)), {-3, 4, 5, -6});
    // The five-value constructor normalises the rotation.
    EXPECT_DOUBLE_EQ(DoubleRect(0, 0, 1, 1, 7).Rotation(), 7 - 2 * kPi);
}

TEST(GeometryRect, SettersKeepRightAndBottomInStep) {
    DoubleRect r(1, 2, 3, 4);
    // Moving an edge with setLeft keeps the width, so right goes from 4 to 13. ExpectRect checks
    // the derived edges after each step.
    r.setLeft(10);
    ExpectRect(r, {10, 2, 3, 4});
    r.setTop(-5);
    ExpectRect(r, {10, -5, 3, 4});
    r.setWidth(7);
    ExpectRect(r, {10, -5, 7, 4});
    r.setHeight(-1);
    ExpectRect(r, {10, -5, 7, -1});
    // Left and top are the centre minus half the size: 0 - 7/2 = -3.5 and 0 - (-1)/2 = 0.5. The
    // negative height puts the top below the bottom.
    r.setCenter(DoublePoint(0, 0));
    ExpectRect(r, {-3.5, 0.5, 7, -1});
    EXPECT_EQ(r.Center().x, 0);
    EXPECT_EQ(r.Center().y, 0);
    EXPECT_EQ(r.HorizontalCenter(), 0);
    EXPECT_EQ(r.VerticalCenter(), 0);
}

// The right and bottom edges are held as values of their own. Setting one derives the size from
// it, and adding that size back to 1.1 no longer yields 7.3, so an implementation that computed
// right from left and width on demand would fail.
TEST(GeometryRect, RightAndBottomSettersStoreTheirValueExactly) {
    DoubleRect r(1.1, 1.1, 1, 1);
    r.setRight(7.3);
    r.setBottom(7.3);
    EXPECT_EQ(r.width(), 7.3 - 1.1);
    EXPECT_EQ(r.width(), 6.199999999999999);
    EXPECT_EQ(r.right(), 7.3);
    EXPECT_EQ(r.bottom(), 7.3);
    EXPECT_EQ(r.left() + r.width(), 7.299999999999999);
    EXPECT_EQ(r.left(), 1.1);

    // Writing back the same width is not a no-op: it recomputes right as left plus width and loses
    // the exact 7.3.
    r.setWidth(r.width());
    EXPECT_EQ(r.right(), 7.299999999999999);
    r.setHeight(r.height());
    EXPECT_EQ(r.bottom(), 7.299999999999999);

    // Right and bottom are not compared: equal to a rectangle built from the
    // same width, whose right edge differs in the last bit.
    DoubleRect exact(1.1, 1.1, 1, 1);
    exact.setRight(7.3);
    const DoubleRect computed(1.1, 1.1, 7.3 - 1.1, 1);
    EXPECT_NE(computed.right(), exact.right());
    EXPECT_EQ(exact.Operator_Compare(computed), 0);

    // A value copy keeps the exact edge; a Clone rebuilds it.
    const DoubleRect copy(exact);
    EXPECT_EQ(copy.right(), 7.3);
    EXPECT_EQ(exact.Clone()->right(), 7.299999999999999);
}

TEST(GeometryRect, RotationSetterNormalisesOnce) {
    struct Case {
        double set, stored;
    };
    // At most one full turn is added or removed, and exactly 2 pi is left alone. 13 becomes about
    // 6.717, still above 2 pi, and -7 becomes about -0.717, still negative. Code that reads
    // Rotation cannot count on a range of 0 to 2 pi.
    const Case cases[] = {
        {0, 0},
        {0.5, 0.5},
        {7, 7 - 2 * kPi},
        {-1, 2 * kPi - 1},
        {2 * kPi, 2 * kPi},
        {13, 13 - 2 * kPi},
        {-7, -7 + 2 * kPi},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        DoubleRect r;
        r.setRotation(c.set);
        // Compared exactly, so the expected expressions in the table need the same form of
        // arithmetic as the setter.
        EXPECT_EQ(r.Rotation(), c.stored);
    }
    DoubleRect r;
    r.setRotation(13);
    EXPECT_GT(r.Rotation(), 2 * kPi);
    r.setRotation(-7);
    EXPECT_LT(r.Rotation(), 0);
    // NaN passes through unchanged. It needs isnan, as an equality check on NaN fails even when
    // the value is right.
    r.setRotation(kNaN);
    EXPECT_TRUE(std::isnan(r.Rotation()));
}

// --- Predicates -------------------------------------------------------------------

TEST(GeometryRect, ContainsIsStrict) {
    const DoubleRect s(0, 0, 10, 10);
    struct Case {
        Box other;
        bool contained;
    };
    // Containment needs a gap on all four sides. {1, 1, 9, 8} fails on one side only, because its
    // right edge is 1 + 9 = 10. A zero-size rectangle is treated like any other.
    const Case rects[] = {
        {{0, 0, 5, 5}, false},     // shares two edges
        {{1, 1, 5, 5}, true},      //
        {{1, 1, 9, 8}, false},     // shares the right edge
        {{0, 0, 10, 10}, false},   // equal
        {{-1, -1, 12, 12}, false}, // around
        {{5, 5, 0, 0}, true},      // empty, inside
        {{kNaN, 1, 1, 1}, false},
    };
    for (const auto& c : rects) {
        SCOPED_TRACE(Describe(Make(c.other)));
        EXPECT_EQ(s.Contains(Make(c.other)), c.contained);
        // Casting NaN to an integer is undefined behaviour, so this case must be skipped before
        // the casts. The other values are whole numbers, so the integer overload sees the same
        // rectangle.
        if (std::isnan(c.other.l)) continue;
        const fw::Rect asInteger(static_cast<int64_t>(c.other.l), static_cast<int64_t>(c.other.t),
                                 static_cast<int64_t>(c.other.w), static_cast<int64_t>(c.other.h));
        EXPECT_EQ(s.Contains(asInteger), c.contained);
    }

    struct PointCase {
        double x, y;
        bool contained;
    };
    const PointCase points[] = {
        {5, 5, true}, {0, 5, false}, {10, 5, false}, {5, 0, false}, {5, 10, false}, {-1, 5, false}, {kNaN, 5, false},
    };
    for (const auto& c : points) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_EQ(s.Contains(DoublePoint(c.x, c.y)), c.contained);
        // The same guard as for the rectangles: NaN must not reach the integer casts.
        if (std::isnan(c.x)) continue;
        EXPECT_EQ(s.Contains(fw::Point(static_cast<int64_t>(c.x), static_cast<int64_t>(c.y))), c.contained);
    }
}

TEST(GeometryRect, IntersectsExcludesTouchingAndStrictlyInsideOverlapsDoesNot) {
    struct Case {
        Box a, b;
        bool intersects, overlaps;
    };
    // Touching counts for Overlaps but not for Intersects, and strict containment does the same.
    // One shared edge is enough to end strict containment: {2, 0, 3, 3} touches the top of the
    // first rectangle and therefore intersects, while {2, 2, 3, 3} does not.
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, true, true},     // overlapping
        {{0, 0, 10, 10}, {10, 0, 10, 10}, false, true},   // touching along an edge
        {{0, 0, 10, 10}, {10, 10, 5, 5}, false, true},    // touching at a corner
        {{0, 0, 10, 10}, {2, 2, 3, 3}, false, true},      // strictly inside
        {{0, 0, 10, 10}, {0, 0, 10, 10}, true, true},     // equal
        {{0, 0, 10, 10}, {0, 0, 5, 5}, true, true},       // inside, sharing two edges
        {{0, 0, 10, 10}, {2, 0, 3, 3}, true, true},       // inside, sharing one edge
        {{0, 0, 10, 10}, {11, 0, 10, 10}, false, false},  // apart
        {{0, 0, 10, 10}, {3, -5, 2, 20}, true, true},     // crossing
        {{0, 0, 0, 0}, {0, 0, 0, 0}, false, true},        // empty, same place
        {{0, 0, 10, 10}, {kNaN, 0, 5, 5}, true, true},    // NaN edges compare false both ways
    };
    for (const auto& c : cases) {
        const DoubleRect a = Make(c.a);
        const DoubleRect b = Make(c.b);
        SCOPED_TRACE(Describe(a) + " / " + Describe(b));
        // Both directions are checked, since the answer must not depend on which rectangle is the
        // receiver.
        EXPECT_EQ(a.Intersects(b), c.intersects);
        EXPECT_EQ(b.Intersects(a), c.intersects);
        EXPECT_EQ(a.Overlaps(b), c.overlaps);
        EXPECT_EQ(b.Overlaps(a), c.overlaps);
    }
}

TEST(GeometryRect, IntegerRectIntersectsCountsTouching) {
    struct Case {
        Box self;
        fw::Rect r;
        bool intersects, overlaps;
    };
    // This overload differs from the one for DoubleRect, so neither can simply forward to the
    // other. Equal rectangles intersect there but not here, and touching ones the reverse. The
    // receiver is snapped outward first: {0.5, 0.5, 2, 2} becomes {0, 0, 3, 3}, which {0, 0, 3, 3}
    // contains but {1, 0, 3, 3} does not.
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 10, 10}, true, true},      // touching counts here
        {{0, 0, 10, 10}, {0, 0, 10, 10}, false, true},      // r contains the conversion, shared edges allowed
        {{0.5, 0.5, 2, 2}, {0, 0, 3, 3}, false, true},      // r contains the snapped-out conversion
        {{0.5, 0.5, 2, 2}, {1, 0, 3, 3}, true, true},       // but not when shifted by one
        {{0, 0, 10, 10}, {2, 2, 3, 3}, false, true},        // strictly inside self
        {{0, 0, 10, 10}, {0, 0, 5, 5}, true, true},         // inside, sharing edges
        {{0, 0, 10, 10}, {11, 0, 10, 10}, false, false},    // apart
        {{0, 0, 10, 10}, {0, 11, 10, 10}, false, false},    // apart
        {{0, 0, 10, 10}, {-5, -5, 5, 5}, true, true},       // corner
    };
    for (const auto& c : cases) {
        const DoubleRect self = Make(c.self);
        SCOPED_TRACE(Describe(self) + " / " + std::to_string(c.r.Left) + "," + std::to_string(c.r.Top));
        EXPECT_EQ(self.Intersects(c.r), c.intersects);
        EXPECT_EQ(self.Overlaps(c.r), c.overlaps);
    }
}

// --- Rectangles made from others ------------------------------------------------

TEST(GeometryRect, IntersectionAddsOneUnitUnionIsExact) {
    const DoubleRect s(0, 0, 10, 10, 0.5);
    // The size is the smaller far edge minus the larger near edge, plus one: 10 - 5 + 1 = 6. The
    // result takes the receiver's rotation.
    ExpectRect(*s.Intersection(DoubleRect(5, 5, 10, 10)), {5, 5, 6, 6}, 0.5);
    ExpectRect(*s.Intersection(DoubleRect(10, 0, 10, 10)), {10, 0, 1, 11}, 0.5);
    // Rectangles that lie apart still give an object, not null, with a size that shrinks past
    // zero: 10 - 11 + 1 = 0 and 10 - 20 + 1 = -9. Callers have to test the size.
    EXPECT_EQ(s.Intersection(DoubleRect(11, 0, 10, 10))->width(), 0);
    EXPECT_EQ(s.Intersection(DoubleRect(20, 0, 10, 10))->width(), -9);
    ExpectRect(*s.Intersection(fw::Rect(5, 5, 10, 10)), {5, 5, 6, 6}, 0.5);

    // No extra unit is added here, and the rotation is 0 although both operands are rotated.
    ExpectRect(*s.Union(DoubleRect(5, 5, 10, 10, 1)), {0, 0, 15, 15});
    ExpectRect(*s.Union(fw::Rect(-5, 5, 10, 10)), {-5, 0, 15, 15});
    ExpectRect(*s.Union(DoubleRect(20, 30, 1, 1)), {0, 0, 21, 31});
}

TEST(GeometryRect, RotatedBoundingBox) {
    auto flat = std::make_shared<DoubleRect>(0, 0, 20, 10);
    // Without rotation the very same object is returned, so changing the result of RotatedRect
    // would change the rectangle itself.
    EXPECT_EQ(flat->RotatedRect(), flat);

    // Not owned by a reference: a copy of itself.
    const DoubleRect onStack(0, 0, 20, 10);
    EXPECT_EQ(&onStack.RotatedBounds(), &onStack);
    ExpectRect(*onStack.RotatedRect(), {0, 0, 20, 10});

    // The centre (10, 5) stays put while the half sizes 10 and 5 swap: left is 10 - 5 = 5 and top
    // is 5 - 10 = -5. Width and height then gain one unit, as in Intersection, giving 11 and 21.
    ExpectRectNear(*DoubleRect(0, 0, 20, 10, kPi / 2).RotatedRect(), {5, -5, 11, 21});
    ExpectRectNear(*DoubleRect(0, 0, 20, 10, kPi).RotatedRect(), {0, 0, 21, 11});
    ExpectRectNear(*DoubleRect(0, 0, 20, 10, 3 * kPi / 2).RotatedRect(), {5, -5, 11, 21});
    // A square turned by 45 degrees: its diagonal each way.
    const double diagonal = 10 * std::sqrt(2.0);
    ExpectRectNear(*DoubleRect(0, 0, 10, 10, kPi / 4).RotatedRect(),
                   {5 - diagonal / 2, 5 - diagonal / 2, diagonal + 1, diagonal + 1});
}

TEST(GeometryRect, UnionWithRotationUsesRotatedBoxes) {
    auto turned = std::make_shared<DoubleRect>(0, 0, 20, 10, kPi / 2);
    auto other = std::make_shared<DoubleRect>(10, 10, 10, 10);
    const DoubleRectRef u = turned->UnionWithRotation(*other);
    // The turned box {5, -5, 11, 21} ends at 16 in both directions and the other rectangle at 20,
    // so the union runs from (5, -5) to (20, 20). The extra unit of the turned box is hidden by
    // the larger neighbour.
    ExpectRectNear(*u, {5, -5, 15, 25});
    // The union filled the turned rectangle's cache; the flat one has none.
    const DoubleRectRef box = turned->RotatedRect();
    EXPECT_EQ(turned->RotatedRect(), box);
    EXPECT_EQ(other->RotatedRect(), other);
}

TEST(GeometryRect, ScaleInPlaceAndCopies) {
    DoubleRect r(1, 1, 2, 2, 0.5);
    // Scaling is about the origin, not the centre, so the position is multiplied along with the
    // size.
    const DoubleRectRef copy = r.Scaled(2, 3);
    ExpectRect(*copy, {2, 3, 4, 6}, 0.5);
    ExpectRect(r, {1, 1, 2, 2}, 0.5);
    ExpectRect(*r.Scaled(2), {2, 2, 4, 4}, 0.5);

    // The multiply operator resets the rotation to 0, whereas Scaled with the same factor keeps
    // 0.5. The two are not interchangeable.
    ExpectRect(*r.operator_multiply(2), {2, 2, 4, 4});
    ExpectRect(*(r * 2), {2, 2, 4, 4});

    r.Scale(2, 3);
    ExpectRect(r, {2, 3, 4, 6}, 0.5);
    r.Scale(0.5);
    ExpectRect(r, {1, 1.5, 2, 3}, 0.5);
}

// --- Conversion, caches and comparison -------------------------------------------

TEST(GeometryRect, IntegerConversionSnapsOutward) {
    struct Case {
        Box r;
        fw::Rect expected;
    };
    // Near edges round down, far edges round up, and the size is their difference. {-0.5, 1.2, 1,
    // 1} ends at 0.5 and 2.2, so it snaps to -1, 1 and 1, 3, a size of 2 by 2. At 1e300 adding 1
    // is lost to rounding, which leaves a size of 0.
    const Case cases[] = {
        {{0.5, 0.5, 2, 2}, {0, 0, 3, 3}},
        {{-0.5, 1.2, 1, 1}, {-1, 1, 2, 2}},
        {{3, 4, 5, 6}, {3, 4, 5, 6}},
        {{3, 4, -2, 0}, {3, 4, -2, 0}},
        {{kNaN, 4, 1, 1}, {0, 4, 0, 1}},
        {{-kInf, 0, kInf, 1e300}, {INT64_MIN, 0, 0, INT64_MAX}},  // -inf + inf is NaN
        {{1e300, -1e300, 1, 1}, {INT64_MAX, INT64_MIN, 0, 0}},
    };
    for (const auto& c : cases) {
        const DoubleRect r = Make(c.r);
        SCOPED_TRACE(Describe(r));
        EXPECT_EQ(*r.Operator_Convert(), c.expected);
        EXPECT_EQ(static_cast<fw::Rect>(r), c.expected);
    }
    // Normalized applies the same outward snapping but yields a DoubleRect and clears the
    // rotation: top -0.5 goes to -1 and bottom 1.5 to 2, a height of 3.
    const DoubleRectRef normalized = DoubleRect(0.5, -0.5, 2, 2, 1).Normalized();
    ExpectRect(*normalized, {0, -1, 3, 3});
}

TEST(GeometryRect, ConversionCacheHandsOutTheSameObjectUntilAnEdgeMoves) {
    DoubleRect r(0.5, 0.5, 2, 2);
    const auto first = r.Operator_Convert();
    // Compares the handles, not the rectangles, so an equal but newly built object would fail.
    EXPECT_EQ(r.Operator_Convert(), first);
    // The integer conversion ignores rotation, so this setter must leave that cache in place.
    r.setRotation(1);
    EXPECT_EQ(r.Operator_Convert(), first);

    // A new member that moves an edge belongs in this list, as it has to drop both the conversion
    // and the rotated box.
    const std::vector<std::pair<const char*, std::function<void(DoubleRect&)>>> setters = {
        {"left", [](DoubleRect& x) { x.setLeft(1.5); }},
        {"top", [](DoubleRect& x) { x.setTop(1.5); }},
        {"width", [](DoubleRect& x) { x.setWidth(4); }},
        {"height", [](DoubleRect& x) { x.setHeight(4); }},
        {"right", [](DoubleRect& x) { x.setRight(9); }},
        {"bottom", [](DoubleRect& x) { x.setBottom(9); }},
        {"Center", [](DoubleRect& x) { x.setCenter(DoublePoint(20, 20)); }},
        {"Scale", [](DoubleRect& x) { x.Scale(2); }},
    };
    for (const auto& [name, set] : setters) {
        SCOPED_TRACE(name);
        // The rotation must not be 0: an unrotated rectangle on the stack returns a copy of itself
        // instead of a cached box, and the check on boxBefore would prove nothing.
        DoubleRect x(0.5, 0.5, 2, 2, 1);
        const auto before = x.Operator_Convert();
        const auto boxBefore = x.RotatedRect();
        set(x);
        const auto after = x.Operator_Convert();
        EXPECT_NE(after, before);
        EXPECT_NE(x.RotatedRect(), boxBefore);
        EXPECT_EQ(*before, fw::Rect(0, 0, 3, 3)) << "a handed-out conversion never changes";
        // The expected value comes from a fresh rectangle with no cache, so a stale conversion
        // cannot match itself.
        EXPECT_EQ(*after, static_cast<fw::Rect>(DoubleRect(x.left(), x.top(), x.width(), x.height())));
    }

    // Predicates fill the cache without disturbing a handed-out object.
    DoubleRect y(0, 0, 10, 10);
    const auto held = y.Operator_Convert();
    EXPECT_TRUE(y.Intersects(fw::Rect(10, 0, 10, 10)));
    EXPECT_FALSE(y.Contains(fw::Rect(0, 0, 1, 1)));
    EXPECT_EQ(y.Operator_Convert(), held);

    // A clone starts with caches of its own.
    EXPECT_NE(y.Clone()->Operator_Convert(), held);
}

TEST(GeometryRect, RotatedBoxCacheIsDroppedByRotation) {
    DoubleRect r(0, 0, 20, 10, 1);
    const DoubleRectRef box = r.RotatedRect();
    EXPECT_EQ(r.RotatedRect(), box);
    // RotatedBounds refers to the cached object itself. Hold the handle from RotatedRect if the
    // box is needed after a setter has run.
    EXPECT_EQ(&r.RotatedBounds(), box.get());
    // Setting the same angle still drops the cache: the next box is a new object with matching
    // values.
    r.setRotation(1);
    const DoubleRectRef again = r.RotatedRect();
    EXPECT_NE(again, box);
    ExpectRectNear(*again, {box->left(), box->top(), box->width(), box->height()});
}

TEST(GeometryRect, CompareIsEqualityOnly) {
    const DoubleRect s(0, 0, 10, 10);
    EXPECT_EQ(s.Operator_Compare(DoubleRect(0, 0, 10, 10)), 0);
    EXPECT_EQ(s.Operator_Compare(DoubleRect(0, 0, 10, 10, 0.5)), 1);
    EXPECT_EQ(s.Operator_Compare(DoubleRect(0, 0, 10, 11)), 1);
    EXPECT_EQ(DoubleRect(0, 0, 10, 11).Operator_Compare(s), 1);  // no ordering
    // A missing operand gives -1, distinct from the 1 for unequal values, whether it arrives as
    // nullptr or as an empty reference.
    EXPECT_EQ(s.Operator_Compare(nullptr), -1);
    EXPECT_EQ(s.Operator_Compare(DoubleRectRef()), -1);
    EXPECT_TRUE(s == DoubleRect(0, 0, 10, 10));
    EXPECT_TRUE(s != DoubleRect(1, 0, 10, 10));
    const DoubleRect withNaN(kNaN, 0, 1, 1);
    // Comparison goes by value with no shortcut for the same object, so a rectangle holding NaN is
    // unequal even to itself.
    EXPECT_EQ(withNaN.Operator_Compare(withNaN), 1);
}

TEST(GeometryRect, CloneIsANewRectWithTheSameValues) {
    auto r = std::make_shared<DoubleRect>(1, 2, 3, 4, 0.5);
    const DoubleRectRef c = r->Clone();
    EXPECT_NE(c, r);
    ExpectRect(*c, {1, 2, 3, 4}, 0.5);
    c->setLeft(9);
    EXPECT_EQ(r->left(), 1);
}

// --- Region operations -------------------------------------------------------------

TEST(GeometryRegions, SplitHorizontalAndVertical) {
    DoubleRect r(0, 0, 10, 10, 0.5);
    // The cut must fall strictly inside. On an edge or beyond it, the result is null and the
    // receiver stays untouched.
    for (double x : {0.0, 10.0, -1.0, 11.0}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(r.SplitHorizontal(x), nullptr);
        EXPECT_EQ(r.SplitVertical(x), nullptr);
        ExpectRect(r, {0, 0, 10, 10}, 0.5);
    }
    const auto held = r.Operator_Convert();
    // The split changes its receiver, which keeps the left part and its rotation, and returns the
    // rest with rotation 0. SplitHorizontal cuts at an x position, SplitVertical at a y position.
    const DoubleRectRef right = r.SplitHorizontal(4);
    ASSERT_TRUE(right);
    ExpectRect(*right, {4, 0, 6, 10});
    ExpectRect(r, {0, 0, 4, 10}, 0.5);
    EXPECT_NE(r.Operator_Convert(), held);

    DoubleRect v(0, 0, 10, 10);
    const DoubleRectRef below = v.SplitVertical(4);
    ASSERT_TRUE(below);
    ExpectRect(*below, {0, 4, 10, 6});
    ExpectRect(v, {0, 0, 10, 4});

    // The kept part ends exactly at the cut.
    DoubleRect odd(1.1, 1.1, 10, 10);
    // Computing the edge from the new width would give 7.299999999999999, so the cut has to be
    // stored as the edge itself.
    ASSERT_TRUE(odd.SplitHorizontal(7.3));
    ASSERT_TRUE(odd.SplitVertical(7.3));
    EXPECT_EQ(odd.right(), 7.3);
    EXPECT_EQ(odd.bottom(), 7.3);
}

TEST(GeometryRegions, SplitFormsTheGridOfBothRectangles) {
    struct Case {
        const char* name;
        Box a, b;
        std::vector<Box> cells;
    };
    // The four x edges and four y edges are sorted, and neighbouring pairs form the cells, row by
    // row from the left. Cells of zero size are dropped. Overlapping gives x edges 0, 5, 10, 15
    // and the same for y, so nine cells. Cells outside both rectangles stay in the list, such as
    // the gap {10, 0, 10, 10} in the first case.
    const Case cases[] = {
        {"disjoint side by side", {0, 0, 10, 10}, {20, 0, 10, 10},
         {{0, 0, 10, 10}, {10, 0, 10, 10}, {20, 0, 10, 10}}},
        {"overlapping", {0, 0, 10, 10}, {5, 5, 10, 10},
         {{0, 0, 5, 5}, {5, 0, 5, 5}, {10, 0, 5, 5},
          {0, 5, 5, 5}, {5, 5, 5, 5}, {10, 5, 5, 5},
          {0, 10, 5, 5}, {5, 10, 5, 5}, {10, 10, 5, 5}}},
        {"itself", {0, 0, 10, 10}, {0, 0, 10, 10}, {{0, 0, 10, 10}}},
        {"sharing two edges", {0, 0, 10, 10}, {0, 0, 5, 5},
         {{0, 0, 5, 5}, {5, 0, 5, 5}, {0, 5, 5, 5}, {5, 5, 5, 5}}},
        {"diagonal apart", {0, 0, 1, 1}, {3, 2, 1, 1},
         {{0, 0, 1, 1}, {1, 0, 2, 1}, {3, 0, 1, 1},
          {0, 1, 1, 1}, {1, 1, 2, 1}, {3, 1, 1, 1},
          {0, 2, 1, 1}, {1, 2, 2, 1}, {3, 2, 1, 1}}},
        {"negative width sorts its edges", {10, 0, -10, 10}, {20, 0, 10, 10},
         {{0, 0, 10, 10}, {10, 0, 10, 10}, {20, 0, 10, 10}}},
        {"both empty", {0, 0, 0, 0}, {0, 0, 0, 0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DoubleRect a = Make(c.a, 0.5);
        const DoubleRect b = Make(c.b);
        ExpectPieces(a.split(b), c.cells);
        ExpectPieces(b.split(a), c.cells);
        // Unlike SplitHorizontal and SplitVertical, split leaves its receiver as it was.
        ExpectRect(a, c.a, 0.5);
    }
}

TEST(GeometryRegions, SplitPlacesNaNEdgesLast) {
    // xs = 0, 10, NaN, NaN: the NaN columns stay, only zero sizes are dropped.
    const DoubleRect s(0, 0, 10, 10);
    const DoubleRect o(kNaN, 0, 5, 10);
    // NaN has no place under a plain less-than, which would break the ordering a sort requires.
    // Both operand orders are tried so that the result cannot depend on where NaN enters.
    for (const auto& cells : {s.split(o), o.split(s)}) {
        ASSERT_EQ(cells.size(), 3u);
        ExpectRect(*cells[0], {0, 0, 10, 10});
        // ExpectRect does not work on these cells, as its equality checks fail on NaN.
        EXPECT_EQ(cells[1]->left(), 10);
        EXPECT_TRUE(std::isnan(cells[1]->width()));
        EXPECT_TRUE(std::isnan(cells[2]->left()));
    }
}

TEST(GeometryRegions, OperatorsAgainstEveryKindOfNeighbour) {
    using Op = DoubleRectList (*)(const DoubleRect&, const DoubleRect&);
    const Op add = [](const DoubleRect& a, const DoubleRect& b) { return a + b; };
    const Op subtract = [](const DoubleRect& a, const DoubleRect& b) { return a - b; };
    const Op divide = [](const DoubleRect& a, const DoubleRect& b) { return a / b; };
    const Op modulo = [](const DoubleRect& a, const DoubleRect& b) { return a % b; };

    const Box s{0, 0, 10, 10};
    const std::vector<Box> copyOfS{s};
    // The nine grid cells of S and the inner rectangle, without the centre cell {2, 2, 3, 3}; the
    // list for division keeps it.
    const std::vector<Box> aroundInner{{0, 0, 2, 2}, {2, 0, 3, 2}, {5, 0, 5, 2}, {0, 2, 2, 3}, {5, 2, 5, 3},
                                       {0, 5, 2, 5}, {2, 5, 3, 5}, {5, 5, 5, 5}};
    const std::vector<Box> allInner{{0, 0, 2, 2}, {2, 0, 3, 2}, {5, 0, 5, 2}, {0, 2, 2, 3}, {2, 2, 3, 3},
                                    {5, 2, 5, 3}, {0, 5, 2, 5}, {2, 5, 3, 5}, {5, 5, 5, 5}};
    const std::vector<Box> allOuter{{-5, -5, 5, 5}, {0, -5, 10, 5}, {10, -5, 5, 5}, {-5, 0, 5, 10}, {0, 0, 10, 10},
                                    {10, 0, 5, 10}, {-5, 10, 5, 5}, {0, 10, 10, 5}, {10, 10, 5, 5}};
    const std::vector<Box> quarters{{0, 0, 5, 5}, {5, 0, 5, 5}, {0, 5, 5, 5}, {5, 5, 5, 5}};

    struct Case {
        const char* name;
        Box o;
        std::vector<Box> add, subtract, divide, modulo;
    };
    // When the rectangles overlap, the operators filter the grid from split: + keeps cells in
    // either, - those only in S, / those in S, and Mod those in neither. Of nine cells that makes
    // 7, 3, 4 and 2. A touching or disjoint neighbour yields just a copy of S, even for +. Strict
    // containment is mixed: with the other inside S, + and Mod return S whole, while - and /
    // return cells.
    const Case cases[] = {
        {"overlapping", {5, 5, 10, 10},
         {{0, 0, 5, 5}, {5, 0, 5, 5}, {0, 5, 5, 5}, {5, 5, 5, 5}, {10, 5, 5, 5}, {5, 10, 5, 5}, {10, 10, 5, 5}},
         {{0, 0, 5, 5}, {5, 0, 5, 5}, {0, 5, 5, 5}},
         quarters,
         {{10, 0, 5, 5}, {0, 10, 5, 5}}},
        {"strictly inside S", {2, 2, 3, 3}, copyOfS, aroundInner, allInner, copyOfS},
        {"S strictly inside", {-5, -5, 20, 20}, allOuter, {}, copyOfS, copyOfS},
        {"inside sharing two edges", {0, 0, 5, 5}, quarters, {{5, 0, 5, 5}, {0, 5, 5, 5}, {5, 5, 5, 5}}, quarters, {}},
        {"equal", {0, 0, 10, 10}, copyOfS, {}, copyOfS, {}},
        {"touching", {10, 0, 10, 10}, copyOfS, copyOfS, copyOfS, copyOfS},
        {"disjoint", {20, 0, 10, 10}, copyOfS, copyOfS, copyOfS, copyOfS},
    };
    for (const auto& c : cases) {
        const DoubleRect self = Make(s);
        const DoubleRect other = Make(c.o);
        struct OpCase {
            const char* name;
            Op op;
            const std::vector<Box>& expected;
        };
        const OpCase ops[] = {{"+", add, c.add}, {"-", subtract, c.subtract}, {"/", divide, c.divide},
                              {"Mod", modulo, c.modulo}};
        for (const auto& op : ops) {
            SCOPED_TRACE(std::string(c.name) + " " + op.name);
            ExpectPieces(op.op(self, other), op.expected);
            // Operands must come out unchanged, as the operators take them by const reference and
            // build new pieces.
            ExpectRect(self, s);
            ExpectRect(other, c.o);
        }
    }
    // The named forms are the operators.
    const DoubleRect self = Make(s);
    const DoubleRect other(5, 5, 10, 10);
    EXPECT_EQ(self.Operator_Add(other).size(), 7u);
    EXPECT_EQ(self.Operator_Subtract(other).size(), 3u);
    EXPECT_EQ(self.operator_divide(other).size(), 4u);
    EXPECT_EQ(self.Operator_Modulo(other).size(), 2u);
}

TEST(GeometryRegions, EarlyResultsKeepTheRotationPiecesDoNot) {
    const DoubleRect s(0, 0, 10, 10, 0.5);
    // One touching and one disjoint neighbour, the two situations in which all four operators
    // return S whole. That copy keeps the rotation of 0.5, while pieces cut from the grid have 0.
    for (const Box o : {Box{10, 0, 10, 10}, Box{20, 0, 10, 10}}) {
        const DoubleRect other = Make(o);
        for (const auto& result : {s + other, s - other, s / other, s % other}) {
            ASSERT_EQ(result.size(), 1u);
            ExpectRect(*result[0], {0, 0, 10, 10}, 0.5);
        }
    }
    // Two equal rotated rectangles: their union is one piece with rotation 0.
    const auto sum = s + DoubleRect(0, 0, 10, 10, 0.5);
    ExpectPieces(sum, {{0, 0, 10, 10}});
    // The pieces are new objects, not the operands.
    auto shared = std::make_shared<DoubleRect>(0, 0, 10, 10);
    const auto quotient = *shared / *shared;
    ASSERT_EQ(quotient.size(), 1u);
    EXPECT_NE(quotient[0], shared);
}

}  // namespace
