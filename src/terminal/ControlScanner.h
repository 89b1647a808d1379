#pragma once
// The one parser of a program's output: every byte that the program writes
// passes through it once, and it tells the screen what the bytes are, runs
// of text and controls, as xterm reads them:
// - text: printable ASCII and every byte of 0x80 and above (UTF-8, decoded
//   by the screen's TextRunPlacer), in runs as long as the bytes hold them;
//   DEL is passed over;
// - the C0 controls (executed wherever they come, inside a sequence too, but
//   for CAN and SUB, which abandon a sequence, and ESC, which starts one);
// - escape sequences (ESC, intermediates 0x20-0x2F, a final 0x30-0x7E);
// - control sequences (CSI: a private marker 0x3C-0x3F first, numeric
//   parameters separated by ';', each with sub-parameters after ':',
//   intermediates, a final 0x40-0x7E); a sequence whose bytes come in an
//   order none has (a marker after the parameters, a parameter after an
//   intermediate) is read to its final byte and dropped, as is one with more
//   than kMaxParams parameters;
// - operating system commands (OSC, ended by BEL or the string terminator
//   ESC \) and device control strings (DCS, ended by the string terminator),
//   their text kept up to a bound (`overflow` past it); SOS, PM and APC
//   strings are read to their end and dropped. A control inside a string is
//   part of it; an ESC inside a string that starts anything but its
//   terminator abandons the string (a control between them acts on its own).
// A byte of 0x80 or more inside an escape or control sequence abandons it
// and is passed over with the rest of its UTF-8 character.
// Sequences may span writes: the scanner keeps where it is between them.

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <string>
#include <string_view>

namespace terminal {

// The intermediate bytes of an escape or control sequence (at most four
// are kept), held in the control itself.
class Intermediates {
public:
    static constexpr std::size_t kMax = 4;

    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    char operator[](std::size_t i) const { return bytes_[i]; }
    void clear() { size_ = 0; }
    void push_back(char b) {
        if (size_ < kMax) bytes_[size_++] = b;
    }
    std::string_view View() const { return std::string_view(bytes_.data(), size_); }
    bool operator==(std::string_view other) const { return View() == other; }

private:
    std::array<char, kMax> bytes_{};
    std::uint8_t size_ = 0;
};

struct Control {
    enum class Kind : std::uint8_t { Execute, Escape, Csi, Osc, Dcs };
    static constexpr std::size_t kMaxParams = 32;
    static constexpr int kMaxValue = 65535;  // larger numbers are read as this

    Kind kind = Kind::Execute;
    char leader = 0;            // Csi: the private marker ('<', '=', '>' or '?'), else 0
    Intermediates intermediates;  // Escape, Csi
    char final = 0;             // Execute: the control; Escape, Csi: the final byte
    // Csi: the parameters (-1 where one is missing), `count` of them; bit i
    // of `subParams` set when parameter i is followed by ':' (the next one
    // is a sub-parameter of it).
    std::array<int, kMaxParams> params{};
    std::size_t count = 0;
    std::uint64_t subParams = 0;
    std::string text;       // Osc, Dcs: the string (the first kMaxString bytes)
    bool belEnded = false;  // Osc: ended by BEL rather than by the string terminator
    bool overflow = false;  // Osc, Dcs: longer than the part kept in `text`

    bool IsCsi(char leaderByte, std::string_view inter, char finalByte) const {
        return kind == Kind::Csi && final == finalByte && leader == leaderByte && intermediates == inter;
    }
    bool IsEscape(std::string_view inter, char finalByte) const {
        return kind == Kind::Escape && final == finalByte && intermediates == inter;
    }
    // Parameter `i`, or `otherwise` when it is missing.
    int Param(std::size_t i, int otherwise) const { return i < count && params[i] >= 0 ? params[i] : otherwise; }
    // Parameter `i` as a count: missing or 0 counts 1.
    int Count(std::size_t i) const { return i < count && params[i] > 0 ? params[i] : 1; }
    bool HasSubParams() const { return subParams != 0; }
    // A control sequence with neither a private marker nor intermediates.
    bool IsPlainCsi() const { return kind == Kind::Csi && leader == 0 && intermediates.empty(); }
};

class ControlScanner {
public:
    static constexpr std::size_t kMaxString = 4096;  // (an OSC 8 hyperlink's URI and id fit)

