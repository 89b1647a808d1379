#pragma once
// The mouse's reports to a program that asked for them (the tracking modes
// 1000 clicks, 1002 drags, 1003 all motion), in the encoding it asked for
// (X10's bytes, 1005 UTF-8, 1006 SGR, 1015 urxvt's numbers), as xterm sends
// them: buttons 1 to 3 pressed and released, the wheel (buttons 4 and 5) as
// presses, moves while a button is held (drags) or always (motion), with
// Shift, Alt and Ctrl.

#include <string>

#include "terminal/Modifiers.h"
#include "terminal/TerminalModes.h"

namespace terminal {

class MouseReports {
public:
    // The pointer moved to `row`, `col` (0-based): the report, if any.
    std::string Move(int row, int col, Modifiers mod, const TerminalModes& modes);
    // Button `button` (1-3 and the wheel's 4 and 5) was pressed or released.
    std::string Button(int button, bool pressed, Modifiers mod, const TerminalModes& modes);

private:
    static std::string Encode(int code, bool pressed, Modifiers mod, int col, int row, MouseEncoding encoding);

    int row_ = 0;
    int col_ = 0;
    int buttons_ = 0;  // bit n: button n + 1 held
};

}  // namespace terminal
