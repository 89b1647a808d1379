#include "windows/PositioningWindow.h"

#include <QWidget>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/core/Color.h"
#include "platform/core/Errors.h"
#include "platform/draw/SystemColors.h"
#include "platform/core/WindowFrame.h"
#include "platform/widgets/Keyboard.h"

namespace {

std::shared_ptr<PositioningWindow>& Shared() {
    static std::shared_ptr<PositioningWindow> instance;
    return instance;
}

constexpr const char* kExplanation =
    "Move this window to the position and size you would like the new session to open at, then press \"Done.\"";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the field may still be written: it lives, and so does its window.
std::shared_ptr<fw::TextField> Writable(const std::weak_ptr<fw::TextField>& weak) {
    auto field = weak.lock();
    if (field == nullptr || field->IsClosed()) return nullptr;
    auto window = field->TrueWindow();
    if (window == nullptr || window->IsClosed()) return nullptr;
    return field;
}

std::string FieldText(const std::shared_ptr<fw::TextField>& field) {
    return field != nullptr && !field->IsClosed() ? field->Text() : std::string();
}

}  // namespace

PositioningWindow::PositioningWindow() : Window(Frame::Document, 356, 257) {}

std::shared_ptr<PositioningWindow> PositioningWindow::Instance() {
    auto& shared = Shared();
    if (shared == nullptr || shared->IsClosed()) {
        shared = std::make_shared<PositioningWindow>();
        shared->Build();
        shared->Open();
        // The native window exists from the start, so that bounds given while
        // it is hidden are the content area's when it first shows.
        if (QWidget* widget = shared->NativeWidget()) widget->winId();
    }
    return shared;
}

std::shared_ptr<PositioningWindow> PositioningWindow::Existing() {
    auto& shared = Shared();
    if (shared == nullptr || shared->IsClosed()) return nullptr;
    return shared;
}

void PositioningWindow::Select(const std::shared_ptr<fw::TextField>& x, const std::shared_ptr<fw::TextField>& y,
                               const std::shared_ptr<fw::TextField>& w, const std::shared_ptr<fw::TextField>& h) {
    fw::Guard("PositioningWindow.SetPosition", [&] { Instance()->SetPosition(x, y, w, h); });
}

void PositioningWindow::HideIfShown() {
    auto window = Existing();
    if (window != nullptr && window->Visible()) window->Hide();
}

// ------------------------------------------------------------------ conversions

double PositioningWindow::FieldNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t start = i;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return 0.0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j])) ++j;
            i = j;
        }
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + i, value);
    (void)end;
    if (error != std::errc()) value = error == std::errc::result_out_of_range ? 0.0 : value;
    return negative ? -value : value;
}

std::optional<std::int64_t> PositioningWindow::FieldValue(std::string_view text, double offset) {
    if (text.empty()) return std::nullopt;
    double value = std::trunc(FieldNumber(text) + offset);
    if (!std::isfinite(value)) value = 0.0;
    constexpr double kLimit = std::numeric_limits<int>::max();
    return static_cast<std::int64_t>(std::clamp(value, -kLimit, kLimit));
}

PositioningWindow::FieldTexts PositioningWindow::FieldsFor(const fw::Rect& content, std::int64_t titleBar) {
    return {std::to_string(content.Left), std::to_string(content.Top - titleBar), std::to_string(content.Width),
            std::to_string(content.Height + titleBar)};
}

std::string PositioningWindow::LocationText(const fw::Rect& content, std::int64_t titleBar) {
    return "Left: " + std::to_string(content.Left) + "  Top:" + std::to_string(content.Top + titleBar) + "\r" +
           "Width: " + std::to_string(content.Width) + "   Height: " + std::to_string(content.Height);
}

std::int64_t PositioningWindow::DoneLeft(std::int64_t windowWidth, std::int64_t buttonWidth) {
    return static_cast<std::int64_t>(std::trunc(static_cast<double>(windowWidth) / 2.0 -
                                                static_cast<double>(buttonWidth) / 2.0));
}

// ------------------------------------------------------------------ layout

