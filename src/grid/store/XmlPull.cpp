/*
 * Reads XML text piece by piece and hands over elements as it meets them, so a long text need not
 * become one tree. NextItem cuts the text at pos_ into tags, text and CDATA and passes over
 * comments, processing instructions and a document type. Names and raw values are views into the
 * caller's text, which must stay alive meanwhile. NextChildElement stops at an element; the caller
 * then descends with Enter, copies it with Read or ReadElementOnly, or drops it with Skip. Those
 * last three share Walk, which keeps its own stack of open elements, while open_ holds the entered
 * ones. Malformed text throws through Fail.
 */
#include "grid/store/XmlPull.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/core/Errors.h"
#include "platform/core/Utf8.h"

namespace ZarvoDataView::Internal {

namespace {

// XML white space is exactly these four bytes; std::isspace would also take vertical tab and form
// feed and would depend on the locale.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The classes of the bytes in a name, looked up by byte: 1 may start a name,
// 2 may follow the first byte.
constexpr std::array<std::uint8_t, 256> kNameBytes = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned u = 0; u < 256; ++u) {
        // Bytes from 0x80 up are the parts of multi-byte UTF-8 characters, so a non-ASCII name
        // passes without being decoded.
        const bool start = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == ':' || u >= 0x80;
        const bool next = start || (u >= '0' && u <= '9') || u == '-' || u == '.';
        // For example 'A' gets 3 (may start and follow), '5' and '-' get 2 (may only follow), and
        // a space gets 0.
        table[u] = static_cast<std::uint8_t>((start ? 1 : 0) | (next ? 2 : 0));
    }
    return table;
}();

// The cast matters: where char is signed, a byte of 0x80 or more would be a negative index.
bool IsNameStart(char c) { return (kNameBytes[static_cast<unsigned char>(c)] & 1) != 0; }

bool IsNameChar(char c) { return (kNameBytes[static_cast<unsigned char>(c)] & 2) != 0; }

// True for an empty text as well. Walk passes the raw text, so a space written as a reference does
// not count as space.
bool OnlySpace(std::string_view text) {
    for (char c : text) {
        if (!IsSpace(c)) return false;
    }
    return true;
}

// Decodes the reference at raw[i] (raw[i] == '&') into out; returns the
// length taken, 0 when it is not a reference (the "&" then stands as it is).
std::size_t DecodeReference(std::string_view raw, std::size_t i, std::string& out) {
    const std::string_view rest = raw.substr(i + 1);
    static constexpr struct {
        // The names include the semicolon, so "&lt" without one matches nothing here and stays as
        // written.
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
    // k is the index of the first digit in rest: 1 for "#65;", 2 for "#x41;". Only a small x marks
    // hexadecimal.
    std::size_t k = hex ? 2 : 1;
    std::uint32_t ch = 0;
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
    }
    // At least one digit and a closing semicolon are required. The character is appended only
    // after this test, so a rejected reference leaves out untouched.
    if (k == firstDigit || k >= rest.size() || rest[k] != ';') return 0;
    fw::AppendUtf8(out, ch, fw::Utf8Unencodable::AsPugixml);
    // Counts the '&', the k bytes before the semicolon, and the semicolon: "&#x41;" stops at k = 4
    // and takes 6 bytes.
    return 1 + k + 1;
}

}  // namespace

XmlPullParser::XmlPullParser(std::string_view text, bool endAtNul) : text_(text) {
    if (endAtNul) {
        if (const std::size_t nul = text_.find('\0'); nul != std::string_view::npos) text_ = text_.substr(0, nul);
    }
    // A UTF-8 byte order mark is stepped over, not cut off, so byte offsets in errors and in Seek
    // still count from the start of the text.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
}

// Throws on every call; the callers rely on this and go on as if the tested condition held.
void XmlPullParser::Fail(const char* what, std::size_t at) const {
    throw fw::InvalidArgumentException(std::string("The XML text is not well-formed: ") + what + " at byte " +
                                       std::to_string(at));
}

