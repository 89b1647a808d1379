#pragma once
// The icon of the windows of Marquell and of its Terminal, the one a desktop
// shows for them in its task list, window switcher and title bars (the
// window's _NET_WM_ICON under X11): the pictures built into the program
// (drawn by the build), given to the windows as the program starts (or
// once its first window has drawn itself), and the icon theme's "marquell"
// in their place where a theme holds it, looked up a moment later (an icon
// theme's lookup takes some milliseconds, which the start does not wait
// for). Qt Gui only; main thread.

#include <QColor>
#include <QIcon>

#include <array>
#include <chrono>
#include <span>

class QWindow;

namespace fw {

// The icon's name in icon themes.
inline constexpr const char* kApplicationIconName = "marquell";
// The sides the window icon is offered at: those of task lists, switchers
// and title bars. Nothing larger: the X server is sent every side of it with
// each window.
inline constexpr std::array<int, 7> kWindowIconSides{16, 22, 24, 32, 48, 64, 128};
// How long after the start the icon theme is asked.
inline constexpr std::chrono::milliseconds kThemeIconDelay{1000};
// How long ShowApplicationIconOnWindowsOnceDrawn waits for its window's
// first drawing at most.
inline constexpr std::chrono::milliseconds kFirstDrawingWait{1000};

// One picture of the icon: `side` × `side` opacities (0 clear .. 255 opaque),
// row by row, and as many shares of the glyph's colour in each pixel's (0
// the body's colour .. 255 the glyph's).
struct IconPicture {
    int side;
    const unsigned char* opacity;
    const unsigned char* glyph;
};
// The icon's pictures at kWindowIconSides, in its body's and its glyph's
// colours.
struct BuiltInIcon {
    QColor colour;
    QColor glyphColour;
    std::span<const IconPicture> pictures;
};

// The pictures built into the program: defined by each program, from a source
// the build draws (marquell-icon --source).
const BuiltInIcon& ProgramIcon();

// The icon made of the built-in pictures.
QIcon IconOf(const BuiltInIcon& builtIn);
// The icon theme's "marquell" at kWindowIconSides, where a theme holds it;
// null otherwise.
QIcon ThemeIcon();

// Gives every window of the program the built-in icon now (as the
// application's window icon, which windows without one of their own show),
// and the icon theme's kThemeIconDelay later where a theme holds one.
void ShowApplicationIconOnWindows(const BuiltInIcon& builtIn);
// Gives every window of the program the built-in icon now and asks no icon
// theme: nothing is left to do after the start (the icon the package puts
// into the icon theme is the same drawing).
void ShowBuiltInIconOnWindows(const BuiltInIcon& builtIn);
// The same once `window`, the program's first, has drawn itself for the
// first time (or kFirstDrawingWait after this call when it has not, or once
// it is gone): the icon's pictures converted for the X server and sent with
// the window, which the window manager reads as it maps it, delay the
// window's first showing; sent after it, the window manager shows the icon
// a moment later. `builtIn`'s pictures are to outlive the wait.
void ShowApplicationIconOnWindowsOnceDrawn(const BuiltInIcon& builtIn, QWindow* window);

}  // namespace fw
