#include "terminal/OutputTracker.h"

#include <algorithm>
#include <cstddef>

namespace terminal {

namespace {

bool Continuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

// The length of the whole UTF-8 character at `at` that is no C1 control
// (U+0080 to U+009F), or 0.
std::size_t PlainUtf8Length(const unsigned char* p, std::size_t at, std::size_t size) {
    const unsigned char lead = p[at];
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF7 ? 4 : 0;
    if (length == 0 || at + length > size) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if (!Continuation(p[at + i])) return 0;
    }
    if (lead == 0xC2 && p[at + 1] <= 0x9F) return 0;
    return length;
}

// The end of a control sequence that sets no mode, whose parameters start at
// `at` in `p[0, size)`: just after its final byte, when that is in them; else 0.
std::size_t ModelessCsiEnd(const unsigned char* p, std::size_t at, std::size_t size) {
    std::size_t end = at;
    while (end < size && p[end] >= 0x20 && p[end] <= 0x3F) ++end;
    if (end < size && p[end] >= 0x40 && p[end] <= 0x7E && p[end] != 'h' && p[end] != 'l') return end + 1;
    return 0;
}

}  // namespace

void OutputTracker::Feed(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t at = 0;
    while (at < size) {
        // Between sequences, printable characters and whole UTF-8 characters
        // change nothing that is tracked.
        if (state_ == State::Ground && utf8Left_ == 0 && !recovering_) {
            if (p[at] >= 0x20 && p[at] <= 0x7E) {
                ++at;
                continue;
            }
            if (p[at] >= 0xC2) {
                if (const std::size_t length = PlainUtf8Length(p, at, size)) {
                    at += length;
                    continue;
                }
            }
        }
        // A control sequence that sets no mode (SGR, cursor moves) changes
        // nothing that is tracked: on to its final byte (from its ESC when it
        // starts between sequences).
        if (state_ == State::Csi && utf8Left_ == 0) {
            if (const std::size_t end = ModelessCsiEnd(p, at, size)) {
                state_ = State::Ground;
                at = end;
                continue;
            }
        }
        if (state_ == State::Ground && utf8Left_ == 0 && p[at] == 0x1B && at + 2 < size && p[at + 1] == '[') {
            if (const std::size_t end = ModelessCsiEnd(p, at + 2, size)) {
                at = end;
                continue;
            }
        }
        Byte(p[at++]);
    }
}

void OutputTracker::C1(char32_t c) {
    switch (c) {
        case 0x9B: state_ = State::Csi; params_.clear(); intermediate_ = 0; privateMarker_ = 0; break;
        case 0x90: case 0x98: case 0x9D: case 0x9E: case 0x9F: state_ = State::String; break;
        case 0x9C: state_ = State::Ground; break;
        case 0x8E: case 0x8F: unsafe_ = true; break;  // single shifts
        default: break;
    }
}

void OutputTracker::Byte(unsigned char b) {
    // A UTF-8 character cut short (by a control, a sequence, another
    // character): libvterm may show its replacement character with later
    // text, so the text after it stays with libvterm until it has had some.
    if (utf8Left_ > 0 && (b < 0x80 || b >= 0xC0)) {
        utf8Left_ = 0;
        recovering_ = true;
    }
    if (recovering_ && state_ == State::Ground && b >= 0x20 && b <= 0x7E) recovering_ = false;
    // Controls that act in every state.
    if (b == 0x18 || b == 0x1A) {  // CAN, SUB: the sequence is abandoned
        state_ = State::Ground;
        return;
    }
    if (b == 0x1B) {
        state_ = state_ == State::String ? State::StringEscape : State::Escape;
        intermediate_ = 0;
        return;
    }
    if (b == 0x0E || b == 0x0F) {  // SO, SI: another character set
        unsafe_ = true;
        return;
    }
    switch (state_) {
        case State::Ground:
            if (b < 0x80) return;
            if (b < 0xC0) {
                if (utf8Left_ > 0) {
                    utf8Code_ = (utf8Code_ << 6) | (b & 0x3F);
                    if (--utf8Left_ == 0 && utf8Code_ >= 0x80 && utf8Code_ <= 0x9F) C1(utf8Code_);
                } else if (b <= 0x9F) {
                    C1(b);  // a raw C1 byte: taken as the control it may be
                }
                return;
            }
            utf8Left_ = b < 0xE0 ? 1 : b < 0xF0 ? 2 : b < 0xF8 ? 3 : 0;
            utf8Code_ = b & (b < 0xE0 ? 0x1F : b < 0xF0 ? 0x0F : 0x07);
            return;
        case State::Escape:
            if (b >= 0x20 && b <= 0x2F) {
                intermediate_ = b;
                state_ = State::EscapeIntermediate;
            } else if (b >= 0x30 && b <= 0x7E) {
                EscapeFinal(b);
            }
            return;
        case State::EscapeIntermediate:
            if (b == '[' || b == ']' || b == 'P') {  // libvterm opens these after intermediates too
                EscapeFinal(b);
                return;
            }
            if (b >= 0x30 && b <= 0x7E) {
                // Character sets other than ASCII into G0, any set into G1-G3,
                // other coding systems, double-width or -height lines.
                const bool asciiIntoG0 = intermediate_ == '(' && b == 'B';
                if ((intermediate_ >= '(' && intermediate_ <= '/' && !asciiIntoG0) || intermediate_ == '%' ||
                    (intermediate_ == '#' && b >= '3' && b <= '6')) {
                    unsafe_ = true;
                }
                state_ = State::Ground;
            }
            return;
        case State::Csi:
            if (b >= 0x30 && b <= 0x3F) {
                if (params_.empty() && privateMarker_ == 0 && (b == '<' || b == '=' || b == '>' || b == '?')) {
                    privateMarker_ = b;
                } else if (params_.size() < 64) {
                    params_.push_back(static_cast<char>(b));
                }
            } else if (b >= 0x20 && b <= 0x2F) {
                intermediate_ = b;
            } else if (b >= 0x40 && b <= 0x7E) {
                CsiFinal(b);
            }
            return;
        case State::String:
            if (b == 0x07) state_ = State::Ground;
            return;
        case State::StringEscape:
            if (b == '\\') {
                state_ = State::Ground;
            } else {
                state_ = State::Escape;
                Byte(b);
            }
            return;
    }
}

void OutputTracker::EscapeFinal(unsigned char b) {
    state_ = State::Ground;
    switch (b) {
        case '[': state_ = State::Csi; params_.clear(); intermediate_ = 0; privateMarker_ = 0; break;
        case ']': case 'P': case 'X': case '^': case '_': state_ = State::String; break;
        case 'c':  // full reset
            insert_ = false;
            unsafe_ = false;
            break;
        case 'N': case 'O': case 'n': case 'o': case '|': case '}': case '~': unsafe_ = true; break;
        default: break;
    }
}

void OutputTracker::CsiFinal(unsigned char b) {
    state_ = State::Ground;
    if (intermediate_ != 0 || (b != 'h' && b != 'l')) return;
    const bool set = b == 'h';
    std::size_t at = 0;
    while (at <= params_.size()) {
        const std::size_t end = std::min(params_.find(';', at), params_.size());
        std::string_view param = std::string_view(params_).substr(at, end - at);
        while (param.size() > 1 && param.front() == '0') param.remove_prefix(1);  // (libvterm reads "04" as 4)
        if (privateMarker_ == 0 && param == "4") insert_ = set;
        // Origin mode and left/right margins: sticky once set.
        if (privateMarker_ == '?' && set && (param == "6" || param == "69")) unsafe_ = true;
        at = end + 1;
    }
}

}  // namespace terminal
