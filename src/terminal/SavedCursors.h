#pragma once
// What a terminal saves with the cursor (ESC 7, private modes 1048 and
// 1049), kept by the screen for each of its two screens, and the character
// sets, which libvterm does not save with the cursor at all.
//
// libvterm keeps one saved cursor for both screens: before it restores one,
// it is given the one that the screen it restores for saved (position, pen
// and cursor look, as they were then), and then reads the restoring control
// again. The character sets (G0 to G3 as designated, and the one shifted into
// GL) are followed here as the program sets them, saved with the cursor and,
// when a cursor is restored, given back to libvterm.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <vterm.h>

#include "terminal/ControlScanner.h"
#include "terminal/SgrPen.h"

namespace terminal {

class SavedCursors {
public:
    // The cursor as a terminal saves it.
    struct Cursor {
        bool saved = false;  // saved since the last full reset
        VTermPos pos{0, 0};
        SgrPen pen;
        bool visible = true;
        bool blink = true;
        int shape = VTERM_PROP_CURSORSHAPE_BLOCK;
    };

    // What the saved cursors need of the screen.
    class Host {
    public:
        // libvterm reads `bytes`.
        virtual void Input(std::string_view bytes) = 0;
        // The cursor as libvterm would save it now.
        virtual Cursor CursorNow() const = 0;
        // In origin mode, the corner that cursor positions count from (see
        // Screen::CursorOrigin); none outside it.
        virtual std::optional<VTermPos> CursorOrigin() = 0;
        // Moves libvterm's cursor to `pos` on the screen, when its positions
        // count from `origin`.
        virtual void MoveCursorTo(VTermPos pos, VTermPos origin) = 0;

    protected:
        ~Host() = default;
    };

    explicit SavedCursors(Host& host) : host_(host) {}

    // libvterm just saved the cursor of `screen` (0 normal, 1 alternate): it
    // is kept for that screen, with the character sets.
    void Save(int screen);
    // libvterm just restored the cursor of `screen`: the character sets
    // saved with it are restored too.
    void Restore(int screen);
    // Before libvterm reads the final byte of `control`, on `current` (0
    // normal, 1 alternate): when the control restores the saved cursor of a
    // screen whose cursor libvterm does not hold, libvterm is given that one
    // and reads the control again up to its final byte. Answers whether it
    // was (libvterm's cursor, pen and cursor look stay as they were).
    bool Prepare(const Control& control, int current);
    // A cursor saved on `screen` since the last full reset.
    bool Saved(int screen) const { return cursors_[static_cast<std::size_t>(screen)].saved; }

    // A character set designated into one of G0 to G3 (`control` an escape
    // sequence that designates one; any other is passed over).
    void Designate(const Control& control);
    // The set shifted into GL (0 to 3).
    void Shift(int set) { charsets_.shiftedIn = set; }
    // The DEC special graphics set is the one that text is read in.
    bool GraphicsShifted() const {
        if (!designated_) return false;
        const std::string& set = charsets_.designations[static_cast<std::size_t>(charsets_.shiftedIn)];
        return set.size() == 2 && set[1] == '0';
    }

    // A full reset (ESC c): nothing saved, the sets the terminal starts with.
    void Reset();
    // A soft reset (CSI ! p): the sets the terminal starts with, saved or not.
    void SoftReset();

private:
    // The character sets in G0..G3 (the bytes after ESC that designated
    // them) and the one shifted into GL (0..3).
    struct Charsets {
        std::array<std::string, 4> designations{"(B", ")B", "*B", "+B"};
        int shiftedIn = 0;
    };

    // The screen whose saved cursor `control` restores, or -1.
    static int RestoredScreen(const Control& control, int current);
    // Puts the saved cursor of `screen` in libvterm's one place for a saved
    // cursor; libvterm's cursor, pen and cursor look stay as they are.
    void Load(int screen);
    void RestoreCharsets(const Charsets& saved);

    Host& host_;
    Charsets charsets_;
    bool designated_ = false;  // a set was designated since the last full reset
    std::array<Charsets, 2> savedCharsets_;  // with the cursor: normal screen, alternate screen
    std::array<Cursor, 2> cursors_;  // the cursor saved on each screen (normal, alternate)
    // The screen whose saved cursor libvterm holds (at first, and after a
    // full reset, what libvterm holds counts as the normal screen's).
    int heldFor_ = 0;
};

}  // namespace terminal
