#pragma once
// The grid's heading strip, as Qt's QHeaderView is to its view: it draws the
// heading (its geometry and cache of segment pictures, the locked columns'
// headings, heading cells with their backgrounds, captions, sort indicators
// and check-all boxes, the translucent heading's frame, the column pictures
// of column drags and resizes) and handles the press on it (a column edge
// resized, a check-all box pressed, a heading pressed for sorting or dragged
// among the columns, and their releases; HeadingStripPress.cpp).
//
// The strip owns the heading's state: the segment cache, the static and
// translucent heading, the sort indicator, the pressed heading, the column
// drag's pictures, positions and proposed place, the resized column and the
// resize's saved width expressions, all private: the view changes them
// through the verbs below and reads them through const answers. It is handed the store it shows
// (re-read at each use: a column resize may show a temporary store), the
// column layout it reads and the pointer gesture whose press flags it sets;
// everything else goes through HeadingStripHost. The view holds it as its
// face (HeadingStripFace.h), whose verbs it implements below. The plans and looks that need no strip are
// free functions of HeadingPlan (HeadingPlan.h), so their tests need not
// include this header.
//
// Positions of the press are content points, unzoomed. Columns are display
// positions. Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "grid/view/HeadingPlan.h"
#include "grid/view/HeadingStripFace.h"
#include "grid/view/HeadingStripHost.h"
#include "grid/view/HeadingStripState.h"
#include "grid/view/RequiredStore.h"


namespace ZarvoDataView::Internal {

struct PointerGesture;

class HeadingStrip final : public HeadingStripFace, private HeadingStripState {
public:
    HeadingStrip(HeadingStripHost& host, const std::shared_ptr<DataSource>& store, const ColumnLayout& layout,
                 PointerGesture& gesture)
        : host_(host), store_(store), layout_(layout), gesture_(gesture) {}

    // ---- drawing ----
    // Draws the heading strip into `g` (overlay graphics in view points, or
    // the translucent heading's own picture in header-view mode).
    void Draw_StaticHeader(fw::Graphics& g, bool headerViewMode);
    // One segment picture of the heading strip: the cells whose columns
    // start before x + width x backing scale (x in content pixels).
    fw::PictureRef Render_HeaderSeg(double x, double width);
    // Draws one cell in the style of a column heading (heading pictures, and
    // cells of heading-style columns, which pass their row; -1 for a heading).
    void Render_HeaderCell(fw::Graphics& g, const std::string& text, std::int64_t column, std::int64_t x,
                           std::int64_t width, std::int64_t height, double scale, bool printing,
                           bool opaqueBackground, std::int64_t row);
    // The standard background of one heading cell (own flat or shaded look,
    // or the style's header section with its sort indicator), and of the
    // filler right of the last column (column -1). Units of `g` (pixels).
    void StandardHeadingBackgroundPaint(fw::Graphics& g, std::int64_t column, double x, double width,
                                        double height);
    // The style's header section of width x height pixels (direction 1
    // ascending, -1 descending, 0 none); its body only with system headings
    // on, its sort indicator only with system sort indicators on.
    fw::PictureRef Render_MacHeaderCell(double width, double height, bool pressed, std::int64_t direction);
    // The view's own sort triangle at the right end of the rectangle, in the
    // graphics' current colour (nothing with system sort indicators on).
    void Render_SortTriangle(fw::Graphics& g, bool pointsUp, double left, double top, double width,
                             double height);
    // Whether the heading cell of `column` looks pressed: the press began on
    // it and the pointer is still inside the heading and the column.
    bool HeadingCellPressed(std::int64_t column);
    // The colour the strip is laid on (the palette's control background).
    static fw::Color HeadingStripBackground(const QPalette& palette);

    // ---- column pictures ----
    // A picture of one column (the column count is the area right of the
    // last column) as the view shows it: heading on top, the visible and
    // locked rows below, y 0 at the view's top. Width in device pixels, -1
    // for the column's own; `translucent` fades it.
    fw::PictureRef render_Column(std::int64_t column, bool translucent, std::int64_t width);
    // Column drag and column resize feedback on the overlay layer.
    void Draw_DraggingColumns(fw::Graphics& g, double x, double y);
    void Draw_ResizingCOlumns(fw::Graphics& g, double x, double y);

    // ---- HeadingPainter: the renderer's requests ----
    void PaintHeadingCell(fw::Graphics& g, const std::string& text, std::int64_t column, std::int64_t x,
                          std::int64_t width, std::int64_t height, double scale, bool printing, bool opaqueBackground,
                          std::int64_t row) override;
    // Draw_StaticHeader outside header-view mode.
    void PaintStaticHeading(fw::Graphics& g) override;
    // Draw_DraggingColumns while a column is dragged, else Draw_ResizingCOlumns.
    void PaintColumnGesture(fw::Graphics& g, double x, double y) override;

