/*
 * Builds and runs a modal notice with a drawn illustration. ShowPrompt takes the window from
 * Instance, which constructs, builds and opens it hidden when the held one is missing or closed,
 * and then waits in ShowModal. Painting runs from the canvas's OnPaint to Canvas1_Paint, which
 * draws a cached picture and a frame over it. DrawBackdrop makes that picture once, on first
 * request, from fixed coordinates in a 660 by 261 space, which is also the canvas size that Build
 * lays out.
 */
#include "windows/AcessibilitySetting.h"

#include "platform/core/Color.h"
#include "platform/core/Errors.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"

namespace {

// Returns a reference so that Instance can replace the holder's content. A closed window stays
// referenced here until the next Instance call puts a new one in its place.
std::shared_ptr<AcessibilitySetting>& Shared() {
    static std::shared_ptr<AcessibilitySetting> instance;
    return instance;
}

constexpr int kCanvasWidth = 660;
constexpr int kCanvasHeight = 261;

// A key cap with its label, `width` wide, top-left at (x, y).
void KeyCap(fw::Graphics& g, double x, double y, double width, const char* label) {
    g.SetForeColor(fw::Color::RGB(250, 250, 250));
    g.FillRoundRect(x, y, width, 30, 8, 8);
    g.SetForeColor(fw::Color::RGB(150, 150, 150));
    g.SetPenWidth(1);
    g.SetPenHeight(1);
    g.DrawRoundRect(x, y, width, 30, 8, 8);
    g.SetForeColor(fw::Color::RGB(40, 40, 40));
    // Size and weight are set before StringWidth measures, so the centring fits the text as drawn:
    // a label 30 wide on a 70-wide cap starts 20 in from its left edge. The colour and size set
    // here stay in force for the caller.
    g.SetTextSize(13);
    g.SetBold(true);
    g.DrawString(label, x + (width - g.StringWidth(label)) / 2, y + 20);
    g.SetBold(false);
}

void DrawBackdrop(fw::Graphics& g) {
    g.SetForeColor(fw::Color::RGB(228, 230, 233));
    g.FillRect(0, 0, kCanvasWidth, kCanvasHeight);

    // The Terminal window: title bar, tab bar, terminal text.
    const double left = 70, top = 18, width = 520, height = 222;
    g.SetForeColor(fw::Color::RGB(30, 32, 36));
    g.FillRoundRect(left, top, width, height, 12, 12);
    g.SetForeColor(fw::Color::RGB(214, 216, 220));
    g.FillRoundRect(left, top, width, 28, 12, 12);
    // Squares off the lower corners of the title bar: the rounded shape spans y 18 to 46, and this
    // covers 32 to 46, so the tab bar joins it without gaps.
    g.FillRect(left, top + 14, width, 14);
    g.SetForeColor(fw::Color::RGB(60, 60, 60));
    g.SetTextSize(12);
    g.SetBold(true);
    g.DrawString("Terminal", left + (width - g.StringWidth("Terminal")) / 2, top + 19);
    g.SetBold(false);

    const double tabTop = top + 28;
    g.SetForeColor(fw::Color::RGB(196, 198, 203));
    g.FillRect(left, tabTop, width, 26);
    const char* tabs[] = {"web", "database"};
    // Tabs are 110 wide and advance by 114, leaving gaps of 4: they start at 78 and 192, and x
    // ends at 306, where the dashed outline goes.
    double x = left + 8;
    for (const char* tab : tabs) {
        // Compares pointers, not text, which works because the loop copies the array's own
        // pointers. The first tab takes the terminal's background colour and so looks selected.
        g.SetForeColor(tab == tabs[0] ? fw::Color::RGB(30, 32, 36) : fw::Color::RGB(172, 175, 181));
        g.FillRect(x, tabTop + 3, 110, 23);
        g.SetForeColor(tab == tabs[0] ? fw::Color::RGB(235, 235, 235) : fw::Color::RGB(50, 50, 50));
        g.DrawString(tab, x + 12, tabTop + 19);
        x += 114;
    }
    // The tab that was not made: a dashed outline with a plus.
    g.SetForeColor(fw::Color::RGB(200, 40, 40));
    g.StrokeLine(x, tabTop + 4, x + 110, tabTop + 4, 1.5, 4, 3);
    g.StrokeLine(x, tabTop + 25, x + 110, tabTop + 25, 1.5, 4, 3);
    g.StrokeLine(x, tabTop + 4, x, tabTop + 25, 1.5, 4, 3);
    g.StrokeLine(x + 110, tabTop + 4, x + 110, tabTop + 25, 1.5, 4, 3);
    g.SetTextSize(16);
    g.SetBold(true);
    g.DrawString("+", x + 50, tabTop + 20);
    g.SetBold(false);

    g.SetTextFont("Monospace");
    g.SetTextSize(12);
    g.SetForeColor(fw::Color::RGB(120, 220, 120));
    g.DrawString("deploy@web:~$", left + 14, tabTop + 50);
    g.SetForeColor(fw::Color::RGB(220, 220, 220));
    g.DrawString("tail -f /var/log/syslog", left + 120, tabTop + 50);
    // Puts the font back before the key caps, since KeyCap sets size and weight but no font.
    g.SetTextFont("System");

    // The key press that asks the Terminal for the new tab.
    const double keysTop = tabTop + 100;
    // Centres the row of caps and gaps, 220 in total, in the 520-wide terminal: it starts at 70 +
    // 150 = 220, so the caps begin at 220, 310 and 400, and the last ends at 440.
    double keyX = left + (width - (70 + 20 + 70 + 20 + 40)) / 2;
    KeyCap(g, keyX, keysTop, 70, "Ctrl");
    // KeyCap leaves dark text at size 13, so colour and size are set again before each plus sign.
    g.SetForeColor(fw::Color::RGB(220, 220, 220));
    g.SetTextSize(16);
    g.DrawString("+", keyX + 74, keysTop + 21);
    keyX += 90;
    KeyCap(g, keyX, keysTop, 70, "Shift");
    g.SetForeColor(fw::Color::RGB(220, 220, 220));
    g.SetTextSize(16);
    g.DrawString("+", keyX + 74, keysTop + 21);
    keyX += 90;
    KeyCap(g, keyX, keysTop, 40, "T");
}

}  // namespace

