#pragma once
// Follows the bytes of a program's output on their way to libvterm and finds
// the controls that the screen answers or completes itself: the escape
// sequences, the shifts (SI, SO), the control sequences with the final bytes
// it asks for and the operating system commands. Sequences may span writes.
// Only the 7-bit forms count: in UTF-8 libvterm takes no C1 control.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace terminal {

struct Control {
    // Overlong: a control sequence reaches more arguments than libvterm holds
    // or more parameter bytes than any sequence has (reported at the byte
    // that is one too many); the rest of
    // it up to its final byte is then Dropped (reported at that byte, or just
    // before the byte that cuts it short, with no final).
    // Dcs: a device control string (its string in params, as libvterm reads
    // it: without the controls in it; cut at kMaxString bytes, then
    // `overflow`), reported at its end (BEL, or the string terminator).
    // Osc: an operating system command (cut at kMaxOscString bytes, then
    // `overflow`), reported at its end the same way.
    enum class Kind : std::uint8_t { Escape, Csi, Osc, Shift, Overlong, Dropped, Dcs };
    Kind kind = Kind::Escape;
    char leader = 0;            // Csi: '?', '>', '<' or '=' before the parameters, else 0
    std::string params;         // Csi: the parameter bytes; Osc: the command string
    std::string intermediates;  // Escape, Csi
    char final = 0;             // Escape, Csi: the final byte; Shift: the control (SI or SO)
    bool belEnded = false;      // Osc: ended by BEL rather than by the string terminator
    bool overflow = false;      // Dcs, Osc: longer than the part kept in params

    bool IsCsi(char leaderByte, std::string_view inter, char finalByte) const {
        return kind == Kind::Csi && leader == leaderByte && intermediates == inter && final == finalByte;
    }
    bool IsEscape(std::string_view inter, char finalByte) const {
        return kind == Kind::Escape && intermediates == inter && final == finalByte;
    }
    // The parameters as numbers, separated by ';' (a missing one: -1).
    std::vector<int> Numbers() const;
};

class ControlScanner {
public:
    // Control sequences are reported when their final byte is one of these.
    explicit ControlScanner(std::string_view csiFinals) {
        for (const char c : csiFinals) reported_[static_cast<unsigned char>(c)] = true;
    }

    // Scans `bytes` on from where the last call stopped. Answers the offset
    // just past the first control that ends in them, with the control in
    // `found`, or npos when none does (the bytes are all scanned then).
    std::size_t Next(std::string_view bytes, Control& found);
    // Back to between sequences (a full reset).
    void Reset() { state_ = State::Ground; }
    // Inside the rest of an overlong control sequence.
    bool Dropping() const { return state_ == State::Drop; }
    // Inside a device control string that has not ended yet.
    bool InDeviceControlString() const { return state_ == State::Dcs || state_ == State::DcsEscape; }
    // Where in the bytes of the last call the control not ended yet began
    // (its ESC), or npos when it began in an earlier call.
    std::size_t PendingStart() const { return pendingStart_; }

private:
    enum class State : std::uint8_t { Ground, Escape, Csi, Osc, OscEscape, Dcs, DcsEscape, String, StringEscape, Drop };
    // A control sequence with more parameter bytes than this is dropped
    // (libvterm would read a repeat count from any length of digits).
    static constexpr std::size_t kMaxParams = 128;
    // libvterm keeps 16 arguments of a control sequence and writes past them
    // when there are more.
    static constexpr std::size_t kMaxArguments = 16;
    static constexpr std::size_t kMaxString = 512;
    // An operating system command holds a hyperlink's URI and its id.
    static constexpr std::size_t kMaxOscString = 4096;

    void StartEscape();
    // Makes `kind` the control to report; answers true.
    bool Report(Control::Kind kind, char final);
    // A byte of a control string, kept while it is short enough.
    void Collect(unsigned char b);
    // The control string ends at `final`; answers whether it is reported.
    bool EndString(unsigned char final);
    // Takes one byte; answers whether it ends a control to report.
    bool Take(unsigned char b);
    // Where a control sequence whose parameters start at `at` in `p[0,
    // size)` ends when it is passed over whole: its final byte, when that is
    // in them, not one asked for, and the sequence is not overlong with the
    // `separators` and `params` bytes it had before `at`; else 0.
    std::size_t PassedOverEnd(const unsigned char* p, std::size_t at, std::size_t size, std::size_t separators,
                              std::size_t params) const;

    std::array<bool, 256> reported_{};  // the final bytes of the control sequences reported
    State state_ = State::Ground;
    std::size_t pendingStart_ = std::string_view::npos;
    Control current_;
    bool overflow_ = false;  // the sequence is too long to be one the screen answers
    std::size_t separators_ = 0;  // argument separators of the control sequence so far
};

}  // namespace terminal
