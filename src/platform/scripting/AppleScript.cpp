/*
 * Tokenizes and parses script text into a program, then runs it with a set of terminal client
 * options. Run and RunText return the result directly, while AppleScriptRun works in steps from
 * the event loop. Each step replays the script from its start with the replies logged so far; when
 * an exchange has no reply yet, it is sent, and its outcome leads to the next step or ends the
 * run. Both ways use ResultOf to turn exceptions into failed results. Calls without options share
 * one process-wide default set.
 */
#include "platform/scripting/AppleScript.h"

#include <QObject>
#include <QTimer>

#include <new>
#include <utility>

#include "platform/scripting/AppleScriptLexer.h"
#include "platform/scripting/AppleScriptParser.h"
#include "platform/scripting/AppleScriptRunner.h"
#include "platform/scripting/TerminalConnection.h"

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
    // A value of kind None is dropped, so it reads the same as no value: the text accessors give
    // empty results.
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

// --- AppleScript -----------------------------------------------------------------

namespace {

TerminalClientOptions& DefaultOptions() {
    static TerminalClientOptions options;
    return options;
}

}  // namespace

AppleScript::AppleScript() = default;
AppleScript::AppleScript(std::string_view text) { Compile(text); }
AppleScript::~AppleScript() = default;
AppleScript::AppleScript(const AppleScript&) = default;
AppleScript& AppleScript::operator=(const AppleScript&) = default;
AppleScript::AppleScript(AppleScript&&) noexcept = default;
AppleScript& AppleScript::operator=(AppleScript&&) noexcept = default;

bool AppleScript::Compile(std::string_view text) noexcept {
    // The old program goes first, so a failed compile leaves none behind and Run reports
    // kScriptErrorNotCompiled instead of running the earlier script.
    program_.reset();
    compileError_.clear();
    try {
        // The tokens (and the texts in them) are wiped when this block ends.
        const script::Tokens tokens = script::Tokenize(text);
        program_ = script::Parse(tokens);
        return true;
    } catch (const script::SyntaxError& e) {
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
        // The run works on its own copy, so replacing the defaults later does not change its
        // options.
        const TerminalClientOptions options = DefaultOptions();
        return Run(options);
    } catch (...) {
        return AppleScriptResult::Failure(kScriptErrorNotCompiled, "the script could not be run");
    }
}

namespace {

// The result of a run made by `run`: its value, or its failure as a result
// that is not usable. A run that waits for an exchange (ExchangePending)
// is no result: it goes on to the caller.
template <class F>
AppleScriptResult ResultOf(F&& run) {
    // ExchangePending needs its own handler ahead of the catch-all, or a waiting run would end as
    // a failed one.
    try {
        return AppleScriptResult::Success(run());
    } catch (const script::ExchangePending&) {
        throw;
    } catch (const script::RunFailure& e) {
        return AppleScriptResult::Failure(e.number, e.message);
    } catch (const TerminalUnavailableException& e) {
        return AppleScriptResult::Failure(kScriptErrorTerminalUnavailable, e.Message());
    } catch (const RuntimeException& e) {
        // An error number of 0 is replaced by kScriptErrorNotCompiled, so the failure does not
        // carry a zero.
        return AppleScriptResult::Failure(e.ErrorNumber() != 0 ? e.ErrorNumber() : kScriptErrorNotCompiled,
                                          e.Message());
    } catch (const std::bad_alloc&) {
        return AppleScriptResult::Failure(kScriptErrorNotCompiled, "out of memory");
    } catch (...) {
        return AppleScriptResult::Failure(kScriptErrorNotCompiled, "the script failed");
    }
}

}  // namespace

