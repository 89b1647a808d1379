// The view's side of its renderer (GridRenderer.h): the renderer's two faces
// answered over the view (GridRendererView and GridRendererHost, by the
// adapter of ViewHosts.h), and the view's painting operations forwarded to
// the renderer, each a line that makes the renderer's request from the
// arguments the operation is described with. The renderer's own files
// include none of the view's headers.

#include <QApplication>
#include <QWidget>

#include <functional>
#include <utility>

#include "canvas/CanvasWidgetHost.h"
#include "grid/view/CellContainerDrawing.h"
#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellCoverage.h"
#include "grid/view/CellEditing.h"
#include "grid/view/ColumnRecords.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridCellAttributes.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridSelection.h"
#include "grid/view/GridRendererFace.h"
#include "grid/view/HeadingStripFace.h"
#include "grid/view/RowStripes.h"
#include "grid/view/ViewHosts.h"
#include "platform/draw/Picture.h"
#include "support/CellEdit.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

// ---- GridRendererView: what the renderer reads ----

RendererViewport DataViewInternals::Hosts::FrameViewport() const {
    // The values are read once for the frame, so drawing works from one consistent set even where
    // the view's own accessors would answer differently later. Only left, top and contentWidth
    // depend on a condition; the rest are filled for a closed or empty view too.
    const DataViewInternalsPrivate& d = *view.d_;
    RendererViewport viewport;
    viewport.open = view.IsOpen();
    viewport.enabled = view.IsEnabled();
    viewport.width = view.Width();
    viewport.height = view.Height();
    // Scroll bounds can be absent. The two offsets and the content width then keep the initial
    // values of RendererViewport, so code that reads them must cope with a view that has no bounds
    // yet.
    if (const auto& bounds = view.scrollBounds()) {
        viewport.left = bounds->left();
        viewport.top = bounds->top();
        viewport.contentWidth = bounds->width();
    }
    viewport.layerWidth = view.ScrollingLayerWidth();
    viewport.zoom = view.Zoom();
    viewport.appliedZoom = view.lZoom;
    viewport.backingScale = view.mBackingScale;
    viewport.screenScale = view.BackingScale();
    viewport.lockedRows = d.geometry_->iLockedRowCount();
    viewport.lockedColumns = d.geometry_->iLockedColumnCount();
    viewport.hasHeading = view.iHasHeading();
    // The height is given whether or not hasHeading is set, so a reader has to test that flag
    // itself. Printing does not: iPrintPage decides by the request's drawHeader and scales this
    // height, 25 at a scale of 0.5 becoming 12.
    viewport.headingHeight = view.iHeadingHeight();
    // This is the stored setting, not the answer of properties_.HeaderOffset(). FrameHeading
    // carries both, and the two must not be exchanged.
    viewport.headerOffset = d.properties_.Settings().miHeaderOffset;
    viewport.bordered = view.Bordered();
    viewport.borderColour = view.BorderColor;
    return viewport;
}

GridLook DataViewInternals::Hosts::FrameLook() const {
    const DataViewInternalsPrivate& d = *view.d_;
    GridLook look;
    // Font and size are also the grid-wide fallback for printing. When a cell's own font is empty
    // or "System", iPrintPage takes this one, then Helvetica; when a cell's size is 0 it takes
    // this size, then 12. An empty font or a zero size is therefore a valid value here.
    look.textFont = view.iTextFont();
    look.textSize = view.iTextSize();
    look.textBold = view.d_->properties_.Settings().mTextBold;
    look.textItalic = view.d_->properties_.Settings().mTextItalic;
    look.textColour = view.iTextColor();
    look.highlightColour = view.iListHighlightColor();
    look.disabledHighlightColour = view.iListDisabledHighlightColor();
    look.highlightedTextColour = view.iListHighlightedTextColor();
    look.disabledTextColour = view.iListDisabledTextColor();
    // The lookup may find no colour. That absence is passed on for the renderer to handle, whereas
    // FrameHeading replaces a missing system colour with the stored setting.
    look.focusColour = d.properties_.SystemColor("FocusColor");
    look.cellPadding = d.properties_.Settings().miCellPadding;
    look.systemColours = d.properties_.Settings().mUsesSystemColors;
    look.controlsUseSystemFont = d.properties_.Settings().mControlCellsUseSystemFont;
    look.cellSelection = d.selection_->CellMode();
    look.drawsFocusFrame = d.properties_.Settings().iDrawsCellRect;
    look.floatsGroupRows = d.properties_.Settings().iFloatGroupRows;
    look.paintsEmptyRows = d.properties_.Settings().mPaintEmptyRows;
    return look;
}

