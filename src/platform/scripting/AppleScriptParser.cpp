/*
 * Builds the syntax tree of a script from its tokens by recursive descent. Control goes from a
 * block to its statements, then to a command or expression, then to operands, which call each
 * other again for nested forms; the methods share one read position that only moves forward and
 * one depth count. A fault throws SyntaxError out of the whole parse, and the nodes built so far
 * wipe their texts as they are destroyed. Literals and names are copied from the token buffer into
 * the nodes, so the tree does not need the tokens once Parse returns.
 */
#include "platform/scripting/AppleScriptParser.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/core/Secret.h"

namespace fw::script {

// Covers this node's own text; the nodes below it run the same destructor when they are released.
Node::~Node() { WipeSecret(text); }

// Blanks the texts of the whole subtree but keeps its shape, kinds and numbers. The recursion is
// as deep as the tree, which kMaxDepth bounds for parsed scripts.
void Node::Wipe() noexcept {
    WipeSecret(text);
    for (const std::vector<NodePtr>* list : {&children, &body, &elseBody}) {
        for (const NodePtr& node : *list) node->Wipe();
    }
}

// Compares exactly, so the word must be in lower case already, as the lexer delivers it. The list
// holds single words: "custom" is reserved but "title" is not, so a variable may be called title.
bool IsReserved(std::string_view w) {
    static constexpr std::string_view kReserved[] = {
        "tell",   "end",      "application", "set",      "to",      "of",       "in",     "do",
        "script", "get",      "repeat",      "with",     "if",      "then",     "else",   "is",
        "not",    "equal",    "equals",      "activate", "close",   "tab",      "tabs",   "window",
        "windows", "id",      "item",        "count",    "settings", "sets",    "named",  "true",
        "false",  "bounds",   "contents",    "current",  "custom",  "frontmost", "index", "name",
        "selected", "and",    "or",          "it",       "me",      "return",   "my",     "every"};
    for (std::string_view r : kReserved) {
        if (r == w) return true;
    }
    return false;
}

namespace {

// Counts nested parser calls, not levels in the source. A statement that is just a number uses 5
// (block, statement, command, expression, operand) and each pair of parentheses around it adds 3,
// so 19 pairs reach 62 and pass, while 20 would need 65 and are refused. This bounds the stack a
// script can use.
constexpr int kMaxDepth = 64;

class Parser {
public:
    explicit Parser(const Tokens& tokens) : tokens_(tokens) {}

    std::unique_ptr<AppleScript::Program> ParseScript() {
        auto program = std::make_unique<AppleScript::Program>();
        ParseBlock(program->statements, true);
        return program;
    }

private:
    // Held for the length of a parsing call, so the count falls again on every return. When the
    // constructor throws, its destructor does not run and the count stays one up; the Parser is a
    // temporary in Parse and is dropped with the exception.
    struct DepthGuard {
        explicit DepthGuard(Parser& p) : parser(p) {
            if (++parser.depth_ > kMaxDepth) throw SyntaxError{parser.Peek().line, "nested too deeply"};
        }
        ~DepthGuard() { --parser.depth_; }
        Parser& parser;
    };

