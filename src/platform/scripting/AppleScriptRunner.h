#pragma once
// The script runner's evaluator: runs a compiled script's tree against the
// Terminal through one fw::TerminalClient per run (see AppleScript.h for the
// evaluation rules). Internal to the runner; AppleScript::Run uses it.
//
// Exchanges: a command whose answer nothing in the script reads (a statement
// of its own: activate, close, do script, set <property> of <object>) is not
// waited for on its own, nor is an object whose answer can only be itself (a
// window or a tab of a window given by the window's id, which the Terminal
// names so; only an error reply could differ). It goes to the Terminal with
// the next request whose answer is needed, or when the run ends, in one
// exchange (TerminalClient::SendInOrder), each request carried out only when
// the one before it succeeded. The Terminal thus does what it did when every
// request was waited for, and the run fails at the first error reply as it
// did; a failure of the script itself (a variable without a value, ...) first
// sends what is waiting, so that an earlier command's error is the one
// reported, as before.
//
// Secrets: the text of `do script` (the login timer's password) becomes a
// run-time value. The copies the runner makes of it, and where they live:
//   - a Text value made from the literal's node, and every copy of it a
//     variable, a list or a comparison takes: held in local values that are
//     wiped when they go out of scope (ValueGuard), also when a run fails;
//   - variables and the result: in the runner, wiped before each is replaced
//     and when the runner is destroyed (Wipe);
//   - the text of a `do script` request: in the request while it waits for
//     its exchange; SendInOrder wipes it (and its frame) once sent, and Wipe
//     wipes what an interrupted run left waiting.
// The script's source text is the caller's (the runner never copies it); the
// tokens and the tree wipe theirs (AppleScriptLexer.h, AppleScriptParser.h).
// A usable result hands its value to the caller, whose copy it then is.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// The exchanges of a run that waits with the event loop running
// (AppleScriptRun): the runner asks it instead of a client. A run is the same
// given the same answers, so a run that needs an exchange not yet made stops
// there (ExchangePending) with its requests kept here; once they are
// answered it runs again from the start, and the exchanges made before are
// answered from here, not sent again.
class ExchangeLog {
public:
    ExchangeLog() = default;
    ~ExchangeLog();
    ExchangeLog(const ExchangeLog&) = delete;
    ExchangeLog& operator=(const ExchangeLog&) = delete;

    // A run begins: the exchanges are answered from the first again.
    void Rewind() noexcept { next_ = 0; }
    // The replies of the run's next exchange: recorded ones (the requests
    // are wiped, not sent); otherwise the requests are kept as pending and
    // ExchangePending is thrown.
    std::vector<TerminalReply> Answer(std::vector<TerminalRequest> requests);
    // The pending requests, handed to the caller to send.
    std::vector<TerminalRequest> TakePending() noexcept;
    // The replies of the pending exchange.
    void Record(std::vector<TerminalReply> replies);

private:
    std::vector<std::vector<TerminalReply>> answered_;
    std::vector<TerminalRequest> pending_;
    std::size_t next_ = 0;
};

// Thrown by ExchangeLog::Answer: the run waits for an exchange. Not a
// failure; it derives from nothing the runner's callers catch.
struct ExchangePending {};

class Runner {
public:
    // `options` must outlive the runner.
    explicit Runner(const TerminalClientOptions& options);
    // A runner whose exchanges go through `log` (which must outlive it).
    Runner(const TerminalClientOptions& options, ExchangeLog& log);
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
    // Fails outside a tell block of the Terminal; the client is made on first use.
    void Client(const Node& node);
    void ExecBlock(const std::vector<NodePtr>& block);
    void Exec(const Node& node);
    void SetResult(TerminalValue&& value);
    TerminalSpecifier Specifier(const Node& node);
    TerminalValue Value(const Node& node);
    // The request of an activate, close or do script command.
    TerminalRequest CommandRequest(const Node& node);
    // A command statement whose answer nothing reads: waits for the next
    // exchange. False for any other statement.
    bool Deferred(const Node& expression);
    // Sends `request` after the waiting ones and gives its answer.
    TerminalValue Ask(const Node& node, TerminalRequest request);
    // Sends the waiting requests (none: nothing happens); an error reply
    // throws as the client does; a statement's result that waited for its
    // answer gets it.
    std::vector<TerminalReply> SendWaiting();

    struct Waiting {
        TerminalRequest request;
        bool givesResult = false;  // the answer becomes the run's result unless a later statement gives one
    };

    const TerminalClientOptions& options_;
    ExchangeLog* log_ = nullptr;
    std::optional<TerminalClient> client_;
    std::unordered_map<std::string, TerminalValue> variables_;
    int tellDepth_ = 0;
    std::optional<TerminalValue> result_;
    std::vector<Waiting> waiting_;
};

}  // namespace fw::script