    enum class Found : std::uint8_t {
        Nothing,  // the bytes are all read (a sequence may be pending)
        Text,     // a run of text bytes, [start, at)
        Control,  // a control, Current()
    };

    // Reads `bytes` on from `at` to the end of the next run of text or the
    // next control, which `at` is then just past.
    Found Next(std::string_view bytes, std::size_t& at, std::size_t& start) {
        // (Text between sequences here, inline; the rest out of line.)
        if (state_ == State::Ground && at < bytes.size()) {
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
            if (IsText(p[at])) {
                start = at;
                at = TextEnd(p, at + 1, bytes.size());
                return Found::Text;
            }
        }
        return NextControl(bytes, at, start);
    }
    // The control the last Next found.
    const Control& Current() const { return *found_; }
    // Between sequences (text comes next).
    bool Ground() const { return state_ == State::Ground; }
    // Back to between sequences.
    void Reset() { state_ = State::Ground; }

private:
    enum class State : std::uint8_t {
        Ground,
        Escape,
        CsiStart,  // after ESC [: a private marker may come
        CsiParams,
        CsiIntermediates,
        CsiIgnore,  // a malformed sequence, read to its final byte
        String,     // OSC or DCS: kept
        StringEscape,
        Ignored,  // SOS, PM, APC
        IgnoredEscape,
        Utf8Skip,  // the continuation bytes of a character that abandoned a sequence
    };

    static bool IsText(unsigned char b) { return b >= 0x20 && b != 0x7F; }
    // The end of the text bytes from `at` in `p[0, size)`: the first byte
    // that is a control (below 0x20) or DEL, or `size`. Looks at eight
    // bytes at a time.
    static std::size_t TextEnd(const unsigned char* p, std::size_t at, std::size_t size) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ull;
        constexpr std::uint64_t kHigh = kOnes * 0x80;
        if constexpr (std::endian::native == std::endian::little) {
            while (at + 8 <= size) {
                std::uint64_t x = 0;
                std::memcpy(&x, p + at, sizeof x);
                const std::uint64_t below = (x - kOnes * 0x20) & ~x & kHigh;  // a byte below 0x20
                const std::uint64_t del = x ^ (kOnes * 0x7F);
                const std::uint64_t isDelete = (del - kOnes) & ~del & kHigh;  // a byte that is DEL
                // (A byte that is neither may be marked after one that is, never before.)
                if (const std::uint64_t none = below | isDelete; none != 0) {
                    return at + static_cast<std::size_t>(std::countr_zero(none) / 8);
                }
                at += 8;
            }
        }
        while (at < size && IsText(p[at])) ++at;
        return at;
    }
    // Next past text between sequences.
    Found NextControl(std::string_view bytes, std::size_t& at, std::size_t& start);
    void StartEscape();
    void StartCsi();
    void StartString(Control::Kind kind);
    // Takes one byte of a sequence; answers whether it ends a control.
    bool Take(unsigned char b);
    bool TakeCsi(unsigned char b);
    bool TakeString(unsigned char b);
    // Reads the parameters of a control sequence whole in `p[at, size)`,
    // from a state between them, to its final byte; answers whether it
    // ended there (`at` past it), else leaves `at` where it stopped.
    bool ReadCsiRun(const unsigned char* p, std::size_t& at, std::size_t size);
    void Intermediate(unsigned char b);
    void Digit(unsigned char b);
    void Separator(bool sub);

    State state_ = State::Ground;
    Control current_;   // the sequence being read
    Control executed_;  // a control executed on its own (also inside a sequence)
    const Control* found_ = &current_;
    bool tooMany_ = false;  // the sequence has more parameters than are kept
    int utf8Left_ = 0;
};

}  // namespace terminal
