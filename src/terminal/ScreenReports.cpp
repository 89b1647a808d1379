#include "terminal/ScreenReports.h"

namespace terminal {

namespace {

constexpr std::string_view kPrimaryAttributes = "\x1b[?1;2c";
constexpr std::string_view kSecondaryAttributes = "\x1b[>0;100;0c";
// The unit ID (DECRPTUI), zeros as xterm's.
constexpr std::string_view kTertiaryAttributes = "\x1bP!|00000000\x1b\\";

std::string Valid(std::string_view setting) { return "\x1bP1$r" + std::string(setting) + "\x1b\\"; }

}  // namespace

bool ScreenReports::Asks(const Control& control) {
    switch (control.kind) {
        case Control::Kind::Escape: return control.IsEscape("", 'Z');  // DECID
        case Control::Kind::Dcs: return true;
        case Control::Kind::Csi: break;
        default: return false;
    }
    const char final = control.final;
    if (control.intermediates == "$") return final == 'p' && (control.leader == 0 || control.leader == '?');
    if (!control.intermediates.empty()) return false;
    switch (control.leader) {
        case 0: return final == 'c' || final == 'n' || final == 't';
        case '?': return final == 'n';
        case '>': return final == 'c' || final == 'q';
        case '=': return final == 'c';
        default: return false;
    }
}

std::string ScreenReports::Answer(const Control& control, const ReportedState& state) {
    if (control.kind == Control::Kind::Escape) return std::string(kPrimaryAttributes);  // DECID: as DA1
    if (control.kind == Control::Kind::Dcs) return StatusString(control, state);
    if (control.intermediates == "$") return ModeReport(control, state);
    const int first = control.Param(0, 0);
    switch (control.leader) {
        case 0:
            if (control.final == 'c' && first == 0) return std::string(kPrimaryAttributes);
            if (control.final == 'n' && first == 5) return "\x1b[0n";
            if (control.final == 'n' && first == 6) return CursorReport(state, false);
            if (control.final == 't' && first == 18) {
                return "\x1b[8;" + std::to_string(state.rows) + ";" + std::to_string(state.cols) + "t";
            }
            return {};
        case '?': return first == 6 ? CursorReport(state, true) : std::string();
        case '>':
            if (first != 0) return {};
            if (control.final == 'c') return std::string(kSecondaryAttributes);
            return std::string("\x1bP>|") + kName + "(" + kVersion + ")\x1b\\";
        case '=': return first == 0 ? std::string(kTertiaryAttributes) : std::string();
        default: return {};
    }
}

std::string ScreenReports::CursorReport(const ReportedState& state, bool extended) {
    // In origin mode the position counts from the margins' corner; the DEC
    // form is answered as xterm answers it at the VT100 level the primary
    // attributes tell, without a page.
    int row = state.cursor.row;
    int col = state.cursor.col;
    if (state.modes->Has(Mode::Origin)) {
        row -= state.margins.top;
        if (state.modes->Has(Mode::LeftRightMargins)) col -= state.margins.left;
    }
    return std::string(extended ? "\x1b[?" : "\x1b[") + std::to_string(row + 1) + ";" + std::to_string(col + 1) +
           "R";
}

std::string ScreenReports::ModeReport(const Control& control, const ReportedState& state) {
    const bool dec = control.leader == '?';
    const int mode = control.Param(0, 0);
    int reported = state.modes->Report(mode, dec);
    if (dec) {
        const auto set = [](bool on) { return on ? 1 : 2; };
        if (mode == 3) reported = set(state.wideColumns);
        if (mode == 47 || mode == 1047 || mode == 1049) reported = set(state.alternate);
        if (mode == 1048) reported = set(state.cursorSaved);
    }
    return std::string(dec ? "\x1b[?" : "\x1b[") + std::to_string(mode) + ";" + std::to_string(reported) + "$y";
}

std::string ScreenReports::StatusString(const Control& control, const ReportedState& state) {
    // A status request (DECRQSS) of the settings that are reported; any
    // other is invalid, as xterm answers it.
    const std::string_view text(control.text);
    if (!text.starts_with("$q")) return {};
    const std::string_view setting = control.overflow ? std::string_view("?") : text.substr(2);
    const CellRect& margins = state.margins;
    if (setting == "m") {
        std::string pen;
        state.pen->AppendReport(pen);
        return Valid(pen + "m");
    }
    if (setting == "r") return Valid(std::to_string(margins.top + 1) + ";" + std::to_string(margins.bottom) + "r");
    if (setting == "s") return Valid(std::to_string(margins.left + 1) + ";" + std::to_string(margins.right) + "s");
    if (setting == " q") return Valid(std::to_string(state.cursorStyle) + " q");
    if (setting == "\"q") return Valid(state.protectedCells ? "1\"q" : "0\"q");
    return "\x1bP0$r\x1b\\";
}

}  // namespace terminal
