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
#include "grid/view/DataViewInternals.h"
#include "platform/core/Secret.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/SystemColors.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

fw::Color DataViewInternals::SoftenedFocusColor(fw::Color color) {
    const double value = 0.5 + std::abs((color.Value() - 0.5) * 0.7);
    return fw::Color::HSV(color.Hue(), color.Saturation(), value);
}

fw::Color DataViewInternals::FocusFrameBaseColor(bool focused) const {
    if (!focused) return iListDisabledHighlightColor();
    // A dictionary read while the view had no window is empty: the
    // highlight colour stands in.
    if (auto it = SystemColorsDict.find("FocusColor"); it != SystemColorsDict.end()) return it->second;
    return iListHighlightColor();
}

void DataViewInternals::Draw_CellRect(fw::Graphics& g, double offsetX, double offsetY, double rowShift,
                                      double scale) {
    const OptionalCell cell = FocusedCell();
    if (!cell) return;
    const QWidget* widget = NativeWidget();
    const bool focused = FocusIsChild() && widget != nullptr && widget->isActiveWindow();
    const fw::Color base = FocusFrameBaseColor(focused);
    fw::Rect r = Calculate_RectFromCell(cell->row, DisplayColumn(cell->column), false, false);
    if (FolderAnimationEndRow >= 0 && FolderAnimationEndRow <= cell->row) {
        r.Top = ZarvoGeometry::TruncToInteger(static_cast<double>(r.Top) + rowShift);
    }
    g.SetForeColor(SoftenedFocusColor(base));
    g.SetPenWidth(std::max(1.0, scale));
    if (ZarvoRaise(DrawCellRect, false, g, r, cell->row, mapColumnGet(DisplayColumn(cell->column)).value)) return;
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
    void RestoreOne() {
        if (saved_ == 0) return;
        --saved_;
        restore_(g_);
    }

private:
    fw::Graphics& g_;
    std::function<void(fw::Graphics&)> restore_;
    int saved_ = 0;
};

}  // namespace

void DataViewInternals::mFillRoundRect(fw::Graphics& g, std::int64_t x, std::int64_t y, std::int64_t width,
                                       std::int64_t height, std::int64_t arcWidth, std::int64_t arcHeight) {
    g.FillRoundRect(D(x), D(y), D(width), D(height), D(arcWidth), D(arcHeight));
}

