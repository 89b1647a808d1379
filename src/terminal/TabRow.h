#pragma once
// The row of a window's tabs: Qt's tab bar, keeping what it works out for
// each tab (the tab's size, its smallest size, and the style option that
// draws the tab and places its close button, whose text is elided to the
// tab) until the tab, its place next to the current tab or the bar's look
// changes. Qt's own bar works all of them out again for every tab at every
// change of any tab (a new tab, a title, another current tab, the row
// scrolled to show the new tab), eliding each tab's text anew, so that each
// new tab of a window cost more than the last; here a change costs the tabs
// it changes, and a tabbed group's last tab costs what its first ones did.
//
// What the bar draws is Qt's own: a kept value is one Qt worked out for the
// same inputs. Its inputs are the tab's own (text, icon, text colour,
// enabled, visible, close button), its place (first, last, current, next to
// the current one), its size, the bar's shape, document mode, icon size and
// elision, and its tab widget's corner widgets; the bar's state (pointer, keys, focus, activation, palette,
// font, style) forgets every kept value when it changes. While the pointer
// is over the bar, no tab's style option is kept (Qt draws the tab under the
// pointer by where it stood when Qt last saw the pointer's tab, which it also
// moves as tabs come and go). A bar whose tabs can
// be dragged keeps nothing.
//
// The bar draws itself as Qt's does (its base, the tabs in sight in their
// order, the current one on top, the marks of the tabs the row's ends cut),
// each tab from a picture kept of the pixels where it was drawn, before
// and after: where the pixels before are the same and so is everything the
// style draws the tab from (its style option, the bar's font, palette and
// style, the device pixel ratio), the pixels after are the same, so a row
// scrolled by a tab draws only the tabs whose look changed. What a clip
// cuts (the tabs at the row's ends, a part of the bar drawn again) and a
// painter that does not paint whole pixels into an image are drawn by the
// style, as are the bars Qt draws itself: those whose tabs can be dragged,
// from right to left or on a side.
//
// The buttons of tabs that the row has scrolled out of the bar's sight are
// hidden (Qt keeps placing them, which costs nothing while they are hidden)
// and shown as their tabs come back into sight.
//
// TabWidget: a QTabWidget whose tabs are a TabRow, and whose pages other
// than the current one have their updates disabled (hidden, they draw
// nothing either way): Qt's stack of pages disables and enables the updates
// of every page and of all its children at each change of the current page,
// but passes over a page whose own updates are disabled, so that a change
// costs what it did in a window of few tabs.
//
// A bar that hides itself while it has one tab (auto-hide), as a window's
// has, works out nothing for that tab while it stands hidden: Qt's bar
// measures a tab and elides its text in the bar's font as it is added, shown
// or not, so that a window's first tab would load the desktop's font, and
// look up its fallback families, for a bar nobody sees. The tab has no size
// and its style option its whole text until the bar shows, when Qt lays its
// tabs out again.
//
// A tab added, removed or retitled through AddTab, RemoveTab or SetTabText
// changes the row with its updates held: nothing of it is drawn until the
// change is done, then the whole row once.
//
// A tab removed or retitled through RemoveTab or SetTabText leaves the row
// where it stood: the tab first in the bar's sight stays first, where it
// stood (the one after it when it is the tab removed), as long as the
// current tab stays wholly in sight. Qt's bar (6.4) scrolls its row back to
// the start at each layout of the row and then only as far as the current
// tab shows, so that a current tab standing first in sight would jump to the
// row's other end.
//
// Main thread only.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QStyleOptionTab>
#include <QStyleOptionTabBarBase>
#include <QTabBar>
#include <QTabWidget>

