#pragma once
// A fixture with a grid view that is never opened, on virtual time, and the
// store it shows. Tests of the cell, row and check-state operations need no
// window.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "grid/store/DataSource.h"
#include "grid/view/DataViewInternals.h"
#include "platform/core/Scheduler.h"

// The view, with the store it shows in reach and the row steps a subclass
// may replace (protected on the view) callable by the tests.
class UnopenedView : public ZarvoDataView::Internal::DataViewInternals {
public:
    using DataViewInternals::MutableStore;
    using DataViewInternals::get_cellWrap;
    using DataViewInternals::iDeleteAllRows;
    using DataViewInternals::iInsertFolder;
    using DataViewInternals::iInsertRow;
    using DataViewInternals::iInsertRows;
};

class UnopenedViewTest : public ::testing::Test {
protected:
    fw::ScopedVirtualScheduler clock;
    std::unique_ptr<UnopenedView> view = std::make_unique<UnopenedView>();
    ZarvoDataView::Internal::DataSource& store = view->MutableStore();

    void AddColumns(std::initializer_list<const char*> headings) {
        for (const char* heading : headings) store.AddColumn(heading);
    }
};
