/*
 * Draws controls with the application's QStyle into off-screen images and returns them as
 * pictures. The image functions share one path: fetch the style, settle the scale, make a Canvas,
 * fill a style option from the Look, paint inside a block, then hand the image to Finish. The
 * block matters, because its painter has to end before the image is changed and read. Options are
 * laid out in points, and the image's device pixel ratio turns them into pixels.
 */
#include "platform/draw/NativeControls.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

#include "platform/core/Errors.h"
#include "platform/draw/SystemColors.h"

namespace fw::NativeControls {

namespace {

// Widget styles need a QApplication: a plain QCoreApplication or QGuiApplication fails the cast,
// as a missing instance does, and the call throws before anything is drawn.
QStyle& Style() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        throw UnsupportedOperationException("Native control images need a QApplication");
    }
    return *QApplication::style();
}

// Scales are kept within 1/16 … 32.
double CheckedScale(const Look& look) {
    // The finiteness test has to come before std::clamp, which would pass NaN through. NaN,
    // infinity, zero and negative scales become 1, while 50 becomes 32.
    return std::isfinite(look.scale) && look.scale > 0 ? std::clamp(look.scale, 1.0 / 16, 32.0) : 1.0;
}

QPalette PaletteOf(const Look& look, bool enabled) {
    QPalette palette = look.palette ? *look.palette : QApplication::palette();
    // Lookups by role alone then read this group. Disabled wins over the active flag, so a
    // disabled control takes the same colours in active and background windows.
    palette.setCurrentColorGroup(!enabled ? QPalette::Disabled : look.active ? QPalette::Active : QPalette::Inactive);
    return palette;
}

QStyle::State BaseState(const Look& look, bool enabled) {
    QStyle::State state = QStyle::State_None;
    if (enabled) state |= QStyle::State_Enabled;
    if (look.active) state |= QStyle::State_Active;
    return state;
}

// A transparent image of the given pixel size whose painter draws in
// points at `scale`.
QImage Canvas(int pixelWidth, int pixelHeight, double scale) {
    // A size of 0 or below becomes one pixel and an oversized one is cut to the limit, so
    // Picture::FromQImage does not refuse the image's size in Finish.
    QImage image(std::clamp(pixelWidth, 1, Picture::kMaxSide), std::clamp(pixelHeight, 1, Picture::kMaxSide),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) throw OutOfMemoryException("Not enough memory for a control image");
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    return image;
}

// The finished image as a picture in device pixels at 72 × scale dpi.
PictureRef Finish(QImage image, double scale) {
    // With the ratio back at 1 the picture's sides equal its pixels, and the resolution alone
    // brings them down to points: 36 pixels at scale 2 get 144 dpi and draw 36 × 72 / 144 = 18
    // points wide. Leaving the ratio at 2 would shrink the picture twice.
    image.setDevicePixelRatio(1.0);
    PictureRef picture = Picture::FromQImage(image);
    const int dpi = std::max(1, static_cast<int>(std::lround(72.0 * scale)));
    picture->SetHorizontalResolution(dpi);
    picture->SetVerticalResolution(dpi);
    return picture;
}

QSizeF LogicalSize(const QImage& image) {
    return QSizeF(image.width() / image.devicePixelRatio(), image.height() / image.devicePixelRatio());
}

// The image's whole area in points, its sides rounded up (down with `floor`).
QRect LogicalRect(const QImage& image, bool floor = false) {
    const QSizeF size = LogicalSize(image);
    const auto side = [&](double v) { return static_cast<int>(floor ? std::floor(v) : std::ceil(v)); };
    return QRect(0, 0, side(size.width()), side(size.height()));
}

}  // namespace

double CheckBoxGrowth() { return SystemFonts::GrownForSystemSize(1.0); }

