#pragma once
// The output that libvterm reads as xterm does, for the comparisons with it
// (the screen comparison tests' random output and the differential fuzz
// harness terminal_libvterm): what may be written, and what goes before a
// piece of it so that libvterm reads it as xterm does. Built from choices
// (a random engine's, or a fuzz input's bytes).

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "terminal/LibvtermScreen.h"
#include "terminal/Screen.h"

namespace terminal_oracle {

// Output as text for a failure's message: escape as ^, other controls and
// bytes past ASCII in hexadecimal.
inline std::string Shown(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0x1B) {
            out += '^';
        } else if (b < 0x20 || b >= 0x7F) {
            out += '<';
            AppendHex(out, b);
            out += '>';
        } else {
            out += c;
        }
    }
    return out;
}

// What goes before `next` after text: after a wide glyph, which may end at
// the row's last column, libvterm's cursor waits on its left half (xterm's,
// and the screen's, on its right one): a sequence that acts from the cursor's
// column then starts from column 0.
inline std::string AfterWide(bool wideLast, const std::string& next) {
    static const std::set<std::string> kFromTheCursor = {"\b",      "\t",      "\x1b[2C", "\x1b[4D", "\x1b[K",
                                                         "\x1b[1K", "\x1b[J",  "\x1b[3@", "\x1b[2P", "\x1b[X"};
    const bool fromTheCursor = kFromTheCursor.count(next) != 0 || next.starts_with("\b");  // (\b, then more)
    return wideLast && fromTheCursor ? "\r" : "";
}

// Output for libvterm's state layer (LibvtermStateScreen): plain runs, runs
// of UTF-8 (wide characters, marks, characters of four bytes) and the
// sequences that change how text is placed. Only what libvterm reads as xterm
// does: no saved cursors, resets, repeats, left and right margins, autowrap
// turned off and on, lines inserted or deleted, other character sets, colours
// cut short or out of range, controls in UTF-8, sequences cut short by text,
// malformed UTF-8 (where libvterm shows its replacement character depends on
// how the bytes reach it); a cursor that waits to wrap at a line feed
// (libvterm's goes on waiting if the line feed scrolls, xterm's not) is moved
// back and forth first. The Screen tests hold the rest to xterm's answers.
class PlacingOutput {
public:
    // The alternate screen (1047) shown and left blank: xterm clears it as it
    // is left, libvterm as it is shown.
    static constexpr const char* kShowAlternate = "\x1b[?1047h\x1b[2J";
    static constexpr const char* kLeaveAlternate = "\x1b[2J\x1b[?1047l";

    static const std::vector<std::string>& Sequences() {
        static const std::vector<std::string> kSequences = {
            "\r", "\b\x1b[C\n", "\r\n", "\b", "\t", "\x1b[31m", "\x1b[1;44m", "\x1b[0m", "\x1b[38;2;1;2;3m", "\x1b[7m",
            "\x1b[H", "\x1b[5;7H", "\x1b[3G", "\x1b[70G", "\x1b[2C", "\x1b[4D", "\x1b[K", "\x1b[1K", "\x1b[2J",
            "\x1b[J", "\x1b[3@", "\x1b[2P", "\x1b[?6h", "\x1b[?6l", "\x1b[2;5r", "\x1b[r",
            "\x1b]2;title\x07", "\x1b]0;t\x1b\\", "\x1bP1$r\x1b\\", "\xe6\x97\xa5", "e\xcc\x81", "\xc3\xa9",
            "\x18", "\b\x1b[C\x1bM", "\b\x1b[C\x1b" "D", "\x1b[2S", "\x1b[T", kShowAlternate, kLeaveAlternate, "\x1b[?5h",
            "\x1b[?5l", "\x1b[X", "\x7f", "\x1b[1m", "\x1b[22m", "\x1b[38;5;3m", "\x1b[48;5;200m", "\x1b[90m",
            "\x1b[103m", "\x1b[4:3m", "\x1b[21m", "\x1b[11m", "\x1b[m", "\x1b[;1m", "\x1b[39;49m", "\x1b[1;32m",
            "\x1b[4;24;9;29;3;23;5;25;27m", "\x1b[0;1;3;4;5;7;9;38;2;10;20;30;48;5;17m",
        };
        return kSequences;
    }
    // Narrow, wide, combining (U+0301, U+0323, U+20DD, U+FE0F, U+200B,
    // U+E0100) and other characters of two, three and four bytes.
    static const std::vector<std::string>& Characters() {
        static const std::vector<std::string> kCharacters = {
            "a", "Z", " ", "~", "\xc3\xa9", "\xc3\xbc", "\xd0\xb6", "\xe2\x94\x80", "\xe6\x97\xa5", "\xe6\x9c\xac",
            "\xed\x95\x9c", "\xef\xbc\xa1", "\xcc\x81", "\xcc\xa3", "\xe2\x83\x9d", "\xef\xb8\x8f", "\xe2\x80\x8b",
            "\xf3\xa0\x84\x80", "\xf0\x9f\x98\x80", "\xf0\xa0\x80\x8b", "\xc2\xad", "\xc2\xa0",
        };
        return kCharacters;
    }

