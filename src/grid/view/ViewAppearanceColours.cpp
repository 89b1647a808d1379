// The view's side of its theme (GridTheme.h): the system-colours switch, and
// the view's answers to the theme (GridThemeHost, by the adapter of
// ViewHosts.h).

#include <QPalette>

#include "canvas/CanvasWidgetHost.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridTheme.h"
#include "grid/view/ViewHosts.h"

namespace ZarvoDataView::Internal {

// List colours from the system. Setting switches alternating row colours
// on; a change of value re-applies the theme.
void DataViewInternals::setiUsesSystemColors(bool on) {
    const bool changed = on != d_->properties_.Settings().mUsesSystemColors;
    d_->properties_.Set(&ViewSettings::mUsesSystemColors, on);
    setiUsesAlternatingRowColors(true);
    if (changed) d_->theme_->doRaiseThemechanged();
}

// ---- GridThemeHost ----

QPalette DataViewInternals::Hosts::ThemePalette() const {
    return view.NativeHost() ? view.NativeHost()->Palette() : QPalette();
}

bool DataViewInternals::Hosts::ThemeHasWindowHandle() const { return view.TrueWindowOrNilHandle() != 0; }

bool DataViewInternals::Hosts::ThemeInWindow() const { return view.Window() && view.TrueWindow(); }

fw::Color DataViewInternals::Hosts::ThemeBorderColour() const { return view.BorderColor; }

void DataViewInternals::Hosts::ThemeSetBackground(fw::Color colour) { view.setBackgroundColor(colour); }

void DataViewInternals::Hosts::ThemeSetTextFont(const std::string& font) { view.setiTextFont(font); }

void DataViewInternals::Hosts::ThemeSetScrollbarColours(fw::Color border, fw::Color fill) {
    view.setScrollbarBorderColor(border);
    view.setScrollbarColor(fill);
}

void DataViewInternals::Hosts::ThemeUpdateBorder() {
    if (view.isOpen) view.UpdateBorderColor();
}

void DataViewInternals::Hosts::ThemeRaiseChanged() { ZarvoRaise(view.ThemeChanged); }

void DataViewInternals::Hosts::ThemeRedraw() { view.d_->iRedraw(); }

}  // namespace ZarvoDataView::Internal