void PositioningWindow::Build() {
    setTitle("Placement");
    setFitsText(true);
    setMinSize(64, 64);
    setMaxSize(32000, 32000);
    setResizable(true);
    setHasCloseButton(false);
    setHasMinimizeButton(false);
    setHasMaximizeButton(false);
    setVisible(false);

    locationLabel_ = fw::Add<fw::Label>(Self(), "LocationLabel", {20, 17, 316, 48});
    locationLabel_->setMultiline(true);
    locationLabel_->setAlignment(fw::TextAlignment::Center);
    locationLabel_->setTextSize(16);
    locationLabel_->setLockRight(true);

    pushButton1_ = fw::Add<fw::PushButton>(Self(), "PushButton1", {138, 212, 80, 25});
    pushButton1_->setCaption("Done");
    pushButton1_->setDefault(true);
    pushButton1_->setLockTop(false);
    pushButton1_->setLockBottom(true);

    label2_ = fw::Add<fw::Label>(Self(), "Label2", {20, 77, 316, 135});
    label2_->setMultiline(true);
    label2_->setAlignment(fw::TextAlignment::Center);
    label2_->setTextSize(15);
    label2_->setText(kExplanation);
    label2_->setLockRight(true);
    label2_->setLockBottom(true);

    pushButton1_->OnAction = [this](fw::PushButton&) { PushButton1_Action(); };
}

// ------------------------------------------------------------------ behaviour

void PositioningWindow::PushButton1_Action() { Hide(); }

void PositioningWindow::SetPosition(const std::shared_ptr<fw::TextField>& x, const std::shared_ptr<fw::TextField>& y,
                                    const std::shared_ptr<fw::TextField>& w,
                                    const std::shared_ptr<fw::TextField>& h) {
    fw::Guard("PositioningWindow.SetPosition", [&] {
        auto self = Self();
        xfield = x;
        yfield = y;
        hfield = h;
        wfield = w;
        // Every text is read before anything moves: a move writes the window's
        // bounds back into these same fields.
        const double titleBar = fw::TitleBarHeight();
        const auto left = FieldValue(FieldText(x), 0.0);
        const auto top = FieldValue(FieldText(y), titleBar);
        const auto width = FieldValue(FieldText(w), 0.0);
        const auto height = FieldValue(FieldText(h), -titleBar);
        if (left) setLeft(*left);
        if (top) setTop(*top);
        if (width) setWidth(*width);
        if (height) setHeight(*height);
        ShowModal();
        WriteBack();
        Hide();
    });
}

void PositioningWindow::WriteBack() {
    const FieldTexts texts = FieldsFor(fw::Rect(Left(), Top(), Width(), Height()), fw::TitleBarHeight());
    if (auto field = Writable(xfield)) field->setText(texts.x);
    if (auto field = Writable(yfield)) field->setText(texts.y);
    if (auto field = Writable(hfield)) field->setText(texts.h);
    if (auto field = Writable(wfield)) field->setText(texts.w);
}

void PositioningWindow::UpdateLocation() {
    if (locationLabel_ == nullptr) return;
    locationLabel_->setText(LocationText(fw::Rect(Left(), Top(), Width(), Height()), fw::TitleBarHeight()));
}

void PositioningWindow::CentreDone() {
    if (pushButton1_ == nullptr) return;
    pushButton1_->setLeft(DoneLeft(Width(), pushButton1_->Width()));
}

void PositioningWindow::Event_Open() {
    // Translucent where a compositor draws window opacity; opaque elsewhere.
    setOpacity(0.9);
    setBackgroundColor(fw::SystemColors::Current("controlBackgroundColor"));
    origin = fw::Point(0, 0);
    Window::Event_Open();
}

bool PositioningWindow::Event_CancelClose(bool appQuitting) {
    if (appQuitting) return false;
    // Never closed by the user: hidden, keeping its place and its fields.
    Hide();
    return true;
}

bool PositioningWindow::Event_MouseDown(std::int64_t x, std::int64_t y) {
    const fw::Rect frame = Bounds();
    origin = fw::Point(x + (Left() - frame.Left), y + (Top() - frame.Top));
    return true;
}

void PositioningWindow::Event_MouseDrag(std::int64_t, std::int64_t) {
    const fw::Point pointer = fw::Pointer::GlobalPosition();
    fw::Rect frame = Bounds();
    frame.Left = pointer.X - origin.X;
    frame.Top = pointer.Y - origin.Y;
    setBounds(frame);
}

void PositioningWindow::Event_Moved() {
    UpdateLocation();
    WriteBack();
    Window::Event_Moved();
}

void PositioningWindow::Event_Resized() {
    CentreDone();
    WriteBack();
    UpdateLocation();
    Window::Event_Resized();
}

void PositioningWindow::Event_Resizing() {
    CentreDone();
    WriteBack();
    UpdateLocation();
    Window::Event_Resizing();
}