GridLines DataViewInternals::Hosts::FrameLines() const {
    const DataViewInternalsPrivate& d = *view.d_;
    GridLines lines;
    // The settings keep the line styles as plain integers; they are turned into the renderer's
    // style type here, so the renderer does not deal with the stored numbers.
    lines.horizontal = LineStyleOf(d.properties_.Settings().miGridLinesHorizontal);
    lines.vertical = LineStyleOf(d.properties_.Settings().miGridLinesVertical);
    lines.horizontalColour = d.properties_.Settings().miGridLinesHorizontalColor;
    lines.verticalColour = d.properties_.Settings().miGridLinesVerticalColor;
    lines.ownerPaintEnabled = d.properties_.Settings().mGridlinePaintEnabled;
    return lines;
}

RendererCells DataViewInternals::Hosts::FrameCells() const {
    const DataViewInternalsPrivate& d = *view.d_;
    RendererCells cells;
    // The focused cell is asked for only while a store is attached. Without one the field keeps
    // its initial value, and the other cell records are still filled.
    if (d.iDataSource) cells.focused = view.FocusedCell();
    cells.edited = view.d_->editing_->EditedCell();
    cells.liveContainer = d.editDrag.ActiveContainerCell;
    cells.hovered = d.gesture_.LastMousingCell;
    cells.dropParent = d.rows_.ParentForDrag();
    cells.dropAfterRow = d.editDrag.DropInsertionAfterRow;
    // Without an editor the three editor fields keep their initial values. An editor that exists
    // but is hidden still reports its width and widget, so editorShown is the field that tells
    // whether it is on screen.
    if (const std::shared_ptr<CellEdit>& editor = d.editing_->Editor()) {
        cells.editorShown = editor->Visible();
        cells.editorWidth = editor->Width();
        cells.editorWidget = editor->NativeWidget();
    }
    return cells;
}

RendererMotion DataViewInternals::Hosts::FrameMotion() const {
    const DataViewInternalsPrivate& d = *view.d_;
    RendererMotion motion;
    // The folder values are state the renderer partly writes itself: RendererFolderHeight stores
    // the height and RendererChildRows the picture of the child rows. They reach the renderer
    // again through the next frame built after that.
    motion.folder.startRow = d.animations.FolderAnimationStartRow;
    motion.folder.endRow = d.animations.FolderAnimationEndRow;
    motion.folder.percent = d.animations.FolderAnimationpercent;
    motion.folder.expanding = d.animations.FolderAnimationExpanding;
    motion.folder.height = d.animations.FolderAnimationMax;
    motion.folder.childRows = d.animations.ChildRowsImage;
    motion.draggedRows = d.editDrag.DraggingRowsImage;
    FrameColumnGestures(motion);
    // A negative column number from the heading strip means that no column is being resized;
    // column 0 is a real column and counts as resizing.
    motion.columnResizing = view.d_->heading_->ResizingColumn() >= 0;
    motion.liveResizing = view.d_->liveResize_.On();
    return motion;
}

