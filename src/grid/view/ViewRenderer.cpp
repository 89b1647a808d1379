// The view's side of its renderer (GridRenderer.h): the renderer's two faces
// answered over the view (GridRendererView and GridRendererHost, by the
// adapter of ViewHosts.h), and the view's painting operations forwarded to
// the renderer, each a line that makes the renderer's request from the
// arguments the operation is described with. The renderer's own files
// include none of the view's headers.

#include <QWidget>

#include <functional>
#include <utility>

#include "canvas/CanvasWidgetHost.h"
#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellCoverage.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridRenderer.h"
#include "grid/view/HeadingStrip.h"
#include "grid/view/ViewHosts.h"
#include "platform/draw/Picture.h"
#include "support/CellEdit.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

// ---- GridRendererView: what the renderer reads ----

const DataSource& DataViewInternals::Hosts::RendererStore() const { return view.Store(); }

bool DataViewInternals::Hosts::RendererHasStore() const { return static_cast<bool>(view.d_->iDataSource); }

RendererViewport DataViewInternals::Hosts::RendererView() const {
    RendererViewport viewport;
    viewport.open = view.IsOpen();
    viewport.enabled = view.IsEnabled();
    viewport.width = view.Width();
    viewport.height = view.Height();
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
    viewport.lockedRows = view.d_->mLockedRowCount;
    viewport.lockedColumns = view.d_->mLockedColumnCount;
    viewport.hasHeading = view.iHasHeading();
    viewport.headingHeight = view.iHeadingHeight();
    viewport.headerOffset = view.d_->settings.miHeaderOffset;
    viewport.bordered = view.Bordered();
    viewport.borderColour = view.BorderColor;
    return viewport;
}

GridLook DataViewInternals::Hosts::RendererLook() const {
    GridLook look;
    look.textFont = view.iTextFont();
    look.textSize = view.iTextSize();
    look.textBold = view.iTextBold();
    look.textItalic = view.iTextItalic();
    look.textColour = view.iTextColor();
    look.highlightColour = view.iListHighlightColor();
    look.disabledHighlightColour = view.iListDisabledHighlightColor();
    look.highlightedTextColour = view.iListHighlightedTextColor();
    look.disabledTextColour = view.iListDisabledTextColor();
    look.focusColour = view.d_->SystemColor("FocusColor");
    look.cellPadding = view.d_->settings.miCellPadding;
    look.systemColours = view.d_->settings.mUsesSystemColors;
    look.controlsUseSystemFont = view.d_->settings.mControlCellsUseSystemFont;
    look.cellSelection = view.d_->mCellSelectionMode;
    look.drawsFocusFrame = view.d_->settings.iDrawsCellRect;
    look.floatsGroupRows = view.d_->settings.iFloatGroupRows;
    look.paintsEmptyRows = view.d_->settings.mPaintEmptyRows;
    return look;
}

GridLines DataViewInternals::Hosts::RendererGridLines() const {
    GridLines lines;
    lines.horizontal = LineStyleOf(view.d_->settings.miGridLinesHorizontal);
    lines.vertical = LineStyleOf(view.d_->settings.miGridLinesVertical);
    lines.horizontalColour = view.d_->settings.miGridLinesHorizontalColor;
    lines.verticalColour = view.d_->settings.miGridLinesVerticalColor;
    lines.ownerPaintEnabled = view.d_->settings.mGridlinePaintEnabled;
    return lines;
}

QPalette DataViewInternals::Hosts::RendererPalette() const {
    QPalette palette;
    if (const QWidget* w = view.NativeWidget()) palette = w->palette();
    return palette;
}

std::optional<QPalette> DataViewInternals::Hosts::RendererControlPalette() const {
    if (view.NativeHost()) return view.NativeHost()->Palette();
    if (const QWidget* w = view.NativeWidget()) return w->palette();
    return std::nullopt;
}

WindowFocus DataViewInternals::Hosts::RendererFocusState() const { return WindowFocusOf(view.FocusState()); }

