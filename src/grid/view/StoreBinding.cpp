// The grid view's second store reference and its initial value (StoreBinding.h).

#include "grid/view/StoreBinding.h"

#include <string_view>
#include <vector>

#include "grid/store/DataSource.h"
#include "grid/view/CellEditing.h"
#include "grid/view/RequiredStore.h"

namespace ZarvoDataView::Internal {

namespace {

// The parts of `text` between separators; an empty text has none.
std::vector<std::string> SplitAt(std::string_view text, char separator) {
    std::vector<std::string> parts;
    for (std::string_view piece : CutAt(text, separator)) parts.emplace_back(piece);
    return parts;
}

}  // namespace

std::shared_ptr<DataSource> StoreBinding::iDataSourcex() {
    if (!second_) second_ = std::make_shared<DataSource>();
    return second_;
}

void StoreBinding::setiDataSourcex(const std::shared_ptr<DataSource>& store) {
    // The store shown keeps the view on its host list whatever this second
    // reference does.
    if (second_ && second_ != shown_) host_.BindingLeave(*second_);
    second_ = store;
    if (!second_) return;
    if (second_ != shown_) host_.BindingJoin(*second_);
    host_.BindingStoreChanged();
}

std::string StoreBinding::NormalizeLineEnds(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

void StoreBinding::LoadInitialValue() {
    DataSource& store = RequiredStore(shown_);
    host_.BindingSetInitialValue(NormalizeLineEnds(host_.BindingInitialValue()));
    std::vector<std::string> lines = SplitAt(host_.BindingInitialValue(), '\n');
    std::size_t first = 0;
    if (host_.BindingHeadingsFromFirstLine() && !lines.empty()) {
        const std::vector<std::string> headings = SplitAt(lines[0], '\t');
        for (std::size_t i = 0; i < headings.size(); ++i) {
            const auto column = static_cast<std::int64_t>(i);
            if (store.ColumnCount() - 1 < column)
                store.AddColumn(headings[i]);
            else
                store.setColumnHeading(column, headings[i]);
        }
        first = 1;
    }
    for (std::size_t i = first; i < lines.size(); ++i) {
        std::vector<std::string> cells = SplitAt(lines[i], '\t');
        if (cells.empty()) cells.emplace_back();  // an empty line is a row with an empty first cell
        store.AddRow(cells);
        host_.BindingRowAdded();
    }
}

}  // namespace ZarvoDataView::Internal