    // ---- the translucent heading ----
    void iEnableVibrantHeader() override;
    // Re-frames the translucent heading's view (nothing without one).
    void AdjustVibrantHeader();

    // ---- HeadingStripFace: the press and its column gestures (HeadingStripPress.cpp) ----
    bool ViewMouseDownHeading(double x, double y) override;
    bool DragColumnStep(double x, double y) override;
    bool DragResizeStep(double x, double y) override;
    void ReleaseColumnReorder() override;
    void ReleaseColumnResize() override;
    void ReleaseOnHeading(double x, double y) override;

    // ---- HeadingStripFace: the caches, the sort indicator, the settings ----
    void RenewCache() override { RenderedHeading = std::make_shared<HeadingCache>(); }
    bool SortDescending() const override;
    void setSortDescending(bool descending) override;
    void SetSortIndicator(std::int64_t column) override { SortColumn = column; }
    void ClearSortIndicator() override { SortColumn = -1; }
    std::int64_t SortIndicator() const override { return SortColumn; }
    void ReleaseCache() override { RenderedHeading.reset(); }
    void DropColumnPictures() override { DraggingColumnImages.clear(); }
    bool HoldsColumnPictures() const override { return !DraggingColumnImages.empty(); }
    void SetStaticHeader(bool on) override { iStaticHeader = on; }
    bool StaticHeader() const override { return iStaticHeader; }
    void SetHeadingBGAlpha(std::int64_t alpha) override { iHeadingBGAlpha = alpha; }
    std::int64_t HeadingBGAlpha() const override { return iHeadingBGAlpha; }

    // ---- HeadingStripFace: the press, the column drag and the resize ----
    void ForgetPressedHeading() override { PressedColumn = -1; }
    void SetDragPointerX(std::int64_t x) override { dragx = x; }
    std::int64_t DragPointerX() const override { return dragx; }
    std::int64_t DraggedColumn() const override { return ColumnDraggingIndex; }
    std::int64_t ColumnDragPlace() const override { return ColumnDragNewIndex; }
    bool ColumnDragged() const override { return static_cast<bool>(ColumnDragImage); }
    void SetColumnTargets(std::vector<std::int64_t> positions) override {
        ColumnDragNewPositions = std::move(positions);
    }
    bool ColumnsMoving() const override { return ColDragAnimating; }
    void SetResizingColumn(std::int64_t column) override { ColumnResizingIndex = column; }
    std::int64_t ResizingColumn() const override { return ColumnResizingIndex; }
    void AcceptResizeEdge(std::int64_t x) override { ColumnResizeLastAcceptedX = x; }
    std::int64_t AcceptedResizeEdge() const override { return ColumnResizeLastAcceptedX; }

    // ---- what the tests and the benchmarks read ----
    // The segment pictures (null before the view opens and after it closes).
    const HeadingCacheRef& Cache() const { return RenderedHeading; }
    const std::vector<fw::PictureRef>& ColumnPictures() const { return DraggingColumnImages; }
    // Every picture the strip holds: its segment cache's and its dragged
    // columns'.
    std::vector<fw::PictureRef> HeldPictures() const {
        std::vector<fw::PictureRef> pictures;
        if (RenderedHeading)
            for (const auto& [column, picture] : *RenderedHeading) pictures.push_back(picture);
        pictures.insert(pictures.end(), DraggingColumnImages.begin(), DraggingColumnImages.end());
        return pictures;
    }
    // The column whose heading the last press began on (-1 none).
    std::int64_t PressedHeading() const { return PressedColumn; }
    // Where each column is drawn now and where it goes.
    const std::vector<std::int64_t>& ColumnPositions() const { return ColumnDragCurrentPos; }
    const std::vector<std::int64_t>& ColumnTargets() const { return ColumnDragNewPositions; }

private:
    // The tests' one probe (ViewProbe) hands out the state the strip keeps
    // (its private base, HeadingStripState).
    friend class ViewProbe;

    // The store shown (null without one), and the same store where one is
    // required (fw::NilObjectException without one).
    const DataSource* ShownStore() const { return store_.get(); }
    DataSource& Store() const { return RequiredStore(store_); }
    // Actual widths of the first `count` columns (0 past the store's), and
    // of one column (0 outside the grid).
    std::vector<std::int64_t> ActualWidths(std::int64_t count) const;
    std::int64_t ActualWidth(std::int64_t column) const;

    HeadingStripHost& host_;
    const std::shared_ptr<DataSource>& store_;
    const ColumnLayout& layout_;
    PointerGesture& gesture_;
};

}  // namespace ZarvoDataView::Internal
