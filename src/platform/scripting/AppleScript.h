#pragma once
// The in-process script runner: compiles and runs the small AppleScript
// dialect that the application speaks to the Terminal, and evaluates it
// through fw::TerminalClient.
//
// The language, exactly as far as the application's scripts need it:
//
//   tell application "Terminal"            -- or "Terminal.app"
//     activate
//     close window 1
//     set res to do script ""              -- a new window; res is its tab
//     set res to tab 2 of window id "345"  -- a tab, resolved when it is set
//     set current settings of res to settings set named "Pro"
//     repeat with w in windows
//       set thetabs to tabs of w
//       if (count of thetabs) > 0 then
//         if item 1 of thetabs is res then
//           set bounds of w to {100,50,900,650}
//         end if
//       end if
//     end repeat
//     do script "ls" in res
//     set custom title of res to "Title"
//     get contents of tab 1 of window id "345"
//     get id of settings sets
//     get res
//   end tell
//
// Lexical rules: keywords and variable names ignore letter case (ASCII);
// lines end in a carriage return, a line feed or both; blanks and tabs
// separate words; "--" starts a comment that runs to the line end. String
// literals stand between double quotes and know two escapes, \" and \\ (any
// other backslash is a compile error); a literal may span lines. Integers are
// decimal, with a leading "-" for negative ones. Lists are {a, b, ...}.
//
// Statements: tell application "<name>" ... end [tell]; set <variable> to
// <expression>; set <property> of <object> to <expression>; repeat with <v>
// in <expression> ... end [repeat]; if <condition> then ... [else ...] end
// [if]; the commands activate, close <object>, do script <text> [in <tab>],
// get <expression>; or an expression alone. Expressions: literals, lists,
// variables, (…), the objects windows, window N, window id W, tabs of <window>,
// tab N of <window>, settings sets, settings set named "…", settings set id
// "…", <property> of <object> (bounds, contents, current settings, custom
// title, frontmost, id, index, name, selected, selected tab), count [of]
// <expression>, item N of <list> (negative N counts from the end), and the
// comparisons =, is, is not, ≠, >, <, ≥, ≤, >=, <= (texts compare ignoring
// letter case; order only between two integers or two texts).
//
// Evaluation: objects of the Terminal are specifiers until a value is needed;
// a specifier used as a value (set to a variable, compared, returned) is
// resolved by asking the Terminal, so `set res to tab 2 of window 1` holds
// "tab 2 of window id 345" from then on. "Terminal" and "Terminal.app" (in any
// letter case) name the same program; a tell block of any other application
// fails when it runs, and so does a Terminal command outside every tell block.
// `window id` takes an integer or its decimal text. The result of a script is
// the value of the last statement that ran (a set statement gives the value
// set; activate and close give none).
//
// Failures: Compile never throws (a text that is not a script leaves the
// script uncompiled with an error text); Run never throws (a script that is
// not compiled, or whose run fails, gives a result that is not usable). Error
// texts never quote the script's own texts, which may be passwords.
//
// Secrets: the runner never copies a script's source text (it stays the
// caller's to wipe). Every copy it makes of the texts in it is wiped when done
// with: the token texts once compiled (AppleScriptLexer.h), the compiled
// script's literals when the last AppleScript sharing it clears it, compiles
// again or goes (AppleScriptParser.h), and the run-time values, variables and
// the text sent by `do script` when the run ends (AppleScriptRunner.h). A
// usable result's value is handed to the caller.
//
// The Terminal is reached only when a statement needs it: one connection per
// run, made by a fw::TerminalClient with the options given (by default the
// process-wide ones, which start the Terminal when it is not running and wait
// for its socket up to their start limit). A command whose answer nothing
// reads waits for the next request whose answer is needed and goes with it
// in one exchange, with the same outcome as when each is waited for (see
// AppleScriptRunner.h).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scripting/TerminalScripting.h"

namespace fw {

// Error numbers of the runner's own failures (the Terminal's own error
// replies keep their numbers).
inline constexpr int kScriptErrorSyntax = -2741;         // the text is not a script
inline constexpr int kScriptErrorNotCompiled = -2700;    // Run without a compiled script
inline constexpr int kScriptErrorUndefined = -2753;      // a variable without a value
inline constexpr int kScriptErrorUnknownApplication = -1728;  // tell application "<other>"
inline constexpr int kScriptErrorTerminalUnavailable = -600;  // the Terminal cannot be reached

// What a run gives.
class AppleScriptResult {
public:
    // A result that is not usable, with the failure's number and text.
    static AppleScriptResult Failure(int errorNumber, std::string error);
    // A finished run and its value (none when the last statement gave none).
    static AppleScriptResult Success(std::optional<TerminalValue> value);

