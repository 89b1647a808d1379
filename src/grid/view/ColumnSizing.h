#pragma once
// How the grid view sizes its columns, as it holds it: the fitting and user
// resizing modes and switches the public control sets, the temporary store
// a resize may work on (the resized column is the heading strip's), and the
// defaults of new columns. The view's private struct holds it as d_->sizing, so each field is named through it (d_->sizing.mAllowsOverflow). Plain data; the view
// hands it to the column layout (FitSettings, ViewGeometry.cpp).
//
// Main thread only.

#include <cstdint>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"

namespace ZarvoDataView::Internal {

struct ColumnSizing {
    std::int64_t mColumnResizingMode = 0;
    std::int64_t mColumnUserResizingMode = 0;
    bool mAllowsOverflow = false;
    bool mAllowsUnderflow = false;
    bool mUseTempDataSourceForColumnResize = false;
    DataSourceRef DataSourceTempStorageForResizing;
    bool mZoomScalesColumnWidths = false;
    ListColumnRef miColumnDefaults;
};

}  // namespace ZarvoDataView::Internal
