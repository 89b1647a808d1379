/*
 * Turns colour names into colours by looking them up in a fixed table and resolving the entry
 * against a palette, the application's unless one is given. One event filter on the application
 * object catches palette changes, repairs the placeholder colour if that was asked for, and then
 * calls the subscribed listeners. The listener map, the id counter and the placeholder flag are
 * plain globals without locks, so calls belong on the application's main thread. The font
 * functions at the end relate layout sizes to the desktop font, with 13 points as the reference.
 */
#include "platform/draw/SystemColors.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "platform/core/Errors.h"
#include "platform/core/Text.h"

namespace fw::SystemColors {

namespace {

// How a name becomes a colour: a palette role (in the Active group unless
// another group is named), a mix of two roles, or a fixed colour.
//
//   name                                         source
//   controlBackgroundColor, textBackgroundColor  Base
//   windowBackgroundColor                        Window
//   controlColor, headerColor                    Button
//   controlTextColor, textColor, selectedTextColor   Text
//   labelColor, windowFrameTextColor             WindowText
//   headerTextColor                              ButtonText
//   secondaryLabelColor, placeholderTextColor    PlaceholderText
//   disabledControlTextColor                     Text of the Disabled group
//   selectedContentBackgroundColor,
//   alternateSelectedControlColor,
//   keyboardFocusIndicatorColor,
//   selectedMenuItemColor                        Highlight
//   alternateSelectedControlTextColor,
//   selectedMenuItemTextColor                    HighlightedText
//   selectedControlColor,
//   selectedTextBackgroundColor                  Base mixed with 35 % Highlight
//   unemphasizedSelectedContentBackgroundColor,
//   unemphasizedSelectedTextBackgroundColor,
//   secondarySelectedControlColor                Base mixed with 15 % Text (a grey)
//   gridColor                                    Base mixed with 10 % Text
//   separatorColor                               Window mixed with 15 % WindowText
//   controlLightHighlightColor, highlightColor   Light
//   controlHighlightColor                        Midlight
//   controlShadowColor, windowFrameColor         Dark
//   controlDarkShadowColor                       Shadow
//   linkColor                                    Link
//   shadowColor, blackColor                      opaque black
//   whiteColor                                   opaque white
//   clearColor                                   fully transparent (no colour)
//   alternatingContentBackgroundColors,
//   controlAlternatingRowBackgroundColors        the list Base, AlternateBase
enum class Kind { Role, Mix, Fixed };

// One record serves the three kinds: Resolve reads `fixed` for Fixed, `role` and `group` for Role,
// and these two plus `other` and `amount` for Mix.
struct Source {
    Kind kind = Kind::Role;
    QPalette::ColorRole role = QPalette::Base;
    QPalette::ColorRole other = QPalette::Base;  // Mix: the role mixed in
    double amount = 0.0;                         // Mix: share of `other`
    QPalette::ColorGroup group = QPalette::Active;
    Color fixed;
};

Source Role(QPalette::ColorRole role, QPalette::ColorGroup group = QPalette::Active) {
    Source s;
    s.role = role;
    s.group = group;
    return s;
}
Source Mix(QPalette::ColorRole base, QPalette::ColorRole other, double amount) {
    Source s;
    s.kind = Kind::Mix;
    s.role = base;
    s.other = other;
    s.amount = amount;
    return s;
}
Source Fixed(Color c) {
    Source s;
    s.kind = Kind::Fixed;
    s.fixed = c;
    return s;
}

struct Entry {
    const char* name;
    Source source;
};

// Built on the first call and unchanged afterwards, so the pointers Find returns stay valid.
// Names() reports the entries in this order, and a name listed twice would resolve to its first
// entry.
const std::vector<Entry>& Table() {
    static const std::vector<Entry> table = {
        {"controlBackgroundColor", Role(QPalette::Base)},
        {"textBackgroundColor", Role(QPalette::Base)},
        {"windowBackgroundColor", Role(QPalette::Window)},
        {"controlColor", Role(QPalette::Button)},
        {"headerColor", Role(QPalette::Button)},
        {"controlTextColor", Role(QPalette::Text)},
        {"textColor", Role(QPalette::Text)},
        {"selectedTextColor", Role(QPalette::Text)},
        {"labelColor", Role(QPalette::WindowText)},
        {"windowFrameTextColor", Role(QPalette::WindowText)},
        {"headerTextColor", Role(QPalette::ButtonText)},
        {"secondaryLabelColor", Role(QPalette::PlaceholderText)},
        {"placeholderTextColor", Role(QPalette::PlaceholderText)},
        {"disabledControlTextColor", Role(QPalette::Text, QPalette::Disabled)},
        {"selectedContentBackgroundColor", Role(QPalette::Highlight)},
        {"alternateSelectedControlColor", Role(QPalette::Highlight)},
        {"keyboardFocusIndicatorColor", Role(QPalette::Highlight)},
        {"selectedMenuItemColor", Role(QPalette::Highlight)},
        {"alternateSelectedControlTextColor", Role(QPalette::HighlightedText)},
        {"selectedMenuItemTextColor", Role(QPalette::HighlightedText)},
        {"selectedControlColor", Mix(QPalette::Base, QPalette::Highlight, 0.35)},
        {"selectedTextBackgroundColor", Mix(QPalette::Base, QPalette::Highlight, 0.35)},
        {"unemphasizedSelectedContentBackgroundColor", Mix(QPalette::Base, QPalette::Text, 0.15)},
        {"unemphasizedSelectedTextBackgroundColor", Mix(QPalette::Base, QPalette::Text, 0.15)},
        {"secondarySelectedControlColor", Mix(QPalette::Base, QPalette::Text, 0.15)},
        {"gridColor", Mix(QPalette::Base, QPalette::Text, 0.10)},
        {"separatorColor", Mix(QPalette::Window, QPalette::WindowText, 0.15)},
        {"controlLightHighlightColor", Role(QPalette::Light)},
        {"highlightColor", Role(QPalette::Light)},
        {"controlHighlightColor", Role(QPalette::Midlight)},
        {"controlShadowColor", Role(QPalette::Dark)},
        {"windowFrameColor", Role(QPalette::Dark)},
        {"controlDarkShadowColor", Role(QPalette::Shadow)},
        {"linkColor", Role(QPalette::Link)},
        {"shadowColor", Fixed(Color::RGB(0, 0, 0))},
        {"blackColor", Fixed(Color::RGB(0, 0, 0))},
        {"whiteColor", Fixed(Color::RGB(255, 255, 255))},
        {"clearColor", Fixed(Color::NoColor())},
    };
    return table;
}

// Kept apart from the table because they stand for two colours. Named does not find them and
// Current throws for them; NamedList is the way to read them.
const char* const kListNames[] = {"alternatingContentBackgroundColors", "controlAlternatingRowBackgroundColors"};

// Without a GUI application there is no application palette to ask for, so a default-constructed
// one is used.
QPalette AppPalette() {
    return QCoreApplication::instance() != nullptr && qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::palette()
               : QPalette();
}

// Colours are read opaque from the palette's own alpha.
Color FromPalette(const QPalette& palette, QPalette::ColorGroup group, QPalette::ColorRole role) {
    return Color::FromQColor(palette.color(group, role));
}

Color Resolve(const Source& source, const QPalette& palette) {
    switch (source.kind) {
        case Kind::Fixed:
            return source.fixed;
        case Kind::Role:
            return FromPalette(palette, source.group, source.role);
        case Kind::Mix: {
            const QColor a = palette.color(source.group, source.role);
            const QColor b = palette.color(source.group, source.other);
            const auto mix = [&](int x, int y) {
                // Works per channel and rounds to nearest. With DarkPalette, 35 % Highlight (42,
                // 130, 218) on Base (30, 30, 30) gives (34, 65, 96). The alpha of both colours is
                // ignored.
                return static_cast<int>(std::lround(x * (1.0 - source.amount) + y * source.amount));
            };
            return Color::RGB(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
        }
    }
    return Color();
}

const Entry* Find(std::string_view name) {
    for (const Entry& e : Table()) {
        if (EqualsCI(e.name, name)) return &e;
    }
    return nullptr;
}

bool IsListName(std::string_view name) {
    return std::any_of(std::begin(kListNames), std::end(kListNames),
                       [&](const char* n) { return EqualsCI(n, name); });
}

// Subscribers and the watcher that turns Qt's palette-change event into
// notices.
std::map<int, std::function<void()>>& Listeners() {
    static std::map<int, std::function<void()>> listeners;
    return listeners;
}
// Starts at 1 because id 0 marks a Subscription that holds nothing.
int g_nextId = 1;

// The WCAG relative luminance of an opaque colour.
double Luminance(const QColor& c) {
    const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// `over` drawn with its alpha on the opaque `under`.
QColor Over(const QColor& over, const QColor& under) {
    const double a = over.alphaF();
    const auto mix = [a](double top, double bottom) { return top * a + bottom * (1.0 - a); };
    return QColor::fromRgbF(static_cast<float>(mix(over.redF(), under.redF())),
                            static_cast<float>(mix(over.greenF(), under.greenF())),
                            static_cast<float>(mix(over.blueF(), under.blueF())));
}

// The least contrast of a hint with the window behind it.
constexpr double kHintContrast = 3.0;

bool placeholderKept = false;  // KeepPlaceholderLegible was called

// Puts the legible placeholder into the application's palette when it has
// none (setting the palette comes back here as a change, and finds it legible).
void KeepAppPlaceholderLegible() {
    if (!placeholderKept || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;
    const QPalette palette = QGuiApplication::palette();
    const QPalette legible = WithLegiblePlaceholder(palette);
    // Comparing colours, not contrast, stops the recursion even if the replacement stays under the
    // wanted contrast: it is computed from the text and window colours alone, so a second pass
    // yields the same colour and sets nothing.
    if (legible.color(QPalette::Active, QPalette::PlaceholderText) != palette.color(QPalette::Active, QPalette::PlaceholderText))
        QGuiApplication::setPalette(legible);
}

class PaletteWatcher final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A filter on the application object sees the events of other objects too, hence the test
        // of `watched`.
        if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance()) {
            // The placeholder is repaired before the notice, so listeners read the corrected
            // palette. The repair sets the palette and so can bring a nested change event with its
            // own notice: listeners have to cope with being called more than once for one change.
            Guard("SystemColors.KeepPlaceholderLegible", [] { KeepAppPlaceholderLegible(); });
            NotifyChanged();
        }
        return false;
    }
};

void EnsureWatcher() {
    static QObject* watcher = nullptr;
    QCoreApplication* app = QCoreApplication::instance();
    // Before the application exists this does nothing; a later Subscription or
    // KeepPlaceholderLegible call tries again. Once a watcher is in place, further calls return
    // here.
    if (watcher != nullptr || app == nullptr) return;
    watcher = new PaletteWatcher(app);  // owned by the application object
    app->installEventFilter(watcher);
    // The watcher dies with its application. Clearing the pointer lets a later application object
    // get a new watcher and avoids a dangling one.
    QObject::connect(watcher, &QObject::destroyed, [] { watcher = nullptr; });
}

}  // namespace

// The WCAG ratio, from 1 for equal colours to 1.05 / 0.05 = 21 for black and white. The order of
// the arguments does not matter, and translucent colours are judged as drawn on black.
double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(Over(a, Qt::black)), lb = Luminance(Over(b, Qt::black));
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette WithLegiblePlaceholder(const QPalette& palette) {
    QPalette out = palette;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const QColor window = Over(palette.color(group, QPalette::Window), Qt::black);
        // Hint colours are often translucent, so the contrast is measured on what appears over the
        // window. The Disabled group is not examined.
        const QColor hint = Over(palette.color(group, QPalette::PlaceholderText), window);
        if (Contrast(hint, window) >= kHintContrast) continue;
        const QColor text = Over(palette.color(group, QPalette::WindowText), window);
        // Alpha 150 keeps about 59 % of the text colour: text 235 on window 50 becomes about 159.
        // The result is stored already blended, as an opaque colour.
        QColor halfway = Over(QColor(text.red(), text.green(), text.blue(), 150), window);
        out.setColor(group, QPalette::PlaceholderText, halfway);
    }
    return out;
}

