#pragma once
// RTF text as the saved form of a styled text area's whole text and
// formatting.
//
// For now the conversions carry the text only: TextDocumentToRtf writes the
// document's characters as a minimal RTF document (paragraphs as \par,
// characters outside ASCII as \uN?), and RtfToTextDocument reads the text of
// an RTF document (groups such as the font table are skipped) into the
// document as plain text. Formatting is neither written nor read.

#include <string>
#include <string_view>

class QTextDocument;

namespace undo {

// The whole text (and, once supported, its formatting) as RTF.
std::string TextDocumentToRtf(const QTextDocument& doc);
// Replaces the document's text by what the RTF describes; false (and the
// document unchanged) when `rtf` is not RTF.
bool RtfToTextDocument(std::string_view rtf, QTextDocument& doc);

}  // namespace undo
