// Number formatting by pattern, as cells show their numbers.

#include <gtest/gtest.h>

#include "grid/store/NumberFormat.h"

namespace {

using ZarvoDataView::Internal::FormatNumber;

TEST(NumberFormatTest, Patterns) {
    struct Case {
        double value;
        const char* pattern;
        const char* expected;
    };
    // The table covers grouping, optional and forced digits, rounding, percent (0.256 is shown as
    // 25.6%), sections for negative and zero values, escapes and exponents. In the case of -0.001
    // the value rounds to zero and must lose its minus sign as well.
    const Case cases[] = {
        {1234.5, "#,##0.00", "1,234.50"},
        {-1234.5, "#,##0.00", "-1,234.50"},
        {0.5, "#.##", ".5"},
        {5, "#.##", "5."},
        {3.14159, "0.000", "3.142"},
        {7, "000", "007"},
        {0.256, "0.0%", "25.6%"},
        {-5, "0;(0)", "(5)"},
        {0, "0.00;-0.00;\\z\\e\\r\\o", "zero"},
        {12345, "0.00E+00", "1.23E+04"},
        {0.00012, "0.0e-00", "1.2e-04"},
        {5551234, "###-####", "555-1234"},
        {1234.5, "\\$#,##0.00", "$1,234.50"},
        {-0.001, "0.00", "0.00"},
        {0.1, "", "0.1"},
    };
    // The pattern is printed on failure because the loop gives each case the same source line.
    for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.value, c.pattern), c.expected) << c.pattern;
}

}  // namespace
