// Painting of cells: the background, the content by cell type (text,
// password and cue text, check box, pop-up and date arrows, progress bar,
// pictures, the hierarchy column's indentation, disclosure triangle and row
// picture, group-row headings with their show/hide link) and the focused
// cell's outline.
//
// The painters are as Qt's delegate is: each paints one cell from one
// request (CellPaintRequest: the call, the cell's type and owner's column,
// its look and state resolved from the view), the store, const, and the
// renderer's drawing services (CellPaintServices); none of them sees the
// view.

#include <QPalette>
#include <QString>

#include <algorithm>
#include <cmath>
#include <span>

#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellContainer.h"
#include "grid/view/CellRules.h"
#include "grid/view/GridRenderer.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Secret.h"
#include "platform/core/Variant.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "platform/draw/SystemColors.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

fw::Color GridRenderPlan::SoftenedFocusColor(fw::Color color) {
    const double value = 0.5 + std::abs((color.Value() - 0.5) * 0.7);
    return fw::Color::HSV(color.Hue(), color.Saturation(), value);
}

fw::Color GridRenderer::FocusFrameBaseColor(bool focused) const {
    const GridLook look = Frame().look;
    if (!focused) return look.disabledHighlightColour;
    // A colour table read while the view had no window is empty: the
    // highlight colour stands in.
    return look.focusColour.value_or(look.highlightColour);
}

void GridRenderer::Draw_CellRect(fw::Graphics& g, double offsetX, double offsetY, double rowShift, double scale) {
    const FrameScope scope(*this);
    const OptionalCell cell = Frame().cells.focused;
    if (!cell) return;
    const bool focused = Frame().focusInGrid && Frame().activeWindow;
    const fw::Color base = FocusFrameBaseColor(focused);
    fw::Rect r = view_.RendererCellRect(cell->row, DisplayColumn(cell->column));
    if (const std::int64_t end = Frame().motion.folder.endRow; end >= 0 && end <= cell->row) {
        r.Top = ZarvoGeometry::TruncToInteger(static_cast<double>(r.Top) + rowShift);
    }
    g.SetForeColor(GridRenderPlan::SoftenedFocusColor(base));
    g.SetPenWidth(std::max(1.0, scale));
    if (ZarvoRaise(events_.DrawCellRect, false, g, r, cell->row,
                   OwnerOf(DisplayColumn(cell->column)).value))
        return;
    const double x = static_cast<double>(r.Left) * scale - scale * offsetX - 1;
    const double y = std::ceil(static_cast<double>(r.Top) * scale) - std::floor(scale * offsetY) - 1;
    g.DrawRect(x, y, static_cast<double>(r.Width) * scale + 2, static_cast<double>(r.Height) * scale + 2);
}



// ---- cells: background and content painters ----

namespace {

// A column of this type draws its cells as headings.
constexpr std::int64_t kHeadingStyleType = CellTypeCode(CellType::RowNumber);
constexpr double kIndentStep = 15;

std::int64_t Trunc(double v) { return ZarvoGeometry::TruncToInteger(v); }
double D(std::int64_t v) { return static_cast<double>(v); }

fw::Color WithTransparency(fw::Color c, std::uint32_t transparency) {
    return fw::Color::FromPacked((c.Packed() & 0x00FFFFFFu) | (transparency << 24));
}

std::string SystemFontName() { return fw::SystemFonts::SystemFamily().toStdString(); }

bool IsSystemFontName(const std::string& name) {
    return name.empty() || QString::fromStdString(name).compare("System", Qt::CaseInsensitive) == 0;
}

// One "•" for each character of the text.
std::string Bullets(const std::string& text) {
    QString wide = QString::fromStdString(text);
    const auto count = wide.toUcs4().size();
    fw::WipeSecret(wide);
    std::string out;
    for (qsizetype i = 0; i < count; ++i) out += "\u2022";
    return out;
}

fw::PictureRef AsPicture(const fw::ObjectRef& object) { return std::dynamic_pointer_cast<fw::Picture>(object); }

using ContainerRef = std::shared_ptr<ZarvoDataView::CellContainer>;

}  // namespace

// What a cell's painter sees, as Qt's delegate sees its style option and
// index: the call (the cell's box, row and display column, the target), the
// cell's type and owner's column, and its look and state resolved from the
// view. The rest of the cell (its text, value, pictures, check state and
// the attributes the store keeps) the painter reads from the store, const.
struct GridRenderer::CellPaintRequest : CellPaintCall, PaintState {
    CellPaintRequest(const CellPaintCall& call, const CellPaintContext& context)
        : CellPaintCall(call), PaintState(context.state), look(context.look) {}
    CellType type = CellType::Default;
    OwnerColumn ownerColumn;
    // The grid's text, colours, padding and switches.
    const GridLook& look;
    // The cell is selected (never in the drag look), edited, covered by its
    // live container; the pointer is over its row.
    bool selected = false, edited = false, liveContainer = false, hovered = false;
    // The wrap mode (1 for a call that wraps every text) and the vertical
    // alignment, with their fall-backs.
    std::int64_t wrapMode = 0;
    VerticalAlignment valign = VerticalAlignment::Default;
    // The folder animation: the folder's row (-1: none), its progress and
    // direction.
    std::int64_t folderRow = -1;
    double folderPercent = 1;
    bool folderExpanding = false;
};

