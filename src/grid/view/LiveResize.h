#pragma once
// The grid view's live resizing: whether the view is being resized by the
// user now, followed from its widget's resizes and the mouse button.
//
// A resize while a mouse button is down starts it (or keeps it going); the
// button's release or a quiet period of QuietMs without a further resize
// ends it (window managers move window edges without telling the
// application of the button, so the quiet period is what ends most live
// resizes). Each start and end is told to the host.
//
// Main thread only.

#include <memory>

class TimerKRM;

namespace ZarvoDataView::Internal {

class LiveResizeHost {
public:
    // Live resizing started (`on`) or ended.
    virtual void LiveResizeChanged(bool on) = 0;

protected:
    ~LiveResizeHost() = default;
};

class LiveResize {
public:
    // Live resizing ends QuietMs ms after the last resize, or at the button's release.
    static constexpr double QuietMs = 300;

    explicit LiveResize(LiveResizeHost& host);
    ~LiveResize();
    LiveResize(const LiveResize&) = delete;
    LiveResize& operator=(const LiveResize&) = delete;

    // A resize of the view, with a mouse button down or not.
    void Step(bool buttonDown);
    // The mouse button's release: live resizing ends.
    void ButtonReleased();
    // Stops the quiet period's timer (the view closes); the state is kept.
    void Stop();

    bool On() const { return on_; }
    // Whether the quiet period after the last resize is being counted.
    bool QuietPeriodRunning() const;

private:
    void Set(bool on);

    LiveResizeHost& host_;
    bool on_ = false;
    std::shared_ptr<TimerKRM> quiet_;
};

}  // namespace ZarvoDataView::Internal
