#pragma once
// The grid view's second store reference and its initial value: a store
// held apart from the one shown (made when read and none is set), and the
// text of tab-separated rows (with a first line of headings) the view loads
// into the store it shows when it opens.
//
// The binding is handed the pointer of the store shown and reaches the rest
// of the view through StoreBindingHost. It owns the second reference.
// Main thread only.

#include <memory>
#include <string>

namespace ZarvoDataView::Internal {

class DataSource;

// What the binding asks of its view.
class StoreBindingHost {
public:
    virtual ~StoreBindingHost() = default;
    // The view joins a store's host list, and leaves it.
    virtual void BindingJoin(DataSource& store) = 0;
    virtual void BindingLeave(DataSource& store) = 0;
    // The content size and the column layout follow a newly bound store.
    virtual void BindingStoreChanged() = 0;
    // The initial value as set, and set again (normalised).
    virtual std::string BindingInitialValue() const = 0;
    virtual void BindingSetInitialValue(const std::string& text) = 0;
    // Whether the first line gives the column headings: the heading shown
    // and no heading set explicitly.
    virtual bool BindingHeadingsFromFirstLine() const = 0;
    // A row appended: the row layout armed.
    virtual void BindingRowAdded() = 0;
};

class StoreBinding {
public:
    StoreBinding(StoreBindingHost& host, const std::shared_ptr<DataSource>& shown) : host_(host), shown_(shown) {}

    // The second store reference; reading makes one when none is set.
    // Writing registers the view with it (never twice with the store it
    // shows, and leaving it never unregisters the view from the store it
    // shows), then the content size and the columns follow.
    std::shared_ptr<DataSource> iDataSourcex();
    void setiDataSourcex(const std::shared_ptr<DataSource>& store);

    // Parses the initial value (line ends normalised to LF and stored back):
    // with the headings taken from the first line (columns added as needed)
    // the first line gives the column headings; every other line, empty ones
    // included, is appended to the store shown as a row of tab-separated texts.
    void LoadInitialValue();
    // Normalises every line end (CR LF, CR, LF) to LF.
    static std::string NormalizeLineEnds(const std::string& text);

private:
    StoreBindingHost& host_;
    const std::shared_ptr<DataSource>& shown_;
    std::shared_ptr<DataSource> second_;
};

}  // namespace ZarvoDataView::Internal