// The heading strip's settings and state (also read outside a frame).
HeadingAppearance DataViewInternals::Hosts::FrameHeading() const {
    HeadingAppearance look;
    look.backingScale = view.BackingScale();
    look.zoom = view.mZoom;
    look.appliedZoom = view.lZoom;
    look.linuxScale = view.LinuxScale;
    look.headingHeight = view.iHeadingHeight();
    // Offset and padding go over twice, once as the property answers them and once as the raw
    // setting. Both are kept because the property's getter need not return the stored number
    // unchanged.
    look.headerOffset = view.d_->properties_.HeaderOffset();
    look.headerOffsetSetting = view.d_->properties_.Settings().miHeaderOffset;
    look.headingTextSize = view.iHeadingTextSize();
    look.headingFont = view.d_->properties_.HeadingFont();
    look.cellPadding = view.iCellPadding();
    look.cellPaddingSetting = view.d_->properties_.Settings().miCellPadding;
    look.columnsResizable = view.d_->properties_.Settings().mColumnsResizable;
    look.systemHeaders = view.d_->properties_.Settings().mUsesSystemHeaders;
    look.systemSortIndicators = view.d_->properties_.Settings().mUsesSystemSortIndicators;
    look.flatHeader = view.d_->properties_.Settings().miFlatHeader;
    look.colorizedHeader = view.d_->properties_.Settings().mColorIzedHeader;
    look.enabled = view.Enabled();
    // Every focus state other than Inactive counts as active here, so a new state added to
    // WindowFocus would draw an active heading unless this test is changed.
    look.active = WindowFocusOf(view.FocusState()) != WindowFocus::Inactive;
    look.mojave = view.isMojave;
    look.darkMode = view.isDarkMode;
    look.bordered = view.Bordered();
    look.headingBackground = view.d_->properties_.Settings().miHeadingBGColor;
    look.headingText = view.d_->properties_.Settings().miHeadingTextColor;
    look.headingDisabledText = view.d_->properties_.HeadingDisabledTextColor();
    look.headingSelectedBackground = view.d_->properties_.Settings().miHeadingSelectedBGColor;
    look.headingSelectedText = view.d_->properties_.Settings().miHeadingSelectedTextColor;
    look.border = view.BorderColor;
    // A system colour that cannot be found gives way to the heading colour from the settings, so
    // the strip receives a value in either case. The selected text colour below follows the same
    // rule.
    look.systemHeadingText = view.d_->properties_.SystemColor("HeadingTextColor").value_or(view.d_->properties_.Settings().miHeadingTextColor);
    look.systemHeadingSelectedText =
        view.d_->properties_.SystemColor("HeadingSelectedTextColor").value_or(view.d_->properties_.Settings().miHeadingSelectedTextColor);
    // A view without a native host takes the application's palette, which lets the heading's look
    // be built before the view has a widget.
    look.palette = view.NativeHost() ? view.NativeHost()->Palette() : QApplication::palette();
    return look;
}

