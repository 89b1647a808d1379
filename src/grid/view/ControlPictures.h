#pragma once
// The pictures the grid view's check box, pop-up and date cells are drawn
// with, as the view holds them: the five named check box pictures, the
// pop-up arrows and the last date picture, and whether the check box
// pictures still match the backing scale and appearance. The view's private struct holds it as d_->pictures, so each field is named through it (d_->pictures.PopupArrowsImage). Plain data; the renderer draws them
// (ViewControlImages.cpp), reaching them through its host, and keeps its own
// pictures by state and size (GridRenderer.h); a theme change drops them
// (ViewAppearanceColours.cpp).
//
// Main thread only.

#include "platform/draw/Picture.h"

namespace ZarvoDataView::Internal {

struct ControlPictures {
    fw::PictureRef CheckboxCheckedPic, CheckboxInactiveCheckedPic, CheckboxUncheckedPic, CheckboxMixedPic,
        CheckboxInactiveMixedPic, PopupArrowsImage, PopupCalImage;
    bool CHeckBoxImageValid = false;
};

}  // namespace ZarvoDataView::Internal
