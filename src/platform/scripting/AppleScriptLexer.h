#pragma once
// The script runner's lexer: a script's text as a list of tokens (see
// AppleScript.h for the lexical rules). Internal to the runner; the parser
// reads its tokens.
//
// Secrets: a string literal may be a password (the login timer's typing
// script). The token texts are the only copy the lexer makes of it: they all
// live in one buffer of Tokens, reserved to the size of the script before the
// first token is read, so it is never reallocated (no stale copy is left in
// freed memory), and wiped when the tokens are destroyed. Tokens themselves
// hold only positions into that buffer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw::script {

enum class TokenKind { Word, Text, Integer, Symbol, NewLine, End };

struct Token {
    TokenKind kind = TokenKind::End;
    // Line of the token's first character, from 1 (a NewLine token is on the
    // line it ends).
    int line = 1;
    std::uint64_t magnitude = 0;  // Integer: its value, up to 2^63 (the size of INT64_MIN)
    std::size_t offset = 0;       // the token's text in Tokens' buffer
    std::size_t length = 0;
};

// A script as tokens; the last one is always an End token.
class Tokens {
public:
    Tokens() = default;
    ~Tokens() { Wipe(); }
    Tokens(const Tokens&) = delete;
    Tokens& operator=(const Tokens&) = delete;
    Tokens(Tokens&&) noexcept = default;
    Tokens& operator=(Tokens&&) = delete;

    std::size_t size() const noexcept { return list_.size(); }
    const Token& operator[](std::size_t i) const { return list_[i]; }
    // Word: the word in lower case (ASCII); Text: the literal's value, its
    // escapes resolved; Symbol: its spelling ("=", "!=" for ≠, ">=" for ≥,
    // "<=" for ≤, "{", ...); empty for the other kinds, and after Wipe.
    std::string_view Text(const Token& token) const noexcept {
        if (token.offset > texts_.size() || token.length > texts_.size() - token.offset) return {};
        return std::string_view(texts_).substr(token.offset, token.length);
    }

    // Overwrites every text (the whole buffer) with zeros, leaving the
    // tokens' kinds and lines; the destructor does it.
    void Wipe() noexcept;

private:
    friend Tokens Tokenize(std::string_view source);

    std::string texts_;  // every token's text, one after the other
    std::vector<Token> list_;
};

// A text that is not a script: the line where the fault is and what it is.
// Messages never quote the script's own texts.
struct SyntaxError {
    int line;
    std::string message;
};

// The tokens of `source`. Throws SyntaxError (an unknown character or escape,
// a literal without its closing quote, a malformed or too large number); the
// texts read up to the fault are wiped.
Tokens Tokenize(std::string_view source);

// Helpers shared with the runner.
inline bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace fw::script