PictureRef CheckBox(int state, bool enabled, const Look& look) {
    QStyle& style = Style();
    const double scale = CheckedScale(look);
    const double grown = CheckBoxGrowth();
    const int side = std::max(1, static_cast<int>(kCheckBoxSide * grown * scale));
    QImage image = Canvas(side, side, scale);
    QStyleOptionButton option;
    option.palette = PaletteOf(look, enabled);
    option.state = BaseState(look, enabled) |
                   (state == 0 ? QStyle::State_Off : state == 1 ? QStyle::State_On : QStyle::State_NoChange);
    const int w = style.pixelMetric(QStyle::PM_IndicatorWidth, &option);
    const int h = style.pixelMetric(QStyle::PM_IndicatorHeight, &option);
    // The style's box, drawn as much larger as the desktop's font is.
    const QSizeF logical = LogicalSize(image) / grown;
    // The painter is scaled by the growth below, so this rectangle is in units before growth,
    // hence the division above. An 18 unit square and a 14 unit indicator leave an offset of 2.
    option.rect = QRect(static_cast<int>((logical.width() - w) / 2), static_cast<int>((logical.height() - h) / 2), w,
                        h);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(grown, grown);
        style.drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, nullptr);
        // Styles draw the box's outline a shade off the window's colour, which
        // a dark palette's base (the cells' background) swallows: there the
        // box gets an outline between the base and the text colour.
        if (SystemColors::IsDarkMode(option.palette)) {
            const QColor base = option.palette.color(QPalette::Base);
            const QColor text = option.palette.color(QPalette::Text);
            // 45 % base and 55 % text in whole numbers: base 30 and text 235 give (1350 + 12925) /
            // 100 = 142.
            const auto between = [](int a, int b) { return (a * 45 + b * 55) / 100; };
            painter.setPen(QPen(QColor(between(base.red(), text.red()), between(base.green(), text.green()),
                                       between(base.blue(), text.blue())),
                                1));
            painter.setBrush(Qt::NoBrush);
            // A pen one unit wide is centred on its path, so moving the path in by half a unit
            // keeps the stroke within the box.
            painter.drawRect(QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
    return Finish(std::move(image), scale);
}

PictureRef PopupArrow(const Look& look) {
    QStyle& style = Style();
    const double scale = CheckedScale(look);
    QStyleOptionComboBox combo;
    combo.palette = PaletteOf(look, true);
    combo.state = BaseState(look, true);
    combo.frame = false;
    combo.editable = false;
    const int textHeight = QFontMetrics(QApplication::font()).height();
    const QSize size = style.sizeFromContents(QStyle::CT_ComboBox, &combo, QSize(0, textHeight), nullptr);
    combo.rect = QRect(0, 0, std::max(size.width(), 60), size.height());
    QRect arrow = style.subControlRect(QStyle::CC_ComboBox, &combo, QStyle::SC_ComboBoxArrow, nullptr);
    arrow = arrow.intersected(combo.rect);
    // A style may report no arrow area, or one outside the box; a square of the combo box's height
    // then takes its place.
    if (arrow.isEmpty()) arrow = QRect(0, 0, size.height(), size.height());
    QImage image = Canvas(static_cast<int>(std::ceil(arrow.width() * scale)),
                          static_cast<int>(std::ceil(arrow.height() * scale)), scale);
    QStyleOption option;
    option.palette = combo.palette;
    option.state = combo.state;
    option.rect = QRect(QPoint(0, 0), arrow.size());
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        style.drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, nullptr);
    }
    return Finish(std::move(image), scale);
}

PictureRef DisclosureTriangle(bool open, double side, const Look& look) {
    QStyle& style = Style();
    const double scale = CheckedScale(look);
    // NaN, infinity and sides under 1 become 12 points. The cap of 1000 gives 32000 pixels at the
    // largest scale, 32, which is still within Picture::kMaxSide.
    const double points = std::isfinite(side) && side >= 1 ? std::min(side, 1000.0) : 12.0;
    const int pixels = std::max(1, static_cast<int>(points * scale));
    QImage image = Canvas(pixels, pixels, scale);
    QStyleOption option;
    option.palette = PaletteOf(look, true);
    // Styles draw the branch arrow for an item that has children, so State_Children is set in both
    // cases and State_Open chooses the direction.
    option.state = BaseState(look, true) | QStyle::State_Children | (open ? QStyle::State_Open : QStyle::State_None);
    option.rect = LogicalRect(image);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        style.drawPrimitive(QStyle::PE_IndicatorBranch, &option, &painter, nullptr);
    }
    return Finish(std::move(image), scale);
}

