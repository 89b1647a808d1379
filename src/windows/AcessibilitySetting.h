#pragma once
// The window that tells the user a new Terminal tab was not made: the
// launcher shows it (modally) when the Terminal refuses the new-tab key press
// of a tabbed launch or cannot be reached, and the launch goes on once the
// user has closed it ("OK" or the close box).
//
// One shared instance: Instance() gives the open window or builds a new one;
// a closed window is gone, so each refusal shows a fresh one. The canvas
// shows a picture of a Terminal window taking a new tab, framed by a
// translucent red outline drawn on every repaint.
//
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Geometry.h"
#include "platform/draw/Picture.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/PushButton.h"
#include "platform/widgets/Window.h"

namespace fw {
class Graphics;
}

class AcessibilitySetting : public fw::Window {
public:
    AcessibilitySetting();
    std::string ClassName() const override { return "AcessibilitySetting"; }

    // The open window, or a new one built from the layout (opened, hidden
    // until shown).
    static std::shared_ptr<AcessibilitySetting> Instance();
    // Shows the shared instance modally and returns once it has closed (the
    // launcher's accessibility prompt).
    static void ShowPrompt();
    // The canvas's backdrop, drawn once and kept: a Terminal window with a
    // new tab opening, 660 × 261 points.
    static fw::PictureRef MarquellAccessibility();

    // Places the controls and binds their handlers.
    void Build();

    std::shared_ptr<fw::Canvas> Canvas1() const { return canvas1_; }
    std::shared_ptr<fw::Label> Label1() const { return label1_; }
    std::shared_ptr<fw::Label> Label2() const { return label2_; }
    std::shared_ptr<fw::PushButton> PushButton1() const { return pushButton1_; }

    // The backdrop, then a 3-point red outline (opacity 102 of 255) along
    // the canvas's edges.
    virtual void Canvas1_Paint(fw::Canvas& canvas, fw::Graphics& g, const std::vector<fw::Rect>& areas);
    // "OK": closes the window.
    virtual void PushButton1_Action();

private:
    std::shared_ptr<fw::Label> label1_;
    std::shared_ptr<fw::Label> label2_;
    std::shared_ptr<fw::Canvas> canvas1_;
    std::shared_ptr<fw::PushButton> pushButton1_;
};
