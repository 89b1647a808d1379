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
#include <QSystemTrayIcon>

#include <memory>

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
// The same icon as the application's icon: `side` × `side` pixels, the
// shape in `colour`, centred, the rest transparent.
QImage Render(int side, const QColor& colour);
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
    // Attaches `menu` as the item's menu (null: none). The tray keeps one Qt
    // menu for the item's life and shows the children of the menu attached
    // last in it, so a tray host never reads a menu that is gone; the
    // previous menu is let go once the tray's menu no longer shows its items.
    void setMenu(const std::shared_ptr<fw::MenuItem>& menu);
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

    QPointer<QSystemTrayIcon> tray_;
    std::shared_ptr<fw::MenuItem> menu_;
    // The Qt menu the tray shows: the actions of menu_'s children.
    std::unique_ptr<QMenu> trayMenu_;
    fw::PictureRef alternate_;
    QImage templateImage_;
    double length_ = 0;
};
