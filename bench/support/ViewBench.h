#pragma once
// What the grid view's benchmarks set up through the view's state: the row
// completion pass run at once, and the selection type. Built once into a
// library the view's benchmarks link, so only ViewBench.cpp reads the view's
// state header.

#include <cstdint>
#include <memory>

#include "grid/view/DataViewInternals.h"
#include "platform/widgets/Window.h"

namespace view_bench {

// Runs the row completion pass now (the add-row timer's action), as a view
// does once a burst of added rows ends.
void CompleteAddedRows(ZarvoDataView::Internal::DataViewInternals& view);

// Sets how rows are selected (0 one row, 1 several).
void SetSelectionType(ZarvoDataView::Internal::DataViewInternals& view, std::int64_t type);

// A view of class V placed at the top left of a new headless document
// window (40 points larger each way), the window open.
template <class V>
std::shared_ptr<V> OpenInWindow(std::shared_ptr<fw::Window>& window, std::int64_t width, std::int64_t height) {
    window = std::make_shared<fw::Window>(fw::Window::Frame::Document, static_cast<int>(width) + 40,
                                          static_cast<int>(height) + 40);
    auto view = std::make_shared<V>();
    view->Place(window, "List", {0, 0, width, height});
    window->Open();
    return view;
}

}  // namespace view_bench
