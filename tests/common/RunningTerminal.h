#pragma once
// A real Terminal program for one test: started headless (offscreen) with a
// private runtime, configuration and home folder and /bin/sh as the shell,
// and ended when the test ends. Waits are bounded (common/EventLoop.h).

#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include "common/EventLoop.h"
#include "common/Folders.h"
#include "common/SocketServer.h"
#include "platform/scripting/AppleScript.h"
#include "platform/scripting/TerminalScripting.h"

namespace testing_support {

using namespace std::chrono_literals;

inline std::string TerminalProgram() { return MARQUELL_BINARY_DIR "/Terminal"; }

// The script runner's process-wide client options for a scope.
class ScopedScriptOptions {
public:
    explicit ScopedScriptOptions(fw::TerminalClientOptions options)
        : previous_(fw::AppleScript::SetDefaultClientOptions(std::move(options))) {}
    ~ScopedScriptOptions() { fw::AppleScript::SetDefaultClientOptions(previous_); }
    ScopedScriptOptions(const ScopedScriptOptions&) = delete;
    ScopedScriptOptions& operator=(const ScopedScriptOptions&) = delete;

private:
    fw::TerminalClientOptions previous_;
};

// Ends a process this test did not start as a child: SIGTERM, then SIGKILL.
inline void EndProcess(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    if (!WaitFor([&] { return ::kill(pid, 0) != 0; }, 10s)) {
        ::kill(pid, SIGKILL);
        WaitFor([&] { return ::kill(pid, 0) != 0; }, 5s);
    }
}

// The folders for a Terminal that the test's own client or launch starts (the
// Terminal of the build): its runtime, configuration and home folders in a
// private folder (a new one, or `folder`), set in the environment for the
// scope, and client options that start it there. A Terminal that serves
// there when it goes is ended, however the test ends.
class StartedTerminalFolder {
public:
    StartedTerminalFolder() : StartedTerminalFolder(std::string()) {}
    explicit StartedTerminalFolder(const std::string& folder) : path_(folder.empty() ? own_.Path() : folder) {
        std::filesystem::create_directories(path_ + "/home");
        environment_.Set("XDG_RUNTIME_DIR", path_);
        environment_.Set("XDG_CONFIG_HOME", path_ + "/config");
        environment_.Set("HOME", path_ + "/home");
        environment_.Set("SHELL", "/bin/sh");
        environment_.Set("QT_QPA_PLATFORM", "offscreen");
        options_.socketPath = path_ + "/marquell-terminal.sock";
        options_.executable = TerminalProgram();
        options_.startTimeout = kPatience;
        options_.replyTimeout = std::chrono::seconds(20);
        noStart_ = options_;
        noStart_.startIfNotRunning = false;
    }
    ~StartedTerminalFolder() { EndProcess(ServerPid()); }
    StartedTerminalFolder(const StartedTerminalFolder&) = delete;
    StartedTerminalFolder& operator=(const StartedTerminalFolder&) = delete;

    // Options that start the Terminal when it does not answer.
    const fw::TerminalClientOptions& Options() const { return options_; }
    // Options that reach a running Terminal and never start one.
    const fw::TerminalClientOptions& NoStart() const { return noStart_; }
    // The Terminal serving the socket, or 0.
    pid_t ServerPid() const { return SocketServerPid(options_.socketPath); }

private:
    TempFolder own_;
    std::string path_;
    EnvironmentOverride environment_;
    fw::TerminalClientOptions options_;
    fw::TerminalClientOptions noStart_;
};

class RunningTerminal {
public:
    RunningTerminal() {
        std::filesystem::create_directories(Home());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : Environment()) {
            environment.insert(QString::fromStdString(name), QString::fromStdString(value));
        }
        environment.remove("ENV");
        process_.setProgram(QString::fromStdString(TerminalProgram()));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start();
        if (!process_.waitForStarted(10000)) return;
        client_.emplace(ClientOptions());
        WaitFor([&] { return client_->IsServing() || process_.state() == QProcess::NotRunning; });
    }

    ~RunningTerminal() { Quit(); }
    RunningTerminal(const RunningTerminal&) = delete;
    RunningTerminal& operator=(const RunningTerminal&) = delete;

    // Whether the Terminal started and answers on its socket.
    bool Ok() const { return client_ && client_->IsServing(); }

    const std::string& Folder() const { return folder_.Path(); }
    std::string SocketPath() const { return folder_.Path() + "/marquell-terminal.sock"; }
    std::string Home() const { return folder_.Path() + "/home"; }
    std::int64_t Pid() const { return process_.processId(); }

    // The variables the Terminal runs with (beside the test's own).
    std::vector<std::pair<std::string, std::string>> Environment() const {
        return {{"XDG_RUNTIME_DIR", folder_.Path()},
                {"XDG_CONFIG_HOME", folder_.Path() + "/config"},
                {"HOME", Home()},
                {"SHELL", "/bin/sh"},
                {"QT_QPA_PLATFORM", "offscreen"}};
    }

    // Options that reach this Terminal and never start another one.
    fw::TerminalClientOptions ClientOptions() const {
        fw::TerminalClientOptions options;
        options.socketPath = SocketPath();
        options.startIfNotRunning = false;
        options.replyTimeout = 20s;
        return options;
    }

    fw::TerminalClient& Client() { return *client_; }

    // The contents of `tab` once they hold `text` (the last contents read
    // when they never do).
    std::string WaitForText(const fw::TerminalSpecifier& tab, const std::string& text) {
        std::string contents;
        WaitFor([&] {
            try {
                contents = client_->Contents(tab);
            } catch (const fw::RuntimeException&) {
                return false;
            }
            return contents.find(text) != std::string::npos;
        });
        return contents;
    }

    // Asks the Terminal to quit and waits until it has ended (killing it
    // when it does not). Returns whether it ended by itself.
    bool Quit() {
        if (process_.state() == QProcess::NotRunning) return true;
        try {
            if (client_) client_->Quit();
        } catch (const fw::RuntimeException&) {
        }
        if (process_.waitForFinished(20000)) return true;
        process_.kill();
        process_.waitForFinished(5000);
        return false;
    }

    bool IsRunning() const { return process_.state() != QProcess::NotRunning; }

private:
    TempFolder folder_;
    QProcess process_;
    std::optional<fw::TerminalClient> client_;
};

}  // namespace testing_support
