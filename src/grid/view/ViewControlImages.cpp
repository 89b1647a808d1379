// Images of the system's controls for check box, pop-up, date and progress
// cells, drawn by the style (fw::NativeControls) at the view's backing scale
// and in its palette, so they follow the light or dark appearance.

#include <algorithm>
#include <cmath>

#include "grid/view/GridRenderer.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/NativeControls.h"
#include "platform/draw/Picture.h"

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

int GridRenderPlan::CheckBoxSlot(std::int64_t state, bool lively) {
    if (state == 0) return 2;
    if (state == 1) return lively ? 0 : 1;
    return lively ? 3 : 4;
}

namespace {

// Whether the view's window is the active one.
bool ActiveWindow(const GridFrame& frame) { return frame.focus != WindowFocus::Inactive; }

// The look of the view's control images: its palette, scale and activity.
fw::NativeControls::Look LookOf(const GridFrame& frame, double scale, bool active) {
    fw::NativeControls::Look look;
    look.scale = scale;
    look.active = active;
    look.palette = frame.controlPalette;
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
    const RendererViewport viewport = Frame().view;
    if (!viewport.open) return nullptr;
    const double s = viewport.screenScale;
    // A change of the desktop's font changes the boxes' size as a change of
    // scale does.
    const double drawnScale = s * fw::NativeControls::CheckBoxGrowth();
    // The named pictures (by GridRenderPlan::CheckBoxSlot) hold the last picture made for
    // their slot; one dropped elsewhere (a change of backing scale) drops all.
    ControlPictures& pictures = pictures_;
    fw::PictureRef* named[] = {&pictures.CheckboxCheckedPic, &pictures.CheckboxInactiveCheckedPic,
                               &pictures.CheckboxUncheckedPic, &pictures.CheckboxMixedPic,
                               &pictures.CheckboxInactiveMixedPic};
    bool dropped = false;
    for (std::size_t i = 0; i < 5; ++i)
        if (*named[i] != CheckBoxNamedImages[i]) dropped = true;
    if (!pictures.CHeckBoxImageValid || drawnScale != lastCheckBoxScale_ || dropped) {
        for (auto& picture : CheckBoxImages) picture.reset();
        for (auto& picture : CheckBoxNamedImages) picture.reset();
        for (fw::PictureRef* picture : named) picture->reset();
    }
    lastCheckBoxScale_ = drawnScale;
    const bool active = ActiveWindow(Frame());
    fw::PictureRef& slot = CheckBoxImages[CheckBoxKey(state, enabled, active)];
    if (!slot) {
        // The style's check box: 0 off, 1 on, anything else mixed.
        const int native = state == 0 ? 0 : state == 1 ? 1 : 2;
        slot = fw::NativeControls::CheckBox(native, enabled, LookOf(Frame(), s, active));
        const auto i = static_cast<std::size_t>(GridRenderPlan::CheckBoxSlot(state, enabled && (active || state == 0)));
        // The unchecked picture read by the cell height measure is an enabled one.
        if (state != 0 || enabled) {
            *named[i] = slot;
            CheckBoxNamedImages[i] = slot;
        }
    }
    pictures.CHeckBoxImageValid = true;
    return slot;
}

fw::PictureRef GridRenderer::Render_PopupMenu(std::int64_t width, std::int64_t height) {
    if (width == 0 || height == 0) return nullptr;
    ControlPictures& pictures = pictures_;
    if (pictures.PopupArrowsImage) return pictures.PopupArrowsImage;
    pictures.PopupArrowsImage =
        fw::NativeControls::PopupArrow(LookOf(Frame(), Frame().view.screenScale, ActiveWindow(Frame())));
    return pictures.PopupArrowsImage;
}

fw::PictureRef GridRenderer::Render_PopupCalendar(std::int64_t width, std::int64_t height) {
    if (width == 0 || height == 0) return nullptr;
    // Pictures are kept by size, as long as PopupCalImage (the last one
    // made) is not dropped; a few sizes at most are in use at a time.
    constexpr std::size_t kMaxSizes = 32;
    ControlPictures& pictures = pictures_;
    if (!pictures.PopupCalImage || PopupCalImages.size() >= kMaxSizes) PopupCalImages.clear();
    const auto key = std::make_pair(width, height);
    if (auto it = PopupCalImages.find(key); it != PopupCalImages.end()) {
        pictures.PopupCalImage = it->second;
        return pictures.PopupCalImage;
    }
    const double s = Frame().view.screenScale;
    const int w = PixelSide(width);
    const int h = PixelSide(height);
    fw::PictureRef composite = PixelPicture(w, h, s);
    fw::PictureRef arrow = fw::NativeControls::PopupArrow(LookOf(Frame(), s, ActiveWindow(Frame())));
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
    pictures.PopupCalImage = composite;
    return pictures.PopupCalImage;
}

fw::PictureRef GridRenderer::Render_ProgressBar(double value, std::int64_t width, std::int64_t height) {
    const RendererViewport viewport = Frame().view;
    if (!viewport.open) return fw::Picture::Create(1, 1);
    const double s = viewport.screenScale;
    const int w = PixelSide(width);
    const int h = PixelSide(height);
    fw::PictureRef& p = ProgressBuffer();
    if (!p || p->PixelWidth() != w || p->PixelHeight() != h)
        p = PixelPicture(w, h, s);
    else
        p->Graphics()->ClearRect(0, 0, w, h);
    p->SetHorizontalResolution(static_cast<int>(72 * s));
    p->SetVerticalResolution(static_cast<int>(72 * s));
    fw::PictureRef bar = fw::NativeControls::ProgressBar(value, w, h, LookOf(Frame(), s, ActiveWindow(Frame())));
    p->Graphics()->DrawPicture(bar, 0, 0, w, h);
    return p;
}

}  // namespace ZarvoDataView::Internal
