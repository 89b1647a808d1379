#pragma once
// A styled text area's whole text and formatting as RTF text, and back
// (Rtf.h has the details).

#include <string>
#include <string_view>

class QTextDocument;

namespace undo {
std::string TextDocumentToRtf(const QTextDocument& doc);
bool RtfToTextDocument(std::string_view rtf, QTextDocument& doc);  // false: doc unchanged
}  // namespace undo
