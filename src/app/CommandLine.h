#pragma once
// Marquell's command line: `--help` and `--version` print their answer and
// end the process; `--terminal PROGRAM` names the Terminal program that
// launches start (as MARQUELL_TERMINAL does); anything else ends it with a
// usage error. Qt's own options (-platform, -display, …) are taken by the
// application object before.

class QCoreApplication;

namespace CommandLine {

// Reads the command line of `application` (a QCoreApplication where no
// display is set, so that --help and --version answer there too).
void Read(const QCoreApplication& application);

}  // namespace CommandLine
