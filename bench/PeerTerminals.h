#pragma once
// What the benchmarks that time the Terminal beside the peer terminals urxvt
// (rxvt-unicode) and st (stterm) share: the programs and how each is started
// (a process of its own on the X server $MARQUELL_PEER_DISPLAY, the Xvfb
// with openbox that scripts/bench.sh starts, with the session bus
// $MARQUELL_PEER_BUS that it starts too, as a desktop has one, or none when
// that is "none"; an 80x24 window in DejaVu Sans Mono 12 pt;
// the Terminal on Qt's xcb platform), a reader of what their windows show
// through the X server, and the medians of rounds that take the programs in
// turn.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Processes.h"

// Xlib last: its macros (None, Bool, Status) clash with other headers.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

extern char** environ;

namespace peers {

using Clock = std::chrono::steady_clock;

constexpr int kCols = 80;
constexpr int kRows = 24;
constexpr int kFontPoints = 12;
constexpr int kScrollbackLines = 10000;

struct Rgb {
    int red, green, blue;
};

inline const char* PeerDisplay() {
    const char* display = std::getenv("MARQUELL_PEER_DISPLAY");
    return display != nullptr && display[0] != '\0' ? display : nullptr;
}

// The session bus every program runs with, or nothing: without one, each
// program runs with no session bus named (libdbus, which Qt uses, then
// looks for one through dbus-launch).
inline const char* PeerBus() {
    const char* bus = std::getenv("MARQUELL_PEER_BUS");
    return bus != nullptr && bus[0] != '\0' && std::string(bus) != "none" ? bus : nullptr;
}

inline std::optional<std::string> FindProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        return ::access(name.c_str(), X_OK) == 0 ? std::optional<std::string>(name) : std::nullopt;
    }
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t at = 0;
    while (at <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', at), folders.size());
        const std::string candidate = folders.substr(at, end - at) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return std::nullopt;
}

// A program under test and how it is started with a script as its shell.
struct Program {
    std::string name;
    std::string package;
    std::string executable;
    std::string settings;  // what the output says of its settings
    std::function<std::vector<std::string>(const std::string& exe, const std::string& script)> command;
};

// The Terminal, urxvt and st; with $MARQUELL_TERMINAL_BEFORE (another
// build of the Terminal, to compare a change with) that one too, as "Before".
inline std::vector<Program> MakePrograms() {
    const std::string font = "DejaVu Sans Mono:size=" + std::to_string(kFontPoints);
    const std::string geometry = std::to_string(kCols) + "x" + std::to_string(kRows);
    std::vector<Program> programs = {
        {"Terminal", "this build", TerminalProgram(),
         "its settings set \"Basic\" (DejaVu Sans Mono 12 pt, 80x24, 10000 lines of scrollback), Qt xcb platform",
         [](const std::string& exe, const std::string&) { return std::vector<std::string>{exe}; }},
        {"Urxvt", "rxvt-unicode", "urxvt",
         "-geometry " + geometry + " -fn 'xft:" + font + "' -sl " + std::to_string(kScrollbackLines),
         [=](const std::string& exe, const std::string& script) {
             return std::vector<std::string>{exe, "-geometry", geometry, "-fn", "xft:" + font,
                                             "-sl", std::to_string(kScrollbackLines), "-e", script};
         }},
        {"St", "stterm", "st", "-g " + geometry + " -f '" + font + "' (st keeps no scrollback)",
         [=](const std::string& exe, const std::string& script) {
             return std::vector<std::string>{exe, "-g", geometry, "-f", font, "-e", script};
         }},
    };
    if (const char* before = std::getenv("MARQUELL_TERMINAL_BEFORE"); before != nullptr && before[0] != '\0') {
        Program earlier = programs.front();
        earlier.name = "Before";
        earlier.package = "an earlier build";
        earlier.executable = before;
        earlier.settings = "the Terminal's settings, an earlier build ($MARQUELL_TERMINAL_BEFORE)";
        programs.push_back(earlier);
    }
    return programs;
}

inline const std::vector<Program>& Programs() {
    static const std::vector<Program> programs = MakePrograms();
    return programs;
}

// Why `program` cannot run here, or nothing.
inline std::optional<std::string> Unavailable(const Program& program) {
    if (!FindProgram(program.executable)) {
        return program.name + " skipped: " + program.executable + " (" + program.package + ") is not installed";
    }
    if (PeerDisplay() == nullptr) {
        return program.name + " skipped: no X display (run through scripts/bench.sh)";
    }
    return std::nullopt;
}

