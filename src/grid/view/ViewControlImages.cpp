// Images of the system's controls for check box, pop-up, date and progress
// cells, drawn by the style (fw::NativeControls) at the view's backing scale
// and in its palette, so they follow the light or dark appearance.

#include <algorithm>
#include <cmath>

#include <QWidget>

#include "canvas/CanvasWidgetHost.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridRenderer.h"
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

int GridRenderer::CheckBoxSlot(std::int64_t state, bool lively) {
    if (state == 0) return 2;
    if (state == 1) return lively ? 0 : 1;
    return lively ? 3 : 4;
}

namespace {

// The look of the view's control images: its palette, scale and activity.
fw::NativeControls::Look LookOf(const DataViewInternals& view, double scale, bool active) {
    fw::NativeControls::Look look;
    look.scale = scale;
    look.active = active;
    if (view.NativeHost())
        look.palette = view.NativeHost()->Palette();
    else if (const QWidget* w = view.NativeWidget())
        look.palette = w->palette();
    return look;
}

// Index of a check box picture: the state kind (unchecked, checked, mixed),
// then enabled, then active.
std::size_t CheckBoxKey(std::int64_t state, bool enabled, bool active) {
    const std::size_t kind = state == 0 ? 0 : state == 1 ? 1 : 2;
    return kind * 4 + (enabled ? 2 : 0) + (active ? 1 : 0);
}

}  // namespace

fw::PictureRef GridRenderer::Render_CheckBox(std::int64_t state, bool enabled) {
    if (!view_.IsOpen()) return nullptr;
    const double s = view_.BackingScale();
    // The named pictures (by CheckBoxSlot) hold the last picture made for
    // their slot; one dropped elsewhere (a change of backing scale) drops all.
    fw::PictureRef* named[] = {&view_.d_->CheckboxCheckedPic, &view_.d_->CheckboxInactiveCheckedPic,
                               &view_.d_->CheckboxUncheckedPic,
                               &view_.d_->CheckboxMixedPic, &view_.d_->CheckboxInactiveMixedPic};
    bool dropped = false;
    for (std::size_t i = 0; i < 5; ++i)
        if (*named[i] != CheckBoxNamedImages[i]) dropped = true;
    if (!view_.d_->CHeckBoxImageValid || s != DataViewInternalsPrivate::lastmBackingScale || dropped) {
        for (auto& picture : CheckBoxImages) picture.reset();
        for (auto& picture : CheckBoxNamedImages) picture.reset();
        for (fw::PictureRef* picture : named) picture->reset();
    }
    DataViewInternalsPrivate::lastmBackingScale = s;
    const bool active = view_.FocusState() != 2;
    fw::PictureRef& slot = CheckBoxImages[CheckBoxKey(state, enabled, active)];
    if (!slot) {
        // The style's check box: 0 off, 1 on, anything else mixed.
        const int native = state == 0 ? 0 : state == 1 ? 1 : 2;
        slot = fw::NativeControls::CheckBox(native, enabled, LookOf(view_, s, active));
        const auto i = static_cast<std::size_t>(CheckBoxSlot(state, enabled && (active || state == 0)));
        // The unchecked picture read by the cell height measure is an enabled one.
        if (state != 0 || enabled) {
            *named[i] = slot;
            CheckBoxNamedImages[i] = slot;
        }
    }
    view_.d_->CHeckBoxImageValid = true;
    return slot;
}

fw::PictureRef GridRenderer::Render_PopupMenu(std::int64_t width, std::int64_t height) {
    if (width == 0 || height == 0) return nullptr;
    if (view_.d_->PopupArrowsImage) return view_.d_->PopupArrowsImage;
    view_.d_->PopupArrowsImage =
        fw::NativeControls::PopupArrow(LookOf(view_, view_.BackingScale(), view_.FocusState() != 2));
    return view_.d_->PopupArrowsImage;
}

fw::PictureRef GridRenderer::Render_PopupCalendar(std::int64_t width, std::int64_t height) {
    if (width == 0 || height == 0) return nullptr;
    // Pictures are kept by size, as long as PopupCalImage (the last one
    // made) is not dropped; a few sizes at most are in use at a time.
    constexpr std::size_t kMaxSizes = 32;
    if (!view_.d_->PopupCalImage || PopupCalImages.size() >= kMaxSizes) PopupCalImages.clear();
    const auto key = std::make_pair(width, height);
    if (auto it = PopupCalImages.find(key); it != PopupCalImages.end()) {
        view_.d_->PopupCalImage = it->second;
        return view_.d_->PopupCalImage;
    }
    const double s = view_.BackingScale();
    const int w = PixelSide(width);
    const int h = PixelSide(height);
    fw::PictureRef composite = PixelPicture(w, h, s);
    fw::PictureRef arrow = fw::NativeControls::PopupArrow(LookOf(view_, s, view_.FocusState() != 2));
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
    PopupCalImages[key] = composite;
    view_.d_->PopupCalImage = composite;
    return view_.d_->PopupCalImage;
}

fw::PictureRef GridRenderer::Render_ProgressBar(double value, std::int64_t width, std::int64_t height) {
    if (!view_.IsOpen()) return fw::Picture::Create(1, 1);
    const double s = view_.BackingScale();
    const int w = PixelSide(width);
    const int h = PixelSide(height);
    fw::PictureRef& p = ProgressBuffer();
    if (!p || p->PixelWidth() != w || p->PixelHeight() != h)
        p = PixelPicture(w, h, s);
    else
        p->Graphics()->ClearRect(0, 0, w, h);
    p->SetHorizontalResolution(static_cast<int>(72 * s));
    p->SetVerticalResolution(static_cast<int>(72 * s));
    fw::PictureRef bar = fw::NativeControls::ProgressBar(value, w, h, LookOf(view_, s, view_.FocusState() != 2));
    p->Graphics()->DrawPicture(bar, 0, 0, w, h);
    return p;
}

// ---- the view's operations, forwarded to its renderer ----

fw::PictureRef DataViewInternals::Render_CheckBox(std::int64_t state, bool enabled) {
    return d_->renderer_->Render_CheckBox(state, enabled);
}
fw::PictureRef DataViewInternals::Render_PopupMenu(std::int64_t width, std::int64_t height) {
    return d_->renderer_->Render_PopupMenu(width, height);
}
fw::PictureRef DataViewInternals::Render_PopupCalendar(std::int64_t width, std::int64_t height) {
    return d_->renderer_->Render_PopupCalendar(width, height);
}
fw::PictureRef DataViewInternals::Render_ProgressBar(double value, std::int64_t width, std::int64_t height) {
    return d_->renderer_->Render_ProgressBar(value, width, height);
}

}  // namespace ZarvoDataView::Internal
