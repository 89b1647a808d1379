#pragma once
// X errors of the test helpers' own requests, recorded instead of ending the
// program. Xlib's default error handler prints "X Error of failed request"
// and exits; a helper that lists windows and then asks about each of them
// (or asks about a window it was given) meets windows that closed in
// between, and such a request failing with BadWindow is an answer ("no such
// window"), not the end of the test run. Include only from the sources that
// talk Xlib (not beside Qt or GoogleTest, whose names the X headers' macros
// hit).

#include <X11/Xlib.h>

#include <atomic>
#include <mutex>

namespace xtest {

// While a trap lives, the process's X error handler records errors instead
// of exiting: an error of the trap's display, raised on the trap's thread,
// counts as the trap's own; any other (another thread's display, a request
// outside every trap while one is set) is counted in StrayErrors() and
// otherwise ignored. Traps are taken one at a time (a thread may nest them):
// the error handler is the process's one, so setting and restoring it is
// serialised, and the trap waits for the answers to every request made inside
// it before it gives the handler back.
class XErrorTrap {
public:
    explicit XErrorTrap(Display* display) : display_(display), lock_(Mutex()) {
        outer_ = Active().exchange(this);
        previous_ = XSetErrorHandler(&XErrorTrap::Record);
        // Errors of requests made before the trap are not the trap's own.
        if (display_ != nullptr) XSync(display_, False);
        errors_ = 0;
        lastError_ = Success;
    }
    ~XErrorTrap() {
        if (display_ != nullptr) XSync(display_, False);
        XSetErrorHandler(previous_);
        Active().store(outer_);
    }
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Whether a request made inside the trap failed (waits for the server's
    // answers to the requests made so far).
    bool Failed() {
        if (display_ != nullptr) XSync(display_, False);
        return errors_.load() > 0;
    }
    // The error code of the last failed request (BadWindow, ...), Success
    // when none failed.
    int LastError() {
        Failed();
        return lastError_.load();
    }

    // Errors that reached a trap's handler but were no trap's own.
    static long StrayErrors() { return Stray().load(); }

private:
    static int Record(Display* display, XErrorEvent* event) {
        XErrorTrap* trap = Active().load();
        if (trap != nullptr && trap->display_ == display && trap->thread_ == Thread()) {
            ++trap->errors_;
            trap->lastError_ = event->error_code;
        } else {
            ++Stray();
        }
        return 0;  // Xlib ignores the value
    }
    static std::recursive_mutex& Mutex() {
        static std::recursive_mutex mutex;
        return mutex;
    }
    static std::atomic<XErrorTrap*>& Active() {
        static std::atomic<XErrorTrap*> active{nullptr};
        return active;
    }
    static std::atomic<long>& Stray() {
        static std::atomic<long> stray{0};
        return stray;
    }
    // A number standing for the calling thread.
    static const void* Thread() {
        static thread_local const char here = 0;
        return &here;
    }

    Display* display_;
    std::unique_lock<std::recursive_mutex> lock_;
    const void* thread_ = Thread();
    XErrorTrap* outer_ = nullptr;
    XErrorHandler previous_ = nullptr;
    std::atomic<int> errors_{0};
    std::atomic<int> lastError_{Success};
};

}  // namespace xtest
