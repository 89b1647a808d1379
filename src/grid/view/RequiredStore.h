#pragma once
// The store a grid view shows, where an operation requires one: the view and
// the collaborators handed its store pointer (the heading strip, the input
// controller) all fail the same way without one.
//
// Main thread only.

#include <memory>

#include "grid/store/DataSource.h"
#include "platform/core/Errors.h"

namespace ZarvoDataView::Internal {

// The store `shown` points to; fw::NilObjectException when it points to none.
inline DataSource& RequiredStore(const std::shared_ptr<DataSource>& shown) {
    if (!shown) throw fw::NilObjectException("The grid shows no data store.");
    return *shown;
}

}  // namespace ZarvoDataView::Internal
