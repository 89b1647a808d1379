#include "terminal/VttestSession.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/core/Utf8.h"

namespace vttest_screens {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRows = 24;
constexpr int kCols = 80;

// How long vttest must be seen waiting, unchanged, before its screen is
// taken: the kernel's view of it is read a millisecond apart.
constexpr auto kSettled = std::chrono::milliseconds(5);
// Input that vttest has not read although it waits for more (dropped by a
// change of its terminal's modes) is given up on after this long.
constexpr auto kInputGivenUp = std::chrono::milliseconds(500);

// The screen of a menu shown again as it was shown first.
constexpr const char* kMenuAsBefore = "(as shown before)\n";

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

std::string TrimmedRight(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// A row's characters (a blank as a space, a wide character once, its marks
// after it), as written on the screen.
std::string RowText(const terminal::Line& line) {
    std::string text;
    for (const terminal::Cell& cell : line.cells) {
        if (cell.ch == terminal::Cell::kWideTail) continue;
        fw::AppendUtf8(text, cell.ch == 0 ? U' ' : cell.ch);
        for (const char32_t mark : cell.combining) fw::AppendUtf8(text, mark);
    }
    return TrimmedRight(std::move(text));
}

std::string ColourText(const terminal::CellColor& colour) {
    switch (colour.kind) {
    case terminal::CellColor::Kind::Default:
        return "default";
    case terminal::CellColor::Kind::Indexed:
        return std::to_string(colour.index);
    case terminal::CellColor::Kind::Rgb: {
        char text[8];
        std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
        return text;
    }
    }
    return "?";
}

// How a cell is drawn, where it is drawn otherwise than plain: its
// attributes and colours ("" for plain).
std::string LookText(const terminal::Cell& cell) {
    std::string look;
    const auto add = [&](bool on, const std::string& name) {
        if (!on) return;
        if (!look.empty()) look += ' ';
        look += name;
    };
    add(cell.attrs.bold, "bold");
    add(cell.attrs.italic, "italic");
    add(cell.attrs.underline, "underline");
    add(cell.attrs.blink, "blink");
    add(cell.attrs.reverse, "reverse");
    add(cell.attrs.strike, "strike");
    add(cell.fg.kind != terminal::CellColor::Kind::Default, "fg=" + ColourText(cell.fg));
    add(cell.bg.kind != terminal::CellColor::Kind::Default, "bg=" + ColourText(cell.bg));
    return look;
}

const char* SizeText(terminal::LineSize size) {
    switch (size) {
    case terminal::LineSize::Normal:
        return "normal";
    case terminal::LineSize::DoubleWidth:
        return "double width";
    case terminal::LineSize::DoubleHeightTop:
        return "double height, top half";
    case terminal::LineSize::DoubleHeightBottom:
        return "double height, bottom half";
    }
    return "?";
}

// A file of the process in /proc (empty when it cannot be read: the
// process has ended).
std::string ProcFile(pid_t pid, const char* name) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/" + name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A descriptor, closed with its owner.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// The name of the pseudo-terminal whose master side is `master`, made ready
// for a program of 24 rows of 80 columns.
std::string TerminalName(int master) {
    char name[128];
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        Fail(std::string("no pseudo-terminal: ") + std::strerror(errno));
    }
    const winsize size{kRows, kCols, 0, 0};
    ::ioctl(master, TIOCSWINSZ, &size);
    return name;
}

// vttest on a pseudo-terminal: the master side kept here, the slave side
// too (to see the input vttest has not read yet).
class VttestProcess {
public:
    VttestProcess()
        : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK)),
          name_(TerminalName(master_.Get())),
          slave_(::open(name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        if (slave_.Get() < 0) Fail("cannot open " + name_ + ": " + std::strerror(errno));
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        // Opened by the new session's leader: its controlling terminal, and
        // its only descriptors.
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, name_.c_str(), O_RDWR, 0);
        posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int sig : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGTERM, SIGALRM}) sigaddset(&defaults, sig);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        std::string program = "vttest";
        std::string geometry = std::to_string(kRows) + "x" + std::to_string(kCols);
        char* argv[] = {program.data(), geometry.data(), nullptr};
        std::string term = "TERM=xterm-256color";
        std::string path = "PATH=/usr/bin:/bin";
        std::string locale = "LC_ALL=C";
        char* envp[] = {term.data(), path.data(), locale.data(), nullptr};
        const int error = ::posix_spawnp(&pid_, program.c_str(), &actions, &attributes, argv, envp);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) {
            pid_ = -1;
            Fail(std::string("cannot start vttest (scripts/deps.sh installs it): ") + std::strerror(error));
        }
    }

    ~VttestProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    VttestProcess(const VttestProcess&) = delete;
    VttestProcess& operator=(const VttestProcess&) = delete;

    // What vttest wrote since the last call (nothing: nothing to read).
    std::string Read() {
        std::string bytes;
        char buffer[16384];
        for (;;) {
            const ssize_t got = ::read(master_.Get(), buffer, sizeof buffer);
            if (got > 0) {
                bytes.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            return bytes;
        }
    }

    void Write(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t put = ::write(master_.Get(), bytes.data(), bytes.size());
            if (put > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(put));
                unread_ += static_cast<std::uint64_t>(put);
            } else if (put < 0 && errno == EAGAIN) {
                // vttest is not reading: what it writes meanwhile is kept.
                pollfd out{master_.Get(), POLLOUT, 0};
                ::poll(&out, 1, 10);
                held_ += Read();
            } else if (put < 0 && errno != EINTR) {
                Fail(std::string("cannot write to vttest: ") + std::strerror(errno));
            }
        }
    }

    // Output that came while the session wrote (given once).
    std::string TakeHeld() { return std::exchange(held_, {}); }

    // Waits up to `ms` for output.
    void AwaitOutput(int ms) const {
        pollfd in{master_.Get(), POLLIN, 0};
        ::poll(&in, 1, ms);
    }

    // Whether vttest has ended (its status is collected then).
    bool Ended() {
        if (pid_ <= 0) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return true;
        }
        return false;
    }

    // Whether vttest waits in a read of its terminal with nothing there to
    // read, having read everything the session wrote to it.
    bool WaitsForInput() {
        const std::uint64_t readNow = BytesRead();
        unread_ -= std::min(unread_, readNow - std::min(readNow, read_));
        read_ = std::max(read_, readNow);
        int queued = 0;
        if (::ioctl(slave_.Get(), FIONREAD, &queued) != 0 || queued > 0) return false;
        // "0 0x0 ...": the read system call on descriptor 0.
        if (ProcFile(pid_, "syscall").rfind("0 0x0 ", 0) != 0) return false;
        if (unread_ == 0) return true;
        // Input dropped by a change of modes is never read.
        const auto now = Clock::now();
        if (!unreadSince_ || readNow != unreadRead_) {
            unreadSince_ = now;
            unreadRead_ = readNow;
        }
        if (now - *unreadSince_ < kInputGivenUp) return false;
        unread_ = 0;
        unreadSince_.reset();
        return true;
    }

