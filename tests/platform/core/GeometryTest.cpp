/*
 * Checks edge arithmetic, containment, Qt conversion and text output of the 64-bit integer
 * rectangle and point. Several cases sit at the ends of the integer ranges, where results must
 * saturate instead of overflowing.
 */
#include <gtest/gtest.h>

#include <climits>
#include <sstream>

#include "platform/core/Geometry.h"

namespace {

TEST(IntegerGeometry, RightAndBottomAreOnePastTheLastUnit) {
    const fw::Rect r(-3, 4, 10, 5);
    EXPECT_EQ(r.Right(), 7);
    EXPECT_EQ(r.Bottom(), 9);
    // INT64_MAX - 1 + 5 would overflow, so Right() stops at INT64_MAX; likewise INT64_MIN + 1 - 5
    // stops at INT64_MIN.
    EXPECT_EQ(fw::Rect(INT64_MAX - 1, INT64_MIN + 1, 5, -5).Right(), INT64_MAX);
    EXPECT_EQ(fw::Rect(INT64_MAX - 1, INT64_MIN + 1, 5, -5).Bottom(), INT64_MIN);
    EXPECT_EQ(fw::Rect(1, 2, 3, 4), fw::Rect(1, 2, 3, 4));
    EXPECT_NE(fw::Rect(1, 2, 3, 4), fw::Rect(1, 2, 3, 5));
}

TEST(IntegerGeometry, ContainsAllowsSharedEdges) {
    const fw::Rect r(0, 0, 10, 10);
    struct Case {
        fw::Rect other;
        bool contained;
    };
    // An empty rectangle on the far corner (10, 10) counts as contained, while {5, 5, 6, 5} fails
    // because its right edge is 5 + 6 = 11.
    const Case cases[] = {
        {{0, 0, 10, 10}, true}, {{0, 0, 5, 5}, true}, {{2, 2, 3, 3}, true}, {{10, 10, 0, 0}, true},
        {{-1, 0, 5, 5}, false}, {{5, 5, 6, 5}, false}, {{5, 5, 5, 6}, false}, {{0, -1, 5, 5}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(r.Contains(c.other), c.contained) << c.other;
}

TEST(IntegerGeometry, QtConversionsGoThroughSizes) {
    const QRect q = fw::Rect(1, 2, 10, 20).ToQRect();
    EXPECT_EQ(q, QRect(1, 2, 10, 20));
    EXPECT_EQ(q.right(), 10);  // Qt's last covered column, one less than Right()
    EXPECT_EQ(fw::Rect::FromQRect(QRect(1, 2, 10, 20)), fw::Rect(1, 2, 10, 20));
    EXPECT_EQ(fw::Rect::FromQRect(QRect()), fw::Rect(0, 0, 0, 0));
    EXPECT_EQ(fw::Point::FromQPoint(QPoint(-4, 5)), fw::Point(-4, 5));
    EXPECT_EQ(fw::Point(INT64_MAX, INT64_MIN).ToQPoint(), QPoint(INT_MAX, INT_MIN));

    const QRect huge = fw::Rect(INT64_MAX, INT64_MIN, INT64_MAX, INT64_MIN).ToQRect();
    EXPECT_EQ(huge.x(), INT_MAX);
    EXPECT_EQ(huge.y(), INT_MIN);
    // With x already at INT_MAX, a positive width would put x + width beyond int, so none is left.
    EXPECT_EQ(huge.width(), 0);

    std::ostringstream text;
    text << fw::Rect(1, -2, 3, 4) << ' ' << fw::Point(5, 6);
    EXPECT_EQ(text.str(), "(1, -2, 3, 4) (5, 6)");
}

}  // namespace