// What a cell's painter asks of the renderer beyond its request and the
// store: the canvas's clipping, the view's cell-string step, the control
// pictures, a heading cell, an embedded container, two fall-backs of the
// view (cue texts, a group's link), the owner's paint events and the hit
// areas the painting leaves for the view's hit testing.
class GridRenderer::CellPaintServices {
public:
    CellPaintServices(GridRenderer& renderer, const GridRendererView& view, GridRendererHost& host,
                      const GridPaintEvents& events)
        : renderer_(renderer), view_(view), host_(host), events_(events) {}

    // Clips g to (x, y, w, h) saving its state, or restores the state saved last.
    void Clip(fw::Graphics& g, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
        host_.RendererClip(g, x, y, 0, 0, w, h, true);
    }
    void Unclip(fw::Graphics& g) { host_.RendererClip(g, 0, 0, 0, 0, 0, 0, false); }
    void Text(fw::Graphics& g, const TextPaintRequest& text) { host_.RendererDrawCellString(g, text); }
    fw::PictureRef CheckBox(std::int64_t state, bool enabled) { return renderer_.Render_CheckBox(state, enabled); }
    fw::PictureRef PopupArrows(std::int64_t w, std::int64_t h) { return renderer_.Render_PopupMenu(w, h); }
    fw::PictureRef Calendar(std::int64_t w, std::int64_t h) { return renderer_.Render_PopupCalendar(w, h); }
    fw::PictureRef ProgressBar(double value, std::int64_t w, std::int64_t h) {
        return renderer_.Render_ProgressBar(value, w, h);
    }
    void HeadingCell(fw::Graphics& g, const std::string& text, std::int64_t column, std::int64_t x,
                     std::int64_t width, std::int64_t height, double scale, bool printing, bool opaque,
                     std::int64_t row) {
        host_.RendererHeading().PaintHeadingCell(g, text, column, x, width, height, scale, printing, opaque, row);
    }
    void Container(fw::Graphics& g, const ContainerRef& container, std::int64_t row, std::int64_t column,
                   std::int64_t width, std::int64_t height, std::int64_t left, std::int64_t top, fw::Color background,
                   bool printing, double scale) {
        host_.RendererCellContainer(g, container, row, column, width, height, left, top, background, printing, scale);
    }
    std::string CueText(std::int64_t row, std::int64_t column) const {
        return CellCueTextAt(renderer_.Store(), row, DisplayColumn(column));
    }
    std::string GroupLinkText(bool expanded) const {
        return expanded ? renderer_.Frame().groupHideText : renderer_.Frame().groupShowText;
    }
    QPalette Palette() const { return renderer_.Frame().palette; }

    bool OwnerBackground(fw::Graphics& g, std::int64_t row, std::int64_t column) {
        return ZarvoRaise(events_.CellBackgroundPaint, false, g, row, column);
    }
    bool OwnerDisclosure(fw::Graphics& g, std::int64_t row, std::int64_t& x, std::int64_t& y, std::int64_t& w,
                         std::int64_t& h) {
        return ZarvoRaise(events_.DisclosureWidgetPaint, false, g, row, x, y, w, h);
    }
    bool HasOwnerText() const { return static_cast<bool>(events_.CellTextPaint); }
    bool OwnerText(fw::Graphics& g, std::int64_t row, std::int64_t column, std::int64_t x, std::int64_t y,
                   std::int64_t width) {
        return ZarvoRaise(events_.CellTextPaint, false, g, row, column, x, y, width);
    }

    void HitArea(CellHitArea area, std::int64_t row, std::int64_t column, std::optional<fw::Rect> rect) {
        host_.RendererHitArea(area, row, column, rect);
    }
    void GroupLink(std::optional<std::int64_t> left, std::int64_t width) { host_.RendererGroupLink(left, width); }

private:
    GridRenderer& renderer_;
    const GridRendererView& view_;
    GridRendererHost& host_;
    const GridPaintEvents& events_;
};

void GridRenderer::mFillRoundRect(fw::Graphics& g, std::int64_t x, std::int64_t y, std::int64_t width,
                                  std::int64_t height, std::int64_t arcWidth, std::int64_t arcHeight) {
    g.FillRoundRect(D(x), D(y), D(width), D(height), D(arcWidth), D(arcHeight));
}

std::vector<double> GridRenderPlan::DisclosureFigure(double x, double y, double scale, double rotation) {
    static constexpr double corners[3][2] = {{-3, -4}, {4, 0}, {-3, 4}};
    const double c = std::cos(rotation);
    const double s = std::sin(rotation);
    std::vector<double> out;
    out.reserve(6);
    for (const auto& p : corners) {
        out.push_back(x + (p[0] * c - p[1] * s) * scale);
        out.push_back(y + (p[0] * s + p[1] * c) * scale);
    }
    return out;
}

