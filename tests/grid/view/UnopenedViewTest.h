#pragma once
// A fixture with a grid view that is never opened, on virtual time, and the
// store it shows. Tests of the cell, row and check-state operations need no
// window.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "grid/store/DataSource.h"
#include "grid/view/DataViewInternals.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "platform/core/Scheduler.h"

class UnopenedViewTest : public ::testing::Test {
protected:
    fw::ScopedVirtualScheduler clock;
    std::unique_ptr<ZarvoDataView::Internal::DataViewInternals> view =
        std::make_unique<ZarvoDataView::Internal::DataViewInternals>();
    ZarvoDataView::Internal::DataSource& store = *view->d_->iDataSource;

    void AddColumns(std::initializer_list<const char*> headings) {
        for (const char* heading : headings) store.AddColumn(heading);
    }
};
