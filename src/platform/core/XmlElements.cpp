/*
 * Reads an XML tree one level at a time: container elements yield their child nodes, leaf elements
 * their text. Content that does not fit goes to the caller's callback, and if that returns, the
 * loop carries on with the next child.
 */
#include "platform/core/XmlElements.h"

namespace fw {

// Empty text counts as blank.
bool IsXmlBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

std::string_view TrimmedXmlText(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    // A non-blank character exists here, so last is valid; for " ab " first is 1, last 2 and the
    // length 2. The result still points into the caller's characters.
    return text.substr(first, last - first + 1);
}

std::vector<pugi::xml_node> XmlElementChildren(const pugi::xml_node& node, const XmlRefusal& refuse) {
    std::vector<pugi::xml_node> children;
    for (const pugi::xml_node& child : node.children()) {
        switch (child.type()) {
            case pugi::node_element:
                // The copied node is a handle into the document, which must outlive the returned
                // vector.
                children.push_back(child);
                break;
            case pugi::node_pcdata:
            case pugi::node_cdata:
                if (!IsXmlBlank(child.value())) refuse(std::string("text inside <") + node.name() + ">");
                break;
            default:
                break;  // comments, processing instructions
        }
    }
    return children;
}

std::string XmlLeafText(const pugi::xml_node& node, const XmlRefusal& refuse) {
    std::string text;
    for (const pugi::xml_node& child : node.children()) {
        switch (child.type()) {
            case pugi::node_pcdata:
            case pugi::node_cdata:
                // Pieces join untrimmed and without a separator, so "12" and "34" around a comment
                // give "1234".
                text += child.value();
                break;
            case pugi::node_element:
                refuse(std::string("an element inside <") + node.name() + ">");
                break;
            default:
                break;
        }
    }
    return text;
}

}  // namespace fw
