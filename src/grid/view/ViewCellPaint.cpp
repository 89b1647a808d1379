// Painting of cells: the background, the content by cell type (text,
// password and cue text, check box, pop-up and date arrows, progress bar,
// pictures, the hierarchy column's indentation, disclosure triangle and row
// picture, group-row headings with their show/hide link) and the focused
// cell's outline.

#include <QPalette>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>

#include "grid/view/CellContainer.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridRenderer.h"
#include "platform/core/Secret.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/SystemColors.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

fw::Color GridRenderer::SoftenedFocusColor(fw::Color color) {
    const double value = 0.5 + std::abs((color.Value() - 0.5) * 0.7);
    return fw::Color::HSV(color.Hue(), color.Saturation(), value);
}

fw::Color GridRenderer::FocusFrameBaseColor(bool focused) const {
    if (!focused) return view_.iListDisabledHighlightColor();
    // A dictionary read while the view had no window is empty: the
    // highlight colour stands in.
    if (auto it = view_.d_->SystemColorsDict.find("FocusColor"); it != view_.d_->SystemColorsDict.end()) return it->second;
    return view_.iListHighlightColor();
}

void GridRenderer::Draw_CellRect(fw::Graphics& g, double offsetX, double offsetY, double rowShift, double scale) {
    const OptionalCell cell = view_.FocusedCell();
    if (!cell) return;
    const QWidget* widget = view_.NativeWidget();
    const bool focused = view_.FocusIsChild() && widget != nullptr && widget->isActiveWindow();
    const fw::Color base = FocusFrameBaseColor(focused);
    fw::Rect r = view_.Calculate_RectFromCell(cell->row, DisplayColumn(cell->column), false, false);
    if (view_.d_->FolderAnimationEndRow >= 0 && view_.d_->FolderAnimationEndRow <= cell->row) {
        r.Top = ZarvoGeometry::TruncToInteger(static_cast<double>(r.Top) + rowShift);
    }
    g.SetForeColor(SoftenedFocusColor(base));
    g.SetPenWidth(std::max(1.0, scale));
    if (ZarvoRaise(view_.DrawCellRect, false, g, r, cell->row,
                   view_.mapColumnGet(DisplayColumn(cell->column)).value))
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

// Restores every drawing state the cell painter saved with ClipGraphics, on
// any way out of it (an owner's handler may throw).
class ClipScope {
public:
    ClipScope(fw::Graphics& g, std::function<void(fw::Graphics&)> restore) : g_(g), restore_(std::move(restore)) {}
    ~ClipScope() {
        while (saved_ > 0) {
            --saved_;
            restore_(g_);
        }
    }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;
    void Saved() { ++saved_; }

private:
    fw::Graphics& g_;
    std::function<void(fw::Graphics&)> restore_;
    int saved_ = 0;
};

}  // namespace

void GridRenderer::mFillRoundRect(fw::Graphics& g, std::int64_t x, std::int64_t y, std::int64_t width,
                                  std::int64_t height, std::int64_t arcWidth, std::int64_t arcHeight) {
    g.FillRoundRect(D(x), D(y), D(width), D(height), D(arcWidth), D(arcHeight));
}

