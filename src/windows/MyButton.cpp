#include "windows/MyButton.h"

#include <QImage>
#include <QPainter>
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

// The least room between the caption's ink and the capsule's outline.
constexpr double kCaptionClearance = 1;

// The caption's baseline in a button `height` high, for a caption whose
// one-line height is `lineHeight`.
double CaptionBaseline(double lineHeight, double height) { return lineHeight / 2 + height / 3; }

// The least width and height of a capsule (semicircular ends of radius
// height / 2) that keeps the ink of `text`, drawn in `g` at its text size
// centred on its advance at CaptionBaseline, kCaptionClearance inside the
// outline on every row it covers. The height is found first (the ink's top
// and bottom, a copy one point lower included when `highlight`), then the
// width in a capsule of the larger of that height and `height`.
QSizeF CaptionRoom(const fw::Graphics& g, const std::string& text, double height, bool highlight) {
    const QRectF ink = g.TextInkBounds(text);
    if (ink.isEmpty()) return {0, 0};
    const double lineHeight = g.StringHeight(text, 10000);
    const double below = highlight ? 1 : 0;
    // top = lineHeight/2 + H/3 + ink.top >= clearance, and
    // bottom = lineHeight/2 + H/3 + ink.bottom + below <= H - clearance.
    const double forTop = 3 * (kCaptionClearance - lineHeight / 2 - ink.top());
    const double forBottom = 1.5 * (lineHeight / 2 + ink.bottom() + below + kCaptionClearance);
    const double least = std::max({forTop, forBottom, 0.0});
    const double h = std::max(least, height);
    const double baseline = CaptionBaseline(lineHeight, h);
    // How far the outline is inset from the button's ends on the ink's
    // farthest row from the middle.
    const double radius = h / 2;
    const double top = baseline + ink.top();
    const double bottom = baseline + ink.bottom() + below;
    const double offMiddle = std::min(radius, std::max(std::abs(top - radius), std::abs(bottom - radius)));
    const double inset = radius - std::sqrt(radius * radius - offMiddle * offMiddle);
    const double advance = g.StringWidth(text);
    const double reach = std::max(advance / 2 - ink.left(), ink.right() - advance / 2);
    return {2 * (reach + inset + kCaptionClearance), least};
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

double myButton::CaptionSize() { return fw::SystemFonts::SystemFontPixels(); }

QSizeF myButton::CaptionRoom() const {
    if (Text.empty()) return {0, 0};
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&scratch);
    fw::Graphics g(&painter, static_cast<double>(Width()), static_cast<double>(Height()));
    g.SetTextSize(CaptionSize());
    return ::CaptionRoom(g, Text, static_cast<double>(Height()), true);
}

QSizeF myButton::TextFitScale() const {
    if (IsClosed() || Width() <= 0 || Height() <= 0) return {1, 1};
    const QSizeF room = CaptionRoom();
    const auto need = [](double needed, double there) { return needed > there ? needed / there : 1.0; };
    return {need(room.width(), static_cast<double>(Width())), need(room.height(), static_cast<double>(Height()))};
}

void myButton::PaintInto(fw::Graphics& g) {
    const double size = CaptionSize();
    g.SetTextSize(size);
    const double width = g.Width();
    const double height = g.Height();
    g.SetForeColor(fw::Color::RGB(136, 136, 136, FillTransparency()));
    g.FillRoundRect(0, 0, width, height, height, height);
    if (Text.empty()) return;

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
