// The system's colours as the grid names them: the table a refresh reads,
// the system stripe colours, copying the system list colours into the
// view's own settings, and the selected-text colour.

#include <QPalette>

#include "canvas/CanvasWidgetHost.h"
#include "grid/view/DataViewInternals.h"
#include "platform/draw/SystemColors.h"

namespace ZarvoDataView::Internal {

namespace {

// The view's colour names and the system colours they come from, in order.
struct ColourSource {
    const char* key;
    const char* system;
};
constexpr ColourSource kColourSources[] = {
    {"HeadingTextColor", "headerTextColor"},
    {"FocusColor", "keyboardFocusIndicatorColor"},
    {"TextColor", "controlTextColor"},
    {"ListHighlightColor", "selectedContentBackgroundColor"},
    {"ListHighlightedTextColor", "alternateSelectedControlTextColor"},
    {"ListDisabledHighlightColor", "unemphasizedSelectedContentBackgroundColor"},
    {"HeadingSelectedBGColor", "selectedControlColor"},
    {"HeadingSelectedTextColor", "headerTextColor"},
    {"popupMenuColor", "controlTextColor"},
    {"ScrollerBorder", "controlLightHighlightColor"},
    {"ScrollerFill", "controlDarkShadowColor"},
    {"LightBezel", "controlLightHighlightColor"},
    {"DarkBezel", "controlShadowColor"},
    {"BackColor", "controlBackgroundColor"},
    {"GridColor", "gridColor"},
    {"HeadingBGColor", "headerColor"},
};

// Transparency of a system stripe colour in a dark appearance.
constexpr int kDarkStripeTransparency = 240;

}  // namespace

std::vector<std::pair<std::string, fw::Color>> DataViewInternals::ReadSystemColors(const QPalette& palette) {
    std::vector<std::pair<std::string, fw::Color>> out;
    out.reserve(std::size(kColourSources));
    for (const auto& source : kColourSources) {
        if (auto color = fw::SystemColors::Named(source.system, palette)) out.emplace_back(source.key, *color);
    }
    return out;
}

DataViewInternals::SystemStripeColours DataViewInternals::SystemStripes(std::vector<fw::Color> list, bool dark) {
    SystemStripeColours out;
    if (dark) {
        for (auto& c : list) c = fw::Color::RGB(c.Red(), c.Green(), c.Blue(), kDarkStripeTransparency);
    }
    if (!list.empty()) {
        out.a = list.front();
        out.b = list.back();
    }
    out.all = std::move(list);
    return out;
}

void DataViewInternals::iCopySystemColors() {
    const bool was = mUsesSystemColors;
    mUsesSystemColors = true;
    // Each colour is read while the getters answer the system's.
    setiListBackgroundColorA(iListBackgroundColorA());
    setiListBackgroundColorB(iListBackgroundColorB());
    setiListDisabledHighlightColor(iListDisabledHighlightColor());
    setiListDisabledTextColor(iListDisabledTextColor());
    setiListHighlightColor(iListHighlightColor());
    setiListHighlightedTextColor(iListHighlightedTextColor());
    setiTextColor(iTextColor());
    mUsesSystemColors = was;
}

fw::Color DataViewInternals::HighlightedTextColor() const {
    const QPalette palette = NativeHost() ? NativeHost()->Palette() : QPalette();
    const fw::Color c = fw::SystemColors::Named("selectedTextColor", palette).value_or(fw::Color());
    return fw::Color::RGB(c.Red(), c.Green(), c.Blue());
}

}  // namespace ZarvoDataView::Internal