private:
    // The bytes vttest has read so far ("rchar:" of its io counters).
    std::uint64_t BytesRead() const {
        const std::string io = ProcFile(pid_, "io");
        const std::size_t at = io.find("rchar:");
        return at == std::string::npos ? 0 : std::strtoull(io.c_str() + at + 6, nullptr, 10);
    }

    Descriptor master_;
    std::string name_;
    Descriptor slave_;
    pid_t pid_ = -1;
    std::uint64_t unread_ = 0;  // bytes written that vttest has not read yet
    std::uint64_t read_ = 0;    // what vttest had read when last seen
    std::optional<Clock::time_point> unreadSince_;
    std::uint64_t unreadRead_ = 0;
    std::string held_;
};

// Row `row` of the screen (0 at the top).
terminal::Line ScreenRow(const terminal::Screen& screen, int row) {
    return screen.LineAt(screen.ScrollbackSize() + static_cast<std::size_t>(row));
}

// The text of the cursor's row before the cursor.
std::string BeforeCursor(const terminal::Screen& screen) {
    const terminal::CursorState cursor = screen.Cursor();
    terminal::Line line = ScreenRow(screen, cursor.row);
    line.cells.resize(std::min(line.cells.size(), static_cast<std::size_t>(std::max(cursor.col, 0))));
    return RowText(line);
}

// The rows that have text, top to bottom, without their leading blanks.
std::vector<std::string> TextRows(const terminal::Screen& screen) {
    std::vector<std::string> rows;
    for (int row = 0; row < screen.Rows(); ++row) {
        const std::string text = RowText(ScreenRow(screen, row));
        const std::size_t start = text.find_first_not_of(' ');
        if (start != std::string::npos) rows.push_back(text.substr(start));
    }
    return rows;
}

