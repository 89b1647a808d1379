#pragma once
// The system's named colours and fonts, read from Qt's palette.
//
// The framework's components ask the system for colours by name
// ("controlBackgroundColor", "selectedContentBackgroundColor", "gridColor",
// ...) and follow its light or dark appearance. Here every name maps to a
// role of a QPalette (the application's palette unless one is given), to a
// mix of two roles, or to a fixed colour; SystemColors.cpp documents each
// mapping. Names are matched ignoring letter case.
//
// Dark mode: Qt 6.4 has no colour-scheme hint, so the appearance is read from
// the palette itself: it is dark when the lightness of its Window colour is
// below one half.
//
// Change notice: a subscription is told (on the main thread, from Qt's event
// loop) each time the application's palette changes, which is how a change of
// the desktop theme reaches the application. Listeners run inside fw::Guard.

#include <QPalette>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Color.h"

namespace fw::SystemColors {

// Whether the palette (by default the application's) is a dark one.
bool IsDarkMode();
bool IsDarkMode(const QPalette& palette);

// The colour of a system colour name, nullopt for an unknown name.
std::optional<Color> Named(std::string_view name);
std::optional<Color> Named(std::string_view name, const QPalette& palette);

// The colour of a name this table knows, in the application's palette as it
// is now; an unknown name is a fault of the caller (InvalidArgumentException).
Color Current(std::string_view name);

// The colours of a list-valued name ("alternatingContentBackgroundColors",
// "controlAlternatingRowBackgroundColors"); empty for an unknown name. A
// single-colour name gives a list of that one colour.
std::vector<Color> NamedList(std::string_view name);
std::vector<Color> NamedList(std::string_view name, const QPalette& palette);

// Every known name, single-colour and list-valued, in a fixed order.
std::vector<std::string> Names();

// Two complete palettes for a light and a dark appearance: the light one is
// the Fusion style's standard palette, the dark one its documented dark
// counterpart (SystemColors.cpp). Used by tests and by a user setting that
// forces an appearance.
QPalette LightPalette();
QPalette DarkPalette();

// A subscription to palette changes; the listener is called until the
// subscription is destroyed. Needs a running QGuiApplication.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> listener);
    ~Subscription();
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    bool Active() const { return id_ != 0; }

private:
    int id_ = 0;
};

// The contrast ratio of two colours (WCAG's, 1 to 21), each taken opaque
// over black as its alpha shows it there.
double Contrast(const QColor& a, const QColor& b);
// `palette` with a placeholder text (the colour of hints: an empty field's
// prompt, the session editor's "(blank for default)") that stands out at
// least 3:1 from its Window colour, in the active and inactive groups: one
// that stands out less (Qt's light default, half-transparent black, kept by
// a desktop theme that gives dark colours and no placeholder) becomes its
// WindowText drawn at 59 % over the Window colour. Other colours are kept.
QPalette WithLegiblePlaceholder(const QPalette& palette);
// From now on the application's palette is kept so (once now, and at each
// change of it); the application object's installation calls it.
void KeepPlaceholderLegible();

// Tells every subscriber now, as a palette change does. The application
// calls it when it switches its forced appearance without a palette change.
void NotifyChanged();

}  // namespace fw::SystemColors

namespace fw::SystemFonts {

// The family behind the framework's font names "System" and "SmallSystem"
// (and the empty name): the application's font family.
QString SystemFamily();
// The application font's size in points (13 in the tests).
double SystemFontSize();
// The small system size: 85 % of the system size, rounded (11 for 13).
double SmallSystemFontSize();

// The layouts are made for a system size of 13 points: their text sizes,
// and the heights of the rows and bars that hold the texts, keep their
// proportion to the system size. ForSystemSize gives a layout's size for the
// system size now (layoutSize x SystemFontSize() / 13: smaller with a smaller
// desktop font, larger with a larger one); GrownForSystemSize the same, but
// never less than the layout's own (rows and bars grow with a larger font
// and keep their laid-out size with a smaller one, as windows do).
double ForSystemSize(double layoutSize);
double GrownForSystemSize(double layoutSize);

// The application font's size in the drawing's units (points of a graphics,
// one pixel each at scale 1): as many as Qt's own widgets draw its text in
// on the primary screen (its logical dpi; 96 when there is none), so that a
// drawn text set at this size stands as tall as a label's.
double SystemFontPixels();

}  // namespace fw::SystemFonts
