// The system's colours as the grid names them: the table a refresh reads,
// the system stripe colours, the refresh itself and the theme change that
// runs it, the native-look switches and the system font, copying the system
// list colours into the view's own settings, and the selected-text colour.
//
// On this desktop the system's colours are the view's palette (the native
// host's), read through fw::SystemColors; a dark palette is a dark
// appearance. The modern colour sources are always used.

#include <QPalette>

#include "canvas/CanvasWidgetHost.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "platform/draw/SystemColors.h"
#include "support/ZarvoGeometry.h"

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

fw::Color Entry(const std::unordered_map<std::string, fw::Color>& dict, const char* key, fw::Color fallback) {
    const auto it = dict.find(key);
    return it == dict.end() ? fallback : it->second;
}

}  // namespace

// The system's colours by the view's own names, in the order a refresh
// fills them (16 entries; a name the system does not know is left out).
std::vector<std::pair<std::string, fw::Color>> DataViewInternalsPrivate::ReadSystemColors(const QPalette& palette) {
    std::vector<std::pair<std::string, fw::Color>> out;
    out.reserve(std::size(kColourSources));
    for (const auto& source : kColourSources) {
        if (auto color = fw::SystemColors::Named(source.system, palette)) out.emplace_back(source.key, *color);
    }
    return out;
}

// The two system stripe colours from the system's alternating row
// colours: the first and the last (both the one colour when there is
// one, both -1 when none). In a dark appearance every colour of `list`
// gets transparency 240 (a faint stripe over the dark background).
DataViewInternalsPrivate::SystemStripeColours DataViewInternalsPrivate::SystemStripes(std::vector<fw::Color> list, bool dark) {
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

void DataViewInternalsPrivate::UpdateSystemColors() {
    SystemColorsDict = {};
    // Control images are made again in the new colours.
    pictures.PopupArrowsImage.reset();
    pictures.PopupCalImage.reset();
    pictures.CHeckBoxImageValid = false;

    // Colours resolve in the view's own appearance: its host's palette.
    const QPalette palette = q->NativeHost() ? q->NativeHost()->Palette() : QPalette();
    // Without a window the dictionary stays empty and the rest is kept.
    if (q->TrueWindowOrNilHandle() == 0) return;

    const SystemStripeColours stripes = DataViewInternalsPrivate::SystemStripes(
        fw::SystemColors::NamedList("alternatingContentBackgroundColors", palette),
        fw::SystemColors::IsDarkMode(palette));
    SystemAlternatingRowsColors = stripes.all;

    for (auto& [key, colour] : DataViewInternalsPrivate::ReadSystemColors(palette)) SystemColorsDict[key] = colour;
    // The disabled text colour getter reads this entry too.
    if (auto disabled = fw::SystemColors::Named("disabledControlTextColor", palette)) {
        SystemColorsDict["ListDisabledTextColor"] = *disabled;
    }
    auto native = [&palette](const char* name) {
        return fw::SystemColors::Named(name, palette).value_or(fw::Color::NoColor());
    };
    MojaveSelectedRowColor = native("selectedContentBackgroundColor");
    MojaveSelectedRowColorDisabled = native("unemphasizedSelectedTextBackgroundColor");
    mojaveControlBackgroundColor = native("controlBackgroundColor");
    q->setBackgroundColor(fw::Color::NoColor());

    // The system font applies while the owner has chosen none.
    if (settings.mTextFont.empty()) q->setiTextFont(SystemFont());
    q->setScrollbarBorderColor(Entry(SystemColorsDict, "ScrollerBorder", fw::Color::FromPacked(0x000000)));
    q->setScrollbarColor(Entry(SystemColorsDict, "ScrollerFill", fw::Color::FromPacked(0x666666)));

    settings.miListBackgroundColorASYS = stripes.a;
    settings.miListBackgroundColorBSYS = stripes.b;

    if (q->Window() && q->TrueWindow()) {
        q->setBackgroundColor(fw::Color::NoColor());
        const fw::Color grid = Entry(SystemColorsDict, "GridColor", q->BorderColor);
        setiGridLinesVerticalColor(grid);
        setiGridLinesHorizontalColor(grid);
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
    const bool changed = on != d_->settings.mUsesSystemColors;
    d_->settings.mUsesSystemColors = on;
    setiUsesAlternatingRowColors(true);
    if (changed) d_->doRaiseThemechanged();
}

void DataViewInternalsPrivate::setiUsesSystemSortIndicators(bool on) {
    settings.mUsesSystemSortIndicators = on;
    iRedraw();
}

std::int64_t DataViewInternalsPrivate::SystemFontSize() {
    return ZarvoGeometry::TruncToInteger(fw::SystemFonts::SystemFontSize());
}

// Stores the system's list colours (both stripes, the unfocused
// highlight, the disabled text, the highlight, the highlighted text and
// the text colour) as the view's own colours; the system-colours switch
// keeps its state. Heading colours are not copied.
void DataViewInternalsPrivate::iCopySystemColors() {
    const bool was = settings.mUsesSystemColors;
    settings.mUsesSystemColors = true;
    // Each colour is read while the getters answer the system's.
    setiListBackgroundColorA(q->iListBackgroundColorA());
    setiListBackgroundColorB(iListBackgroundColorB());
    setiListDisabledHighlightColor(q->iListDisabledHighlightColor());
    setiListDisabledTextColor(q->iListDisabledTextColor());
    q->setiListHighlightColor(q->iListHighlightColor());
    setiListHighlightedTextColor(q->iListHighlightedTextColor());
    q->setiTextColor(q->iTextColor());
    settings.mUsesSystemColors = was;
}

// The system's selected-text colour, opaque.
fw::Color DataViewInternalsPrivate::HighlightedTextColor() const {
    const QPalette palette = q->NativeHost() ? q->NativeHost()->Palette() : QPalette();
    const fw::Color c = fw::SystemColors::Named("selectedTextColor", palette).value_or(fw::Color());
    return fw::Color::RGB(c.Red(), c.Green(), c.Blue());
}

}  // namespace ZarvoDataView::Internal