bool DataViewInternals::Hosts::RendererFocusInGrid() const { return view.FocusIsChild(); }

bool DataViewInternals::Hosts::RendererActiveWindow() const {
    const QWidget* widget = view.NativeWidget();
    return widget != nullptr && widget->isActiveWindow();
}

RendererCells DataViewInternals::Hosts::RendererCellStates() const {
    RendererCells cells;
    if (view.d_->iDataSource) cells.focused = view.FocusedCell();
    cells.edited = view.editingCell();
    cells.liveContainer = view.d_->ActiveContainerCell;
    cells.hovered = view.d_->gesture_.LastMousingCell;
    cells.dropParent = view.d_->editDrag.mParentForDrag;
    cells.dropAfterRow = view.d_->editDrag.DropInsertionAfterRow;
    if (const std::shared_ptr<CellEdit>& editor = view.d_->Edit) {
        cells.editorShown = editor->Visible();
        cells.editorWidth = editor->Width();
        cells.editorWidget = editor->NativeWidget();
    }
    return cells;
}

RendererMotion DataViewInternals::Hosts::RendererMotionState() const {
    RendererMotion motion;
    motion.folder.startRow = view.d_->animations.FolderAnimationStartRow;
    motion.folder.endRow = view.d_->animations.FolderAnimationEndRow;
    motion.folder.percent = view.d_->animations.FolderAnimationpercent;
    motion.folder.expanding = view.d_->animations.FolderAnimationExpanding;
    motion.folder.height = view.d_->animations.FolderAnimationMax;
    motion.folder.childRows = view.d_->animations.ChildRowsImage;
    motion.draggedRows = view.d_->editDrag.DraggingRowsImage;
    motion.columnDragged = view.d_->heading_->ColumnDragged();
    motion.columnPicturesHeld = view.d_->heading_->HoldsColumnPictures();
    motion.columnResizing = view.ColumnResizingIndex() >= 0;
    motion.liveResizing = view.IsLiveResizing();
    return motion;
}

std::int64_t DataViewInternals::Hosts::RendererPointerY() const { return view.RelativeMouseY(); }

std::int64_t DataViewInternals::Hosts::RendererRowTop(std::int64_t row) const { return view.RowTop(row); }

std::int64_t DataViewInternals::Hosts::RendererRowAt(std::int64_t y, bool clampToCount) const {
    return view.RowFromY(y, clampToCount);
}

std::int64_t DataViewInternals::Hosts::RendererRowHeight(std::int64_t row, bool dragHiddenVisible) const {
    return view.RowHeightBase(row, dragHiddenVisible);
}

std::int64_t DataViewInternals::Hosts::RendererRowsHeight(std::int64_t first, std::int64_t last) const {
    return view.RowsHeight(first, last);
}

std::int64_t DataViewInternals::Hosts::RendererFittedRowHeight(std::int64_t row, bool measure,
                                                               const std::vector<std::int64_t>& columns,
                                                               const std::vector<std::int64_t>& widths,
                                                               std::int64_t width) const {
    return view.EffectiveRowHeight(row, measure, columns, widths, width);
}

std::int64_t DataViewInternals::Hosts::RendererOwnRowHeight(std::int64_t row) const { return view.iRowHeight(row); }

std::int64_t DataViewInternals::Hosts::RendererCellHeight(std::int64_t row, OwnerColumn column) const {
    return view.iCellHeight(row, column);
}

std::int64_t DataViewInternals::Hosts::RendererHeadingSpace(bool scaled) const {
    return view.Calculate_HeadingSpace(scaled);
}

std::int64_t DataViewInternals::Hosts::RendererLockedRowSpace(bool scaled) const {
    return view.Calculate_LockedRowSpace(scaled);
}

const std::vector<double>& DataViewInternals::Hosts::RendererColumnEdges() const {
    return view.d_->columnLayout_.colx;
}