void KeepPlaceholderLegible() {
    // The flag has to be set before the last call, which returns at once without it. It stays set,
    // so later palette changes seen by the watcher are repaired as well.
    placeholderKept = true;
    EnsureWatcher();
    KeepAppPlaceholderLegible();
}

bool IsDarkMode() { return IsDarkMode(AppPalette()); }

bool IsDarkMode(const QPalette& palette) {
    // Names the Active group outright, so a palette whose current group is Disabled or Inactive
    // gets the same answer. DarkPalette's window of 50 has a lightness near 0.2 and counts as
    // dark.
    return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5;
}

std::optional<Color> Named(std::string_view name) { return Named(name, AppPalette()); }

std::optional<Color> Named(std::string_view name, const QPalette& palette) {
    if (const Entry* e = Find(name)) return Resolve(e->source, palette);
    return std::nullopt;
}

Color Current(std::string_view name) {
    if (const auto colour = Named(name)) return *colour;
    throw InvalidArgumentException("SystemColors.Current: no system colour is named \"" + std::string(name) + "\"");
}

std::vector<Color> NamedList(std::string_view name) { return NamedList(name, AppPalette()); }

// A single colour's name gives a list of one, and an unknown name an empty list where Current
// would throw.
std::vector<Color> NamedList(std::string_view name, const QPalette& palette) {
    if (IsListName(name)) {
        return {FromPalette(palette, QPalette::Active, QPalette::Base),
                FromPalette(palette, QPalette::Active, QPalette::AlternateBase)};
    }
    if (const auto single = Named(name, palette)) return {*single};
    return {};
}

