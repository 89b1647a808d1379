#pragma once
// Every per-cell map of the data store, for the operations that clean them
// (removing rows and columns). Included by the store's own .cpp files only.

#include "grid/store/DataSource.h"

namespace ZarvoDataView::Internal {

template <class F>
void DataSource::ForEachCellMap(F&& f) {
    f(dCellTypes);
    f(dCellHeights);
    f(dColumnSpans);
    f(dRowSpans);
    f(dSelectedCells);
    f(dSelectableCells);
    f(dCellBorderColorsBottom);
    f(dCellBorderColorsLeft);
    f(dCellBorderColorsRight);
    f(dCellBorderColorsTop);
    f(dCellBordersBottom);
    f(dCellBordersLeft);
    f(dCellBordersRight);
    f(dCellBordersTop);
    f(dCellChecksEnabled);
    f(dCellContainers);
    f(dCellCues);
    f(dCellFormats);
    f(dCellFormatStrings);
    f(dCellHelpTags);
    f(dCellOptionLists);
    f(dCellPictures);
    f(dCellStates);
    f(dCellTags);
    f(dCellTextWrapModes);
}

}  // namespace ZarvoDataView::Internal