    // A printable ASCII character.
    void Letter(char c) {
        out_.push_back(c);
        wideLast_ = false;
        mayWait_ = true;
    }
    // Characters()[which]; `startsRun`: the first of a run of them (a mark
    // then comes after an 'a': libvterm writes a mark that comes alone as a
    // glyph of its own).
    void Character(std::size_t which, bool startsRun) {
        static const std::set<std::string> kWide = {"\xe6\x97\xa5", "\xe6\x9c\xac", "\xed\x95\x9c",
                                                    "\xef\xbc\xa1", "\xf0\x9f\x98\x80", "\xf0\xa0\x80\x8b"};
        static const std::set<std::string> kMarks = {"\xcc\x81", "\xcc\xa3", "\xe2\x83\x9d",
                                                     "\xef\xb8\x8f", "\xe2\x80\x8b", "\xf3\xa0\x84\x80"};
        const std::string& ch = Characters()[which % Characters().size()];
        const bool mark = kMarks.count(ch) != 0;
        if (startsRun && mark) {
            out_ += "a";
            wideLast_ = false;
        }
        out_ += ch;
        if (!mark) wideLast_ = kWide.count(ch) != 0;
        mayWait_ = true;
    }
    // Sequences()[which].
    void Sequence(std::size_t which) {
        std::string next = Sequences()[which % Sequences().size()];
        // (Only the alternate screen is cleared as it is left.)
        if (next == kLeaveAlternate && !alternate_) next = "\x1b[?1047l";
        if (next == kShowAlternate) alternate_ = true;
        if (next.ends_with("\x1b[?1047l")) alternate_ = false;
        // (libvterm inserts and deletes no characters outside the scrolling
        // region's lines, as xterm does.)
        if (region_ && (next == "\x1b[3@" || next == "\x1b[2P")) out_ += "\x1b[r";
        if (next == "\x1b[2;5r" || next == "\x1b[r") region_ = next == "\x1b[2;5r";
        std::string before = AfterWide(wideLast_, next);
        // A move that may leave the cursor where it waits to wrap after a
        // glyph at the row's edge ends the wait unseen by libvterm's
        // callbacks, and the glyph written there next looks to the oracle
        // like a mark combined with the one before: a move back and forth
        // comes first.
        // So do the erases, inserts and deletes: xterm's end the wait,
        // libvterm's not.
        static const std::set<std::string> kMayStay = {"\x1b[2C", "\t",    "\x1b[70G", "\x1b[K",  "\x1b[1K",
                                                       "\x1b[2J", "\x1b[J", "\x1b[3@",   "\x1b[2P", "\x1b[X",
                                                       kShowAlternate,  kLeaveAlternate};
        // (After a wide glyph the cursors wait on different halves: a
        // carriage return then.)
        if (mayWait_ && before.empty() && kMayStay.count(next) != 0) before = wideLast_ ? "\r" : "\b\x1b[C";
        out_ += before + next;
        // Moves that leave the row's edge, or go left first.
        static const std::set<std::string> kLeaveTheEdge = {"\r",        "\r\n",     "\x1b[H",   "\x1b[5;7H",
                                                            "\x1b[3G",   "\x1b[?6h",  "\x1b[?6l", "\x1b[2;5r",
                                                            "\x1b[r",    "\x1b[4D"};
        if (!before.empty() || kLeaveTheEdge.count(next) != 0 || next.starts_with("\b")) mayWait_ = false;
        // The cursor waits on one half of the wide glyph or the other until
        // a glyph comes or a sequence sets its column.
        static const std::set<std::string> kSetTheColumn = {"\r",        "\r\n",     "\x1b[H",   "\x1b[5;7H",
                                                            "\x1b[3G",   "\x1b[70G",  "\x1b[?6h", "\x1b[?6l",
                                                            "\x1b[2;5r", "\x1b[r"};
        static const std::set<std::string> kGlyphs = {"\xe6\x97\xa5", "e\xcc\x81", "\xc3\xa9"};
        if (kGlyphs.count(next) != 0) {
            wideLast_ = next == "\xe6\x97\xa5";
            mayWait_ = true;
        } else if (!before.empty() || kSetTheColumn.count(next) != 0) {
            wideLast_ = false;
        }
    }

