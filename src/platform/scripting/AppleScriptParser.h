#pragma once
// The script runner's parser: tokens into a syntax tree (see AppleScript.h for
// the statements and expressions). Internal to the runner.
//
// Secrets: a Text node's string is the parser's copy of a literal (perhaps a
// password), made once from the token's text; nodes are held by pointer, so it
// is never moved or copied again. Each node wipes its strings when destroyed,
// so a compiled script's texts are wiped when the last AppleScript that shares
// it drops it (Clear, a new Compile, destruction) and a tree left half-built
// by a syntax error is wiped as it is unwound.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scripting/AppleScript.h"
#include "platform/scripting/AppleScriptLexer.h"

namespace fw::script {

enum class NodeKind {
    // Values
    Text, Integer, Boolean, List, Variable,
    // Objects of the Terminal
    Application, Windows, Window, WindowId, TabsOf, Tab, SettingsSets, SettingsSetNamed, SettingsSetId,
    // Operations
    Property, Count, Item, Compare,
    // Commands (expressions too)
    Activate, Close, DoScript, Get,
    // Statements
    Tell, SetVariable, SetProperty, Repeat, If, Evaluate,
};

enum class CompareOp { Equal, NotEqual, Greater, Less, GreaterEqual, LessEqual };

struct Node;
using NodePtr = std::unique_ptr<Node>;

// One node of the tree. Operands are in `children`, in source order:
//   Window, WindowId: the number or id; Tab: the number, the window; TabsOf:
//   the window; SettingsSetNamed, SettingsSetId: the name or id; Property:
//   the object (an Application node when the source names none); Count: the
//   operand; Item: the index, the list; Compare: left, right; Close: the
//   object; DoScript: the text[, the tab]; Get, Evaluate, SetVariable,
//   Repeat, If: the expression; SetProperty: the object, the value.
// Tell, Repeat and If have their statements in `body` (If: `elseBody` too).
struct Node {
    NodeKind kind = NodeKind::Text;
    int line = 0;      // where the node starts, for run-time errors
    std::string text;  // Text: the literal; Variable, SetVariable, Repeat: the name; Tell: the application
    std::int64_t integer = 0;
    bool boolean = false;
    CompareOp op = CompareOp::Equal;
    TerminalProperty property = TerminalProperty::None;
    std::vector<NodePtr> children;
    std::vector<NodePtr> body;
    std::vector<NodePtr> elseBody;

    Node() = default;
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Overwrites the strings of this node and of every node below it with
    // zeros, leaving the tree's shape.
    void Wipe() noexcept;
};

// Words that are never variable names.
bool IsReserved(std::string_view word);

// The tree of a script's tokens. Throws SyntaxError; a tree nested deeper than
// the parser's limit is one too.
std::unique_ptr<AppleScript::Program> Parse(const Tokens& tokens);

}  // namespace fw::script

namespace fw {

// A compiled script: its statements. Shared by the copies of an AppleScript
// and never changed after parsing; its nodes wipe their texts as they go.
struct AppleScript::Program {
    std::vector<script::NodePtr> statements;

    // Wipes every node's strings (see Node::Wipe).
    void Wipe() noexcept;
};

}  // namespace fw
