#pragma once
// The names of the grid store's records and their shared references, for
// headers that only hold or pass them (the store is in DataSource.h, the
// column record and the option list in ListColumn.h).

#include <cstdint>
#include <memory>

namespace ZarvoDataView {

// The kinds of cell (ListColumn.h lists them).
enum class CellType : std::int64_t;

class OptionList;
class ListColumn;
using OptionListRef = std::shared_ptr<OptionList>;
using ListColumnRef = std::shared_ptr<ListColumn>;

}  // namespace ZarvoDataView

namespace ZarvoDataView::Internal {

class DataSource;
using DataSourceRef = std::shared_ptr<DataSource>;

}  // namespace ZarvoDataView::Internal
