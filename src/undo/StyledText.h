#pragma once
// A text area's text storage as the undo component sees it: the characters
// of the area's QTextDocument with their character formats, in runs.
//
// AttributedText is an immutable copy of a document (or of a piece of one):
// its runs (pieces of text in which every character has the same character
// format; neighbouring runs differ in format, and each holds at least one
// UTF-16 unit) and their joined plain text, in which a paragraph break is
// U+2029. Morvane_CocoaWrapper holds such a copy in a Dictionary (a text
// area's state, a styled change record); copies of a Dictionary share it.
//
// CocoaGetStyleDifference compares two copies run by run from the start and
// from the end, uses the text difference inside a single changed run, and
// gives the styled change record: CharChangeStart and CharChangelength (in
// characters of the current text), ChangeString (the previous characters of
// the range with their formats) and UndoType "Typing" (the formats over the
// changed range are the same before and after) or "Formatting".
// Internally the runs are measured in the document's UTF-16 units; positions
// are turned into characters when the record is made and back when it is
// applied, so characters outside the Basic Multilingual Plane (emoji) before
// an edit do not move it.
//
// Main thread only.

#include <QString>
#include <QTextCharFormat>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Dictionary.h"
#include "platform/core/Variant.h"

class QTextDocument;

namespace fw {
class TextArea;
}

namespace MorvaneInternals {

struct StyleRun {
    QString text;
    QTextCharFormat format;
};

class AttributedText {
public:
    AttributedText() = default;
    explicit AttributedText(std::vector<StyleRun> runs);

    const std::vector<StyleRun>& Runs() const noexcept { return runs_; }
    const QString& Plain() const noexcept { return plain_; }
    // UTF-16 units.
    qsizetype Length() const noexcept { return plain_.size(); }

    // The piece [pos, pos + length) (UTF-16 units, clipped to the text).
    std::shared_ptr<const AttributedText> Substring(qsizetype pos, qsizetype length) const;
    // The format of the character at `pos` and the extent of the run it
    // belongs to, limited to [limitStart, limitStart + limitLength).
    // False when pos lies outside the text.
    bool AttributesAt(qsizetype pos, qsizetype limitStart, qsizetype limitLength, QTextCharFormat& format,
                      qsizetype& effectiveLength) const;

    friend bool operator==(const AttributedText& a, const AttributedText& b);

private:
    std::vector<StyleRun> runs_;
    QString plain_;
};

using AttributedTextRef = std::shared_ptr<const AttributedText>;

// The holder of one text copy in the Dictionaries of the component.
class Morvane_CocoaWrapper : public fw::Object {
public:
    explicit Morvane_CocoaWrapper(AttributedTextRef text) : address(std::move(text)) {}
    std::string ClassName() const override { return "Morvane_CocoaWrapper"; }
    AttributedTextRef address;
};
using CocoaWrapperRef = std::shared_ptr<Morvane_CocoaWrapper>;

// The text held by a Dictionary value (a wrapper), or null.
AttributedTextRef WrappedText(const fw::Variant& value);

// A copy of the whole document.
AttributedTextRef AttributedTextFromDocument(const QTextDocument& doc);

// The operations on a text area; without a document the readers give null
// (the text copy), a holder of an empty text (the runs) or "" (plain text).
CocoaWrapperRef CocoaTextRefFromTextarea(const fw::TextArea& area);
CocoaWrapperRef CocoaGetStyleRuns(const fw::TextArea& area);
// The plain text (paragraphs joined by CR), valid until the area's text next
// changes; read again only after a change.
const std::string& CocoaTextFromTextarea(const fw::TextArea& area);
// The whole text and formatting as RTF, and back (RtfBridge.h); text that is
// not RTF leaves the area unchanged.
std::string CocoaRTFFromTextarea(const fw::TextArea& area);
void CocoaRTFToTextarea(fw::TextArea& area, std::string_view rtf);

// The styled change from `currentText` back to `previousText` (runs taken
// from the first two, texts from the last two; they come from the same
// copies). Called only when the two differ; always gives a record.
fw::DictionaryRef CocoaGetStyleDifference(const AttributedText& previousRuns, const AttributedText& currentRuns,
                                          const AttributedText& previousText, const AttributedText& currentText);
// Whether the two begin with the same format (two empty texts: true).
bool CocoaStyleMatch(const AttributedText& a, const AttributedText& b);
// Whether each carries one and the same format over the whole of its range
// (UTF-16 units).
bool CocoaAttributeMatch(const AttributedText& a, const AttributedText& b, qsizetype startA, qsizetype lengthA,
                         qsizetype startB, qsizetype lengthB);

// Write a text area's styled change record (its CocoaChangeDict) or a plain
// text change (ChangeStart, ChangeLength, ChangeText) into the area's
// document. Positions are characters. The selection is left alone.
void CocoaSetTextareaStyleByDictionary(fw::TextArea& area, const fw::DictionaryRef& record);
void CocoaSetTextareaTextByDictionary(fw::TextArea& area, const fw::DictionaryRef& record);

// Code points of a piece of UTF-16 text.
std::int64_t CodePoints(QStringView s) noexcept;

}  // namespace MorvaneInternals
