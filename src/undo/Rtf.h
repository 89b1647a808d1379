#pragma once
// RTF, the saved form of a styled text area's whole text and formatting.
//
// The writer gives the RTF of a QTextDocument: one "\par" between two
// paragraphs (none after the last), each paragraph with its alignment (\ql,
// \qc, \qr, \qj) and each run of text with the character attributes its
// format sets: font family (\fN from the font table), size (\fsN, half
// points), bold, italic, underline, text colour (\cfN) and background colour
// (\cbN, from the colour table). Characters outside printable ASCII are
// written as \uN with "?" as their one fallback character (\uc1); a character
// beyond the Basic Multilingual Plane as its two UTF-16 halves; tabs as \tab
// and line breaks inside a paragraph (U+2028) as \line.
//
// The reader takes what that writer writes and the common forms other
// programs write for the same attributes (\plain, \pard, \b0, \ulnone,
// \highlightN, \'hh in code page 1252, \ucN with its fallback count, \*
// destinations and the usual non-text destinations skipped, \binN skipped).
// It is bounded: at most kMaxRtfSize bytes, groups nested at most
// kMaxGroupDepth deep, at most kMaxTableEntries fonts and colours, numeric
// parameters within 32 bits, a \binN length within the rest of the input, a
// font or colour used only when its table defines it. Anything else (not RTF,
// truncated, unbalanced braces, a reference to an undefined font or colour, a
// parameter out of range) makes it refuse the text, with a reason, and the
// document is left exactly as it was: the text is read completely before the
// document is touched, and then replaced in one edit.

#include <cstddef>
#include <string>
#include <string_view>

class QTextDocument;

namespace undo::rtf {

inline constexpr std::size_t kMaxRtfSize = std::size_t(16) << 20;  // 16 MiB
inline constexpr int kMaxGroupDepth = 128;
inline constexpr int kMaxTableEntries = 4096;
// Font sizes are kept within 0.5 .. 1638 points (\fs1 .. \fs3276).
inline constexpr int kMaxHalfPoints = 3276;

// The RTF text of the whole document.
std::string Write(const QTextDocument& document);

// Replaces the document's whole text and formatting by what `rtf` describes.
// Returns false (with the reason in `error`, when given) and leaves the
// document unchanged when the text is not readable RTF.
bool Read(std::string_view rtf, QTextDocument& document, std::string* error = nullptr);

}  // namespace undo::rtf