AcessibilitySetting::AcessibilitySetting() : Window(Frame::Document, 700, 394) {}

std::shared_ptr<AcessibilitySetting> AcessibilitySetting::Instance() {
    auto& shared = Shared();
    if (shared == nullptr || shared->IsClosed()) {
        shared = std::make_shared<AcessibilitySetting>();
        // Build runs after make_shared rather than in the constructor because it passes Self(), a
        // shared pointer to this window, to every control it adds.
        shared->Build();
        shared->setVisible(false);
        shared->Open();
    }
    return shared;
}

void AcessibilitySetting::ShowPrompt() {
    fw::Guard("AcessibilitySetting.ShowPrompt", [] {
        // The local pointer keeps the window alive for the whole modal run, whatever happens to
        // the shared holder meanwhile.
        auto window = Instance();
        window->ShowModal();
        // If the modal run ended with the window merely hidden, closing it here makes the next
        // Instance call build a new one.
        if (!window->IsClosed()) window->Close();
    });
}

fw::PictureRef AcessibilitySetting::MarquellAccessibility() {
    // The static is initialised by the first call, and later calls return the same picture. If
    // drawing throws, the static stays unset and the next call tries again.
    static const fw::PictureRef picture = [] {
        auto made = fw::Picture::Create(kCanvasWidth, kCanvasHeight, 2.0);
        DrawBackdrop(*made->Graphics());
        return made;
    }();
    return picture;
}

void AcessibilitySetting::Build() {
    setTitle("Terminal Tab Not Opened");
    setResizable(false);
    setHasCloseButton(true);
    setHasMinimizeButton(false);
    setHasMaximizeButton(false);

    label1_ = fw::Add<fw::Label>(Self(), "Label1", {20, 9, 660, 27});
    label1_->setBold(true);
    label1_->setTextSize(20);
    label1_->setAlignment(fw::TextAlignment::Center);
    label1_->setText("Unable to create new Tab in Terminal");

    label2_ = fw::Add<fw::Label>(Self(), "Label2", {20, 38, 660, 41});
    label2_->setMultiline(true);
    label2_->setAlignment(fw::TextAlignment::Center);
    label2_->setText(
        "The Terminal refused the new tab (Ctrl+Shift+T) or could not be reached.\r"
        "Keep the Terminal running and in front, then launch the group again.");

    // Keep this size equal to kCanvasWidth and kCanvasHeight: Canvas1_Paint stretches the picture
    // to the canvas, so other proportions would distort it.
    canvas1_ = fw::Add<fw::Canvas>(Self(), "Canvas1", {20, 85, 660, 261});
    canvas1_->setTransparent(true);
    canvas1_->setEraseBackground(true);
    canvas1_->setDoubleBuffer(false);
    canvas1_->setAcceptFocus(false);
    canvas1_->setUseFocusRing(false);

    pushButton1_ = fw::Add<fw::PushButton>(Self(), "PushButton1", {310, 358, 80, 20});
    pushButton1_->setCaption("OK");
    pushButton1_->setDefault(true);

    // The handlers capture a plain this because the window owns the controls; a shared pointer
    // here would form a cycle and keep the window from being freed.
    canvas1_->OnPaint = [this](fw::Canvas& canvas, fw::Graphics& g, const std::vector<fw::Rect>& areas) {
        Canvas1_Paint(canvas, g, areas);
    };
    pushButton1_->OnAction = [this](fw::PushButton&) { PushButton1_Action(); };
}

void AcessibilitySetting::Canvas1_Paint(fw::Canvas& canvas, fw::Graphics& g, const std::vector<fw::Rect>&) {
    // The picture goes first, since the translucent frame must blend over it.
    g.DrawPicture(MarquellAccessibility(), 0, 0, static_cast<double>(canvas.Width()),
                  static_cast<double>(canvas.Height()));
    // Red at 40 % opacity (transparency 153 of 255).
    g.SetForeColor(fw::Color::FromPacked(0x99FF0000u));
    g.SetPenWidth(3);
    g.SetPenHeight(3);
    g.DrawRect(0, 0, static_cast<double>(canvas.Width()), static_cast<double>(canvas.Height()));
}

void AcessibilitySetting::PushButton1_Action() { Close(); }
