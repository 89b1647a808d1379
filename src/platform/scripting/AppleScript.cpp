#include "platform/scripting/AppleScript.h"

#include <new>
#include <utility>

#include "platform/scripting/AppleScriptLexer.h"
#include "platform/scripting/AppleScriptParser.h"
#include "platform/scripting/AppleScriptRunner.h"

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
        const TerminalClientOptions options = DefaultOptions();
        return Run(options);
    } catch (...) {
        return AppleScriptResult::Failure(kScriptErrorNotCompiled, "the script could not be run");
    }
}

AppleScriptResult AppleScript::Run(const TerminalClientOptions& options) const noexcept {
    if (!program_) return AppleScriptResult::Failure(kScriptErrorNotCompiled, "the script is not compiled");
    try {
        script::Runner runner(options);
        return AppleScriptResult::Success(runner.Run(*program_));
    } catch (const script::RunFailure& e) {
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
