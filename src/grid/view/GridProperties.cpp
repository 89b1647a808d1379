// The grid view's properties: the values in effect, the changes of the look
// and the system's colours.
//
// Refresh of the changes: the cells' pictures dropped for what the cells
// show (text font, style, colour, wrap mode, vertical alignment); everything
// made again for the list colours, the flat heading and the heading's
// background, text colour and font; a repaint from the caches for the grid
// lines and the empty rows; the heading strip's pictures made again, then a
// repaint, for the coloured heading; everything drawn again for the sort
// indicators.
//
// On this desktop the system's colours are the view's palette (the native
// host's), read through fw::SystemColors; a dark palette is a dark
// appearance. The modern colour sources are always used.

#include "grid/view/GridProperties.h"

#include <QCoreApplication>
#include <QPalette>

#include <cmath>
#include <iterator>

#include "platform/draw/SystemColors.h"
#include "support/ZarvoGeometry.h"

namespace ZarvoDataView::Internal {

namespace {

// Answers which look values the grid uses, choosing between the owner's settings and the system's
// colours. ReadSystem fills a map of colours from a palette, and the themed getters read that map
// through ThemedOr, or the owner's field when theming is off. The setters write the owner's fields
// through Change, naming the refresh each one needs. Text and list colours follow
// mUsesSystemColors while heading colours follow mUsesSystemHeaders, so the two can be themed
// apart. After a palette change ReadSystem has to run again, or the getters go on answering the
// old colours.
constexpr std::int64_t kStandardHeadingHeight = 20;

// Rejects NaN and infinity as well as zero and negative sizes; the size getters then answer the
// system font's size.
bool UsableSize(double size) { return std::isfinite(size) && size > 0; }

std::int64_t NotNegative(std::int64_t value) { return value < 0 ? 0 : value; }

// The view's colour names and the system colours they come from, in order.
struct ColourSource {
    // The getters look colours up by this key, so the spelling must match theirs exactly; a
    // mismatch raises no error and shows the getter's fallback.
    const char* key;
    const char* system;
};
// ListDisabledTextColor has no row here; ReadSystem adds that entry itself.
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

// ---- the values in effect ----

fw::Color GridProperties::ThemedOr(bool themed, const char* key, std::uint32_t fallback, fw::Color own) const {
    // Without theming the owner's colour is answered as it is, and neither the map nor the
    // fallback plays a part.
    if (!themed) return own;
    const auto it = systemColours_.find(key);
    // A name the palette did not supply has no entry, so the getter's packed fallback stands in;
    // the owner's colour is not used in that case.
    return it != systemColours_.end() ? it->second : fw::Color::FromPacked(fallback);
}

// The stored setting is left as it is and only the answer is limited: -4 gives 0, 6 gives 6.
std::int64_t GridProperties::CellPadding() const { return NotNegative(settings_.miCellPadding); }

std::int64_t GridProperties::HeaderOffset() const { return NotNegative(settings_.miHeaderOffset); }

// A hidden heading wins over any height. Otherwise -1 means the standard height and other
// negatives give 0: with a heading, -1 answers 20, -5 answers 0 and 32 answers 32.
std::int64_t GridProperties::HeadingHeight() const {
    if (!settings_.miHasHeading) return 0;
    if (settings_.miHeadingHeight == -1) return kStandardHeadingHeight;
    return NotNegative(settings_.miHeadingHeight);
}

std::string GridProperties::TextFont() const { return settings_.mTextFont.empty() ? "System" : settings_.mTextFont; }

std::string GridProperties::HeadingFont() const {
    return settings_.mHeadingFont.empty() ? "System" : settings_.mHeadingFont;
}

// Fractions are kept here, while HeadingTextSize answers a whole number.
double GridProperties::TextSize() const {
    return UsableSize(settings_.mTextSize) ? settings_.mTextSize : fw::SystemFonts::SystemFontSize();
}

std::int64_t GridProperties::HeadingTextSize() const {
    if (UsableSize(settings_.mHeadingTextSize)) return ZarvoGeometry::TruncToInteger(settings_.mHeadingTextSize);
    return ZarvoGeometry::TruncToInteger(fw::SystemFonts::SystemFontSize());
}

// The owner's text comes first. The translation is looked up at each call, so a newly installed
// translator takes effect the next time the text is asked for.
std::string GridProperties::GroupHideText() const {
    if (!settings_.miGroupHideText.empty()) return settings_.miGroupHideText;
    return QCoreApplication::translate("DataView", "Hide").toStdString();
}

std::string GridProperties::GroupShowText() const {
    if (!settings_.miGroupShowText.empty()) return settings_.miGroupShowText;
    return QCoreApplication::translate("DataView", "Show").toStdString();
}

fw::Color GridProperties::TextColor() const {
    return ThemedOr(settings_.mUsesSystemColors, "TextColor", 0x000000, settings_.miTextColor);
}

// The stripes bypass the colour map: their system values sit in SYS fields of the settings.
// ReadSystem returns the stripes but does not write those fields, so its caller has to store them.
fw::Color GridProperties::ListBackgroundColorA() const {
    return settings_.mUsesSystemColors ? settings_.miListBackgroundColorASYS : settings_.miListBackgroundColorA;
}

fw::Color GridProperties::ListBackgroundColorB() const {
    return settings_.mUsesSystemColors ? settings_.miListBackgroundColorBSYS : settings_.miListBackgroundColorB;
}

fw::Color GridProperties::ListDisabledHighlightColor() const {
    return ThemedOr(settings_.mUsesSystemColors, "ListDisabledHighlightColor", 0x999999,
                    settings_.miListDisabledHighlightColor);
}

fw::Color GridProperties::ListDisabledTextColor() const {
    return ThemedOr(settings_.mUsesSystemColors, "ListDisabledTextColor", 0x333333, settings_.miListDisabledTextColor);
}

fw::Color GridProperties::ListHighlightColor() const {
    return ThemedOr(settings_.mUsesSystemColors, "ListHighlightColor", 0x0000FF, settings_.miListHighlightColor);
}

fw::Color GridProperties::ListHighlightedTextColor() const {
    return ThemedOr(settings_.mUsesSystemColors, "ListHighlightedTextColor", 0xFFFFFF,
                    settings_.miListHighlightedTextColor);
}

fw::Color GridProperties::HeadingBGColor() const {
    return ThemedOr(settings_.mUsesSystemHeaders, "HeadingBGColor", 0xFFFFFFFF, settings_.miHeadingBGColor);
}

// Reads the same map entry as HeadingTextColor, so under system headers both texts share one
// colour; only the owner's own colours can differ.
fw::Color GridProperties::HeadingDisabledTextColor() const {
    return ThemedOr(settings_.mUsesSystemHeaders, "HeadingTextColor", 0x000000, settings_.miHeadingDisabledTextColor);
}

fw::Color GridProperties::HeadingSelectedBGColor() const {
    return ThemedOr(settings_.mUsesSystemHeaders, "HeadingSelectedBGColor", 0x000000,
                    settings_.miHeadingSelectedBGColor);
}

fw::Color GridProperties::HeadingSelectedTextColor() const {
    return ThemedOr(settings_.mUsesSystemHeaders, "HeadingSelectedTextColor", 0x000000,
                    settings_.miHeadingSelectedTextColor);
}

fw::Color GridProperties::HeadingTextColor() const {
    return ThemedOr(settings_.mUsesSystemHeaders, "HeadingTextColor", 0x000000, settings_.miHeadingTextColor);
}

// ---- changes of the look ----

void GridProperties::SetTextFont(const std::string& font) {
    Change(&ViewSettings::mTextFont, font, PropertiesRefresh::Cells);
}

void GridProperties::SetTextBold(bool on) { Change(&ViewSettings::mTextBold, on, PropertiesRefresh::Cells); }

void GridProperties::SetTextItalic(bool on) { Change(&ViewSettings::mTextItalic, on, PropertiesRefresh::Cells); }

// Sets the owner's colour only; while mUsesSystemColors is on, TextColor goes on answering the
// system's.
void GridProperties::SetTextColor(fw::Color color) {
    Change(&ViewSettings::miTextColor, color, PropertiesRefresh::Cells);
}

void GridProperties::SetTextWrapMode(std::int64_t mode) {
    Change(&ViewSettings::miTextWrapMode, mode, PropertiesRefresh::Cells);
}

void GridProperties::SetVerticalAlignment(std::int64_t alignment) {
    Change(&ViewSettings::mVerticalAlignment, alignment, PropertiesRefresh::Cells);
}

void GridProperties::SetPaintEmptyRows(bool on) {
    Change(&ViewSettings::mPaintEmptyRows, on, PropertiesRefresh::Repaint);
}

// Writes the owner's stripe, not the SYS field beside it, so the stripe in effect changes only
// when system colours are off. CopySystemColors relies on the two being separate.
void GridProperties::SetListBackgroundColorA(fw::Color color) {
    Change(&ViewSettings::miListBackgroundColorA, color, PropertiesRefresh::Rerender);
}

void GridProperties::SetListBackgroundColorB(fw::Color color) {
    Change(&ViewSettings::miListBackgroundColorB, color, PropertiesRefresh::Rerender);
}

void GridProperties::SetListDisabledHighlightColor(fw::Color color) {
    Change(&ViewSettings::miListDisabledHighlightColor, color, PropertiesRefresh::Rerender);
}

void GridProperties::SetListDisabledTextColor(fw::Color color) {
    Change(&ViewSettings::miListDisabledTextColor, color, PropertiesRefresh::Rerender);
}

void GridProperties::SetListHighlightColor(fw::Color color) {
    Change(&ViewSettings::miListHighlightColor, color, PropertiesRefresh::Rerender);
}

void GridProperties::SetListHighlightedTextColor(fw::Color color) {
    Change(&ViewSettings::miListHighlightedTextColor, color, PropertiesRefresh::Rerender);
}

void GridProperties::SetGridLinesHorizontal(std::int64_t style) {
    Change(&ViewSettings::miGridLinesHorizontal, style, PropertiesRefresh::Repaint);
}

void GridProperties::SetGridLinesHorizontalColor(fw::Color color) {
    Change(&ViewSettings::miGridLinesHorizontalColor, color, PropertiesRefresh::Repaint);
}

void GridProperties::SetGridLinesVertical(std::int64_t style) {
    Change(&ViewSettings::miGridLinesVertical, style, PropertiesRefresh::Repaint);
}

void GridProperties::SetGridLinesVerticalColor(fw::Color color) {
    Change(&ViewSettings::miGridLinesVerticalColor, color, PropertiesRefresh::Repaint);
}

void GridProperties::SetColorIzedHeader(bool on) {
    host_.PropertiesChanged(PropertiesRefresh::Heading);
    Change(&ViewSettings::mColorIzedHeader, on, PropertiesRefresh::Repaint);
}

void GridProperties::SetFlatHeader(bool on) { Change(&ViewSettings::miFlatHeader, on, PropertiesRefresh::Rerender); }

void GridProperties::SetHeadingBGColor(fw::Color color) {
    Change(&ViewSettings::miHeadingBGColor, color, PropertiesRefresh::Rerender);
}

void GridProperties::SetHeadingTextColor(fw::Color color) {
    Change(&ViewSettings::miHeadingTextColor, color, PropertiesRefresh::Rerender);
}

void GridProperties::SetHeadingFont(const std::string& font) {
    Change(&ViewSettings::mHeadingFont, font, PropertiesRefresh::Rerender);
}

void GridProperties::SetUsesSystemSortIndicators(bool on) {
    Change(&ViewSettings::mUsesSystemSortIndicators, on, PropertiesRefresh::Redraw);
}

void GridProperties::CopySystemColors() {
    // Freezes the system's present text and list colours into the owner's fields; heading colours
    // are not copied. If the owner's highlight is red and the system's blue, the getter answers
    // blue and the setter stores blue, so blue stays once system colours are off.
    const bool was = settings_.mUsesSystemColors;
    // Must come before the first getter call, or each getter would answer the owner's colour and
    // the copy would change nothing.
    settings_.mUsesSystemColors = true;
    // Each colour is read while the values in effect are the system's.
    SetListBackgroundColorA(ListBackgroundColorA());
    SetListBackgroundColorB(ListBackgroundColorB());
    SetListDisabledHighlightColor(ListDisabledHighlightColor());
    SetListDisabledTextColor(ListDisabledTextColor());
    SetListHighlightColor(ListHighlightColor());
    SetListHighlightedTextColor(ListHighlightedTextColor());
    SetTextColor(TextColor());
    // Set directly like the switch above, so the owner's choice of theming comes out unchanged and
    // only the stored colours differ.
    settings_.mUsesSystemColors = was;
}

// ---- the system's colours ----

std::vector<std::pair<std::string, fw::Color>> GridProperties::ReadSystemColors(const QPalette& palette) {
    std::vector<std::pair<std::string, fw::Color>> out;
    out.reserve(std::size(kColourSources));
    for (const auto& source : kColourSources) {
        // A name the palette cannot answer is left out, so the result may be shorter than the
        // table.
        if (auto color = fw::SystemColors::Named(source.system, palette)) out.emplace_back(source.key, *color);
    }
    return out;
}

GridProperties::SystemStripeColours GridProperties::SystemStripes(std::vector<fw::Color> list, bool dark) {
    SystemStripeColours out;
    if (dark) {
        // Keeps red, green and blue and replaces whatever transparency the colour had.
        for (auto& c : list) c = fw::Color::RGB(c.Red(), c.Green(), c.Blue(), kDarkStripeTransparency);
    }
    // One colour serves as both stripes; of three, a is the first and b the third, and the middle
    // one is found in all only. An empty list leaves a and b at their defaults.
    if (!list.empty()) {
        out.a = list.front();
        out.b = list.back();
    }
    // Moved last, because front and back must be read while the list still holds its colours.
    out.all = std::move(list);
    return out;
}

GridProperties::SystemStripeColours GridProperties::ReadSystem(const QPalette& palette) {
    SystemStripeColours stripes = SystemStripes(fw::SystemColors::NamedList("alternatingContentBackgroundColors", palette),
                                                fw::SystemColors::IsDarkMode(palette));
    systemStripes_ = stripes.all;
    // Emptied first, so a colour the new palette lacks falls back instead of lingering from the
    // previous palette.
    systemColours_ = {};
    for (auto& [key, colour] : ReadSystemColors(palette)) systemColours_[key] = colour;
    // The disabled text colour's value in effect reads this entry too.
    if (auto disabled = fw::SystemColors::Named("disabledControlTextColor", palette)) {
        systemColours_["ListDisabledTextColor"] = *disabled;
    }
    // These three have no fallback of their own, so a missing name becomes NoColor.
    auto native = [&palette](const char* name) {
        return fw::SystemColors::Named(name, palette).value_or(fw::Color::NoColor());
    };
    selectedRow_ = native("selectedContentBackgroundColor");
    selectedRowDisabled_ = native("unemphasizedSelectedTextBackgroundColor");
    controlBackground_ = native("controlBackgroundColor");
    return stripes;
}

// Takes the view's names, not the system's: ListHighlightColor can be found,
// selectedContentBackgroundColor cannot. An unknown name gives nullopt and adds no entry.
std::optional<fw::Color> GridProperties::SystemColor(const std::string& name) const {
    const auto it = systemColours_.find(name);
    if (it == systemColours_.end()) return std::nullopt;
    return it->second;
}

fw::Color GridProperties::SystemColorOr(const std::string& name, fw::Color fallback) const {
    return SystemColor(name).value_or(fallback);
}

}  // namespace ZarvoDataView::Internal
