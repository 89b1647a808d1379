#pragma once
// The script runner's evaluator: runs a compiled script's tree against the
// Terminal through one fw::TerminalClient per run (see AppleScript.h for the
// evaluation rules). Internal to the runner; AppleScript::Run uses it.
//
// Secrets: the text of `do script` (the login timer's password) becomes a
// run-time value. The copies the runner makes of it, and where they live:
//   - a Text value made from the literal's node, and every copy of it a
//     variable, a list or a comparison takes: held in local values that are
//     wiped when they go out of scope (ValueGuard), also when a run fails;
//   - variables and the result: in the runner, wiped before each is replaced
//     and when the runner is destroyed (Wipe);
//   - the text handed to TerminalClient::DoScript: a local string wiped after
//     the call (the client's own request and frame are the client's to wipe).
// The script's source text is the caller's (the runner never copies it); the
// tokens and the tree wipe theirs (AppleScriptLexer.h, AppleScriptParser.h).
// A usable result hands its value to the caller, whose copy it then is.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/scripting/AppleScriptParser.h"
#include "platform/scripting/TerminalScripting.h"

namespace fw::script {

// Overwrites every text of `value` (its items' too, all the way down) with
// zeros and empties them; frees nothing, so it can run just before the value
// is replaced or destroyed.
void WipeValue(TerminalValue& value) noexcept;

// Wipes a value when it goes out of scope.
class ValueGuard {
public:
    explicit ValueGuard(TerminalValue& value) noexcept : value_(value) {}
    ~ValueGuard() { WipeValue(value_); }
    ValueGuard(const ValueGuard&) = delete;
    ValueGuard& operator=(const ValueGuard&) = delete;

private:
    TerminalValue& value_;
};

// A failure of the script itself, with its error number; the message says
// the line and never quotes the script's texts.
struct RunFailure {
    int number;
    std::string message;
};

class Runner {
public:
    // `options` must outlive the runner.
    explicit Runner(const TerminalClientOptions& options);
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Runs `program` and gives the value of the last statement that ran (none
    // when it gave none). Throws RunFailure and the client's exceptions
    // (TerminalUnavailableException, TerminalScriptException, ...).
    std::optional<TerminalValue> Run(const AppleScript::Program& program);

    // A variable's value, by its name in lower case; null when it has none.
    const TerminalValue* Variable(std::string_view name) const;

    // Wipes every variable and the result (see WipeValue); the destructor
    // does it.
    void Wipe() noexcept;

private:
    [[noreturn]] static void Fail(const Node& node, int number, const std::string& message);
    TerminalClient& Client(const Node& node);
    void ExecBlock(const std::vector<NodePtr>& block);
    void Exec(const Node& node);
    void SetResult(TerminalValue&& value);
    TerminalSpecifier Specifier(const Node& node);
    TerminalValue Value(const Node& node);

    const TerminalClientOptions& options_;
    std::optional<TerminalClient> client_;
    std::unordered_map<std::string, TerminalValue> variables_;
    int tellDepth_ = 0;
    std::optional<TerminalValue> result_;
};

}  // namespace fw::script
