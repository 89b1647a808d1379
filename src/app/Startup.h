#pragma once
// The application's start-up: the steps the entry point runs before and
// around the event loop.
//
// Main thread only.

namespace Startup {

// Creates and installs the application object with the version data and the
// menu bar, binds its menu handlers and connects the services the windows
// ask of it. Needs the QApplication.
void CreateApplication();
// Runs the application: its Open step, then (from the event loop) the
// sessions window, until it quits; the exit code.
int Run();

}  // namespace Startup
