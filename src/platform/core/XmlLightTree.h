#pragma once
// One element's subtree as the XML pull reader reads it (XmlPullReader::Read),
// with the faces of pugi::xml_node and pugi::xml_attribute that its readers
// use, so that a reader written over pugixml nodes reads light nodes too (the
// grid store's text road).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace fw {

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

// An attribute of a light tree, with the face of pugi::xml_attribute that a reader
// uses.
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

// A node of a light tree, with the face of pugi::xml_node that a reader
// uses (a null node answers empty texts and null nodes).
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

}  // namespace fw
