#pragma once

// Walking the elements of a pugixml tree the way the property-list readers
// do: containers hold elements and white space only, leaves hold text only.
// The caller says how a refusal is reported (its own exception and wording).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace fw {

// Called with a description such as "text inside <dict>"; it is expected to
// throw. When it returns, the offending piece is skipped.
using XmlRefusal = std::function<void(const std::string& what)>;

// True when `text` holds nothing but spaces, tabs and line ends.
bool IsXmlBlank(std::string_view text);

// `text` without leading and trailing spaces, tabs and line ends.
std::string_view TrimmedXmlText(std::string_view text);

// The element children of a container element, in order. Text or CDATA
// other than white space is refused ("text inside <name>"); comments and
// processing instructions are passed over.
std::vector<pugi::xml_node> XmlElementChildren(const pugi::xml_node& node, const XmlRefusal& refuse);

// The text of a leaf element: its text and CDATA pieces joined. An element
// inside it is refused ("an element inside <name>").
std::string XmlLeafText(const pugi::xml_node& node, const XmlRefusal& refuse);

}  // namespace fw
