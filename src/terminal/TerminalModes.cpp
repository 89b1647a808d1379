#include "terminal/TerminalModes.h"

namespace terminal {

std::optional<Mode> TerminalModes::Named(int number, bool dec) {
    if (!dec) {
        if (number == 4) return Mode::Insert;
        if (number == 20) return Mode::Newline;
        return std::nullopt;
    }
    switch (number) {
        case 1: return Mode::CursorKeys;
        case 2: return Mode::Ansi;
        case 5: return Mode::ReverseVideo;
        case 6: return Mode::Origin;
        case 7: return Mode::Autowrap;
        case 12: return Mode::CursorBlink;
        case 25: return Mode::CursorVisible;
        case 69: return Mode::LeftRightMargins;
        case 1004: return Mode::FocusReports;
        case 2004: return Mode::BracketedPaste;
        default: return std::nullopt;
    }
}

bool TerminalModes::SetMouse(int number, bool on) {
    switch (number) {
        case 1000: tracking_ = on ? MouseTracking::Clicks : MouseTracking::None; return true;
        case 1002: tracking_ = on ? MouseTracking::Drags : MouseTracking::None; return true;
        case 1003: tracking_ = on ? MouseTracking::Motion : MouseTracking::None; return true;
        case 1005: encoding_ = on ? MouseEncoding::Utf8 : MouseEncoding::X10; return true;
        case 1006: encoding_ = on ? MouseEncoding::Sgr : MouseEncoding::X10; return true;
        case 1015: encoding_ = on ? MouseEncoding::Urxvt : MouseEncoding::X10; return true;
        default: return false;
    }
}

int TerminalModes::Report(int number, bool dec) const {
    const auto state = [](bool on) { return on ? 1 : 2; };
    if (dec) {
        switch (number) {
            case 12: return 2;  // the cursor never blinks
            case 1000: return state(tracking_ == MouseTracking::Clicks);
            case 1002: return state(tracking_ == MouseTracking::Drags);
            case 1003: return state(tracking_ == MouseTracking::Motion);
            case 1005: return state(encoding_ == MouseEncoding::Utf8);
            case 1006: return state(encoding_ == MouseEncoding::Sgr);
            case 1015: return state(encoding_ == MouseEncoding::Urxvt);
            default: break;
        }
    }
    const std::optional<Mode> mode = Named(number, dec);
    return mode ? state(Has(*mode)) : 0;
}

void TerminalModes::SoftReset() {
    Set(Mode::CursorVisible, true);
    Set(Mode::Insert, false);
    Set(Mode::Origin, false);
    Set(Mode::Autowrap, true);
    Set(Mode::CursorKeys, false);
    Set(Mode::KeypadApplication, false);
    Set(Mode::LeftRightMargins, false);
}

void TerminalModes::Reset() {
    set_.reset();
    Set(Mode::Ansi, true);
    Set(Mode::Autowrap, true);
    Set(Mode::CursorVisible, true);
    tracking_ = MouseTracking::None;
    encoding_ = MouseEncoding::X10;
}

}  // namespace terminal