    const Token& Peek(std::size_t ahead = 0) const {
        // Looking past the end gives the End token again, so callers need no bounds check. The
        // list must hold at least one token, or size() - 1 would wrap around.
        const std::size_t at = std::min(pos_ + ahead, tokens_.size() - 1);
        return tokens_[at];
    }
    std::string_view PeekText(std::size_t ahead = 0) const { return tokens_.Text(Peek(ahead)); }
    const Token& Take() {
        const Token& t = Peek();
        // End is never passed, however often it is taken. The returned reference points into the
        // token list and stays valid after the position moves.
        if (pos_ < tokens_.size() - 1) ++pos_;
        return t;
    }
    std::string_view TakeText() { return tokens_.Text(Take()); }
    bool IsWord(std::string_view w, std::size_t ahead = 0) const {
        // The kind has to match too: a literal "tell" in double quotes has the same text as the
        // keyword but must not act as one.
        return Peek(ahead).kind == TokenKind::Word && PeekText(ahead) == w;
    }
    bool IsSymbol(std::string_view s) const { return Peek().kind == TokenKind::Symbol && PeekText() == s; }
    bool AcceptWord(std::string_view w) {
        if (!IsWord(w)) return false;
        Take();
        return true;
    }
    // Names what the grammar wanted and never the token found, whose text may be a secret. The
    // line is that of the token not yet taken.
    [[noreturn]] void Expected(std::string_view what) const {
        throw SyntaxError{Peek().line, "expected " + std::string(what)};
    }
    void ExpectWord(std::string_view w) {
        if (!AcceptWord(w)) Expected("\"" + std::string(w) + "\"");
    }
    void ExpectSymbol(std::string_view s) {
        if (!IsSymbol(s)) Expected("\"" + std::string(s) + "\"");
        Take();
    }
    // Only checks and leaves the token for SkipLineEnds in ParseBlock. End is accepted, so the
    // last line needs no line break.
    void ExpectLineEnd() {
        const TokenKind k = Peek().kind;
        if (k != TokenKind::NewLine && k != TokenKind::End) Expected("the end of the line");
    }
    NodePtr Make(NodeKind kind) const {
        auto node = std::make_unique<Node>();
        node->kind = kind;
        // The line comes from the token now at hand, so call this before taking the construct's
        // first token, or set the line afterwards as several callers do.
        node->line = Peek().line;
        return node;
    }

    void SkipLineEnds() {
        while (Peek().kind == TokenKind::NewLine) Take();
    }

    // Statements up to the end of the text (top level) or up to an "end" or
    // "else" that the caller takes.
    void ParseBlock(std::vector<NodePtr>& out, bool topLevel) {
        DepthGuard guard(*this);
        for (;;) {
            SkipLineEnds();
            if (Peek().kind == TokenKind::End) {
                if (topLevel) return;
                Expected("\"end\"");
            }
            // An "else" ends any inner block, not just that of an if. In a tell or repeat block
            // the caller's ParseEnd then refuses it, because it wants "end".
            if (IsWord("end") || IsWord("else")) {
                if (topLevel) Expected("a statement");
                return;
            }
            out.push_back(ParseStatement());
            // Allows one statement to a line, and also requires a line end after a closing "end
            // tell".
            ExpectLineEnd();
        }
    }

    void ParseEnd(std::string_view which) {
        ExpectWord("end");
        // A bare "end" closes any block, but a word after it must match: "end if" does not close a
        // tell. Anything other than a word is left to the caller's line-end check.
        if (Peek().kind == TokenKind::Word) {
            if (!AcceptWord(which)) Expected("\"end " + std::string(which) + "\"");
        }
    }

    // The name goes straight from the token into the node (see the header).
    void ParseVariableName(Node& node) {
        if (Peek().kind != TokenKind::Word || IsReserved(PeekText())) Expected("a variable name");
        node.text = TakeText();
    }

