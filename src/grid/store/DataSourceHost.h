#pragma once
// What a data store asks of a view that shows it.
//
// A grid view registers with the store it shows (DataSource::AddHost) and
// unregisters (DataSource::removeHost) before it shows another store and when
// it closes. The store holds its hosts only through weak references and tells
// every live host that still shows it of five kinds of change, synchronously,
// in registration order.

#include <cstdint>

namespace ZarvoDataView::Internal {

class DataSource;

class DataSourceHost {
public:
    virtual ~DataSourceHost();

    // The store this view shows now; a host that shows another store is not
    // told of this store's changes.
    virtual const DataSource* HostedDataSource() const = 0;

    virtual void HandeDataSource_CellChanged(std::int64_t row, std::int64_t column, bool scrollIntoView) = 0;
    virtual void HandeDataSource_ColumnAdded(std::int64_t column) = 0;
    virtual void HandeDataSource_CountChanged() = 0;
    virtual void HandeDataSource_DataChanged() = 0;
    virtual void HandeDataSource_RowChanged(std::int64_t row, bool scrollIntoView) = 0;

protected:
    DataSourceHost() = default;
    DataSourceHost(const DataSourceHost&) = default;
    DataSourceHost& operator=(const DataSourceHost&) = default;
};

}  // namespace ZarvoDataView::Internal
