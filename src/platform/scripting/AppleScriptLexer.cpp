/*
 * Splits a script's text into tokens in one pass from left to right. Tokenize appends each word,
 * literal and symbol to one shared text buffer, and a token keeps its offset and length there, so
 * a text has to be appended before its token is pushed. Signs, reserved words and grammar are left
 * to the parser, which depends on the End token closing the list.
 */
#include "platform/scripting/AppleScriptLexer.h"

#include <utility>

#include "platform/core/Secret.h"

namespace fw::script {

void Tokens::Wipe() noexcept { WipeSecret(texts_); }

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

Tokens Tokenize(std::string_view s) {
    Tokens out;
    // Every token's text is at most as long as its spelling in the source, so
    // the buffer never grows past this (and is never moved).
    out.texts_.reserve(s.size());
    std::string& texts = out.texts_;
    int line = 1;
    std::size_t i = 0;
    const std::size_t n = s.size();
    // The length is whatever was appended since offset, so callers note the offset first; line
    // ends, numbers and End pass the current size and get length 0.
    const auto push = [&](TokenKind kind, int at, std::size_t offset, std::uint64_t magnitude = 0) {
        out.list_.push_back(Token{kind, at, magnitude, offset, texts.size() - offset});
    };
    const auto symbol = [&](std::string_view spelling, std::size_t width) {
        const std::size_t offset = texts.size();
        texts += spelling;
        push(TokenKind::Symbol, line, offset);
        i += width;
    };
    while (i < n) {
        const char c = s[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (c == '\r' || c == '\n') {
            push(TokenKind::NewLine, line, texts.size());
            // A CR LF pair is one line end: it gives one token and adds one to the line.
            i += (c == '\r' && i + 1 < n && s[i + 1] == '\n') ? 2 : 1;
            ++line;
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\r' && s[i] != '\n') ++i;
        } else if (c == '"') {
            const int startLine = line;
            const std::size_t offset = texts.size();
            ++i;
            bool closed = false;
            while (i < n) {
                const char d = s[i];
                if (d == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (d == '\\') {
                    // A backslash as the last character leaves the literal unclosed, so the fault
                    // is reported at the line where the literal opens.
                    if (i + 1 >= n) break;
                    const char e = s[i + 1];
                    if (e != '"' && e != '\\') throw SyntaxError{line, "unknown escape in a text"};
                    texts += e;
                    i += 2;
                    continue;
                }
                // Of a CR LF pair inside a literal only the LF is counted, while both characters
                // are kept in the text.
                if (d == '\n' || (d == '\r' && !(i + 1 < n && s[i + 1] == '\n'))) ++line;
                texts += d;
                ++i;
            }
            if (!closed) throw SyntaxError{startLine, "a text without its closing double quote"};
            push(TokenKind::Text, startLine, offset);
        } else if (IsDigit(c)) {
            std::uint64_t magnitude = 0;
            constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;  // the size of INT64_MIN
            while (i < n && IsDigit(s[i])) {
                const std::uint64_t digit = static_cast<std::uint64_t>(s[i] - '0');
                // Tested before multiplying, so the product cannot overflow: 922337203685477580
                // may still take an 8, giving exactly 2^63, but a 9 lowers the bound to
                // 922337203685477579 and throws.
                if (magnitude > (kLimit - digit) / 10) throw SyntaxError{line, "a number too large"};
                magnitude = magnitude * 10 + digit;
                ++i;
            }
            // Without this, 12ab would become the number 12 followed by a word ab.
            if (i < n && (IsLetter(s[i]) || s[i] == '.')) throw SyntaxError{line, "a malformed number"};
            push(TokenKind::Integer, line, texts.size(), magnitude);
        } else if (IsLetter(c)) {
            const std::size_t offset = texts.size();
            while (i < n && (IsLetter(s[i]) || IsDigit(s[i]))) texts += Lower(s[i++]);
            push(TokenKind::Word, line, offset);
        } else if (c == '{' || c == '}' || c == '(' || c == ')' || c == ',' || c == '=' || c == '-') {
            symbol(s.substr(i, 1), 1);
        } else if (c == '>' || c == '<') {
            if (i + 1 < n && s[i + 1] == '=') {
                symbol(s.substr(i, 2), 2);
            } else {
                symbol(s.substr(i, 1), 1);
            }
        } else if (s.substr(i, 3) == "\xE2\x89\xA0") {  // ≠
            // Three UTF-8 bytes are skipped but two characters stored, so the parser meets one
            // spelling only.
            symbol("!=", 3);
        } else if (s.substr(i, 3) == "\xE2\x89\xA5") {  // ≥
            symbol(">=", 3);
        } else if (s.substr(i, 3) == "\xE2\x89\xA4") {  // ≤
            symbol("<=", 3);
        } else {
            throw SyntaxError{line, "an unexpected character"};
        }
    }
    push(TokenKind::End, line, texts.size());
    return out;
}

}  // namespace fw::script