const std::vector<std::int64_t>& DataViewInternals::Hosts::RendererColumnWidths() const { return view.ColumnWidths(); }

const std::vector<std::int64_t>& DataViewInternals::Hosts::RendererLaidOutWidths() const {
    const std::vector<std::int64_t>& widths = view.d_->columnLayout_.CachedColumnWidths;
    if (static_cast<std::int64_t>(widths.size()) < view.Store().ColumnCount()) view.Calculate_ColumnWidths();
    return widths;
}

std::vector<std::int64_t> DataViewInternals::Hosts::RendererFitColumns(const std::vector<std::int64_t>& columns,
                                                                       std::int64_t width) const {
    return view.Calculate_ColumnWidths(columns, width);
}

std::int64_t DataViewInternals::Hosts::RendererColumnAt(std::int64_t x, bool clampToLast, bool allowPastEnd) const {
    return view.Calculate_ColumnFromXY(x, clampToLast, allowPastEnd);
}

std::int64_t DataViewInternals::Hosts::RendererColumnWidth(DisplayColumn column) const {
    return view.mColumnWidth(column);
}

std::shared_ptr<const ZarvoDataView::ListColumn> DataViewInternals::Hosts::RendererColumnRecord(
    OwnerColumn column) const {
    return view.iColumn(column);
}

bool DataViewInternals::Hosts::RendererColumnVisible(DisplayColumn column) const {
    return view.Find_ColumnIsVisible(column);
}

OwnerColumn DataViewInternals::Hosts::RendererOwnerColumn(DisplayColumn column) const {
    return view.mapColumnGet(column);
}

DisplayColumn DataViewInternals::Hosts::RendererDisplayColumn(OwnerColumn column) const {
    return view.mapColumn(column);
}

fw::Rect DataViewInternals::Hosts::RendererGridRect(std::int64_t& row, std::int64_t& column) const {
    return view.Calculate_GridRect(row, column);
}

fw::Rect DataViewInternals::Hosts::RendererCellRect(std::int64_t row, DisplayColumn column) const {
    return view.Calculate_RectFromCell(row, column, false, false);
}

std::int64_t DataViewInternals::Hosts::RendererSpanAnchor(std::int64_t row, std::int64_t column) const {
    const auto& spanned = view.d_->coverage_.SpannedCells;
    const auto found = spanned.find(ViewCellKey::Make(row, column));
    return found == spanned.end() ? -1 : found->second.Column();
}

std::int64_t DataViewInternals::Hosts::RendererOverlapTop(std::int64_t row) const {
    const auto& overlapped = view.d_->coverage_.OverlappedRows;
    const auto found = overlapped.find(row);
    return found == overlapped.end() ? row : found->second;
}

bool DataViewInternals::Hosts::RendererCellSelected(std::int64_t row, DisplayColumn column) const {
    return view.isCellSelected(row, column);
}

fw::Color DataViewInternals::Hosts::RendererCellBackground(std::int64_t row, DisplayColumn column) const {
    return view.iCellBackgroundColor(row, view.mapColumnGet(column));
}

fw::Color DataViewInternals::Hosts::RendererRowBackground(std::int64_t row) const { return view.RowBGColor(row); }

std::int64_t DataViewInternals::Hosts::RendererCellWrap(std::int64_t row, DisplayColumn column) const {
    return view.get_cellWrap(row, column);
}

VerticalAlignment DataViewInternals::Hosts::RendererCellValign(std::int64_t row, DisplayColumn column) const {
    return VerticalAlignmentOf(view.EffectiveCellValign(row, column));
}

std::string DataViewInternals::Hosts::RendererCueText(std::int64_t row, DisplayColumn column) const {
    return view.iCellCueText(row, view.mapColumnGet(column));
}

std::string DataViewInternals::Hosts::RendererGroupLinkText(bool expanded) const {
    return expanded ? view.iGroupHideText() : view.iGroupShowText();
}