void XmlPullParser::SkipSpace() {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
}

// Leaves pos_ on the first byte after the name. What is only the message for a missing or bad
// first byte.
std::string_view XmlPullParser::ParseName(const char* what) {
    const std::size_t start = pos_;
    if (pos_ >= text_.size() || !IsNameStart(text_[pos_])) Fail(what, pos_);
    const char* const text = text_.data();
    const std::size_t size = text_.size();
    std::size_t end = pos_ + 1;
    while (end < size && IsNameChar(text[end])) ++end;
    pos_ = end;
    return text_.substr(start, end - start);
}

// Searches from pos_, so the caller must first step over the opening mark. Otherwise "<!-->" would
// pass as a complete comment, its own dashes serving as the end.
void XmlPullParser::SkipPast(std::string_view terminator, const char* what) {
    const std::size_t found = text_.find(terminator, pos_);
    if (found == std::string_view::npos) Fail(what, pos_);
    pos_ = found + terminator.size();
}

void XmlPullParser::SkipDoctype() {
    // The grammar pugixml accepts: inside the declaration, "<!" opens a
    // nested markup declaration (closed by a ">"), "<![" an ignored section
    // (closed by "]]>", nested ones counted); a quoted text, a comment and a
    // processing instruction are skipped whole; any other "<" is an error.
    const std::size_t start = pos_;
    // The word DOCTYPE and the name after it need no handling of their own; the last branch below
    // passes over them byte by byte.
    pos_ += 2;  // "<!"
    // Counts the nested declarations still open, not the outer one. In "<!DOCTYPE a [<!ELEMENT a
    // ANY>]>" the first '>' takes depth from 1 to 0 and the second one returns.
    std::size_t depth = 0;
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        // The test for '-' leaves "<!--" to the comment branch, where a '>' inside the comment
        // cannot close a declaration.
        if (text_.compare(pos_, 2, "<!") == 0 && (pos_ + 2 >= text_.size() || text_[pos_ + 2] != '-')) {
            if (pos_ + 2 < text_.size() && text_[pos_ + 2] == '[') {
                SkipIgnoredSection(start);
            } else {
                pos_ += 2;
                ++depth;
            }
        } else if (c == '"' || c == '\'') {
            // A '>' or '<' inside quotes must not count as markup. Without a closing quote the
            // loop ends and the whole declaration is reported as having no end.
            const std::size_t close = text_.find(c, pos_ + 1);
            if (close == std::string_view::npos) break;
            pos_ = close + 1;
        } else if (text_.compare(pos_, 4, "<!--") == 0) {
            pos_ += 4;
            SkipPast("-->", "a comment has no end");
        } else if (text_.compare(pos_, 2, "<?") == 0) {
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

// Starts on "<![" and ends just past the matching "]]>". Quotes and comments mean nothing in here;
// only the two section marks are looked for. The parameter serves the error offset alone.
void XmlPullParser::SkipIgnoredSection(std::size_t declarationStart) {
    pos_ += 3;  // "<!["
    std::size_t depth = 0;
    while (pos_ < text_.size()) {
        if (text_.compare(pos_, 3, "<![") == 0) {
            pos_ += 3;
            ++depth;
        } else if (text_.compare(pos_, 3, "]]>") == 0) {
            pos_ += 3;
            if (depth == 0) return;
            --depth;
        } else {
            ++pos_;
        }
    }
    Fail("a document type declaration has no end", declarationStart);
}

// Fills name_, the attribute lists and selfClosing_, which the next start tag overwrites, so a
// caller must use them before it asks for another item. It does not touch open_; keeping track of
// nesting is left to the callers.
void XmlPullParser::ParseStartTag() {
    elementStart_ = pos_;
    ++pos_;  // '<'
    name_ = ParseName("an element name is not well-formed");
    attributeNames_.clear();
    attributeValues_.clear();
    for (;;) {
        SkipSpace();
        if (pos_ >= text_.size()) Fail("a start tag has no end", elementStart_);
        const char c = text_[pos_];
        if (c == '>') {
            ++pos_;
            selfClosing_ = false;
            return;
        }
        if (c == '/') {
            if (pos_ + 1 >= text_.size() || text_[pos_ + 1] != '>') Fail("a start tag is not well-formed", pos_);
            pos_ += 2;
            selfClosing_ = true;
            return;
        }
        // An attribute, after white space.
        if (!IsSpace(text_[pos_ - 1])) Fail("an attribute is not well-formed", pos_);
        attributeNames_.push_back(ParseName("an attribute is not well-formed"));
        SkipSpace();
        if (pos_ >= text_.size() || text_[pos_] != '=') Fail("an attribute is not well-formed", pos_);
        ++pos_;
        SkipSpace();
        if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\'')) {
            Fail("an attribute is not well-formed", pos_);
        }
        // Only the same kind of quote closes the value, so "it's" in double quotes is one value.
        // The value is kept raw here; AppendText decodes it if the element is copied to a tree.
        const std::size_t close = text_.find(text_[pos_], pos_ + 1);
        if (close == std::string_view::npos) Fail("an attribute value has no end", pos_);
        attributeValues_.push_back(text_.substr(pos_ + 1, close - pos_ - 1));
        pos_ = close + 1;
        // Refuses attributes that touch, as in a="1"b="2". When the text stops right after the
        // quote, the top of the loop reports the unfinished tag.
        if (pos_ < text_.size() && !IsSpace(text_[pos_]) && text_[pos_] != '/' && text_[pos_] != '>') {
            Fail("an attribute is not well-formed", pos_);
        }
    }
}

