#include "terminal/ControlScanner.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace terminal {

namespace {

constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kCancel = 0x18;
constexpr unsigned char kSubstitute = 0x1A;
constexpr unsigned char kDelete = 0x7F;

// The continuation bytes that follow a UTF-8 lead byte.
int ContinuationBytes(unsigned char lead) { return lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0; }

}  // namespace

void ControlScanner::StartEscape() {
    state_ = State::Escape;
    current_.kind = Control::Kind::Escape;
    current_.leader = 0;
    current_.intermediates.clear();
    current_.final = 0;
}

[[gnu::always_inline]] inline void ControlScanner::StartCsi() {
    state_ = State::CsiStart;
    current_.kind = Control::Kind::Csi;
    current_.leader = 0;
    current_.count = 0;
    current_.params[0] = -1;
    current_.subParams = 0;
    tooMany_ = false;
}

void ControlScanner::StartString(Control::Kind kind) {
    state_ = State::String;
    current_.kind = kind;
    current_.text.clear();
    current_.belEnded = false;
    current_.overflow = false;
}

void ControlScanner::Intermediate(unsigned char b) {
    current_.intermediates.push_back(static_cast<char>(b));
}

void ControlScanner::Digit(unsigned char b) {
    if (tooMany_) return;
    int& value = current_.params[current_.count];
    value = std::min((value < 0 ? 0 : value * 10) + (b - '0'), Control::kMaxValue);
}

void ControlScanner::Separator(bool sub) {
    if (tooMany_) return;
    if (current_.count + 1 >= Control::kMaxParams) {
        tooMany_ = true;  // the parameters after the last one kept are passed over
        return;
    }
    if (sub) current_.subParams |= std::uint64_t{1} << current_.count;
    current_.params[++current_.count] = -1;
}

[[gnu::always_inline]] inline bool ControlScanner::ReadCsiRun(const unsigned char* p, std::size_t& at, std::size_t size) {
    // The sequence's state in registers while the bytes are read (the bytes
    // may alias the members), stored at the end.
    std::size_t i = at;
    std::size_t count = current_.count;
    int value = current_.params[count];
    std::uint64_t subParams = current_.subParams;
    bool tooMany = tooMany_;
    bool ended = false;
    while (i < size) {
        unsigned b = p[i];
        if (b - '0' <= 9) {
            // A parameter's digits, in a loop of their own.
            int digits = value < 0 ? 0 : value;
            do {
                digits = std::min(digits * 10 + static_cast<int>(b - '0'), Control::kMaxValue);
                if (++i == size) break;
                b = p[i];
            } while (b - '0' <= 9);
            value = digits;
            if (i == size) break;
        }
        if ((b & ~1u) == ':') {  // ':' or ';'
            ++i;
            if (tooMany) continue;  // (the parameters past the last one kept)
            current_.params[count] = value;
            value = -1;
            if (count + 1 >= Control::kMaxParams) [[unlikely]] {
                tooMany = true;
                continue;
            }
            if (b == ':') subParams |= std::uint64_t{1} << count;
            ++count;
            continue;
        }
        if (b >= 0x40 && b <= 0x7E) {
            ended = true;
            current_.final = static_cast<char>(b);
            ++i;
        }
        break;
    }
    if (!tooMany) current_.params[count] = value;
    current_.count = count;
    current_.subParams = subParams;
    tooMany_ = tooMany;
    at = i;
    if (!ended) return false;
    state_ = State::Ground;
    ++current_.count;
    found_ = &current_;
    return true;
}

bool ControlScanner::TakeCsi(unsigned char b) {
    switch (state_) {
        case State::CsiStart:
            state_ = State::CsiParams;
            if (b >= 0x3C && b <= 0x3F) {
                current_.leader = static_cast<char>(b);
                current_.intermediates.clear();
                return false;
            }
            current_.intermediates.clear();
            [[fallthrough]];
        case State::CsiParams:
            if (b >= '0' && b <= '9') {
                Digit(b);
                return false;
            }
            if (b == ';' || b == ':') {
                Separator(b == ':');
                return false;
            }
            if (b >= 0x3C && b <= 0x3F) {  // a private marker after the first byte
                state_ = State::CsiIgnore;
                return false;
            }
            if (b <= 0x2F) {
                state_ = State::CsiIntermediates;
                current_.intermediates.clear();
                current_.intermediates.push_back(static_cast<char>(b));
                return false;
            }
            break;
        case State::CsiIntermediates:
            if (b <= 0x2F) {
                Intermediate(b);
                return false;
            }
            if (b <= 0x3F) {  // a parameter after an intermediate
                state_ = State::CsiIgnore;
                return false;
            }
            break;
        case State::CsiIgnore:
            if (b >= 0x40) state_ = State::Ground;
            return false;
        default: return false;
    }
    // The final byte.
    state_ = State::Ground;
    current_.final = static_cast<char>(b);
    ++current_.count;
    found_ = &current_;
    return true;
}

