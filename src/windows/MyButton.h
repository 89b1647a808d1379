#pragma once
// The drawn push button of the sessions window's button bar: a translucent
// grey capsule with a centred caption, with its own looks for the normal,
// hover, pressed and disabled states.
//
// A click (a press on the button released without the pointer ever leaving
// it) raises Action; push raises it from code whether or not the button is
// enabled, so callers that act for the user test Enabled first.
//
// The keyboard reaches it as a push button: Tab gives it the focus (a click
// does not), the focus ring follows the capsule, Space presses it (the
// pressed look from the key's press, Action at its release; the focus
// leaving first cancels) and Return pushes it. Assistive technology sees a
// push button named by its caption whose press action pushes it.
//
// Failures inside MouseDown, MouseExit, MouseUp, Paint and push (Action's
// handler included) are reported under "myButton.<event>"; MouseDrag,
// MouseEnter and the Enabled accessors pass failures on.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Color.h"
#include "platform/widgets/Canvas.h"

class myButton : public fw::Canvas {
public:
    myButton();
    std::string ClassName() const override { return "myButton"; }

    // The caption.
    std::string Text;
    // Kept as the window sets it; painting uses CaptionSize.
    std::int64_t TextSize = 0;
    // From a press on the button until the release, until the pointer leaves
    // the button or a drag moves the pointer out of it.
    bool Pressed = false;

    // The control's own enabled state; setting it asks for a repaint.
    bool Enabled() const noexcept { return fw::Control::Enabled(); }
    void setEnabled(bool enabled);

    // Raised by push and by a completed click.
    std::function<void()> Action;
    void push();

    // The fill's transparency (0 opaque .. 255 invisible) for the state the
    // button is in now.
    int FillTransparency() const;
    // Whether the pointer is over the button now (the window's pointer
    // position against the button's rectangle in the window).
    bool PointerOver() const;

    // The caption's size: the desktop font's, as tall as a label's text
    // (SystemFonts::SystemFontPixels), never less.
    static double CaptionSize();
    // The least width and height of a button whose caption at CaptionSize
    // keeps its ink a point inside the capsule's outline (the rounded ends
    // and the highlight one point lower included); the height counts the
    // button's own, the width the capsule of the larger of the two. 0 by 0
    // without a caption.
    QSizeF CaptionRoom() const;

    // The look drawn into any graphics of the button's size, the caption
    // centred at CaptionSize: laid out in points, so the same at every scale.
    void PaintInto(fw::Graphics& g);

    bool Event_MouseDown(std::int64_t x, std::int64_t y) override;
    void Event_MouseDrag(std::int64_t x, std::int64_t y) override;
    void Event_MouseEnter() override;
    void Event_MouseExit() override;
    void Event_MouseUp(std::int64_t x, std::int64_t y) override;
    void Event_Paint(fw::Graphics& g, const std::vector<fw::Rect>& areas) override;
    bool Event_KeyDown(const std::string& key) override;
    void Event_KeyUp(const std::string& key) override;
    void Event_LostFocus() override;
    void DrawFocusRing(fw::Graphics& g) override;

    // How many times wider and taller the button must be for CaptionRoom
    // (the window, its bar and its least size grow with it).
    QSizeF TextFitScale() const override;

    AccessibleRole AccessibleKind() const override { return AccessibleRole::PushButton; }
    std::string AccessibleCaption() const override { return Text; }
    void AccessiblePress() override;

    static constexpr int kDisabledTransparency = 170;
    static constexpr int kHoverTransparency = 102;
    static constexpr int kNormalTransparency = 136;
    static constexpr int kPressedTransparency = 51;
};