// The one builder of a frame's records, for the renderer and the heading
// strip drawn in the frame.
GridFrame DataViewInternals::Hosts::RendererFrame() const {
    const DataViewInternalsPrivate& d = *view.d_;
    GridFrame frame;
    // This comes first because the locked row space below is computed only with a store. The other
    // parts are filled in any case, and FrameCells makes its own test of the store.
    frame.hasStore = static_cast<bool>(d.iDataSource);
    frame.view = FrameViewport();
    frame.look = FrameLook();
    frame.lines = FrameLines();
    const QWidget* widget = view.NativeWidget();
    // The widget and the native host can each be missing. The control palette prefers the host's,
    // then the widget's; with neither, both palettes stay as the frame constructs them.
    if (widget) frame.palette = widget->palette();
    if (view.NativeHost()) {
        frame.controlPalette = view.NativeHost()->Palette();
    } else if (widget) {
        frame.controlPalette = widget->palette();
    }
    frame.focus = WindowFocusOf(view.FocusState());
    frame.focusInGrid = view.d_->editing_->FocusInView();
    // The null test has to stand before the call: a view without a widget is reported as not being
    // in the active window.
    frame.activeWindow = widget != nullptr && widget->isActiveWindow();
    frame.cells = FrameCells();
    frame.motion = FrameMotion();
    frame.pointerY = view.RelativeMouseY();
    frame.headingSpace = view.Calculate_HeadingSpace(false);
    frame.scaledHeadingSpace = view.Calculate_HeadingSpace(true);
    // The locked rows' space is measured twice, by the same flag as the heading space above, and
    // is skipped without a store. The fields then keep their initial values.
    if (frame.hasStore) {
        frame.lockedRowSpace = view.d_->rows_.LockedRowSpace(false);
        frame.scaledLockedRowSpace = view.d_->rows_.LockedRowSpace(true);
    }
    frame.groupShowText = view.d_->properties_.GroupShowText();
    frame.groupHideText = view.iGroupHideText();
    // This is a pointer to the view's live edges, not a copy. RendererWithPointEdges relies on
    // that: it swaps the contents of colx, and a frame built earlier sees the swapped edges
    // through this pointer. A frame must not outlive the view it was built from.
    frame.columnEdges = &d.columnLayout_.colx;
    // Printing uses this flag to turn the owner's column numbers into display positions, in
    // ResolveColumns, so it has to agree with the order the view's own column mapping uses.
    frame.columnsByInsertionOrder = d.properties_.Settings().iAccessColumnsByInsertionOrder;
    frame.textWrapMode = view.iTextWrapMode();
    frame.verticalAlignment = d.properties_.Settings().mVerticalAlignment;
    // The coverage is likewise shared by pointer. iPrintPage asks it for each cell whether a
    // spanning cell covers it, and leaves covered cells out while still advancing by their width.
    frame.coverage = &d.coverage_;
    frame.heading = FrameHeading();
    return frame;
}

std::int64_t DataViewInternals::Hosts::RendererRowTop(std::int64_t row) const { return view.d_->rows_.RowTop(row); }

std::int64_t DataViewInternals::Hosts::RendererRowAt(std::int64_t y, bool clampToCount) const {
    return view.d_->rows_.RowFromY(y, clampToCount);
}

std::int64_t DataViewInternals::Hosts::RendererRowsHeight(std::int64_t first, std::int64_t last) const {
    return view.d_->rows_.RowsHeight(first, last);
}

std::int64_t DataViewInternals::Hosts::RendererFittedRowHeight(std::int64_t row, bool measure,
                                                               const std::vector<std::int64_t>& columns,
                                                               const std::vector<std::int64_t>& widths,
                                                               std::int64_t width) const {
    // The height comes back unscaled, and the printing code multiplies it by its page scale: a row
    // of 21 at 0.5 prints 10 high after truncation. The last argument differs between callers:
    // iPrintHeight passes the sum of the widths, iPrintPage passes -1.
    return view.d_->rows_.EffectiveRowHeight(row, measure, columns, widths, width);
}

const std::vector<std::int64_t>& DataViewInternals::Hosts::RendererLaidOutWidths() const {
    // The reference names the cache itself and is bound before the check, so the caller sees what
    // a recalculation writes into it. It is not a snapshot: a later layout changes it under the
    // caller.
    const std::vector<std::int64_t>& widths = view.d_->columnLayout_.CachedColumnWidths;
    // Only too few widths cause a recalculation, for example 3 cached widths for 5 columns.
    // Surplus or outdated widths of sufficient number are returned as they are.
    if (static_cast<std::int64_t>(widths.size()) < view.Store().ColumnCount()) view.Calculate_ColumnWidths();
    return widths;
}

fw::Rect DataViewInternals::Hosts::RendererGridRect(std::int64_t& row, std::int64_t& column) const {
    return view.d_->Calculate_GridRect(row, column);
}

fw::Rect DataViewInternals::Hosts::RendererCellRect(std::int64_t row, DisplayColumn column) const {
    return view.d_->geometry_->Calculate_RectFromCell(row, column, false, false);
}

fw::Color DataViewInternals::Hosts::RendererRowBackground(std::int64_t row) const { return view.d_->stripes_->RowBGColor(row); }

