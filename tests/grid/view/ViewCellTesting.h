#pragma once
// A grid view for the tests of its column, cell, attribute and property
// operations: not opened, on virtual time, counting the repaints it asks its
// canvas for.

#include <memory>
#include <string>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/DataViewInternals.h"
#include "platform/core/Scheduler.h"

namespace view_testing {

using ZarvoDataView::ListColumn;
using ZarvoDataView::ListColumnRef;
using ZarvoDataView::OptionList;
using ZarvoDataView::Internal::DataSource;
using ZarvoDataView::Internal::DataViewInternals;
using ZarvoDataView::Internal::DisplayColumn;
using ZarvoDataView::Internal::OwnerColumn;

class CountingView : public DataViewInternals {
public:
    int repaints = 0;
    void Invalidate() override {
        ++repaints;
        DataViewInternals::Invalidate();
    }
    // The heading cache now, to see whether a call replaced it.
    const void* HeadingCacheIdentity() const { return RenderedHeading.get(); }
};

// A view over `columns` columns headed "C0", "C1", ... and `rows` rows whose
// cells read "r<row>c<column>".
struct ViewFixture {
    fw::ScopedVirtualScheduler clock;
    std::shared_ptr<CountingView> view = std::make_shared<CountingView>();

    ViewFixture(int columns = 3, int rows = 3) {
        DataSource& store = *view->iDataSource;
        for (int c = 0; c < columns; ++c) store.AddColumn("C" + std::to_string(c));
        for (int r = 0; r < rows; ++r) {
            std::vector<std::string> texts;
            for (int c = 0; c < columns; ++c) texts.push_back("r" + std::to_string(r) + "c" + std::to_string(c));
            store.AddRow(texts);
        }
    }
    ~ViewFixture() { ListColumn::resetDefaults(); }
    DataSource& store() { return *view->iDataSource; }
};

}  // namespace view_testing
