#pragma once
// Helpers shared by the data store's tests: a recording host view, a
// checker of the store's tree and a row-picture codec for objects that are
// no pictures.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "grid/store/DataSource.h"

namespace store_test {

using ZarvoDataView::Internal::DataSource;

// A codec for an object that is no picture at all (an option list): the
// store only carries it.
class TextObjectCodec final : public ZarvoDataView::Internal::RowPictureCodec {
public:
    std::string Encode(const fw::Object& object) const override {
        const auto* list = dynamic_cast<const ZarvoDataView::OptionList*>(&object);
        return list != nullptr ? list->StringValue() : std::string();
    }
    fw::ObjectRef Decode(std::string_view bytes) const override {
        return std::make_shared<ZarvoDataView::OptionList>(0, std::vector<std::string>{std::string(bytes)});
    }
};

// A host view that records every notification as text.
class RecordingHost : public ZarvoDataView::Internal::DataSourceHost {
public:
    const DataSource* shows = nullptr;
    std::vector<std::string> calls;

    const DataSource* HostedDataSource() const override { return shows; }
    void HandeDataSource_CellChanged(std::int64_t row, std::int64_t column, bool scroll) override {
        calls.push_back("cell " + std::to_string(row) + " " + std::to_string(column) + (scroll ? " scroll" : ""));
    }
    void HandeDataSource_ColumnAdded(std::int64_t column) override { calls.push_back("column " + std::to_string(column)); }
    void HandeDataSource_CountChanged() override { calls.push_back("count"); }
    void HandeDataSource_DataChanged() override { calls.push_back("data"); }
    void HandeDataSource_RowChanged(std::int64_t row, bool scroll) override {
        calls.push_back("row " + std::to_string(row) + (scroll ? " scroll" : ""));
    }
};

// An empty message when every folder's descendants stand directly after it,
// every folder's DeepChildCount is the number of its descendants and no row
// is its own ancestor; otherwise what is wrong.
inline std::string TreeProblem(DataSource& s) {
    const std::int64_t n = s.Count();
    std::vector<std::int64_t> parent(static_cast<std::size_t>(n));
    for (std::int64_t r = 0; r < n; ++r) parent[static_cast<std::size_t>(r)] = s.RowParent(r);
    auto isAncestor = [&](std::int64_t a, std::int64_t r) {
        std::int64_t steps = 0;
        for (std::int64_t p = parent[static_cast<std::size_t>(r)]; p >= 0; p = parent[static_cast<std::size_t>(p)]) {
            if (p == a) return true;
            if (++steps > n) return false;
        }
        return false;
    };
    for (std::int64_t r = 0; r < n; ++r) {
        std::int64_t steps = 0;
        for (std::int64_t p = parent[static_cast<std::size_t>(r)]; p >= 0; p = parent[static_cast<std::size_t>(p)]) {
            if (++steps > n) return "row " + std::to_string(r) + " is its own ancestor";
        }
    }
    for (std::int64_t r = 0; r < n; ++r) {
        if (!s.isFolder(r)) continue;
        const std::int64_t deep = s.DeepChildCount(r);
        std::int64_t descendants = 0;
        for (std::int64_t k = 0; k < n; ++k) descendants += isAncestor(r, k) ? 1 : 0;
        if (deep != descendants) {
            return "row " + std::to_string(r) + " counts " + std::to_string(deep) + " descendants, has " +
                   std::to_string(descendants);
        }
        for (std::int64_t k = 1; k <= deep; ++k) {
            if (r + k >= n || !isAncestor(r, r + k)) {
                return "row " + std::to_string(r + k) + " is not a descendant of folder " + std::to_string(r);
            }
        }
    }
    return std::string();
}

}  // namespace store_test
