#pragma once
// The text of the lines a tab shows, as a screen reader reads it: each
// line's characters in order (a wide character once, its combining marks
// after it, a blank cell as a space, the line's trailing blanks left out),
// the lines joined by line feeds, the empty lines below the last with text
// and below the cursor left out, and where the terminal's cursor stands in
// it (the caret: blanks up to it belong to its line). Offsets count UTF-16
// units, as Qt's accessible text does.
//
// TextChanges says what changed between two readings in the terms a screen
// reader is told (text removed, inserted or replaced at an offset): lines
// that output scrolled away are removed from the start, and the rest is one
// change of what lies between the beginning and the end that both share, so
// that output appended below reads as text inserted at the end.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace terminal {

class Screen;

class ShownText {
public:
    ShownText() = default;
    // The `rows` lines of `screen` from line `first` (an index as in
    // Screen::LineAt; lines past the last are left out).
    static ShownText Read(const Screen& screen, std::size_t first, int rows);

    const QString& Text() const { return text_; }
    // The absolute number (Screen::Dropped() + index) of the first line.
    std::uint64_t FirstLine() const { return firstLine_; }
    int LineCount() const { return static_cast<int>(lineStarts_.size()); }
    // The offset where line `line` (from 0) starts; the text's length past
    // the last line.
    int LineStart(int line) const;
    // The caret: the cursor's offset, or -1 when the cursor is on no line
    // shown.
    int Caret() const { return caret_; }

    struct Cell {
        int line = 0;
        int col = 0;
    };
    // The cell of the character at `offset` (a line end: the column after
    // the line's text); none outside the text.
    std::optional<Cell> CellOf(int offset) const;
    // The offset of the character in cell `col` of line `line` (the line's
    // end past its text); -1 for a line not shown.
    int OffsetAt(int line, int col) const;

    bool operator==(const ShownText& other) const {
        return text_ == other.text_ && firstLine_ == other.firstLine_ && caret_ == other.caret_;
    }

private:
    QString text_;
    std::uint64_t firstLine_ = 0;
    std::vector<int> lineStarts_;
    std::vector<int> lineEnds_;  // the column after each line's text (or where its caret stands)
    std::vector<int> columns_;   // the column of each UTF-16 unit of the text
    int caret_ = -1;
};

struct TextChange {
    int position = 0;
    QString removed;
    QString inserted;
    bool operator==(const TextChange&) const = default;
};

// The changes that make `before`'s text `after`'s, in order (each offset as
// the text stands once the changes before it are made); none when the texts
// are the same.
std::vector<TextChange> TextChanges(const ShownText& before, const ShownText& after);

}  // namespace terminal
