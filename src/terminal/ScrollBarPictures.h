#pragma once
// The pictures of the Terminal's scroll bars, kept. Qt's style draws a scroll
// bar anew at each paint, its groove a gradient of a line per row of pixels,
// which Qt's raster engine hands in slices to a pool of threads for a bar as
// tall as a window: about a millisecond a paint on a busy machine, and a new
// tab paints its bar twice. Here the picture the style drew for a look (the
// bar's style option, its palette and font, the painter's pen, brush, font and
// hints, the background of the bar's scroll area, the device's pixel ratio) is
// kept and drawn again wherever a bar has that look: every tab of a window
// shows the same bar, drawn once.
//
// What shows is the style's own drawing, pixel for pixel: a picture is kept
// only when none of its pixels is transparent (it covers what was under it),
// it is drawn only by a painter that shifts by whole pixels at full opacity
// on a device of a whole pixel ratio (in bands of rows, which Qt's raster
// engine draws on the calling thread), and a style whose scroll bars fade in and out (their look changes with
// time) draws each paint itself. The last few looks are kept (a bar that
// scrolls shows a new one at each step).
//
// Main thread only.

#include <cstdint>

class QScrollBar;

namespace terminal {

// Has `bar` drawn with the kept pictures of the application's style (as it
// is when the first bar is given).
void KeepScrollBarPictures(QScrollBar* bar);

// How many scroll bar pictures the style drew, and how many paints drew a
// kept picture, since the program started.
std::int64_t ScrollBarPicturesDrawn();
std::int64_t ScrollBarPicturesShown();

}  // namespace terminal