PrintedCellLook DataViewInternals::Hosts::RendererPrintedLook(std::int64_t row, OwnerColumn column) const {
    PrintedCellLook attributes;
    // The row's stripe colour is the starting point, and a cell format's BackgroundColor replaces
    // it below. A cell without such an entry therefore prints with the colour of its row.
    attributes.background = view.d_->stripes_->RowBGColor(row);
    if (view.Store().HasCellFormats()) {
        // Format entries are looked up by display position, so the owner's column number is mapped
        // first. The calls below take the owner's number unmapped; mixing the two reads another
        // cell's look once columns are reordered.
        if (auto background = view.d_->cellAttributes_->CellFormatEntry(row, view.d_->columns_->mapColumn(column), "BackgroundColor"))
            attributes.background = background->AsColor();
    }
    attributes.font = view.iCellFont(row, column);
    attributes.textSize = view.iCellTextSize(row, column);
    attributes.bold = view.iCellBold(row, column);
    attributes.italic = view.d_->cellAttributes_->iCellItalic(row, column);
    // The colour may be NoColor. iPrintPage then tries the column's text colour and last the
    // system's, so no default belongs here.
    attributes.textColour = view.iCellTextColor(row, column);
    return attributes;
}

std::string DataViewInternals::Hosts::RendererSelectionText() const { return view.d_->editing_->SelectionAsText(); }

// ---- GridRendererHost: what the renderer asks and hands back ----

GridPaintEvents DataViewInternals::Hosts::PaintEvents() {
    // The events are matched by position, not by name, so their order must follow the members of
    // GridPaintEvents. The last three are the ones iPrintPage raises: content, background and,
    // after all cells, borders.
    return {view.DrawCellRect,          view.GridlinePaint,      view.CellTextPaint,
            view.DisclosureWidgetPaint, view.CellBackgroundPaint, view.PaintScrollingLayer,
            view.PaintOverlayLayer,     view.RenderDraggedRows,   view.PrintCell,
            view.PrintCellBG,           view.PrintCellBorders};
}

void DataViewInternals::Hosts::RendererRowWillRender(std::int64_t row) {
    // Containers the owner puts into the row's cells now are not filled
    // again by the store's notifications.
    view.d_->editDrag.PopulatingContainer = true;
    // The flag is cleared by a destructor so that it also falls when a handler of RowWillRender
    // throws. Left set, it would keep later store notifications from filling containers.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{view.d_->editDrag.PopulatingContainer};
    ZarvoRaise(view.RowWillRender, row);
}

void DataViewInternals::Hosts::RendererClip(fw::Graphics& g, std::int64_t x, std::int64_t y, std::int64_t dx,
                                            std::int64_t dy, std::int64_t w, std::int64_t h, bool clip) {
    view.ClipGraphics(g, x, y, dx, dy, w, h, clip);
}

fw::PictureRef DataViewInternals::Hosts::RendererRowSegment(const SegmentRequest& segment) {
    // The request is taken apart for the view's operation, which packs the same values again and
    // calls the renderer's Render_RowSeg. A new field in the request has to be added at both ends
    // of this path.
    return view.Render_RowSeg(segment.row, segment.offset, segment.width, segment.height, segment.first,
                              segment.last, segment.scale, segment.paintBackgrounds, segment.target,
                              segment.dragLook);
}

void DataViewInternals::Hosts::RendererDrawCellString(fw::Graphics& g, const TextPaintRequest& text) {
    view.DrawCellString(g, text);
}

void DataViewInternals::Hosts::RendererCellContainer(fw::Graphics& g, const ContainerRef& container,
                                                     std::int64_t row, std::int64_t column, std::int64_t width,
                                                     std::int64_t height, std::int64_t left, std::int64_t top,
                                                     fw::Color background, bool printing, double scale) {
    view.d_->containerDrawing_->Render_CellContainer(g, container, row, column, width, height, left, top, background,
                                                     printing, scale);
}

fw::PictureRef DataViewInternals::Hosts::RendererMakeDraggedRows() {
    // Render_DraggingRows returns nothing; the picture is read afterwards from DraggingRowsImage,
    // the same place RendererDraggedRows writes to. Reading it before the call would give the
    // picture of an earlier drag, or none.
    view.Render_DraggingRows(false);
    return view.d_->editDrag.DraggingRowsImage;
}

