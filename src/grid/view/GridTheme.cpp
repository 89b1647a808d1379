// The grid view's theme (GridTheme.h).

#include "grid/view/GridTheme.h"

#include <QPalette>

#include "grid/view/ControlPictures.h"
#include "grid/view/GridProperties.h"
#include "platform/draw/SystemColors.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

void GridTheme::UpdateSystemColors() {
    properties_.SetSystemColors({});
    // Control images are made again in the new colours.
    pictures_.PopupArrowsImage.reset();
    pictures_.PopupCalImage.reset();
    pictures_.CHeckBoxImageValid = false;

    // Colours resolve in the view's own appearance: its host's palette.
    const QPalette palette = host_.ThemePalette();
    // Without a window the table stays empty and the rest is kept.
    if (!host_.ThemeHasWindowHandle()) return;

    const GridProperties::SystemStripeColours stripes = properties_.ReadSystem(palette);
    host_.ThemeSetBackground(fw::Color::NoColor());

    // The system font applies while the owner has chosen none.
    if (properties_.Settings().mTextFont.empty()) host_.ThemeSetTextFont(SystemFont());
    host_.ThemeSetScrollbarColours(properties_.SystemColorOr("ScrollerBorder", fw::Color::FromPacked(0x000000)),
                                   properties_.SystemColorOr("ScrollerFill", fw::Color::FromPacked(0x666666)));

    properties_.Set(&ViewSettings::miListBackgroundColorASYS, stripes.a);
    properties_.Set(&ViewSettings::miListBackgroundColorBSYS, stripes.b);

    if (host_.ThemeInWindow()) {
        host_.ThemeSetBackground(fw::Color::NoColor());
        const fw::Color grid = properties_.SystemColorOr("GridColor", host_.ThemeBorderColour());
        properties_.SetGridLinesVerticalColor(grid);
        properties_.SetGridLinesHorizontalColor(grid);
    }
}

void GridTheme::doRaiseThemechanged() {
    // A theme change raised from inside one (an owner's handler) is ignored.
    if (applying_) return;
    applying_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{applying_};
    UpdateSystemColors();
    host_.ThemeUpdateBorder();
    pictures_.CHeckBoxImageValid = false;
    pictures_.PopupArrowsImage.reset();
    host_.ThemeRaiseChanged();
    host_.ThemeRedraw();
}

std::int64_t GridTheme::SystemFontSize() {
    return ZarvoGeometry::TruncToInteger(fw::SystemFonts::SystemFontSize());
}

// The system's selected-text colour, opaque.
fw::Color GridTheme::HighlightedTextColor() const {
    const QPalette palette = host_.ThemePalette();
    const fw::Color c = fw::SystemColors::Named("selectedTextColor", palette).value_or(fw::Color());
    return fw::Color::RGB(c.Red(), c.Green(), c.Blue());
}

}  // namespace ZarvoDataView::Internal