fw::Color GridRenderPlan::LightenedGroupColor(fw::Color color) {
    const double v = color.Value();
    return fw::Color::HSV(color.Hue(), color.Saturation(), std::min(1.0, std::max(v + 0.25, v * 0.75)));
}

GridRenderer::CellPaintContext GridRenderer::PaintContext() const {
    CellPaintContext context;
    context.look = Frame().look;
    context.cells = Frame().cells;
    context.folder = Frame().motion.folder;
    const RendererViewport viewport = Frame().view;
    context.state.focusInGrid = Frame().focusInGrid;
    context.state.active = Frame().focus != WindowFocus::Inactive;
    context.state.enabled = viewport.enabled;
    context.state.backingScale = viewport.backingScale;
    context.state.zoom = viewport.zoom;
    context.state.appliedZoom = viewport.appliedZoom;
    return context;
}

GridRenderer::CellPaintRequest GridRenderer::CellRequest(const CellPaintCall& cell,
                                                         const CellPaintContext& context) const {
    CellPaintRequest request(cell, context);
    request.ownerColumn = OwnerOf(DisplayColumn(cell.column));
    return request;
}

GridRenderer::CellPaintRequest GridRenderer::BackgroundRequest(const CellPaintCall& cell,
                                                               const CellPaintContext& context) const {
    CellPaintRequest request = CellRequest(cell, context);
    // The selection matters to a background only in the system's look.
    request.selected = context.look.systemColours && !cell.dragLook &&
                       Selected(cell.row, DisplayColumn(cell.column));
    return request;
}

GridRenderer::CellPaintRequest GridRenderer::ContentRequest(const CellPaintCall& cell,
                                                            const CellPaintContext& context) const {
    CellPaintRequest request = CellRequest(cell, context);
    const DisplayColumn column(cell.column);
    request.selected = !cell.dragLook && Selected(cell.row, column);
    const auto at = [&cell](const OptionalCell& c) { return c && c->row == cell.row && c->column == cell.column; };
    request.edited = at(context.cells.edited);
    request.liveContainer = at(context.cells.liveContainer);
    request.hovered = context.cells.hovered && context.cells.hovered->row == cell.row;
    request.wrapMode = cell.wrapAll ? 1 : CellWrapMode(Store(), cell.row, column, Frame().textWrapMode);
    request.valign = VerticalAlignmentOf(
        CellVerticalAlignment(Store(), cell.row, column, Frame().verticalAlignment));
    request.folderRow = context.folder.startRow;
    request.folderPercent = context.folder.percent;
    request.folderExpanding = context.folder.expanding;
    return request;
}

namespace {

// Restores every drawing state the cell painter saved with the canvas's
// clipping, on any way out of it (an owner's handler may throw).
class ClipScope {
public:
    ClipScope(fw::Graphics& g, GridRenderer::CellPaintServices& services) : g_(g), services_(services) {}
    ~ClipScope() {
        while (saved_ > 0) {
            --saved_;
            services_.Unclip(g_);
        }
    }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;
    void Saved() { ++saved_; }

private:
    fw::Graphics& g_;
    GridRenderer::CellPaintServices& services_;
    int saved_ = 0;
};

using Request = GridRenderer::CellPaintRequest;
using Services = GridRenderer::CellPaintServices;

// The background of one cell: the owner's painting, the system's selection
// look, or the request's colour over the row's height.
void PaintBackground(fw::Graphics& g, const Request& r, const DataSource& store, Services& services) {
    if (r.width <= 0) return;
    g.SetForeColor(r.background);
    const double unitScale = r.printing ? r.scale : r.appliedZoom * r.backingScale;
    std::shared_ptr<fw::Graphics> clipped = g.Clip(D(r.x), D(r.y), D(r.width), D(r.height));
    clipped->SetAntiAlias(false);
    clipped->SetScaleX(unitScale);
    clipped->SetScaleY(unitScale);
    if (services.OwnerBackground(*clipped, r.row, r.ownerColumn.value)) return;

    if (r.selected) {
        // The system's own selection look: the emphasised colour while the
        // grid has the focus of an active window, else the unemphasised one.
        const bool emphasised = r.active && r.focusInGrid;
        const std::optional<fw::Color> system =
            fw::SystemColors::Named(emphasised ? "selectedContentBackgroundColor"
                                               : "unemphasizedSelectedContentBackgroundColor",
                                    services.Palette());
        g.SetForeColor(system.value_or(emphasised ? r.look.highlightColour : r.look.disabledHighlightColour));
        g.FillRect(D(r.x), D(r.y), D(r.width), D(r.height));
        return;
    }

    if (r.background.Alpha() == 255) return;
    if (store.hasCellHeights() && store.CellHasHeight(r.row, r.column) && r.rowHeight < D(r.height)) {
        g.FillRect(D(r.x), D(r.y), D(r.width), D(r.height));
    }
    g.FillRect(D(r.x), D(r.y), D(r.width), r.rowHeight * (r.printing ? r.scale : r.backingScale));
}

// The content of one cell: the steps every cell type shares, in order, with
// the points where a type adds its own (the painters below). The clips it
// saves are restored when it goes (ClipScope), whichever way it ends.
class CellTextPainter {
public:
    CellTextPainter(fw::Graphics& g, const Request& request, const DataSource& store, Services& services);
    virtual ~CellTextPainter() = default;
    CellTextPainter(const CellTextPainter&) = delete;
    CellTextPainter& operator=(const CellTextPainter&) = delete;
    void Paint();

protected:
    // ---- what a cell type adds ----
    virtual void BeforeHeadingStyle() {}
    virtual void AfterHeadingStyle() {}
    virtual bool ShowsCueText() const { return false; }
    virtual void AfterColumnClip() {}
    virtual bool EndsAfterHierarchy() const { return false; }
    virtual void AfterRowPicture() {}
    virtual void AfterAlignment(Alignment /*alignment*/) {}

