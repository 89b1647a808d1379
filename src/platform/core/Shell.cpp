#include "platform/core/Shell.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include "platform/core/Errors.h"
#include "platform/core/Text.h"

namespace fw {

namespace {

ShellRunner*& Installed() {
    static ShellRunner* runner = nullptr;
    return runner;
}

std::string Decode(const QByteArray& bytes) { return FromQString(QString::fromUtf8(bytes)); }

}  // namespace

ShellRunner::~ShellRunner() = default;

ShellRunner& CurrentShell() {
    static ProcessShellRunner process;
    ShellRunner* installed = Installed();
    return installed != nullptr ? *installed : process;
}

ShellRunner* SetShell(ShellRunner* runner) {
    ShellRunner* previous = Installed();
    Installed() = runner;
    return previous;
}

ShellResult ProcessShellRunner::Run(const std::vector<std::string>& argv, const ShellOptions& options) {
    ShellResult result;
    if (argv.empty()) return result;
    QProcess process;
    QStringList arguments;
    for (std::size_t i = 1; i < argv.size(); ++i) arguments << ToQString(argv[i]);
    if (!options.workingDirectory.empty()) process.setWorkingDirectory(ToQString(options.workingDirectory));
    process.setProgram(ToQString(argv.front()));
    process.setArguments(arguments);
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(-1)) {
        result.errorOutput = FromQString(process.errorString());
        return result;
    }
    result.started = true;
    if (!options.input.empty()) {
        process.write(options.input.data(), static_cast<qint64>(options.input.size()));
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(options.timeoutMs)) {
        if (process.state() != QProcess::NotRunning) {
            result.timedOut = true;
            process.kill();
            process.waitForFinished(-1);
        }
    }
    result.output = Decode(process.readAllStandardOutput());
    result.errorOutput = Decode(process.readAllStandardError());
    if (!result.timedOut && process.exitStatus() == QProcess::NormalExit) result.exitCode = process.exitCode();
    return result;
}

ScriptedShellRunner::ScriptedShellRunner() : previous_(SetShell(this)) {}

ScriptedShellRunner::~ScriptedShellRunner() { SetShell(previous_); }

ShellResult ScriptedShellRunner::Run(const std::vector<std::string>& argv, const ShellOptions& options) {
    calls_.push_back(Call{argv, options});
    if (!answers_.empty()) {
        ShellResult result = std::move(answers_.front());
        answers_.pop_front();
        return result;
    }
    if (function_) return function_(argv);
    ShellResult result;
    result.exitCode = 0;
    result.started = true;
    return result;
}

namespace Shell {

ShellResult Execute(const std::vector<std::string>& argv, const ShellOptions& options) {
    if (argv.empty()) throw InvalidArgumentException("Shell.Execute: no program");
    return CurrentShell().Run(argv, options);
}

ShellResult ExecuteShellCommand(std::string_view commandLine, const ShellOptions& options) {
    return Execute({"/bin/sh", "-c", std::string(commandLine)}, options);
}

std::string Quote(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    out += "'";
    return out;
}

}  // namespace Shell

}  // namespace fw
