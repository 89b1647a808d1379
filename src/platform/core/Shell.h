#pragma once
// Running other programs, behind an interface that tests script.
//
// Execute runs a program from an argument vector (argv[0] is the program,
// looked up on PATH): no shell takes part, so an argument such as
// "$(touch x)" or "a b; c" reaches the program as it stands. Only a command
// line that is itself a shell command goes through ExecuteShellCommand
// ("/bin/sh -c" with the line). Quote makes a text one literal word of a
// shell command line.
//
// The call waits for the program to end (the event loop does not run
// meanwhile); the result carries the exit code (-1 when the program could not
// start or did not end normally), its standard output and its standard
// error, each decoded as UTF-8.
//
// The runner in use is the installed one, else ProcessShellRunner (QProcess).
// Tests install a ScriptedShellRunner for a scope:
//
//     fw::ScriptedShellRunner shell;
//     shell.Answer({0, "ok"});
//     app.CheckForTelnet();
//     EXPECT_EQ(shell.Calls().at(0).argv.at(0), "/bin/sh");
//
// Main thread only.

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

struct ShellResult {
    int exitCode = -1;
    std::string output;
    std::string errorOutput;
    bool started = false;
    bool timedOut = false;
};

struct ShellOptions {
    std::string workingDirectory;  // empty: the application's
    std::string input;             // written to the program's standard input
    int timeoutMs = -1;            // -1: wait as long as it runs
};

class ShellRunner {
public:
    virtual ~ShellRunner();
    virtual ShellResult Run(const std::vector<std::string>& argv, const ShellOptions& options) = 0;
};

ShellRunner& CurrentShell();
ShellRunner* SetShell(ShellRunner* runner);

class ProcessShellRunner final : public ShellRunner {
public:
    ShellResult Run(const std::vector<std::string>& argv, const ShellOptions& options) override;
};

// Records every call and answers from a queue (or a function); installed for
// its lifetime. With nothing queued a call answers exit code 0 and no output.
class ScriptedShellRunner final : public ShellRunner {
public:
    struct Call {
        std::vector<std::string> argv;
        ShellOptions options;
    };

    ScriptedShellRunner();
    ~ScriptedShellRunner() override;
    ScriptedShellRunner(const ScriptedShellRunner&) = delete;
    ScriptedShellRunner& operator=(const ScriptedShellRunner&) = delete;

    void Answer(ShellResult result) { answers_.push_back(std::move(result)); }
    void AnswerWith(std::function<ShellResult(const std::vector<std::string>&)> answer) {
        function_ = std::move(answer);
    }
    const std::vector<Call>& Calls() const noexcept { return calls_; }

    ShellResult Run(const std::vector<std::string>& argv, const ShellOptions& options) override;

private:
    ShellRunner* previous_;
    std::vector<Call> calls_;
    std::deque<ShellResult> answers_;
    std::function<ShellResult(const std::vector<std::string>&)> function_;
};

namespace Shell {
// Runs `argv` with the current runner. An empty argv is an
// InvalidArgumentException.
ShellResult Execute(const std::vector<std::string>& argv, const ShellOptions& options = {});
// Runs a shell command line: "/bin/sh", "-c", commandLine.
ShellResult ExecuteShellCommand(std::string_view commandLine, const ShellOptions& options = {});
// `text` as one literal word of a POSIX shell command line: 'it'\''s'.
std::string Quote(std::string_view text);
}  // namespace Shell

}  // namespace fw
