/*
 * Forwards both RTF conversions to the rtf functions, dropping Read's error reason.
 */
#include "undo/RtfBridge.h"

#include "undo/Rtf.h"

namespace undo {

std::string TextDocumentToRtf(const QTextDocument& doc) { return rtf::Write(doc); }

bool RtfToTextDocument(std::string_view rtf, QTextDocument& doc) { return rtf::Read(rtf, doc); }

}  // namespace undo
