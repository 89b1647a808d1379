/*
 * Builds the view in a fixed order: the host gets its palette and scale before the canvas opens on
 * it, and the system colours are refreshed last, once the widget has the palette too.
 */
#include "GalleryTesting.h"

#include "grid/view/GridTheme.h"
#include "grid/view/ViewProbe.h"

namespace gallery_testing {

std::shared_ptr<GalleryView> OpenInPalette(const QPalette& palette, std::int64_t width, std::int64_t height,
                                           double scale) {
    auto host = canvas_testing::TransientHost();
    host->palette = palette;
    host->ratio = scale;
    auto v = canvas_testing::OpenCanvas<GalleryView>(width, height, host);
    v->frameWidth = width;
    v->frameHeight = height;
    v->backdrop = palette.color(QPalette::Window);
    if (QWidget* widget = v->NativeWidget()) widget->setPalette(palette);
    ThemeOf(*v).UpdateSystemColors();
    return v;
}

}  // namespace gallery_testing
