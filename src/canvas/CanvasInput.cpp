// Placeholder definitions, replaced by the input routing code.
#include "canvas/ZarvoScrollingCanvas.h"

bool ZarvoScrollingCanvas::Event_MouseDown(std::int64_t, std::int64_t) { return false; }
void ZarvoScrollingCanvas::Event_MouseDrag(std::int64_t, std::int64_t) {}
void ZarvoScrollingCanvas::Event_MouseUp(std::int64_t, std::int64_t) {}
void ZarvoScrollingCanvas::Event_MouseMove(std::int64_t, std::int64_t) {}
void ZarvoScrollingCanvas::Event_MouseEnter() {}
void ZarvoScrollingCanvas::Event_MouseExit() {}
bool ZarvoScrollingCanvas::Event_KeyDown(const std::string&) { return false; }
bool ZarvoScrollingCanvas::Event_ConstructContextualMenu(const std::shared_ptr<fw::MenuItem>&, std::int64_t,
                                                         std::int64_t) {
    return false;
}
bool ZarvoScrollingCanvas::Event_ContextualMenuAction(const std::shared_ptr<fw::MenuItem>&) { return false; }
bool ZarvoScrollingCanvas::Event_DragOver(std::int64_t, std::int64_t, const std::shared_ptr<fw::DragItem>&,
                                          std::int64_t) {
    return false;
}
void ZarvoScrollingCanvas::Event_DropObject(const std::shared_ptr<fw::DragItem>&, std::int64_t) {}
bool ZarvoScrollingCanvas::DoMouseDown(std::int64_t, std::int64_t) { return false; }
void ZarvoScrollingCanvas::dragTimerRun(TimerKRM&) {}
void ZarvoScrollingCanvas::setDragScrollTimer(bool v) { mDragScrollTimer = v; }
