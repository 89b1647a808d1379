#include "sessions/LoginTimer.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/Errors.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Secret.h"
#include "platform/core/Text.h"

namespace TerminalAccess {

namespace {

using fw::AppleScript;

constexpr char kLineEnd = '\r';

bool IsBlankLine(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

bool IsDecimal(std::string_view text) {
    return !text.empty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Compiles the script that types `text` into the tab; the script's text,
// which holds `text`, is wiped once compiled (the compiled script keeps its
// own copy until Clear).
void CompileTypeScript(AppleScript& script, std::string_view text, std::string_view windowId,
                       std::string_view tabNumber) {
    std::string source = LoginTimer::TypeScript(text, windowId, tabNumber);
    const fw::SecretGuard sourceGuard(source);
    script.Compile(source);
}

// The options of the timer's scripts: the process-wide ones, but never
// starting a Terminal (a Terminal started now would not hold the tab).
fw::TerminalClientOptions NoStartOptions() {
    fw::TerminalClientOptions options = AppleScript::DefaultClientOptions();
    options.startIfNotRunning = false;
    return options;
}

}  // namespace

LoginTimer::LoginTimer(const std::string& windowId, const std::string& tabNumber, const LoginPair& login,
                       const std::string& waitAfter, TerminalInterface* owner, const std::string& waitFor)
    : myOwner_(owner) {
    fw::Guard("TerminalAccess.LoginTimer.Constructor", [&] {
        // Only a tab number and a window id as the launch gave them make
        // scripts; anything else leaves them uncompiled, and the first tick
        // then reads no text and stops.
        const bool addressable = IsDecimal(tabNumber) && IsDecimal(windowId);
        if (addressable) checkContent_.Compile(ContentScript(windowId, tabNumber));
        startTime_ = fw::Microseconds() / 1e6;
        timeout_ = 120;
        // The timer keeps one copy of the password while it waits: the one
        // in the compiled runScript_, whose nodes wipe their texts when Stop
        // or the destructor drops it. The typing script's text is wiped as
        // soon as it is compiled, and nothing else keeps the pair.
        if (addressable) {
            CompileTypeScript(runScript_, login.Right, windowId, tabNumber);
            CompileTypeScript(unameRunScript_, login.Left, windowId, tabNumber);
        }
        waitAfter_ = waitAfter;
        waitFor_ = waitFor;
        setPeriod(200);
        setMode(ModeMultiple);
    });
}

LoginTimer::~LoginTimer() {
    exchange_.reset();
    runScript_.Clear();
    unameRunScript_.Clear();
}

std::string LoginTimer::ContentScript(std::string_view windowId, std::string_view tabNumber) {
    return std::string("tell application \"Terminal\"") + kLineEnd + "get contents of tab " + std::string(tabNumber) +
           " of window id " + AppleScript::Quote(windowId) + kLineEnd + "end tell";
}

std::string LoginTimer::TypeScript(std::string_view text, std::string_view windowId, std::string_view tabNumber) {
    // `text` may be a password: the script is built in one buffer of its
    // final size, so that no outgrown buffer holding it is left unwiped, and
    // the quoted copy is wiped here. The caller wipes the script.
    std::string quoted = AppleScript::Quote(text);
    const fw::SecretGuard quotedGuard(quoted);
    const std::string window = AppleScript::Quote(windowId);
    constexpr std::string_view kHead = "Tell application \"Terminal\"\rdo script ";
    constexpr std::string_view kInTab = " in tab ";
    constexpr std::string_view kOfWindow = " of window id ";
    constexpr std::string_view kTail = "\rend tell";
    std::string script;
    script.reserve(kHead.size() + quoted.size() + kInTab.size() + tabNumber.size() + kOfWindow.size() +
                   window.size() + kTail.size());
    script.append(kHead).append(quoted).append(kInTab).append(tabNumber).append(kOfWindow).append(window).append(kTail);
    return script;
}

LoginTimer::Answer LoginTimer::Examine(std::string_view contents, std::string_view waitAfter,
                                       std::string_view waitFor, bool& found, bool diduname) {
    std::vector<std::string_view> lines;
    for (;;) {
        const auto feed = contents.find('\n');
        lines.push_back(contents.substr(0, feed));
        if (feed == std::string_view::npos) break;
        contents.remove_prefix(feed + 1);
    }
    std::size_t last = lines.size();
    while (last > 0 && IsBlankLine(lines[last - 1])) --last;
    if (last == 0) return Answer::Nothing;
    std::string_view prompt = lines[last - 1];
    while (!prompt.empty() && (prompt.back() == ' ' || prompt.back() == '\t' || prompt.back() == '\r')) {
        prompt.remove_suffix(1);
    }

    const auto holdsCommand = [&](std::string_view line) {
        return !waitAfter.empty() && fw::FindCI(line, waitAfter) >= 0;
    };
    for (std::size_t i = 0; i + 1 < last; ++i) {
        if (holdsCommand(lines[i])) found = true;
    }
    if (holdsCommand(prompt)) {
        found = true;
        return Answer::Nothing;
    }
    if (prompt.back() != ':') return Answer::Nothing;
    if (found && !waitFor.empty() && fw::FindCI(prompt, waitFor) >= 0) return Answer::Password;
    if (!diduname && (fw::StartsWithCI(prompt, "username") || fw::StartsWithCI(prompt, "login"))) {
        return Answer::LoginName;
    }
    return Answer::Nothing;
}

void LoginTimer::Action() {
    fw::Guard("TerminalAccess.LoginTimer.Action", [&] { Tick(); });
}

void LoginTimer::Tick() {
    if (Mode() == ModeOff) return;
    const double now = fw::Microseconds() / 1e6;
    if (now > startTime_ + static_cast<double>(timeout_)) {
        Stop();
        return;
    }
    // One exchange with the Terminal at a time: a tick that finds the one
    // before still under way (a Terminal that is stopped or busy) skips.
    if (exchange_) return;
    exchange_ = AskWhetherTerminalIsRunning([this](bool runs) {
        const std::shared_ptr<void> asked = std::move(exchange_);  // dropped when this returns
        fw::Guard("TerminalAccess.LoginTimer.Action", [&] { Asked(runs); });
    });
}

void LoginTimer::Asked(bool terminalRuns) {
    if (Mode() == ModeOff) return;
    if (!terminalRuns) {
        Stop();
        return;
    }
    Exchange(checkContent_, [this](const fw::AppleScriptResult& content) { Read(content); });
}

void LoginTimer::Read(const fw::AppleScriptResult& content) {
    if (Mode() == ModeOff) return;
    // The tab's text itself: the display form's enclosing quotes and
    // escapes left out, so that a command holding a quote is still seen.
    const bool isText = content.Value() && content.Value()->kind == fw::TerminalValue::Kind::Text;
    const std::string text = isText ? content.Text() : std::string();
    if (text.empty()) {
        Stop();
        return;
    }
    const std::size_t hash = std::hash<std::string>{}(text);
    const bool settled = looked_ && hash == lastText_;
    looked_ = true;
    lastText_ = hash;
    const Answer answer = Examine(text, waitAfter_, waitFor_, found_, diduname_);
    if (!settled) return;
    switch (answer) {
        case Answer::Password:
            Exchange(runScript_, [this](const fw::AppleScriptResult&) { Stop(); });
            return;
        case Answer::LoginName:
            Exchange(unameRunScript_, [this](const fw::AppleScriptResult&) { diduname_ = true; });
            return;
        case Answer::Nothing: return;
    }
}

void LoginTimer::Exchange(const fw::AppleScript& script, std::function<void(const fw::AppleScriptResult&)> then) {
    exchange_ = std::make_shared<fw::AppleScriptRun>(
        script, NoStartOptions(), [this, then = std::move(then)](fw::AppleScriptResult result) {
            const std::shared_ptr<void> ran = std::move(exchange_);  // dropped when this returns
            fw::Guard("TerminalAccess.LoginTimer.Action", [&] { then(result); });
        });
}

void LoginTimer::Stop() {
    exchange_.reset();  // the exchange under way is given up
    setMode(ModeOff);
    if (myOwner_ != nullptr) myOwner_->setDone(true);
    checkContent_.Clear();
    runScript_.Clear();
    unameRunScript_.Clear();
}

}  // namespace TerminalAccess
