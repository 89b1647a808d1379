#pragma once
// Follows the bytes that libvterm reads just far enough to know when it is
// between sequences (not inside an escape sequence, a control string or a
// UTF-8 character) and whether a mode that changes how plain text is placed
// may be on: insert mode, character sets other than ASCII, origin mode, left
// and right margins, double-width lines. Where it cannot be sure, it takes
// the answer that keeps plain text with libvterm.

#include <cstdint>
#include <string>
#include <string_view>

namespace terminal {

class OutputTracker {
public:
    // `bytes`, as libvterm reads them next.
    void Feed(std::string_view bytes);
    // Between sequences, with no partial UTF-8 character pending.
    bool Ground() const { return state_ == State::Ground && utf8Left_ == 0 && !recovering_; }
    // Plain text may be placed by the screen itself: no mode that moves it.
    bool PlainTextSafe() const { return !insert_ && !unsafe_; }

private:
    enum class State : std::uint8_t { Ground, Escape, EscapeIntermediate, Csi, String, StringEscape };
    void Byte(unsigned char b);
    void C1(char32_t c);
    void EscapeFinal(unsigned char b);
    void CsiFinal(unsigned char b);

    State state_ = State::Ground;
    int utf8Left_ = 0;
    char32_t utf8Code_ = 0;
    bool recovering_ = false;  // a UTF-8 character was cut short, and no plain text came since
    unsigned char intermediate_ = 0;
    unsigned char privateMarker_ = 0;
    std::string params_;
    bool insert_ = false;
    bool unsafe_ = false;  // sticky until a full reset (ESC c)
};

}  // namespace terminal
