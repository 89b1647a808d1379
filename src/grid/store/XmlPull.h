#pragma once
// A small pull parser for the store's XML form, read from text without
// building the whole document: the reader walks the document element by
// element and builds a light tree of one element's subtree at a time (a
// "Row", a "Columns"), which it can read again later from the element's
// offset in the text.
//
// The text is read as pugixml reads a UTF-8 document with its default
// options, so that a text reads the same through either road: the text ends
// at its first NUL byte; a UTF-8 byte order mark is skipped; comments,
// processing instructions (the declaration too) and a document type
// declaration (at the top level only, its markup
// declarations, quoted texts and ignored sections checked as pugixml checks
// them) are skipped; text outside the elements
// is ignored; text that is only white space (space, tab, CR, LF) makes no
// node; character data is decoded (the five named entities and numeric
// character references; anything else that starts with "&" stays as it
// stands), CR LF and a lone CR become LF; CDATA sections keep their text
// (with the same line-end rule); attribute values get the same decoding
// with tab, CR and LF turned into spaces (CR LF into one). A name starts
// with a letter, "_", ":" or a byte above 0x7F and goes on with those,
// digits, "-" and "."; attributes need white space between them; an end tag
// must name the open element. A text that breaks these rules, has no element
// or ends inside one raises fw::InvalidArgumentException naming the byte
// offset.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace ZarvoDataView::Internal {

// One element's subtree: node 0 is the element. Names and values are
// NUL-terminated texts in `chars` (offset 0 is the empty text).
struct XmlLightTree {
    struct Node {
        pugi::xml_node_type type = pugi::node_element;
        std::uint32_t name = 0;
        std::uint32_t value = 0;
        std::uint32_t firstAttribute = 0;
        std::uint32_t attributeCount = 0;
        std::int32_t firstChild = -1;
        std::int32_t nextSibling = -1;
    };
    struct Attribute {
        std::uint32_t name = 0;
        std::uint32_t value = 0;
    };
    std::vector<Node> nodes;
    std::vector<Attribute> attributes;
    std::string chars;

    void clear() {
        nodes.clear();
        attributes.clear();
        chars.assign(1, '\0');
    }
    const char* text(std::uint32_t offset) const { return chars.data() + offset; }
};

// An attribute of a light tree, with the face of pugi::xml_attribute that the
// store's reader uses.
class XmlLightAttribute {
public:
    XmlLightAttribute() = default;
    XmlLightAttribute(const XmlLightTree* tree, std::int32_t node, std::int32_t k) : tree_(tree), node_(node), k_(k) {}
    explicit operator bool() const { return tree_ != nullptr; }
    const char* name() const { return tree_ ? tree_->text(Get().name) : ""; }
    const char* value() const { return tree_ ? tree_->text(Get().value) : ""; }
    XmlLightAttribute next_attribute() const {
        if (!tree_ || static_cast<std::uint32_t>(k_ + 1) >= tree_->nodes[static_cast<std::size_t>(node_)].attributeCount) {
            return {};
        }
        return {tree_, node_, k_ + 1};
    }

private:
    const XmlLightTree::Attribute& Get() const {
        return tree_->attributes[tree_->nodes[static_cast<std::size_t>(node_)].firstAttribute + static_cast<std::uint32_t>(k_)];
    }
    const XmlLightTree* tree_ = nullptr;
    std::int32_t node_ = -1;
    std::int32_t k_ = 0;
};

