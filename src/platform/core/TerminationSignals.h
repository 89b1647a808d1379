#pragma once
// SIGTERM, SIGINT and SIGHUP handled through the event loop: the signal
// handler only writes the signal and its sender's process id to a socket
// pair, and the event loop, reading it, writes one line to standard error
// saying which signal came from whom and runs `quit` (which ends the program
// the way its own Quit does: saving, hanging up, removing sockets).
//
// Call once, from the main thread, after the Qt application object exists.

#include <sys/types.h>

#include <functional>
#include <string>

namespace fw {

void QuitOnTerminationSignals(std::function<void()> quit);

// The line written for a signal: "Marquell: quitting on SIGTERM from process 12".
std::string TerminationSignalLine(const std::string& program, int signal, pid_t sender);

}  // namespace fw