std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const Entry& e : Table()) names.emplace_back(e.name);
    for (const char* n : kListNames) names.emplace_back(n);
    return names;
}

QPalette LightPalette() {
    // The factory hands over ownership, so the style lives just long enough to be asked for its
    // palette. Without Fusion the default palette is returned.
    std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    return fusion ? fusion->standardPalette() : QPalette();
}

// The dark palette: greys from 0 (Shadow) to 90 (Light), a blue highlight.
QPalette DarkPalette() {
    const QColor text(235, 235, 235);
    const QColor window(50, 50, 50);
    const QColor button(60, 60, 60);
    // The arguments are, in order, window text, button, light, dark, mid, text, bright text, base
    // and window. They fill the three colour groups alike.
    QPalette p(text, button, QColor(90, 90, 90), QColor(30, 30, 30), QColor(40, 40, 40), text,
               QColor(255, 80, 80), QColor(30, 30, 30), window);
    p.setColor(QPalette::Midlight, QColor(75, 75, 75));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0));
    p.setColor(QPalette::AlternateBase, QColor(40, 40, 40));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    p.setColor(QPalette::Link, QColor(80, 160, 255));
    p.setColor(QPalette::LinkVisited, QColor(160, 120, 255));
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
    const QColor disabledText(120, 120, 120);
    // These have to follow the calls above: setColor without a group writes to the Disabled group
    // too and would undo them.
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText, QPalette::PlaceholderText}) {
        p.setColor(QPalette::Disabled, role, disabledText);
    }
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(80, 80, 80));
    return p;
}