    NodePtr ParseStatement() {
        DepthGuard guard(*this);
        if (IsWord("tell")) {
            auto node = Make(NodeKind::Tell);
            Take();
            ExpectWord("application");
            if (Peek().kind != TokenKind::Text) Expected("the application's name");
            node->text = TakeText();
            // The block form is the only one: in a one-line tell, the "to" after the name fails
            // here.
            ExpectLineEnd();
            ParseBlock(node->body, false);
            ParseEnd("tell");
            return node;
        }
        if (IsWord("set")) {
            const int line = Peek().line;
            Take();
            // Properties are tried first, which is possible without going back because their first
            // words are reserved and can't name variables. "set bounds of w to {1,2,3,4}" takes
            // this branch with the object as child 0 and the value as child 1; "set res to 5" goes
            // on below. "set name to 5" fails for want of "of".
            if (auto property = PeekProperty()) {
                auto node = Make(NodeKind::SetProperty);
                node->line = line;
                node->property = *property;
                ExpectWord("of");
                node->children.push_back(ParseOperand());
                ExpectWord("to");
                node->children.push_back(ParseCommandOrExpression());
                return node;
            }
            auto node = Make(NodeKind::SetVariable);
            node->line = line;
            ParseVariableName(*node);
            ExpectWord("to");
            node->children.push_back(ParseCommandOrExpression());
            return node;
        }
        if (IsWord("repeat")) {
            auto node = Make(NodeKind::Repeat);
            Take();
            ExpectWord("with");
            ParseVariableName(*node);
            ExpectWord("in");
            // The list is child 0, while the loop variable's name is in the node's text.
            node->children.push_back(ParseExpression());
            ExpectLineEnd();
            ParseBlock(node->body, false);
            ParseEnd("repeat");
            return node;
        }
        if (IsWord("if")) {
            auto node = Make(NodeKind::If);
            Take();
            node->children.push_back(ParseExpression());
            ExpectWord("then");
            ExpectLineEnd();
            ParseBlock(node->body, false);
            if (AcceptWord("else")) {
                // "else if" on one line is refused here; a chain has to be written as an if nested
                // in the else block, with its own end.
                ExpectLineEnd();
                ParseBlock(node->elseBody, false);
            }
            ParseEnd("if");
            return node;
        }
        auto node = Make(NodeKind::Evaluate);
        node->children.push_back(ParseCommandOrExpression());
        return node;
    }

    NodePtr ParseCommandOrExpression() {
        // Statements, the right side of set and parentheses all come through here, which is why a
        // command can give a value, as in "set res to do script".
        DepthGuard guard(*this);
        if (IsWord("activate")) {
            auto node = Make(NodeKind::Activate);
            Take();
            return node;
        }
        if (IsWord("close")) {
            auto node = Make(NodeKind::Close);
            Take();
            node->children.push_back(ParseOperand());
            return node;
        }
        if (IsWord("do")) {
            auto node = Make(NodeKind::DoScript);
            Take();
            ExpectWord("script");
            node->children.push_back(ParseExpression());
            // One child means no target was given; with two, the second is the tab. Since "in" is
            // reserved, it can't be mistaken for a variable.
            if (AcceptWord("in")) node->children.push_back(ParseOperand());
            return node;
        }
        if (IsWord("get")) {
            auto node = Make(NodeKind::Get);
            Take();
            node->children.push_back(ParseExpression());
            return node;
        }
        return ParseExpression();
    }

    std::optional<CompareOp> ParseCompareOp() {
        if (Peek().kind == TokenKind::Symbol) {
            static const std::array<std::pair<std::string_view, CompareOp>, 6> kOps = {{
                {"=", CompareOp::Equal},
                {"!=", CompareOp::NotEqual},
                {">", CompareOp::Greater},
                {"<", CompareOp::Less},
                {">=", CompareOp::GreaterEqual},
                {"<=", CompareOp::LessEqual},
            }};
            for (const auto& [spelling, op] : kOps) {
                if (PeekText() == spelling) {
                    Take();
                    return op;
                }
            }
            // Nothing has been taken, so a symbol such as ")" or "," ends the expression and is
            // left for the caller.
            return std::nullopt;
        }
        if (AcceptWord("equals")) return CompareOp::Equal;
        if (AcceptWord("is")) {
            const bool negated = AcceptWord("not");
            // "is", "is equal to", "is not" and "is not equal to" all pass here; "equal" without a
            // following "to" is a fault.
            if (AcceptWord("equal")) ExpectWord("to");
            return negated ? CompareOp::NotEqual : CompareOp::Equal;
        }
        return std::nullopt;
    }

