// The refresh of the system's colours and the theme change that runs it,
// the system-colours switch and the system font, and the selected-text
// colour. The colours themselves are read and kept by the view's
// properties (GridProperties.h).
//
// On this desktop the system's colours are the view's palette (the native
// host's), read through fw::SystemColors.

#include <QPalette>

#include "canvas/CanvasWidgetHost.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "platform/draw/SystemColors.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

void DataViewInternalsPrivate::UpdateSystemColors() {
    properties_.SetSystemColors({});
    // Control images are made again in the new colours.
    pictures.PopupArrowsImage.reset();
    pictures.PopupCalImage.reset();
    pictures.CHeckBoxImageValid = false;

    // Colours resolve in the view's own appearance: its host's palette.
    const QPalette palette = q->NativeHost() ? q->NativeHost()->Palette() : QPalette();
    // Without a window the table stays empty and the rest is kept.
    if (q->TrueWindowOrNilHandle() == 0) return;

    const GridProperties::SystemStripeColours stripes = properties_.ReadSystem(palette);
    q->setBackgroundColor(fw::Color::NoColor());

    // The system font applies while the owner has chosen none.
    if (properties_.Settings().mTextFont.empty()) q->setiTextFont(SystemFont());
    q->setScrollbarBorderColor(properties_.SystemColorOr("ScrollerBorder", fw::Color::FromPacked(0x000000)));
    q->setScrollbarColor(properties_.SystemColorOr("ScrollerFill", fw::Color::FromPacked(0x666666)));

    properties_.Set(&ViewSettings::miListBackgroundColorASYS, stripes.a);
    properties_.Set(&ViewSettings::miListBackgroundColorBSYS, stripes.b);

    if (q->Window() && q->TrueWindow()) {
        q->setBackgroundColor(fw::Color::NoColor());
        const fw::Color grid = properties_.SystemColorOr("GridColor", q->BorderColor);
        properties_.SetGridLinesVerticalColor(grid);
        properties_.SetGridLinesHorizontalColor(grid);
    }
}

void DataViewInternalsPrivate::doRaiseThemechanged() {
    // A theme change raised from inside one (an owner's handler) is ignored.
    if (inThemeChanged) return;
    inThemeChanged = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{inThemeChanged};
    UpdateSystemColors();
    if (q->isOpen) q->UpdateBorderColor();
    pictures.CHeckBoxImageValid = false;
    pictures.PopupArrowsImage.reset();
    ZarvoRaise(q->ThemeChanged);
    iRedraw();
}

// List colours from the system. Setting switches alternating row colours
// on; a change of value re-applies the theme.
void DataViewInternals::setiUsesSystemColors(bool on) {
    const bool changed = on != d_->properties_.Settings().mUsesSystemColors;
    d_->properties_.Set(&ViewSettings::mUsesSystemColors, on);
    setiUsesAlternatingRowColors(true);
    if (changed) d_->doRaiseThemechanged();
}

std::int64_t DataViewInternalsPrivate::SystemFontSize() {
    return ZarvoGeometry::TruncToInteger(fw::SystemFonts::SystemFontSize());
}

// The system's selected-text colour, opaque.
fw::Color DataViewInternalsPrivate::HighlightedTextColor() const {
    const QPalette palette = q->NativeHost() ? q->NativeHost()->Palette() : QPalette();
    const fw::Color c = fw::SystemColors::Named("selectedTextColor", palette).value_or(fw::Color());
    return fw::Color::RGB(c.Red(), c.Green(), c.Blue());
}

}  // namespace ZarvoDataView::Internal