void DataViewInternals::Hosts::RendererWithPointEdges(const std::function<void()>& paint) {
    ColumnLayout& layout = view.d_->columnLayout_;
    // Puts the edges and the last column's scaled width back on leaving, also when paint throws.
    // Whatever paint itself writes to colx is dropped by the swap, so paint must not lay out
    // columns and expect the result to stay.
    struct Restore {
        ColumnLayout& layout;
        std::vector<double> edges;
        ListColumnRef last;
        std::int64_t lastScaled = 0;
        ~Restore() {
            layout.colx.swap(edges);
            if (last) last->WidthScaled = lastScaled;
        }
    } restore{layout, {}, nullptr, 0};
    const std::vector<std::int64_t>& widths = layout.CachedColumnWidths;
    restore.edges.reserve(widths.size() + 1);
    double x = 0;
    // Each edge is the sum of the widths before it, with one more edge than there are widths:
    // widths of 100, 50 and 80 give 0, 100, 150 and 230.
    for (std::int64_t w : widths) {
        restore.edges.push_back(x);
        x += static_cast<double>(w);
    }
    restore.edges.push_back(x);
    // From here colx holds the unscaled edges and the guard holds the former ones. Swapping keeps
    // the address of colx, which the frame's columnEdges points to.
    layout.colx.swap(restore.edges);
    const std::int64_t columnCount = view.Store().ColumnCount();
    if (columnCount > 0) {
        // The last column in display order is meant, so its position is mapped back to the owner's
        // number that iColumn takes. With no columns, or no record, only the edges are exchanged.
        restore.last = view.iColumn(view.mapColumnGet(DisplayColumn(columnCount - 1)));
        if (restore.last) {
            // The old width has to be saved before the next line overwrites it, since the guard
            // writes lastScaled back whenever it holds a record.
            restore.lastScaled = restore.last->WidthScaled;
            restore.last->WidthScaled = restore.last->WidthActual;
        }
    }
    // The exchanged values last only for this call. A callback that defers its drawing would run
    // with the scaled edges again.
    paint();
}

void DataViewInternals::Hosts::RendererFloatingHeading(std::int64_t row, std::int64_t bottom) {
    view.d_->rows_.SetFloatingGroup(row, bottom);
}

void DataViewInternals::Hosts::RendererDragGapDrawn() { view.d_->animations.DragrowAnimationRendered = true; }

void DataViewInternals::Hosts::RendererHitArea(CellHitArea area, std::int64_t row, std::int64_t column,
                                               std::optional<fw::Rect> rect) {
    // The renderer hands over a bare integer that is taken as a display position. An empty rect is
    // passed on as it is, so the selection is told of an area without a rectangle too.
    view.d_->selection_->RecordHitArea(area, row, DisplayColumn(column), rect);
}

void DataViewInternals::Hosts::RendererGroupLink(std::optional<std::int64_t> left, std::int64_t width) {
    view.d_->selection_->RecordGroupLink(left, width);
}

void DataViewInternals::Hosts::RendererChildRows(fw::PictureRef picture) {
    view.d_->animations.ChildRowsImage = std::move(picture);
}

void DataViewInternals::Hosts::RendererFolderHeight(std::int64_t height) { view.d_->animations.FolderAnimationMax = height; }

void DataViewInternals::Hosts::RendererDraggedRows(fw::PictureRef picture) {
    view.d_->editDrag.DraggingRowsImage = std::move(picture);
}

void DataViewInternals::Hosts::RendererRerender() { view.d_->iRerender(); }

// iPrintPage calls this once at the end of each page it completes; a page that ends in an
// exception does not reach it.
void DataViewInternals::Hosts::RendererRefresh() { view.Refresh(); }