    NodePtr ParseExpression() {
        DepthGuard guard(*this);
        auto left = ParseOperand();
        const int line = Peek().line;
        // At most one comparison is read, with an operand on each side. In "a = b = c" the second
        // "=" is left over and fails in the caller, so a comparison of comparisons needs
        // parentheses.
        if (auto op = ParseCompareOp()) {
            auto node = Make(NodeKind::Compare);
            node->line = line;
            node->op = *op;
            node->children.push_back(std::move(left));
            node->children.push_back(ParseOperand());
            return node;
        }
        return left;
    }

    // A property name at the current word (one or two words), taken when found.
    std::optional<TerminalProperty> PeekProperty() {
        // Despite the name, a match is consumed; without one the position is unchanged, so the
        // caller can try another reading.
        if (Peek().kind != TokenKind::Word) return std::nullopt;
        const std::string_view word = PeekText();
        static const std::array<std::pair<std::string_view, std::string_view>, 3> kTwoWords = {{
            {"current", "settings"}, {"custom", "title"}, {"selected", "tab"}}};
        // Two-word names go first: otherwise "selected tab of w" would match "selected" and leave
        // "tab" where "of" is expected.
        for (const auto& [first, second] : kTwoWords) {
            if (word == first && IsWord(second, 1)) {
                const int line = Take().line;
                Take();
                const auto property = TerminalPropertyFromName(std::string(first) + " " + std::string(second));
                // The tables here and TerminalPropertyFromName have to agree; a name listed only
                // here becomes a syntax error.
                if (!property) throw SyntaxError{line, "an unknown property"};
                return property;
            }
        }
        static const std::array<std::string_view, 7> kOneWord = {"bounds", "contents", "frontmost", "id",
                                                                 "index",  "name",     "selected"};
        for (std::string_view one : kOneWord) {
            if (word == one) {
                const int line = Take().line;
                const auto property = TerminalPropertyFromName(one);
                if (!property) throw SyntaxError{line, "an unknown property"};
                return property;
            }
        }
        return std::nullopt;
    }

