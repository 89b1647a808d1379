#pragma once
// A small pull reader for the XML of property lists, reading a text or a
// stream of bytes in one pass without building a document.
//
// It reads only the plain form such documents take, and exactly as pugixml
// reads a UTF-8 document with its default options (and white-space text
// kept): an optional UTF-8 byte order mark; an XML declaration, other
// processing instructions, comments and one simple document type declaration
// (quoted texts, no internal subset) before the root element; elements with
// attributes (whose values are not kept); character data with the five named
// entities and numeric character references decoded (anything else starting
// with "&" stays as it stands), CR LF and a lone CR read as LF; CDATA
// sections (with the same line-end rule); comments and processing
// instructions inside elements passed over; white space, comments and
// processing instructions after the root element.
//
// Anything else throws XmlPullUnsupported, which means "read this text with
// the full parser": a document that is not well-formed, but also well-formed
// forms this reader leaves alone (another encoding than UTF-8, a NUL byte,
// text or a second element outside the root, an internal document type
// subset, a numeric reference to a character beyond U+10FFFF or to U+0000,
// names with bytes above 0x7F). So whatever it reads, pugixml reads the same
// way; it never explains an error.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

// Thrown by XmlPullReader (and by readers built on it) for a text it leaves
// to the full parser.
struct XmlPullUnsupported {};

class XmlPullReader {
public:
    // Fills `into` with up to `capacity` more bytes; 0 at the end.
    using Source = std::function<std::size_t(char* into, std::size_t capacity)>;

    explicit XmlPullReader(std::string_view text);
    explicit XmlPullReader(Source source);

    // Reads the prolog and the root element's start tag (the current element).
    void Begin();

    enum class Step { Element, End };
    // Reads the current element's content up to its next child element
    // (which becomes the current element: Name, Empty) or up to its end tag.
    // The character data read on the way is appended to `text`; without
    // `text`, anything but white space (space, tab, CR, LF) is unsupported.
    Step Next(std::string* text);
    // The name of the element last started.
    const std::string& Name() const { return name_; }
    // The element last started is an empty-element tag ("<true/>"): it has
    // no content and Next must not be called for it.
    bool Empty() const { return empty_; }

    // After the root element's end: reads the rest of the input, which may
    // hold only white space, comments and processing instructions.
    void Finish();

private:
    [[noreturn]] static void Unsupported() { throw XmlPullUnsupported{}; }
    bool Fill();
    int Peek() { return p_ != end_ || Fill() ? static_cast<unsigned char>(*p_) : -1; }
    int Get() {
        const int c = Peek();
        if (c >= 0) ++p_;
        return c;
    }
    void Expect(std::string_view literal);
    void SkipSpace();
    // What follows "<" outside the elements: false when it is the root's start tag.
    bool SkipMarkupOutsideRoot(bool prolog);
    void SkipComment();
    // An XML declaration outside the root must name no other encoding than
    // UTF-8; inside it, one is left to the full parser.
    void SkipProcessingInstruction(bool outsideRoot);
    void SkipDoctype();
    void ReadName(std::string& name);
    void ReadStartTag();
    void ReadEndTag();
    void ReadCharacterData(std::string& out);
    void ReadEntity(std::string& out);
    void ReadCData(std::string& out);

    std::string_view text_;
    Source source_;
    std::string chunk_;
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    bool started_ = false;
    std::string name_;
    bool empty_ = false;
    std::vector<std::string> open_;
    std::string scratch_;
};

}  // namespace fw