void XmlPullParser::ParseEndTag() {
    const std::size_t start = pos_;
    pos_ += 2;  // "</"
    name_ = ParseName("an end tag is not well-formed");
    SkipSpace();
    if (pos_ >= text_.size() || text_[pos_] != '>') Fail("an end tag is not well-formed", start);
    ++pos_;
    // Now points at the end tag, so that a mismatch found by the caller is reported there. name_
    // holds the end tag's name, no longer that of the last start tag.
    elementStart_ = start;
}

// Returns the next item and leaves pos_ just past it. End tags are not matched here:
// NextChildElement checks them against open_, Walk against its own stack.
XmlPullParser::Item XmlPullParser::NextItem() {
    for (;;) {
        if (pos_ >= text_.size()) return Item::End;
        if (text_[pos_] != '<') {
            // find gives npos when no '<' follows; the minimum turns that into the end of the
            // text, so the last run is returned whole.
            const std::size_t end = std::min(text_.find('<', pos_), text_.size());
            itemText_ = text_.substr(pos_, end - pos_);
            pos_ = end;
            return Item::Text;
        }
        if (pos_ + 1 >= text_.size()) Fail("a tag is cut off", pos_);
        const char c = text_[pos_ + 1];
        if (c == '/') {
            ParseEndTag();
            return Item::EndTag;
        }
        if (c == '?') {
            const std::size_t start = pos_;
            pos_ += 2;
            // Only checks that a target name is there and drops it. The XML declaration comes this
            // way too, so an encoding it states has no effect.
            ParseName("a processing instruction is not well-formed");
            pos_ = start + 2;
            SkipPast("?>", "a processing instruction has no end");
            continue;
        }
        if (c == '!') {
            if (text_.compare(pos_, 4, "<!--") == 0) {
                pos_ += 4;
                SkipPast("-->", "a comment has no end");
                continue;
            }
            if (text_.compare(pos_, 9, "<![CDATA[") == 0) {
                const std::size_t start = pos_ + 9;
                const std::size_t close = text_.find("]]>", start);
                if (close == std::string_view::npos) Fail("a CDATA section has no end", pos_);
                itemText_ = text_.substr(start, close - start);
                pos_ = close + 3;
                return Item::CData;
            }
            // Both tests are needed: open_ knows only the entered elements, and while Walk reads
            // the outermost element open_ is empty but walkDepth_ is not.
            if (text_.compare(pos_, 9, "<!DOCTYPE") == 0 && open_.empty() && walkDepth_ == 0) {
                SkipDoctype();
                continue;
            }
            Fail("unknown markup", pos_);
        }
        if (IsNameStart(c)) {
            ParseStartTag();
            return Item::Element;
        }
        Fail("a tag is not well-formed", pos_);
    }
}

