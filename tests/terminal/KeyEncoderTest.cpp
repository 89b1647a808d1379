// What keys send: a table of key, modifiers and modes with the bytes xterm
// sends for them (xterm 379 on an X server, typed through XTest, with
// metaSendsEscape for Alt and its default numLock resource; the NumLock
// cases with NumLock on, the others with it off), the keyboard protocol's
// forms from its description (xterm has none), and the modes as programs set
// them through the screen.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "terminal/KeyEncoder.h"
#include "terminal/Screen.h"

namespace {

using terminal::KeyModes;
using terminal::KeyName;
using terminal::KeyPress;
using terminal::Screen;

enum Mods : unsigned { None = 0, Shift = 1, Alt = 2, Ctrl = 4 };

KeyPress Key(KeyName key, unsigned mods = None, bool keypad = false) {
    KeyPress press;
    press.key = key;
    press.keypad = keypad;
    press.shift = (mods & Shift) != 0;
    press.alt = (mods & Alt) != 0;
    press.ctrl = (mods & Ctrl) != 0;
    return press;
}

KeyPress Char(char32_t c, unsigned mods = None, char32_t base = 0) {
    KeyPress press = Key(KeyName::Character, mods);
    press.ch = c;
    press.base = base;
    return press;
}

KeyPress Keypad(char32_t c, unsigned mods = None) {
    KeyPress press = Char(c, mods);
    press.keypad = true;
    return press;
}

KeyPress NumLocked(KeyPress press) {
    press.numLock = true;
    return press;
}

KeyPress F(int number, unsigned mods = None) {
    KeyPress press = Key(KeyName::Function, mods);
    press.number = number;
    return press;
}

KeyModes Modes(int modifyOtherKeys = 0, int flags = 0) {
    KeyModes modes;
    modes.modifyOtherKeys = modifyOtherKeys;
    modes.keyboardFlags = flags;
    return modes;
}

const KeyModes kDefault = Modes();
const KeyModes kCursorApplication = [] {
    KeyModes m;
    m.cursorApplication = true;
    return m;
}();
const KeyModes kKeypadApplication = [] {
    KeyModes m;
    m.keypadApplication = true;
    return m;
}();
const KeyModes kNewline = [] {
    KeyModes m;
    m.newline = true;
    return m;
}();
const KeyModes kOtherKeys1 = Modes(1);
const KeyModes kOtherKeys2 = Modes(2);
const KeyModes kDisambiguate = Modes(0, 1);

struct KeyCase {
    const char* name;
    KeyPress press;
    KeyModes modes;
    std::string xterm;  // what xterm sends
};

class KeyEncoderTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyEncoderTable, SendsWhatXtermSends) {
    EXPECT_EQ(terminal::EncodeKey(GetParam().press, GetParam().modes), GetParam().xterm);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyEncoderTable,
    ::testing::Values(
        // By default the modifiers xterm does not report change nothing.
        KeyCase{"Backspace", Key(KeyName::Backspace), kDefault, "\x7f"},
        KeyCase{"ShiftBackspace", Key(KeyName::Backspace, Shift), kDefault, "\x7f"},
        KeyCase{"CtrlBackspace", Key(KeyName::Backspace, Ctrl), kDefault, "\x08"},
        KeyCase{"AltBackspace", Key(KeyName::Backspace, Alt), kDefault, "\x1b\x7f"},
        KeyCase{"Enter", Key(KeyName::Enter), kDefault, "\r"},
        KeyCase{"ShiftEnter", Key(KeyName::Enter, Shift), kDefault, "\r"},
        KeyCase{"CtrlEnter", Key(KeyName::Enter, Ctrl), kDefault, "\r"},
        KeyCase{"AltEnter", Key(KeyName::Enter, Alt), kDefault, "\x1b\r"},
        KeyCase{"EnterInNewlineMode", Key(KeyName::Enter), kNewline, "\r\n"},
        KeyCase{"Tab", Key(KeyName::Tab), kDefault, "\t"},
        KeyCase{"CtrlTab", Key(KeyName::Tab, Ctrl), kDefault, "\t"},
        KeyCase{"ShiftTab", Key(KeyName::Tab, Shift), kDefault, "\x1b[Z"},
        KeyCase{"Escape", Key(KeyName::Escape), kDefault, "\x1b"},
        KeyCase{"ShiftEscape", Key(KeyName::Escape, Shift), kDefault, "\x1b"},
        KeyCase{"CtrlEscape", Key(KeyName::Escape, Ctrl), kDefault, "\x1b"},
        KeyCase{"Letter", Char(U'a'), kDefault, "a"},
        KeyCase{"ShiftLetter", Char(U'A', Shift, U'a'), kDefault, "A"},
        KeyCase{"CtrlLetter", Char(U'c', Ctrl), kDefault, "\x03"},
        KeyCase{"CtrlShiftLetter", Char(U'C', Ctrl | Shift, U'c'), kDefault, "\x03"},
        KeyCase{"AltLetter", Char(U'x', Alt), kDefault, "\x1bx"},
        KeyCase{"CtrlAltLetter", Char(U'x', Ctrl | Alt), kDefault, "\x1b\x18"},
        KeyCase{"CtrlSpace", Char(U' ', Ctrl), kDefault, std::string(1, '\0')},
        KeyCase{"CtrlBracket", Char(U'[', Ctrl), kDefault, "\x1b"},
        KeyCase{"CtrlQuestion", Char(U'?', Ctrl), kDefault, "\x7f"},
        KeyCase{"CtrlSemicolon", Char(U';', Ctrl), kDefault, ";"},
        KeyCase{"CtrlSlash", Char(U'/', Ctrl), kDefault, "\x1f"},
        KeyCase{"CtrlMinus", Char(U'-', Ctrl), kDefault, "-"},
        KeyCase{"CtrlUnderscore", Char(U'_', Ctrl | Shift), kDefault, "\x1f"},
        KeyCase{"CtrlGrave", Char(U'`', Ctrl), kDefault, std::string(1, '\0')},
        KeyCase{"CtrlTilde", Char(U'~', Ctrl | Shift), kDefault, "\x1e"},
        KeyCase{"CtrlBrace", Char(U'{', Ctrl | Shift), kDefault, "\x1b"},
        KeyCase{"CtrlTwo", Char(U'2', Ctrl), kDefault, std::string(1, '\0')},
        KeyCase{"CtrlSeven", Char(U'7', Ctrl), kDefault, "\x1f"},
        KeyCase{"CtrlEight", Char(U'8', Ctrl), kDefault, "\x7f"},
        KeyCase{"CtrlNine", Char(U'9', Ctrl), kDefault, "9"},
        KeyCase{"NonAscii", Char(U'\u00e9'), kDefault, "\xc3\xa9"},
        // Cursor and editing keys: modifiers as CSI 1 ; m or n ; m.
        KeyCase{"Up", Key(KeyName::Up), kDefault, "\x1b[A"},
        KeyCase{"UpInCursorApplicationMode", Key(KeyName::Up), kCursorApplication, "\x1bOA"},
        KeyCase{"ShiftUp", Key(KeyName::Up, Shift), kDefault, "\x1b[1;2A"},
        KeyCase{"CtrlLeftInCursorApplicationMode", Key(KeyName::Left, Ctrl), kCursorApplication, "\x1b[1;5D"},
        KeyCase{"CtrlAltRight", Key(KeyName::Right, Ctrl | Alt), kDefault, "\x1b[1;7C"},
        KeyCase{"Home", Key(KeyName::Home), kDefault, "\x1b[H"},
        KeyCase{"HomeInCursorApplicationMode", Key(KeyName::Home), kCursorApplication, "\x1bOH"},
        KeyCase{"EndInCursorApplicationMode", Key(KeyName::End), kCursorApplication, "\x1bOF"},
        KeyCase{"Insert", Key(KeyName::Insert), kDefault, "\x1b[2~"},
        KeyCase{"Delete", Key(KeyName::Delete), kDefault, "\x1b[3~"},
        KeyCase{"ShiftDelete", Key(KeyName::Delete, Shift), kDefault, "\x1b[3;2~"},
        KeyCase{"PageUp", Key(KeyName::PageUp), kDefault, "\x1b[5~"},
        KeyCase{"CtrlPageDown", Key(KeyName::PageDown, Ctrl), kDefault, "\x1b[6;5~"},
        KeyCase{"F1", F(1), kDefault, "\x1bOP"},
        KeyCase{"ShiftF1", F(1, Shift), kDefault, "\x1b[1;2P"},
        KeyCase{"F5", F(5), kDefault, "\x1b[15~"},
        KeyCase{"CtrlF5", F(5, Ctrl), kDefault, "\x1b[15;5~"},
        KeyCase{"F12", F(12), kDefault, "\x1b[24~"},
        // The keypad: digits and operators in numeric mode, SS3 forms in the
        // application keypad mode (ka1 \EOw, kb2 \EOu, kc3 \EOs, kent \EOM).
        KeyCase{"KeypadEnter", Key(KeyName::Enter, None, true), kDefault, "\r"},
        KeyCase{"KeypadEnterInNewlineMode", Key(KeyName::Enter, None, true), kNewline, "\r\n"},
        KeyCase{"KeypadEnterInApplicationMode", Key(KeyName::Enter, None, true), kKeypadApplication, "\x1bOM"},
        KeyCase{"KeypadDigit", Keypad(U'7'), kDefault, "7"},
        KeyCase{"KeypadSevenInApplicationMode", Keypad(U'7'), kKeypadApplication, "\x1bOw"},
        KeyCase{"KeypadFiveInApplicationMode", Keypad(U'5'), kKeypadApplication, "\x1bOu"},
        KeyCase{"KeypadThreeInApplicationMode", Keypad(U'3'), kKeypadApplication, "\x1bOs"},
        KeyCase{"KeypadPlus", Keypad(U'+'), kDefault, "+"},
        KeyCase{"KeypadPlusInApplicationMode", Keypad(U'+'), kKeypadApplication, "\x1bOk"},
        KeyCase{"KeypadMinusInApplicationMode", Keypad(U'-'), kKeypadApplication, "\x1bOm"},
        KeyCase{"KeypadSlashInApplicationMode", Keypad(U'/'), kKeypadApplication, "\x1bOo"},
        KeyCase{"KeypadHomeWithoutNumLock", Key(KeyName::Home, None, true), kKeypadApplication, "\x1b[H"},
        KeyCase{"KeypadBegin", Key(KeyName::Begin, None, true), kDefault, "\x1b[E"},
        KeyCase{"KeypadCtrlPlusInApplicationMode", Keypad(U'+', Ctrl), kKeypadApplication, "\x1bO5k"},
        KeyCase{"KeypadShiftEnterInApplicationMode", Key(KeyName::Enter, Shift, true), kKeypadApplication, "\x1bO2M"},
        KeyCase{"KeypadShiftEnter", Key(KeyName::Enter, Shift, true), kDefault, "\r"},
        KeyCase{"KeypadCtrlEnterWithOtherKeys2", Key(KeyName::Enter, Ctrl, true), kOtherKeys2, "\r"},
        // With NumLock on the keypad types its characters in either mode.
        KeyCase{"NumLockDigitInApplicationMode", NumLocked(Keypad(U'1')), kKeypadApplication, "1"},
        KeyCase{"NumLockZeroInApplicationMode", NumLocked(Keypad(U'0')), kKeypadApplication, "0"},
        KeyCase{"NumLockNineInApplicationMode", NumLocked(Keypad(U'9')), kKeypadApplication, "9"},
        KeyCase{"NumLockPointInApplicationMode", NumLocked(Keypad(U'.')), kKeypadApplication, "."},
        KeyCase{"NumLockPlusInApplicationMode", NumLocked(Keypad(U'+')), kKeypadApplication, "+"},
        KeyCase{"NumLockSlashInApplicationMode", NumLocked(Keypad(U'/')), kKeypadApplication, "/"},
        KeyCase{"NumLockEnterInApplicationMode", NumLocked(Key(KeyName::Enter, None, true)), kKeypadApplication, "\r"},
        KeyCase{"NumLockShiftEnterInApplicationMode", NumLocked(Key(KeyName::Enter, Shift, true)), kKeypadApplication,
                "\r"},
        KeyCase{"NumLockCtrlEnterInApplicationMode", NumLocked(Key(KeyName::Enter, Ctrl, true)), kKeypadApplication,
                "\r"},
        KeyCase{"NumLockCtrlDigit", NumLocked(Keypad(U'1', Ctrl)), kDefault, "1"},
        KeyCase{"NumLockCtrlTwoWithOtherKeys2", NumLocked(Keypad(U'2', Ctrl)), kOtherKeys2, "2"},
        KeyCase{"NumLockCtrlPlusInApplicationMode", NumLocked(Keypad(U'+', Ctrl)), kKeypadApplication, "+"},
        // modifyOtherKeys 1: the modified keys their usual bytes would lose.
        KeyCase{"OtherKeys1ShiftEnter", Key(KeyName::Enter, Shift), kOtherKeys1, "\x1b[27;2;13~"},
        KeyCase{"OtherKeys1CtrlEnter", Key(KeyName::Enter, Ctrl), kOtherKeys1, "\x1b[27;5;13~"},
        KeyCase{"OtherKeys1AltEnter", Key(KeyName::Enter, Alt), kOtherKeys1, "\x1b\r"},
        KeyCase{"OtherKeys1CtrlLetter", Char(U'a', Ctrl), kOtherKeys1, "\x01"},
        KeyCase{"OtherKeys1CtrlShiftLetter", Char(U'A', Ctrl | Shift, U'a'), kOtherKeys1, "\x01"},
        KeyCase{"OtherKeys1CtrlSemicolon", Char(U';', Ctrl), kOtherKeys1, "\x1b[27;5;59~"},
        KeyCase{"OtherKeys1CtrlSpace", Char(U' ', Ctrl), kOtherKeys1, std::string(1, '\0')},
        KeyCase{"OtherKeys1CtrlTab", Key(KeyName::Tab, Ctrl), kOtherKeys1, "\x1b[27;5;9~"},
        KeyCase{"OtherKeys1CtrlShiftTab", Key(KeyName::Tab, Ctrl | Shift), kOtherKeys1, "\x1b[Z"},
        KeyCase{"OtherKeys1CtrlBackspace", Key(KeyName::Backspace, Ctrl), kOtherKeys1, "\x08"},
        KeyCase{"OtherKeys1ShiftEscape", Key(KeyName::Escape, Shift), kOtherKeys1, "\x1b"},
        KeyCase{"OtherKeys1CtrlEscape", Key(KeyName::Escape, Ctrl), kOtherKeys1, "\x1b"},
        KeyCase{"OtherKeys1CtrlMinus", Char(U'-', Ctrl), kOtherKeys1, "\x1b[27;5;45~"},
        KeyCase{"OtherKeys1CtrlDigit", Char(U'1', Ctrl), kOtherKeys1, "\x1b[27;5;49~"},
        KeyCase{"OtherKeys1ShiftLetter", Char(U'A', Shift, U'a'), kOtherKeys1, "A"},
        // modifyOtherKeys 2: every modified key but Shift with a printable one.
        KeyCase{"OtherKeys2CtrlLetter", Char(U'a', Ctrl), kOtherKeys2, "\x1b[27;5;97~"},
        KeyCase{"OtherKeys2AltLetter", Char(U'x', Alt), kOtherKeys2, "\x1b[27;3;120~"},
        KeyCase{"OtherKeys2ShiftLetter", Char(U'A', Shift, U'a'), kOtherKeys2, "\x1b[27;2;65~"},
        KeyCase{"OtherKeys2ShiftDigit", Char(U'!', Shift), kOtherKeys2, "!"},
        KeyCase{"OtherKeys2CtrlShiftDigit", Char(U'!', Ctrl | Shift), kOtherKeys2, "\x1b[27;6;33~"},
        KeyCase{"OtherKeys2ShiftSpace", Char(U' ', Shift), kOtherKeys2, "\x1b[27;2;32~"},
        KeyCase{"OtherKeys2CtrlTab", Key(KeyName::Tab, Ctrl), kOtherKeys2, "\x1b[27;5;9~"},
        KeyCase{"OtherKeys2ShiftTab", Key(KeyName::Tab, Shift), kOtherKeys2, "\x1b[Z"},
        KeyCase{"OtherKeys2ShiftBackspace", Key(KeyName::Backspace, Shift), kOtherKeys2, "\x1b[27;2;127~"},
        KeyCase{"OtherKeys2CtrlBackspace", Key(KeyName::Backspace, Ctrl), kOtherKeys2, "\x08"},
        KeyCase{"OtherKeys2CtrlShiftBackspace", Key(KeyName::Backspace, Ctrl | Shift), kOtherKeys2, "\x1b[27;6;8~"},
        KeyCase{"OtherKeys2CtrlAltBackspace", Key(KeyName::Backspace, Ctrl | Alt), kOtherKeys2, "\x1b[27;7;8~"},
        KeyCase{"OtherKeys2AltBackspace", Key(KeyName::Backspace, Alt), kOtherKeys2, "\x1b[27;3;127~"},
        KeyCase{"OtherKeys2ShiftEscape", Key(KeyName::Escape, Shift), kOtherKeys2, "\x1b[27;2;27~"},
        KeyCase{"OtherKeys2Enter", Key(KeyName::Enter), kOtherKeys2, "\r"},
        KeyCase{"OtherKeys2ShiftUp", Key(KeyName::Up, Shift), kOtherKeys2, "\x1b[1;2A"},
        // The keyboard protocol's disambiguation.
        KeyCase{"DisambiguateEscape", Key(KeyName::Escape), kDisambiguate, "\x1b[27u"},
        KeyCase{"DisambiguateShiftEscape", Key(KeyName::Escape, Shift), kDisambiguate, "\x1b[27;2u"},
        KeyCase{"DisambiguateEnter", Key(KeyName::Enter), kDisambiguate, "\r"},
        KeyCase{"DisambiguateShiftEnter", Key(KeyName::Enter, Shift), kDisambiguate, "\x1b[13;2u"},
        KeyCase{"DisambiguateCtrlTab", Key(KeyName::Tab, Ctrl), kDisambiguate, "\x1b[9;5u"},
        KeyCase{"DisambiguateShiftBackspace", Key(KeyName::Backspace, Shift), kDisambiguate, "\x1b[127;2u"},
        KeyCase{"DisambiguateBackspace", Key(KeyName::Backspace), kDisambiguate, "\x7f"},
        KeyCase{"DisambiguateCtrlLetter", Char(U'c', Ctrl), kDisambiguate, "\x1b[99;5u"},
        KeyCase{"DisambiguateCtrlShiftLetter", Char(U'C', Ctrl | Shift, U'c'), kDisambiguate, "\x1b[99;6u"},
        KeyCase{"DisambiguateAltLetter", Char(U'x', Alt), kDisambiguate, "\x1b[120;3u"},
        KeyCase{"DisambiguateShiftLetter", Char(U'A', Shift, U'a'), kDisambiguate, "A"},
        KeyCase{"DisambiguateCtrlUp", Key(KeyName::Up, Ctrl), kDisambiguate, "\x1b[1;5A"}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// The modes as a program sets them on the screen, and what a key then sends.
struct ModeCase {
    const char* name;
    std::string output;  // what the program wrote
    KeyPress press;
    std::string sent;    // the answers to its queries, then the key's bytes
};

class KeyModesFromOutput : public ::testing::TestWithParam<ModeCase> {};

TEST_P(KeyModesFromOutput, ChangeWhatKeysSend) {
    Screen screen(4, 20);
    std::string sent;
    screen.SetOutput([&](std::string_view bytes) { sent.append(bytes); });
    screen.Write(GetParam().output);
    screen.SendKey(GetParam().press);
    EXPECT_EQ(sent, GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, KeyModesFromOutput,
    ::testing::Values(
        ModeCase{"CursorKeysApplication", "\x1b[?1h", Key(KeyName::Up), "\x1bOA"},
        ModeCase{"CursorKeysNormalAgain", "\x1b[?1h\x1b[?1l", Key(KeyName::Up), "\x1b[A"},
        ModeCase{"KeypadApplication", "\x1b=", Keypad(U'1'), "\x1bOq"},
        ModeCase{"KeypadNumericAgain", "\x1b=\x1b>", Keypad(U'1'), "1"},
        ModeCase{"KeypadNumericAfterReset", "\x1b=\x1b" "c", Key(KeyName::Enter, None, true), "\r"},
        ModeCase{"NewlineMode", "\x1b[20h", Key(KeyName::Enter), "\r\n"},
        ModeCase{"ModifyOtherKeys2", "\x1b[>4;2m", Char(U'a', Ctrl), "\x1b[27;5;97~"},
        ModeCase{"ModifyOtherKeys1", "\x1b[>4;1m", Key(KeyName::Enter, Ctrl), "\x1b[27;5;13~"},
        ModeCase{"ModifyOtherKeysReset", "\x1b[>4;2m\x1b[>4m", Key(KeyName::Enter, Ctrl), "\r"},
        ModeCase{"ModifyOtherKeysDisabled", "\x1b[>4;2m\x1b[>4n", Key(KeyName::Enter, Ctrl), "\r"},
        ModeCase{"ModifyOtherKeysAsked", "\x1b[>4;2m\x1b[?4m", Key(KeyName::Enter), "\x1b[>4;2m\r"},
        ModeCase{"ModifyOtherKeysGoneAfterFullReset", "\x1b[>4;2m\x1b" "c", Char(U'a', Ctrl), "\x01"},
        ModeCase{"ProtocolPushed", "\x1b[>1u", Key(KeyName::Escape), "\x1b[27u"},
        ModeCase{"ProtocolAsked", "\x1b[?u\x1b[>1u\x1b[?u", Key(KeyName::Enter, Shift),
                 "\x1b[?0u\x1b[?1u\x1b[13;2u"},
        // Only the flags offered are taken: the answer says what keys send.
        ModeCase{"ProtocolFlagsNotOfferedAreNotTaken", "\x1b[>31u\x1b[?u", Key(KeyName::Enter), "\x1b[?1u\r"},
        ModeCase{"ProtocolPopped", "\x1b[>1u\x1b[<u", Key(KeyName::Escape), "\x1b"},
        ModeCase{"ProtocolPoppedTooFar", "\x1b[>1u\x1b[>0u\x1b[<5u\x1b[?u", Key(KeyName::Escape), "\x1b[?0u\x1b"},
        ModeCase{"ProtocolNestedPop", "\x1b[>1u\x1b[>0u\x1b[<u", Key(KeyName::Escape), "\x1b[27u"},
        ModeCase{"ProtocolSetAndTakenAway", "\x1b[=1;1u\x1b[=1;3u", Key(KeyName::Escape), "\x1b"},
        ModeCase{"ProtocolSet", "\x1b[=1u", Key(KeyName::Backspace, Ctrl), "\x1b[127;5u"},
        // Each screen has its own flags.
        ModeCase{"ProtocolOfTheAlternateScreen", "\x1b[>1u\x1b[?1049h", Key(KeyName::Escape), "\x1b"},
        ModeCase{"ProtocolBackOnTheNormalScreen", "\x1b[>1u\x1b[?1049h\x1b[?1049l", Key(KeyName::Escape), "\x1b[27u"},
        ModeCase{"ProtocolGoneAfterFullReset", "\x1b[>1u\x1b" "c", Key(KeyName::Escape), "\x1b"},
        // Text around the requests stays text.
        ModeCase{"TextAroundTheRequests", "abcdefghij\x1b[>4;2mklmnopqrst", Char(U'a', Ctrl), "\x1b[27;5;97~"}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

}  // namespace
