#include "platform/core/XmlPullReader.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/core/Utf8.h"

namespace fw {

namespace {

// Bytes read from a stream at a time.
constexpr std::size_t kChunkSize = std::size_t(64) << 10;
// Longer names are no names of a property list (and are left to the full parser).
constexpr std::size_t kMaxNameLength = 256;
// The longest XML declaration read here.
constexpr std::size_t kMaxDeclarationLength = 1024;

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Name characters, ASCII only (bytes above 0x7F are left to the full parser).
bool IsNameStart(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':'; }
bool IsNameCharacter(int c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

bool IsBlank(std::string_view text) {
    for (const char c : text) {
        if (!IsSpace(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    }
    return true;
}

// Every encoding an XML declaration names is UTF-8.
bool DeclaresOnlyUtf8(std::string_view declaration) {
    constexpr std::string_view kEncoding = "encoding";
    for (std::size_t at = declaration.find(kEncoding); at != std::string_view::npos;
         at = declaration.find(kEncoding, at + 1)) {
        std::size_t i = at + kEncoding.size();
        const auto skipSpace = [&] {
            while (i < declaration.size() && IsSpace(static_cast<unsigned char>(declaration[i]))) ++i;
        };
        skipSpace();
        if (i >= declaration.size() || declaration[i] != '=') return false;
        ++i;
        skipSpace();
        if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) return false;
        const std::size_t close = declaration.find(declaration[i], i + 1);
        if (close == std::string_view::npos || !EqualsIgnoringCase(declaration.substr(i + 1, close - i - 1), "utf-8")) {
            return false;
        }
    }
    return true;
}

}  // namespace

XmlPullReader::XmlPullReader(std::string_view text)
    : text_(text), p_(text.data()), end_(text.data() + text.size()) {}

XmlPullReader::XmlPullReader(Source source) : source_(std::move(source)) {}

bool XmlPullReader::Fill() {
    if (!source_) return false;
    chunk_.resize(kChunkSize);
    const std::size_t n = source_(chunk_.data(), chunk_.size());
    if (n == 0) {
        source_ = nullptr;
        return false;
    }
    if (std::memchr(chunk_.data(), '\0', n) != nullptr) Unsupported();
    p_ = chunk_.data();
    end_ = p_ + n;
    return true;
}

void XmlPullReader::Expect(std::string_view literal) {
    for (const char c : literal) {
        if (Get() != static_cast<unsigned char>(c)) Unsupported();
    }
}

void XmlPullReader::SkipSpace() {
    while (IsSpace(Peek())) ++p_;
}

void XmlPullReader::Begin() {
    // pugixml ends a text at its first NUL and takes a text that starts with
    // one (or with FE or FF) for UTF-16 or UTF-32.
    if (!text_.empty() && std::memchr(text_.data(), '\0', text_.size()) != nullptr) Unsupported();
    const int first = Peek();
    if (first == 0xFE || first == 0xFF) Unsupported();
    if (first == 0xEF) {
        Get();
        if (Get() != 0xBB || Get() != 0xBF) Unsupported();
    }
    for (;;) {
        SkipSpace();
        if (Get() != '<') Unsupported();  // text before the root, or no root
        if (!SkipMarkupOutsideRoot(true)) break;
    }
    ReadStartTag();
}

void XmlPullReader::Finish() {
    for (;;) {
        SkipSpace();
        const int c = Get();
        if (c < 0) return;
        if (c != '<') Unsupported();
        SkipMarkupOutsideRoot(false);
    }
}

bool XmlPullReader::SkipMarkupOutsideRoot(bool prolog) {
    const int c = Peek();
    if (c == '?') {
        Get();
        SkipProcessingInstruction(true);
        return true;
    }
    if (c == '!') {
        Get();
        const int next = Get();
        if (next == '-') {
            Expect("-");
            SkipComment();
            return true;
        }
        if (next == 'D' && prolog) {
            Expect("OCTYPE");
            SkipDoctype();
            return true;
        }
        Unsupported();
    }
    if (!prolog || !IsNameStart(c)) Unsupported();
    return false;
}

void XmlPullReader::SkipComment() {
    int dashes = 0;
    for (;;) {
        const int c = Get();
        if (c < 0) Unsupported();
        if (c == '>' && dashes >= 2) return;
        dashes = c == '-' ? dashes + 1 : 0;
    }
}

void XmlPullReader::SkipProcessingInstruction(bool outsideRoot) {
    std::string target;
    ReadName(target);
    const bool declaration = EqualsIgnoringCase(target, "xml");
    if (declaration && !outsideRoot) Unsupported();
    std::string content;
    for (;;) {
        const int c = Get();
        if (c < 0) Unsupported();
        if (c == '?' && Peek() == '>') {
            Get();
            break;
        }
        if (declaration) {
            if (content.size() == kMaxDeclarationLength) Unsupported();
            content.push_back(static_cast<char>(c));
        }
    }
    if (declaration && !DeclaresOnlyUtf8(content)) Unsupported();
}

void XmlPullReader::SkipDoctype() {
    for (;;) {
        const int c = Get();
        if (c < 0 || c == '<' || c == '[') Unsupported();
        if (c == '>') return;
        if (c == '"' || c == '\'') {
            for (int q = Get(); q != c; q = Get()) {
                if (q < 0) Unsupported();
            }
        }
    }
}

void XmlPullReader::ReadName(std::string& name) {
    name.clear();
    if (!IsNameStart(Peek())) Unsupported();
    while (IsNameCharacter(Peek())) {
        if (name.size() == kMaxNameLength) Unsupported();
        name.push_back(static_cast<char>(Get()));
    }
}

void XmlPullReader::ReadStartTag() {
    ReadName(name_);
    empty_ = false;
    for (;;) {
        int c = Get();
        if (c == '>') break;
        if (c == '/') {
            if (Get() != '>') Unsupported();
            empty_ = true;
            break;
        }
        if (!IsSpace(c)) Unsupported();
        SkipSpace();
        c = Peek();
        if (c == '>' || c == '/') continue;
        // An attribute: its value is not kept.
        ReadName(scratch_);
        SkipSpace();
        if (Get() != '=') Unsupported();
        SkipSpace();
        const int quote = Get();
        if (quote != '"' && quote != '\'') Unsupported();
        for (int q = Get(); q != quote; q = Get()) {
            if (q < 0) Unsupported();
        }
        c = Peek();
        if (!IsSpace(c) && c != '/' && c != '>') Unsupported();
    }
    if (!empty_) open_.push_back(name_);
}

void XmlPullReader::ReadEndTag() {
    ReadName(scratch_);
    if (open_.empty() || scratch_ != open_.back()) Unsupported();
    SkipSpace();
    if (Get() != '>') Unsupported();
    open_.pop_back();
}

XmlPullReader::Step XmlPullReader::Next(std::string* text) {
    std::string& out = text != nullptr ? *text : scratch_;
    for (;;) {
        if (text == nullptr) scratch_.clear();
        ReadCharacterData(out);
        if (text == nullptr && !IsBlank(scratch_)) Unsupported();
        if (Get() != '<') Unsupported();  // the input ended inside an element
        const int c = Peek();
        if (c == '/') {
            Get();
            ReadEndTag();
            return Step::End;
        }
        if (c == '?') {
            Get();
            SkipProcessingInstruction(false);
            continue;
        }
        if (c == '!') {
            Get();
            const int next = Get();
            if (next == '-') {
                Expect("-");
                SkipComment();
            } else if (next == '[') {
                Expect("CDATA[");
                if (text == nullptr) scratch_.clear();
                ReadCData(out);
                if (text == nullptr && !IsBlank(scratch_)) Unsupported();
            } else {
                Unsupported();
            }
            continue;
        }
        if (!IsNameStart(c)) Unsupported();
        ReadStartTag();
        return Step::Element;
    }
}

void XmlPullReader::ReadCharacterData(std::string& out) {
    for (;;) {
        if (p_ == end_ && !Fill()) return;
        const char* run = p_;
        while (run != end_ && *run != '<' && *run != '&' && *run != '\r') ++run;
        out.append(p_, run);
        p_ = run;
        if (run == end_) continue;
        const char c = *p_;
        if (c == '<') return;
        ++p_;
        if (c == '\r') {
            out.push_back('\n');
            if (Peek() == '\n') ++p_;
        } else {
            ReadEntity(out);
        }
    }
}

void XmlPullReader::ReadEntity(std::string& out) {
    // After "&": a reference that does not complete stays as it stands, and
    // reading goes on at the character that broke it.
    std::string seen;
    if (Peek() == '#') {
        seen.push_back(static_cast<char>(Get()));
        std::uint32_t base = 10;
        if (Peek() == 'x') {
            seen.push_back(static_cast<char>(Get()));
            base = 16;
        }
        std::uint32_t code = 0;
        bool digits = false;
        for (;;) {
            const int c = Peek();
            int digit = -1;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (base == 16 && ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')) {
                digit = (c | 0x20) - 'a' + 10;
            }
            if (digit < 0) break;
            seen.push_back(static_cast<char>(Get()));
            code = code * base + static_cast<std::uint32_t>(digit);
            if (code > 0x10FFFF) Unsupported();
            digits = true;
        }
        if (digits && Peek() == ';') {
            Get();
            if (code == 0) Unsupported();
            AppendUtf8(out, code, Utf8Unencodable::AsPugixml);
            return;
        }
    } else {
        static constexpr std::array<std::pair<std::string_view, char>, 5> kNamed{
            {{"amp;", '&'}, {"apos;", '\''}, {"gt;", '>'}, {"lt;", '<'}, {"quot;", '"'}}};
        for (;;) {
            const int c = Peek();
            bool prefix = false;
            for (const auto& [name, character] : kNamed) {
                if (name.size() > seen.size() && name.substr(0, seen.size()) == seen &&
                    static_cast<unsigned char>(name[seen.size()]) == c) {
                    if (name.size() == seen.size() + 1) {
                        Get();
                        out.push_back(character);
                        return;
                    }
                    prefix = true;
                }
            }
            if (!prefix) break;
            seen.push_back(static_cast<char>(Get()));
        }
    }
    out.push_back('&');
    out += seen;
}

void XmlPullReader::ReadCData(std::string& out) {
    std::size_t brackets = 0;  // "]" read and not yet written
    for (;;) {
        const int c = Get();
        if (c < 0) Unsupported();
        if (c == ']') {
            ++brackets;
            continue;
        }
        if (c == '>' && brackets >= 2) {
            out.append(brackets - 2, ']');
            return;
        }
        out.append(brackets, ']');
        brackets = 0;
        if (c == '\r') {
            out.push_back('\n');
            if (Peek() == '\n') Get();
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
}

}  // namespace fw
