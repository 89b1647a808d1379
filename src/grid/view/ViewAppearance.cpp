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
// Live resizing is followed from the canvas's widget: a resize while a mouse
// button is down starts it, and the button's release or a quiet period of
// LiveResizeQuietMs without a further resize ends it (window managers move
// window edges without telling the application of the button, so the quiet
// period is what ends most live resizes).

#include <QEvent>
#include <QGuiApplication>

#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/HeadingStrip.h"
#include "support/TimerKRM.h"

namespace ZarvoDataView::Internal {

void DataViewInternalsPrivate::setIsLiveResizing(bool on) {
    heading_->DropColumnPictures();
    mIsLiveResizing = on;
}

// Live resizing follows the canvas's widget: a resize while a mouse
// button is down starts it (or keeps it going); the button's release or
// LiveResizeQuietMs without a further resize ends it.
void DataViewInternalsPrivate::LiveResizeStep(bool buttonDown) {
    if (!mIsLiveResizing) {
        if (!buttonDown) return;
        setIsLiveResizing(true);
    }
    // Each further resize moves the end of the quiet period.
    LiveResizeTimer->setMode(1);
}

void DataViewInternalsPrivate::LiveResizeButtonReleased() {
    if (!mIsLiveResizing) return;
    LiveResizeTimer->setMode(0);
    setIsLiveResizing(false);
    q->Invalidate();
}

void DataViewInternalsPrivate::HandleTimer_LiveResizeQuiet(TimerKRM&) { LiveResizeButtonReleased(); }

bool DataViewInternals::FilterEvent(QObject* watched, QEvent* event) {
    if (watched == NativeWidget()) {
        switch (event->type()) {
        case QEvent::Resize:
            if (IsOpen()) d_->LiveResizeStep(PointerButtonDown() || QGuiApplication::mouseButtons() != Qt::NoButton);
            break;
        case QEvent::MouseButtonRelease: d_->LiveResizeButtonReleased(); break;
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
    doRaiseThemechanged();
}

bool DataViewInternalsPrivate::IsLiveResizing() const { return mIsLiveResizing; }

}  // namespace ZarvoDataView::Internal
