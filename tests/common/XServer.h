#pragma once
// An X server of the test's own (Xvfb on a free display), for the programs
// that need a real window system: real drags, the system tray. Started
// before the QApplication; ends with the test process.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace testing_support {

class XServer {
public:
    XServer() = default;
    ~XServer() { Stop(); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts Xvfb (1024 × 768, 24 bits) and sets DISPLAY (unless not
    // `exportDisplay`); false when none starts within `patience`.
    bool Start(std::chrono::seconds patience = std::chrono::seconds(10), bool exportDisplay = true) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        const pid_t pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            close(fds[0]);
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // the server ends with the test
            const int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) {
                dup2(devnull, 1);
                dup2(devnull, 2);
            }
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x768x24",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        pid_ = pid;
        std::string display;
        pollfd p{fds[0], POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            if (poll(&p, 1, 100) <= 0) continue;
            char c = 0;
            if (read(fds[0], &c, 1) != 1) break;
            if (c == '\n') break;
            display += c;
        }
        close(fds[0]);
        if (display.empty()) {
            Stop();
            return false;
        }
        display_ = ":" + display;
        if (exportDisplay) setenv("DISPLAY", display_.c_str(), 1);
        return true;
    }

    // The server's display name (":5"); empty before it started.
    const std::string& Display() const { return display_; }

    // Kills the server at once (SIGKILL), as a display that goes away.
    void Kill() { End(SIGKILL); }

    void Stop() { End(SIGTERM); }

private:
    void End(int signal) {
        if (pid_ <= 0) return;
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace testing_support