    const std::string& Bytes() const { return out_; }

private:
    std::string out_;
    bool wideLast_ = false;  // the glyph written last is wide
    bool mayWait_ = false;   // a glyph written since the cursor last left where it went
    bool region_ = false;    // a scrolling region is set
    bool alternate_ = false;  // the alternate screen is shown
};

// A step of output: bytes, or a new size (rows > 0).
struct Step {
    std::string bytes;
    int rows = 0;
    int cols = 0;
};

// Steps for libvterm's screen layer (LibvtermScreen): the sequences that
// move rows, in pieces, with resizes on the normal screen. No wide
// characters: where one is written over half of another, the screen blanks
// the other half as xterm does, and libvterm's screen leaves it. No left and
// right margins: libvterm's screen layer writes out of its rows with some of
// them. No scroll by a region's height or more: the screen moves a region at
// the top into the scrollback as xterm does, libvterm's screen layer only
// erases it. Marks come with their character: one that starts a write after
// a character in the last column libvterm's screen wraps into a cell of its
// own, where the screen combines it as xterm does. The alternate screen
// without the saved cursor: libvterm restores a cursor saved before a resize
// where it was. (Before a line feed or reverse index: a cursor that waits to
// wrap after the last column goes on waiting in libvterm when the line feed
// scrolls, xterm's no longer waits; a move back and forth ends the wait.)
class ScrollingSteps {
public:
    ScrollingSteps(int rows, int cols) : rows_(rows), cols_(cols) {}

    // The alternate screen left blank, and with no wait to wrap (xterm
    // clears it as it is left, which ends the wait; libvterm clears it as it
    // is shown); the erases, inserts and deletes likewise come with no wait
    // to wrap (xterm's end it, libvterm's not).
    static std::string ShowAlternate() { return std::string("\b\x1b[C") + PlacingOutput::kShowAlternate; }
    static std::string LeaveAlternate() { return std::string("\b\x1b[C") + PlacingOutput::kLeaveAlternate; }

