#include "terminal/ControlScanner.h"

namespace terminal {

std::vector<int> Control::Numbers() const {
    std::vector<int> numbers;
    int value = -1;
    for (const char c : params) {
        if (c >= '0' && c <= '9') {
            value = value < 0 ? c - '0' : (value > 99999 ? value : value * 10 + (c - '0'));
        } else if (c == ';') {
            numbers.push_back(value);
            value = -1;
        }
    }
    numbers.push_back(value);
    return numbers;
}

void ControlScanner::StartEscape() {
    state_ = State::Escape;
    current_.kind = Control::Kind::Escape;
    current_.leader = 0;
    current_.params.clear();
    current_.intermediates.clear();
    current_.final = 0;
    current_.belEnded = false;
    current_.overflow = false;
    overflow_ = false;
    separators_ = 0;
}

bool ControlScanner::Report(Control::Kind kind, char final) {
    current_ = Control{};
    current_.kind = kind;
    current_.final = final;
    return true;
}

void ControlScanner::Collect(unsigned char b) {
    if (current_.params.size() < (current_.kind == Control::Kind::Osc ? kMaxOscString : kMaxString)) {
        current_.params.push_back(static_cast<char>(b));
    } else {
        overflow_ = true;
    }
}

bool ControlScanner::EndString(unsigned char final) {
    state_ = State::Ground;
    current_.final = static_cast<char>(final);
    current_.overflow = overflow_;
    // (An operating system command too long to keep is reported so that it
    // ends a hyperlink; the screen keeps any device control string it does
    // not know from libvterm.)
    return true;
}

bool ControlScanner::Take(unsigned char b) {
    if (state_ == State::Drop) {
        if ((b >= 0x20 && b <= 0x3F) || b == 0x7F) return false;  // the rest of its parameters and intermediates
        state_ = State::Ground;
        // Its final byte goes with it; any other byte ends it and counts as itself.
        return Report(Control::Kind::Dropped, b >= 0x40 && b <= 0x7E ? static_cast<char>(b) : 0);
    }
    // CAN and SUB abandon any sequence; ESC starts a new one (or ends a string).
    if (b == 0x18 || b == 0x1A) {
        state_ = State::Ground;
        return false;
    }
    if (b == 0x1B) {
        if (state_ == State::Osc) {
            state_ = State::OscEscape;
        } else if (state_ == State::Dcs) {
            state_ = State::DcsEscape;
        } else if (state_ == State::String) {
            state_ = State::StringEscape;
        } else {
            StartEscape();
        }
        return false;
    }
    switch (state_) {
        case State::Ground:
            if (b == 0x0E || b == 0x0F) {
                current_ = Control{};
                current_.kind = Control::Kind::Shift;
                current_.final = static_cast<char>(b);
                return true;
            }
            return false;
        case State::Escape:
            // As libvterm reads an escape: a control acts on its own, DEL and
            // bytes from 0x80 up are passed over, and "[", "]" and "P" open
            // their sequences after intermediates too (which they drop).
            if (b < 0x20 || b >= 0x7F) return false;
            if (b <= 0x2F) {
                current_.intermediates.push_back(static_cast<char>(b));
                return false;
            }
            switch (b) {
                case '[':
                case ']':
                case 'P':
                    current_.intermediates.clear();
                    state_ = b == '[' ? State::Csi : b == ']' ? State::Osc : State::Dcs;
                    current_.kind = b == '[' ? Control::Kind::Csi : b == ']' ? Control::Kind::Osc : Control::Kind::Dcs;
                    return false;
                case 'X': case '^': case '_':
                    if (current_.intermediates.empty()) {
                        state_ = State::String;
                        return false;
                    }
                    break;
                default: break;
            }
            state_ = State::Ground;
            if (b > 0x7E) return false;
            current_.final = static_cast<char>(b);
            return true;
        case State::Csi:
            if (b < 0x20 || b == 0x7F) return false;  // acts on its own; DEL is passed over
            if (b >= 0x3C && b <= 0x3F && current_.params.empty() && current_.leader == 0 &&
                current_.intermediates.empty()) {
                current_.leader = static_cast<char>(b);
            } else if ((b == ';' || b == ':') && ++separators_ >= kMaxArguments) {
                state_ = State::Drop;
                return Report(Control::Kind::Overlong, static_cast<char>(b));
            } else if (b >= 0x30 && b <= 0x3F) {
                if (current_.params.size() >= kMaxParams) {  // no sequence has parameters this long
                    state_ = State::Drop;
                    return Report(Control::Kind::Overlong, static_cast<char>(b));
                }
                current_.params.push_back(static_cast<char>(b));
            } else if (b >= 0x20 && b <= 0x2F) {
                current_.intermediates.push_back(static_cast<char>(b));
            } else {
                state_ = State::Ground;
                if (b > 0x7E || !reported_[b]) return false;
                current_.final = static_cast<char>(b);
                return true;
            }
            return false;
        case State::Osc:
            if (b == 0x07) {
                current_.belEnded = true;
                return EndString(b);
            }
            Collect(b);
            return false;
        case State::Dcs:
            // As libvterm reads it: BEL ends it too, other controls act on
            // their own, NUL and DEL are passed over.
            if (b == 0x07) return EndString(b);
            if (b >= 0x20 && b != 0x7F) Collect(b);
            return false;
        case State::DcsEscape:
            // libvterm acts on a control after the escape and waits on for
            // the string's end, which then holds the escape.
            if (b < 0x20 || b == 0x7F) {
                if (current_.params.empty() || current_.params.back() != '\x1b') Collect(0x1B);
                return false;
            }
            [[fallthrough]];
        case State::OscEscape:
            if (b == '\\') return EndString(b);
            StartEscape();
            return Take(b);
        case State::String: return false;
        case State::StringEscape:
            if (b == '\\') {
                state_ = State::Ground;
                return false;
            }
            StartEscape();
            return Take(b);
        case State::Drop: return false;  // taken above
    }
    return false;
}

std::size_t ControlScanner::PassedOverEnd(const unsigned char* p, std::size_t at, std::size_t size,
                                          std::size_t separators, std::size_t params) const {
    std::size_t end = at;
    while (end < size && p[end] >= 0x30 && p[end] <= 0x3F) {
        if (p[end] == ';' || p[end] == ':') ++separators;
        ++end;
    }
    if (end < size && p[end] >= 0x40 && p[end] <= 0x7E && separators < kMaxArguments &&
        params + (end - at) <= kMaxParams && !reported_[p[end]]) {
        return end;
    }
    return 0;
}

std::size_t ControlScanner::Next(std::string_view bytes, Control& found) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    pendingStart_ = std::string_view::npos;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char b = p[i];
        // Plain text between sequences: nothing to follow.
        if (state_ == State::Ground && b != 0x1B && b != 0x0E && b != 0x0F) continue;
        if (b == 0x1B && (state_ == State::Ground || state_ == State::Escape)) pendingStart_ = i;
        // The same for a whole one between sequences, from its ESC.
        if (state_ == State::Ground && b == 0x1B && i + 2 < size && p[i + 1] == '[') {
            const std::size_t end = PassedOverEnd(p, i + 2, size, 0, 0);
            if (end != 0) {
                i = end;
                continue;
            }
        }
        // A control sequence that ends in a final byte not asked for (colours,
        // cursor moves) is passed over whole: its parameters do not matter.
        if (state_ == State::Csi) {
            const std::size_t end = PassedOverEnd(p, i, size, separators_, current_.params.size());
            if (end != 0) {
                state_ = State::Ground;
                i = end;
                continue;
            }
        }
        if (Take(b)) {
            found = std::move(current_);
            current_ = Control{};
            // A byte that cuts a dropped sequence short is scanned again.
            return found.kind == Control::Kind::Dropped && found.final == 0 ? i : i + 1;
        }
    }
    return std::string_view::npos;
}

}  // namespace terminal
