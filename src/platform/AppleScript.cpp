#include "platform/AppleScript.h"

#include <array>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>

#include "platform/Text.h"

namespace fw {

// --- Results ---------------------------------------------------------------------

AppleScriptResult AppleScriptResult::Failure(int errorNumber, std::string error) {
    AppleScriptResult r;
    r.usable_ = false;
    r.errorNumber_ = errorNumber;
    r.error_ = std::move(error);
    return r;
}

AppleScriptResult AppleScriptResult::Success(std::optional<TerminalValue> value) {
    AppleScriptResult r;
    r.usable_ = true;
    if (value && value->kind != TerminalValue::Kind::None) r.value_ = std::move(value);
    return r;
}

std::string AppleScriptResult::DisplayText() const {
    if (!usable_ || !value_) return {};
    return value_->DisplayText();
}

std::vector<std::string> AppleScriptResult::TextList() const {
    if (!usable_ || !value_) return {};
    return value_->AsTextList();
}

std::string AppleScriptResult::Text() const {
    if (!usable_ || !value_) return {};
    return value_->AsText();
}

// --- Syntax tree -----------------------------------------------------------------

namespace {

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

struct Node {
    NodeKind kind = NodeKind::Text;
    int line = 0;
    std::string text;  // Text: the literal; Variable, SetVariable, Repeat: the name; Tell: the application
    std::int64_t integer = 0;
    bool boolean = false;
    CompareOp op = CompareOp::Equal;
    TerminalProperty property = TerminalProperty::None;
    std::vector<NodePtr> children;
    std::vector<NodePtr> body;
    std::vector<NodePtr> elseBody;
};

}  // namespace

struct AppleScript::Program {
    std::vector<NodePtr> statements;
};

namespace {

// --- Words -----------------------------------------------------------------------

enum class Tok { Word, Text, Integer, Symbol, NewLine, End };

struct Token {
    Tok kind = Tok::End;
    std::string text;          // Word: lower case; Text: the literal's value; Symbol: its spelling
    std::uint64_t magnitude = 0;  // Integer
    int line = 1;
};

struct SyntaxError {
    int line;
    std::string message;
};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::vector<Token> Tokenize(std::string_view s) {
    std::vector<Token> out;
    int line = 1;
    std::size_t i = 0;
    const std::size_t n = s.size();
    const auto push = [&](Tok kind, std::string text = {}, std::uint64_t magnitude = 0) {
        out.push_back(Token{kind, std::move(text), magnitude, line});
    };
    while (i < n) {
        const char c = s[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (c == '\r' || c == '\n') {
            push(Tok::NewLine);
            i += (c == '\r' && i + 1 < n && s[i + 1] == '\n') ? 2 : 1;
            ++line;
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\r' && s[i] != '\n') ++i;
        } else if (c == '"') {
            const int startLine = line;
            std::string value;
            ++i;
            bool closed = false;
            while (i < n) {
                const char d = s[i];
                if (d == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (d == '\\') {
                    if (i + 1 >= n) break;
                    const char e = s[i + 1];
                    if (e != '"' && e != '\\') throw SyntaxError{line, "unknown escape in a text"};
                    value += e;
                    i += 2;
                    continue;
                }
                if (d == '\n' || (d == '\r' && !(i + 1 < n && s[i + 1] == '\n'))) ++line;
                value += d;
                ++i;
            }
            if (!closed) throw SyntaxError{startLine, "a text without its closing double quote"};
            out.push_back(Token{Tok::Text, std::move(value), 0, startLine});
        } else if (IsDigit(c)) {
            std::uint64_t magnitude = 0;
            constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;  // the size of INT64_MIN
            while (i < n && IsDigit(s[i])) {
                const std::uint64_t digit = static_cast<std::uint64_t>(s[i] - '0');
                if (magnitude > (kLimit - digit) / 10) throw SyntaxError{line, "a number too large"};
                magnitude = magnitude * 10 + digit;
                ++i;
            }
            if (i < n && (IsLetter(s[i]) || s[i] == '.')) throw SyntaxError{line, "a malformed number"};
            push(Tok::Integer, {}, magnitude);
        } else if (IsLetter(c)) {
            std::string word;
            while (i < n && (IsLetter(s[i]) || IsDigit(s[i]))) word += Lower(s[i++]);
            push(Tok::Word, std::move(word));
        } else if (c == '{' || c == '}' || c == '(' || c == ')' || c == ',' || c == '=') {
            push(Tok::Symbol, std::string(1, c));
            ++i;
        } else if (c == '>' || c == '<') {
            if (i + 1 < n && s[i + 1] == '=') {
                push(Tok::Symbol, std::string{c, '='});
                i += 2;
            } else {
                push(Tok::Symbol, std::string(1, c));
                ++i;
            }
        } else if (c == '-') {
            push(Tok::Symbol, "-");
            ++i;
        } else if (s.substr(i, 3) == "\xE2\x89\xA0") {  // ≠
            push(Tok::Symbol, "!=");
            i += 3;
        } else if (s.substr(i, 3) == "\xE2\x89\xA5") {  // ≥
            push(Tok::Symbol, ">=");
            i += 3;
        } else if (s.substr(i, 3) == "\xE2\x89\xA4") {  // ≤
            push(Tok::Symbol, "<=");
            i += 3;
        } else {
            throw SyntaxError{line, "an unexpected character"};
        }
    }
    out.push_back(Token{Tok::End, {}, 0, line});
    return out;
}

// Words that are never variable names.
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

// --- Parser ----------------------------------------------------------------------

constexpr int kMaxDepth = 64;

class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    std::unique_ptr<AppleScript::Program> ParseScript() {
        auto program = std::make_unique<AppleScript::Program>();
        ParseBlock(program->statements, true);
        return program;
    }

private:
    struct DepthGuard {
        explicit DepthGuard(Parser& p) : parser(p) {
            if (++parser.depth_ > kMaxDepth) throw SyntaxError{parser.Peek().line, "nested too deeply"};
        }
        ~DepthGuard() { --parser.depth_; }
        Parser& parser;
    };

    const Token& Peek(std::size_t ahead = 0) const {
        const std::size_t at = std::min(pos_ + ahead, tokens_.size() - 1);
        return tokens_[at];
    }
    Token Take() {
        Token t = Peek();
        if (pos_ < tokens_.size() - 1) ++pos_;
        return t;
    }
    bool IsWord(std::string_view w, std::size_t ahead = 0) const {
        const Token& t = Peek(ahead);
        return t.kind == Tok::Word && t.text == w;
    }
    bool IsSymbol(std::string_view s) const {
        const Token& t = Peek();
        return t.kind == Tok::Symbol && t.text == s;
    }
    bool AcceptWord(std::string_view w) {
        if (!IsWord(w)) return false;
        Take();
        return true;
    }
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
    void ExpectLineEnd() {
        const Tok k = Peek().kind;
        if (k != Tok::NewLine && k != Tok::End) Expected("the end of the line");
    }
    NodePtr Make(NodeKind kind) const {
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->line = Peek().line;
        return node;
    }

    void SkipLineEnds() {
        while (Peek().kind == Tok::NewLine) Take();
    }

    // Statements up to the end of the text (top level) or up to an "end" or
    // "else" that the caller takes.
    void ParseBlock(std::vector<NodePtr>& out, bool topLevel) {
        DepthGuard guard(*this);
        for (;;) {
            SkipLineEnds();
            if (Peek().kind == Tok::End) {
                if (topLevel) return;
                Expected("\"end\"");
            }
            if (IsWord("end") || IsWord("else")) {
                if (topLevel) Expected("a statement");
                return;
            }
            out.push_back(ParseStatement());
            ExpectLineEnd();
        }
    }

    void ParseEnd(std::string_view which) {
        ExpectWord("end");
        if (Peek().kind == Tok::Word) {
            if (!AcceptWord(which)) Expected("\"end " + std::string(which) + "\"");
        }
    }

    std::string ParseVariableName() {
        const Token& t = Peek();
        if (t.kind != Tok::Word || IsReserved(t.text)) Expected("a variable name");
        return Take().text;
    }

    NodePtr ParseStatement() {
        DepthGuard guard(*this);
        if (IsWord("tell")) {
            auto node = Make(NodeKind::Tell);
            Take();
            ExpectWord("application");
            if (Peek().kind != Tok::Text) Expected("the application's name");
            node->text = Take().text;
            ExpectLineEnd();
            ParseBlock(node->body, false);
            ParseEnd("tell");
            return node;
        }
        if (IsWord("set")) {
            const int line = Peek().line;
            Take();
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
            node->text = ParseVariableName();
            ExpectWord("to");
            node->children.push_back(ParseCommandOrExpression());
            return node;
        }
        if (IsWord("repeat")) {
            auto node = Make(NodeKind::Repeat);
            Take();
            ExpectWord("with");
            node->text = ParseVariableName();
            ExpectWord("in");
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
        const Token& t = Peek();
        if (t.kind == Tok::Symbol) {
            static const std::array<std::pair<std::string_view, CompareOp>, 6> kOps = {{
                {"=", CompareOp::Equal},
                {"!=", CompareOp::NotEqual},
                {">", CompareOp::Greater},
                {"<", CompareOp::Less},
                {">=", CompareOp::GreaterEqual},
                {"<=", CompareOp::LessEqual},
            }};
            for (const auto& [spelling, op] : kOps) {
                if (t.text == spelling) {
                    Take();
                    return op;
                }
            }
            return std::nullopt;
        }
        if (AcceptWord("equals")) return CompareOp::Equal;
        if (AcceptWord("is")) {
            const bool negated = AcceptWord("not");
            if (AcceptWord("equal")) ExpectWord("to");
            return negated ? CompareOp::NotEqual : CompareOp::Equal;
        }
        return std::nullopt;
    }

    NodePtr ParseExpression() {
        DepthGuard guard(*this);
        auto left = ParseOperand();
        const int line = Peek().line;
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
        const Token& t = Peek();
        if (t.kind != Tok::Word) return std::nullopt;
        static const std::array<std::pair<std::string_view, std::string_view>, 3> kTwoWords = {{
            {"current", "settings"}, {"custom", "title"}, {"selected", "tab"}}};
        for (const auto& [first, second] : kTwoWords) {
            if (t.text == first && IsWord(second, 1)) {
                const int line = Take().line;
                Take();
                const auto property = TerminalPropertyFromName(std::string(first) + " " + std::string(second));
                if (!property) throw SyntaxError{line, "an unknown property"};
                return property;
            }
        }
        static const std::array<std::string_view, 7> kOneWord = {"bounds", "contents", "frontmost", "id",
                                                                 "index",  "name",     "selected"};
        for (std::string_view word : kOneWord) {
            if (t.text == word) {
                const int line = Take().line;
                const auto property = TerminalPropertyFromName(word);
                if (!property) throw SyntaxError{line, "an unknown property"};
                return property;
            }
        }
        return std::nullopt;
    }

    NodePtr ParseOperand() {
        DepthGuard guard(*this);
        const Token& t = Peek();
        switch (t.kind) {
            case Tok::Text: {
                auto node = Make(NodeKind::Text);
                node->text = Take().text;
                return node;
            }
            case Tok::Integer: {
                auto node = Make(NodeKind::Integer);
                const std::uint64_t m = Take().magnitude;
                if (m > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                    throw SyntaxError{node->line, "a number too large"};
                }
                node->integer = static_cast<std::int64_t>(m);
                return node;
            }
            case Tok::Symbol: {
                if (t.text == "-") {
                    auto node = Make(NodeKind::Integer);
                    Take();
                    if (Peek().kind != Tok::Integer) Expected("a number");
                    const std::uint64_t m = Take().magnitude;
                    node->integer = m == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                                                  : -static_cast<std::int64_t>(m);
                    return node;
                }
                if (t.text == "{") {
                    auto node = Make(NodeKind::List);
                    Take();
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
                if (t.text == "(") {
                    Take();
                    auto node = ParseCommandOrExpression();
                    ExpectSymbol(")");
                    return node;
                }
                Expected("a value");
            }
            case Tok::Word: break;
            case Tok::NewLine:
            case Tok::End: Expected("a value");
        }

        if (IsWord("true") || IsWord("false")) {
            auto node = Make(NodeKind::Boolean);
            node->boolean = Take().text == "true";
            return node;
        }
        if (IsWord("count")) {
            auto node = Make(NodeKind::Count);
            Take();
            AcceptWord("of");
            node->children.push_back(ParseOperand());
            return node;
        }
        if (IsWord("item") || IsWord("tab")) {
            // "item N of a list", "tab N of a window"
            auto node = Make(IsWord("item") ? NodeKind::Item : NodeKind::Tab);
            Take();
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
            auto node = Make(AcceptWord("id") ? NodeKind::WindowId : NodeKind::Window);
            node->children.push_back(ParseOperand());
            return node;
        }
        if (IsWord("settings")) {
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
                node->children.push_back(Make(NodeKind::Application));
            }
            return node;
        }
        auto node = Make(NodeKind::Variable);
        node->text = ParseVariableName();
        return node;
    }

    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

// --- Evaluation ------------------------------------------------------------------

struct RunFailure {
    int number;
    std::string message;
};

class Runner {
public:
    explicit Runner(const TerminalClientOptions& options) : options_(options) {}

    std::optional<TerminalValue> Run(const AppleScript::Program& program) {
        ExecBlock(program.statements);
        return result_;
    }

private:
    [[noreturn]] static void Fail(const Node& node, int number, const std::string& message) {
        throw RunFailure{number, "line " + std::to_string(node.line) + ": " + message};
    }

    TerminalClient& Client(const Node& node) {
        if (tellDepth_ == 0) {
            Fail(node, kTerminalErrorNotUnderstood, "a Terminal command outside a tell block of the Terminal");
        }
        if (!client_) client_.emplace(options_);
        return *client_;
    }

    void ExecBlock(const std::vector<NodePtr>& block) {
        for (const NodePtr& statement : block) Exec(*statement);
    }

    void Exec(const Node& node) {
        switch (node.kind) {
            case NodeKind::Tell: {
                if (!EqualsCI(node.text, "Terminal") && !EqualsCI(node.text, "Terminal.app")) {
                    Fail(node, kScriptErrorUnknownApplication, "this application cannot be scripted here");
                }
                ++tellDepth_;
                ExecBlock(node.body);
                --tellDepth_;
                return;
            }
            case NodeKind::SetVariable: {
                TerminalValue v = Value(*node.children[0]);
                variables_[node.text] = v;
                SetResult(std::move(v));
                return;
            }
            case NodeKind::SetProperty: {
                const TerminalSpecifier target = Specifier(*node.children[0]);
                TerminalValue v = Value(*node.children[1]);
                Client(node).Set(target, node.property, v);
                SetResult(std::move(v));
                return;
            }
            case NodeKind::Repeat: {
                const TerminalValue v = Value(*node.children[0]);
                const std::vector<TerminalValue> items =
                    v.kind == TerminalValue::Kind::List ? v.items : std::vector<TerminalValue>{v};
                for (const TerminalValue& item : items) {
                    variables_[node.text] = item;
                    ExecBlock(node.body);
                }
                return;
            }
            case NodeKind::If: {
                const TerminalValue condition = Value(*node.children[0]);
                if (condition.kind != TerminalValue::Kind::Boolean) {
                    Fail(node, kTerminalErrorWrongType, "the condition is not true or false");
                }
                ExecBlock(condition.boolean ? node.body : node.elseBody);
                return;
            }
            case NodeKind::Evaluate: SetResult(Value(*node.children[0])); return;
            default: Fail(node, kTerminalErrorNotUnderstood, "not a statement");
        }
    }

    void SetResult(TerminalValue v) {
        if (v.kind == TerminalValue::Kind::None) {
            result_.reset();
        } else {
            result_ = std::move(v);
        }
    }

    static std::int64_t IntegerOf(const Node& node, const TerminalValue& v) {
        if (v.kind == TerminalValue::Kind::Integer) return v.integer;
        if (v.kind == TerminalValue::Kind::Text) {
            std::string_view text = v.text;
            while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
            while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
            bool negative = false;
            if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
                negative = text.front() == '-';
                text.remove_prefix(1);
            }
            if (!text.empty() && text.size() <= 18) {
                std::int64_t n = 0;
                bool digits = true;
                for (char c : text) {
                    if (!IsDigit(c)) {
                        digits = false;
                        break;
                    }
                    n = n * 10 + (c - '0');
                }
                if (digits) return negative ? -n : n;
            }
        }
        Fail(node, kTerminalErrorWrongType, "cannot make the value into a number");
    }

    static std::string TextOf(const Node& node, const TerminalValue& v) {
        if (v.kind == TerminalValue::Kind::Text) return v.text;
        if (v.kind == TerminalValue::Kind::Integer) return std::to_string(v.integer);
        Fail(node, kTerminalErrorWrongType, "cannot make the value into a text");
    }

    static TerminalSpecifier SpecifierOfValue(const Node& node, const TerminalValue& v) {
        switch (v.kind) {
            case TerminalValue::Kind::Tab: return v.tab.Specifier();
            case TerminalValue::Kind::Window: return TerminalSpecifier::WindowId(v.integer);
            case TerminalValue::Kind::SettingsSet: return TerminalSpecifier::SettingsSetId(v.id);
            default: Fail(node, kTerminalErrorWrongType, "cannot make the value into an object of the Terminal");
        }
    }

    static bool IsElementCollection(const Node& node) {
        return node.kind == NodeKind::Windows || node.kind == NodeKind::TabsOf || node.kind == NodeKind::SettingsSets;
    }

    static bool IsObject(const Node& node) {
        switch (node.kind) {
            case NodeKind::Application:
            case NodeKind::Windows:
            case NodeKind::Window:
            case NodeKind::WindowId:
            case NodeKind::TabsOf:
            case NodeKind::Tab:
            case NodeKind::SettingsSets:
            case NodeKind::SettingsSetNamed:
            case NodeKind::SettingsSetId: return true;
            default: return false;
        }
    }

    TerminalSpecifier Specifier(const Node& node) {
        switch (node.kind) {
            case NodeKind::Application: return TerminalSpecifier::Application();
            case NodeKind::Windows: return TerminalSpecifier::EveryWindow();
            case NodeKind::Window: return TerminalSpecifier::Window(IntegerOf(node, Value(*node.children[0])));
            case NodeKind::WindowId: return TerminalSpecifier::WindowId(IntegerOf(node, Value(*node.children[0])));
            case NodeKind::TabsOf: return TerminalSpecifier::TabsOf(Specifier(*node.children[0]));
            case NodeKind::Tab: {
                const std::int64_t number = IntegerOf(node, Value(*node.children[0]));
                return TerminalSpecifier::Tab(number, Specifier(*node.children[1]));
            }
            case NodeKind::SettingsSets: return TerminalSpecifier::SettingsSets();
            case NodeKind::SettingsSetNamed:
                return TerminalSpecifier::SettingsSetNamed(TextOf(node, Value(*node.children[0])));
            case NodeKind::SettingsSetId:
                return TerminalSpecifier::SettingsSetId(TextOf(node, Value(*node.children[0])));
            default: return SpecifierOfValue(node, Value(node));
        }
    }

    static bool Equal(const TerminalValue& a, const TerminalValue& b) {
        if (a.kind != b.kind) return false;
        if (a.kind == TerminalValue::Kind::Text) return EqualsCI(a.text, b.text);
        if (a.kind == TerminalValue::Kind::List) {
            if (a.items.size() != b.items.size()) return false;
            for (std::size_t i = 0; i < a.items.size(); ++i) {
                if (!Equal(a.items[i], b.items[i])) return false;
            }
            return true;
        }
        return a == b;
    }

    static bool Compare(const Node& node, const TerminalValue& a, const TerminalValue& b) {
        if (node.op == CompareOp::Equal) return Equal(a, b);
        if (node.op == CompareOp::NotEqual) return !Equal(a, b);
        int order = 0;
        if (a.kind == TerminalValue::Kind::Integer && b.kind == TerminalValue::Kind::Integer) {
            order = a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
        } else if (a.kind == TerminalValue::Kind::Text && b.kind == TerminalValue::Kind::Text) {
            order = CompareCI(a.text, b.text);
        } else {
            Fail(node, kTerminalErrorWrongType, "cannot compare these values");
        }
        switch (node.op) {
            case CompareOp::Greater: return order > 0;
            case CompareOp::Less: return order < 0;
            case CompareOp::GreaterEqual: return order >= 0;
            case CompareOp::LessEqual: return order <= 0;
            default: return false;
        }
    }

    TerminalValue Value(const Node& node) {
        if (IsObject(node)) {
            const TerminalSpecifier target = Specifier(node);
            return Client(node).Get(target);
        }
        switch (node.kind) {
            case NodeKind::Text: return TerminalValue::Text(node.text);
            case NodeKind::Integer: return TerminalValue::Integer(node.integer);
            case NodeKind::Boolean: return TerminalValue::Boolean(node.boolean);
            case NodeKind::List: {
                std::vector<TerminalValue> items;
                items.reserve(node.children.size());
                for (const NodePtr& child : node.children) items.push_back(Value(*child));
                return TerminalValue::List(std::move(items));
            }
            case NodeKind::Variable: {
                const auto found = variables_.find(node.text);
                if (found == variables_.end()) Fail(node, kScriptErrorUndefined, "a variable is not defined");
                return found->second;
            }
            case NodeKind::Property: {
                const TerminalSpecifier target = Specifier(*node.children[0]);
                return Client(node).Get(target, node.property);
            }
            case NodeKind::Count: {
                const Node& operand = *node.children[0];
                if (IsElementCollection(operand)) {
                    const TerminalSpecifier target = Specifier(operand);
                    return Client(node).Get(target, TerminalProperty::Count);
                }
                const TerminalValue v = Value(operand);
                if (v.kind == TerminalValue::Kind::List) {
                    return TerminalValue::Integer(static_cast<std::int64_t>(v.items.size()));
                }
                if (v.kind == TerminalValue::Kind::Text) return TerminalValue::Integer(Length(v.text));
                Fail(node, kTerminalErrorWrongType, "cannot count the value");
            }
            case NodeKind::Item: {
                const std::int64_t index = IntegerOf(node, Value(*node.children[0]));
                const TerminalValue list = Value(*node.children[1]);
                if (list.kind != TerminalValue::Kind::List) Fail(node, kTerminalErrorWrongType, "not a list");
                const auto size = static_cast<std::int64_t>(list.items.size());
                std::int64_t at = index > 0 ? index - 1 : size + index;
                if (index == 0 || at < 0 || at >= size) Fail(node, kTerminalErrorNoSuchObject, "no such item");
                return list.items[static_cast<std::size_t>(at)];
            }
            case NodeKind::Compare: {
                const TerminalValue a = Value(*node.children[0]);
                const TerminalValue b = Value(*node.children[1]);
                return TerminalValue::Boolean(Compare(node, a, b));
            }
            case NodeKind::Activate: Client(node).Activate(); return TerminalValue::None();
            case NodeKind::Close: {
                const TerminalSpecifier target = Specifier(*node.children[0]);
                Client(node).Close(target);
                return TerminalValue::None();
            }
            case NodeKind::DoScript: {
                const std::string text = TextOf(node, Value(*node.children[0]));
                std::optional<TerminalSpecifier> in;
                if (node.children.size() > 1) in = Specifier(*node.children[1]);
                return TerminalValue::Tab(Client(node).DoScript(text, in));
            }
            case NodeKind::Get: return Value(*node.children[0]);
            default: Fail(node, kTerminalErrorNotUnderstood, "not a value");
        }
    }

    const TerminalClientOptions& options_;
    std::optional<TerminalClient> client_;
    std::unordered_map<std::string, TerminalValue> variables_;
    int tellDepth_ = 0;
    std::optional<TerminalValue> result_;
};

TerminalClientOptions& DefaultOptions() {
    static TerminalClientOptions options;
    return options;
}

}  // namespace

// --- AppleScript -----------------------------------------------------------------

AppleScript::AppleScript() = default;
AppleScript::AppleScript(std::string_view text) { Compile(text); }
AppleScript::~AppleScript() = default;
AppleScript::AppleScript(const AppleScript&) = default;
AppleScript& AppleScript::operator=(const AppleScript&) = default;
AppleScript::AppleScript(AppleScript&&) noexcept = default;
AppleScript& AppleScript::operator=(AppleScript&&) noexcept = default;

bool AppleScript::Compile(std::string_view text) noexcept {
    program_.reset();
    compileError_.clear();
    try {
        Parser parser(Tokenize(text));
        program_ = parser.ParseScript();
        return true;
    } catch (const SyntaxError& e) {
        compileError_ = "line " + std::to_string(e.line) + ": " + e.message;
    } catch (const std::bad_alloc&) {
        compileError_ = "out of memory";
    } catch (...) {
        compileError_ = "the script could not be compiled";
    }
    return false;
}

void AppleScript::Clear() noexcept {
    program_.reset();
    compileError_.clear();
}

AppleScriptResult AppleScript::Run() const noexcept {
    try {
        const TerminalClientOptions options = DefaultOptions();
        return Run(options);
    } catch (...) {
        return AppleScriptResult::Failure(kScriptErrorNotCompiled, "the script could not be run");
    }
}

AppleScriptResult AppleScript::Run(const TerminalClientOptions& options) const noexcept {
    if (!program_) return AppleScriptResult::Failure(kScriptErrorNotCompiled, "the script is not compiled");
    try {
        Runner runner(options);
        return AppleScriptResult::Success(runner.Run(*program_));
    } catch (const RunFailure& e) {
        return AppleScriptResult::Failure(e.number, e.message);
    } catch (const TerminalUnavailableException& e) {
        return AppleScriptResult::Failure(kScriptErrorTerminalUnavailable, e.Message());
    } catch (const RuntimeException& e) {
        return AppleScriptResult::Failure(e.ErrorNumber() != 0 ? e.ErrorNumber() : kScriptErrorNotCompiled,
                                          e.Message());
    } catch (const std::bad_alloc&) {
        return AppleScriptResult::Failure(kScriptErrorNotCompiled, "out of memory");
    } catch (...) {
        return AppleScriptResult::Failure(kScriptErrorNotCompiled, "the script failed");
    }
}

AppleScriptResult AppleScript::RunText(std::string_view text) noexcept {
    try {
        const TerminalClientOptions options = DefaultOptions();
        return RunText(text, options);
    } catch (...) {
        return AppleScriptResult::Failure(kScriptErrorNotCompiled, "the script could not be run");
    }
}

AppleScriptResult AppleScript::RunText(std::string_view text, const TerminalClientOptions& options) noexcept {
    try {
        AppleScript script;
        if (!script.Compile(text)) return AppleScriptResult::Failure(kScriptErrorSyntax, script.CompileError());
        return script.Run(options);
    } catch (...) {
        return AppleScriptResult::Failure(kScriptErrorNotCompiled, "the script could not be run");
    }
}

std::string AppleScript::Quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

std::string AppleScript::Unquote(std::string_view inside) {
    std::string out;
    out.reserve(inside.size());
    for (std::size_t i = 0; i < inside.size(); ++i) {
        if (inside[i] == '\\' && i + 1 < inside.size() && (inside[i + 1] == '"' || inside[i + 1] == '\\')) {
            out += inside[++i];
        } else {
            out += inside[i];
        }
    }
    return out;
}

TerminalClientOptions AppleScript::DefaultClientOptions() { return DefaultOptions(); }

TerminalClientOptions AppleScript::SetDefaultClientOptions(TerminalClientOptions options) {
    TerminalClientOptions previous = std::move(DefaultOptions());
    DefaultOptions() = std::move(options);
    return previous;
}

}  // namespace fw
