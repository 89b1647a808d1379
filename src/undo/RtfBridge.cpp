#include "undo/RtfBridge.h"

#include <QString>
#include <QTextCursor>
#include <QTextDocument>

#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace undo {

std::string TextDocumentToRtf(const QTextDocument& doc) {
    std::string out = "{\\rtf1\\ansi\\deff0\n";
    const QString text = doc.toPlainText();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\n') {
            out += "\\par\n";
        } else if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            // RTF's \u takes a signed 16-bit number, one per UTF-16 unit.
            out += "\\u" + std::to_string(static_cast<int>(static_cast<std::int16_t>(c))) + "?";
        }
    }
    out += "}";
    return out;
}

bool RtfToTextDocument(std::string_view rtf, QTextDocument& doc) {
    if (rtf.substr(0, 5) != "{\\rtf") return false;
    QString text;
    int depth = 0;
    int skipDepth = 0;  // inside a group that holds no text (\fonttbl, \*, ...) when > 0
    int skipChars = 0;  // replacement characters to drop after \uN
    std::size_t i = 0;
    while (i < rtf.size()) {
        const char c = rtf[i];
        if (c == '{') {
            ++depth;
            ++i;
            continue;
        }
        if (c == '}') {
            if (skipDepth > 0 && depth == skipDepth) skipDepth = 0;
            --depth;
            ++i;
            if (depth <= 0) break;
            continue;
        }
        if (c == '\\') {
            ++i;
            if (i >= rtf.size()) break;
            const char n = rtf[i];
            if (n == '\\' || n == '{' || n == '}') {
                if (skipDepth == 0) text += QChar(n);
                ++i;
                continue;
            }
            if (n == '\'') {
                if (i + 2 < rtf.size() && skipDepth == 0 && skipChars == 0) {
                    const std::string hex(rtf.substr(i + 1, 2));
                    text += QChar(static_cast<char16_t>(std::strtol(hex.c_str(), nullptr, 16)));
                } else if (skipChars > 0) {
                    --skipChars;
                }
                i += 3;
                continue;
            }
            if (n == '*') {
                if (skipDepth == 0) skipDepth = depth;
                ++i;
                continue;
            }
            std::string word;
            while (i < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[i]))) word += rtf[i++];
            std::string number;
            if (i < rtf.size() && (rtf[i] == '-' || std::isdigit(static_cast<unsigned char>(rtf[i])))) {
                number += rtf[i++];
                while (i < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[i]))) number += rtf[i++];
            }
            if (i < rtf.size() && rtf[i] == ' ') ++i;
            if (word.empty()) {
                ++i;  // a control symbol such as \~ or \-
                continue;
            }
            if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info" ||
                word == "pict") {
                if (skipDepth == 0) skipDepth = depth;
            } else if (skipDepth == 0) {
                if (word == "par" || word == "line") {
                    text += QChar(u'\n');
                } else if (word == "tab") {
                    text += QChar(u'\t');
                } else if (word == "u" && !number.empty()) {
                    text += QChar(static_cast<char16_t>(static_cast<std::uint16_t>(std::atoi(number.c_str()))));
                    skipChars = 1;
                }
            }
            continue;
        }
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (skipDepth == 0) {
            if (skipChars > 0) {
                --skipChars;
            } else {
                text += QChar(static_cast<unsigned char>(c));
            }
        }
        ++i;
    }
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
    return true;
}

}  // namespace undo
