#pragma once
// The status-bar item: a system-tray icon (QSystemTrayIcon; on a desktop with
// a StatusNotifierItem host, such as the panels of KDE, GNOME with its
// AppIndicator extension, Xfce or LXQt, Qt registers it there over D-Bus)
// whose menu is the groups menu.
//
// The icon is drawn, not stored: " >_ " cut out of an opaque rounded
// rectangle (StatusIcon::Draw). It is shown as a template image, by its
// opacity alone in the palette's text colour, with its transparent parts at
// 20/255 so the whole item area reacts to the pointer. A tray host never
// shows what lies under the item, so the backdrop the item is composed over
// is fully transparent.
//
// With no tray host (a bare X server, the offscreen platform) the item is
// created and holds its pictures and menu but shows nothing; nothing fails.
//
// Main thread only.

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QMenu>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>
#include <unordered_map>

#include "platform/draw/Picture.h"
#include "platform/widgets/Menu.h"



namespace StatusIcon {
// The text cut out of the icon.
inline constexpr const char* kText = " >_ ";
// The height of the bar the item sits in, in points (the height a Linux
// panel gives its tray icons is the host's; the icon is drawn for 22 points
// and scaled by the host).
int MenuBarHeight();
// The icon for a bar `menuBarHeight` points high: every pixel black, its
// shape in the mask only. Its height is the bar's less one; its width that
// of the text at half the bar's height, bold.
fw::PictureRef Draw(int menuBarHeight);
// The same shape as a path, for a scalable drawing of the icon: the body
// less the text, within a box of `size`; with the parts it is made of.
struct Outline {
    QPainterPath path;
    QSizeF size;
    QRectF body;        // the rounded body's rectangle
    double bodyRadius;  // the radius of its corners
    QPainterPath text;  // the text's outline
    QRectF prompt;      // the bounds of the ">" cut out of it
    QRectF cursor;      // the bounds of the "_"
};
Outline OutlineFor(int menuBarHeight);
// The application's icon as drawn at any size (the scalable icon): the
// outline for a 96-point bar, its text's outline taken from a large font,
// centred in the square of its larger side.
Outline SquareOutline();
// The application's icon at `side` × `side` pixels, in `colour`, the rest
// transparent: the square outline scaled to the side, so that the body fills
// it, with its edges on whole pixels. Below 24 pixels the strokes of ">" and
// "_" are fitted to the pixels too (whole pixels, drawn without blur), as a
// small icon is hinted. With a valid `glyph` colour the ">_" is drawn in it,
// opaque, instead of cut out of the body (the application's icon, which
// stands on any panel or window: a cut-out glyph would take their colour).
QImage Render(int side, const QColor& colour, const QColor& glyph = QColor());
}  // namespace StatusIcon

class EasyStatusItem {
public:
    // Creates and shows the item with `picture` and `menu` (null: none). A
    // picture taller than the bar is scaled down to it. When `hasMask` is
    // false, the picture becomes a silhouette first: its mask is made from
    // its own grey levels and it is filled with its drawing colour (the
    // caller's picture is changed).
    EasyStatusItem(const fw::PictureRef& picture, const std::shared_ptr<fw::MenuItem>& menu, bool hasMask);
    ~EasyStatusItem();
    EasyStatusItem(const EasyStatusItem&) = delete;
    EasyStatusItem& operator=(const EasyStatusItem&) = delete;

    // Gives the item its image (and the inverted alternate image) from
    // `picture`.
    void SetImage(const fw::PictureRef& picture);
    // Attaches `menu` as the item's menu (null: none); the previous menu is
    // let go. The tray keeps one Qt menu for the item's life with actions
    // of its own that show the items of the menu attached last and choose
    // them: attaching a menu changes only the actions whose item shows
    // differently, so a tray host is sent only what changed (nothing when
    // the new menu shows what the last one showed) and never reads a menu
    // that is gone. A submenu is filled, all at once, when it is first
    // shown (a tray host asks for it, AboutToShow), so the host reads the
    // sessions of a group when the user opens the group, not every session
    // of every group whenever the menu changes. When the host closes it, it
    // is emptied again: a host reads the whole menu at each change, so
    // what it does not show is kept out of what it reads.
    void setMenu(const std::shared_ptr<fw::MenuItem>& menu);
    // Says that the menu to show is the one `make` builds, built when it is
    // next needed: when the tray's menu is about to show (the user opens
    // it, or a tray host tells it is opening it), or when a tray host next
    // asks the menu anything over D-Bus (its layout, an opening, a click),
    // before the host's question is answered. Until then the menu attached
    // last stays and nothing is built or sent; a later call replaces `make`.
    // While Qt shows the tray's menu itself (no tray host reads it), the
    // menu is built at once.
    void setMenuMaker(std::function<std::shared_ptr<fw::MenuItem>()> make);
    // Whether a menu waits to be built.
    bool MenuPending() const { return static_cast<bool>(make_); }
    // Builds the waiting menu now and attaches it (nothing when none waits).
    void BringMenuUpToDate();
    // Removes the item from the tray.
    void Close();

    // What the item shows.
    fw::PictureRef BackDrop;
    fw::PictureRef mmyImage;
    // The item's length in points: the picture's width, scaled.
    double Length() const { return length_; }
    // The image as given to the tray (the palette's text colour by the
    // composed opacity) and the alternate image.
    const QImage& TemplateImage() const { return templateImage_; }
    const fw::PictureRef& AlternateImage() const { return alternate_; }
    std::shared_ptr<fw::MenuItem> Menu() const { return menu_; }
    QSystemTrayIcon* Native() const { return tray_; }

private:
    void Constructor(const fw::PictureRef& picture, const std::shared_ptr<fw::MenuItem>& menu, bool hasMask);

    // Makes `menu`'s actions show `source`'s children: the actions of the
    // items that show as before are kept as they are, the others replaced.
    void Follow(QMenu& menu, const fw::MenuItem& source);
    // Gives `action` the look of `item` and the submenu its children need
    // (left empty until first shown).
    void ShowItem(QAction& action, const std::shared_ptr<fw::MenuItem>& item);
    // A submenu for `action` with no visible entry, filled when first shown.
    QMenu* EmptySubmenu(QAction& action);
    // Fills the empty submenu of `action` from its item's children.
    void Fill(QAction* action);
    // Gives `action` an empty submenu again in place of its filled one.
    void Empty(QAction* action);
    // A new action of `menu`, before `before` (null: at the end), that
    // chooses its item.
    QAction* AddAction(QMenu& menu, QAction* before);
    // Whether a tray host reads the menu over D-Bus.
    bool HostReads() const;
    // Makes the tray host's questions to the menu bring it up to date first.
    void WatchHostQuestions();

    QPointer<QSystemTrayIcon> tray_;
    std::shared_ptr<fw::MenuItem> menu_;
    // The item each action of the tray's menu shows.
    std::unordered_map<const QAction*, std::weak_ptr<fw::MenuItem>> items_;
    // The Qt menu the tray shows: actions of its own showing menu_'s children.
    std::unique_ptr<QMenu> trayMenu_;
    // What builds the menu to show next; empty when the menu is current.
    std::function<std::shared_ptr<fw::MenuItem>()> make_;
    // Whether the tray host's questions to the menu bring it up to date first.
    bool watchingHost_ = false;
    fw::PictureRef alternate_;
    QImage templateImage_;
    double length_ = 0;
};
