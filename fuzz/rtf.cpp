// The RTF reader of styled text areas (undo/Rtf.h): the input is RTF text
// read into a document that already holds styled text. A text the reader
// refuses must leave the document exactly as it was; one it accepts must
// write back as RTF that reads again into the same document (the written
// form is then stable). A crash, a sanitizer report or a broken invariant is
// a finding.

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "FuzzWidgets.h"
#include "undo/Rtf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InstallSink();
    fuzz::EnsureApplication();
    const std::string_view input(reinterpret_cast<const char*>(data), data == nullptr ? 0 : size);

    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText("before ", QTextCharFormat());
    cursor.insertText("bold", bold);
    const std::string before = undo::rtf::Write(document);
    const QString textBefore = document.toRawText();

    std::string error;
    if (!undo::rtf::Read(input, document, &error)) {
        fuzz::Require(!error.empty(), "a refusal gives its reason");
        fuzz::Require(undo::rtf::Write(document) == before && document.toRawText() == textBefore,
                      "a refused text leaves the document unchanged");
        return 0;
    }
    const std::string written = undo::rtf::Write(document);
    QTextDocument again;
    fuzz::Require(undo::rtf::Read(written, again, &error), "what the writer writes reads back");
    fuzz::Require(undo::rtf::Write(again) == written, "the written form is stable");
    return 0;
}