bool XmlPullParser::NextChildElement() {
    // An element the caller neither entered nor read is passed over here, so that the next one
    // found is its sibling and not its child.
    if (pendingElement_) Skip();
    // An entered self-closing element has no end tag in the text, so its end is reported from this
    // flag. The following call goes on with the parent's children.
    if (enteredEmpty_) {
        enteredEmpty_ = false;
        return false;
    }
    if (ended_) return false;
    for (;;) {
        switch (NextItem()) {
            case Item::Element:
                pendingElement_ = true;
                sawElement_ = true;
                return true;
            case Item::Text:
            case Item::CData:
                break;  // text between the elements the reader walks is not read
            case Item::EndTag:
                if (open_.empty()) Fail("an end tag has no start tag", elementStart_);
                if (name_ != open_.back()) Fail("an end tag does not match its start tag", elementStart_);
                open_.pop_back();
                return false;
            case Item::End:
                if (!open_.empty()) Fail("the text ends inside an element", pos_);
                if (!sawElement_) Fail("there is no element", pos_);
                // Later calls keep returning false instead of running the checks at the end of the
                // text again.
                ended_ = true;
                return false;
        }
    }
}

// Call it right after NextChildElement returned true, while name_ and selfClosing_ still describe
// that element.
void XmlPullParser::Enter() {
    pendingElement_ = false;
    if (selfClosing_) {
        enteredEmpty_ = true;
    } else {
        open_.push_back(name_);
    }
}

void XmlPullParser::Read(XmlLightTree& tree) {
    pendingElement_ = false;
    tree.clear();
    Walk(&tree, true);
}

// Keeps the element and its attributes but none of its content, which is still read to the end tag
// and checked.
void XmlPullParser::ReadElementOnly(XmlLightTree& tree) {
    pendingElement_ = false;
    tree.clear();
    Walk(&tree, false);
}

void XmlPullParser::Skip() {
    pendingElement_ = false;
    Walk(nullptr, false);
}