// Starts `program` on `display` with `script` as its shell (the Terminal
// reads $SHELL, the peers run it with -e), `folder` as its home, runtime
// and settings folder and the session bus PeerBus() (none named without
// it); standard output and error go nowhere. The process id, or 0.
inline pid_t Spawn(const Program& program, const std::string& executable, const std::string& display,
                   const std::string& folder, const std::string& script) {
    std::vector<std::string> environment = {"DISPLAY=" + display,           "HOME=" + folder,
                                            "SHELL=" + script,              "XDG_RUNTIME_DIR=" + folder,
                                            "XDG_CONFIG_HOME=" + folder + "/config", "QT_QPA_PLATFORM=xcb"};
    const std::string busName = "DBUS_SESSION_BUS_ADDRESS=";
    if (const char* bus = PeerBus()) environment.push_back(busName + bus);
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('=') + 1);
        const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const std::string& s) {
            return s.compare(0, name.size(), name) == 0;
        });
        if (!replaced && name != "ENV=" && name != busName) environment.push_back(entry);
    }
    std::vector<char*> env;
    for (std::string& e : environment) env.push_back(e.data());
    env.push_back(nullptr);
    std::vector<std::string> args = program.command(executable, script);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data()) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return condition();
}

// Ends a process that Spawn started: SIGTERM, then SIGKILL after 10 s.
inline void Stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    if (!WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(10))) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
}

// Reads what windows show, through the X server.
class XReader {
public:
    explicit XReader(const char* display) : display_(XOpenDisplay(display)) {
        // A window that went away answers with an error: that is no reason to end.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~XReader() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    XReader(const XReader&) = delete;
    XReader& operator=(const XReader&) = delete;

    bool Open() const { return display_ != nullptr; }

    // The largest viewable window of process `pid` (_NET_WM_PID), or 0:
    // among the windows the window manager lists as its clients
    // (_NET_CLIENT_LIST) where one runs, else among the root's children and,
    // where a window manager put them in frames of its own, their children.
    // The list is read in one request and then each listed window's process
    // and state, so that looking, which the timed programs wait behind at the
    // X server, asks the server little more than a desktop's task list does.
    Window WindowOf(pid_t pid) {
        Window found = 0;
        long largest = 0;
        const auto consider = [&](Window window) {
            if (OwnerOf(window) != pid) return;
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display_, window, &attributes) == 0 || attributes.map_state != IsViewable) return;
            const long area = static_cast<long>(attributes.width) * attributes.height;
            if (area > largest) {
                found = window;
                largest = area;
            }
        };
        if (const std::optional<std::vector<Window>> clients = ClientList()) {
            for (const Window window : *clients) consider(window);
        } else {
            Visit(DefaultRootWindow(display_), kFrameDepth, consider);
        }
        return found;
    }

    // Puts the window above the others (the programs' windows overlap, and
    // the server reads back what shows): asked of the window manager where
    // one runs (_NET_ACTIVE_WINDOW, as a pager asks), and of the server.
    void Raise(Window window) {
        const Atom active = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = active;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;  // from a pager
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XRaiseWindow(display_, window);
        XSync(display_, False);
    }

    std::pair<int, int> SizeOf(Window window) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, window, &attributes) == 0) return {0, 0};
        return {attributes.width, attributes.height};
    }

    // Whether the window shows `colour` at its centre and at the centres of
    // its four quarters.
    bool Shows(Window window, Rgb colour) {
        const auto [width, height] = SizeOf(window);
        if (width < 4 || height < 4) return false;
        const int xs[] = {width / 2, width / 4, 3 * width / 4, width / 4, 3 * width / 4};
        const int ys[] = {height / 2, height / 4, height / 4, 3 * height / 4, 3 * height / 4};
        for (int i = 0; i < 5; ++i) {
            XImage* image = XGetImage(display_, window, xs[i], ys[i], 1, 1, AllPlanes, ZPixmap);
            if (image == nullptr) return false;
            const unsigned long pixel = XGetPixel(image, 0, 0);
            const Rgb shown{Channel(pixel, image->red_mask), Channel(pixel, image->green_mask),
                            Channel(pixel, image->blue_mask)};
            XDestroyImage(image);
            const auto near = [](int a, int b) { return std::abs(a - b) < 40; };
            if (!near(shown.red, colour.red) || !near(shown.green, colour.green) || !near(shown.blue, colour.blue)) {
                return false;
            }
        }
        return true;
    }

    // The screen's resolution in dots per inch (horizontal).
    double Dpi() const {
        const int screen = DefaultScreen(display_);
        const int mm = DisplayWidthMM(display_, screen);
        return mm > 0 ? DisplayWidth(display_, screen) * 25.4 / mm : 0;
    }

