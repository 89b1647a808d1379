#include "terminal/ScreenReports.h"

#include <string_view>

namespace terminal {

namespace {

constexpr std::string_view kPrimaryAttributes = "\x1b[?1;2c";
constexpr std::string_view kSecondaryAttributes = "\x1b[>0;100;0c";
// The unit ID (DECRPTUI), zeros as xterm's.
constexpr std::string_view kTertiaryAttributes = "\x1bP!|00000000\x1b\\";

std::string Valid(std::string_view setting) { return "\x1bP1$r" + std::string(setting) + "\x1b\\"; }

std::string CursorReport(const ReportedState& state, bool extended) {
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

std::string ModeReport(const Control& control, const ReportedState& state) {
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

std::string StatusString(const Control& control, const ReportedState& state) {
    // A status request (DECRQSS) of the settings that are reported; any
    // other is invalid, as xterm answers it.
    const std::string_view setting = control.overflow ? std::string_view("?") : std::string_view(control.text).substr(2);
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

// Any first parameter.
constexpr int kAny = -1;

// One report: the query that asks for it and its answer, each named here only.
struct Report {
    Control::Kind kind;
    char leader;
    std::string_view intermediates;
    char final;
    int first;                   // CSI: the query's first parameter (missing: 0), or kAny
    std::string_view textStart;  // DCS: how its string starts
    std::string (*answer)(const Control& control, const ReportedState& state);
};

constexpr Report kReports[] = {
    // DECID, DA1 and DA2.
    {Control::Kind::Escape, 0, "", 'Z', kAny, "",
     [](const Control&, const ReportedState&) { return std::string(kPrimaryAttributes); }},
    {Control::Kind::Csi, 0, "", 'c', 0, "",
     [](const Control&, const ReportedState&) { return std::string(kPrimaryAttributes); }},
    {Control::Kind::Csi, '>', "", 'c', 0, "",
     [](const Control&, const ReportedState&) { return std::string(kSecondaryAttributes); }},
    // XTVERSION.
    {Control::Kind::Csi, '>', "", 'q', 0, "",
     [](const Control&, const ReportedState&) {
         return std::string("\x1bP>|") + ScreenReports::kName + "(" + ScreenReports::kVersion + ")\x1b\\";
     }},
    // DA3: the unit ID.
    {Control::Kind::Csi, '=', "", 'c', 0, "",
     [](const Control&, const ReportedState&) { return std::string(kTertiaryAttributes); }},
    // DSR 5, CPR and DECXCPR.
    {Control::Kind::Csi, 0, "", 'n', 5, "", [](const Control&, const ReportedState&) { return std::string("\x1b[0n"); }},
    {Control::Kind::Csi, 0, "", 'n', 6, "",
     [](const Control&, const ReportedState& state) { return CursorReport(state, false); }},
    {Control::Kind::Csi, '?', "", 'n', 6, "",
     [](const Control&, const ReportedState& state) { return CursorReport(state, true); }},
    // The text area in characters (XTWINOPS 18).
    {Control::Kind::Csi, 0, "", 't', 18, "",
     [](const Control&, const ReportedState& state) {
         return "\x1b[8;" + std::to_string(state.rows) + ";" + std::to_string(state.cols) + "t";
     }},
    // DECRQM, ANSI and DEC modes.
    {Control::Kind::Csi, 0, "$", 'p', kAny, "", ModeReport},
    {Control::Kind::Csi, '?', "$", 'p', kAny, "", ModeReport},
    // DECRQSS.
    {Control::Kind::Dcs, 0, "", 0, kAny, "$q", StatusString},
};

const Report* Find(const Control& control) {
    for (const Report& report : kReports) {
        if (report.kind != control.kind) continue;
        switch (control.kind) {
            case Control::Kind::Escape:
                if (control.IsEscape(report.intermediates, report.final)) return &report;
                break;
            case Control::Kind::Csi:
                if (control.IsCsi(report.leader, report.intermediates, report.final) &&
                    (report.first == kAny || control.Param(0, 0) == report.first)) {
                    return &report;
                }
                break;
            case Control::Kind::Dcs:
                if (std::string_view(control.text).starts_with(report.textStart)) return &report;
                break;
            default: break;
        }
    }
    return nullptr;
}

}  // namespace

bool ScreenReports::Asks(const Control& control) { return Find(control) != nullptr; }

std::string ScreenReports::Answer(const Control& control, const ReportedState& state) {
    const Report* report = Find(control);
    return report != nullptr ? report->answer(control, state) : std::string();
}

}  // namespace terminal
