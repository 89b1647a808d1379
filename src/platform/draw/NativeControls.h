#pragma once
// Images of the system's controls, drawn off-screen with the application's
// QStyle into pictures, for components that draw controls themselves (the
// grid's check box, pop-up, progress and heading cells).
//
// Every image is a picture in device pixels: at backing scale s it has the
// control's size in points times s as its pixel size, and its resolution is
// 72 × s dpi, so Graphics::DrawPicture(picture, x, y) draws it at its size
// in points, one image pixel per device pixel. The style draws at scale s
// itself (crisp on high-resolution screens), not a scaled 1x image.
//
// Colours come from the given palette (the application's when none), so
// images follow the light or dark appearance; `active` picks the palette's
// Active or Inactive group (the look of a control in a background window),
// `enabled` false its Disabled group.
//
// Nothing is cached here: every call draws a new picture. Callers keep what
// they reuse and drop it when the appearance or the backing scale changes
// (SystemColors::Subscription tells of the former).

#include <QPalette>

#include <optional>

#include "platform/draw/Picture.h"

namespace fw::NativeControls {

struct Look {
    double scale = 1.0;               // device pixels per point (backing scale × zoom), 1/16 … 32
    bool active = true;               // the window is the active one
    std::optional<QPalette> palette;  // the application's palette when empty
};

enum class SortIndicator { None, Ascending, Descending };

// The check box square's side in points: the box is drawn centred in it.
constexpr int kCheckBoxSide = 18;

// How many times larger than the style draws it a check box is drawn: as
// much larger as the desktop's font is than the layouts' 13 points, never
// smaller (1 at 13 points and below).
double CheckBoxGrowth();

// A check box: state 0 unchecked, 1 checked, any other value mixed. A
// square of max(1, trunc(18 × CheckBoxGrowth() × scale)) pixels, the
// style's box drawn CheckBoxGrowth() times its size in its middle.
PictureRef CheckBox(int state, bool enabled, const Look& look = {});

// The arrow of a pop-up menu button (a combo box's drop-down arrow), as wide
// as the style's arrow area and as high as a combo box.
PictureRef PopupArrow(const Look& look = {});

// A disclosure triangle, pointing right (closed) or down (open), in a square
// of `side` points.
PictureRef DisclosureTriangle(bool open, double side = 12.0, const Look& look = {});

// A horizontal progress bar of pixelWidth × pixelHeight pixels showing
// `value` from 0 (empty) to 1 (full); values outside are clipped, NaN is 0.
PictureRef ProgressBar(double value, int pixelWidth, int pixelHeight, const Look& look = {});

// A table header cell of pixelWidth × pixelHeight pixels: the section's
// body (unless drawBody is false: then only the sort indicator, on a
// transparent picture), pressed or not (a pressed body is shaded, since not
// every style draws a pressed section), with its sort indicator. No caption:
// the caller draws it.
PictureRef HeaderCell(int pixelWidth, int pixelHeight, bool pressed, SortIndicator sort, bool drawBody = true,
                      const Look& look = {});

// The height in points of a table header drawn by the style with the
// application font (the height of a QHeaderView section).
int TableHeaderHeight();

}  // namespace fw::NativeControls
