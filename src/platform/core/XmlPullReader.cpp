#include "platform/core/XmlPullReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "platform/core/Errors.h"
#include "platform/core/Utf8.h"

namespace fw {

namespace {

// Bytes read from a stream at a time. The bytes passed are let go of at the
// start of an item once half a piece has been passed and little is left to
// move, so that the bytes at hand stay within two pieces while the items are
// shorter than half a piece.
constexpr std::size_t kChunkSize = std::size_t(32) << 10;
// Longer names are no names of a plain document.
constexpr std::size_t kMaxPlainNameLength = 256;
// The longest XML declaration of a plain document.
constexpr std::size_t kMaxDeclarationLength = 1024;


// The classes of the bytes, looked up by byte: kNameStart may start a name,
// kNameNext may follow its first byte (the "Ascii" classes leave out the
// bytes above 0x7F, which the plain rules leave to the full parser: a name
// ends before one, and what follows it is then no tag).
enum : std::uint8_t { kNameStart = 1, kNameNext = 2, kAsciiNameStart = 4, kAsciiNameNext = 8 };
constexpr std::array<std::uint8_t, 256> kByteClasses = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned u = 0; u < 256; ++u) {
        const bool ascii = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == ':';
        const bool start = ascii || u >= 0x80;
        const bool digitsAndMarks = (u >= '0' && u <= '9') || u == '-' || u == '.';
        table[u] = static_cast<std::uint8_t>((start ? kNameStart : 0) | (start || digitsAndMarks ? kNameNext : 0) |
                                             (ascii ? kAsciiNameStart : 0) |
                                             (ascii || digitsAndMarks ? kAsciiNameNext : 0));
    }
    return table;
}();

bool Is(char c, std::uint8_t byteClass) { return (kByteClasses[static_cast<unsigned char>(c)] & byteClass) != 0; }

// The first byte of bytes[from, size) that ends a run of character data that
// is copied as it stands ("<", "&" and CR), or `size`.
std::size_t TextStop(const char* bytes, std::size_t from, std::size_t size) {
    while (from < size && bytes[from] != '<' && bytes[from] != '&' && bytes[from] != '\r') ++from;
    return from;
}

bool IsNameStart(char c) { return Is(c, kNameStart); }

