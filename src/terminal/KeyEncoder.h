#pragma once
// The bytes a key sends to the program, as xterm sends them (xterm 379 with
// metaSendsEscape: Alt puts ESC before a key's bytes, where xterm's default
// sets their eighth bit). By default a key sends what it sends in xterm
// whatever the modifiers but those xterm reports: Backspace ^? (with Ctrl
// ^H), Enter CR (CR LF in newline mode), Tab TAB (with Shift CSI Z), Escape
// ESC; Ctrl with a character gives its control character by the X library's
// rule ("@" to "~" and space to their C0 control, 2 NUL, 3 to 7 ESC to US,
// 8 and ? DEL, / US; others stay as they are); cursor, editing and
// function keys report their modifiers in xterm's "CSI 1 ; m X" and
// "CSI n ; m ~" forms; cursor keys follow the cursor key mode (DECCKM).
//
// The numeric keypad: with NumLock on its keys type their characters (Enter
// CR) whatever the keypad mode, and Ctrl changes nothing (xterm's numLock
// resource); with NumLock off, in the application keypad mode (DECKPAM)
// its operators and Enter send "SS3 X" ("SS3 m X" modified) as xterm's
// terminfo entry says, else their characters. Its cursor keys (NumLock off)
// are cursor keys. Neither extended form below changes the keypad's keys.
//
// Extended forms only while a program asked for them:
// - xterm's modifyOtherKeys (CSI > 4 ; 1 m or CSI > 4 ; 2 m): a modified key
//   sends "CSI 27 ; m ; code ~" (code: the character typed, Shift applied,
//   Ctrl's unshifted letter). Level 1: Ctrl with a key that has no control
//   character, modified Enter, and Ctrl+Tab without Shift; Escape and
//   Backspace as by default. Level 2: every modified key but Shift with a
//   character that Shift chose (such as "!"; Shift with a letter or space is
//   reported), Shift+Tab (CSI Z) and Ctrl+Backspace (^H; with other
//   modifiers too, code 8).
// - the keyboard protocol's disambiguation (flag 1 of CSI > flags u): Escape
//   sends "CSI 27 u", modified Enter, Tab, Backspace and Escape
//   "CSI code ; m u", and a printable key with Ctrl or Alt "CSI code ; m u"
//   with the key's unshifted character. The other flags are not offered
//   (see KeyboardProtocol).
// m is 1 + Shift (1) + Alt (2) + Ctrl (4), as xterm counts.

#include <cstdint>
#include <string>
#include <vector>

namespace terminal {

enum class KeyName : std::uint8_t {
    Character,  // a printable character (KeyPress::ch)
    Enter,
    Tab,
    Backspace,
    Escape,
    Up,
    Down,
    Right,
    Left,
    Home,
    End,
    Begin,  // the keypad's middle key without NumLock
    Insert,
    Delete,
    PageUp,
    PageDown,
    Function,  // F1… (KeyPress::number)
};

struct KeyPress {
    KeyName key = KeyName::Character;
    char32_t ch = 0;       // Character: what the key types (with Shift: the shifted character)
    char32_t base = 0;     // Character: the key's unshifted character (0: as ch)
    int number = 0;        // Function: 1 for F1
    bool keypad = false;   // a key of the numeric keypad
    bool numLock = false;  // keypad: NumLock is on
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

// The modes of the program's asking that change what keys send.
struct KeyModes {
    bool cursorApplication = false;  // DECCKM
    bool keypadApplication = false;  // DECKPAM
    bool newline = false;            // LNM: Enter sends CR LF
    int modifyOtherKeys = 0;         // xterm's resource, 0 to 2
    int keyboardFlags = 0;           // the keyboard protocol's flags in effect
};

// The bytes `press` sends in `modes` (empty: none, such as a function key
// beyond F20).
std::string EncodeKey(const KeyPress& press, const KeyModes& modes);

// The keyboard protocol's flags as programs set them (CSI = flags ; mode u,
// CSI > flags u push, CSI < n u pop, CSI ? u query), a stack for each
// screen; only the flags offered are kept, so that the query answers what
// keys then send.
class KeyboardProtocol {
public:
    static constexpr int kOffered = 1;  // disambiguate escape codes
    static constexpr std::size_t kMaxDepth = 16;

    int Flags(int screen) const { return flags_[Index(screen)]; }
    // CSI = flags ; mode u: 1 sets them, 2 adds them, 3 takes them away.
    void Set(int screen, int flags, int mode);
    void Push(int screen, int flags);
    void Pop(int screen, int count);
    // A full reset: no flags and empty stacks.
    void Reset();

private:
    static std::size_t Index(int screen) { return screen == 0 ? 0 : 1; }
    int flags_[2] = {0, 0};
    std::vector<int> stacks_[2];
};

}  // namespace terminal
