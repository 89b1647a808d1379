// Images of the system's controls for check box, pop-up, date and progress
// cells, drawn by the style (fw::NativeControls) at the view's backing scale
// and in its palette, so they follow the light or dark appearance.

#include <algorithm>
#include <cmath>

#include <QWidget>

#include "grid/view/DataViewInternals.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/NativeControls.h"

namespace ZarvoDataView::Internal {

namespace {

// The progress picture every view draws into; the next request redraws it.
fw::PictureRef& ProgressBuffer() {
    static fw::PictureRef buffer;
    return buffer;
}

int PixelSide(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, 1, fw::Picture::kMaxSide));
}

// A transparent picture of exactly width x height pixels that draws at its
// size in points at scale s.
fw::PictureRef PixelPicture(int width, int height, double s) {
    auto picture = fw::Picture::Create(width, height, 1.0);
    const int dpi = static_cast<int>(72 * s);
    picture->SetHorizontalResolution(dpi);
    picture->SetVerticalResolution(dpi);
    return picture;
}

}  // namespace

int DataViewInternals::CheckBoxSlot(std::int64_t state, bool lively) {
    if (state == 0) return 2;
    if (state == 1) return lively ? 0 : 1;
    return lively ? 3 : 4;
}

fw::PictureRef DataViewInternals::Render_CheckBox(std::int64_t state, bool enabled) {
    if (!isOpen) return nullptr;
    const double s = BackingScale();
    if (!CHeckBoxImageValid || s != lastmBackingScale) {
        CheckboxCheckedPic.reset();
        CheckboxInactiveCheckedPic.reset();
        CheckboxUncheckedPic.reset();
        CheckboxMixedPic.reset();
        CheckboxInactiveMixedPic.reset();
    }
    lastmBackingScale = s;
    const bool active = FocusState() != 2;
    fw::PictureRef* cached[] = {&CheckboxCheckedPic, &CheckboxInactiveCheckedPic, &CheckboxUncheckedPic,
                               &CheckboxMixedPic, &CheckboxInactiveMixedPic};
    fw::PictureRef& slot = *cached[CheckBoxSlot(state, active && enabled)];
    if (slot) return slot;

    fw::NativeControls::Look look;
    look.scale = s;
    look.active = active;
    if (const QWidget* w = NativeWidget()) look.palette = w->palette();
    // The style's check box: 0 off, 1 on, anything else mixed.
    const int native = state == 0 ? 0 : state == 1 ? 1 : 2;
    slot = fw::NativeControls::CheckBox(native, enabled, look);
    CHeckBoxImageValid = true;
    return slot;
}

fw::PictureRef DataViewInternals::Render_PopupMenu(std::int64_t width, std::int64_t height) {
    if (width == 0 || height == 0) return nullptr;
    if (PopupArrowsImage) return PopupArrowsImage;
    fw::NativeControls::Look look;
    look.scale = BackingScale();
    look.active = FocusState() != 2;
    if (const QWidget* w = NativeWidget()) look.palette = w->palette();
    PopupArrowsImage = fw::NativeControls::PopupArrow(look);
    return PopupArrowsImage;
}

fw::PictureRef DataViewInternals::Render_PopupCalendar(std::int64_t width, std::int64_t height) {
    if (width == 0 || height == 0) return nullptr;
    if (PopupCalImage) return PopupCalImage;
    const double s = BackingScale();
    const int w = PixelSide(width);
    const int h = PixelSide(height);
    fw::PictureRef composite = PixelPicture(w, h, s);
    fw::NativeControls::Look look;
    look.scale = s;
    look.active = FocusState() != 2;
    if (const QWidget* widget = NativeWidget()) look.palette = widget->palette();
    fw::PictureRef arrow = fw::NativeControls::PopupArrow(look);
    auto g = composite->Graphics();
    const int iw = arrow->PixelWidth();
    const int ih = arrow->PixelHeight();
    g->DrawPicture(arrow, w - iw, h / 2.0 - ih / 2.0, iw, ih);
    // The calendar icon: a white page with a red band over its top, ten
    // points wide, between 24 and 14 points left of the right edge.
    const double left = w - 24 * s;
    g->SetForeColor(fw::Color::RGB(255, 255, 255));
    g->FillRect(left, h / 2.0 - 5 * s, 10 * s, 10 * s);
    g->SetForeColor(fw::Color::RGB(0, 0, 0));
    g->DrawRect(left, h / 2.0 - 5 * s, 10 * s, 10 * s);
    g->SetForeColor(fw::Color::RGB(255, 0, 0));
    g->FillRect(left, h / 2.0 - 6.5 * s, 10 * s, 3 * s);
    g->SetForeColor(fw::Color::RGB(0, 0, 0));
    g->DrawRect(left, h / 2.0 - 6.5 * s, 10 * s, 3 * s);
    PopupCalImage = composite;
    return PopupCalImage;
}

fw::PictureRef DataViewInternals::Render_ProgressBar(double value, std::int64_t width, std::int64_t height) {
    if (!isOpen) return fw::Picture::Create(1, 1);
    const double s = BackingScale();
    const int w = PixelSide(width);
    const int h = PixelSide(height);
    fw::PictureRef& p = ProgressBuffer();
    if (!p || p->PixelWidth() != w || p->PixelHeight() != h)
        p = PixelPicture(w, h, s);
    else
        p->Graphics()->ClearRect(0, 0, w, h);
    p->SetHorizontalResolution(static_cast<int>(72 * s));
    p->SetVerticalResolution(static_cast<int>(72 * s));
    fw::NativeControls::Look look;
    look.scale = s;
    look.active = FocusState() != 2;
    if (const QWidget* widget = NativeWidget()) look.palette = widget->palette();
    fw::PictureRef bar = fw::NativeControls::ProgressBar(value, w, h, look);
    p->Graphics()->DrawPicture(bar, 0, 0, w, h);
    return p;
}

}  // namespace ZarvoDataView::Internal
