#pragma once
// The answers to a program's queries of the terminal and its screen, as
// xterm answers them: the device attributes (DA1, and DECID as DA1; DA2; DA3), the
// terminal's name and version (XTVERSION), the status and cursor position
// reports (DSR 5, CPR, DECXCPR), the mode reports (DECRQM, ANSI and DEC
// modes), the status strings of the settings that are reported (DECRQSS: the
// pen, the margins, the cursor style and DECSCA; any other is invalid) and the
// text area in characters (CSI 18 t). The screen tells the state they report
// as it is at the query (ReportedState).

#include <string>

#include "terminal/ControlScanner.h"
#include "terminal/ScreenEditor.h"
#include "terminal/SgrPen.h"
#include "terminal/TerminalModes.h"
#include "terminal/TextRunPlacer.h"

namespace terminal {

// The screen's state that the reports tell.
struct ReportedState {
    int rows = 0;
    int cols = 0;
    TextCursor cursor;
    CellRect margins;  // the scrolling region and the left and right margins
    const TerminalModes* modes = nullptr;
    const SgrPen* pen = nullptr;
    bool wideColumns = false;   // column mode (DECCOLM) set
    bool alternate = false;     // the alternate screen shown
    bool cursorSaved = false;   // a cursor saved on the screen shown
    int cursorStyle = 2;        // as DECSCUSR numbers it, steady (2, 4 or 6)
    bool protectedCells = false;  // DECSCA
};

class ScreenReports {
public:
    // How the terminal names itself to a program that asks.
    static constexpr const char* kName = "Terminal";
    static constexpr const char* kVersion = "3.2.0";

    // Whether `control` is one of the queries answered here (each query and
    // its answer named once, in one table: a control sequence that is no
    // query, other parameters of one included, is the screen's).
    static bool Asks(const Control& control);
    // The answer to the query `control` (empty: it asks nothing answered).
    static std::string Answer(const Control& control, const ReportedState& state);
};

}  // namespace terminal
