#pragma once
// Work the Terminal's first window waits for that needs neither the main
// thread nor anything the start makes first, done on a thread of its own
// while the main thread makes the application and the window: the platform
// plugin Qt is about to load (the xcb plugin and the libraries it needs,
// mapped and their symbols bound), fontconfig's configuration and font caches
// loaded, the session bus connected (Qt's accessibility bridge connects to it
// as the first window is made, and waits for it). Qt does the same work
// itself when nothing did it before: the warming only makes it earlier, so
// that the main thread finds it done.

#include <string>
#include <thread>

namespace terminal {

class WarmUp {
public:
    enum class Work { PlatformPlugin, Fonts, SessionBus };

    // Starts `work` on a thread of its own (when no thread can be started,
    // or no platform plugin is known to be the one Qt loads, nothing: Qt does
    // the work when it needs it). The platform plugin is to be warmed before
    // the application object is made, the session bus after.
    explicit WarmUp(Work work);
    // Waits for the work to end.
    ~WarmUp();
    WarmUp(const WarmUp&) = delete;
    WarmUp& operator=(const WarmUp&) = delete;

    // Waits for the work to end (before the main thread needs what it makes).
    void Wait();

    // The platform plugin Qt loads for an environment that names `platform`
    // (QT_QPA_PLATFORM), `sessionType` (XDG_SESSION_TYPE) and `display`
    // (DISPLAY), each null when unset, from Qt's `pluginsFolder`: the xcb
    // plugin where Qt is left to choose on an X display, or is told xcb;
    // empty where Qt would take another (Wayland's, a named other one).
    static std::string PlatformPluginFor(const char* platform, const char* sessionType, const char* display,
                                         const std::string& pluginsFolder);

private:
    std::thread thread_;
};

}  // namespace terminal
