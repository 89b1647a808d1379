#include "terminal/SavedCursors.h"

namespace terminal {

void SavedCursors::Save(int screen) {
    savedCharsets_[static_cast<std::size_t>(screen)] = charsets_;
    Cursor& cursor = cursors_[static_cast<std::size_t>(screen)];
    cursor = host_.CursorNow();
    cursor.saved = true;
    heldFor_ = screen;
}

void SavedCursors::Restore(int screen) { RestoreCharsets(savedCharsets_[static_cast<std::size_t>(screen)]); }

bool SavedCursors::Prepare(const Control& control, int current) {
    const int screen = RestoredScreen(control, current);
    if (screen < 0 || screen == heldFor_) return false;
    Load(screen);
    // libvterm read other sequences since: it reads the control again, up
    // to its final byte.
    std::string again = "\x1b";
    if (control.kind == Control::Kind::Csi) {
        again.push_back('[');
        if (control.leader != 0) again.push_back(control.leader);
        again += control.params;
    }
    again += control.intermediates;
    host_.Input(again);
    return true;
}

int SavedCursors::RestoredScreen(const Control& control, int current) {
    if (control.IsEscape("", '8')) return current;
    if (control.IsCsi('?', "", 'l')) {
        // (Leaving the alternate screen restores the normal screen's cursor.)
        for (const int mode : control.Numbers()) {
            if (mode == 1049) return 0;
            if (mode == 1048) return current;
        }
    }
    return -1;
}

void SavedCursors::Load(int screen) {
    const Cursor now = host_.CursorNow();
    Cursor load = cursors_[static_cast<std::size_t>(screen)];
    if (!load.saved) {  // none saved: the home position and the default pen
        load.visible = now.visible;
        load.blink = now.blink;
        load.shape = now.shape;
    }
    const bool sameLook = load.visible == now.visible && load.blink == now.blink && load.shape == now.shape;
    const auto setLook = [&](const Cursor& cursor) {
        std::string bytes;
        cursor.pen.AppendSetting(bytes);
        if (!sameLook) {
            bytes += cursor.visible ? "\x1b[?25h" : "\x1b[?25l";
            // The cursor style (DECSCUSR): 1 blinking block, 3 underline, 5 bar; one more: steady.
            const int style = cursor.shape == VTERM_PROP_CURSORSHAPE_UNDERLINE  ? 3
                              : cursor.shape == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? 5
                                                                                : 1;
            bytes += "\x1b[" + std::to_string(style + (cursor.blink ? 0 : 1)) + " q";
        }
        host_.Input(bytes);
    };
    const VTermPos origin = host_.CursorOrigin().value_or(VTermPos{0, 0});
    setLook(load);
    host_.MoveCursorTo(load.pos, origin);
    host_.Input("\x1b" "7");
    setLook(now);
    host_.MoveCursorTo(now.pos, origin);
    heldFor_ = screen;
}

void SavedCursors::Designate(const Control& control) {
    static constexpr std::string_view k94 = "()*+";
    static constexpr std::string_view k96 = "-./";
    if (control.intermediates.empty()) return;
    const char slot = control.intermediates.front();
    std::size_t g = k94.find(slot);
    if (g == std::string_view::npos) {
        g = k96.find(slot);
        if (g == std::string_view::npos) return;
        ++g;
    }
    charsets_.designations[g] = control.intermediates + control.final;
    designated_ = true;
}

void SavedCursors::RestoreCharsets(const Charsets& saved) {
    static constexpr std::array<std::string_view, 4> kShifts = {"\x0f", "\x0e", "\x1bn", "\x1bo"};
    charsets_ = saved;
    std::string bytes;
    // Until a set is designated libvterm keeps the sets it starts with, and
    // gets no designation here: it reads text after one (even of ASCII)
    // otherwise, and would place a combining character after a character
    // in the last column on the next row.
    if (designated_) {
        for (const std::string& designation : saved.designations) bytes += "\x1b" + designation;
    }
    bytes += kShifts[static_cast<std::size_t>(saved.shiftedIn)];
    host_.Input(bytes);
}

void SavedCursors::Reset() {
    charsets_ = Charsets{};
    savedCharsets_ = {};
    cursors_ = {};
    heldFor_ = 0;
    designated_ = false;
}

void SavedCursors::SoftReset() {
    charsets_ = Charsets{};
    savedCharsets_ = {};
}

}  // namespace terminal
