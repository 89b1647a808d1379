#include "terminal/KeyEncoder.h"

#include <algorithm>

#include "platform/core/Utf8.h"

namespace terminal {

namespace {

constexpr const char* kCsi = "\x1b[";
constexpr const char* kSs3 = "\x1bO";

// xterm's modifier parameter: 1 + Shift (1) + Alt (2) + Ctrl (4).
int ModifierParameter(const KeyPress& press) {
    return 1 + (press.shift ? 1 : 0) + (press.alt ? 2 : 0) + (press.ctrl ? 4 : 0);
}

std::string Number(int n) { return std::to_string(n); }

// modifyOtherKeys' form: CSI 27 ; m ; code ~.
std::string ModifiedOther(char32_t code, int mod) {
    return kCsi + std::string("27;") + Number(mod) + ";" + Number(static_cast<int>(code)) + "~";
}

// The keyboard protocol's form: CSI code u, or CSI code ; m u.
std::string CsiU(char32_t code, int mod) {
    std::string out = kCsi + Number(static_cast<int>(code));
    if (mod > 1) out += ";" + Number(mod);
    return out + "u";
}

// A key with a final byte: CSI X (SS3 X in the application form), modified
// CSI 1 ; m X.
std::string Final(char final, int mod, bool application) {
    if (mod > 1) return kCsi + std::string("1;") + Number(mod) + final;
    return (application ? kSs3 : kCsi) + std::string(1, final);
}

// A key with a number: CSI n ~, modified CSI n ; m ~.
std::string Tilde(int n, int mod) {
    return kCsi + Number(n) + (mod > 1 ? ";" + Number(mod) : std::string()) + "~";
}

std::string Function(int number, int mod) {
    static constexpr char kFirstFour[] = {'P', 'Q', 'R', 'S'};
    static constexpr int kNumbers[] = {15, 17, 18, 19, 20, 21, 23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
    if (number >= 1 && number <= 4) return Final(kFirstFour[number - 1], mod, true);
    if (number >= 5 && number <= 20) return Tilde(kNumbers[number - 5], mod);
    return {};
}

// The control character that Ctrl with `c` types, or -1: the X library's
// rule, and DEL for "?" as xterm adds.
int ControlCode(char32_t c) {
    if ((c >= U'@' && c <= U'~') || c == U' ') return static_cast<int>(c & 0x1F);
    if (c == U'2') return 0;
    if (c >= U'3' && c <= U'7') return static_cast<int>(c - U'3' + 27);
    if (c == U'8' || c == U'?') return 127;
    if (c == U'/') return 31;
    return -1;
}

// The application keypad's final byte for a keypad character, or 0.
char KeypadFinal(char32_t c) {
    if (c >= U'0' && c <= U'9') return static_cast<char>('p' + (c - U'0'));
    switch (c) {
        case U'*': return 'j';
        case U'+': return 'k';
        case U',': return 'l';
        case U'-': return 'm';
        case U'.': return 'n';
        case U'/': return 'o';
        case U'=': return 'X';
        default: return 0;
    }
}

std::string WithAlt(bool alt, std::string bytes) { return alt ? "\x1b" + bytes : bytes; }

char32_t Lower(char32_t c) { return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c; }
bool IsLetter(char32_t c) { return Lower(c) >= U'a' && Lower(c) <= U'z'; }

std::string Character(const KeyPress& press, const KeyModes& modes, int mod) {
    const char32_t c = press.ch;
    const char32_t base = press.base != 0 ? press.base : c;
    if ((modes.keyboardFlags & 1) && (press.ctrl || press.alt)) return CsiU(Lower(base), mod);
    const int control = press.ctrl ? ControlCode(c) : -1;
    // Shift that chose the character ("!" on the 1 key) is not reported;
    // Shift with a letter (its capital) or with space is.
    const bool shiftChose = !press.ctrl && !press.alt && !IsLetter(c) && c != U' ';
    if (modes.modifyOtherKeys == 2 && mod > 1 && !shiftChose) return ModifiedOther(c, mod);
    // Level 1: Ctrl with a key that has no control character of its own.
    if (modes.modifyOtherKeys == 1 && press.ctrl && control < 0) return ModifiedOther(c, mod);
    std::string bytes;
    if (control >= 0) {
        bytes.push_back(static_cast<char>(control));
    } else {
        fw::AppendUtf8(bytes, c);
    }
    return WithAlt(press.alt, bytes);
}

// A key of the numeric keypad that types a character or Enter: its
// application form (NumLock off, DECKPAM), else what it types.
std::string Keypad(const KeyPress& press, const KeyModes& modes, int mod) {
    const bool enter = press.key == KeyName::Enter;
    if (modes.keypadApplication && !press.numLock) {
        const char final = enter ? 'M' : KeypadFinal(press.ch);
        if (final != 0) return kSs3 + (mod > 1 ? Number(mod) : std::string()) + final;
    }
    if (enter) return WithAlt(press.alt, modes.newline ? "\r\n" : "\r");
    std::string bytes;
    fw::AppendUtf8(bytes, press.ch);
    return WithAlt(press.alt, bytes);
}

}  // namespace

std::string EncodeKey(const KeyPress& press, const KeyModes& modes) {
    const int mod = ModifierParameter(press);
    const bool disambiguate = (modes.keyboardFlags & 1) != 0;
    const int level = modes.modifyOtherKeys;
    // Enter, Tab, Backspace and Escape: what the modifiers that their usual
    // bytes lose (all but Alt) make of them, in each extended form.
    const bool lost = press.shift || press.ctrl;
    if (press.keypad && (press.key == KeyName::Character || press.key == KeyName::Enter)) {
        return Keypad(press, modes, mod);
    }
    switch (press.key) {
        case KeyName::Character: return Character(press, modes, mod);
        case KeyName::Enter:
            if (disambiguate && mod > 1) return CsiU(13, mod);
            if ((level == 2 && mod > 1) || (level == 1 && lost)) return ModifiedOther(13, mod);
            return WithAlt(press.alt, modes.newline ? "\r\n" : "\r");
        case KeyName::Tab:
            if (disambiguate && mod > 1) return CsiU(9, mod);
            if ((level == 2 && mod > 2) || (level == 1 && press.ctrl && !press.shift)) return ModifiedOther(9, mod);
            return WithAlt(press.alt, press.shift ? std::string(kCsi) + "Z" : "\t");
        case KeyName::Backspace:
            if (disambiguate && mod > 1) return CsiU(127, mod);
            // Ctrl turns Backspace into ^H; what other modifiers come with
            // it is reported with that code.
            if (level == 2 && press.ctrl) return mod == 5 ? "\x08" : ModifiedOther(8, mod);
            if (level == 2 && mod > 1) return ModifiedOther(127, mod);
            return WithAlt(press.alt, press.ctrl ? "\x08" : "\x7f");
        case KeyName::Escape:
            if (disambiguate) return CsiU(27, mod);
            if (level == 2 && mod > 1) return ModifiedOther(27, mod);
            return WithAlt(press.alt, "\x1b");
        case KeyName::Up: return Final('A', mod, modes.cursorApplication);
        case KeyName::Down: return Final('B', mod, modes.cursorApplication);
        case KeyName::Right: return Final('C', mod, modes.cursorApplication);
        case KeyName::Left: return Final('D', mod, modes.cursorApplication);
        case KeyName::Home: return Final('H', mod, modes.cursorApplication);
        case KeyName::End: return Final('F', mod, modes.cursorApplication);
        case KeyName::Begin: return Final('E', mod, modes.cursorApplication);
        case KeyName::Insert: return Tilde(2, mod);
        case KeyName::Delete: return Tilde(3, mod);
        case KeyName::PageUp: return Tilde(5, mod);
        case KeyName::PageDown: return Tilde(6, mod);
        case KeyName::Function: return Function(press.number, mod);
    }
    return {};
}

void KeyboardProtocol::Set(int screen, int flags, int mode) {
    int& now = flags_[Index(screen)];
    flags &= kOffered;
    switch (mode) {
        case 2: now |= flags; break;
        case 3: now &= ~flags; break;
        default: now = flags; break;
    }
}

void KeyboardProtocol::Push(int screen, int flags) {
    std::vector<int>& stack = stacks_[Index(screen)];
    if (stack.size() == kMaxDepth) stack.erase(stack.begin());  // the oldest goes
    stack.push_back(flags_[Index(screen)]);
    flags_[Index(screen)] = flags & kOffered;
}

void KeyboardProtocol::Pop(int screen, int count) {
    std::vector<int>& stack = stacks_[Index(screen)];
    // Popping more than were pushed empties the stack and resets the flags.
    for (int i = 0; i < std::max(count, 1); ++i) {
        if (stack.empty()) {
            flags_[Index(screen)] = 0;
            return;
        }
        flags_[Index(screen)] = stack.back();
        stack.pop_back();
    }
}

void KeyboardProtocol::Reset() {
    flags_[0] = flags_[1] = 0;
    stacks_[0].clear();
    stacks_[1].clear();
}

}  // namespace terminal
