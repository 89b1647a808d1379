#pragma once
// What a program asks of the keyboard beyond the modes of TerminalModes:
// xterm's modifyOtherKeys (CSI > 4 ; value m sets it, a missing value or
// CSI > 4 n resets it, CSI ? 4 m asks it; the other key modifier resources
// are not kept) and the keyboard protocol's flags of each screen (CSI = flags
// ; mode u sets them, CSI > flags u pushes them, CSI < count u pops them,
// CSI ? u asks them). KeyEncoder encodes keys in the modes kept here.

#include <string>

#include "terminal/ControlScanner.h"
#include "terminal/KeyEncoder.h"

namespace terminal {

class KeyboardRequests {
public:
    // Whether `control` is one of the requests taken here.
    static bool Takes(const Control& control);
    // Takes the request `control` made on `screen` (0 normal, 1 alternate):
    // its answer when it asks (else empty).
    std::string Take(const Control& control, int screen);

    int ModifyOtherKeys() const { return modifyOtherKeys_; }
    int Flags(int screen) const { return protocol_.Flags(screen); }
    // A full reset: neither kept.
    void Reset() {
        modifyOtherKeys_ = 0;
        protocol_.Reset();
    }

private:
    int modifyOtherKeys_ = 0;
    KeyboardProtocol protocol_;
};

}  // namespace terminal
