#pragma once
// The names of the grid store's records, their shared references and the
// cell styles' kinds, for headers that only hold or pass them (the store is
// in DataSource.h, the column record and the option list in ListColumn.h,
// the styles in CellStyles.h).

#include <cstdint>
#include <memory>

namespace ZarvoDataView {

// The kinds of cell (ListColumn.h lists them).
enum class CellType : std::int64_t;
// A text's place across and up and down its box (CellStyles.h lists them).
enum class Alignment : std::int64_t;
enum class VerticalAlignment : std::int64_t;

class OptionList;
class ListColumn;
using OptionListRef = std::shared_ptr<OptionList>;
using ListColumnRef = std::shared_ptr<ListColumn>;

}  // namespace ZarvoDataView

namespace ZarvoDataView::Internal {

class DataSource;
struct ChildRows;
using DataSourceRef = std::shared_ptr<DataSource>;

}  // namespace ZarvoDataView::Internal