std::vector<double> GridRenderer::DisclosureFigure(double x, double y, double scale, double rotation) {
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

fw::Color GridRenderer::LightenedGroupColor(fw::Color color) {
    const double v = color.Value();
    return fw::Color::HSV(color.Hue(), color.Saturation(), std::min(1.0, std::max(v + 0.25, v * 0.75)));
}

void DataViewInternals::DrawCellString(fw::Graphics& g, const CellStringCall& c) {
    if (c.truncated) {
        DrawStringTruncated(g, c.text, c.x, c.y, c.width, c.height, c.align, c.valign, c.font, c.bold, c.italic,
                            c.size, c.colour, c.printing, c.opaqueBackground, c.padding);
    } else {
        DrawString(g, c.text, Trunc(c.x), Trunc(c.y), Trunc(c.width), Trunc(c.height), c.align, c.valign, c.font,
                   c.bold, c.italic, c.size, c.colour, c.printing, c.wrapMode, c.opaqueBackground, c.padding);
    }
}

void GridRenderer::Render_CellBG(fw::Graphics& g, std::int64_t x, std::int64_t row, std::int64_t column,
                                 std::int64_t width, std::int64_t height, double rowHeight, fw::Color colour,
                                 std::int64_t y, bool printing, double pageScale, bool dragLook) {
    if (width <= 0) return;
    g.SetForeColor(colour);
    const std::int64_t ownerColumn = view_.mapColumnGet(DisplayColumn(column)).value;
    const double unitScale = printing ? pageScale : host_.RendererAppliedZoom() * host_.RendererBackingScale();
    std::shared_ptr<fw::Graphics> clipped = g.Clip(D(x), D(y), D(width), D(height));
    clipped->SetAntiAlias(false);
    clipped->SetScaleX(unitScale);
    clipped->SetScaleY(unitScale);
    if (ZarvoRaise(view_.CellBackgroundPaint, false, *clipped, row, ownerColumn)) return;

    if (view_.d_->mUsesSystemColors && !dragLook && view_.isCellSelected(row, DisplayColumn(column))) {
        // The system's own selection look: the emphasised colour while the
        // grid has the focus of an active window, else the unemphasised one.
        const bool emphasised = view_.FocusState() != 2 && view_.FocusIsChild();
        QPalette palette;
        if (const QWidget* w = view_.NativeWidget()) palette = w->palette();
        const std::optional<fw::Color> system = fw::SystemColors::Named(
            emphasised ? "selectedContentBackgroundColor" : "unemphasizedSelectedContentBackgroundColor", palette);
        g.SetForeColor(system.value_or(emphasised ? view_.iListHighlightColor() : view_.iListDisabledHighlightColor()));
        g.FillRect(D(x), D(y), D(width), D(height));
        return;
    }

    if (colour.Alpha() == 255) return;
    const DataSource& store = host_.RendererStore();
    if (store.hasCellHeights() && store.CellHasHeight(row, column) && rowHeight < D(height)) {
        g.FillRect(D(x), D(y), D(width), D(height));
    }
    g.FillRect(D(x), D(y), D(width), rowHeight * (printing ? pageScale : host_.RendererBackingScale()));
}

namespace {

// One call of the cell-content painter: Render_CellText's arguments, the
// store it reads and what of the canvas only the view itself may reach.
struct CellTextRequest {
    fw::Graphics& g;
    const DataSource& store;
    std::int64_t x, row, column, width, height;
    double scale;
    fw::Color background;
    bool dropTarget, groupRow;
    std::int64_t y;
    bool printing, opaqueBackground;
    std::int64_t containerOffsetX, containerOffsetY;
    bool wrapAll, dragLook;
    double backingScale, zoom;
    // The canvas's ClipGraphics: clip to (x, y, w, h) saving the state, or
    // restore the state saved last.
    std::function<void(fw::Graphics&, std::int64_t, std::int64_t, std::int64_t, std::int64_t, bool)> clip;
};

// The content of one cell: the steps every cell type shares, in order, with
// the points where a type adds its own (the painters below). The clips it
// saves are restored when it goes (ClipScope), whichever way it ends.
class CellTextPainter {
public:
    CellTextPainter(DataViewInternals& view, const CellTextRequest& request);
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
    virtual void AfterAlignment(std::int64_t /*alignment*/) {}

    // ---- the shared steps ----
    void ColumnTextColour();
    void DisclosureWidget();
    void Container(const DataViewInternals::ContainerRef& container);
    void HierarchyFirst();
    void CellPicture();
    bool HierarchySecond();  // true: the group heading is drawn, nothing follows
    void GroupHeading();
    void RowPicture();
    void OwnerAndText(std::int64_t alignment, const fw::DictionaryRef& format);
    void UseSystemFontForControls();

    DataViewInternals& v;
    const CellTextRequest& r;
    fw::Graphics& g;
    const DataSource& store;
    const DisplayColumn col;
    const std::int64_t ownerColumn;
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
    const bool enabled;
    const bool active;
    bool keepMiddle = false;  // check box, disclosure triangle, pop-up and date arrows
    bool hierarchyColumn = false;
    bool disclosure = false;
    bool isGroup = false;
    ClipScope clips;
    std::int64_t indent = 0;  // in pixels
    fw::PictureRef checkBox;
    double boxWidth = 0;
    double checkBoxOffset = 0;
    bool selected = false;
    fw::PictureRef rowPicture;
    double rowPictureScale = 0;
    std::int64_t triangleColumn = 0;
};

CellTextPainter::CellTextPainter(DataViewInternals& view, const CellTextRequest& request)
    : v(view),
      r(request),
      g(request.g),
      store(request.store),
      col(request.column),
      ownerColumn(view.mapColumnGet(col).value),
      padding(D(view.d_->miCellPadding)),
      bold(view.iTextBold()),
      italic(view.iTextItalic()),
      textSize(view.iTextSize() * request.scale),
      fontName(view.iTextFont()),
      textColor(view.iTextColor()),
      leftOffset(padding * request.scale),
      textWidth(D(request.width) - 2 * padding * request.scale),
      wrapMode(request.wrapAll ? 1 : view.get_cellWrap(request.row, col)),
      text(request.store.CellText(request.row, request.column)),
      enabled(view.IsEnabled()),
      active(view.FocusState() != 2),
      clips(request.g, [&request](fw::Graphics& target) { request.clip(target, 0, 0, 0, 0, false); }) {
    // The hierarchy column: column 0, or 1 when column 0 is heading-style.
    const bool firstIsHeading = store.Column(0)->Type == kHeadingStyleType;
    hierarchyColumn = (r.column == 0 && !firstIsHeading) || (r.column == 1 && firstIsHeading);
    disclosure = hierarchyColumn && store.isFolder(r.row);
    isGroup = v.iRowIsGroup(r.row);
}

// The text colour the column sets, then the disabled colour.
void CellTextPainter::ColumnTextColour() {
    const fw::Color own = store.Column(r.column)->TextColor;
    if (own != fw::Color::NoColor()) textColor = own;
    if (!enabled) textColor = v.iListDisabledTextColor();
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
    const bool drawn = ZarvoRaise(v.DisclosureWidgetPaint, false, g, r.row, left, top, w, h);
    if (!drawn && w > 0 && h > 0) {
        double rotation = store.RowExpanded(r.row) ? 1.57 : 0.0;
        if (v.d_->FolderAnimationStartRow == r.row && v.d_->FolderAnimationpercent < 1) {
            rotation = v.d_->FolderAnimationExpanding ? 1.62 * v.d_->FolderAnimationpercent
                                                  : (1 - v.d_->FolderAnimationpercent) * 1.62;
        }
        const std::vector<double> figure =
            GridRenderer::DisclosureFigure(D(r.x + indent) + (padding + 6) * scale, D(r.y + h2), scale, rotation);
        g.SetForeColor(textColor);
        g.FillPolygon(std::span<const double>(figure));
    }
    if (left != defaultLeft || top != defaultTop || w != 8 || h != 8) {
        // The rectangle is in grid units; the text room in pixels.
        const double moved = (D(left - defaultLeft) + D(w - 8)) * scale;
        leftOffset += moved;
        textWidth -= moved;
        v.d_->DisclosureHitRects[DataViewInternals::DisclosureHitKey(r.row)] = fw::Rect(left, top, w, h);
    }
}

// An embedded container draws instead of the content.
void CellTextPainter::Container(const DataViewInternals::ContainerRef& container) {
    const double scale = r.scale;
    if (hierarchyColumn) {
        indent = Trunc(D(store.RowDepth(r.row)) * kIndentStep * scale);
        if (v.iRowIsFolder(r.row)) {
            ColumnTextColour();
            v.d_->DisclosureHitRects.erase(DataViewInternals::DisclosureHitKey(r.row));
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
        v.Render_CellContainer(g, container, r.row, r.column, Trunc(rw), Trunc(rh), Trunc(rl) - r.containerOffsetX,
                               Trunc(rt) - r.containerOffsetY, r.background, r.printing, scale);
    } else if (!(v.d_->ActiveContainerCell && v.d_->ActiveContainerCell->row == r.row &&
                 v.d_->ActiveContainerCell->column == r.column)) {
        v.Render_CellContainer(g, container, r.row, r.column, Trunc(rw), Trunc(rh), Trunc(rl), Trunc(rt),
                               r.background, r.printing, scale);
    }
}

void CellTextPainter::UseSystemFontForControls() {
    if (!v.d_->mControlCellsUseSystemFont) return;
    fontName = SystemFontName();
    textSize = fw::SystemFonts::SystemFontSize() * r.scale;
}

// The row picture's room, the drop target's pill and the indentation.
void CellTextPainter::HierarchyFirst() {
    const double scale = r.scale;
    rowPicture = AsPicture(v.iRowPicture(r.row));
    indent = Trunc(D(store.RowDepth(r.row)) * kIndentStep * scale);
    if (r.dropTarget && !isGroup) {
        g.SetForeColor(v.iListHighlightColor());
        g.SetTextFont(fontName);
        g.SetTextSize(textSize);
        const std::int64_t th = Trunc(g.TextHeight());
        DataViewInternals::mFillRoundRect(g, indent + r.x, r.y + Trunc(D(r.height) / 2 - D(th) / 2 - 2),
                                          r.width - indent, th + 3, Trunc(D(th) * 0.7), Trunc(D(th) * 0.7));
        bold = true;
        textColor = v.iListHighlightedTextColor();
    }
    if (rowPicture && !isGroup && rowPicture->Height() > 0 && rowPicture->Width() > 0) {
        rowPictureScale = std::min(1.0, D(store.CellHeight(r.row, r.column)) * scale / D(rowPicture->Height()));
        if (rowPictureScale > 0) {
            textWidth -= D(rowPicture->Width()) * rowPictureScale;
            leftOffset += D(rowPicture->Width()) * rowPictureScale;
        }
    }
    if (v.iHierarchical()) {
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
    switch (store.ColumnAlignment(r.column)) {
    case 0:
    case 1:
        left = D(r.x) + leftOffset;
        leftOffset += pw * f;
        textWidth -= pw * f;
        break;
    case 2: left = D(r.x + Trunc(textWidth / 2 - pw * f / 2 + leftOffset)); break;
    case 3:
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
        g.SetForeColor(v.iListHighlightColor());
        const std::int64_t th = Trunc(g.TextHeight());
        const double sw = g.StringWidth(text);
        DataViewInternals::mFillRoundRect(g, Trunc(x + leftOffset), r.y + 2, Trunc(sw + 6), r.height - 3,
                                          Trunc(D(th) / 2), Trunc(D(th) / 2));
        textColor = v.iListHighlightedTextColor();
    } else {
        textColor = GridRenderer::LightenedGroupColor(textColor);
    }
    g.SetForeColor(textColor);
    const bool hovered = v.d_->gesture_.LastMousingCell && v.d_->gesture_.LastMousingCell->row == r.row;
    if (hovered) {
        if (store.GroupSuppressShowHideText(r.row)) {
            v.d_->GroupHideShowWidth = 0;
        } else {
            g.SetTextSize(textSize);
            const std::string link = v.iRowExpanded(r.row) ? v.iGroupHideText() : v.iGroupShowText();
            const std::int64_t linkWidth = Trunc(g.StringWidth(link + " "));
            textWidth -= D(linkWidth);
            v.d_->GroupHideShowWidth = Trunc(D(linkWidth) / r.backingScale);
            v.d_->GroupHideShowLeft = Trunc(textWidth / r.backingScale);
            v.DrawCellString(g, {link, x + textWidth, y, D(linkWidth), D(r.height + 2), store.ColumnAlignment(r.column),
                                 2, fontName, bold, italic, textSize, textColor, r.printing, 0, r.opaqueBackground, 0,
                                 true});
        }
        if (DataViewInternals::ContainerRef groupContainer = store.CellContainer(r.row, 0)) {
            textWidth -= D(groupContainer->Width());
            v.Render_CellContainer(g, groupContainer, r.row, r.column, groupContainer->Width(), r.height,
                                   Trunc(x + textWidth), r.y - r.containerOffsetY, r.background, r.printing,
                                   r.scale);
        }
    }
    std::shared_ptr<fw::Graphics> clipped = g.Clip(x, y, D(r.width), D(r.height));
    clipped->SetAntiAlias(true);
    clipped->SetTextFont(fontName);
    clipped->SetTextSize(textSize);
    clipped->SetBold(bold);
    clipped->SetItalic(italic);
    clipped->SetForeColor(textColor);
    if (ZarvoRaise(v.CellTextPaint, false, *clipped, r.row, ownerColumn, Trunc(3 + leftOffset), r.height - 4,
                   Trunc(textWidth))) {
        return;
    }
    v.DrawCellString(g, {text, x + leftOffset + 3, y, textWidth, D(r.height + 2), store.ColumnAlignment(r.column), 2,
                         clipped->TextFont(), clipped->Bold(), clipped->Italic(), clipped->TextSize(),
                         clipped->ForeColor(), r.printing, 0, r.opaqueBackground, 0, true});
}

bool CellTextPainter::HierarchySecond() {
    v.d_->DisclosureHitRects.erase(DataViewInternals::DisclosureHitKey(r.row));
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
void CellTextPainter::OwnerAndText(std::int64_t alignment, const fw::DictionaryRef& format) {
    const double scale = r.scale;
    const std::int64_t alignmentOffset = store.ColumnAlignmentOffset(r.column);
    leftOffset += D(alignmentOffset);

    std::shared_ptr<fw::Graphics> clipped = g.Clip(D(r.x), D(r.y), D(r.width + 1), D(r.height + 1));
    clipped->SetScaleX(scale);
    clipped->SetScaleY(scale);
    if (v.CellTextPaint) {
        const std::int64_t textX = Trunc(leftOffset / scale);
        const std::int64_t t = Trunc(D(r.height) / scale - clipped->TextHeight()) / 2;
        const std::int64_t baseline = Trunc(D(t) + clipped->TextAscent());
        if (v.CellTextPaint(*clipped, r.row, ownerColumn, textX, baseline, Trunc(textWidth / scale))) return;
    }
    clipped->SetTextUnit(fw::TextUnit::Point);
    textColor = clipped->ForeColor();
    textSize = clipped->TextSize() * scale;
    fontName = clipped->TextFont();
    bold = clipped->Bold();
    italic = clipped->Italic();
    g.SetCharacterSpacing(clipped->CharacterSpacing());
    const std::int64_t valign = keepMiddle ? 0 : v.EffectiveCellValign(r.row, col);

    // The cell being edited shows its decorations but no text.
    if (const OptionalCell edited = v.editingCell(); edited && edited->row == r.row && edited->column == r.column) {
        return;
    }
    if (!r.printing) {
        r.clip(g, Trunc(D(r.x) + leftOffset - D(alignmentOffset)), r.y, Trunc(textWidth), r.height, true);
        clips.Saved();
    }
    DataViewInternals::CellStringCall call{
        text,     D(Trunc(D(r.x) + leftOffset)), D(r.y),     D(Trunc(textWidth)), D(r.height), alignment,
        valign,   fontName,                      bold,       italic,              textSize,    textColor,
        r.printing, wrapMode,                    r.opaqueBackground, v.d_->miCellPadding, false};
    if (format) {
        if (format->HasKey("Font")) call.font = format->Value("Font").ToString();
        if (format->HasKey("Bold")) call.bold = format->Value("Bold").AsBoolean();
        if (format->HasKey("Italic")) call.italic = format->Value("Italic").AsBoolean();
        if (format->HasKey("TextSize")) call.size = format->Value("TextSize").AsDouble() * scale;
        if (format->HasKey("TextColor")) call.colour = format->Value("TextColor").AsColor();
    }
    v.DrawCellString(g, call);
}

void CellTextPainter::Paint() {
    DataViewInternals::ContainerRef container = store.CellContainer(r.row, r.column);
    if (container && r.printing && !container->Printable) container.reset();
    if (container && !isGroup) return Container(container);

    BeforeHeadingStyle();
    if (store.Column(r.column)->Type == kHeadingStyleType) {
        v.Render_HeaderCell(g, text, r.column, r.x, r.width, r.height, r.scale, r.printing, !r.printing, r.row,
                            false);
        return;
    }
    AfterHeadingStyle();
    checkBoxOffset = D(Trunc(2 * r.scale));
    selected = !r.dragLook && v.isCellSelected(r.row, col);

    // ---- text colour, cue text ----
    textColor = (active && selected && !r.printing && v.FocusIsChild()) ? v.iListHighlightedTextColor()
                                                                          : v.iTextColor();
    if (!enabled) textColor = v.iListDisabledTextColor();
    if (ShowsCueText() && text.empty()) {
        text = v.iCellCueText(r.row, OwnerColumn(ownerColumn));
        textColor = WithTransparency(textColor, 150);
    }

    if (hierarchyColumn) HierarchyFirst();
    CellPicture();

    // ---- drawing from here on stays in the cell's column band ----
    if (!r.printing) {
        r.clip(g, r.x, r.y, r.width, Trunc(g.Height()), true);
        clips.Saved();
    }
    AfterColumnClip();

    g.SetTextSize(textSize);
    g.SetTextFont(fontName);
    g.SetBold(v.iTextBold());
    g.SetItalic(v.iTextItalic());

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
    std::int64_t alignment = store.ColumnAlignment(r.column);
    const fw::DictionaryRef format = store.HasCellFormats() ? store.CellFormat(r.row, r.column) : nullptr;
    if (format && format->HasKey("Alignment")) alignment = format->Value("Alignment").AsInt64();
    AfterAlignment(alignment);
    OwnerAndText(alignment, format);
}

// Text, plain or editable, and the progress bar.
class TextCellPainter : public CellTextPainter {
public:
    TextCellPainter(DataViewInternals& view, const CellTextRequest& request, CellType type)
        : CellTextPainter(view, request), type_(type) {}

protected:
    bool ShowsCueText() const override { return type_ == CellType::TextField; }
    bool EndsAfterHierarchy() const override { return Progress(); }
    void AfterColumnClip() override {
        if (!Progress()) return;
        const double value = store.CellValue(r.row, r.column, fw::Variant(0)).AsDouble();
        const std::int64_t bw = std::max<std::int64_t>(1, Trunc(textWidth / r.scale * r.backingScale));
        const std::int64_t bh = std::max<std::int64_t>(1, Trunc(D(r.height) / r.scale * r.backingScale));
        if (fw::PictureRef bar = v.Render_ProgressBar(value, bw, bh)) {
            g.DrawPicture(bar, D(r.x) + leftOffset, D(r.y), textWidth, D(r.height), 0, 0, D(bar->Width()),
                          D(bar->Height()));
        }
    }

private:
    // Cells of this type show their value as a progress bar.
    bool Progress() const { return type_ == CellType::TextArea; }
    CellType type_;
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
        checkBox = v.Render_CheckBox(store.CellState(r.row, r.column), store.CellCheckEnabled(r.row, r.column));
        UseSystemFontForControls();
        if (checkBox) boxWidth = D(checkBox->Width()) * r.scale / r.backingScale;
        keepMiddle = true;
    }
    void AfterAlignment(std::int64_t alignment) override {
        const double scale = r.scale;
        // The text's need, measured at the size it is drawn (pixels).
        const double sw = text.empty() ? 0.0 : g.StringWidth(text) * scale + 3 * scale;
        const double bw = boxWidth;
        switch (alignment) {
        case 0:
        case 1:
            checkBoxOffset = D(Trunc(leftOffset));
            leftOffset = leftOffset + 3 * scale + bw;
            textWidth = textWidth - bw - padding * scale;
            break;
        case 2: {
            const double room = std::max(0.0, textWidth - sw - bw);
            checkBoxOffset = D(Trunc(room / 2 + leftOffset));
            leftOffset = checkBoxOffset + 3 * scale + bw;
            textWidth = std::min(sw, textWidth - bw - 3 * scale);
            break;
        }
        case 3: {
            checkBoxOffset = D(Trunc(leftOffset + textWidth - bw));
            const double need = std::min(textWidth - bw, sw);
            leftOffset = checkBoxOffset - need;
            textWidth = std::min(sw, textWidth - bw - 3 * scale);
            break;
        }
        default: break;
        }
        v.d_->CheckBoxHitRects[DataViewInternals::CheckBoxHitKey(r.row, col)] =
            fw::Rect(Trunc(checkBoxOffset / scale), Trunc(((D(r.height) - bw) / 2) / scale), Trunc(bw / scale),
                     Trunc(bw / scale));
        if (checkBox) {
            g.DrawPicture(checkBox, D(r.x) + checkBoxOffset, (D(r.height) - bw) / 2 + D(r.y), bw, bw, 0, 0,
                          D(checkBox->Width()), D(checkBox->Height()));
        }
    }
};

// A pop-up choice or a date: the text beside the arrows (not on paper).
class ChoiceCellPainter : public CellTextPainter {
public:
    ChoiceCellPainter(DataViewInternals& view, const CellTextRequest& request, CellType type)
        : CellTextPainter(view, request), type_(type) {}

protected:
    bool ShowsCueText() const override { return type_ == CellType::PopUp; }
    void AfterRowPicture() override {
        if (r.printing) return;
        wrapMode = 0;
        keepMiddle = true;
        UseSystemFontForControls();
        const std::int64_t aw = std::max<std::int64_t>(1, Trunc(textWidth));
        const std::int64_t ah = std::max<std::int64_t>(1, r.height);
        const bool date = type_ == CellType::Date;
        if (fw::PictureRef arrows = date ? v.Render_PopupCalendar(aw, ah) : v.Render_PopupMenu(aw, ah)) {
            const double pw = D(arrows->Width()) * r.zoom, ph = D(arrows->Height()) * r.zoom;
            g.DrawPicture(arrows, D(r.x + r.width) - pw - padding, (D(r.height) - ph) / 2 + D(r.y), pw, ph, 0, 0,
                          D(arrows->Width()), D(arrows->Height()));
        }
        if (!selected) {
            textColor = v.iTextColor();
            if (!enabled) textColor = v.iListDisabledTextColor();
            g.SetForeColor(textColor);
        }
        textWidth -= (date ? 30 : 15) * r.scale;
    }

private:
    CellType type_;
};

}  // namespace

void GridRenderer::Render_CellText(fw::Graphics& g, std::int64_t x, std::int64_t row, std::int64_t column,
                                   std::int64_t width, std::int64_t height, double scale, fw::Color background,
                                   bool dropTarget, bool groupRow, bool folder, std::int64_t y, bool printing,
                                   bool opaqueBackground, std::int64_t containerOffsetX,
                                   std::int64_t containerOffsetY, bool wrapAll, bool dragLook) {
    (void)folder;  // the callers fill it in; the hierarchy steps ask the store
    const DataSource& store = host_.RendererStore();
    if (row < 0 || row > store.Count() - 1) return;
    if (column < 0 || column >= store.ColumnCount()) return;
    if (height <= 0 || width <= 0) return;
    const auto type = static_cast<CellType>(store.CellType(row, column));
    // A dragged password cell shows nothing, not even its bullets.
    if (dragLook && type == CellType::Password) return;

    const CellTextRequest request{
        g,        store,           x,       row,     column,  width,   height,
        scale,    background,      dropTarget,       groupRow,         y,       printing,
        opaqueBackground,          containerOffsetX, containerOffsetY, wrapAll, dragLook,
        host_.RendererBackingScale(),             view_.Zoom(),
        [this](fw::Graphics& target, std::int64_t cx, std::int64_t cy, std::int64_t cw, std::int64_t ch,
               bool clip) { host_.RendererClip(target, cx, cy, 0, 0, cw, ch, clip); }};
    switch (type) {
    case CellType::Password: PasswordCellPainter(view_, request).Paint(); break;
    case CellType::CheckBox: CheckBoxCellPainter(view_, request).Paint(); break;
    case CellType::PopUp:
    case CellType::Date: ChoiceCellPainter(view_, request, type).Paint(); break;
    default: TextCellPainter(view_, request, type).Paint(); break;
    }
}

// ---- the view's operations, forwarded to its renderer ----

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
    d_->renderer_->Render_CellBG(g, x, row, column, width, height, rowHeight, colour, y, printing, pageScale, dragLook);
}
void DataViewInternals::Render_CellText(fw::Graphics& g, std::int64_t x, std::int64_t row, std::int64_t column,
                                        std::int64_t width, std::int64_t height, double scale, fw::Color background,
                                        bool dropTarget, bool groupRow, bool folder, std::int64_t y, bool printing,
                                        bool opaqueBackground, std::int64_t containerOffsetX,
                                        std::int64_t containerOffsetY, bool wrapAll, bool dragLook) {
    d_->renderer_->Render_CellText(g, x, row, column, width, height, scale, background, dropTarget, groupRow, folder, y,
                               printing, opaqueBackground, containerOffsetX, containerOffsetY, wrapAll, dragLook);
}

bool DataViewInternals::iUsesSystemColors() const { return d_->mUsesSystemColors; }
bool DataViewInternals::iUsesSystemSortIndicators() const { return d_->mUsesSystemSortIndicators; }
const std::string& DataViewInternals::SystemFont() const { return d_->mSystemFont; }

}  // namespace ZarvoDataView::Internal
