#pragma once
// The grid view's properties: the settings record it holds (ViewSettings.h,
// the switches, lengths, fonts and colours the owner sets), the values in
// effect that the painting and the layout read (the system's colours while
// the system switches are on, the defaults of empty or 0 fields, lengths
// that must not be negative at 0 or more), the changes of the look that
// refresh what they show, and the system's colours as the view read them
// at its last refresh (the named table, the stripe colours and the
// selection fills).
//
// The view holds one (d_->properties_) and hands it its host: a change asks
// the view for the refresh it needs (GridPropertiesHost::PropertiesChanged);
// the view's own files refresh after the settings they store with Set.
//
// Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "grid/view/ViewSettings.h"
#include "platform/core/Color.h"

class QPalette;

namespace ZarvoDataView::Internal {

// What a change of the properties asks the view to refresh.
enum class PropertiesRefresh {
    // The cells' pictures are dropped (InvalidateAllCells).
    Cells,
    // Everything is made again (iRerender).
    Rerender,
    // A repaint from the caches (the canvas's Invalidate).
    Repaint,
    // Everything is drawn again (iRedraw).
    Redraw,
    // The heading strip's pictures are made again (its RenewCache).
    Heading,
};

class GridPropertiesHost {
public:
    virtual void PropertiesChanged(PropertiesRefresh refresh) = 0;

protected:
    ~GridPropertiesHost() = default;
};

class GridProperties {
public:
    // The system's two stripe colours (the first and the last of its
    // alternating row colours) and all of them, as SystemStripes makes them.
    struct SystemStripeColours {
        fw::Color a = fw::Color::NoColor();
        fw::Color b = fw::Color::NoColor();
        std::vector<fw::Color> all;
    };
    using ColourTable = std::unordered_map<std::string, fw::Color>;

    explicit GridProperties(GridPropertiesHost& host) : host_(host) {}
    GridProperties(const GridProperties&) = delete;
    GridProperties& operator=(const GridProperties&) = delete;

    // ---- the settings as stored ----
    const ViewSettings& Settings() const { return settings_; }
    // Stores one setting as given; nothing is refreshed (the caller
    // refreshes what the change needs).
    template <class T, class V>
    void Set(T ViewSettings::*field, V&& value) {
        settings_.*field = std::forward<V>(value);
    }

    // ---- the values in effect ----
    std::int64_t CellPadding() const;
    std::int64_t HeaderOffset() const;
    // 0 without a heading; -1 stored is the standard height.
    std::int64_t HeadingHeight() const;
    // "System" for no font chosen.
    std::string TextFont() const;
    std::string HeadingFont() const;
    // The system size for a size that is not a positive finite number.
    double TextSize() const;
    std::int64_t HeadingTextSize() const;
    // The stored text, else the translated "Hide" / "Show" (context DataView).
    std::string GroupHideText() const;
    std::string GroupShowText() const;
    // The list colours: the system's while the system colours are in use,
    // else the view's own.
    fw::Color TextColor() const;
    fw::Color ListBackgroundColorA() const;
    fw::Color ListBackgroundColorB() const;
    fw::Color ListDisabledHighlightColor() const;
    fw::Color ListDisabledTextColor() const;
    fw::Color ListHighlightColor() const;
    fw::Color ListHighlightedTextColor() const;
    // The heading colours: the system's while the system headers are in use.
    fw::Color HeadingBGColor() const;
    fw::Color HeadingDisabledTextColor() const;
    fw::Color HeadingSelectedBGColor() const;
    fw::Color HeadingSelectedTextColor() const;
    fw::Color HeadingTextColor() const;

    // ---- changes of the look, each refreshing what it shows ----
    void SetTextFont(const std::string& font);
    void SetTextBold(bool on);
    void SetTextItalic(bool on);
    void SetTextColor(fw::Color color);
    void SetTextWrapMode(std::int64_t mode);
    void SetVerticalAlignment(std::int64_t alignment);
    void SetPaintEmptyRows(bool on);
    void SetListBackgroundColorA(fw::Color color);
    void SetListBackgroundColorB(fw::Color color);
    void SetListDisabledHighlightColor(fw::Color color);
    void SetListDisabledTextColor(fw::Color color);
    void SetListHighlightColor(fw::Color color);
    void SetListHighlightedTextColor(fw::Color color);
    void SetGridLinesHorizontal(std::int64_t style);
    void SetGridLinesHorizontalColor(fw::Color color);
    void SetGridLinesVertical(std::int64_t style);
    void SetGridLinesVerticalColor(fw::Color color);
    void SetColorIzedHeader(bool on);
    void SetFlatHeader(bool on);
    void SetHeadingBGColor(fw::Color color);
    void SetHeadingTextColor(fw::Color color);
    void SetHeadingFont(const std::string& font);
    void SetUsesSystemSortIndicators(bool on);
    // Stores the system's list colours (both stripes, the unfocused
    // highlight, the disabled text, the highlight, the highlighted text and
    // the text colour) as the view's own; the system-colours switch keeps
    // its state. Heading colours are not copied.
    void CopySystemColors();

    // ---- the system's colours ----
    // The system's colours of `palette` by the view's own names, in the
    // order a refresh fills them (16 entries; a name the system does not
    // know is left out).
    static std::vector<std::pair<std::string, fw::Color>> ReadSystemColors(const QPalette& palette);
    // The two stripe colours from the system's alternating row colours: the
    // first and the last (both the one colour when there is one, none when
    // none). In a dark appearance every colour gets transparency 240.
    static SystemStripeColours SystemStripes(std::vector<fw::Color> list, bool dark);
    // Reads the system's colours of `palette` (the table with the disabled
    // text colour, the stripes, the selection fills and the control
    // background) in place of those read before; the stripes it read.
    SystemStripeColours ReadSystem(const QPalette& palette);
    // The table of the last read (empty while the view has no window), an
    // entry of it, and the table replaced.
    const ColourTable& SystemColors() const { return systemColours_; }
    std::optional<fw::Color> SystemColor(const std::string& name) const;
    fw::Color SystemColorOr(const std::string& name, fw::Color fallback) const;
    void SetSystemColors(ColourTable table) { systemColours_ = std::move(table); }
    void SetSystemColor(const std::string& name, fw::Color color) { systemColours_[name] = color; }
    // The system's alternating row colours at the last read, in order, and
    // its emphasized and unemphasized selection fills and control background.
    const std::vector<fw::Color>& SystemAlternatingRowsColors() const { return systemStripes_; }
    fw::Color SystemSelectedRowColor() const { return selectedRow_; }
    fw::Color SystemSelectedRowColorDisabled() const { return selectedRowDisabled_; }
    fw::Color SystemControlBackgroundColor() const { return controlBackground_; }

private:
    // Stores `value` in `field`, then asks for `refresh`.
    template <class T, class V>
    void Change(T ViewSettings::*field, V&& value, PropertiesRefresh refresh) {
        settings_.*field = std::forward<V>(value);
        host_.PropertiesChanged(refresh);
    }
    // A themed colour: while `themed`, the system's colour under `key` (or
    // `fallback` when the system has none); otherwise the view's own.
    fw::Color ThemedOr(bool themed, const char* key, std::uint32_t fallback, fw::Color own) const;

    GridPropertiesHost& host_;
    ViewSettings settings_;
    ColourTable systemColours_;
    std::vector<fw::Color> systemStripes_;
    fw::Color selectedRow_ = fw::Color::NoColor();
    fw::Color selectedRowDisabled_ = fw::Color::NoColor();
    fw::Color controlBackground_ = fw::Color::NoColor();
};

}  // namespace ZarvoDataView::Internal