PrintedCellLook DataViewInternals::Hosts::RendererPrintedLook(std::int64_t row, OwnerColumn column) const {
    PrintedCellLook attributes;
    attributes.background = view.RowBGColor(row);
    if (view.Store().HasCellFormats()) {
        if (auto background = view.CellFormatEntry(row, view.mapColumn(column), "BackgroundColor"))
            attributes.background = background->AsColor();
    }
    attributes.font = view.iCellFont(row, column);
    attributes.textSize = view.iCellTextSize(row, column);
    attributes.bold = view.iCellBold(row, column);
    attributes.italic = view.iCellItalic(row, column);
    attributes.textColour = view.iCellTextColor(row, column);
    return attributes;
}

std::string DataViewInternals::Hosts::RendererSelectionText() const { return view.SelectionAsText(); }

// ---- GridRendererHost: what the renderer asks and hands back ----

GridPaintEvents DataViewInternals::Hosts::RendererPaintEvents() {
    return {view.DrawCellRect,          view.GridlinePaint,      view.CellTextPaint,
            view.DisclosureWidgetPaint, view.CellBackgroundPaint, view.PaintScrollingLayer,
            view.PaintOverlayLayer,     view.RenderDraggedRows,   view.PrintCell,
            view.PrintCellBG,           view.PrintCellBorders};
}

void DataViewInternals::Hosts::RendererRowWillRender(std::int64_t row) {
    // Containers the owner puts into the row's cells now are not filled
    // again by the store's notifications.
    view.d_->editDrag.PopulatingContainer = true;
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
    view.Render_CellContainer(g, container, row, column, width, height, left, top, background, printing, scale);
}

void DataViewInternals::Hosts::RendererHeadingCell(fw::Graphics& g, const std::string& text, std::int64_t column,
                                                   std::int64_t x, std::int64_t width, std::int64_t height,
                                                   double scale, bool printing, bool opaqueBackground,
                                                   std::int64_t row) {
    view.Render_HeaderCell(g, text, column, x, width, height, scale, printing, opaqueBackground, row, false);
}

void DataViewInternals::Hosts::RendererStaticHeading(fw::Graphics& g) { view.Draw_StaticHeader(g, false); }

void DataViewInternals::Hosts::RendererColumnGesture(fw::Graphics& g, double x, double y) {
    if (view.d_->heading_->ColumnDragged()) {
        view.Draw_DraggingColumns(g, x, y);
    } else {
        view.Draw_ResizingCOlumns(g, x, y);
    }
}

fw::PictureRef DataViewInternals::Hosts::RendererMakeDraggedRows() {
    view.Render_DraggingRows(false);
    return view.d_->editDrag.DraggingRowsImage;
}

void DataViewInternals::Hosts::RendererWithPointEdges(const std::function<void()>& paint) {
    ColumnLayout& layout = view.d_->columnLayout_;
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
    for (std::int64_t w : widths) {
        restore.edges.push_back(x);
        x += static_cast<double>(w);
    }
    restore.edges.push_back(x);
    layout.colx.swap(restore.edges);
    const std::int64_t columnCount = view.Store().ColumnCount();
    if (columnCount > 0) {
        restore.last = view.iColumn(view.mapColumnGet(DisplayColumn(columnCount - 1)));
        if (restore.last) {
            restore.lastScaled = restore.last->WidthScaled;
            restore.last->WidthScaled = restore.last->WidthActual;
        }
    }
    paint();
}

void DataViewInternals::Hosts::RendererFloatingHeading(std::int64_t row, std::int64_t bottom) {
    view.d_->FloatingGroupHeading = row;
    if (row >= 0) view.d_->FloatingGroupBottom = bottom;
}

void DataViewInternals::Hosts::RendererDragGapDrawn() { view.d_->animations.DragrowAnimationRendered = true; }