bool OnlySpace(std::string_view text) {
    for (char c : text) {
        if (!XmlPullReader::IsSpace(c)) return false;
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
            while (i < declaration.size() && XmlPullReader::IsSpace(declaration[i])) ++i;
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

// Decodes the reference at raw[i] (raw[i] == '&') into out; returns the
// length taken, 0 when it is not a reference (the "&" then stands as it is).
// A numeric reference to U+0000 or beyond U+10FFFF is left to the full
// parser under Rules::Plain.
std::size_t DecodeReference(std::string_view raw, std::size_t i, std::string& out, XmlPullReader::Rules rules) {
    const std::string_view rest = raw.substr(i + 1);
    static constexpr struct {
        std::string_view name;
        char c;
    } kNamed[] = {{"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''}};
    for (const auto& named : kNamed) {
        if (rest.substr(0, named.name.size()) == named.name) {
            out.push_back(named.c);
            return 1 + named.name.size();
        }
    }
    if (rest.empty() || rest[0] != '#') return 0;
    const bool hex = rest.size() > 1 && rest[1] == 'x';
    std::size_t k = hex ? 2 : 1;
    std::uint32_t ch = 0;
    bool beyondUnicode = false;
    const std::size_t firstDigit = k;
    for (; k < rest.size(); ++k) {
        const char c = rest[k];
        if (c >= '0' && c <= '9') {
            ch = ch * (hex ? 16 : 10) + static_cast<std::uint32_t>(c - '0');
        } else if (hex && c >= 'a' && c <= 'f') {
            ch = ch * 16 + static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (hex && c >= 'A' && c <= 'F') {
            ch = ch * 16 + static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            break;
        }
        beyondUnicode = beyondUnicode || ch > 0x10FFFF;
    }
    if (k == firstDigit || k >= rest.size() || rest[k] != ';') return 0;
    if (rules == XmlPullReader::Rules::Plain && (beyondUnicode || ch == 0)) throw XmlPullUnsupported{};
    AppendUtf8(out, ch, Utf8Unencodable::AsPugixml);
    return 1 + k + 1;
}

}  // namespace

XmlPullReader::XmlPullReader(std::string_view text, Rules rules, bool endAtNul)
    : rules_(rules), text_(text) {
    // A text read whole, NUL bytes and all, is not looked through for one.
    if (rules_ == Rules::Document && !endAtNul) return;
    if (const std::size_t nul = text_.find('\0'); nul != std::string_view::npos) {
        if (rules_ == Rules::Plain) {
            refused_ = true;
        } else {
            text_ = text_.substr(0, nul);
        }
    }
}

XmlPullReader::XmlPullReader(Source source)
    : rules_(Rules::Plain), streamed_(true), source_(std::move(source)) {
    buffer_ = std::make_unique<char[]>(2 * kChunkSize);
    bufferCapacity_ = 2 * kChunkSize;
}

void XmlPullReader::Start() {
    started_ = true;
    if (refused_) Leave();
    if (LooksAt("\xEF\xBB\xBF", 0)) pos_ = 3;
}

bool XmlPullReader::More() {
    if (!source_) return false;
    const std::size_t held = text_.size();
    if (held + kChunkSize > bufferCapacity_) {
        // A longer item: room for it and another piece.
        bufferCapacity_ = std::max(2 * bufferCapacity_, held + kChunkSize);
        auto larger = std::make_unique<char[]>(bufferCapacity_);
        std::memcpy(larger.get(), buffer_.get(), held);
        buffer_ = std::move(larger);
    }
    const std::size_t n = source_(buffer_.get() + held, kChunkSize);
    text_ = std::string_view(buffer_.get(), held + n);
    if (n == 0) {
        source_ = nullptr;
        return false;
    }
    if (std::memchr(buffer_.get() + held, '\0', n) != nullptr) Leave();
    return true;
}

bool XmlPullReader::HasMore(std::size_t size) {
    while (text_.size() < size) {
        if (!More()) return false;
    }
    return true;
}

std::size_t XmlPullReader::Find(char c, std::size_t from) {
    for (;;) {
        const std::size_t found = text_.find(c, from);
        if (found != std::string_view::npos) return found;
        from = std::max(from, text_.size());
        if (!More()) return std::string_view::npos;
    }
}

std::size_t XmlPullReader::Find(std::string_view literal, std::size_t from) {
    for (;;) {
        const std::size_t found = text_.find(literal, from);
        if (found != std::string_view::npos) return found;
        if (text_.size() >= literal.size()) from = std::max(from, text_.size() - literal.size() + 1);
        if (!More()) return std::string_view::npos;
    }
}

void XmlPullReader::CopyOut(KeptName& name) {
    if (name.copied) return;
    const KeptName copy{keptNames_.size(), name.size, true};
    keptNames_.append(text_.substr(name.at, name.size));
    name = copy;
}

void XmlPullReader::Fail(const char* what, std::size_t at) const {
    if (rules_ == Rules::Plain) Leave();
    throw InvalidArgumentException(std::string("The XML text is not well-formed: ") + what + " at byte " +
                                   std::to_string(base_ + at));
}

void XmlPullReader::SkipSpaceMore() {
    while (More()) {
        while (pos_ < text_.size() && XmlPullReader::IsSpace(text_[pos_])) ++pos_;
        if (pos_ < text_.size()) return;
    }
}

template <bool kPlain>
XmlPullReader::Span XmlPullReader::ParseNameOf(const char* what) {
    constexpr std::uint8_t startClass = kPlain ? kAsciiNameStart : kNameStart;
    constexpr std::uint8_t nextClass = kPlain ? kAsciiNameNext : kNameNext;
    const std::size_t start = pos_;
    if (!Has(pos_ + 1) || !Is(text_[pos_], startClass)) Fail(what, pos_);
    std::size_t end = pos_ + 1;
    for (;;) {
        const char* const text = text_.data();
        const std::size_t size = text_.size();
        while (end < size && Is(text[end], nextClass)) ++end;
        if (end < size || !More()) break;
    }
    pos_ = end;
    if (kPlain && end - start > kMaxPlainNameLength) Leave();
    return {start, end - start};
}

XmlPullReader::Span XmlPullReader::ParseName(const char* what) {
    return rules_ == Rules::Plain ? ParseNameOf<true>(what) : ParseNameOf<false>(what);
}

void XmlPullReader::SkipPast(std::string_view terminator, const char* what) {
    const std::size_t found = Find(terminator, pos_);
    if (found == std::string_view::npos) Fail(what, pos_);
    pos_ = found + terminator.size();
}

void XmlPullReader::SkipProcessingInstruction() {
    const std::size_t start = pos_;
    pos_ += 2;  // "<?"
    const Span target = ParseName("a processing instruction is not well-formed");
    pos_ = start + 2;
    SkipPast("?>", "a processing instruction has no end");
    if (rules_ == Rules::Plain && EqualsIgnoringCase(View(target), "xml")) {
        // The XML declaration: outside the root, and naming no other encoding than UTF-8.
        const std::size_t end = target.at + target.size;
        const std::string_view declaration = text_.substr(end, pos_ - 2 - end);
        if (!AtDocumentLevel() || declaration.size() > kMaxDeclarationLength || !DeclaresOnlyUtf8(declaration)) {
            Leave();
        }
    }
}

void XmlPullReader::SkipDoctype() {
    // The grammar pugixml accepts: inside the declaration, "<!" opens a
    // nested markup declaration (closed by a ">"), "<![" an ignored section
    // (closed by "]]>", nested ones counted); a quoted text, a comment and a
    // processing instruction are skipped whole; any other "<" is an error.
    const std::size_t start = pos_;
    pos_ += 2;  // "<!"
    std::size_t depth = 0;
    while (Has(pos_ + 1)) {
        const char c = text_[pos_];
        if (LooksAt("<!", pos_) && (!Has(pos_ + 3) || text_[pos_ + 2] != '-')) {
            if (Has(pos_ + 3) && text_[pos_ + 2] == '[') {
                SkipIgnoredSection(start);
            } else {
                pos_ += 2;
                ++depth;
            }
        } else if (c == '"' || c == '\'') {
            const std::size_t close = Find(c, pos_ + 1);
            if (close == std::string_view::npos) break;
            pos_ = close + 1;
        } else if (LooksAt("<!--", pos_)) {
            pos_ += 4;
            SkipPast("-->", "a comment has no end");
        } else if (LooksAt("<?", pos_)) {
            pos_ += 2;
            SkipPast("?>", "a processing instruction has no end");
        } else if (c == '<') {
            Fail("a document type declaration is not well-formed", pos_);
        } else if (c == '>') {
            ++pos_;
            if (depth == 0) return;
            --depth;
        } else {
            ++pos_;
        }
    }
    Fail("a document type declaration has no end", start);
}

void XmlPullReader::SkipPlainDoctype() {
    // Quoted texts and nothing else that holds markup.
    pos_ += 9;  // "<!DOCTYPE"
    while (Has(pos_ + 1)) {
        const char c = text_[pos_++];
        if (c == '<' || c == '[') Leave();
        if (c == '>') return;
        if (c == '"' || c == '\'') {
            const std::size_t close = Find(c, pos_);
            if (close == std::string_view::npos) Leave();
            pos_ = close + 1;
        }
    }
    Leave();
}

void XmlPullReader::SkipIgnoredSection(std::size_t declarationStart) {
    pos_ += 3;  // "<!["
    std::size_t depth = 0;
    while (Has(pos_ + 1)) {
        if (LooksAt("<![", pos_)) {
            pos_ += 3;
            ++depth;
        } else if (LooksAt("]]>", pos_)) {
            pos_ += 3;
            if (depth == 0) return;
            --depth;
        } else {
            ++pos_;
        }
    }
    Fail("a document type declaration has no end", declarationStart);
}

void XmlPullReader::ParseStartTag() {
    elementStart_ = pos_;
    ++pos_;  // '<'
    name_ = ParseName("an element name is not well-formed");
    attributeNames_.clear();
    attributeValues_.clear();
    for (;;) {
        SkipSpace();
        if (!Has(pos_ + 1)) Fail("a start tag has no end", elementStart_);
        const char c = text_[pos_];
        if (c == '>') {
            ++pos_;
            selfClosing_ = false;
            return;
        }
        if (c == '/') {
            if (!Has(pos_ + 2) || text_[pos_ + 1] != '>') Fail("a start tag is not well-formed", pos_);
            pos_ += 2;
            selfClosing_ = true;
            return;
        }
        // An attribute, after white space.
        if (!XmlPullReader::IsSpace(text_[pos_ - 1])) Fail("an attribute is not well-formed", pos_);
        attributeNames_.push_back(ParseName("an attribute is not well-formed"));
        SkipSpace();
        if (!Has(pos_ + 1) || text_[pos_] != '=') Fail("an attribute is not well-formed", pos_);
        ++pos_;
        SkipSpace();
        if (!Has(pos_ + 1) || (text_[pos_] != '"' && text_[pos_] != '\'')) {
            Fail("an attribute is not well-formed", pos_);
        }
        const std::size_t close = Find(text_[pos_], pos_ + 1);
        if (close == std::string_view::npos) Fail("an attribute value has no end", pos_);
        attributeValues_.push_back({pos_ + 1, close - pos_ - 1});
        pos_ = close + 1;
        if (Has(pos_ + 1) && !XmlPullReader::IsSpace(text_[pos_]) && text_[pos_] != '/' && text_[pos_] != '>') {
            Fail("an attribute is not well-formed", pos_);
        }
    }
}

void XmlPullReader::ParseEndTag() {
    const std::size_t start = pos_;
    pos_ += 2;  // "</"
    name_ = ParseName("an end tag is not well-formed");
    SkipSpace();
    if (!Has(pos_ + 1) || text_[pos_] != '>') Fail("an end tag is not well-formed", start);
    ++pos_;
    elementStart_ = start;
}

bool XmlPullReader::SkipMarkup(char c) {
    if (c == '?') {
        SkipProcessingInstruction();
        return false;
    }
    if (LooksAt("<!--", pos_)) {
        pos_ += 4;
        SkipPast("-->", "a comment has no end");
        return false;
    }
    if (LooksAt("<![CDATA[", pos_)) {
        const std::size_t start = pos_ + 9;
        const std::size_t close = Find("]]>", start);
        if (close == std::string_view::npos) Fail("a CDATA section has no end", pos_);
        itemText_ = {start, close - start};
        pos_ = close + 3;
        return true;
    }
    if (LooksAt("<!DOCTYPE", pos_) && AtDocumentLevel()) {
        if (rules_ == Rules::Document) {
            SkipDoctype();
        } else if (!sawElement_) {
            SkipPlainDoctype();
        } else {
            Leave();
        }
        return false;
    }
    Fail("unknown markup", pos_);
}

XmlPullReader::Item XmlPullReader::NextItem() {
    for (;;) {
        if (streamed_ && ((pos_ >= kChunkSize / 2 && text_.size() - pos_ <= kChunkSize / 4) || pos_ >= 2 * kChunkSize)) {
            // What was read before this item is passed, at an item that
            // leaves little to move.
            for (KeptName& name : open_) CopyOut(name);
            for (WalkOpen& open : walkStack_) CopyOut(open.name);
            std::memmove(buffer_.get(), buffer_.get() + pos_, text_.size() - pos_);
            text_ = std::string_view(buffer_.get(), text_.size() - pos_);
            base_ += pos_;
            pos_ = 0;
        }
        if (!Has(pos_ + 1)) return Item::End;
        if (text_[pos_] != '<') {
            // Character data up to the next tag, noting whether it holds
            // anything to decode.
            std::size_t end = pos_;
            bool plainText = true;
            for (;;) {
                const char* const text = text_.data();
                const std::size_t size = text_.size();
                for (;;) {
                    end = TextStop(text, end, size);
                    if (end == size || text[end] == '<') break;
                    plainText = false;
                    ++end;
                }
                if (end < size || !More()) break;
            }
            itemText_ = {pos_, end - pos_};
            itemPlainText_ = plainText;
            pos_ = end;
            return Item::Text;
        }
        if (!Has(pos_ + 2)) Fail("a tag is cut off", pos_);
        const char c = text_[pos_ + 1];
        if (c == '/') {
            ParseEndTag();
            return Item::EndTag;
        }
        if (c == '?' || c == '!') {
            if (SkipMarkup(c)) return Item::CData;
            continue;
        }
        if (IsNameStart(c)) {
            ParseStartTag();
            return Item::Element;
        }
        Fail("a tag is not well-formed", pos_);
    }
}

void XmlPullReader::TakeText(Item item, std::string* text) {
    const std::string_view raw = View(itemText_);
    if (text != nullptr) {
        if (item == Item::Text && itemPlainText_) {
            text->append(raw);
        } else if (item == Item::Text) {
            Decode(*text, raw, false);
        } else {
            DecodeCData(*text, raw);
        }
    } else if (rules_ == Rules::Plain && !OnlySpace(raw)) {
        // Only white space may stand between the elements; a reference may
        // stand for some.
        if (item == Item::CData || raw.find('&') == std::string_view::npos) Leave();
        scratch_.clear();
        Decode(scratch_, raw, false);
        if (!OnlySpace(scratch_)) Leave();
    }
}

bool XmlPullReader::NextChildElement(std::string* text) {
    if (!started_) Start();
    if (pendingElement_) Skip();
    if (enteredEmpty_) {
        enteredEmpty_ = false;
        return false;
    }
    if (ended_) return false;
    for (;;) {
        // White space between the elements, passed over as NextItem's text
        // would be, is passed over here at once.
        if (text == nullptr) SkipSpace();
        const Item item = NextItem();
        switch (item) {
            case Item::Element:
                // A plain document has one element at the top.
                if (rules_ == Rules::Plain && open_.empty() && sawElement_) Leave();
                pendingElement_ = true;
                sawElement_ = true;
                return true;
            case Item::Text:
            case Item::CData:
                if (!open_.empty()) {
                    TakeText(item, text);
                } else if (rules_ == Rules::Plain && (item == Item::CData || !OnlySpace(View(itemText_)))) {
                    Leave();  // text outside the elements
                }
                break;
            case Item::EndTag:
                if (open_.empty()) Fail("an end tag has no start tag", elementStart_);
                if (!SameName(Name(), Kept(open_.back()))) Fail("an end tag does not match its start tag", elementStart_);
                Release(open_.back());
                open_.pop_back();
                return false;
            case Item::End:
                if (!open_.empty()) Fail("the text ends inside an element", pos_);
                if (!sawElement_) Fail("there is no element", pos_);
                ended_ = true;
                return false;
        }
    }
}

bool XmlPullReader::TakePlainLeafText(std::string& text) {
    if (!pendingElement_) return false;
    if (selfClosing_) {
        pendingElement_ = false;
        return true;
    }
    const char* const bytes = text_.data();
    const std::size_t size = text_.size();
    const std::size_t end = TextStop(bytes, pos_, size);
    // "</" NAME ">" right after the text.
    const std::size_t after = end + 2 + name_.size + 1;
    if (after > size || bytes[end] != '<' || bytes[end + 1] != '/' || bytes[after - 1] != '>' ||
        !SameName(std::string_view(bytes + end + 2, name_.size), Name())) {
        return false;
    }
    text.append(bytes + pos_, end - pos_);
    pos_ = after;
    pendingElement_ = false;
    return true;
}

void XmlPullReader::Read(XmlLightTree& tree) {
    pendingElement_ = false;
    tree.clear();
    Walk(&tree, true);
}

std::int32_t XmlPullReader::ReadAppending(XmlLightTree& tree) {
    pendingElement_ = false;
    if (tree.chars.empty()) tree.chars.assign(1, '\0');
    const auto index = static_cast<std::int32_t>(tree.nodes.size());
    Walk(&tree, true);
    return index;
}

void XmlPullReader::ReadElementOnly(XmlLightTree& tree) {
    pendingElement_ = false;
    tree.clear();
    Walk(&tree, false);
}

void XmlPullReader::Skip() {
    pendingElement_ = false;
    Walk(nullptr, false);
}

void XmlPullReader::Seek(std::size_t offset) {
    if (streamed_) throw InvalidArgumentException("A stream cannot be read again");
    started_ = true;
    pos_ = offset;
    open_.clear();
    enteredEmpty_ = false;
    ended_ = false;
    ++walkDepth_;  // the element is read as it stood, inside its parent
    const Item item = NextItem();
    --walkDepth_;
    if (item != Item::Element) Fail("no element at the offset", offset);
    pendingElement_ = true;
}

void XmlPullReader::ResumeInside(std::size_t offset, std::string_view name) {
    if (streamed_) throw InvalidArgumentException("A stream cannot be read again");
    started_ = true;
    sawElement_ = true;
    pos_ = std::min(offset, text_.size());
    open_.clear();
    keptNames_.assign(name);
    open_.push_back({0, static_cast<std::uint32_t>(name.size()), true});
    pendingElement_ = false;
    enteredEmpty_ = false;
    ended_ = false;
}

void XmlPullReader::ResumeAfter(std::size_t offset) {
    if (streamed_) throw InvalidArgumentException("A stream cannot be read again");
    pendingElement_ = false;
    if (enteredEmpty_) {
        enteredEmpty_ = false;
    } else if (!open_.empty()) {
        Release(open_.back());
        open_.pop_back();
    }
    pos_ = std::min(offset, text_.size());
}

void XmlPullReader::Decode(std::string& out, std::string_view raw, bool attribute) const {
    std::size_t i = 0;
    while (i < raw.size()) {
        // Copy the plain run at once.
        std::size_t run = i;
        while (run < raw.size()) {
            const char c = raw[run];
            if (c == '&' || c == '\r' || (attribute && (c == '\n' || c == '\t'))) break;
            ++run;
        }
        out.append(raw.data() + i, run - i);
        i = run;
        if (i >= raw.size()) break;
        const char c = raw[i];
        if (c == '&') {
            const std::size_t taken = DecodeReference(raw, i, out, rules_);
            if (taken == 0) {
                out.push_back('&');
                ++i;
            } else {
                i += taken;
            }
        } else if (c == '\r') {
            out.push_back(attribute ? ' ' : '\n');
            i += (i + 1 < raw.size() && raw[i + 1] == '\n') ? 2 : 1;
        } else {
            out.push_back(' ');  // tab or LF in an attribute value
            ++i;
        }
    }
}

void XmlPullReader::DecodeCData(std::string& out, std::string_view raw) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        } else {
            out.push_back(raw[i]);
        }
    }
}

std::uint32_t XmlPullReader::AppendRaw(XmlLightTree& tree, std::string_view raw) {
    const auto offset = static_cast<std::uint32_t>(tree.chars.size());
    tree.chars.append(raw);
    tree.chars.push_back('\0');
    return offset;
}

std::uint32_t XmlPullReader::AppendText(XmlLightTree& tree, std::string_view raw, bool attribute) const {
    const auto offset = static_cast<std::uint32_t>(tree.chars.size());
    Decode(tree.chars, raw, attribute);
    tree.chars.push_back('\0');
    return offset;
}

std::uint32_t XmlPullReader::AppendCData(XmlLightTree& tree, std::string_view raw) {
    const auto offset = static_cast<std::uint32_t>(tree.chars.size());
    DecodeCData(tree.chars, raw);
    tree.chars.push_back('\0');
    return offset;
}

void XmlPullReader::Walk(XmlLightTree* root, bool whole) {
    XmlLightTree* tree = root;
    std::vector<WalkOpen>& stack = walkStack_;
    stack.clear();
    auto addNode = [&](pugi::xml_node_type type, std::uint32_t name, std::uint32_t value) -> std::int32_t {
        const auto index = static_cast<std::int32_t>(tree->nodes.size());
        XmlLightTree::Node node;
        node.type = type;
        node.name = name;
        node.value = value;
        tree->nodes.push_back(node);
        if (!stack.empty()) {
            WalkOpen& parent = stack.back();
            if (parent.lastChild < 0) {
                tree->nodes[static_cast<std::size_t>(parent.node)].firstChild = index;
            } else {
                tree->nodes[static_cast<std::size_t>(parent.lastChild)].nextSibling = index;
            }
            parent.lastChild = index;
        }
        return index;
    };
    auto addElement = [&]() -> std::int32_t {
        if (tree == nullptr) return -1;
        const std::int32_t index = addNode(pugi::node_element, AppendRaw(*tree, Name()), 0);
        XmlLightTree::Node& node = tree->nodes[static_cast<std::size_t>(index)];
        node.firstAttribute = static_cast<std::uint32_t>(tree->attributes.size());
        node.attributeCount = static_cast<std::uint32_t>(attributeNames_.size());
        for (std::size_t k = 0; k < attributeNames_.size(); ++k) {
            const std::uint32_t name = AppendRaw(*tree, View(attributeNames_[k]));
            tree->attributes.push_back({name, AppendText(*tree, View(attributeValues_[k]), true)});
        }
        return index;
    };

    stack.push_back({Keep(name_), addElement(), -1});
    if (selfClosing_) {
        Release(stack.back().name);
        return;
    }
    if (!whole) tree = nullptr;  // the rest is only checked
    ++walkDepth_;
    for (;;) {
        switch (NextItem()) {
            case Item::Element: {
                const std::int32_t index = addElement();
                if (!selfClosing_) stack.push_back({Keep(name_), index, -1});
                break;
            }
            case Item::Text:
                if (tree != nullptr && !OnlySpace(View(itemText_))) {
                    const std::string_view raw = View(itemText_);
                    addNode(pugi::node_pcdata, 0, itemPlainText_ ? AppendRaw(*tree, raw) : AppendText(*tree, raw, false));
                }
                break;
            case Item::CData:
                if (tree != nullptr) addNode(pugi::node_cdata, 0, AppendCData(*tree, View(itemText_)));
                break;
            case Item::EndTag:
                if (Name() != Kept(stack.back().name)) Fail("an end tag does not match its start tag", elementStart_);
                Release(stack.back().name);
                stack.pop_back();
                if (stack.empty()) {
                    --walkDepth_;
                    return;
                }
                break;
            case Item::End:
                Fail("the text ends inside an element", pos_);
        }
    }
}

}  // namespace fw
