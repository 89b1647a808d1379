#pragma once
// The XML pull reader: reads a text, or a stream of bytes, in one pass
// without building a document. The caller walks the document element by
// element (NextChildElement, Enter), takes an element's text as it goes, or
// has one element's subtree read into a light tree (Read, XmlLightTree.h),
// which in a text it can read again later from the element's offset (Seek).
//
// It reads as pugixml reads a UTF-8 document with its default options, so
// that a text reads the same through either road: a UTF-8 byte order mark is
// skipped; comments and processing instructions (the declaration too) are
// skipped; a document type declaration at the top level is skipped (its
// markup declarations, quoted texts and ignored sections checked as pugixml
// checks them); text outside the elements is ignored; text that is only
// white space (space, tab, CR, LF) makes no node of a light tree; character
// data is decoded (the five named entities and numeric character references,
// each number written as pugixml writes it, see Utf8.h; anything else that
// starts with "&" stays as it stands), CR LF and a lone CR become LF; CDATA
// sections keep their text (with the same line-end rule); attribute values
// get the same decoding with tab, CR and LF turned into spaces (CR LF into
// one). A name starts with a letter, "_", ":" or a byte above 0x7F and goes
// on with those, digits, "-" and "."; attributes need white space between
// them; an end tag must name the open element.
//
// Its rules say what happens to the rest:
// - Rules::Document (a text): a text that breaks these rules, has no element
//   or ends inside one raises fw::InvalidArgumentException "The XML text is
//   not well-formed: WHAT at byte OFFSET". With `endAtNul` the text ends at
//   its first NUL byte (as pugixml's does); without it the whole text is
//   read, a NUL byte as any other (for a caller that looks for NUL bytes
//   itself as it reads, while the bytes are at hand).
// - Rules::Plain (a text or a stream): only the plain form of a document is
//   read, one root element with white space, comments and processing
//   instructions around it and one simple document type declaration (quoted
//   texts, no internal subset) before it. Everything else throws
//   XmlPullUnsupported, which means "read this text with the full parser": a
//   text that is not well-formed, but also well-formed forms left to it (an
//   XML declaration naming another encoding than UTF-8 or one inside an
//   element, a NUL byte, text, CDATA or a second element outside the root,
//   any other document type declaration, a numeric reference to U+0000 or to
//   a number beyond U+10FFFF, element and attribute names with bytes above
//   0x7F, names longer than 256 bytes). So whatever it reads, pugixml reads
//   the same way; it never explains an error.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/XmlLightTree.h"

namespace fw {

// Thrown by XmlPullReader under Rules::Plain (and by readers built on it) for
// a text it leaves to the full parser.
struct XmlPullUnsupported {};

class XmlPullReader {
public:
    // Fills `into` with up to `capacity` more bytes; 0 at the end.
    using Source = std::function<std::size_t(char* into, std::size_t capacity)>;

    enum class Rules { Document, Plain };

    // A text; `endAtNul` counts under Rules::Document only.
    XmlPullReader(std::string_view text, Rules rules, bool endAtNul = true);
    // A stream, read under Rules::Plain a piece at a time.
    explicit XmlPullReader(Source source);

    // White space as XML counts it: space, tab, CR, LF.
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    // Whether two names (or other short texts) are the same bytes, compared
    // in line: a reader compares one or two per element.
    static bool SameName(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] != b[i]) return false;
        }
        return true;
    }

    // Moves to the next child element of the element last entered (or of the
    // document) and returns true with its name, offset and form; false once
    // the element's end tag (or the document's end) has been passed. The
    // character data (decoded, CDATA sections included) met on the way is
    // appended to `text` when given; without it, it is passed over (and,
    // under Rules::Plain, must be white space).
    bool NextChildElement(std::string* text = nullptr);
    // Reads the text of the current element when it is a leaf written
    // plainly (character data with nothing to decode, then its end tag
    // without white space, all among the bytes at hand; or an empty-element
    // tag): appends the text to `text`, moves past the element and returns
    // true, as Enter and NextChildElement(text) would. Otherwise returns
    // false and changes nothing: the caller reads the element that way.
    bool TakePlainLeafText(std::string& text);
    // The current element's name, until the reader moves on.
    std::string_view Name() const { return View(name_); }
    // The current element is an empty-element tag ("<true/>").
    bool Empty() const { return selfClosing_; }
    // The offset of the current element's start tag, for Seek.
    std::size_t ElementOffset() const { return base_ + elementStart_; }
    // Goes into the current element: NextChildElement then walks its children.
    void Enter() {
        pendingElement_ = false;
        if (selfClosing_) {
            enteredEmpty_ = true;
        } else {
            open_.push_back(Keep(name_));
        }
    }
    // Reads the current element's whole subtree into `tree` (cleared first)
    // and moves past it.
    void Read(XmlLightTree& tree);
    // Reads the current element's whole subtree into `tree` after the
    // subtrees it holds already and moves past it; gives the index of the
    // element's node (XmlLightNode(&tree, index)).
    std::int32_t ReadAppending(XmlLightTree& tree);
    // Reads only the current element itself (its name and attributes) into
    // `tree` and moves past its subtree, checking it.
    void ReadElementOnly(XmlLightTree& tree);
    // Moves past the current element's subtree, checking it.
    void Skip();
    // In a text: makes the element whose start tag is at `offset` (an offset
    // that ElementOffset gave for this text) the current one, with no element
    // entered: Read then reads it again.
    void Seek(std::size_t offset);
    // In a text: goes on at `offset` as inside an element named `name` that
    // was entered before it, whose start tag and earlier content are not
    // looked at: NextChildElement walks the element's children from there on
    // and returns false after its end tag. For a reader of a stretch of one
    // element's children, which another reader (ResumeAfter) goes on from.
    void ResumeInside(std::size_t offset, std::string_view name);
    // In a text: the rest of the element last entered, its end tag included,
    // was read by another reader up to `offset`: goes on there, with that
    // element left.
    void ResumeAfter(std::size_t offset);
    // The offset of the next byte to be read.
    std::size_t Offset() const { return base_ + pos_; }