    // ---- the shared steps ----
    void ColumnTextColour();
    void DisclosureWidget();
    void Container(const ContainerRef& container);
    void HierarchyFirst();
    void CellPicture();
    bool HierarchySecond();  // true: the group heading is drawn, nothing follows
    void GroupHeading();
    void RowPicture();
    void OwnerAndText(Alignment alignment, const fw::DictionaryRef& format);
    void UseSystemFontForControls();

    const Request& r;
    const GridLook& look;
    fw::Graphics& g;
    const DataSource& store;
    Services& services;
    const double padding;
    bool bold;
    bool italic;
    double textSize;
    std::string fontName;
    fw::Color textColor;
    double leftOffset;
    double textWidth;
    std::int64_t wrapMode;
    std::string text;
    bool keepMiddle = false;  // check box, disclosure triangle, pop-up and date arrows
    bool hierarchyColumn = false;
    bool disclosure = false;
    bool isGroup = false;
    ClipScope clips;
    std::int64_t indent = 0;  // in pixels
    fw::PictureRef checkBox;
    double boxWidth = 0;
    double checkBoxOffset = 0;
    fw::PictureRef rowPicture;
    double rowPictureScale = 0;
    std::int64_t triangleColumn = 0;
};

CellTextPainter::CellTextPainter(fw::Graphics& graphics, const Request& request, const DataSource& cells,
                                 Services& paintServices)
    : r(request),
      look(request.look),
      g(graphics),
      store(cells),
      services(paintServices),
      padding(D(request.look.cellPadding)),
      bold(request.look.textBold),
      italic(request.look.textItalic),
      textSize(request.look.textSize * request.scale),
      fontName(request.look.textFont),
      textColor(request.look.textColour),
      leftOffset(padding * request.scale),
      textWidth(D(request.width) - 2 * padding * request.scale),
      wrapMode(request.wrapMode),
      text(cells.CellText(request.row, request.column)),
      clips(graphics, paintServices) {
    // The hierarchy column: column 0, or 1 when column 0 is heading-style.
    const bool firstIsHeading = store.Column(0)->Type == kHeadingStyleType;
    hierarchyColumn = (r.column == 0 && !firstIsHeading) || (r.column == 1 && firstIsHeading);
    disclosure = hierarchyColumn && store.isFolder(r.row);
    isGroup = store.isGroup(r.row);
}

// The text colour the column sets, then the disabled colour.
void CellTextPainter::ColumnTextColour() {
    const fw::Color own = store.Column(r.column)->TextColor;
    if (own != fw::Color::NoColor()) textColor = own;
    if (!r.enabled) textColor = look.disabledTextColour;
}

// The disclosure triangle of a folder row (or the owner's widget), and the
// room it takes from the text when the owner moved it.
void CellTextPainter::DisclosureWidget() {
    keepMiddle = true;
    const double scale = r.scale;
    const std::int64_t h2 = r.height / 2;
    const std::int64_t defaultLeft = Trunc((padding + 5) + D(indent + r.x) / scale);
    const std::int64_t defaultTop = Trunc(D(h2) / scale - 5);
    std::int64_t left = defaultLeft, top = defaultTop, w = 8, h = 8;
    const bool drawn = services.OwnerDisclosure(g, r.row, left, top, w, h);
    if (!drawn && w > 0 && h > 0) {
        double rotation = store.RowExpanded(r.row) ? 1.57 : 0.0;
        if (r.folderRow == r.row && r.folderPercent < 1) {
            rotation = r.folderExpanding ? 1.62 * r.folderPercent : (1 - r.folderPercent) * 1.62;
        }
        const std::vector<double> figure =
            GridRenderPlan::DisclosureFigure(D(r.x + indent) + (padding + 6) * scale, D(r.y + h2), scale, rotation);
        g.SetForeColor(textColor);
        g.FillPolygon(std::span<const double>(figure));
    }
    if (left != defaultLeft || top != defaultTop || w != 8 || h != 8) {
        // The rectangle is in grid units; the text room in pixels.
        const double moved = (D(left - defaultLeft) + D(w - 8)) * scale;
        leftOffset += moved;
        textWidth -= moved;
        services.HitArea(CellHitArea::Disclosure, r.row, 0, fw::Rect(left, top, w, h));
    }
}

// An embedded container draws instead of the content.
void CellTextPainter::Container(const ContainerRef& container) {
    const double scale = r.scale;
    if (hierarchyColumn) {
        indent = Trunc(D(store.RowDepth(r.row)) * kIndentStep * scale);
        if (store.isFolder(r.row)) {
            ColumnTextColour();
            services.HitArea(CellHitArea::Disclosure, r.row, 0, std::nullopt);
            DisclosureWidget();
        }
        indent = Trunc(D(indent) + padding * scale + kIndentStep * scale);
    }
    double rl = D(r.x + indent), rt = D(r.y), rw = D(r.width - indent), rh = D(r.height);
    const double cw = D(container->Width()), ch = D(container->Height());
    if (!container->LockLeft) {
        rl = rl + rw - cw;
        rw = cw;
    } else if (!container->mLockRight) {
        rw = cw;
    }
    if (!container->LockTop) {
        rt = rt + rh - ch;
        rh = ch;
    } else if (!container->mLockBottom) {
        rh = ch;
    }
    if (r.printing) {
        services.Container(g, container, r.row, r.column, Trunc(rw), Trunc(rh), Trunc(rl) - r.containerOffsetX,
                           Trunc(rt) - r.containerOffsetY, r.background, r.printing, scale);
    } else if (!r.liveContainer) {
        services.Container(g, container, r.row, r.column, Trunc(rw), Trunc(rh), Trunc(rl), Trunc(rt), r.background,
                           r.printing, scale);
    }
}

void CellTextPainter::UseSystemFontForControls() {
    if (!look.controlsUseSystemFont) return;
    fontName = SystemFontName();
    textSize = fw::SystemFonts::SystemFontSize() * r.scale;
}

// The row picture's room, the drop target's pill and the indentation.
void CellTextPainter::HierarchyFirst() {
    const double scale = r.scale;
    rowPicture = AsPicture(store.RowPicture(r.row));
    indent = Trunc(D(store.RowDepth(r.row)) * kIndentStep * scale);
    if (r.dropTarget && !isGroup) {
        g.SetForeColor(look.highlightColour);
        g.SetTextFont(fontName);
        g.SetTextSize(textSize);
        const std::int64_t th = Trunc(g.TextHeight());
        GridRenderer::mFillRoundRect(g, indent + r.x, r.y + Trunc(D(r.height) / 2 - D(th) / 2 - 2), r.width - indent,
                                     th + 3, Trunc(D(th) * 0.7), Trunc(D(th) * 0.7));
        bold = true;
        textColor = look.highlightedTextColour;
    }
    if (rowPicture && !isGroup && rowPicture->Height() > 0 && rowPicture->Width() > 0) {
        rowPictureScale = std::min(1.0, D(store.CellHeight(r.row, r.column)) * scale / D(rowPicture->Height()));
        if (rowPictureScale > 0) {
            textWidth -= D(rowPicture->Width()) * rowPictureScale;
            leftOffset += D(rowPicture->Width()) * rowPictureScale;
        }
    }
    if (store.iHierarchical) {
        const double room = D(store.RowDepth(r.row) + 1) * kIndentStep * scale;
        textWidth -= room;
        leftOffset += room;
        triangleColumn = Trunc(kIndentStep * scale);
    }
}

// The cell's own picture, placed by the column's alignment.
void CellTextPainter::CellPicture() {
    const fw::PictureRef picture = AsPicture(store.CellPicture(r.row, r.column));
    if (!picture || picture->Width() <= 0 || picture->Height() <= 0) return;
    const double pw = D(picture->Width()), ph = D(picture->Height());
    const double f = std::min({1.0, (D(r.height) - 2 * padding) / ph, (textWidth - 2 * padding) / pw});
    // A cell too low (or narrow) for its padding shows no picture.
    if (f <= 0) return;
    const double top =
        D(r.y) + D(std::max<std::int64_t>(0, Trunc((D(r.height) - 2 * padding - ph * f) / 2))) + padding;
    double left = 0;
    switch (AlignmentOf(store.ColumnAlignment(r.column))) {
    case Alignment::Default:
    case Alignment::Left:
        left = D(r.x) + leftOffset;
        leftOffset += pw * f;
        textWidth -= pw * f;
        break;
    case Alignment::Center: left = D(r.x + Trunc(textWidth / 2 - pw * f / 2 + leftOffset)); break;
    case Alignment::Right:
        left = D(r.x + Trunc(D(r.width) - padding - pw * f));
        textWidth -= pw * f;
        break;
    default: return;
    }
    g.DrawPicture(picture, left, top, pw * f, ph * f, 0, 0, pw, ph);
}

// The group heading: bold, lightened (or the drop target's pill), with the
// show/hide link and the group's container under the mouse.
void CellTextPainter::GroupHeading() {
    const double x = D(r.x), y = D(r.y);
    bold = true;
    g.SetTextFont(fontName);
    g.SetTextSize(textSize);
    g.SetBold(true);
    if (r.dropTarget) {
        g.SetForeColor(look.highlightColour);
        const std::int64_t th = Trunc(g.TextHeight());
        const double sw = g.StringWidth(text);
        GridRenderer::mFillRoundRect(g, Trunc(x + leftOffset), r.y + 2, Trunc(sw + 6), r.height - 3, Trunc(D(th) / 2),
                                     Trunc(D(th) / 2));
        textColor = look.highlightedTextColour;
    } else {
        textColor = GridRenderPlan::LightenedGroupColor(textColor);
    }
    g.SetForeColor(textColor);
    if (r.hovered) {
        if (store.GroupSuppressShowHideText(r.row)) {
            services.GroupLink(std::nullopt, 0);
        } else {
            g.SetTextSize(textSize);
            const std::string link = services.GroupLinkText(store.RowExpanded(r.row));
            const std::int64_t linkWidth = Trunc(g.StringWidth(link + " "));
            textWidth -= D(linkWidth);
            services.GroupLink(Trunc(textWidth / r.backingScale), Trunc(D(linkWidth) / r.backingScale));
            services.Text(g, {link, x + textWidth, y, D(linkWidth), D(r.height + 2),
                              AlignmentOf(store.ColumnAlignment(r.column)), VerticalAlignment::Middle, fontName,
                              bold, italic, textSize, textColor, r.printing, 0, r.opaqueBackground, 0, true});
        }
        if (ContainerRef groupContainer = store.CellContainer(r.row, 0)) {
            textWidth -= D(groupContainer->Width());
            services.Container(g, groupContainer, r.row, r.column, groupContainer->Width(), r.height,
                               Trunc(x + textWidth), r.y - r.containerOffsetY, r.background, r.printing, r.scale);
        }
    }
    std::shared_ptr<fw::Graphics> clipped = g.Clip(x, y, D(r.width), D(r.height));
    clipped->SetAntiAlias(true);
    clipped->SetTextFont(fontName);
    clipped->SetTextSize(textSize);
    clipped->SetBold(bold);
    clipped->SetItalic(italic);
    clipped->SetForeColor(textColor);
    if (services.OwnerText(*clipped, r.row, r.ownerColumn.value, Trunc(3 + leftOffset), r.height - 4,
                           Trunc(textWidth))) {
        return;
    }
    services.Text(g, {text, x + leftOffset + 3, y, textWidth, D(r.height + 2),
                      AlignmentOf(store.ColumnAlignment(r.column)), VerticalAlignment::Middle, clipped->TextFont(),
                      clipped->Bold(), clipped->Italic(), clipped->TextSize(), clipped->ForeColor(), r.printing, 0,
                      r.opaqueBackground, 0, true});
}

bool CellTextPainter::HierarchySecond() {
    services.HitArea(CellHitArea::Disclosure, r.row, 0, std::nullopt);
    if (r.groupRow) {
        GroupHeading();
        return true;
    }
    if (disclosure) DisclosureWidget();
    return false;
}

void CellTextPainter::RowPicture() {
    if (!rowPicture || rowPictureScale <= 0) return;
    const double pw = D(rowPicture->Width()) * rowPictureScale;
    const double ph = D(rowPicture->Height()) * rowPictureScale;
    g.DrawPicture(rowPicture, D(indent + triangleColumn + r.x) + padding * r.scale, (D(r.height) - ph) / 2 + D(r.y),
                  pw, ph, 0, 0, D(rowPicture->Width()), D(rowPicture->Height()));
}

// The owner's text painting, then the text clipped to its own box.
void CellTextPainter::OwnerAndText(Alignment alignment, const fw::DictionaryRef& format) {
    const double scale = r.scale;
    const std::int64_t alignmentOffset = store.ColumnAlignmentOffset(r.column);
    leftOffset += D(alignmentOffset);

    std::shared_ptr<fw::Graphics> clipped = g.Clip(D(r.x), D(r.y), D(r.width + 1), D(r.height + 1));
    clipped->SetScaleX(scale);
    clipped->SetScaleY(scale);
    if (services.HasOwnerText()) {
        const std::int64_t textX = Trunc(leftOffset / scale);
        const std::int64_t t = Trunc(D(r.height) / scale - clipped->TextHeight()) / 2;
        const std::int64_t baseline = Trunc(D(t) + clipped->TextAscent());
        if (services.OwnerText(*clipped, r.row, r.ownerColumn.value, textX, baseline, Trunc(textWidth / scale)))
            return;
    }
    clipped->SetTextUnit(fw::TextUnit::Point);
    textColor = clipped->ForeColor();
    textSize = clipped->TextSize() * scale;
    fontName = clipped->TextFont();
    bold = clipped->Bold();
    italic = clipped->Italic();
    g.SetCharacterSpacing(clipped->CharacterSpacing());
    const VerticalAlignment valign = keepMiddle ? VerticalAlignment::Default : r.valign;

    // The cell being edited shows its decorations but no text.
    if (r.edited) return;
    if (!r.printing) {
        services.Clip(g, Trunc(D(r.x) + leftOffset - D(alignmentOffset)), r.y, Trunc(textWidth), r.height);
        clips.Saved();
    }
    TextPaintRequest call{
        text,       D(Trunc(D(r.x) + leftOffset)), D(r.y),             D(Trunc(textWidth)), D(r.height), alignment,
        valign,     fontName,                      bold,               italic,              textSize,    textColor,
        r.printing, wrapMode,                      r.opaqueBackground, look.cellPadding,    false};
    if (format) {
        if (format->HasKey("Font")) call.font = format->Value("Font").ToString();
        if (format->HasKey("Bold")) call.bold = format->Value("Bold").AsBoolean();
        if (format->HasKey("Italic")) call.italic = format->Value("Italic").AsBoolean();
        if (format->HasKey("TextSize")) call.size = format->Value("TextSize").AsDouble() * scale;
        if (format->HasKey("TextColor")) call.colour = format->Value("TextColor").AsColor();
    }
    services.Text(g, call);
}

void CellTextPainter::Paint() {
    ContainerRef container = store.CellContainer(r.row, r.column);
    if (container && r.printing && !container->Printable) container.reset();
    if (container && !isGroup) return Container(container);

    BeforeHeadingStyle();
    if (store.Column(r.column)->Type == kHeadingStyleType) {
        services.HeadingCell(g, text, r.column, r.x, r.width, r.height, r.scale, r.printing, !r.printing, r.row);
        return;
    }
    AfterHeadingStyle();
    checkBoxOffset = D(Trunc(2 * r.scale));

    // ---- text colour, cue text ----
    textColor = (r.active && r.selected && !r.printing && r.focusInGrid) ? look.highlightedTextColour
                                                                         : look.textColour;
    if (!r.enabled) textColor = look.disabledTextColour;
    if (ShowsCueText() && text.empty()) {
        text = services.CueText(r.row, r.column);
        textColor = WithTransparency(textColor, 150);
    }

    if (hierarchyColumn) HierarchyFirst();
    CellPicture();

    // ---- drawing from here on stays in the cell's column band ----
    if (!r.printing) {
        services.Clip(g, r.x, r.y, r.width, Trunc(g.Height()));
        clips.Saved();
    }
    AfterColumnClip();

    g.SetTextSize(textSize);
    g.SetTextFont(fontName);
    g.SetBold(look.textBold);
    g.SetItalic(look.textItalic);

    // A group row draws its first column across the row.
    if (r.groupRow && r.column > 0) return;

    ColumnTextColour();
    if (hierarchyColumn && HierarchySecond()) return;
    if (EndsAfterHierarchy()) return;
    RowPicture();
    AfterRowPicture();

    // ---- text settings ----
    if (IsSystemFontName(g.TextFont())) fontName = SystemFontName();
    g.SetAntiAlias(true);
    g.SetForeColor(textColor);
    g.SetTextFont(fontName);
    g.SetItalic(italic);
    g.SetBold(bold);
    g.SetTextSize(textSize / r.scale);
    const fw::DictionaryRef format = store.HasCellFormats() ? store.CellFormat(r.row, r.column) : nullptr;
    const Alignment alignment = AlignmentOf(format && format->HasKey("Alignment") ? format->Value("Alignment").AsInt64()
                                                                                 : store.ColumnAlignment(r.column));
    AfterAlignment(alignment);
    OwnerAndText(alignment, format);
}

// Text, plain or editable, and the progress bar.
class TextCellPainter : public CellTextPainter {
public:
    using CellTextPainter::CellTextPainter;

protected:
    bool ShowsCueText() const override { return r.type == CellType::TextField; }
    bool EndsAfterHierarchy() const override { return Progress(); }
    void AfterColumnClip() override {
        if (!Progress()) return;
        const double value = store.CellValue(r.row, r.column, fw::Variant(0)).AsDouble();
        const std::int64_t bw = std::max<std::int64_t>(1, Trunc(textWidth / r.scale * r.backingScale));
        const std::int64_t bh = std::max<std::int64_t>(1, Trunc(D(r.height) / r.scale * r.backingScale));
        if (fw::PictureRef bar = services.ProgressBar(value, bw, bh)) {
            g.DrawPicture(bar, D(r.x) + leftOffset, D(r.y), textWidth, D(r.height), 0, 0, D(bar->Width()),
                          D(bar->Height()));
        }
    }

private:
    // Cells of this type show their value as a progress bar.
    bool Progress() const { return r.type == CellType::TextArea; }
};

// A password: one bullet per character, the cue text when empty.
class PasswordCellPainter : public CellTextPainter {
public:
    using CellTextPainter::CellTextPainter;

protected:
    bool ShowsCueText() const override { return true; }
    void BeforeHeadingStyle() override {
        std::string bullets = Bullets(text);
        fw::WipeSecret(text);
        text = std::move(bullets);
    }
};

// A check box beside the text, placed by the alignment, with its hit area.
class CheckBoxCellPainter : public CellTextPainter {
public:
    using CellTextPainter::CellTextPainter;

protected:
    void AfterHeadingStyle() override {
        checkBox = services.CheckBox(store.CellState(r.row, r.column), store.CellCheckEnabled(r.row, r.column));
        UseSystemFontForControls();
        if (checkBox) boxWidth = D(checkBox->Width()) * r.scale / r.backingScale;
        keepMiddle = true;
    }
    void AfterAlignment(Alignment alignment) override {
        const double scale = r.scale;
        // The text's need, measured at the size it is drawn (pixels).
        const double sw = text.empty() ? 0.0 : g.StringWidth(text) * scale + 3 * scale;
        const double bw = boxWidth;
        switch (alignment) {
        case Alignment::Default:
        case Alignment::Left:
            checkBoxOffset = D(Trunc(leftOffset));
            leftOffset = leftOffset + 3 * scale + bw;
            textWidth = textWidth - bw - padding * scale;
            break;
        case Alignment::Center: {
            const double room = std::max(0.0, textWidth - sw - bw);
            checkBoxOffset = D(Trunc(room / 2 + leftOffset));
            leftOffset = checkBoxOffset + 3 * scale + bw;
            textWidth = std::min(sw, textWidth - bw - 3 * scale);
            break;
        }
        case Alignment::Right: {
            checkBoxOffset = D(Trunc(leftOffset + textWidth - bw));
            const double need = std::min(textWidth - bw, sw);
            leftOffset = checkBoxOffset - need;
            textWidth = std::min(sw, textWidth - bw - 3 * scale);
            break;
        }
        default: break;
        }
        services.HitArea(CellHitArea::CheckBox, r.row, r.column,
                         fw::Rect(Trunc(checkBoxOffset / scale), Trunc(((D(r.height) - bw) / 2) / scale),
                                  Trunc(bw / scale), Trunc(bw / scale)));
        if (checkBox) {
            g.DrawPicture(checkBox, D(r.x) + checkBoxOffset, (D(r.height) - bw) / 2 + D(r.y), bw, bw, 0, 0,
                          D(checkBox->Width()), D(checkBox->Height()));
        }
    }
};

// A pop-up choice or a date: the text beside the arrows (not on paper).
class ChoiceCellPainter : public CellTextPainter {
public:
    using CellTextPainter::CellTextPainter;

protected:
    bool ShowsCueText() const override { return r.type == CellType::PopUp; }
    void AfterRowPicture() override {
        if (r.printing) return;
        wrapMode = 0;
        keepMiddle = true;
        UseSystemFontForControls();
        const std::int64_t aw = std::max<std::int64_t>(1, Trunc(textWidth));
        const std::int64_t ah = std::max<std::int64_t>(1, r.height);
        const bool date = r.type == CellType::Date;
        if (fw::PictureRef arrows = date ? services.Calendar(aw, ah) : services.PopupArrows(aw, ah)) {
            const double pw = D(arrows->Width()) * r.zoom, ph = D(arrows->Height()) * r.zoom;
            g.DrawPicture(arrows, D(r.x + r.width) - pw - padding, (D(r.height) - ph) / 2 + D(r.y), pw, ph, 0, 0,
                          D(arrows->Width()), D(arrows->Height()));
        }
        if (!r.selected) {
            textColor = look.textColour;
            if (!r.enabled) textColor = look.disabledTextColour;
            g.SetForeColor(textColor);
        }
        textWidth -= (date ? 30 : 15) * r.scale;
    }
};

}  // namespace

