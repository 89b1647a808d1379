#pragma once
// The horizontal layout of a grid: every column's width expression, minimum
// and maximum turned into a width and a left edge, in points and in device
// pixels, fitted to the view by the resizing mode; the column widths text
// text; the column under a position and the edges of a column drag.
//
// No widgets: what the layout needs of the view and its canvas comes through
// ColumnLayoutHost as plain numbers, and the one effect outside the column
// records and the lists kept here (a new content width) goes back through it.
//
// Width expressions ("the number of a text" is fw::Val: the decimal number at
// its start, 0 when there is none):
//   "*" or ""          one share of what the other columns leave over
//   other text with *  a share count: the number of the text without its last
//                      character ("3*" is 3 shares)
//   text with %        that percentage of the available width
//   anything else      a width in points
// Minimum: "%" texts are a percentage, others points ("" is 0). Maximum: ""
// is no maximum (10,000,000), otherwise read like the minimum. Every number
// read from an expression counts at most 10,000,000 either way.
//
// Columns are display positions (the store's Columns() order).
//
// Main thread only.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ZarvoDataView::Internal {

class DataSource;

// What the layout reads of the view and its canvas, as plain values: the
// canvas's Width (the size found by its last paint), the vertical scroll
// bar's space taken from it (while the bar shows and does not auto-hide;
// else 0), the border, the requested zoom (Zoom) and the zoom in effect
// (lZoom), device pixels per point.
struct ColumnLayoutView {
    double width = 0;
    double scrollbarSpace = 0;
    bool bordered = false;
    double zoom = 1, appliedZoom = 1;
    double backingScale = 1;
};

class ColumnLayoutHost {
public:
    virtual ~ColumnLayoutHost() = default;
    virtual ColumnLayoutView LayoutView() const = 0;
    // The canvas's content width (ScrollingLayerWidth), and setting it (the
    // view then renews its scroller bounds).
    virtual std::int64_t LayoutContentWidth() const = 0;
    virtual void LayoutSetContentWidth(std::int64_t width) = 0;
};

// The fitting settings of the view.
struct ColumnFitSettings {
    // 0 no shrinking (and no overflow or underflow pass), 1 one point at a
    // time from each auto-resizable column, 2 first columns first, 3 last
    // columns first; other values act like 0.
    std::int64_t ColumnResizingMode = 0;
    bool AllowsOverflow = false;
    bool AllowsUnderflow = false;
    bool ZoomScalesColumnWidths = false;
    // The column whose edge the user drags, -1 none (no underflow pass then).
    std::int64_t ColumnResizingIndex = -1;
};

class ColumnLayout {
public:
    // ---- results of the last full layout ----
    // Width in points of each column, in display order.
    std::vector<std::int64_t> CachedColumnWidths;
    // CachedColumnWidths x lZoom x backing scale.
    std::vector<double> ScaledColumnWidths;
    // Left edge of each column in device pixels, and the total at the end.
    std::vector<double> colx;
    // The last column widths text given, unchanged.
    std::string inspectorColumnWidths;

    // The available width of the full layout: the view's width less a
    // visible, non-hiding vertical scroller and 2 for a border; never below 0.
    static double AvailableWidth(const ColumnLayoutHost& host);
    // Whether any of the column shows between the view's left edge
    // `viewLeft` and `viewLeft + viewWidth` (points), with `edges` the left
    // edges in device pixels plus the right edge of the last (`scale` device
    // pixels per point; 0 or less reads as 1); the last column counts as
    // showing once its left edge does.
    static bool ColumnShows(const std::vector<double>& edges, double viewLeft, double viewWidth, double scale,
                            std::int64_t column);

    // The full layout: widths of every column of the store, fitted; writes
    // WidthActual, WidthScaled, LeftActual, LeftScaled and MinWidthActual of
    // each column record, ScaledColumnWidths and colx, and may set the content
    // width. Returns CachedColumnWidths (a view of width 0 gives {0} and
    // changes nothing).
    const std::vector<std::int64_t>& Calculate_ColumnWidths(DataSource& store, ColumnLayoutHost& host,
                                                             const ColumnFitSettings& fit);
    // Widths of the given columns for a given total width; changes nothing.
    static std::vector<std::int64_t> Calculate_ColumnWidths(const DataSource& store,
                                                           const std::vector<std::int64_t>& columns,
                                                           std::int64_t width);
    // The cached widths while they are as many as the store's columns;
    // otherwise a new full layout.
    const std::vector<std::int64_t>& ColumnWidths(DataSource& store, ColumnLayoutHost& host,
                                                  const ColumnFitSettings& fit);
    // Forgets the cached widths (the next ColumnWidths lays out again).
    void Invalidate() { CachedColumnWidths.clear(); }

    // Minimum and maximum width of the column at a position for an available
    // width; a hidden column gives 0. Each stores its result, truncated, in
    // MinWidthActual / MaxWidthActual (not for hidden columns nor for an empty
    // maximum, which gives 10,000,000).
    static double Calculate_ColumnMinWidth(DataSource& store, std::int64_t column, std::int64_t available);
    static double Calculate_ColumnMaxWidth(DataSource& store, std::int64_t column, std::int64_t available);

    // Shrinks and stretches the widths (one per display position) to fit the
    // available width, by the fitting settings.
    static void Calculate_ColumnWidthsReduction(const DataSource& store, const ColumnLayoutHost& host,
                                                const ColumnFitSettings& fit, std::vector<double>& widths);

    // The column widths text: one expression per column, joined by ",".
    // `byInsertionOrder`: entries follow the columns' Index, not their places.
    static std::string ColumnWidthsText(const DataSource& store, bool byInsertionOrder);
    // Applies a column widths text to the column records (blanks removed, empty
    // entries "*", "0" hides a column, a larger minimum is lowered to the
    // entry); adds columns when it has more entries than the store has. By
    // insertion order, a text with a different number of entries
    // changes nothing. Records the text in inspectorColumnWidths. The caller
    // lays the columns out again.
    void setColumnWidthsText(DataSource& store, const std::string& widths, bool byInsertionOrder);

    // The column under x (content points): a display position, the column
    // count (past the end, with allowPastEnd) or -1.
    std::int64_t Calculate_ColumnFromXY(DataSource& store, ColumnLayoutHost& host, const ColumnFitSettings& fit,
                                        std::int64_t x, bool clampToLast, bool allowPastEnd);
    // Left edges of every column (by current position) once the column at
    // `from` sits at `to`.
    std::vector<std::int64_t> Calculate_ColDragNewPos(DataSource& store, ColumnLayoutHost& host,
                                                      const ColumnFitSettings& fit, std::int64_t from,
                                                      std::int64_t to);

private:
    // Working lists of the full layout, kept between layouts for their
    // capacity (their contents mean nothing outside one layout).
    std::vector<double> working_;
    std::vector<double> minimums_;
    std::vector<double> fitMinimums_;
    std::vector<std::pair<std::size_t, double>> shares_;  // display position, share count
};

}  // namespace ZarvoDataView::Internal
