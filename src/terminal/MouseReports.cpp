#include "terminal/MouseReports.h"

#include <algorithm>

#include "platform/core/Utf8.h"

namespace terminal {

std::string MouseReports::Encode(int code, bool pressed, Modifiers mod, int col, int row,
                                 MouseEncoding encoding) {
    const int modifiers = ReportBits(mod) << 2;
    switch (encoding) {
        case MouseEncoding::X10: {
            // Positions past what one byte holds stay at its largest.
            col = std::min(col, 0xFF - 0x21);
            row = std::min(row, 0xFF - 0x21);
            if (!pressed) code = 3;
            std::string out = "\x1b[M";
            out.push_back(static_cast<char>((code | modifiers) + 0x20));
            out.push_back(static_cast<char>(col + 0x21));
            out.push_back(static_cast<char>(row + 0x21));
            return out;
        }
        case MouseEncoding::Utf8: {
            if (!pressed) code = 3;
            std::string out = "\x1b[M";
            fw::AppendUtf8(out, static_cast<char32_t>((code | modifiers) + 0x20));
            fw::AppendUtf8(out, static_cast<char32_t>(col + 0x21));
            fw::AppendUtf8(out, static_cast<char32_t>(row + 0x21));
            return out;
        }
        case MouseEncoding::Sgr:
            return "\x1b[<" + std::to_string(code | modifiers) + ";" + std::to_string(col + 1) + ";" +
                   std::to_string(row + 1) + (pressed ? "M" : "m");
        case MouseEncoding::Urxvt:
            if (!pressed) code = 3;
            return "\x1b[" + std::to_string(code | modifiers) + ";" + std::to_string(col + 1) + ";" +
                   std::to_string(row + 1) + "M";
    }
    return {};
}

std::string MouseReports::Move(int row, int col, Modifiers mod, const TerminalModes& modes) {
    if (row == row_ && col == col_) return {};
    row_ = row;
    col_ = col;
    const MouseTracking tracking = modes.Tracking();
    if ((tracking == MouseTracking::Drags && buttons_ != 0) || tracking == MouseTracking::Motion) {
        const int button = (buttons_ & 1) != 0 ? 1 : (buttons_ & 2) != 0 ? 2 : (buttons_ & 4) != 0 ? 3 : 4;
        return Encode(button - 1 + 0x20, true, mod, col, row, modes.Encoding());
    }
    return {};
}

std::string MouseReports::Button(int button, bool pressed, Modifiers mod, const TerminalModes& modes) {
    const int before = buttons_;
    if (button >= 1 && button <= 3) {
        if (pressed) {
            buttons_ |= 1 << (button - 1);
        } else {
            buttons_ &= ~(1 << (button - 1));
        }
    }
    // (The wheel's buttons are reported pressed only.)
    if (buttons_ == before && button < 4) return {};
    if (modes.Tracking() == MouseTracking::None) return {};
    if (button < 4) return Encode(button - 1, pressed, mod, col_, row_, modes.Encoding());
    if (button < 6) return Encode(button - 4 + 0x40, pressed, mod, col_, row_, modes.Encoding());
    return {};
}

}  // namespace terminal
