#pragma once
// The height of the window system's title bar, for stored window bounds.
//
// Stored bounds (a session's or a group's X, Y, W and H) describe a window
// with its title bar: Y is the top of the frame, H the height of the frame
// down to the bottom of the content area. Windows themselves are placed by
// their content area, which begins one title bar lower. Every conversion
// between the two uses TitleBarHeight, asked again at each use, so bounds
// picked with the positioning window open a Terminal window at the same
// place.
//
// Main thread only.

namespace fw {

// The top frame margin the window manager gives the application's visible
// framed windows (the largest of them), in points; 0 when no such window is
// shown or there is no window system (the offscreen platform).
int TitleBarHeight();

}  // namespace fw
