#pragma once
// A window's objects as assistive technology walks them in process: from
// the window's accessible interface down through its children, each with
// its role, name, focus states, actions and the labels that name it.

#include <QAccessible>
#include <QWidget>

#include <string>
#include <vector>

namespace testing_support {

struct AccessibleNode {
    QAccessible::Role role = QAccessible::NoRole;
    std::string name;
    std::string description;
    QObject* object = nullptr;
    bool focusable = false;
    bool focused = false;
    bool invisible = false;
    // Whether it offers the press action.
    bool pressable = false;
    // The names of the labels that label it.
    std::vector<std::string> labels;
};

inline void CollectAccessible(QAccessibleInterface* node, std::vector<AccessibleNode>& out, int depth = 0) {
    if (node == nullptr || !node->isValid() || depth > 64) return;
    AccessibleNode seen;
    seen.role = node->role();
    seen.name = node->text(QAccessible::Name).toStdString();
    seen.description = node->text(QAccessible::Description).toStdString();
    seen.object = node->object();
    seen.focusable = node->state().focusable;
    seen.focused = node->state().focused;
    seen.invisible = node->state().invisible;
    if (QAccessibleActionInterface* actions = node->actionInterface())
        seen.pressable = actions->actionNames().contains(QAccessibleActionInterface::pressAction());
    for (const auto& [label, relation] : node->relations(QAccessible::Label)) {
        if (label != nullptr) seen.labels.push_back(label->text(QAccessible::Name).toStdString());
    }
    out.push_back(seen);
    for (int i = 0; i < node->childCount(); ++i) CollectAccessible(node->child(i), out, depth + 1);
}

// Every accessible object of `window`, the window's own first, depth first.
inline std::vector<AccessibleNode> AccessibleTree(QWidget* window) {
    std::vector<AccessibleNode> out;
    CollectAccessible(QAccessible::queryAccessibleInterface(window), out);
    return out;
}

// The node of `widget` in `tree` (null: not reached by the walk).
inline const AccessibleNode* NodeOf(const std::vector<AccessibleNode>& tree, const QObject* widget) {
    for (const auto& node : tree) {
        if (node.object == widget) return &node;
    }
    return nullptr;
}

}  // namespace testing_support
