#pragma once
// The grid view's theme: the refresh of the system's colours (read and kept
// by the view's properties, GridProperties.h) with what follows it (the
// control pictures made again, the system font, the scroll bars' and grid
// lines' colours), the theme change that runs it (ignored while one runs),
// and the system's selected-text colour and font.
//
// On this desktop the system's colours are the view's palette (its native
// host's), read through fw::SystemColors. The theme is handed the view's
// properties and control pictures and reaches the view through
// GridThemeHost. Main thread only.

#include <cstdint>
#include <string>

#include "platform/core/Color.h"

class QPalette;

namespace ZarvoDataView::Internal {

class GridProperties;
struct ControlPictures;

// What the theme asks of its view.
class GridThemeHost {
public:
    virtual ~GridThemeHost() = default;
    // The palette the view's colours resolve in (its host's; Qt's default
    // without one).
    virtual QPalette ThemePalette() const = 0;
    // Whether the view has a window handle, and whether it lies in a window.
    virtual bool ThemeHasWindowHandle() const = 0;
    virtual bool ThemeInWindow() const = 0;
    // The view's border colour (the grid lines' fall-back).
    virtual fw::Color ThemeBorderColour() const = 0;
    // The view's background colour, text font and scroll bar colours set.
    virtual void ThemeSetBackground(fw::Color colour) = 0;
    virtual void ThemeSetTextFont(const std::string& font) = 0;
    virtual void ThemeSetScrollbarColours(fw::Color border, fw::Color fill) = 0;
    // After the colours of a theme change: the border colour of an open view
    // renewed; the owner told (ThemeChanged); everything drawn again.
    virtual void ThemeUpdateBorder() = 0;
    virtual void ThemeRaiseChanged() = 0;
    virtual void ThemeRedraw() = 0;
};

class GridTheme {
public:
    GridTheme(GridThemeHost& host, GridProperties& properties, ControlPictures& pictures)
        : host_(host), properties_(properties), pictures_(pictures) {}

    // Reads the system's colours again and applies them; without a window
    // handle the table stays empty and the rest is kept.
    void UpdateSystemColors();
    // Applies the theme again and tells the owner; a call made while one
    // runs (from an owner's handler) is ignored.
    void doRaiseThemechanged();
    // Whether a theme change is being applied now.
    bool Applying() const { return applying_; }
    // The system's selected-text colour, opaque.
    fw::Color HighlightedTextColor() const;
    // The view's system font name; empty means the system font.
    const std::string& SystemFont() const { return systemFont_; }
    // The system font size in whole points; it cannot be set.
    static std::int64_t SystemFontSize();

private:
    GridThemeHost& host_;
    GridProperties& properties_;
    ControlPictures& pictures_;
    bool applying_ = false;
    std::string systemFont_;
};

}  // namespace ZarvoDataView::Internal