std::vector<double> DataViewInternals::DisclosureFigure(double x, double y, double scale, double rotation) {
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

fw::Color DataViewInternals::LightenedGroupColor(fw::Color color) {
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

void DataViewInternals::Render_CellBG(fw::Graphics& g, std::int64_t x, std::int64_t row, std::int64_t column,
                                      std::int64_t width, std::int64_t height, double rowHeight, fw::Color colour,
                                      std::int64_t y, bool printing, double pageScale, bool dragLook) {
    if (width <= 0) return;
    g.SetForeColor(colour);
    const std::int64_t ownerColumn = mapColumnGet(DisplayColumn(column)).value;
    const double unitScale = printing ? pageScale : lZoom * mBackingScale;
    std::shared_ptr<fw::Graphics> clipped = g.Clip(D(x), D(y), D(width), D(height));
    clipped->SetAntiAlias(false);
    clipped->SetScaleX(unitScale);
    clipped->SetScaleY(unitScale);
    if (ZarvoRaise(CellBackgroundPaint, false, *clipped, row, ownerColumn)) return;

    if (mUsesSystemColors && !dragLook && isCellSelected(row, DisplayColumn(column))) {
        // The system's own selection look: the emphasised colour while the
        // grid has the focus of an active window, else the unemphasised one.
        const bool emphasised = FocusState() != 2 && FocusIsChild();
        QPalette palette;
        if (const QWidget* w = NativeWidget()) palette = w->palette();
        const std::optional<fw::Color> system = fw::SystemColors::Named(
            emphasised ? "selectedContentBackgroundColor" : "unemphasizedSelectedContentBackgroundColor", palette);
        g.SetForeColor(system.value_or(emphasised ? iListHighlightColor() : iListDisabledHighlightColor()));
        g.FillRect(D(x), D(y), D(width), D(height));
        return;
    }

    if (colour.Alpha() == 255) return;
    const DataSource& store = Store();
    if (store.hasCellHeights() && store.CellHasHeight(row, column) && rowHeight < D(height)) {
        g.FillRect(D(x), D(y), D(width), D(height));
    }
    g.FillRect(D(x), D(y), D(width), rowHeight * (printing ? pageScale : mBackingScale));
}

void DataViewInternals::Render_CellText(fw::Graphics& g, std::int64_t x, std::int64_t row, std::int64_t column,
                                        std::int64_t width, std::int64_t height, double scale, fw::Color background,
                                        bool dropTarget, bool groupRow, bool folder, std::int64_t y, bool printing,
                                        bool opaqueBackground, std::int64_t containerOffsetX,
                                        std::int64_t containerOffsetY, bool wrapAll, bool dragLook) {
    (void)folder;  // the callers fill it in; the hierarchy steps ask the store
    const DataSource& store = Store();
    if (row < 0 || row > store.Count() - 1) return;
    if (column < 0 || column >= store.ColumnCount()) return;
    if (height <= 0 || width <= 0) return;
    // A dragged password cell shows nothing, not even its bullets.
    if (dragLook && IsCellType(store.CellType(row, column), CellType::Password)) return;

    // ---- working state ----
    const DisplayColumn col(column);
    const std::int64_t ownerColumn = mapColumnGet(col).value;
    const double padding = D(miCellPadding);
    bool bold = iTextBold();
    bool italic = iTextItalic();
    double textSize = iTextSize() * scale;
    std::string fontName = iTextFont();
    fw::Color textColor = iTextColor();
    double leftOffset = padding * scale;
    double textWidth = D(width) - 2 * padding * scale;
    std::int64_t wrapMode = wrapAll ? 1 : get_cellWrap(row, col);
    std::string text = store.CellText(row, column);
    const auto type = static_cast<CellType>(store.CellType(row, column));
    const bool enabled = IsEnabled();
    const bool active = FocusState() != 2;
    bool keepMiddle = false;  // check box, disclosure triangle, pop-up and date arrows

    // The hierarchy column: column 0, or 1 when column 0 is heading-style.
    const bool firstIsHeading = store.Column(0)->Type == kHeadingStyleType;
    const bool hierarchyColumn = (column == 0 && !firstIsHeading) || (column == 1 && firstIsHeading);
    const bool disclosure = hierarchyColumn && store.isFolder(row);
    const bool isGroup = iRowIsGroup(row);

    ClipScope clips(g, [this](fw::Graphics& target) { ClipGraphics(target, 0, 0, 0, 0, 0, 0, false); });
    const auto finish = [&] { clips.RestoreOne(); };

    // The text colour the column sets, then the disabled colour.
    const auto columnTextColour = [&] {
        const fw::Color own = store.Column(column)->TextColor;
        if (own != fw::Color::NoColor()) textColor = own;
        if (!enabled) textColor = iListDisabledTextColor();
    };

    // The indentation, in pixels.
    std::int64_t indent = 0;

    // The disclosure triangle of a folder row (or the owner's widget), and
    // the room it takes from the text when the owner moved it.
    const auto disclosureWidget = [&] {
        keepMiddle = true;
        const std::int64_t h2 = height / 2;
        const std::int64_t defaultLeft = Trunc((padding + 5) + D(indent + x) / scale);
        const std::int64_t defaultTop = Trunc(D(h2) / scale - 5);
        std::int64_t left = defaultLeft, top = defaultTop, w = 8, h = 8;
        const bool drawn = ZarvoRaise(DisclosureWidgetPaint, false, g, row, left, top, w, h);
        if (!drawn && w > 0 && h > 0) {
            double rotation = store.RowExpanded(row) ? 1.57 : 0.0;
            if (FolderAnimationStartRow == row && FolderAnimationpercent < 1) {
                rotation = FolderAnimationExpanding ? 1.62 * FolderAnimationpercent
                                                    : (1 - FolderAnimationpercent) * 1.62;
            }
            const std::vector<double> figure =
                DisclosureFigure(D(x + indent) + (padding + 6) * scale, D(y + h2), scale, rotation);
            g.SetForeColor(textColor);
            g.FillPolygon(std::span<const double>(figure));
        }
        if (left != defaultLeft || top != defaultTop || w != 8 || h != 8) {
            // The rectangle is in grid units; the text room in pixels.
            const double moved = (D(left - defaultLeft) + D(w - 8)) * scale;
            leftOffset += moved;
            textWidth -= moved;
            DisclosureHitRects[DisclosureHitKey(row)] = fw::Rect(left, top, w, h);
        }
    };

    // ---- an embedded container draws instead of the content ----
    ContainerRef container = store.CellContainer(row, column);
    if (container && printing && !container->Printable) container.reset();
    if (container && !isGroup) {
        if (hierarchyColumn) {
            indent = Trunc(D(store.RowDepth(row)) * kIndentStep * scale);
            if (iRowIsFolder(row)) {
                columnTextColour();
                DisclosureHitRects.erase(DisclosureHitKey(row));
                disclosureWidget();
            }
            indent = Trunc(D(indent) + padding * scale + kIndentStep * scale);
        }
        double rl = D(x + indent), rt = D(y), rw = D(width - indent), rh = D(height);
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
        if (printing) {
            Render_CellContainer(g, container, row, column, Trunc(rw), Trunc(rh), Trunc(rl) - containerOffsetX,
                                 Trunc(rt) - containerOffsetY, background, printing, scale);
        } else if (!(ActiveContainerCell && ActiveContainerCell->row == row &&
                     ActiveContainerCell->column == column)) {
            Render_CellContainer(g, container, row, column, Trunc(rw), Trunc(rh), Trunc(rl), Trunc(rt), background,
                                 printing, scale);
        }
        return;
    }

    // ---- password, heading style, check box preparation ----
    if (type == CellType::Password) {
        std::string bullets = Bullets(text);
        fw::WipeSecret(text);
        text = std::move(bullets);
    }
    if (store.Column(column)->Type == kHeadingStyleType) {
        Render_HeaderCell(g, text, column, x, width, height, scale, printing, !printing, row, false);
        return;
    }
    fw::PictureRef checkBox;
    double boxWidth = 0;
    if (type == CellType::CheckBox) {
        checkBox = Render_CheckBox(store.CellState(row, column), store.CellCheckEnabled(row, column));
        if (mControlCellsUseSystemFont) {
            fontName = SystemFontName();
            textSize = fw::SystemFonts::SystemFontSize() * scale;
        }
        if (checkBox) boxWidth = D(checkBox->Width()) * scale / mBackingScale;
        keepMiddle = true;
    }
    double checkBoxOffset = D(Trunc(2 * scale));
    const bool selected = !dragLook && isCellSelected(row, col);

    // ---- text colour, cue text ----
    textColor = (active && selected && !printing && FocusIsChild()) ? iListHighlightedTextColor() : iTextColor();
    if (!enabled) textColor = iListDisabledTextColor();
    if ((type == CellType::TextField || type == CellType::PopUp || type == CellType::Password) && text.empty()) {
        text = iCellCueText(row, OwnerColumn(ownerColumn));
        textColor = WithTransparency(textColor, 150);
    }

    // ---- hierarchy column, first part ----
    fw::PictureRef rowPicture;
    double rowPictureScale = 0;
    std::int64_t triangleColumn = 0;
    if (hierarchyColumn) {
        rowPicture = AsPicture(iRowPicture(row));
        indent = Trunc(D(store.RowDepth(row)) * kIndentStep * scale);
        if (dropTarget && !isGroup) {
            g.SetForeColor(iListHighlightColor());
            g.SetTextFont(fontName);
            g.SetTextSize(textSize);
            const std::int64_t th = Trunc(g.TextHeight());
            mFillRoundRect(g, indent + x, y + Trunc(D(height) / 2 - D(th) / 2 - 2), width - indent, th + 3,
                           Trunc(D(th) * 0.7), Trunc(D(th) * 0.7));
            bold = true;
            textColor = iListHighlightedTextColor();
        }
        if (rowPicture && !isGroup && rowPicture->Height() > 0 && rowPicture->Width() > 0) {
            rowPictureScale = std::min(1.0, D(store.CellHeight(row, column)) * scale / D(rowPicture->Height()));
            if (rowPictureScale > 0) {
                textWidth -= D(rowPicture->Width()) * rowPictureScale;
                leftOffset += D(rowPicture->Width()) * rowPictureScale;
            }
        }
        if (iHierarchical()) {
            const double room = D(store.RowDepth(row) + 1) * kIndentStep * scale;
            textWidth -= room;
            leftOffset += room;
            triangleColumn = Trunc(kIndentStep * scale);
        }
    }

    // ---- the cell's picture ----
    if (fw::PictureRef picture = AsPicture(store.CellPicture(row, column));
        picture && picture->Width() > 0 && picture->Height() > 0) {
        const double pw = D(picture->Width()), ph = D(picture->Height());
        const double f =
            std::min({1.0, (D(height) - 2 * padding) / ph, (textWidth - 2 * padding) / pw});
        // A cell too low (or narrow) for its padding shows no picture.
        if (f > 0) {
            const double top = D(y) + D(std::max<std::int64_t>(0, Trunc((D(height) - 2 * padding - ph * f) / 2))) +
                               padding;
            double left = 0;
            bool draw = true;
            switch (store.ColumnAlignment(column)) {
            case 0:
            case 1:
                left = D(x) + leftOffset;
                leftOffset += pw * f;
                textWidth -= pw * f;
                break;
            case 2: left = D(x + Trunc(textWidth / 2 - pw * f / 2 + leftOffset)); break;
            case 3:
                left = D(x + Trunc(D(width) - padding - pw * f));
                textWidth -= pw * f;
                break;
            default: draw = false; break;
            }
            if (draw) g.DrawPicture(picture, left, top, pw * f, ph * f, 0, 0, pw, ph);
        }
    }

    // ---- drawing from here on stays in the cell's column band ----
    if (!printing) {
        ClipGraphics(g, x, y, 0, 0, width, Trunc(g.Height()), true);
        clips.Saved();
    }

    if (type == CellType::TextArea) {
        const double value = store.CellValue(row, column, fw::Variant(0)).AsDouble();
        const std::int64_t bw = std::max<std::int64_t>(1, Trunc(textWidth / scale * mBackingScale));
        const std::int64_t bh = std::max<std::int64_t>(1, Trunc(D(height) / scale * mBackingScale));
        if (fw::PictureRef bar = Render_ProgressBar(value, bw, bh)) {
            g.DrawPicture(bar, D(x) + leftOffset, D(y), textWidth, D(height), 0, 0, D(bar->Width()),
                          D(bar->Height()));
        }
    }

    g.SetTextSize(textSize);
    g.SetTextFont(fontName);
    g.SetBold(iTextBold());
    g.SetItalic(iTextItalic());

    // A group row draws its first column across the row.
    if (groupRow && column > 0) return finish();

    columnTextColour();

    // ---- hierarchy column, second part ----
    if (hierarchyColumn) {
        DisclosureHitRects.erase(DisclosureHitKey(row));
        if (groupRow) {
            // The group heading: bold, lightened (or the drop target's pill),
            // with the show/hide link and the group's container under the
            // mouse.
            bold = true;
            g.SetTextFont(fontName);
            g.SetTextSize(textSize);
            g.SetBold(true);
            if (dropTarget) {
                g.SetForeColor(iListHighlightColor());
                const std::int64_t th = Trunc(g.TextHeight());
                const double sw = g.StringWidth(text);
                mFillRoundRect(g, Trunc(D(x) + leftOffset), y + 2, Trunc(sw + 6), height - 3, Trunc(D(th) / 2),
                               Trunc(D(th) / 2));
                textColor = iListHighlightedTextColor();
            } else {
                textColor = LightenedGroupColor(textColor);
            }
            g.SetForeColor(textColor);
            const bool hovered = LastMousingCell && LastMousingCell->row == row;
            if (hovered) {
                if (store.GroupSuppressShowHideText(row)) {
                    GroupHideShowWidth = 0;
                } else {
                    g.SetTextSize(textSize);
                    const std::string link = iRowExpanded(row) ? iGroupHideText() : iGroupShowText();
                    const std::int64_t linkWidth = Trunc(g.StringWidth(link + " "));
                    textWidth -= D(linkWidth);
                    GroupHideShowWidth = Trunc(D(linkWidth) / mBackingScale);
                    GroupHideShowLeft = Trunc(textWidth / mBackingScale);
                    DrawCellString(g, CellStringCall{link, D(x) + textWidth, D(y), D(linkWidth), D(height + 2),
                                                     store.ColumnAlignment(column), 2, fontName, bold, italic,
                                                     textSize, textColor, printing, 0, opaqueBackground, 0, true});
                }
                if (ContainerRef groupContainer = store.CellContainer(row, 0)) {
                    textWidth -= D(groupContainer->Width());
                    Render_CellContainer(g, groupContainer, row, column, groupContainer->Width(), height,
                                         Trunc(D(x) + textWidth), y - containerOffsetY, background, printing, scale);
                }
            }
            std::shared_ptr<fw::Graphics> clipped = g.Clip(D(x), D(y), D(width), D(height));
            clipped->SetAntiAlias(true);
            clipped->SetTextFont(fontName);
            clipped->SetTextSize(textSize);
            clipped->SetBold(bold);
            clipped->SetItalic(italic);
            clipped->SetForeColor(textColor);
            if (ZarvoRaise(CellTextPaint, false, *clipped, row, ownerColumn, Trunc(3 + leftOffset), height - 4,
                           Trunc(textWidth))) {
                return finish();
            }
            DrawCellString(g, CellStringCall{text, D(x) + leftOffset + 3, D(y), textWidth, D(height + 2),
                                             store.ColumnAlignment(column), 2, clipped->TextFont(), clipped->Bold(),
                                             clipped->Italic(), clipped->TextSize(), clipped->ForeColor(), printing,
                                             0, opaqueBackground, 0, true});
            return finish();
        }
        if (disclosure) disclosureWidget();
    }

    if (type == CellType::TextArea) return finish();

    if (rowPicture && rowPictureScale > 0) {
        const double pw = D(rowPicture->Width()) * rowPictureScale;
        const double ph = D(rowPicture->Height()) * rowPictureScale;
        g.DrawPicture(rowPicture, D(indent + triangleColumn + x) + padding * scale, (D(height) - ph) / 2 + D(y), pw,
                      ph, 0, 0, D(rowPicture->Width()), D(rowPicture->Height()));
    }

    // ---- pop-up and date arrows (not on paper) ----
    if ((type == CellType::PopUp || type == CellType::Date) && !printing) {
        wrapMode = 0;
        keepMiddle = true;
        if (mControlCellsUseSystemFont) {
            fontName = SystemFontName();
            textSize = fw::SystemFonts::SystemFontSize() * scale;
        }
        const std::int64_t aw = std::max<std::int64_t>(1, Trunc(textWidth));
        const std::int64_t ah = std::max<std::int64_t>(1, height);
        if (fw::PictureRef arrows = type == CellType::Date ? Render_PopupCalendar(aw, ah) : Render_PopupMenu(aw, ah)) {
            const double pw = D(arrows->Width()) * mZoom, ph = D(arrows->Height()) * mZoom;
            g.DrawPicture(arrows, D(x + width) - pw - padding, (D(height) - ph) / 2 + D(y), pw, ph, 0, 0,
                          D(arrows->Width()), D(arrows->Height()));
        }
        if (!selected) {
            textColor = iTextColor();
            if (!enabled) textColor = iListDisabledTextColor();
            g.SetForeColor(textColor);
        }
        textWidth -= (type == CellType::PopUp ? 15 : 30) * scale;
    }

    // ---- text settings ----
    if (IsSystemFontName(g.TextFont())) fontName = SystemFontName();
    g.SetAntiAlias(true);
    g.SetForeColor(textColor);
    g.SetTextFont(fontName);
    g.SetItalic(italic);
    g.SetBold(bold);
    g.SetTextSize(textSize / scale);
    std::int64_t alignment = store.ColumnAlignment(column);
    const fw::DictionaryRef format = store.HasCellFormats() ? store.CellFormat(row, column) : nullptr;
    if (format && format->HasKey("Alignment")) alignment = format->Value("Alignment").AsInt64();

    // ---- check box layout, hit rectangle and drawing ----
    if (type == CellType::CheckBox) {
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
        CheckBoxHitRects[CheckBoxHitKey(row, DisplayColumn(column))] =
            fw::Rect(Trunc(checkBoxOffset / scale), Trunc(((D(height) - bw) / 2) / scale), Trunc(bw / scale),
                     Trunc(bw / scale));
        if (checkBox) {
            g.DrawPicture(checkBox, D(x) + checkBoxOffset, (D(height) - bw) / 2 + D(y), bw, bw, 0, 0,
                          D(checkBox->Width()), D(checkBox->Height()));
        }
    }

    const std::int64_t alignmentOffset = store.ColumnAlignmentOffset(column);
    leftOffset += D(alignmentOffset);

    // ---- the owner's text painting ----
    std::shared_ptr<fw::Graphics> clipped = g.Clip(D(x), D(y), D(width + 1), D(height + 1));
    clipped->SetScaleX(scale);
    clipped->SetScaleY(scale);
    if (CellTextPaint) {
        const std::int64_t textX = Trunc(leftOffset / scale);
        const std::int64_t t = Trunc(D(height) / scale - clipped->TextHeight()) / 2;
        const std::int64_t baseline = Trunc(D(t) + clipped->TextAscent());
        if (CellTextPaint(*clipped, row, ownerColumn, textX, baseline, Trunc(textWidth / scale))) return finish();
    }
    clipped->SetTextUnit(fw::TextUnit::Point);
    textColor = clipped->ForeColor();
    textSize = clipped->TextSize() * scale;
    fontName = clipped->TextFont();
    bold = clipped->Bold();
    italic = clipped->Italic();
    g.SetCharacterSpacing(clipped->CharacterSpacing());
    const std::int64_t valign = keepMiddle ? 0 : EffectiveCellValign(row, col);

    // The cell being edited shows its decorations but no text.
    if (const OptionalCell edited = editingCell(); edited && edited->row == row && edited->column == column) {
        return finish();
    }

    // ---- the text, clipped to its own box ----
    if (!printing) {
        ClipGraphics(g, Trunc(D(x) + leftOffset - D(alignmentOffset)), y, 0, 0, Trunc(textWidth), height, true);
        clips.Saved();
    }
    CellStringCall call{text,        D(Trunc(D(x) + leftOffset)), D(y),      D(Trunc(textWidth)), D(height),
                        alignment,   valign,                      fontName,  bold,                italic,
                        textSize,    textColor,                   printing,  wrapMode,            opaqueBackground,
                        miCellPadding, false};
    if (format) {
        if (format->HasKey("Font")) call.font = format->Value("Font").ToString();
        if (format->HasKey("Bold")) call.bold = format->Value("Bold").AsBoolean();
        if (format->HasKey("Italic")) call.italic = format->Value("Italic").AsBoolean();
        if (format->HasKey("TextSize")) call.size = format->Value("TextSize").AsDouble() * scale;
        if (format->HasKey("TextColor")) call.colour = format->Value("TextColor").AsColor();
    }
    DrawCellString(g, call);
    // The text's clip, then the cell's: the scope restores what is left.
}
}  // namespace ZarvoDataView::Internal