Subscription::Subscription(std::function<void()> listener) {
    if (!listener) return;
    EnsureWatcher();
    id_ = g_nextId++;
    Listeners().emplace(id_, std::move(listener));
}

Subscription::~Subscription() {
    if (id_ != 0) Listeners().erase(id_);
}

// Zeroing the source's id hands over the registration; otherwise the source's destructor would
// remove the listener that this object now stands for.
Subscription::Subscription(Subscription&& other) noexcept : id_(other.id_) { other.id_ = 0; }

Subscription& Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        // The registration held so far ends here, since its id is about to be overwritten and
        // nothing else could remove it.
        if (id_ != 0) Listeners().erase(id_);
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

void NotifyChanged() {
    // A listener may subscribe or unsubscribe others: walk a snapshot of the
    // ids and skip the ones gone meanwhile.
    std::vector<int> ids;
    // A listener added during the walk is not in this snapshot and first hears of the next change.
    for (const auto& [id, listener] : Listeners()) ids.push_back(id);
    for (const int id : ids) {
        const auto it = Listeners().find(id);
        if (it == Listeners().end()) continue;
        // Called through a copy, because a listener that ends its own subscription erases the
        // map's function while it is still running.
        const std::function<void()> listener = it->second;
        Guard("SystemColors.Changed", listener);
    }
}

}  // namespace fw::SystemColors

namespace fw::SystemFonts {

namespace {
QFont AppFont() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr ? QGuiApplication::font() : QFont();
}
}  // namespace

QString SystemFamily() { return AppFont().family(); }

double SystemFontSize() {
    const QFont font = AppFont();
    // Qt reports -1 for the unit a font was not set in. A font of 16 pixels counts as 16 × 72 / 96
    // = 12 points, and 13 is the last resort.
    if (font.pointSizeF() > 0) return font.pointSizeF();
    if (font.pixelSize() > 0) return font.pixelSize() * 72.0 / 96.0;
    return 13.0;
}

double SmallSystemFontSize() { return std::round(SystemFontSize() * 0.85); }

// With a 16 point desktop font a layout size of 13 becomes 16 and a size of 26 becomes 32.
double ForSystemSize(double layoutSize) { return layoutSize * SystemFontSize() / 13.0; }

// With a 10 point desktop font the converted size would shrink, so the layout's own size is
// returned.
double GrownForSystemSize(double layoutSize) { return std::max(layoutSize, ForSystemSize(layoutSize)); }

double SystemFontPixels() {
    const QFont font = AppFont();
    // A font set in pixels needs no conversion. Past this line the size is in points, and at 96
    // dpi 12 points become 12 × 96 / 72 = 16 pixels.
    if (font.pixelSize() > 0) return font.pixelSize();
    const QScreen* screen =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr ? QGuiApplication::primaryScreen() : nullptr;
    const double dpi = screen != nullptr && screen->logicalDotsPerInchY() > 0 ? screen->logicalDotsPerInchY() : 96.0;
    return SystemFontSize() * dpi / 72.0;
}

}  // namespace fw::SystemFonts