private:
    // A stretch of the bytes at hand.
    struct Span {
        std::size_t at = 0;
        std::size_t size = 0;
    };
    // The name of an open element: where it stands, until the bytes before
    // the current item of a stream are let go of; from then on a copy in
    // keptNames_.
    struct KeptName {
        std::size_t at = 0;
        std::uint32_t size = 0;
        bool copied = false;
    };
    // An open element of the subtree Walk reads: its name, its node and its
    // last child so far.
    struct WalkOpen {
        KeptName name;
        std::int32_t node;
        std::int32_t lastChild;
    };
    enum class Item { Element, EndTag, Text, CData, End };

    void Start();
    // Reads another piece of a stream into the bytes at hand; false at its end.
    bool More();
    // Whether at least `size` bytes are at hand (reading more of a stream).
    bool Has(std::size_t size) { return text_.size() >= size || HasMore(size); }
    bool HasMore(std::size_t size);
    bool LooksAt(std::string_view literal, std::size_t at) {
        return Has(at + literal.size()) && text_.compare(at, literal.size(), literal) == 0;
    }
    std::size_t Find(char c, std::size_t from);
    std::size_t Find(std::string_view literal, std::size_t from);
    // (Spans always lie within the bytes at hand.)
    std::string_view View(Span span) const { return {text_.data() + span.at, span.size}; }
    static KeptName Keep(Span name) { return {name.at, static_cast<std::uint32_t>(name.size), false}; }
    std::string_view Kept(KeptName name) const {
        return {(name.copied ? keptNames_.data() : text_.data()) + name.at, name.size};
    }
    void Release(KeptName name) {
        if (name.copied) keptNames_.resize(name.at);
    }
    // Copies the open elements' names out of the bytes at hand, which are let go of.
    void CopyOut(KeptName& name);

    Item NextItem();
    void ParseStartTag();
    void ParseEndTag();
    void SkipProcessingInstruction();
    void SkipPast(std::string_view terminator, const char* what);
    void SkipDoctype();
    void SkipPlainDoctype();
    void SkipIgnoredSection(std::size_t declarationStart);
    Span ParseName(const char* what);
    template <bool kPlain>
    Span ParseNameOf(const char* what);
    void SkipSpace() {
        while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
        if (pos_ == text_.size()) SkipSpaceMore();
    }
    void SkipSpaceMore();
    // Skips the markup at pos_ that starts with "<" and `c` ('?' or '!'),
    // or reads a CDATA section (true).
    bool SkipMarkup(char c);
    bool AtDocumentLevel() const { return open_.empty() && walkDepth_ == 0; }
    // A text that breaks the rules above, at `at`.
    [[noreturn]] void Fail(const char* what, std::size_t at) const;
    // A form that Rules::Plain leaves to the full parser.
    [[noreturn]] static void Leave() { throw XmlPullUnsupported{}; }
    // Character data met by NextChildElement inside an element.
    void TakeText(Item item, std::string* text);
    // Appends the decoded text to `out`.
    void Decode(std::string& out, std::string_view raw, bool attribute) const;
    static void DecodeCData(std::string& out, std::string_view raw);
    // Appends the decoded text to tree.chars (NUL-terminated); returns its offset.
    std::uint32_t AppendText(XmlLightTree& tree, std::string_view raw, bool attribute) const;
    static std::uint32_t AppendRaw(XmlLightTree& tree, std::string_view raw);
    static std::uint32_t AppendCData(XmlLightTree& tree, std::string_view raw);
    // Moves past the current element's subtree; with a tree, builds the
    // element (and its subtree too when `whole`).
    void Walk(XmlLightTree* tree, bool whole);

    Rules rules_;
    bool streamed_ = false;
    // The bytes at hand: the whole text, or the part of a stream read and
    // not yet passed (in buffer_); base_ is the input's offset of their first.
    std::string_view text_;
    Source source_;
    std::unique_ptr<char[]> buffer_;
    std::size_t bufferCapacity_ = 0;
    std::size_t base_ = 0;
    std::size_t pos_ = 0;
    bool started_ = false;
    bool refused_ = false;  // a text that Rules::Plain leaves whole
    // The current item.
    Span name_;
    Span itemText_;
    bool itemPlainText_ = false;   // character data with nothing to decode
    std::size_t elementStart_ = 0;
    bool selfClosing_ = false;
    bool pendingElement_ = false;  // NextChildElement found an element not yet entered, read or skipped
    std::vector<Span> attributeNames_;
    std::vector<Span> attributeValues_;
    std::vector<KeptName> open_;   // names of the entered elements
    std::string keptNames_;
    bool enteredEmpty_ = false;    // Enter() went into an empty-element tag
    std::size_t walkDepth_ = 0;    // elements open inside Walk (a document type declaration only outside)
    std::vector<WalkOpen> walkStack_;  // kept between walks
    std::string scratch_;          // character data checked for white space
    bool sawElement_ = false;
    bool ended_ = false;
};

}  // namespace fw
