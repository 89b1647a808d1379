#pragma once
// The grid view's configuration as it holds it: the switches and values its
// properties set and the colours they fall back to. The view's properties
// (GridProperties.h) hold it, read as d_->properties_.Settings().mTextSize and
// stored through their Set or their changes of the look. Plain data.
//
// Main thread only.

#include <cstdint>
#include <string>

#include "grid/store/CellStyles.h"
#include "platform/core/Color.h"

namespace ZarvoDataView::Internal {

struct ViewSettings {
    // ---- settings ----
    bool mUsesSystemColors = true;
    bool mUsesSystemHeaders = true;
    bool mUsesSystemSortIndicators = true;
    bool mControlCellsUseSystemFont = true;
    bool mColumnsResizable = true;
    bool mGridlinePaintEnabled = true;
    bool iDrawsCellRect = true;
    bool iFloatGroupRows = true;
    bool mEnableDrag = false;
    // Rows may be picked up and dragged within the grid.
    bool mEnableDragReorder = false;
    bool mPaintEmptyRows = false;
    bool iSnapToRowTops = false;
    bool iTabToEditableCellsOnly = false;
    bool IRequiresSelection = false;
    std::int64_t mSelectionType = 0;
    std::int64_t mVerticalAlignment = VerticalAlignmentCode(VerticalAlignment::Middle);
    std::int64_t miHeaderOffset = 0;
    double mDragDelay = 0.8;
    double mEditDelay = 0;
    std::string mTextFont;
    double mTextSize = 0;
    bool mTextBold = false;
    bool mTextItalic = false;
    std::string mmInitialValue;
    bool miUsesAlternatingRowColors = false;
    std::int64_t miTextWrapMode = 0;
    std::int64_t miHeadingHeight = 0;
    bool miHasHeading = false;
    std::string miGroupShowText, miGroupHideText;
    std::int64_t miGridLinesHorizontal = 0;
    std::int64_t miGridLinesVertical = 0;
    bool miFlatHeader = false;
    std::int64_t miCellPadding = 0;
    double mHeadingTextSize = 0;
    std::string mHeadingFont;
    bool mColorIzedHeader = false;
    bool iAccessColumnsByInsertionOrder = false;
    bool HeadingWasSet = false;

    // ---- colours ----
    fw::Color miTextColor = fw::Color::FromPacked(0x000000);
    fw::Color miListBackgroundColorA = fw::Color::FromPacked(0xFFFFFF);
    fw::Color miListBackgroundColorB = fw::Color::FromPacked(0xFFFFFF);
    fw::Color miListBackgroundColorASYS = fw::Color::FromPacked(0xFFFFFF);
    fw::Color miListBackgroundColorBSYS = fw::Color::FromPacked(0xFFFFFF);
    fw::Color miListHighlightedTextColor = fw::Color::FromPacked(0xFFFFFF);
    fw::Color miListDisabledHighlightColor = fw::Color::FromPacked(0xCCCCCC);
    fw::Color miListDisabledTextColor = fw::Color::FromPacked(0x666666);
    fw::Color miHeadingBGColor = fw::Color::FromPacked(0x444444);
    fw::Color miHeadingTextColor = fw::Color::FromPacked(0xFFFFFF);
    fw::Color miHeadingDisabledTextColor = fw::Color::FromPacked(0x666666);
    fw::Color miListHighlightColor = fw::Color::FromPacked(0x000000);
    fw::Color miHeadingSelectedBGColor = fw::Color::FromPacked(0x000000);
    fw::Color miHeadingSelectedTextColor = fw::Color::FromPacked(0x000000);
    fw::Color miGridLinesHorizontalColor = fw::Color::FromPacked(0x000000);
    fw::Color miGridLinesVerticalColor = fw::Color::FromPacked(0x000000);
};

}  // namespace ZarvoDataView::Internal