// The menu's title: its first row with text.
std::string MenuTitle(const terminal::Screen& screen) {
    const std::vector<std::string> rows = TextRows(screen);
    return rows.empty() ? std::string() : rows.front();
}

// The text of the menu item `choice` on a menu's screen ("" if none shows).
std::string MenuItem(const terminal::Screen& screen, const std::string& choice) {
    const std::string label = choice + ". ";
    for (const std::string& row : TextRows(screen)) {
        if (row.rfind(label, 0) == 0) return row.substr(label.size());
    }
    return {};
}

}  // namespace

std::string ScreenAsText(const terminal::Screen& screen) {
    std::ostringstream out;
    const terminal::CursorState cursor = screen.Cursor();
    out << "cursor " << cursor.row + 1 << "," << cursor.col + 1 << (cursor.visible ? "" : " hidden")
        << (screen.ReverseVideo() ? ", reverse video" : "") << "\n";
    std::ostringstream looks;
    std::ostringstream sizes;
    for (int row = 0; row < screen.Rows(); ++row) {
        const terminal::Line line = ScreenRow(screen, row);
        char number[12];
        std::snprintf(number, sizeof number, "%2d", row + 1);
        out << number << "|" << RowText(line) << "\n";
        if (line.size != terminal::LineSize::Normal) sizes << number << " " << SizeText(line.size) << "\n";
        // Runs of cells of one look, by column (1-based, inclusive).
        std::size_t col = 0;
        while (col < line.cells.size()) {
            const std::string look = LookText(line.cells[col]);
            std::size_t end = col + 1;
            while (end < line.cells.size() && LookText(line.cells[end]) == look) ++end;
            if (!look.empty()) looks << number << " " << col + 1 << "-" << end << " " << look << "\n";
            col = end;
        }
    }
    if (!looks.str().empty()) out << "drawn:\n" << looks.str();
    if (!sizes.str().empty()) out << "sizes:\n" << sizes.str();
    return out.str();
}

