// Writes the benchmarks' prepared preferences file (PreparedSessions.h) for a
// run of the application by hand or by a script (scripts/time-actions.sh):
//   prepare_sessions [--tabbed-group <tabs>] [--import-sessions <count>]
//                    <sessions> <configuration folder> [<import file>]
// puts <folder>/marquell/…plist of <sessions> SSH sessions of eight fields in
// 20 groups there, and, when named, an export file of further sessions for
// File > Import (10, or <count> with --import-sessions). With --tabbed-group the file also holds a group whose
// sessions open as tabs of one window, of <tabs> Custom Command sessions
// (PreparedSessions.h's TabbedSessionRecord). Exits with 1 and a line on
// standard error when it could not.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>

#include "PreparedSessions.h"

int main(int argc, char** argv) {
    int tabs = 0;
    int imported = 10;
    for (bool option = true; option && argc >= 3;) {
        if (std::strcmp(argv[1], "--tabbed-group") == 0) {
            tabs = std::atoi(argv[2]);
        } else if (std::strcmp(argv[1], "--import-sessions") == 0) {
            imported = std::atoi(argv[2]);
        } else {
            option = false;
            continue;
        }
        argc -= 2;
        argv += 2;
    }
    if (argc < 3 || argc > 4 || std::atoi(argv[1]) <= 0 || tabs < 0 || imported <= 0) {
        std::fprintf(stderr, "usage: prepare_sessions [--tabbed-group <tabs>] [--import-sessions <count>] <sessions> "
                             "<configuration folder> [<import file>]\n");
        return 2;
    }
    const int sessions = std::atoi(argv[1]);
    if (!prepared_sessions::WritePreparedPreferences(argv[2], sessions, tabs)) {
        std::fprintf(stderr, "prepare_sessions: the preferences of %d sessions could not be written in %s\n", sessions,
                     argv[2]);
        return 1;
    }
    if (argc == 4) {
        try {
            prepared_sessions::WriteImportFile(argv[3], imported);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "prepare_sessions: the import file %s could not be written: %s\n", argv[3],
                         error.what());
            return 1;
        }
    }
    return 0;
}