AppleScriptResult AppleScript::Run(const TerminalClientOptions& options) const noexcept {
    if (!program_) return AppleScriptResult::Failure(kScriptErrorNotCompiled, "the script is not compiled");
    try {
        // This runner gets no exchange log, unlike the one in State::Step. An exception that still
        // leaves ResultOf ends in the outer catch, since none may leave a noexcept method.
        return ResultOf([&] {
            script::Runner runner(options);
            return runner.Run(*program_);
        });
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

// --- Runs that wait with the event loop running ------------------------------------

struct AppleScriptRun::State {
    // Shared with the script object, so the program stays alive if the caller drops the script
    // during the run.
    std::shared_ptr<const AppleScript::Program> program;
    TerminalClientOptions options;
    std::function<void(AppleScriptResult)> done;
    script::ExchangeLog log;
    std::optional<TerminalConnection> connection;
    QObject context;  // the first step's receiver: gone with the run

    // Runs the script from its start with the answers so far: its result, or
    // its next exchange sent.
    void Step() {
        std::optional<AppleScriptResult> result;
        try {
            result = ResultOf([&] {
                // Each attempt reads the log from its beginning. A script with two exchanges runs
                // three times: the first attempt stops at exchange one, the second has that reply
                // and stops at exchange two, the third finishes.
                log.Rewind();
                script::Runner runner(options, log);
                return runner.Run(*program);
            });
        } catch (const script::ExchangePending&) {
            // Made at the first exchange and used again for later ones, so a script that needs no
            // exchange makes no connection.
            if (!connection) connection.emplace(options);
            connection->Exchange(log.TakePending(), [this](TerminalConnection::Outcome outcome) {
                if (outcome.failure) {
                    Finish(AppleScriptResult::Failure(kScriptErrorTerminalUnavailable, *outcome.failure));
                    return;
                }
                // The replies must be in the log before Step, or the replay would stop at the same
                // exchange again.
                log.Record(std::move(outcome.replies));
                Step();
            });
            return;
        } catch (...) {
            result = AppleScriptResult::Failure(kScriptErrorNotCompiled, "the script failed");
        }
        Finish(std::move(*result));
    }

    // `done` runs last: it may destroy the run.
    void Finish(AppleScriptResult result) {
        // The callback is moved to a local so that it survives when it destroys this State, and
        // the member is cleared so that a second Finish calls nothing. No member may be touched
        // after the call.
        std::function<void(AppleScriptResult)> then = std::move(done);
        done = nullptr;
        if (then) then(std::move(result));
    }
};

AppleScriptRun::AppleScriptRun(const AppleScript& script, TerminalClientOptions options,
                               std::function<void(AppleScriptResult)> done)
    : d_(std::make_unique<State>()) {
    d_->program = script.program_;
    d_->options = std::move(options);
    d_->done = std::move(done);
    State* state = d_.get();
    // Starting from the event loop keeps done from being called inside the constructor, so the
    // caller can store the run first. Destroying the run destroys the context, which cancels a
    // start still waiting.
    QTimer::singleShot(0, &d_->context, [state] {
        if (!state->program) {
            state->Finish(AppleScriptResult::Failure(kScriptErrorNotCompiled, "the script is not compiled"));
            return;
        }
        state->Step();
    });
}

AppleScriptRun::~AppleScriptRun() = default;

std::unique_ptr<AppleScriptRun> AppleScriptRun::StartText(std::string_view text, TerminalClientOptions options,
                                                          std::function<void(AppleScriptResult)> done) {
    AppleScript script;
    if (!script.Compile(text)) {
        const std::string error = script.CompileError();
        // The script has no program, so this run finishes with kScriptErrorNotCompiled; the
        // wrapper drops that result and passes on the syntax error. The error thus arrives from
        // the event loop, as other results do.
        return std::make_unique<AppleScriptRun>(
            script, std::move(options), [error, done = std::move(done)](const AppleScriptResult&) {
                done(AppleScriptResult::Failure(kScriptErrorSyntax, error));
            });
    }
    return std::make_unique<AppleScriptRun>(script, std::move(options), std::move(done));
}

TerminalClientOptions AppleScript::SetDefaultClientOptions(TerminalClientOptions options) {
    // The old options are handed back so that the caller can restore them. Runs already started
    // hold their own copy and are not affected.
    TerminalClientOptions previous = std::move(DefaultOptions());
    DefaultOptions() = std::move(options);
    return previous;
}

}  // namespace fw