void DataViewInternals::Hosts::RendererHitArea(CellHitArea area, std::int64_t row, std::int64_t column,
                                               std::optional<fw::Rect> rect) {
    const bool checkBox = area == CellHitArea::CheckBox;
    RectCache& rects = checkBox ? view.d_->CheckBoxHitRects : view.d_->DisclosureHitRects;
    const ViewCellKey key = checkBox ? CheckBoxHitKey(row, DisplayColumn(column)) : DisclosureHitKey(row);
    if (rect) {
        rects[key] = *rect;
    } else {
        rects.erase(key);
    }
}

void DataViewInternals::Hosts::RendererGroupLink(std::optional<std::int64_t> left, std::int64_t width) {
    view.d_->GroupHideShowWidth = width;
    if (left) view.d_->GroupHideShowLeft = *left;
}

void DataViewInternals::Hosts::RendererChildRows(fw::PictureRef picture) {
    view.d_->animations.ChildRowsImage = std::move(picture);
}

void DataViewInternals::Hosts::RendererFolderHeight(std::int64_t height) { view.d_->animations.FolderAnimationMax = height; }

void DataViewInternals::Hosts::RendererDraggedRows(fw::PictureRef picture) {
    view.d_->editDrag.DraggingRowsImage = std::move(picture);
}

ControlPictures& DataViewInternals::Hosts::RendererControlPictures() { return view.d_->pictures; }

void DataViewInternals::Hosts::RendererRerender() { view.iRerender(); }

void DataViewInternals::Hosts::RendererRefresh() { view.Refresh(); }

void DataViewInternals::Hosts::RendererDropLayoutCaches(bool rowTops) {
    view.d_->coverage_.gridLineRects.clear();
    if (rowTops) view.reset_rowtops(0);
}

// ---- content layer and row pictures ----

bool DataViewInternals::Event_PaintScrollingLayer(fw::Graphics& g, const ZarvoGeometry::DoubleRect& area, double s,
                                                  double ox, double oy) {
    return d_->renderer_->Event_PaintScrollingLayer(g, area, s, ox, oy);
}
bool DataViewInternals::Event_PaintOverlayLayer(fw::Graphics& g, const fw::Rect& r, double d1, double d2, double d3) {
    return d_->renderer_->Event_PaintOverlayLayer(g, r, d1, d2, d3);
}
fw::PictureRef DataViewInternals::Render_RowSeg(std::int64_t row, std::int64_t offset, std::int64_t width,
                                                double height, std::int64_t first, std::int64_t last, double scale,
                                                bool paintBackgrounds, fw::PictureRef target, bool dragLook) {
    return d_->renderer_->Render_RowSeg(
        {row, offset, width, height, first, last, scale, paintBackgrounds, std::move(target), dragLook});
}
fw::PictureRef DataViewInternals::Render_AndCache_RowSeg(std::int64_t row, std::int64_t segment, double segmentWidth,
                                                         double rowHeight, std::int64_t first, std::int64_t last,
                                                         bool forDrag) {
    return d_->renderer_->Render_AndCache_RowSeg(row, segment, segmentWidth, rowHeight, first, last, forDrag);
}
fw::PictureRef DataViewInternals::Render_Row(std::int64_t row, std::int64_t offset, bool unused) {
    return d_->renderer_->Render_Row(row, offset, unused);
}
fw::PictureRef DataViewInternals::iRenderCell(std::int64_t row, OwnerColumn column, bool paintBackground) {
    return d_->renderer_->iRenderCell(row, column, paintBackground);
}
void DataViewInternals::Render_ChildRows(std::int64_t row) { d_->renderer_->Render_ChildRows(row); }
void DataViewInternals::CGSetShadow(fw::Graphics& g, std::int64_t dx, std::int64_t dy, double blur, fw::Color color) {
    GridRenderer::CGSetShadow(g, dx, dy, blur, color);
}
fw::PictureRef DataViewInternals::AddShadow(const fw::PictureRef& source, std::int64_t size, bool above, bool below,
                                            bool left, bool right) {
    return GridRenderer::AddShadow(source, size, above, below, left, right);
}
const DataViewInternals::SegmentCacheRef& DataViewInternals::RenderedRows() const {
    return d_->renderer_->CurrentRowCache();
}
const DataViewInternals::SegmentCacheRef& DataViewInternals::RenderedLockedColumnRows() const {
    return d_->renderer_->CurrentLockedRowCache();
}