// The offset should be that of an element's '<'; text, an end tag or the end of the input there
// throws. The ancestors are forgotten, so once the element is dealt with, walking on to its
// parent's end tag fails as having no start tag.
void XmlPullParser::Seek(std::size_t offset) {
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

// Returns an offset, not a pointer, because chars may move as it grows. The zero byte ends the
// string; a name cannot contain one itself.
std::uint32_t XmlPullParser::AppendRaw(XmlLightTree& tree, std::string_view raw) {
    const auto offset = static_cast<std::uint32_t>(tree.chars.size());
    tree.chars.append(raw);
    tree.chars.push_back('\0');
    return offset;
}

std::uint32_t XmlPullParser::AppendText(XmlLightTree& tree, std::string_view raw, bool attribute) {
    const auto offset = static_cast<std::uint32_t>(tree.chars.size());
    std::string& out = tree.chars;
    std::size_t i = 0;
    while (i < raw.size()) {
        // Copy the plain run at once.
        std::size_t run = i;
        while (run < raw.size()) {
            const char c = raw[run];
            // Attribute values stop at more bytes than text does, since tabs and line feeds become
            // spaces there but stay as they are in text.
            if (c == '&' || c == '\r' || (attribute && (c == '\n' || c == '\t'))) break;
            ++run;
        }
        out.append(raw.data() + i, run - i);
        i = run;
        if (i >= raw.size()) break;
        const char c = raw[i];
        if (c == '&') {
            // Decoded characters are not looked at again: "&amp;lt;" gives "&lt;", and "&#10;" in
            // an attribute stays a line feed.
            const std::size_t taken = DecodeReference(raw, i, out);
            if (taken == 0) {
                out.push_back('&');
                ++i;
            } else {
                i += taken;
            }
        } else if (c == '\r') {
            out.push_back(attribute ? ' ' : '\n');
            // CR LF counts as one line end, so it gives a single line feed in text, or a single
            // space in an attribute.
            i += (i + 1 < raw.size() && raw[i + 1] == '\n') ? 2 : 1;
        } else {
            out.push_back(' ');  // tab or LF in an attribute value
            ++i;
        }
    }
    out.push_back('\0');
    return offset;
}

// Only line ends change in CDATA; "&amp;" stays those five characters.
std::uint32_t XmlPullParser::AppendCData(XmlLightTree& tree, std::string_view raw) {
    const auto offset = static_cast<std::uint32_t>(tree.chars.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r') {
            tree.chars.push_back('\n');
            if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        } else {
            tree.chars.push_back(raw[i]);
        }
    }
    tree.chars.push_back('\0');
    return offset;
}

// Expects the start tag just parsed and reads through its end tag. Nesting is kept on a stack of
// its own and not by recursion, so deep nesting does not use up the call stack. With a null root
// it only checks.
void XmlPullParser::Walk(XmlLightTree* root, bool whole) {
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
            // Links the node to its parent by index, as the node array moves when it grows. A
            // first child goes into the parent's firstChild; a later one goes into nextSibling of
            // the child before it.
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
        const std::int32_t index = addNode(pugi::node_element, AppendRaw(*tree, name_), 0);
        // The reference stays valid because only chars and attributes grow below; adding a node
        // while it is in use could leave it dangling.
        XmlLightTree::Node& node = tree->nodes[static_cast<std::size_t>(index)];
        node.firstAttribute = static_cast<std::uint32_t>(tree->attributes.size());
        node.attributeCount = static_cast<std::uint32_t>(attributeNames_.size());
        for (std::size_t k = 0; k < attributeNames_.size(); ++k) {
            const std::uint32_t name = AppendRaw(*tree, attributeNames_[k]);
            tree->attributes.push_back({name, AppendText(*tree, attributeValues_[k], true)});
        }
        return index;
    };

    stack.push_back({name_, addElement(), -1});
    if (selfClosing_) return;
    // From here on addElement returns -1 and addNode is not called, so those indexes are never
    // looked up.
    if (!whole) tree = nullptr;  // the rest is only checked
    ++walkDepth_;
    for (;;) {
        switch (NextItem()) {
            case Item::Element: {
                const std::int32_t index = addElement();
                // A self-closing child is not pushed: no end tag would take it off, and the
                // elements after it would become its children.
                if (!selfClosing_) stack.push_back({name_, index, -1});
                break;
            }
            case Item::Text:
                // Drops the indentation between tags. Text around a comment arrives as two items,
                // so "a<!--c-->b" makes two text nodes.
                if (tree != nullptr && !OnlySpace(itemText_)) {
                    addNode(pugi::node_pcdata, 0, AppendText(*tree, itemText_, false));
                }
                break;
            case Item::CData:
                // Kept even when empty or blank, as a node apart from the text beside it.
                if (tree != nullptr) addNode(pugi::node_cdata, 0, AppendCData(*tree, itemText_));
                break;
            case Item::EndTag:
                if (name_ != stack.back().name) Fail("an end tag does not match its start tag", elementStart_);
                stack.pop_back();
                // The starting element itself has ended, and pos_ is just past its end tag, where
                // NextChildElement can go on.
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

}  // namespace ZarvoDataView::Internal
