// The picture of dragged rows and cells.
#include <algorithm>
#include <cmath>

#include "grid/view/DataViewInternals.h"
#include "platform/draw/Graphics.h"

namespace ZarvoDataView::Internal {

namespace {

constexpr std::int64_t kMaxSide = 32000;

std::int64_t ClampSide(double v) {
    if (!(v >= 1)) return 1;
    return v > static_cast<double>(kMaxSide) ? kMaxSide : static_cast<std::int64_t>(v);
}

}  // namespace

void DataViewInternals::Render_DraggingRows(bool) {
    DraggingRowsImage.reset();
    if (DraggingRows.empty() || !iDataSource) return;
    const double backing = mBackingScale;
    const std::int64_t columnCount = Store().ColumnCount();
    const double segmentWidth = static_cast<double>(std::max<std::int64_t>(1, Width()));
    std::vector<fw::PictureRef> pictures;
    pictures.reserve(DraggingRows.size());
    std::int64_t total = 0;
    for (std::int64_t row : DraggingRows) {
        const double h = std::ceil(static_cast<double>(RowHeightBase(row, true)) * lZoom);
        pictures.push_back(Render_AndCache_RowSeg(row, 0, segmentWidth, h, 0, columnCount, true));
        total += pictures.back()->Height();
    }
    auto image =
        fw::Picture::Create(pictures.front()->Width(), static_cast<int>(ClampSide(static_cast<double>(total))));
    fw::Graphics& g = *image->Graphics();
    double y = 0;
    for (const fw::PictureRef& picture : pictures) {
        g.DrawPicture(picture, 0, y, picture->Width(), picture->Height());
        y += picture->Height();
    }
    const int dpi = static_cast<int>(72 * backing);
    image->SetHorizontalResolution(dpi);
    image->SetVerticalResolution(dpi);
    DraggingRowsImage = image;
}

}  // namespace ZarvoDataView::Internal