// ---- cells ----

void DataViewInternals::Draw_CellRect(fw::Graphics& g, double offsetX, double offsetY, double rowShift,
                                      double scale) {
    d_->renderer_->Draw_CellRect(g, offsetX, offsetY, rowShift, scale);
}
void DataViewInternals::mFillRoundRect(fw::Graphics& g, std::int64_t x, std::int64_t y, std::int64_t width,
                                       std::int64_t height, std::int64_t arcWidth, std::int64_t arcHeight) {
    GridRenderer::mFillRoundRect(g, x, y, width, height, arcWidth, arcHeight);
}
void DataViewInternals::Render_CellBG(fw::Graphics& g, std::int64_t x, std::int64_t row, std::int64_t column,
                                      std::int64_t width, std::int64_t height, double rowHeight, fw::Color colour,
                                      std::int64_t y, bool printing, double pageScale, bool dragLook) {
    CellPaintCall cell;
    cell.x = x;
    cell.y = y;
    cell.width = width;
    cell.height = height;
    cell.row = row;
    cell.column = column;
    cell.scale = pageScale;
    cell.rowHeight = rowHeight;
    cell.background = colour;
    cell.printing = printing;
    cell.dragLook = dragLook;
    d_->renderer_->Render_CellBG(g, cell);
}
void DataViewInternals::Render_CellText(fw::Graphics& g, std::int64_t x, std::int64_t row, std::int64_t column,
                                        std::int64_t width, std::int64_t height, double scale, fw::Color background,
                                        bool dropTarget, bool groupRow, bool folder, std::int64_t y, bool printing,
                                        bool opaqueBackground, std::int64_t containerOffsetX,
                                        std::int64_t containerOffsetY, bool wrapAll, bool dragLook) {
    (void)folder;  // the callers fill it in; the hierarchy steps ask the store
    CellPaintCall cell;
    cell.x = x;
    cell.y = y;
    cell.width = width;
    cell.height = height;
    cell.row = row;
    cell.column = column;
    cell.scale = scale;
    cell.background = background;
    cell.dropTarget = dropTarget;
    cell.groupRow = groupRow;
    cell.printing = printing;
    cell.opaqueBackground = opaqueBackground;
    cell.containerOffsetX = containerOffsetX;
    cell.containerOffsetY = containerOffsetY;
    cell.wrapAll = wrapAll;
    cell.dragLook = dragLook;
    d_->renderer_->Render_CellText(g, cell);
}
void DataViewInternals::DrawCellString(fw::Graphics& g, const CellStringCall& call) {
    d_->renderer_->DrawCellString(g, call);
}

bool DataViewInternals::iUsesSystemColors() const { return d_->settings.mUsesSystemColors; }
bool DataViewInternals::iUsesSystemSortIndicators() const { return d_->settings.mUsesSystemSortIndicators; }
const std::string& DataViewInternals::SystemFont() const { return d_->mSystemFont; }

// ---- text ----

QString DataViewInternals::stringToNSString(std::string_view bytes, std::string_view encoding) {
    return GridRenderer::stringToNSString(bytes, encoding);
}
std::string DataViewInternals::DecimalSeparator() { return GridRenderer::DecimalSeparator(); }
void DataViewInternals::DrawPictureNative(fw::Graphics* g, const fw::PictureRef& picture, std::int64_t dx,
                                          std::int64_t dy, std::int64_t dw, std::int64_t dh, std::int64_t sx,
                                          std::int64_t sy, std::int64_t sw, std::int64_t sh) {
    GridRenderer::DrawPictureNative(g, picture, dx, dy, dw, dh, sx, sy, sw, sh);
}

