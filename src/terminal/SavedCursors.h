#pragma once
// What a terminal saves with the cursor (DECSC, SCOSC and the private
// modes 1048 and 1049), one for each of its two screens, as xterm saves it:
// the position, the pen, the character sets, origin mode, the protection of
// the characters written next (DECSCA) and whether the cursor waited to
// wrap. Restoring a screen's cursor that was never saved (or not since a
// reset) gives the home position, the default pen and character sets,
// origin mode and protection off.

#include <array>

#include "terminal/Charsets.h"
#include "terminal/SgrPen.h"
#include "terminal/TextRunPlacer.h"

namespace terminal {

class SavedCursors {
public:
    struct Cursor {
        bool saved = false;  // saved since the last reset
        TextCursor pos;
        SgrPen pen;
        Charsets charsets;
        bool origin = false;
        bool protectedCells = false;
    };

    // Saves `cursor` for `screen` (0 normal, 1 alternate).
    void Save(int screen, const Cursor& cursor) {
        Cursor& kept = cursors_[Index(screen)];
        kept = cursor;
        kept.saved = true;
    }
    // What `screen` saved last.
    const Cursor& Saved(int screen) const { return cursors_[Index(screen)]; }
    // The position saved for `screen` moved (its text reflowed).
    void Move(int screen, const TextCursor& pos) { cursors_[Index(screen)].pos = pos; }
    // Nothing saved (a full or a soft reset).
    void Reset() { cursors_ = {}; }

private:
    static std::size_t Index(int screen) { return screen == 0 ? 0 : 1; }
    std::array<Cursor, 2> cursors_;
};

}  // namespace terminal
