// The numbers the owner and the stored files use for alignment, vertical
// alignment, line styles and the selection type, and the view's focus
// state, read as the grid's values: every number in range to its own value,
// every other one to the value that draws and behaves as it always has.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "grid/store/CellStyles.h"
#include "grid/view/GridRendererHost.h"
#include "grid/view/InputControllerHost.h"

namespace {

using ZarvoDataView::Alignment;
using ZarvoDataView::LineStyle;
using ZarvoDataView::VerticalAlignment;
using ZarvoDataView::Internal::SelectionType;
using ZarvoDataView::Internal::WindowFocus;

TEST(PropertyCodes, EachNumberReadsAsItsValue) {
    struct Case {
        std::int64_t code;
        Alignment alignment;
        VerticalAlignment vertical;
        LineStyle line;
        SelectionType selection;
        WindowFocus focus;
    };
    constexpr std::int64_t kHuge = std::int64_t{1} << 40;
    const std::vector<Case> cases = {
        {-kHuge, Alignment::Other, VerticalAlignment::Middle, LineStyle::None, SelectionType::Negative,
         WindowFocus::Inactive},
        {-1, Alignment::Other, VerticalAlignment::Middle, LineStyle::None, SelectionType::Negative,
         WindowFocus::Inactive},
        {0, Alignment::Default, VerticalAlignment::Default, LineStyle::None, SelectionType::Single,
         WindowFocus::Focused},
        {1, Alignment::Left, VerticalAlignment::Top, LineStyle::Invisible, SelectionType::Multiple,
         WindowFocus::FocusElsewhere},
        {2, Alignment::Center, VerticalAlignment::Middle, LineStyle::Dotted, SelectionType::Larger,
         WindowFocus::Inactive},
        {3, Alignment::Right, VerticalAlignment::Bottom, LineStyle::Thin, SelectionType::Larger,
         WindowFocus::Inactive},
        {4, Alignment::Decimal, VerticalAlignment::Middle, LineStyle::Thick, SelectionType::Larger,
         WindowFocus::Inactive},
        {5, Alignment::Other, VerticalAlignment::Middle, LineStyle::Double, SelectionType::Larger,
         WindowFocus::Inactive},
        {6, Alignment::Other, VerticalAlignment::Middle, LineStyle::Etched, SelectionType::Larger,
         WindowFocus::Inactive},
        {7, Alignment::Other, VerticalAlignment::Middle, LineStyle::Thin, SelectionType::Larger,
         WindowFocus::Inactive},
        {kHuge, Alignment::Other, VerticalAlignment::Middle, LineStyle::Thin, SelectionType::Larger,
         WindowFocus::Inactive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ZarvoDataView::AlignmentOf(c.code), c.alignment);
        EXPECT_EQ(ZarvoDataView::VerticalAlignmentOf(c.code), c.vertical);
        EXPECT_EQ(ZarvoDataView::LineStyleOf(c.code), c.line);
        EXPECT_EQ(ZarvoDataView::Internal::SelectionTypeOf(c.code), c.selection);
        // The focus state is the view's own int.
        if (c.code >= -1 && c.code <= 7) {
            EXPECT_EQ(ZarvoDataView::Internal::WindowFocusOf(static_cast<int>(c.code)), c.focus);
        }
    }
    // The numbers in range are the values' own.
    for (std::int64_t code = 0; code <= 4; ++code)
        EXPECT_EQ(static_cast<std::int64_t>(ZarvoDataView::AlignmentOf(code)), code);
    for (std::int64_t code = 0; code <= 3; ++code)
        EXPECT_EQ(static_cast<std::int64_t>(ZarvoDataView::VerticalAlignmentOf(code)), code);
    for (std::int64_t code = 0; code <= 6; ++code)
        EXPECT_EQ(static_cast<std::int64_t>(ZarvoDataView::LineStyleOf(code)), code);
}

}  // namespace