    static const std::vector<std::string>& Sequences() {
        static const std::string kNoWait = "\b\x1b[C";
        static const std::vector<std::string> kSequences = {
            "\r\n", kNoWait + "\n", "\r", kNoWait + "\x1b" "D", kNoWait + "\x1bM", "\x1b" "E", "\x1b[S", "\x1b[T",
            "\x1b[L\r", "\x1b[M\r", "\x1b[r",
            "\x1b[2;5r", "\x1b[1;3r", "\x1b[3;7r", "\x1b[H", "\x1b[7H", "\x1b[3;10H", "\x1b[4;40H", "\x1b[31m",
            "\x1b[1;44m", "\x1b[0m", "\x1b[7m", kNoWait + "\x1b[K", kNoWait + "\x1b[1K", kNoWait + "\x1b[2K",
            kNoWait + "\x1b[J", kNoWait + "\x1b[2J", kNoWait + "\x1b[3@", kNoWait + "\x1b[2P", kNoWait + "\x1b[4X",
            ShowAlternate(), LeaveAlternate(), "\xc3\xa9", "e\xcc\x81",
        };
        return kSequences;
    }

    // Printable ASCII.
    void Letters(std::string text) { steps_.push_back(Step{std::move(text)}); }
    // Whether a resize may come now (on the normal screen only: libvterm's
    // screen keeps its alternate screen at the size before a resize).
    bool MayResize() const { return !alternate_; }
    // A new number of rows, the columns kept (libvterm's screen cuts its
    // lines at a new width, where the screen wraps them again as Konsole
    // and VTE do: ReflowTest holds that).
    void Resize(int rows) {
        // (libvterm gives the cells a resize adds the pen of the moment,
        // keeps the scrolling region, which xterm resets, and leaves its
        // cursor above the screen when the lines it was on go to the
        // scrollback.)
        steps_.push_back(Step{"\x1b[0m\x1b[r\x1b[99H"});
        region_ = false;
        Step step;
        step.rows = rows;
        step.cols = cols_;
        steps_.push_back(step);
        resized_ = true;
        rows_ = rows;
    }
    // Sequences()[which], unless the rules leave it out now.
    void Sequence(std::size_t which) {
        Step step{Sequences()[which % Sequences().size()]};
        // (libvterm inserts and deletes no characters on the lines outside a
        // scrolling region, which xterm does.)
        if (region_ && (step.bytes.ends_with("\x1b[3@") || step.bytes.ends_with("\x1b[2P"))) {
            steps_.push_back(Step{"\x1b[r"});
        }
        // (libvterm takes a region of one line, which xterm refuses.)
        int top = 0;
        int bottom = 0;
        if (std::sscanf(step.bytes.c_str(), "\x1b[%d;%dr", &top, &bottom) == 2 && top >= std::min(bottom, rows_)) return;
        if (step.bytes.back() == 'r') region_ = step.bytes != "\x1b[r";
        // (libvterm's screen keeps its alternate screen at the size before a resize.)
        if (step.bytes == ShowAlternate() && resized_) return;
        if (step.bytes == ShowAlternate()) alternate_ = true;
        if (step.bytes == LeaveAlternate()) {
            // (Only the alternate screen is cleared as it is left.)
            if (!alternate_) step.bytes = "\x1b[?1047l";
            alternate_ = false;
        }
        steps_.push_back(std::move(step));
    }

    const std::vector<Step>& Steps() const { return steps_; }

    // Takes step `step` on both the screen and libvterm's screen.
    static void Take(const Step& step, terminal::Screen& screen, LibvtermScreen& reference) {
        if (step.rows > 0) {
            screen.Resize(step.rows, step.cols);
            reference.Resize(step.rows, step.cols);
        } else {
            screen.Write(step.bytes);
            reference.Write(step.bytes);
        }
    }
    // Steps 0 to `last`, for a failure's message (resizes as <rows x cols>).
    static std::string Trace(const std::vector<Step>& steps, std::size_t last) {
        std::string out;
        for (std::size_t i = 0; i <= last && i < steps.size(); ++i) {
            const Step& step = steps[i];
            out += step.rows > 0 ? "<" + std::to_string(step.rows) + "x" + std::to_string(step.cols) + ">"
                                 : Shown(step.bytes);
            out += "|";
        }
        return out;
    }

private:
    std::vector<Step> steps_;
    int rows_;
    int cols_;
    bool alternate_ = false;
    bool region_ = false;
    bool resized_ = false;
};

}  // namespace terminal_oracle
