#include "windows/MyButton.h"

#include <QRectF>

#include <algorithm>
#include <cmath>

#include "platform/core/ZarvoEvent.h"
#include "platform/core/Errors.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/SystemColors.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/Window.h"

namespace {

// The caption's size in the layout (for the system size of 13 points).
constexpr double kCaptionSize = 10;
// The least room between the caption's ink and the capsule's outline.
constexpr double kCaptionClearance = 1;
// The smallest share of the caption's size a caption is shrunk to.
constexpr double kSmallestCaptionShare = 0.5;

// The caption's baseline in a button `height` high, for a caption whose
// one-line height is `lineHeight`.
double CaptionBaseline(double lineHeight, double height) { return lineHeight / 2 + height / 3; }

// The text size at which `text`, centred on its advance in a capsule `width`
// by `height` (semicircular ends of radius height / 2), keeps its ink
// kCaptionClearance inside the outline on every row it covers: `size` when
// it fits, less when its ends would reach into the rounded ends or beyond.
// Measured in points, so the same at every scale. `g` is left at `size`.
// `highlight`: a copy is drawn one point lower.
double FittedCaptionSize(fw::Graphics& g, const std::string& text, double size, double width, double height,
                         bool highlight) {
    g.SetTextSize(size);
    const QRectF ink = g.TextInkBounds(text);
    if (ink.isEmpty()) return size;
    const double advance = g.StringWidth(text);
    const double baseline = CaptionBaseline(g.StringHeight(text, 10000), height);
    // How far the outline is inset from the button's ends on the ink's
    // farthest row from the middle.
    const double radius = height / 2;
    const double top = baseline + ink.top();
    const double bottom = baseline + ink.bottom() + (highlight ? 1 : 0);
    const double offMiddle = std::min(radius, std::max(std::abs(top - radius), std::abs(bottom - radius)));
    const double inset = radius - std::sqrt(radius * radius - offMiddle * offMiddle);
    const double room = width / 2 - inset - kCaptionClearance;
    const double reach = std::max(advance / 2 - ink.left(), ink.right() - advance / 2);
    if (reach <= room) return size;
    // Ink scales with the size, and a smaller caption covers fewer rows.
    return size * std::max(kSmallestCaptionShare, room / reach);
}

}  // namespace

myButton::myButton() {
    setTransparent(true);
    setAcceptFocus(false);
    setTabStop(true);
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

double myButton::CaptionSize() { return fw::SystemFonts::ForSystemSize(kCaptionSize); }

QSizeF myButton::TextFitScale() const {
    if (IsClosed()) return {1, 1};
    // The bar is laid out for captions at kCaptionSize: captions in a larger
    // desktop font need buttons as much larger.
    const double grown = std::max(1.0, CaptionSize() / kCaptionSize);
    return {grown, grown};
}

void myButton::PaintInto(fw::Graphics& g) {
    const double size = CaptionSize();
    g.SetTextSize(size);
    const double width = g.Width();
    const double height = g.Height();
    g.SetForeColor(fw::Color::RGB(136, 136, 136, FillTransparency()));
    g.FillRoundRect(0, 0, width, height, height, height);
    if (Text.empty()) return;

    g.SetTextSize(FittedCaptionSize(g, Text, size, width, height, Enabled()));
    const double w = g.StringWidth(Text);
    const double h = g.StringHeight(Text, 10000);
    const double x = width / 2 - w / 2;
    const double y = CaptionBaseline(h, height);
    if (Enabled()) {
        const fw::Color t = fw::SystemColors::Current("textColor");
        g.SetForeColor(fw::Color::RGB(255 - t.Red(), 255 - t.Green(), 255 - t.Blue(), 150));
        g.DrawString(Text, x, y + 1);
        g.SetForeColor(t);
        g.DrawString(Text, x, y);
    } else {
        g.SetForeColor(fw::SystemColors::Current("disabledControlTextColor"));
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

bool myButton::Event_KeyDown(const std::string& key) {
    if (key == " ") {
        if (!Pressed) {
            Pressed = true;
            Refresh(false);
        }
        return true;
    }
    if (key.size() == 1 && (key.front() == fw::KeyCode::Return || key.front() == fw::KeyCode::Enter)) {
        if (Enabled()) push();
        return true;
    }
    return fw::Canvas::Event_KeyDown(key);
}

void myButton::Event_KeyUp(const std::string& key) {
    if (key == " " && Pressed) {
        Pressed = false;
        Invalidate(false);
        if (Enabled()) push();
        return;
    }
    fw::Canvas::Event_KeyUp(key);
}

void myButton::Event_LostFocus() {
    if (Pressed) {
        Pressed = false;
        Invalidate(false);
    }
    fw::Canvas::Event_LostFocus();
}

void myButton::DrawFocusRing(fw::Graphics& g) {
    g.SetForeColor(FocusRingColor());
    g.StrokePill(1, 1, g.Width() - 2, g.Height() - 2, 2);
}

void myButton::AccessiblePress() {
    if (Enabled()) push();
}