    // Whether the script compiled and ran to its end.
    bool Usable() const noexcept { return usable_; }
    // The result as AppleScript shows a value: a text between double quotes
    // with each backslash and double quote preceded by a backslash (line
    // feeds and every other character as they are), a tab as
    // tab 1 of window id 345, a list as {a, b}, integers in decimal (see
    // TerminalValue::DisplayText). The empty text when the result is not
    // usable or the run gave no value.
    std::string DisplayText() const;
    // The result as a list of texts: each item of a list as text, a single
    // value as a one-item list; empty when not usable or no value.
    std::vector<std::string> TextList() const;
    // A text result as the text itself (no quotes, no escapes); any other
    // value as its display text; empty when not usable or no value.
    std::string Text() const;

    const std::optional<TerminalValue>& Value() const noexcept { return value_; }
    int ErrorNumber() const noexcept { return errorNumber_; }
    const std::string& Error() const noexcept { return error_; }

private:
    bool usable_ = false;
    std::optional<TerminalValue> value_;
    int errorNumber_ = 0;
    std::string error_;
};

class AppleScript {
public:
    // An uncompiled script.
    AppleScript();
    // Compiles `text` at once (see Compile).
    explicit AppleScript(std::string_view text);
    ~AppleScript();
    AppleScript(const AppleScript&);
    AppleScript& operator=(const AppleScript&);
    AppleScript(AppleScript&&) noexcept;
    AppleScript& operator=(AppleScript&&) noexcept;

    // Compiles `text`, replacing what was compiled before. Returns whether it
    // compiled; when not, the script is uncompiled and CompileError() says
    // where and why. Never throws.
    bool Compile(std::string_view text) noexcept;
    bool IsCompiled() const noexcept { return program_ != nullptr; }
    // "line 3: expected \"to\"", or empty after a successful compile.
    const std::string& CompileError() const noexcept { return compileError_; }

    // Runs the compiled script with a client of the process-wide options, or
    // of `options`. Never throws; an uncompiled script gives a result that is
    // not usable (kScriptErrorNotCompiled).
    AppleScriptResult Run() const noexcept;
    AppleScriptResult Run(const TerminalClientOptions& options) const noexcept;

    // Drops the compiled script (and the texts in it).
    void Clear() noexcept;

    // Compiles and runs `text` once; a compile failure is a result that is not
    // usable (kScriptErrorSyntax).
    static AppleScriptResult RunText(std::string_view text) noexcept;
    static AppleScriptResult RunText(std::string_view text, const TerminalClientOptions& options) noexcept;

    // `text` in string-literal form, its double quotes included: "a\"b\\c".
    static std::string Quote(std::string_view text);
    // The text a string literal's inside stands for: \" gives ", \\ gives \,
    // any other backslash stays as it is. Quote(x) without its quotes reads
    // back as x.
    static std::string Unquote(std::string_view literalInside);

    // The client options of Run() without options. By default the Terminal's
    // own socket, starting the Terminal when it is not running. Returns the
    // previous options.
    static TerminalClientOptions DefaultClientOptions();
    static TerminalClientOptions SetDefaultClientOptions(TerminalClientOptions options);

    struct Program;

private:
    friend class AppleScriptRun;
    std::shared_ptr<const Program> program_;
    std::string compileError_;
};

// A run that waits with the event loop running: each exchange with the
// Terminal goes through a fw::TerminalConnection (TerminalConnection.h), and
// once it is answered the script runs again from its start with the answers
// so far (AppleScriptRunner.h: ExchangeLog), so that nothing is sent twice
// and the run does exactly what Run does. The result, as Run gives it, comes
// to `done` from the event loop, never before the constructor returns.
// Destroying the run gives it up: its connection is closed and `done` is not
// called. Main thread only.
class AppleScriptRun {
public:
    AppleScriptRun(const AppleScript& script, TerminalClientOptions options,
                   std::function<void(AppleScriptResult)> done);
    ~AppleScriptRun();
    AppleScriptRun(const AppleScriptRun&) = delete;
    AppleScriptRun& operator=(const AppleScriptRun&) = delete;

    // Compiles `text` and runs it so (a compile failure comes to `done` too).
    static std::unique_ptr<AppleScriptRun> StartText(std::string_view text, TerminalClientOptions options,
                                                     std::function<void(AppleScriptResult)> done);

    struct State;

private:
    std::unique_ptr<State> d_;
};

}  // namespace fw