void DataViewInternals::Hosts::RendererDropLayoutCaches(bool rowTops) {
    // The grid line rectangles are dropped on each call, the row tops only on request, so a change
    // that leaves row heights alone can keep them.
    view.d_->coverage_.gridLineRects.clear();
    if (rowTops) view.d_->rows_.reset_rowtops(0);
}

// ---- content layer and row pictures ----

fw::PictureRef DataViewInternals::Render_RowSeg(std::int64_t row, std::int64_t offset, std::int64_t width,
                                                double height, std::int64_t first, std::int64_t last, double scale,
                                                bool paintBackgrounds, fw::PictureRef target, bool dragLook) {
    // The fields are given by position and must follow the order of the request. The target is
    // moved, so it is no longer usable here after the call.
    return d_->renderer_->Render_RowSeg(
        {row, offset, width, height, first, last, scale, paintBackgrounds, std::move(target), dragLook});
}
fw::PictureRef DataViewInternals::iRenderCell(std::int64_t row, OwnerColumn column, bool paintBackground) {
    return d_->renderer_->iRenderCell(row, column, paintBackground);
}

// ---- cells ----

void DataViewInternals::DrawCellString(fw::Graphics& g, const TextPaintRequest& call) {
    d_->renderer_->DrawCellString(g, call);
}

bool DataViewInternalsPrivate::iUsesSystemColors() const { return properties_.Settings().mUsesSystemColors; }
bool DataViewInternalsPrivate::iUsesSystemSortIndicators() const { return properties_.Settings().mUsesSystemSortIndicators; }

// ---- text ----


namespace {

TextPaintRequest TextInBox(const std::string& text, double x, double y, double w, double h, std::int64_t align,
                           std::int64_t valign, const std::string& font, bool bold, bool italic, double size,
                           fw::Color colour, bool printing, std::int64_t wrapMode, bool opaqueBg,
                           std::int64_t padding) {
    // Built by position, with the integer alignments converted on the way. The closing false is
    // fixed for text drawn through DrawString; callers have no argument for it.
    return {text,   x,      y,     w,        h,        AlignmentOf(align), VerticalAlignmentOf(valign),
            font,   bold,   italic, size,    colour,   printing,           wrapMode,
            opaqueBg, padding, false};
}

double D(std::int64_t v) { return static_cast<double>(v); }

}  // namespace

void DataViewInternals::DrawString(fw::Graphics& g, const std::string& text, std::int64_t x, std::int64_t y,
                                   std::int64_t w, std::int64_t h, std::int64_t align, std::int64_t valign,
                                   const std::string& font, bool bold, bool italic, double size, fw::Color colour,
                                   bool printing, std::int64_t wrapMode, bool opaqueBg, std::int64_t padding) {
    d_->renderer_->DrawString(g, TextInBox(text, D(x), D(y), D(w), D(h), align, valign, font, bold, italic, size,
                                           colour, printing, wrapMode, opaqueBg, padding));
}

// ---- lines ----


// ---- native control images ----


// ---- the dragged rows' picture, printing ----

void DataViewInternals::Render_DraggingRows(bool forDragItem) { d_->renderer_->Render_DraggingRows(forDragItem); }

std::int64_t DataViewInternals::iPrintHeight(bool exposeAllText, const std::vector<std::int64_t>& columns,
                                             std::int64_t width) {
    // An empty column list means every column, and a width of -1 the view's width. Columns
    // totalling 800 on a width of 400 give a scale of 0.5: a heading of 25 counts 12, and a first
    // row of 21 brings the sum to 22, because it is truncated after each row.
    return d_->renderer_->iPrintHeight(exposeAllText, columns, width);
}

double DataViewInternals::iPrintPage(fw::Graphics& g, const PrintRequest& request) {
    // The result is the start row for the next page, with the printed part of a split row as its
    // fraction. On a page 100 high without heading, row 4 at 80 with height 40 ends at 120 and
    // gives 4.5; the next page then starts it at -20. A row under a quarter of the page, such as
    // one of 20 at 90, is not split but moves on whole, giving 4.
    return d_->renderer_->iPrintPage(g, request);
}

}  // namespace ZarvoDataView::Internal
