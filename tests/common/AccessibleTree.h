#pragma once
// A window's objects as assistive technology walks them in process: from
// the window's accessible interface down through its children, each with
// its role, name, focus states, actions and the labels that name it. Also
// every question a screen reader's bridge may ask of an interface, asked at
// once (Interrogate), and the warnings of answers that failed.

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

// Asks `node` every question of the interfaces it offers, as a bridge
// reading an event's source or a screen reader walking a window does (no
// action is done), and its children's to `depth` levels; the answers are
// thrown away. For the tests that an answer is safe at any moment.
inline void Interrogate(QAccessibleInterface* node, int depth = 1) {
    if (node == nullptr) return;
    const bool valid = node->isValid();
    (void)node->role();
    (void)node->state();
    for (QAccessible::Text t : {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help,
                                QAccessible::Accelerator})
        (void)node->text(t);
    (void)node->rect();
    (void)node->object();
    (void)node->window();
    (void)node->relations();
    (void)node->focusChild();
    QAccessibleInterface* parent = node->parent();
    if (parent != nullptr) (void)parent->indexOfChild(node);
    const QRect area = node->rect();
    (void)node->childAt(area.center().x(), area.center().y());
    if (QAccessibleActionInterface* actions = node->actionInterface()) {
        for (const QString& name : actions->actionNames()) (void)actions->keyBindingsForAction(name);
    }
    if (QAccessibleTextInterface* text = node->textInterface()) {
        (void)text->text(0, text->characterCount());
        (void)text->cursorPosition();
    }
    if (QAccessibleValueInterface* value = node->valueInterface()) (void)value->currentValue();
    if (QAccessibleTableInterface* table = node->tableInterface()) {
        (void)table->rowCount();
        (void)table->columnCount();
        (void)table->selectedCells();
        (void)table->selectedRows();
        for (int c = 0; c < table->columnCount() && c < 8; ++c) (void)table->columnDescription(c);
        if (QAccessibleInterface* cell = table->cellAt(0, 0)) Interrogate(cell, 0);
    }
    if (QAccessibleTableCellInterface* cell = node->tableCellInterface()) {
        (void)cell->isSelected();
        (void)cell->rowIndex();
        (void)cell->columnIndex();
        (void)cell->columnHeaderCells();
        (void)cell->table();
    }
    if (depth <= 0 || !valid) return;
    const int count = node->childCount();
    for (int i = 0; i < count && i < 64; ++i) Interrogate(node->child(i), depth - 1);
}

// While it lives, counts the warnings of accessible answers that failed
// (and answered an empty value instead of throwing), passing every message
// on to the handler before it.
class FailedAnswers {
public:
    FailedAnswers() {
        Count() = 0;
        previous_ = qInstallMessageHandler(&Handle);
        Previous() = previous_;
    }
    ~FailedAnswers() { qInstallMessageHandler(previous_); }
    FailedAnswers(const FailedAnswers&) = delete;
    FailedAnswers& operator=(const FailedAnswers&) = delete;
    int count() const { return Count(); }

private:
    static int& Count() {
        static int count = 0;
        return count;
    }
    static QtMessageHandler& Previous() {
        static QtMessageHandler previous = nullptr;
        return previous;
    }
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message.startsWith(QLatin1String("Accessible answer"))) ++Count();
        if (Previous() != nullptr) Previous()(type, context, message);
    }
    QtMessageHandler previous_ = nullptr;
};

}  // namespace testing_support