private:
    // How deep below the root a program's window may be: in a frame of the
    // window manager's, or in a frame's own child.
    static constexpr int kFrameDepth = 3;

    // The process that owns `window` (_NET_WM_PID), 0 when it names none.
    pid_t OwnerOf(Window window) {
        const std::optional<std::vector<unsigned long>> owner = Property(window, "_NET_WM_PID", XA_CARDINAL, 1);
        return owner && owner->size() == 1 ? static_cast<pid_t>(owner->front()) : 0;
    }

    // The window manager's clients (_NET_CLIENT_LIST on the root), or
    // nothing when no window manager keeps that list.
    std::optional<std::vector<Window>> ClientList() {
        const std::optional<std::vector<unsigned long>> list =
            Property(DefaultRootWindow(display_), "_NET_CLIENT_LIST", XA_WINDOW, 4096);
        if (!list) return std::nullopt;
        return std::vector<Window>(list->begin(), list->end());
    }

    // The first `count` items of `window`'s property `name`, 32-bit items
    // of `type`, or nothing when it has no such property.
    std::optional<std::vector<unsigned long>> Property(Window window, const char* name, Atom type, long count) {
        Atom actual = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const bool read = XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, count, False,
                                             type, &actual, &format, &items, &after, &data) == Success;
        std::optional<std::vector<unsigned long>> values;
        if (read && actual == type && format == 32 && data != nullptr) {
            const auto* first = reinterpret_cast<const unsigned long*>(data);
            values.emplace(first, first + items);
        }
        if (data != nullptr) XFree(data);
        return values;
    }

    // Calls `visit` for each window below `parent`, `depth` levels down.
    template <typename Fn>
    void Visit(Window parent, int depth, const Fn& visit) {
        if (depth == 0) return;
        Window root = 0, above = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display_, parent, &root, &above, &children, &count) == 0) return;
        for (unsigned int i = 0; i < count; ++i) {
            visit(children[i]);
            Visit(children[i], depth - 1, visit);
        }
        if (children != nullptr) XFree(children);
    }

    static int Channel(unsigned long pixel, unsigned long mask) {
        if (mask == 0) return 0;
        int shift = 0;
        while (((mask >> shift) & 1) == 0) ++shift;
        const unsigned long value = (pixel & mask) >> shift;
        const unsigned long top = mask >> shift;
        return static_cast<int>(value * 255 / top);
    }

    Display* display_;
};

// The X server's name and resolution, and each program's settings, for the
// output's conditions.
inline void PrintPrograms() {
    std::printf("Every program a process of its own on the X server %s", PeerDisplay());
    if (const char* display = PeerDisplay()) {
        XReader reader(display);
        if (reader.Open()) std::printf(" (%.0f dpi)", reader.Dpi());
    }
    std::printf(", an %dx%d window in DejaVu Sans Mono %d pt, ", kCols, kRows, kFontPoints);
    if (const char* bus = PeerBus()) {
        std::printf("with the session bus %s (as on a desktop, one for every program):\n", bus);
    } else {
        std::printf("with no session bus (MARQUELL_PEER_BUS none or unset: libdbus looks for one through dbus-launch):\n");
    }
    for (const Program& program : Programs()) {
        std::printf("  %-8s %s: %s\n", program.name.c_str(), program.executable.c_str(), program.settings.c_str());
    }
}

// The load average over the last minute, as /proc/loadavg gives it.
inline double LoadAverage() {
    double load = 0;
    if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1) load = 0;
        std::fclose(file);
    }
    return load;
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The order in which round `round` takes `count` programs: each round starts
// one further along, so that no program always follows the same one.
inline std::vector<std::size_t> RoundOrder(int round, std::size_t count) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < count; ++i) order.push_back((static_cast<std::size_t>(round) + i) % count);
    return order;
}

// One line of the closing comparison: the median of each program's times
// (`times`: program name to one time a round, in seconds) and the
// Terminal's against each peer's (below 1: the Terminal is faster), as the
// ratio of the medians and as the median of the rounds' own ratios; the
// rounds and the load average before and after them.
inline void PrintComparison(const std::string& label, const std::map<std::string, std::vector<double>>& times,
                            double loadBefore, double loadAfter) {
    const auto terminal = times.find("Terminal");
    if (terminal == times.end() || terminal->second.empty()) return;
    const double ours = Median(terminal->second);
    std::printf("  %-16s Terminal %6.0f ms", label.c_str(), ours * 1e3);
    for (const char* peer : {"Urxvt", "St", "Before"}) {
        const auto it = times.find(peer);
        if (it == times.end() || it->second.size() != terminal->second.size()) continue;
        std::vector<double> ratios;
        for (std::size_t r = 0; r < it->second.size(); ++r) ratios.push_back(terminal->second[r] / it->second[r]);
        const double theirs = Median(it->second);
        std::printf("  %s %6.0f ms (x%.2f, x%.2f)", peer, theirs * 1e3, ours / theirs, Median(ratios));
    }
    std::printf("  %zu rounds, load %.1f-%.1f\n", terminal->second.size(), loadBefore, loadAfter);
}

inline void PrintComparisonHeading() {
    std::printf("\nMedians of the rounds, and the Terminal's time against the peers' (below 1: the Terminal is\n"
                "faster; the ratio of the medians, then the median of the rounds' own ratios):\n");
}

}  // namespace peers