const std::vector<MenuPath>& MenuPaths() {
    // Each path starts at the main menu; after its choices every menu is
    // left with 0. Left out: what needs a person (the keyboard, the mouse,
    // typed text, the printer), the test parameters and the window's own
    // operations.
    static const std::vector<MenuPath> paths = {
        {"cursor-movements", {"1"}},
        {"screen-features", {"2"}},
        {"character-sets", {"3"}},
        // ENQ, newline mode, DSR, DA1, DA2, DA3, DECREQTPARM.
        {"terminal-reports", {"6", "1", "2", "3", "4", "5", "6", "7"}},
        {"double-size", {"4"}},
        {"vt52", {"7"}},
        {"insert-delete", {"8"}},
        {"known-bugs", {"9", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        // RIS and DECSTR (vttest waits 5 s after RIS, and after DECTST,
        // which is left out).
        {"reset", {"10", "1", "3"}},
        // VT220: the device status reports, the screen-display tests, 8-bit
        // controls, the soft reset.
        {"vt220", {"11", "1", "1", "1", "1", "2", "3", "4", "0", "0", "2", "1", "2", "3", "4", "0", "3", "6"}},
        // VT320: panning, page format, the reports (device status,
        // presentation state, terminal state, DECAUPSS, DECRPDE), the status line.
        {"vt320", {"11", "2", "2", "1", "2", "0", "3", "1", "2", "0", "5", "2", "2", "3", "4", "5", "6", "0", "3",
                   "1", "2", "3", "0", "4", "5", "6", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "0", "0",
                   "4", "2", "0", "5", "6", "0", "6", "2"}},
        // VT420: movement within margins, editing, rectangular areas, the
        // reports, lines per screen.
        {"vt420", {"11", "3", "2", "7", "8", "9", "10", "0", "3", "6", "7", "8", "9", "10", "11", "12", "13", "0",
                   "6", "7", "8", "9", "10", "11", "12", "0", "7", "2", "3", "2", "3", "4", "5", "6", "7", "0", "0",
                   "3", "2", "3", "4", "5", "6", "7", "8", "9", "12", "0", "0", "8", "2"}},
        // VT520: cursor movement, the reports, column change and cursor style.
        {"vt520", {"11", "4", "2", "7", "8", "9", "10", "11", "12", "13", "14", "0", "5", "2", "3", "3", "4", "5",
                   "6", "7", "8", "9", "10", "11", "12", "13", "0", "0", "0", "6", "1", "2"}},
        {"iso6429-cursor-movement", {"11", "5", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        // Colours: the pattern, SGR 0, background colour erase, the VT102
        // and ISO 6429 tests with colours, SGR 22-27.
        {"iso6429-colors", {"11", "6", "2", "3", "4", "5", "6", "1", "2", "3", "0", "7", "2", "3", "4", "5", "6",
                            "0", "8", "9"}},
        // Protected areas, REP, SD, SL, SR, SU.
        {"iso6429-other", {"11", "7", "1", "2", "0", "2", "3", "4", "5", "6"}},
        // xterm: the mode reports, the alternate screens, the window reports.
        {"xterm", {"11", "8", "2", "2", "0", "7", "3", "4", "5", "0", "9"}},
    };
    return paths;
}

std::vector<Wait> RunVttest(const MenuPath& path, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    VttestProcess vttest;
    terminal::Screen screen(kRows, kCols);
    std::string answers;
    screen.SetOutput([&](std::string_view bytes) { answers.append(bytes); });
    // Gives vttest the screen's answers and keys (showing what it writes
    // meanwhile).
    const auto send = [&] {
        while (!answers.empty()) {
            vttest.Write(std::exchange(answers, {}));
            const std::string held = vttest.TakeHeld();
            if (!held.empty()) screen.Write(held);
        }
    };
    // Shows what vttest wrote and gives it the screen's answers.
    const auto show = [&](const std::string& bytes) {
        if (bytes.empty()) return false;
        screen.Write(bytes);
        send();
        return true;
    };

    std::vector<Wait> waits;
    // Each menu's screen when it was first shown: a menu shown again as it
    // was is kept as kMenuAsBefore.
    std::map<std::string, std::string> menus;
    std::size_t nextChoice = 0;
    std::string item = "main menu";
    int itemWaits = 0;
    // Since when vttest has been seen waiting (none: it is not).
    Clock::time_point waitingSince{};
    bool waiting = false;
    for (;;) {
        if (Clock::now() > deadline) {
            Fail("vttest did not end in time" + (waits.empty() ? std::string() : ", after " + waits.back().title) +
                 "; its screen:\n" + ScreenAsText(screen));
        }
        if (show(vttest.Read())) {
            waiting = false;
            continue;
        }
        if (vttest.Ended()) {
            show(vttest.Read());
            break;
        }
        if (!vttest.WaitsForInput()) {
            waiting = false;
            vttest.AwaitOutput(1);
            continue;
        }
        if (!waiting) {
            waiting = true;
            waitingSince = Clock::now();
        }
        if (Clock::now() - waitingSince < kSettled) {
            vttest.AwaitOutput(1);
            continue;
        }
        waiting = false;

        const std::string prompt = BeforeCursor(screen);
        const bool menu = prompt.find("Enter choice number") != std::string::npos;
        const char* kind = menu ? "menu" : prompt.ends_with("Push <RETURN>") ? "pause" : "waits";
        waits.push_back({item + ": " + kind + " " + std::to_string(++itemWaits), ScreenAsText(screen)});
        if (menu) {
            const std::string choice = nextChoice < path.choices.size() ? path.choices[nextChoice++] : "0";
            waits.back().title = "menu " + MenuTitle(screen) + " (" + choice + ")";
            const auto [shown, first] = menus.try_emplace(MenuTitle(screen), waits.back().screen);
            if (!first && shown->second == waits.back().screen) waits.back().screen = kMenuAsBefore;
            item = MenuItem(screen, choice);
            if (item.empty()) Fail("no item " + choice + " on vttest's menu:\n" + waits.back().screen);
            itemWaits = 0;
            for (const char c : choice) screen.KeyChar(static_cast<char32_t>(c), terminal::Modifiers::None);
        }
        screen.Key(terminal::KeyName::Enter, terminal::Modifiers::None);
        send();
    }
    return waits;
}

std::string WaitsAsText(const std::vector<Wait>& waits) {
    std::string text;
    for (const Wait& wait : waits) text += "=== " + wait.title + "\n" + wait.screen;
    return text;
}

std::vector<Wait> WaitsFromText(const std::string& text) {
    std::vector<Wait> waits;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("=== ", 0) == 0) {
            waits.push_back({line.substr(4), {}});
        } else if (!waits.empty()) {
            waits.back().screen += line + "\n";
        }
    }
    return waits;
}

}  // namespace vttest_screens