namespace {

TextPaintRequest TextInBox(const std::string& text, double x, double y, double w, double h, std::int64_t align,
                           std::int64_t valign, const std::string& font, bool bold, bool italic, double size,
                           fw::Color colour, bool printing, std::int64_t wrapMode, bool opaqueBg,
                           std::int64_t padding) {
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
void DataViewInternals::DrawStringTruncated(fw::Graphics& g, const std::string& text, double x, double y, double w,
                                            double h, std::int64_t align, std::int64_t valign,
                                            const std::string& font, bool bold, bool italic, double size,
                                            fw::Color colour, bool printing, bool opaqueBg, std::int64_t padding) {
    d_->renderer_->DrawStringTruncated(g, TextInBox(text, x, y, w, h, align, valign, font, bold, italic, size, colour,
                                                    printing, 0, opaqueBg, padding));
}

// ---- lines ----

void DataViewInternals::DrawGridLine(fw::Graphics& g, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                                     std::int64_t y2, int style, fw::Color color, std::int64_t width) const {
    d_->renderer_->DrawGridLine(g, x1, y1, x2, y2, LineStyleOf(style), color, width);
}
void DataViewInternals::DrawLineNative(fw::Graphics& g, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                                       std::int64_t y2, fw::Color color, double width, bool dotted) const {
    d_->renderer_->DrawLineNative(g, x1, y1, x2, y2, color, width, dotted);
}
bool DataViewInternals::GridlinePaintRequired() const { return d_->renderer_->GridlinePaintRequired(); }
void DataViewInternals::drawGridLines(fw::Graphics& g, const GridCellRects& cellRects, std::int64_t shiftX,
                                      std::int64_t eventShiftX, std::int64_t shiftY, double lineWidth) {
    d_->renderer_->drawGridLines(g, cellRects, shiftX, eventShiftX, shiftY, lineWidth);
}

// Removes every cell border from the store and repaints the view; does
// nothing when the view shows no store.
void DataViewInternals::iClearBorders() {
    if (!d_->iDataSource) return;
    d_->iDataSource->ClearBorders();
    Invalidate();
}

// ---- native control images ----

fw::PictureRef DataViewInternals::Render_CheckBox(std::int64_t state, bool enabled) {
    return d_->renderer_->Render_CheckBox(state, enabled);
}
fw::PictureRef DataViewInternals::Render_PopupMenu(std::int64_t width, std::int64_t height) {
    return d_->renderer_->Render_PopupMenu(width, height);
}
fw::PictureRef DataViewInternals::Render_PopupCalendar(std::int64_t width, std::int64_t height) {
    return d_->renderer_->Render_PopupCalendar(width, height);
}
fw::PictureRef DataViewInternals::Render_ProgressBar(double value, std::int64_t width, std::int64_t height) {
    return d_->renderer_->Render_ProgressBar(value, width, height);
}

// ---- the dragged rows' picture, printing ----

void DataViewInternals::Render_DraggingRows(bool forDragItem) { d_->renderer_->Render_DraggingRows(forDragItem); }

std::int64_t DataViewInternals::iPrintHeight(bool exposeAllText, const std::vector<std::int64_t>& columns,
                                             std::int64_t width) {
    return d_->renderer_->iPrintHeight(exposeAllText, columns, width);
}

double DataViewInternals::iPrintPage(fw::Graphics& g, double startRow, const std::vector<std::int64_t>& columns,
                                     const std::vector<std::int64_t>& widths, bool drawHeader, bool drawBackground,
                                     bool exposeAllText, std::int64_t containerOffsetX,
                                     std::int64_t containerOffsetY, std::int64_t pageWidth, std::int64_t pageHeight,
                                     double scale, std::int64_t left, std::int64_t top) {
    return d_->renderer_->iPrintPage(g, startRow, columns, widths, drawHeader, drawBackground, exposeAllText,
                                     containerOffsetX, containerOffsetY, pageWidth, pageHeight, scale, left, top);
}

}  // namespace ZarvoDataView::Internal