bool ControlScanner::TakeString(unsigned char b) {
    if (state_ == State::Ignored) return false;
    if (current_.text.size() < kMaxString) {
        current_.text.push_back(static_cast<char>(b));
    } else {
        current_.overflow = true;
    }
    return false;
}

bool ControlScanner::Take(unsigned char b) {
    if (b == kCancel || b == kSubstitute) {
        state_ = State::Ground;
        return false;
    }
    if (b == kEscape) {
        if (state_ == State::String) {
            state_ = State::StringEscape;
        } else if (state_ == State::Ignored) {
            state_ = State::IgnoredEscape;
        } else {
            StartEscape();
        }
        return false;
    }
    if (b < 0x20) {
        if (state_ == State::String) {
            if (b == 0x07 && current_.kind == Control::Kind::Osc) {
                state_ = State::Ground;
                current_.belEnded = true;
                found_ = &current_;
                return true;
            }
            return TakeString(b);  // (a control inside a string is part of it)
        }
        if (state_ == State::Ignored || state_ == State::IgnoredEscape) return false;
        // (A control after an escape in a string acts on its own, and the
        // escape may still start the string's terminator.)
        // A control inside a sequence acts on its own; the sequence goes on.
        executed_.kind = Control::Kind::Execute;
        executed_.final = static_cast<char>(b);
        found_ = &executed_;
        return true;
    }
    if (b == kDelete) return false;
    switch (state_) {
        case State::Escape:
            if (b >= 0x80) break;
            if (b <= 0x2F) {
                Intermediate(b);
                return false;
            }
            if (current_.intermediates.empty()) {
                switch (b) {
                    case '[': StartCsi(); return false;
                    case ']': StartString(Control::Kind::Osc); return false;
                    case 'P': StartString(Control::Kind::Dcs); return false;
                    case 'X': case '^': case '_': state_ = State::Ignored; return false;
                    default: break;
                }
            }
            state_ = State::Ground;
            current_.final = static_cast<char>(b);
            found_ = &current_;
            return true;
        case State::CsiStart:
        case State::CsiParams:
        case State::CsiIntermediates:
        case State::CsiIgnore:
            if (b >= 0x80) break;
            return TakeCsi(b);
        case State::String: return TakeString(b);
        case State::StringEscape:
            if (b == '\\') {
                state_ = State::Ground;
                found_ = &current_;
                return true;
            }
            StartEscape();  // the string is abandoned
            return Take(b);
        case State::Ignored: return false;
        case State::IgnoredEscape:
            if (b == '\\') {
                state_ = State::Ground;
                return false;
            }
            StartEscape();
            return Take(b);
        case State::Ground:
        case State::Utf8Skip: return false;  // (not reached: Next reads these)
    }
    // A byte of 0x80 or more abandons the sequence, with its character.
    utf8Left_ = ContinuationBytes(b);
    state_ = utf8Left_ > 0 ? State::Utf8Skip : State::Ground;
    return false;
}

ControlScanner::Found ControlScanner::NextControl(std::string_view bytes, std::size_t& at, std::size_t& start) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    while (at < size) {
        const unsigned char b = p[at];
        if (state_ == State::Ground) {
            if (IsText(b)) {
                start = at;
                at = TextEnd(p, at + 1, size);
                return Found::Text;
            }
            ++at;
            if (b == kEscape) {
                // The common control sequences, whole: their parameters at once.
                if (at + 1 < size && p[at] == '[') {
                    StartCsi();
                    ++at;
                    const std::size_t first = at;
                    if (p[at] >= 0x3C && p[at] <= 0x3F) {
                        current_.leader = static_cast<char>(p[at]);
                        ++at;
                    }
                    state_ = State::CsiParams;
                    current_.intermediates.clear();
                    if (ReadCsiRun(p, at, size)) return Found::Control;
                    // A control before the sequence's first byte acts first;
                    // a private marker may still come.
                    if (at == first && at < size && p[at] < 0x20) state_ = State::CsiStart;
                    continue;
                }
                StartEscape();
                continue;
            }
            if (b == kCancel || b == kSubstitute || b == kDelete) continue;
            executed_.kind = Control::Kind::Execute;
            executed_.final = static_cast<char>(b);
            found_ = &executed_;
            return Found::Control;
        }
        if (state_ == State::Utf8Skip) {
            if ((b & 0xC0) != 0x80) {
                state_ = State::Ground;
                continue;
            }
            ++at;
            if (--utf8Left_ == 0) state_ = State::Ground;
            continue;
        }
        if (state_ == State::CsiParams && ReadCsiRun(p, at, size)) return Found::Control;
        if (at == size) break;
        ++at;
        if (Take(p[at - 1])) return Found::Control;
    }
    return Found::Nothing;
}

}  // namespace terminal
