/*
 * Carries termination signals over to the Qt event loop: the handler writes a fixed-size record
 * into a socket pair, and a notifier on the other end logs each record and then runs the quit
 * callback. The descriptors are global because a signal handler receives no context of its own.
 * The socket pair and notifier must exist before the handlers are installed.
 */
#include "platform/core/TerminationSignals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace fw {

namespace {

int gSignalPipe[2] = {-1, -1};

// What the handler passes to the event loop: the signal and who sent it.
struct Received {
    int signal;
    pid_t sender;
};

void OnTerminationSignal(int signal, siginfo_t* info, void*) {
    const Received received{signal, info != nullptr ? info->si_pid : 0};
    // Only write() is called, since a handler is limited to async-signal-safe functions; on a full
    // socket it fails at once instead of blocking.
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[1], &received, sizeof received);
}

std::string SignalName(int signal) {
    switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(signal);
    }
}

}  // namespace

std::string TerminationSignalLine(const std::string& program, int signal, pid_t sender) {
    std::string line = program + ": quitting on " + SignalName(signal);
    if (sender > 0) line += " from process " + std::to_string(sender);
    return line + "\n";
}

void QuitOnTerminationSignals(std::function<void()> quit) {
    // Once a call has succeeded, later ones do nothing and their callback is dropped.
    if (gSignalPipe[0] >= 0) return;
    // SOCK_SEQPACKET keeps record boundaries, so one read yields one whole Received; SOCK_NONBLOCK
    // lets the read loop end when the queue is empty.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gSignalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [quit = std::move(quit)] {
        const std::string program = QCoreApplication::applicationName().toStdString();
        Received received{};
        while (::read(gSignalPipe[0], &received, sizeof received) == static_cast<ssize_t>(sizeof received)) {
            const std::string line = TerminationSignalLine(program, received.signal, received.sender);
            std::fwrite(line.data(), 1, line.size(), stderr);
        }
        // Runs once per activation, even if several signals were drained.
        quit();
    });
    struct sigaction action {};
    action.sa_sigaction = &OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &action, nullptr);
}

}  // namespace fw
