#pragma once
// SIGTERM, SIGINT and SIGHUP handled through the event loop: the signal
// handler only writes a byte to a socket pair, and the event loop, reading
// it, runs `quit` (which ends the program the way its own Quit does: saving,
// hanging up, removing sockets).
//
// Call once, from the main thread, after the Qt application object exists.

#include <functional>

namespace fw {

void QuitOnTerminationSignals(std::function<void()> quit);

}  // namespace fw