PictureRef ProgressBar(double value, int pixelWidth, int pixelHeight, const Look& look) {
    QStyle& style = Style();
    const double scale = CheckedScale(look);
    QImage image = Canvas(pixelWidth, pixelHeight, scale);
    QStyleOptionProgressBar option;
    option.palette = PaletteOf(look, true);
    option.state = BaseState(look, true) | QStyle::State_Horizontal;
    option.minimum = 0;
    option.maximum = 10000;
    // NaN is sorted out first, because clamping lets it through and rounding it to an integer has
    // no defined result. Otherwise 0.3337 becomes 3337 of 10000 steps.
    option.progress = std::isnan(value) ? 0 : static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 10000));
    option.textVisible = false;
    // Rounded down so the right and bottom edges fall inside the image: 101 pixels at scale 2 are
    // 50.5 points, and a bar of 51 would lose half a point of its edge.
    option.rect = LogicalRect(image, true);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        style.drawControl(QStyle::CE_ProgressBar, &option, &painter, nullptr);
    }
    return Finish(std::move(image), scale);
}

PictureRef HeaderCell(int pixelWidth, int pixelHeight, bool pressed, SortIndicator sort, bool drawBody,
                      const Look& look) {
    QStyle& style = Style();
    const double scale = CheckedScale(look);
    QImage image = Canvas(pixelWidth, pixelHeight, scale);
    QStyleOptionHeader option;
    option.palette = PaletteOf(look, true);
    option.state = BaseState(look, true) | QStyle::State_Horizontal |
                   (pressed ? QStyle::State_Sunken : QStyle::State_Raised);
    option.orientation = Qt::Horizontal;
    option.position = QStyleOptionHeader::Middle;
    option.section = 0;
    // As QHeaderView shows it: an ascending sort is the style's SortDown.
    option.sortIndicator = sort == SortIndicator::Ascending    ? QStyleOptionHeader::SortDown
                           : sort == SortIndicator::Descending ? QStyleOptionHeader::SortUp
                                                               : QStyleOptionHeader::None;
    option.rect = LogicalRect(image);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        if (drawBody) {
            // The common style's header drawing leaves an empty clip behind
            // when none was set: keep it within save and restore.
            painter.save();
            // CE_Header draws the sort arrow too, from the option's sortIndicator, so the other
            // branch handles the arrow just for cells without a body.
            style.drawControl(QStyle::CE_Header, &option, &painter, nullptr);
            painter.restore();
            if (pressed) {
                // Not every style shows a pressed section (Fusion does not):
                // a light shade over the body marks it.
                QColor shade = option.palette.color(QPalette::Shadow);
                shade.setAlphaF(0.12);
                painter.fillRect(option.rect, shade);
            }
        } else if (option.sortIndicator != QStyleOptionHeader::None) {
            // The style finds the arrow's place from the full cell, so the option is copied and
            // the copy's rectangle alone is narrowed.
            QStyleOptionHeader arrow = option;
            arrow.rect = style.subElementRect(QStyle::SE_HeaderArrow, &option, nullptr);
            style.drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &arrow, &painter, nullptr);
        }
    }
    return Finish(std::move(image), scale);
}

int TableHeaderHeight() {
    QStyle& style = Style();
    QStyleOptionHeader option;
    option.palette = QApplication::palette();
    option.state = QStyle::State_Enabled | QStyle::State_Horizontal;
    option.orientation = Qt::Horizontal;
    option.fontMetrics = QFontMetrics(QApplication::font());
    // A style can size the section from the option's text and font metrics and ignore the contents
    // size passed along, so both are filled in.
    option.text = QStringLiteral("Ag");
    const QSize size = style.sizeFromContents(QStyle::CT_HeaderSection, &option,
                                              QSize(0, option.fontMetrics.height()), nullptr);
    return std::max(1, size.height());
}

}  // namespace fw::NativeControls
