// Theme changes, live resizing and tool tips of the grid view.
//
// On this desktop the theme reaches the view as a palette change: the
// canvas raises ThemeChanged for its own widget's palette, and the view's
// fw::SystemColors subscription (made at Open, dropped at Close) tells it of
// the application's palette; both re-apply the theme through
// doRaiseThemechanged, which ignores a call made while one runs. The
// canvas's widget receives wheel and gesture events itself, so no separate
// hit-tracking view is needed.
//
// Live resizing (LiveResize.h) is followed from the canvas's widget: its
// resizes with the mouse button's state, and the button's release.

#include <QEvent>
#include <QGuiApplication>

#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridTheme.h"
#include "grid/view/HeadingStripFace.h"
#include "grid/view/ViewHosts.h"

namespace ZarvoDataView::Internal {

// ---- LiveResizeHost: a live resize started or ended ----

void DataViewInternals::Hosts::LiveResizeChanged(bool on) {
    view.d_->heading_->DropColumnPictures();
    if (!on) view.Invalidate();
}

bool DataViewInternals::FilterEvent(QObject* watched, QEvent* event) {
    if (watched == NativeWidget()) {
        switch (event->type()) {
        case QEvent::Resize:
            if (IsOpen()) d_->liveResize_.Step(PointerButtonDown() || QGuiApplication::mouseButtons() != Qt::NoButton);
            break;
        case QEvent::MouseButtonRelease: d_->liveResize_.ButtonReleased(); break;
        default: break;
        }
    }
    return ZarvoScrollingCanvas::FilterEvent(watched, event);
}

void DataViewInternalsPrivate::SetHelpTag(const std::string& text) {
    if (text == q->HelpTag()) return;
    q->setHelpTag(text);
}

// The canvas's ThemeChanged, as the view handles it.
void DataViewInternalsPrivate::ViewThemeChanged() {
    q->InvalidateAllCells();
    theme_->doRaiseThemechanged();
}


}  // namespace ZarvoDataView::Internal