    NodePtr ParseOperand() {
        // An operand ends before any comparison sign, so "count of thetabs > 0" compares the count
        // with 0. What follows "of" is again an operand, so "item 1 of tabs of w" takes item 1
        // from the tabs of w.
        DepthGuard guard(*this);
        switch (Peek().kind) {
            case TokenKind::Text: {
                auto node = Make(NodeKind::Text);
                node->text = TakeText();  // the tree's one copy of the literal
                return node;
            }
            case TokenKind::Integer: {
                auto node = Make(NodeKind::Integer);
                const std::uint64_t m = Take().magnitude;
                // The lexer lets 2^63 through because it does not know the sign; without a minus
                // it does not fit and is refused here.
                if (m > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                    throw SyntaxError{node->line, "a number too large"};
                }
                node->integer = static_cast<std::int64_t>(m);
                return node;
            }
            case TokenKind::Symbol: {
                // The minus is a sign only, never a subtraction: "3 - 2" stops after the 3 and
                // fails in the caller. Blanks between sign and number are allowed.
                if (IsSymbol("-")) {
                    auto node = Make(NodeKind::Integer);
                    Take();
                    if (Peek().kind != TokenKind::Integer) Expected("a number");
                    const std::uint64_t m = Take().magnitude;
                    // 2^63 has no positive int64 counterpart to negate, so the minimum is given
                    // directly; a magnitude of 5 simply becomes -5.
                    node->integer = m == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                                                  : -static_cast<std::int64_t>(m);
                    return node;
                }
                if (IsSymbol("{")) {
                    auto node = Make(NodeKind::List);
                    Take();
                    // Allows the empty list {}. A trailing comma as in {1,} fails, because a value
                    // must follow each comma.
                    if (!IsSymbol("}")) {
                        for (;;) {
                            node->children.push_back(ParseExpression());
                            if (IsSymbol("}")) break;
                            ExpectSymbol(",");
                        }
                    }
                    ExpectSymbol("}");
                    return node;
                }
                if (IsSymbol("(")) {
                    Take();
                    // Parentheses leave no node of their own: "(count of thetabs) > 0" gives a
                    // Compare directly over a Count.
                    auto node = ParseCommandOrExpression();
                    ExpectSymbol(")");
                    return node;
                }
                Expected("a value");
            }
            // Only words go on to the keyword tests below; the other kinds have returned or thrown
            // by now.
            case TokenKind::Word: break;
            case TokenKind::NewLine:
            case TokenKind::End: Expected("a value");
        }

        if (IsWord("true") || IsWord("false")) {
            auto node = Make(NodeKind::Boolean);
            node->boolean = TakeText() == "true";
            return node;
        }
        if (IsWord("count")) {
            auto node = Make(NodeKind::Count);
            Take();
            // The "of" is optional, and both forms give the same node.
            AcceptWord("of");
            node->children.push_back(ParseOperand());
            return node;
        }
        if (IsWord("item") || IsWord("tab")) {
            // "item N of a list", "tab N of a window"
            auto node = Make(IsWord("item") ? NodeKind::Item : NodeKind::Tab);
            Take();
            // Child 0 is the number and child 1 the list or window it counts in.
            node->children.push_back(ParseOperand());
            ExpectWord("of");
            node->children.push_back(ParseOperand());
            return node;
        }
        if (IsWord("tabs")) {
            auto node = Make(NodeKind::TabsOf);
            Take();
            ExpectWord("of");
            node->children.push_back(ParseOperand());
            return node;
        }
        if (IsWord("windows")) {
            auto node = Make(NodeKind::Windows);
            Take();
            return node;
        }
        if (IsWord("window")) {
            Take();
            // AcceptWord takes "id" while choosing the kind, so what follows is the operand in
            // both forms: the "345" of window id "345", or the 1 of window 1.
            auto node = Make(AcceptWord("id") ? NodeKind::WindowId : NodeKind::Window);
            node->children.push_back(ParseOperand());
            return node;
        }
        if (IsWord("settings")) {
            // Kept because the node is made only after further words have been taken, when Make
            // would read the line of a later token.
            const int line = Take().line;
            NodePtr node;
            if (AcceptWord("sets")) {
                node = Make(NodeKind::SettingsSets);
            } else {
                ExpectWord("set");
                if (AcceptWord("named")) {
                    node = Make(NodeKind::SettingsSetNamed);
                } else if (AcceptWord("id")) {
                    node = Make(NodeKind::SettingsSetId);
                } else {
                    Expected("\"named\" or \"id\"");
                }
                node->children.push_back(ParseOperand());
            }
            node->line = line;
            return node;
        }
        const int line = Peek().line;
        if (auto property = PeekProperty()) {
            auto node = Make(NodeKind::Property);
            node->line = line;
            node->property = *property;
            if (AcceptWord("of")) {
                node->children.push_back(ParseOperand());
            } else {
                // Without "of", an Application node takes the object's place, so a Property node
                // has one child either way.
                node->children.push_back(Make(NodeKind::Application));
            }
            return node;
        }
        // Any other word is a variable, unless reserved. Whether it has a value is not checked
        // while parsing.
        auto node = Make(NodeKind::Variable);
        ParseVariableName(*node);
        return node;
    }

    // A reference, not a copy: the tokens must outlive the parser and must not be wiped while it
    // works.
    const Tokens& tokens_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

}  // namespace

std::unique_ptr<AppleScript::Program> Parse(const Tokens& tokens) { return Parser(tokens).ParseScript(); }

}  // namespace fw::script

namespace fw {

// Covers the nested nodes too, through Node::Wipe; the statements themselves stay in the list.
void AppleScript::Program::Wipe() noexcept {
    for (const script::NodePtr& node : statements) node->Wipe();
}

}  // namespace fw