// A node of a light tree, with the face of pugi::xml_node that the store's
// reader uses (a null node answers empty texts and null nodes).
class XmlLightNode {
public:
    XmlLightNode() = default;
    XmlLightNode(const XmlLightTree* tree, std::int32_t index) : tree_(index >= 0 ? tree : nullptr), index_(index) {}
    explicit operator bool() const { return tree_ != nullptr; }
    pugi::xml_node_type type() const { return tree_ ? Get().type : pugi::node_null; }
    const char* name() const { return tree_ ? tree_->text(Get().name) : ""; }
    const char* value() const { return tree_ ? tree_->text(Get().value) : ""; }
    XmlLightNode first_child() const { return tree_ ? XmlLightNode(tree_, Get().firstChild) : XmlLightNode(); }
    XmlLightNode next_sibling() const { return tree_ ? XmlLightNode(tree_, Get().nextSibling) : XmlLightNode(); }
    XmlLightNode next_sibling(const char* name) const {
        for (XmlLightNode n = next_sibling(); n; n = n.next_sibling()) {
            if (n.type() == pugi::node_element && std::string_view(n.name()) == name) return n;
        }
        return {};
    }
    XmlLightNode child(const char* name) const {
        for (XmlLightNode n = first_child(); n; n = n.next_sibling()) {
            if (n.type() == pugi::node_element && std::string_view(n.name()) == name) return n;
        }
        return {};
    }
    XmlLightAttribute first_attribute() const {
        return tree_ && Get().attributeCount > 0 ? XmlLightAttribute(tree_, index_, 0) : XmlLightAttribute();
    }
    XmlLightAttribute attribute(const char* name) const {
        for (XmlLightAttribute a = first_attribute(); a; a = a.next_attribute()) {
            if (std::string_view(a.name()) == name) return a;
        }
        return {};
    }

private:
    const XmlLightTree::Node& Get() const { return tree_->nodes[static_cast<std::size_t>(index_)]; }
    const XmlLightTree* tree_ = nullptr;
    std::int32_t index_ = -1;
};

class XmlPullParser {
public:
    // With `endAtNul` the text ends at its first NUL byte, as above; without
    // it the whole text is read, a NUL byte as any other (for a caller that
    // looks for NUL bytes itself as it reads, while the bytes are at hand).
    explicit XmlPullParser(std::string_view text, bool endAtNul = true);

    // Moves to the next child element of the element last entered (or of the
    // document) and returns true with its name and offset; false once the
    // element's end tag (or the document's end) has been passed.
    bool NextChildElement();
    std::string_view Name() const { return name_; }
    // The offset of the current element's start tag, for Seek.
    std::size_t ElementOffset() const { return elementStart_; }
    // Goes into the current element: NextChildElement then walks its children.
    void Enter();
    // Reads the current element's whole subtree into `tree` (cleared first)
    // and moves past it.
    void Read(XmlLightTree& tree);
    // Reads only the current element itself (its name and attributes) into
    // `tree` and moves past its subtree, checking it.
    void ReadElementOnly(XmlLightTree& tree);
    // Moves past the current element's subtree, checking it.
    void Skip();
    // Makes the element whose start tag is at `offset` (an offset that
    // ElementOffset gave for this text) the current one, with no element
    // entered: Read then reads it again.
    void Seek(std::size_t offset);

private:
    enum class Item { Element, EndTag, Text, CData, End };
    Item NextItem();
    void ParseStartTag();
    void ParseEndTag();
    void SkipPast(std::string_view terminator, const char* what);
    void SkipDoctype();
    void SkipIgnoredSection(std::size_t declarationStart);
    std::string_view ParseName(const char* what);
    void SkipSpace();
    [[noreturn]] void Fail(const char* what, std::size_t at) const;
    // Appends the decoded text to tree.chars (NUL-terminated); returns its offset.
    static std::uint32_t AppendText(XmlLightTree& tree, std::string_view raw, bool attribute);
    static std::uint32_t AppendRaw(XmlLightTree& tree, std::string_view raw);
    static std::uint32_t AppendCData(XmlLightTree& tree, std::string_view raw);
    // Moves past the current element's subtree; with a tree, builds the
    // element (and its subtree too when `whole`).
    void Walk(XmlLightTree* tree, bool whole);

    // An open element of the subtree Walk reads: its name, its node and its
    // last child so far.
    struct WalkOpen {
        std::string_view name;
        std::int32_t node;
        std::int32_t lastChild;
    };

    std::string_view text_;
    std::size_t pos_ = 0;
    // The current item.
    std::string_view name_;
    std::string_view itemText_;
    std::size_t elementStart_ = 0;
    bool selfClosing_ = false;
    bool pendingElement_ = false;  // NextChildElement found an element not yet entered, read or skipped
    std::vector<std::string_view> attributeNames_;
    std::vector<std::string_view> attributeValues_;
    std::vector<std::string_view> open_;  // names of the entered elements
    bool enteredEmpty_ = false;    // Enter() went into an empty-element tag
    std::size_t walkDepth_ = 0;    // elements open inside Walk (a document type declaration only outside)
    std::vector<WalkOpen> walkStack_;  // kept between walks
    bool sawElement_ = false;
    bool ended_ = false;
};

}  // namespace ZarvoDataView::Internal
