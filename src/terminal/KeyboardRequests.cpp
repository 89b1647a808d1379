#include "terminal/KeyboardRequests.h"

#include <algorithm>

namespace terminal {

bool KeyboardRequests::Takes(const Control& control) {
    if (control.kind != Control::Kind::Csi || !control.intermediates.empty()) return false;
    const char leader = control.leader;
    const char final = control.final;
    return (leader == '>' && (final == 'm' || final == 'n')) || (leader == '?' && final == 'm') ||
           (final == 'u' && (leader == '?' || leader == '>' || leader == '<' || leader == '='));
}

std::string KeyboardRequests::Take(const Control& control, int screen) {
    const char leader = control.leader;
    if (control.final == 'u') {
        const int first = std::max(control.Param(0, 0), 0);
        switch (leader) {
            case '?': return "\x1b[?" + std::to_string(protocol_.Flags(screen)) + "u";
            case '>': protocol_.Push(screen, first); break;
            case '<': protocol_.Pop(screen, std::max(control.Param(0, 1), 1)); break;
            case '=': protocol_.Set(screen, first, control.Param(1, 0) > 0 ? control.Param(1, 0) : 1); break;
            default: break;
        }
        return {};
    }
    // xterm's key modifier resources: only modifyOtherKeys (4) is kept.
    if (control.Param(0, -1) != 4) return {};
    const int value = control.Param(1, -1);
    if (leader == '?') return "\x1b[>4;" + std::to_string(modifyOtherKeys_) + "m";
    if (control.final == 'n' || value < 0) {
        modifyOtherKeys_ = 0;
    } else if (value <= 2) {
        modifyOtherKeys_ = value;
    }
    return {};
}

}  // namespace terminal
