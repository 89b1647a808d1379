#pragma once
// The modes a program sets and resets (SM and RM, and DEC's private forms
// with '?'), each by its name, with the number the program names it by and
// the state a mode report (DECRQM) tells. The modes that choose a screen or
// save a cursor (47, 1047, 1048, 1049) and column mode (3) are the screen's
// own; the mouse's modes are one tracking mode and one encoding.

#include <bitset>
#include <cstdint>
#include <optional>

namespace terminal {

enum class Mode : std::uint8_t {
    // ANSI modes
    Insert,   // 4, IRM
    Newline,  // 20, LNM: a line feed returns the carriage too, Enter sends CR LF
    // DEC private modes
    CursorKeys,        // 1, DECCKM: the cursor keys send their application forms
    Ansi,              // 2, DECANM: reset, the VT52 mode
    ReverseVideo,      // 5, DECSCNM
    Origin,            // 6, DECOM
    Autowrap,          // 7, DECAWM
    CursorBlink,       // 12 (the cursor is drawn steady: reported reset)
    CursorVisible,     // 25, DECTCEM
    LeftRightMargins,  // 69, DECLRMM
    FocusReports,      // 1004
    BracketedPaste,    // 2004
    KeypadApplication,  // DECKPAM (ESC =), no mode number
    Count,
};

// How mouse events are reported (1000, 1002, 1003) and encoded (1005, 1006, 1015).
enum class MouseTracking : std::uint8_t { None, Clicks, Drags, Motion };
enum class MouseEncoding : std::uint8_t { X10, Utf8, Sgr, Urxvt };

class TerminalModes {
public:
    TerminalModes() { Reset(); }

    bool Has(Mode mode) const { return set_.test(static_cast<std::size_t>(mode)); }
    void Set(Mode mode, bool on) { set_.set(static_cast<std::size_t>(mode), on); }

    // The mode that SM/RM (`dec`: with '?') names `number` by, if any kept here.
    static std::optional<Mode> Named(int number, bool dec);
    // Sets or resets the mouse's mode named `number` (1000-1003, 1005, 1006,
    // 1015); false when `number` names none.
    bool SetMouse(int number, bool on);
    MouseTracking Tracking() const { return tracking_; }
    MouseEncoding Encoding() const { return encoding_; }
    // A mode report's state of the mode named `number` (DECRQM's 1 set, 2
    // reset; 0 when it is none of those kept here).
    int Report(int number, bool dec) const;

    // A soft reset (DECSTR) as xterm does it: the cursor shown, insert mode,
    // origin mode and the left and right margins off, autowrap on, the cursor
    // keys and the keypad in their normal forms.
    void SoftReset();
    // A full reset: every mode as the terminal starts.
    void Reset();

private:
    std::bitset<static_cast<std::size_t>(Mode::Count)> set_;
    MouseTracking tracking_ = MouseTracking::None;
    MouseEncoding encoding_ = MouseEncoding::X10;
};

}  // namespace terminal
