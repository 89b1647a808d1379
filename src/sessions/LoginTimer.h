#pragma once
// The login timer of one launch: five times a second it reads the launch's
// tab and answers the login and password prompts there by typing the login
// name or the password into the tab.
//
// A tick, in order:
//  1. When more than `timeout` (120) seconds have passed since the timer was
//     made (strictly more, on the scheduler's clock), stop.
//  2. When the exchange of an earlier tick is still under way (a Terminal
//     that is stopped, debugged or busy), skip this tick.
//  3. When no Terminal runs (TerminalAccess::AskWhetherTerminalIsRunning),
//     stop. This is asked before the tab is read, so that reading it never
//     starts a Terminal the user has quit; the timer's scripts never start
//     one either.
//  4. Read the tab's text (CheckContent). A script that fails (the tab is
//     gone) counts as an empty text; an empty text stops the timer.
//  5. Examine the text (Examine below). When it calls for an answer and the
//     tab's text is the same as at the previous tick (the output has
//     settled and the cursor waits), a password prompt gets the password
//     typed (RunScript), after which the timer stops, and a login prompt
//     gets the login name typed (unameRunScript), once.
// Steps 3 to 5 wait for the Terminal's answers with the event loop running
// (fw::TerminalConnection, fw::AppleScriptRun): one exchange at a time, each
// within the scripts' reply time, so that a Terminal that does not answer
// holds nothing but this timer.
// Stopping gives up the exchange under way, sets the mode to off, marks the
// owner done and drops the scripts (their nodes wipe the secrets in them). While the timer waits, the compiled
// typing script holds the one copy of the password in this process: the
// typing scripts' texts are wiped as soon as they are compiled and the timer
// keeps no login pair of its own.
//
// Only a prompt the cursor waits at is answered: the last non-empty line of
// the tab, ending in a colon, in a text that stood still for a tick. Text
// that merely mentions a password ("Permission denied
// (publickey,password).", a banner line that is the last one for a moment
// while it is printed) gets nothing, and so does a prompt that has been
// answered and followed by other output.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/scripting/AppleScript.h"
#include "platform/core/Timer.h"
#include "sessions/TerminalAccess.h"

namespace TerminalAccess {

class LoginTimer : public fw::Timer {
public:
    // What a look at the tab's text calls for.
    enum class Answer { Nothing, LoginName, Password };

    // Prepares the scripts for tab `tabNumber` of window `windowId` and starts
    // the timer (repeating, every 200 ms, the first tick one period from now).
    // A failure is reported ("TerminalAccess.LoginTimer.Constructor").
    LoginTimer(const std::string& windowId, const std::string& tabNumber, const LoginPair& login,
               const std::string& waitAfter, TerminalInterface* owner, const std::string& waitFor);
    ~LoginTimer() override;

    // Decides what the tab's text `contents` (lines separated by line feeds)
    // calls for. `found` is whether a line holding the launched command
    // `waitAfter` was seen (at this look or an earlier one) and is set here
    // when a line above the last non-empty line holds it. With case ignored:
    //  - the last non-empty line is the prompt when it ends in a colon
    //    (trailing blanks aside); a line holding the command is never a
    //    prompt;
    //  - Password when the command has been seen and the prompt contains
    //    `waitFor` ("password");
    //  - LoginName when the login name has not been typed (`diduname` false)
    //    and the prompt begins with "username" or "login";
    //  - Nothing otherwise.
    // An empty command is never seen.
    static Answer Examine(std::string_view contents, std::string_view waitAfter, std::string_view waitFor,
                          bool& found, bool diduname);

    // The scripts: "tell application "Terminal"", then "get contents of tab N
    // of window id "W"" or "do script "<text>" in tab N of window id "W"",
    // then "end tell". TypeScript's text holds `text` (a password, maybe) in
    // one buffer and nowhere else: the caller wipes it (fw::WipeSecret).
    static std::string ContentScript(std::string_view windowId, std::string_view tabNumber);
    static std::string TypeScript(std::string_view text, std::string_view windowId, std::string_view tabNumber);

    bool Found() const noexcept { return found_; }
    bool Diduname() const noexcept { return diduname_; }
    double startTime() const noexcept { return startTime_; }
    std::int64_t timeout() const noexcept { return timeout_; }
    const std::string& waitAfter() const noexcept { return waitAfter_; }
    const std::string& waitFor() const noexcept { return waitFor_; }
    // Whether an exchange with the Terminal is under way (a tick's question,
    // read or typing, answered from the event loop).
    bool Exchanging() const noexcept { return exchange_ != nullptr; }

protected:
    void Action() override;

private:
    void Stop();
    void Tick();
    // The steps of a tick after each answer: whether the Terminal runs, the
    // tab's text.
    void Asked(bool terminalRuns);
    void Read(const fw::AppleScriptResult& content);
    // Runs `script` with the event loop running as the exchange under way;
    // `then` gets its result.
    void Exchange(const fw::AppleScript& script, std::function<void(const fw::AppleScriptResult&)> then);

    fw::AppleScript checkContent_;
    fw::AppleScript runScript_;
    fw::AppleScript unameRunScript_;
    TerminalInterface* myOwner_ = nullptr;
    double startTime_ = 0;
    std::int64_t timeout_ = 120;
    std::string waitAfter_;
    std::string waitFor_;
    bool found_ = false;
    bool diduname_ = false;
    bool looked_ = false;          // the tab's text has been read before
    std::size_t lastText_ = 0;     // the hash of the text read at the previous tick
    std::shared_ptr<void> exchange_;  // the one exchange under way, if any
};

}  // namespace TerminalAccess