class QAbstractButton;
class QStylePainter;

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace terminal {

class TabRow : public QTabBar {
public:
    explicit TabRow(QWidget* parent = nullptr);

    // How many times a tab's style option was worked out by Qt (the text
    // elided) since the bar was made.
    std::int64_t OptionsWorkedOut() const { return optionsWorkedOut_; }
    // How many times the style drew a tab (or the mark of a tab the row's
    // end cuts) since the bar was made, rather than its kept picture.
    std::int64_t DrawnByStyle() const { return drawnByStyle_; }

protected:
    void initStyleOption(QStyleOptionTab* option, int index) const override;
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The inputs of what is kept for one tab, but for its size.
    struct Look {
        QString text;
        int selection = 0;  // 0 current, 1 after the current tab, 2 before it, 3 neither
        int place = 0;      // 1 the first visible tab, 2 the last (3 the only one)
        bool enabled = true;
        bool visible = true;
        QColor textColor;
        qint64 icon = 0;
        QSize leftButton;
        QSize rightButton;
        int shape = 0;
        bool documentMode = false;
        QSize iconSize;
        int elideMode = 0;
        int corners = 0;  // the tab widget's corner widgets: 1 on the left, 2 on the right
        bool operator==(const Look&) const = default;
    };
    template <class T>
    using Kept = std::vector<std::optional<std::pair<Look, T>>>;

    Look LookOf(int index) const;
    // Whether values may be kept (and `index` is a tab).
    bool Keeps(int index) const;
    // Whether the bar stands hidden as one that hides itself with one tab.
    bool HiddenAlone() const;
    // The kept size of `index` in `kept`, or `measure`'s, kept.
    template <class Measure>
    QSize KeptSize(Kept<QSize>& kept, int index, Measure measure) const;
    void Forget() const;
    // The buttons of a tab show while the tab is in the bar's sight and are
    // hidden while the row has scrolled it out of sight. Qt places every
    // tab's buttons again at each change of the row (a visible button's move
    // redraws where it was and where it goes); a hidden one's move only notes
    // where it stands. Qt asks for a tab's style option just before it places
    // the tab's buttons, and whenever it draws the tab: there the tab at
    // `index`, standing at `rect`, is looked at, and when its buttons show
    // otherwise than its place asks, every tab's are shown or hidden once
    // the change is done (or before the bar is drawn).
    void ShowButtonsInSight(int index, const QRect& rect) const;
    void ShowButtonsInSight();
    // Whether the buttons of the tab at `index` show as its place asks;
    // with `show`, they are shown or hidden so.
    bool ButtonsShowAsInSight(int index, const QRect& rect, bool show) const;

    // Whether the bar is drawn here (a row of tabs from left to right that
    // cannot be dragged) rather than by Qt.
    bool DrawsItself() const;
    // What Qt draws the bar's base with.
    QStyleOptionTabBarBase BaseOption() const;
    // The part of the bar the row shows in, between its arrows and the
    // marks of the tabs its ends cut, as Qt works it out (`toStart`: the
    // bar's arrow to the row's start).
    QRect SightRect(const QAbstractButton* toStart) const;
    // The style option the tab at `index` is drawn with (`current`: the
    // current tab, drawn last).
    QStyleOptionTab DrawnOption(int index, bool current) const;
    // `unclipped`: where the painter draws.
    void DrawTab(QStylePainter& painter, const QRegion& unclipped, int index, const QStyleOptionTab& option) const;
    // Draws what `draw` draws with `option` from the picture kept for the
    // tab at `index`, or for the left (-1) or right (-2) cut mark, or with
    // `draw` where the painter does not paint whole pixels into an image
    // (or paints through a clip, with an opacity or another composition).
    template <class Draw>
    void DrawKept(QStylePainter& painter, const QRegion& unclipped, const QStyleOptionTab& option, int index,
                  Draw draw) const;
    void ForgetPictures() const;
    // Gives the bar the style's icon size (which Qt's bar asks the style
    // for at each look at a tab, unless it was given one), as long as it
    // was not given another.
    void HoldStyleIconSize();
    QSize styleIconSize_;

    // The pixels where a tab was drawn, before and after, and what drew it.
    struct Picture {
        QStyleOptionTab option;
        QImage before;
        QImage after;
        qreal ratio = 1;
        const QStyle* style = nullptr;
        QFont font;
        qint64 palette = 0;
    };
    struct Pictures {
        std::vector<std::optional<Picture>> tabs;
        std::array<std::optional<Picture>, 2> tears;
    };
    // Those drawn at one device pixel a logical one, and at more.
    mutable std::array<Pictures, 2> pictures_;
    mutable std::int64_t drawnByStyle_ = 0;

    mutable Kept<QSize> sizes_;
    mutable Kept<QSize> minimumSizes_;
    // With the tab's size, which elides its text.
    mutable Kept<std::pair<QSize, QStyleOptionTab>> options_;
    // Inside a size Qt works out (which asks for sizes itself).
    mutable bool measuring_ = false;
    // Whether the buttons are to be shown or hidden once the change is done.
    mutable bool showPending_ = false;
    // Whether the pointer was over the bar at its last hover event.
    bool hovered_ = false;
    mutable std::int64_t optionsWorkedOut_ = 0;
};

class TabWidget : public QTabWidget {
public:
    explicit TabWidget(QWidget* parent = nullptr);

    // Adds a tab showing `page` at the end (as addTab does), made current
    // with `select`.
    void AddTab(QWidget* page, const QString& text, bool select);
    // Removes the tab at `index` (as removeTab does), the row staying where
    // it stood.
    void RemoveTab(int index);
    // Sets the text of the tab at `index` (as setTabText does), the row
    // staying where it stood.
    void SetTabText(int index, const QString& text);

protected:
    void tabInserted(int index) override;

private:
    // Enables the updates of the current page and disables the last one's.
    void UpdateCurrentPage();
    // Where the row stands: the tab first in the bar's sight (none when the
    // bar is not a row from left to right) and where it stands.
    struct Sight {
        int first = -1;
        int x = 0;
    };
    Sight RowSight() const;
    // Scrolls the row, by its arrows, until the tab `sight` names stands
    // where it did and then until the current tab stands wholly in sight.
    void ScrollRowBack(Sight sight);

    // Does `change` with the row's updates held: Qt moves every tab's close
    // button at each step of a change of the row (it lays the row out from
    // its start, then scrolls it back), and each move of a button in sight
    // asks for where it was and where it goes to be drawn again; with the
    // updates held the row is drawn again once, as a whole, when they are
    // let go (as the row's change asks anyway).
    template <class Change>
    void WithRowHeld(Change change);

    QPointer<QWidget> current_;
};

}  // namespace terminal