void GridRenderer::Render_CellBG(fw::Graphics& g, const CellPaintCall& cell) {
    const FrameScope scope(*this);
    PaintCellBackground(g, cell, PaintContext());
}

void GridRenderer::Render_CellText(fw::Graphics& g, const CellPaintCall& cell) {
    const FrameScope scope(*this);
    PaintCellContent(g, cell, PaintContext());
}

void GridRenderer::PaintCellBackground(fw::Graphics& g, const CellPaintCall& cell, const CellPaintContext& context) {
    CellPaintServices services(*this, view_, host_, events_);
    PaintBackground(g, BackgroundRequest(cell, context), Store(), services);
}

void GridRenderer::PaintCellContent(fw::Graphics& g, const CellPaintCall& cell, const CellPaintContext& context) {
    const DataSource& store = Store();
    if (cell.row < 0 || cell.row > store.Count() - 1) return;
    if (cell.column < 0 || cell.column >= store.ColumnCount()) return;
    if (cell.height <= 0 || cell.width <= 0) return;
    const auto type = static_cast<CellType>(store.CellType(cell.row, cell.column));
    // A dragged password cell shows nothing, not even its bullets.
    if (cell.dragLook && type == CellType::Password) return;

    CellPaintRequest request = ContentRequest(cell, context);
    request.type = type;
    CellPaintServices services(*this, view_, host_, events_);
    switch (type) {
    case CellType::Password: PasswordCellPainter(g, request, store, services).Paint(); break;
    case CellType::CheckBox: CheckBoxCellPainter(g, request, store, services).Paint(); break;
    case CellType::PopUp:
    case CellType::Date: ChoiceCellPainter(g, request, store, services).Paint(); break;
    default: TextCellPainter(g, request, store, services).Paint(); break;
    }
}

void GridRenderer::DrawCellString(fw::Graphics& g, const TextPaintRequest& text) {
    const FrameScope scope(*this);
    if (text.truncated) {
        DrawStringTruncated(g, text);
    } else {
        DrawString(g, text);
    }
}

}  // namespace ZarvoDataView::Internal
