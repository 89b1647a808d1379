/*
 * Turns Qt keys into the framework's key texts and records the latest modifier and pointer state.
 * KeyText tries the special keys first, then Command with a letter, then the event's own text,
 * with control characters filtered out. The Note functions and Reset overwrite static fields that
 * the header's getters read, without any locking.
 */
#include "platform/widgets/Keyboard.h"

#include <cmath>

#include "platform/core/Text.h"

namespace fw {

std::string KeyText(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text) {
    switch (qtKey) {
        case Qt::Key_Home: return std::string(1, KeyCode::Home);
        case Qt::Key_Enter: return std::string(1, KeyCode::Enter);
        case Qt::Key_End: return std::string(1, KeyCode::End);
        case Qt::Key_Backspace: return std::string(1, KeyCode::Backspace);
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as a key of its own, so both cases are needed to give 9.
        case Qt::Key_Backtab: return std::string(1, KeyCode::Tab);
        case Qt::Key_PageUp: return std::string(1, KeyCode::PageUp);
        case Qt::Key_PageDown: return std::string(1, KeyCode::PageDown);
        case Qt::Key_Return: return std::string(1, KeyCode::Return);
        case Qt::Key_Escape: return std::string(1, KeyCode::Escape);
        case Qt::Key_Left: return std::string(1, KeyCode::Left);
        case Qt::Key_Right: return std::string(1, KeyCode::Right);
        case Qt::Key_Up: return std::string(1, KeyCode::Up);
        case Qt::Key_Down: return std::string(1, KeyCode::Down);
        case Qt::Key_Delete: return std::string(1, KeyCode::Delete);
        default: break;
    }
    const bool command = (modifiers & kCommandModifier) != 0;
    if (command && qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        // Qt gives a control character as the text of Ctrl+letter.
        const char letter = static_cast<char>('a' + (qtKey - Qt::Key_A));
        return std::string(1, (modifiers & Qt::ShiftModifier) ? static_cast<char>(letter - 'a' + 'A') : letter);
    }
    if (text.isEmpty()) {
        // A printable key that Qt left without text (Ctrl with a digit or a mark).
        if (command && qtKey >= 0x20 && qtKey < 0x7F) return std::string(1, static_cast<char>(qtKey));
        return {};
    }
    const char16_t first = text.at(0).unicode();
    // Qt's codes for printable ASCII keys are the characters themselves, so Ctrl+[, whose text is
    // character 27, gives "[" and is not mistaken for Escape.
    if (first < 0x20 || first == 0x7F) {
        // Control characters Qt made from a modifier combination: the key itself.
        if (qtKey >= 0x20 && qtKey < 0x7F) return std::string(1, static_cast<char>(qtKey));
        return {};
    }
    return FromQString(text);
}

void Keyboard::NoteEvent(Qt::KeyboardModifiers modifiers) noexcept {
    // Drops other flags, such as the one Qt sets for keypad keys, so they are not stored as held
    // modifiers.
    const auto relevant = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    async_ = relevant;
    current_ = relevant;
}

void Keyboard::NoteKey(int qtKey, bool pressed, Qt::KeyboardModifiers modifiers) noexcept {
    Qt::KeyboardModifiers state =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Stays NoModifier for ordinary keys, whose event is then taken as it is. A Shift release that
    // still reports Shift sets own to ShiftModifier with pressed false, which clears the flag.
    Qt::KeyboardModifier own = Qt::NoModifier;
    switch (qtKey) {
        case Qt::Key_Shift: own = Qt::ShiftModifier; break;
        case Qt::Key_Control: own = Qt::ControlModifier; break;
        case Qt::Key_Alt:
        case Qt::Key_AltGr: own = Qt::AltModifier; break;
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R: own = Qt::MetaModifier; break;
        default: break;
    }
    // A modifier key's own event may report the state before or after it;
    // its own press or release decides.
    if (own != Qt::NoModifier) state.setFlag(own, pressed);
    async_ = state;
    current_ = state;
}

void Keyboard::Reset() noexcept {
    async_ = {};
    current_ = {};
}

Point Pointer::GlobalPosition() noexcept {
    // Floor rather than a plain cast, which rounds towards zero: -0.5 becomes -1, not 0, so points
    // left of or above the origin are treated like the others.
    return Point(static_cast<int64_t>(std::floor(position_.x())), static_cast<int64_t>(std::floor(position_.y())));
}

void Pointer::Reset() noexcept {
    position_ = {};
    buttons_ = {};
}

}  // namespace fw
