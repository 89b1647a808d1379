#pragma once
// One printed cell as the page printing lays it out: handed to the owner's
// print events, which may read and change it before the cell is drawn.
// Positions and sizes are in the page graphics' units, except Height of a
// cell with its own height (the grid's unscaled pixels).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Color.h"

namespace ZarvoDataView {

class CellInfo {
public:
    fw::Color BGColor = fw::Color::NoColor();
    bool Bold = false;
    std::int64_t Column = 0;
    std::int64_t Height = 0;
    bool Italic = false;
    std::int64_t Row = 0;
    std::int64_t RowHeight = 0;
    fw::Color TextColor = fw::Color::NoColor();
    std::string TextFont;
    std::int64_t TextSize = 0;
    std::int64_t Width = 0;
    std::int64_t X = 0;
    std::int64_t Y = 0;
};

using CellInfoRef = std::shared_ptr<CellInfo>;

}  // namespace ZarvoDataView
