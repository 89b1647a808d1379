// Animation steps that the refresh tick runs, defined here until their own
// code arrives: each does nothing yet.
#include "canvas/ZarvoScrollingCanvas.h"

void ZarvoScrollingCanvas::zoomTimerRun(TimerKRM*) {}
void ZarvoScrollingCanvas::ZoomSnapBackTimerRun(TimerKRM*) {}
void ZarvoScrollingCanvas::ScrollToTimerRun(TimerKRM*) {}
void ZarvoScrollingCanvas::ScrollToMouseTimerRun(TimerKRM*) {}
void ZarvoScrollingCanvas::DragScrollTimerRun(TimerKRM*) {}
