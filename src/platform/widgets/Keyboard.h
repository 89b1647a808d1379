#pragma once
// Keys, modifier keys and the pointer, as the framework reports them.
//
// Key texts. A key press reaches KeyDown as a text: the typed character, or
// for the special keys one control character:
//
//     Home 1, Enter (keypad) 3, End 4, Backspace 8, Tab 9 (Shift-Tab is 9
//     with Shift down), Page Up 11, Page Down 12, Return 13, Escape 27,
//     Left 28, Right 29, Up 30, Down 31, Delete (forward) 127.
//
// With the Command key (Ctrl) held a letter key gives its letter ("c" for
// Ctrl+C, "C" with Shift too), not the control character Qt puts in the
// event's text. Keys with no text of their own (modifier keys alone, function
// keys, media keys) give "".
//
// Modifier keys. Command is Ctrl on Linux, Option is Alt, Control is the Meta
// (Super) key; Shift is Shift. Two readings exist, both fed from the input
// events the application's own widgets receive (nothing polls the display
// server): the asynchronous state (the keys held as of the latest input
// event, modifier presses and releases included) and the state carried by the
// event being handled now (the key or mouse event whose handler runs).
//
// Pointer. The global position of the pointer and whether a mouse button is
// down, as of the latest input event. During a system drag the button counts
// as down until the drag ends.
//
// The state is updated by the input tracker that fw::App installs on the
// application (App.h); tests may set it directly with the Note… functions.
// Main thread only.

#include <QKeyEvent>
#include <QPointF>
#include <Qt>

#include <cstdint>
#include <string>

#include "platform/core/Geometry.h"

namespace fw {

// The framework's control-character codes of the special keys.
namespace KeyCode {
inline constexpr char Home = 1;
inline constexpr char Enter = 3;
inline constexpr char End = 4;
inline constexpr char Backspace = 8;
inline constexpr char Tab = 9;
inline constexpr char PageUp = 11;
inline constexpr char PageDown = 12;
inline constexpr char Return = 13;
inline constexpr char Escape = 27;
inline constexpr char Left = 28;
inline constexpr char Right = 29;
inline constexpr char Up = 30;
inline constexpr char Down = 31;
inline constexpr char Delete = 127;
}  // namespace KeyCode

// The framework's key text of a Qt key (see the top of this file).
std::string KeyText(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text);
inline std::string KeyText(const QKeyEvent& event) {
    return KeyText(event.key(), event.modifiers(), event.text());
}

// The Qt modifier that stands for each framework modifier key.
inline constexpr Qt::KeyboardModifier kCommandModifier = Qt::ControlModifier;
inline constexpr Qt::KeyboardModifier kOptionModifier = Qt::AltModifier;
inline constexpr Qt::KeyboardModifier kControlModifier = Qt::MetaModifier;

class Keyboard {
public:
    Keyboard() = delete;

    // The keys held as of the latest input event.
    static bool AsyncShiftKey() noexcept { return (async_ & Qt::ShiftModifier) != 0; }
    static bool AsyncCommandKey() noexcept { return (async_ & kCommandModifier) != 0; }
    static bool AsyncOptionKey() noexcept { return (async_ & kOptionModifier) != 0; }
    static bool AsyncControlKey() noexcept { return (async_ & kControlModifier) != 0; }

    // The keys the event being handled now carries.
    static bool ShiftKey() noexcept { return (current_ & Qt::ShiftModifier) != 0; }
    static bool CommandKey() noexcept { return (current_ & kCommandModifier) != 0; }
    static bool OptionKey() noexcept { return (current_ & kOptionModifier) != 0; }
    static bool ControlKey() noexcept { return (current_ & kControlModifier) != 0; }

    // Feeding. NoteEvent takes the modifiers an input event reports as both
    // readings; NoteKey also counts a modifier key's own press or release.
    static void NoteEvent(Qt::KeyboardModifiers modifiers) noexcept;
    static void NoteKey(int qtKey, bool pressed, Qt::KeyboardModifiers modifiers) noexcept;
    static void Reset() noexcept;

private:
    static inline Qt::KeyboardModifiers async_{};
    static inline Qt::KeyboardModifiers current_{};
};

class Pointer {
public:
    Pointer() = delete;

    // Global (screen) position, whole points.
    static Point GlobalPosition() noexcept;
    static QPointF GlobalPositionF() noexcept { return position_; }
    // Whether a mouse button is down.
    static bool ButtonDown() noexcept { return buttons_ != Qt::NoButton; }
    static Qt::MouseButtons Buttons() noexcept { return buttons_; }

    static void NotePosition(const QPointF& global) noexcept { position_ = global; }
    static void NoteButtons(Qt::MouseButtons buttons) noexcept { buttons_ = buttons; }
    static void Reset() noexcept;

private:
    static inline QPointF position_{};
    static inline Qt::MouseButtons buttons_{};
};

}  // namespace fw
