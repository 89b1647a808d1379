#pragma once
// The grid's row stripes: whether a row takes the first stripe colour, and
// the row's colour (the painting reads them, and a cell's background falls
// back to them). Without alternating colours every row takes the first
// colour; the rows of a list without hidden rows and group rows alternate by
// parity; otherwise hidden rows share the next shown row's stripe and a group
// row restarts the alternation (the row layout's stripe sequence, filled
// forward on demand to the row asked for). The stripes read the store
// pointer they are handed and reach the view through RowStripesHost. Main
// thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Color.h"

namespace ZarvoDataView::Internal {

class DataSource;

// What the row stripes ask of their view.
class RowStripesHost {
public:
    virtual ~RowStripesHost() = default;
    // Whether the rows alternate their colours.
    virtual bool StripesAlternate() const = 0;
    // Whether the row is a group row (it restarts the alternation).
    virtual bool StripesRowIsGroup(std::int64_t row) = 0;
    // The two stripe colours.
    virtual fw::Color StripesColourA() const = 0;
    virtual fw::Color StripesColourB() const = 0;
    // The stripe sequence the row layout keeps (true: the second colour),
    // filled forward by the stripes and dropped by the layout.
    virtual std::vector<bool>& StripesSequence() = 0;
};

class RowStripes {
public:
    RowStripes(RowStripesHost& host, const std::shared_ptr<DataSource>& store) : host_(host), store_(store) {}

    // Whether the row takes the first stripe colour (also rows outside the
    // list: the stripes continue below the last row).
    bool RowBGIsOdd(std::int64_t row);
    // The row's stripe colour.
    fw::Color RowBGColor(std::int64_t row);

private:
    RowStripesHost& host_;
    const std::shared_ptr<DataSource>& store_;
};

}  // namespace ZarvoDataView::Internal
