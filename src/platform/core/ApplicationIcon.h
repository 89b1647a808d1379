#pragma once
// The icon of the windows of Marquell and of its Terminal, the one a desktop
// shows for them in its task list, window switcher and title bars (the
// window's _NET_WM_ICON under X11): the icon theme's "marquell" where it is
// installed, so that an icon theme's own drawing of it applies too, else the
// pictures built into the program (an install is not needed to run it from
// its build folder). Qt Gui only; main thread.

#include <QIcon>
#include <QString>

#include <array>

namespace fw {

// The icon's name in icon themes.
inline constexpr const char* kApplicationIconName = "marquell";
// Where a program holds the built-in pictures, laid out as an icon theme's
// folder: <folder>/<side>x<side>/apps/marquell.png (the build puts the
// drawn icon there in both programs' resources).
inline constexpr const char* kBuiltInIconFolder = ":/marquell/icons";
// The sides the window icon is offered at: those of task lists, switchers
// and title bars. Nothing larger: the X server is sent every side of it with
// each window.
inline constexpr std::array<int, 7> kWindowIconSides{16, 22, 24, 32, 48, 64, 128};

// The icon at kWindowIconSides: the theme's "marquell" when a theme has it,
// else the pictures under `builtInFolder`; null when neither has one.
QIcon ApplicationIcon(const QString& builtInFolder = QString::fromLatin1(kBuiltInIconFolder));

// Gives every window of the program ApplicationIcon() (as the application's
// window icon, which windows without one of their own show); nothing when it
// is null.
void ShowApplicationIconOnWindows();

}  // namespace fw
