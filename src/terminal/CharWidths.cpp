#include "terminal/CharWidths.h"

#include <array>
#include <atomic>
#include <mutex>
#include <string>

#include <vterm.h>

#include "platform/core/Utf8.h"

namespace terminal {

namespace {

using char_widths::kCharacters;
constexpr char32_t kBase = 0xE9;  // the character placed before the one asked about

// A terminal of one short row on which libvterm places a character after
// another; its glyphs tell the character's kind.
class Probe {
public:
    Probe() : vt_(vterm_new(1, 8)) {
        vterm_set_utf8(vt_, 1);
        state_ = vterm_obtain_state(vt_);
        static const VTermStateCallbacks callbacks = [] {
            VTermStateCallbacks glyphsOnly{};
            glyphsOnly.putglyph = &Probe::OnPutGlyph;
            return glyphsOnly;
        }();
        vterm_state_set_callbacks(state_, &callbacks, this);
    }
    ~Probe() { vterm_free(vt_); }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    CharKind Ask(char32_t c) {
        vterm_state_reset(state_, 1);
        glyphs_ = 0;
        kind_ = CharKind::Other;
        std::string bytes = "\xc3\xa9";  // U+00E9: the same piece of UTF-8 as the one asked about
        fw::AppendUtf8(bytes, c);
        asked_ = c;
        vterm_input_write(vt_, bytes.data(), bytes.size());
        return glyphs_ == 2 || (glyphs_ == 1 && kind_ == CharKind::Combining) ? kind_ : CharKind::Other;
    }

private:
    static int OnPutGlyph(VTermGlyphInfo* info, VTermPos /*pos*/, void* user) {
        auto* self = static_cast<Probe*>(user);
        ++self->glyphs_;
        if (self->glyphs_ == 1) {
            // The first character, alone or with the one asked about as its mark.
            const bool combined = info->chars[0] == kBase && info->chars[1] == self->asked_ && info->chars[2] == 0;
            self->kind_ = combined && info->width == 1 ? CharKind::Combining : CharKind::Other;
        } else if (self->glyphs_ == 2 && self->kind_ == CharKind::Other) {
            const bool alone = info->chars[0] == self->asked_ && info->chars[1] == 0;
            self->kind_ = !alone                ? CharKind::Other
                          : info->width == 1 ? CharKind::Narrow
                          : info->width == 2 ? CharKind::Wide
                                             : CharKind::Other;
        } else {
            self->kind_ = CharKind::Other;
        }
        return 1;
    }

    VTerm* vt_;
    VTermState* state_ = nullptr;
    char32_t asked_ = 0;
    int glyphs_ = 0;
    CharKind kind_ = CharKind::Other;
};

CharKind Ask(char32_t c) {
    static std::mutex mutex;
    static Probe probe;
    const std::lock_guard<std::mutex> lock(mutex);
    return probe.Ask(c);
}

}  // namespace

std::array<std::atomic<CharKind>, kCharacters> char_widths::gKinds{};

CharKind char_widths::AskKind(char32_t c) {
    if (c < 0x80) return KindOf(c);
    if (c >= kCharacters) return CharKind::Other;
    // C1 controls, surrogates and the two noncharacters that libvterm's
    // decoder refuses are no text.
    const bool refused = c < 0xA0 || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF;
    const CharKind kind = refused ? CharKind::Other : Ask(c);
    gKinds[c].store(kind, std::memory_order_relaxed);
    return kind;
}

}  // namespace terminal
