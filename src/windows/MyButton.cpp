#include "windows/MyButton.h"

#include "platform/core/ZarvoEvent.h"
#include "platform/core/Errors.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/SystemColors.h"
#include "platform/widgets/Window.h"
#include "sessions/Globals.h"

myButton::myButton() {
    setTransparent(true);
    setAcceptFocus(false);
}

void myButton::setEnabled(bool enabled) {
    fw::Control::setEnabled(enabled);
    Invalidate(false);
}

void myButton::push() {
    fw::Guard("myButton.push", [&] {
        ZarvoRaise(Action);
    });
}

bool myButton::PointerOver() const {
    auto window = Window();
    if (window == nullptr) return false;
    const std::int64_t mx = window->MouseX();
    const std::int64_t my = window->MouseY();
    return mx >= Left() && mx < Left() + Width() && my >= Top() && my < Top() + Height();
}

int myButton::FillTransparency() const {
    if (!Enabled()) return kDisabledTransparency;
    if (Pressed) return kPressedTransparency;
    return PointerOver() ? kHoverTransparency : kNormalTransparency;
}

void myButton::PaintInto(fw::Graphics& g) {
    g.SetTextSize(10);
    const double width = g.Width();
    const double height = g.Height();
    g.SetForeColor(fw::Color::RGB(136, 136, 136, FillTransparency()));
    g.FillRoundRect(0, 0, width, height, height, height);
    if (Text.empty()) return;

    const double w = g.StringWidth(Text);
    const double h = g.StringHeight(Text, 10000);
    const double x = width / 2 - w / 2;
    const double y = h / 2 + height / 3;
    if (Enabled()) {
        const fw::Color t = Globals::TXTColor;
        g.SetForeColor(fw::Color::RGB(255 - t.Red(), 255 - t.Green(), 255 - t.Blue(), 150));
        g.DrawString(Text, x, y + 1);
        g.SetForeColor(fw::SystemColors::Named("textColor").value_or(fw::Color::RGB(0, 0, 0)));
        g.DrawString(Text, x, y);
    } else {
        g.SetForeColor(fw::Color::RGB(0, 0, 0, 153));
        g.DrawString(Text, x, y);
    }
}

void myButton::Event_Paint(fw::Graphics& g, const std::vector<fw::Rect>&) {
    fw::Guard("myButton.Paint", [&] { PaintInto(g); });
}

bool myButton::Event_MouseDown(std::int64_t, std::int64_t) {
    return fw::GuardOr("myButton.MouseDown", false, [&] {
        Pressed = true;
        Refresh(false);
        return true;
    });
}

void myButton::Event_MouseDrag(std::int64_t, std::int64_t) {
    if (!PointerOver()) {
        Pressed = false;
        Refresh(false);
    }
}

void myButton::Event_MouseEnter() { Invalidate(false); }

void myButton::Event_MouseExit() {
    fw::Guard("myButton.MouseExit", [&] {
        Pressed = false;
        Invalidate(false);
    });
}

void myButton::Event_MouseUp(std::int64_t, std::int64_t) {
    fw::Guard("myButton.MouseUp", [&] {
        Invalidate(false);
        // Cleared after Action, and also when Action fails.
        struct Release {
            bool& pressed;
            ~Release() { pressed = false; }
        } release{Pressed};
        if (Pressed && Action) Action();
    });
}
