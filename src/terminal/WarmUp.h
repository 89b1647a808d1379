#pragma once
// Work the Terminal's first window waits for that needs neither the main
// thread nor anything the start makes first, done on a thread of its own
// while the main thread makes the application and the window: fontconfig's
// configuration and font caches loaded, the session bus connected (Qt's
// accessibility bridge connects to it as the first window is made, and waits
// for it). Qt does the same work itself when nothing did it before: the
// warming only makes it earlier, so that the main thread finds it done.

#include <thread>

namespace terminal {

class WarmUp {
public:
    enum class Work { Fonts, SessionBus };

    // Starts `work` on a thread of its own (when no thread can be started,
    // nothing: Qt does the work when it needs it). The session bus needs the
    // application object made first.
    explicit WarmUp(Work work);
    // Waits for the work to end.
    ~WarmUp();
    WarmUp(const WarmUp&) = delete;
    WarmUp& operator=(const WarmUp&) = delete;

    // Waits for the work to end (before the main thread needs what it makes).
    void Wait();

private:
    std::thread thread_;
};

}  // namespace terminal
