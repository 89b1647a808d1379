#pragma once
// The application's voice towards the Terminal: one launch of one session
// (TerminalInterface), whether the Terminal runs, and the Terminal's settings
// sets. Scripts are built as texts and run in-process by fw::AppleScript.
//
// Script texts: lines end in one carriage return, the last line "end tell"
// has none. Every text placed between double quotes — the command, the title,
// the settings-set name, the window id, and the login timer's login name and
// password — is written in string-literal form (fw::AppleScript::Quote), so
// that no text can break a script or change what it does.
//
// Tabs of a tabbed launch: the Terminal numbers a window's tabs from 1 and
// adds a new tab at the end, so after the launch with index 0 and n Command-T
// presses the tab for the launch with index n is tab n + 1. Every launch of a
// tabbed group addresses the window that the index-0 launch opened by its id
// (when it is given), not whatever window is in front.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Dictionary.h"
#include "platform/scripting/AppleScript.h"
#include "platform/scripting/TerminalScripting.h"

namespace TerminalAccess {

class LoginTimer;

// A login name (Left) and its password (Right).
struct LoginPair {
    std::string Left;
    std::string Right;
};

// What a launch script is made of.
struct LaunchScriptParts {
    std::string title;
    std::string command;          // as the shell is to receive it
    std::string settingsSetName;  // empty: the settings are left alone
    bool activate = true;         // read by the new-window form only
    // Empty, or left, top, right, bottom: four integer texts. Any other list,
    // or a text that is not an integer, gives no bounds.
    std::vector<std::string> bounds;
    bool tabForm = false;         // the tab form of the constructor
    std::int64_t tabIndex = 0;    // tab form: 0 opens a window, n > 0 runs in tab n + 1
    // Tab launches (tab form, index above 0): the id of the window the
    // index-0 launch opened; empty addresses the front window ("window 1").
    std::string windowId;
    bool terminalWasRunning = true;  // without it, the Terminal's own first window is closed
};

// Why a launch script gave no tab.
struct LaunchFailure {
    std::string message;               // the script runner's error, for people
    bool terminalUnavailable = false;  // the Terminal could not be reached or started
};

// One launch of one session: opens a window (or addresses a tab), applies the
// settings set and the bounds, runs the command, titles the tab, and starts a
// login timer when a password is to be typed.
class TerminalInterface {
public:
    // The new-window form.
    TerminalInterface(const std::string& title, const std::string& command, const std::string& settingsSetName,
                      bool activate, const std::vector<std::string>& bounds, const std::optional<LoginPair>& login);
    // The tab form: always brings the Terminal to the front. Index 0 opens a
    // new window as the new-window form does; index n above 0 runs in tab
    // n + 1 of the window `windowId` (the id the index-0 launch gave; empty:
    // the front window).
    TerminalInterface(const std::string& title, const std::string& command, const std::string& settingsSetName,
                      bool activate, const std::vector<std::string>& bounds, const std::optional<LoginPair>& login,
                      std::int64_t tabIndex, const std::string& windowId = {});
    ~TerminalInterface();
    // The same launch made with the event loop running (a program with an
    // application): its exchanges with the Terminal wait as those of
    // fw::TerminalConnection do, so that a Terminal that does not answer
    // holds nothing but this launch. `opened` is called from the event loop
    // once the launch is made (Done, ID, TabNumber, Failure and the login
    // timer then are what the constructors give), never before Start
    // returns. Destroying the launch gives it up. A failure is reported as
    // the constructors report theirs.
    static std::shared_ptr<TerminalInterface> Start(const LaunchScriptParts& parts,
                                                    const std::optional<LoginPair>& login,
                                                    std::function<void()> opened);
    TerminalInterface(const TerminalInterface&) = delete;
    TerminalInterface& operator=(const TerminalInterface&) = delete;

    // The launch needs nothing more (its script ran and no password is to be
    // typed, or its login timer finished). A launch whose script gave no
    // usable result never becomes done.
    bool Done() const noexcept { return done_; }
    void setDone(bool value) noexcept { done_ = value; }
    // The id of the Terminal window holding the launch's tab; empty when the
    // script gave no usable result.
    const std::string& ID() const noexcept { return id_; }
    // The tab's number in that window (empty likewise).
    const std::string& TabNumber() const noexcept { return tabNumber_; }
    // Why the script gave no usable result: the runner's error, or an answer
    // that names no tab; none when it gave a tab (or did not run: a failure
    // reported to the error window).
    const std::optional<LaunchFailure>& Failure() const noexcept { return failure_; }
    LoginTimer* myLoginTimer() const noexcept { return loginTimer_.get(); }

    // The launch script's text.
    static std::string BuildLaunchScript(const LaunchScriptParts& parts);
    // Reads a launch script's result shown as display text: exactly
    // "tab N of window id W" with N and W positive decimal integers; nullopt
    // for anything else.
    static std::optional<fw::TerminalTabRef> ParseLaunchResult(std::string_view displayText);

    // Whether the launch is under way (Start's, not yet made).
    bool Pending() const noexcept { return pending_ != nullptr; }

    struct Underway;

private:
    TerminalInterface() = default;
    void Launch(const LaunchScriptParts& parts, const std::optional<LoginPair>& login);
    // The launch script ran and gave `result`: the tab, or why none.
    void Made(const std::string& command, const std::optional<LoginPair>& login, const fw::AppleScriptResult& result);
    void RunScript();
    void Opened();

    std::unique_ptr<Underway> pending_;
    bool done_ = false;
    std::string id_;
    std::string tabNumber_;
    std::optional<LaunchFailure> failure_;
    std::unique_ptr<LoginTimer> loginTimer_;
};

// Whether our Terminal runs: it answers on its socket (the script runner's
// socket, a connection that passes the client's checks, and a reply). Other
// processes that happen to be named "Terminal" do not count. Never throws.
bool TerminalIsRunning();
// TerminalIsRunning asked with the event loop running: `done` gets the answer
// from the event loop, never before this returns (the Terminal's answer, or
// the check set for tests when one is). Destroying what is returned gives the
// question up.
std::shared_ptr<void> AskWhetherTerminalIsRunning(std::function<void(bool)> done);
// Replaces the check behind TerminalIsRunning (for tests); an empty function
// restores the socket check. Returns the previous one.
std::function<bool()> SetTerminalIsRunningCheck(std::function<bool()> check);

// The ids, and the names, of the Terminal's settings sets, in the Terminal's
// order, as SettingsSetsNow gives them: a running Terminal's answer, else
// the sets of its preferences file (no Terminal is started to list them). A
// failure is reported ("TerminalAccess.GetTerminalSettingsSetsIDs",
// "TerminalAccess.GetTerminalSettingsSetsNames") and gives an empty list; a
// running Terminal that gives no usable answer gives an empty list.
std::vector<std::string> GetTerminalSettingsSetsIDs();
std::vector<std::string> GetTerminalSettingsSetsNames();
// Settings-set id to name, from one SettingsSetsNow; null after a failure
// (reported with "TerminalAccess.GetTerminalSettingsSets"), a name list
// shorter than the id list included.
fw::DictionaryRef GetTerminalSettingsSets();

// The three-line script of a settings-set query ("get id of settings sets").
std::string SettingsSetsScript(std::string_view property);
// Runs the settings-set query of `property` ("id", "name"). A Terminal it
// has to start opens no window of its own: only the answer is wanted. With
// `startTerminal` false, no Terminal is started: the query fails when none
// runs.
fw::AppleScriptResult QuerySettingsSets(std::string_view property, bool startTerminal = true);

// The Terminal's settings sets as they are now, ids and names in the
// Terminal's order.
struct SettingsSets {
    std::vector<std::string> ids;
    std::vector<std::string> names;
    // A running Terminal could not be asked: why (ids and names are then
    // what it did answer, if anything).
    std::optional<std::string> failure;
};
// While a Terminal runs, its answer (it read its preferences file when it
// started). With none running, the sets a Terminal started now would have,
// read from its preferences file, which is neither written nor changed, and
// no Terminal is started: the built-in sets when the file is missing; when
// it cannot be read or is damaged, the built-in sets, as the Terminal then
// uses them, and one notice that names the file and what is wrong. A
// Terminal that ends between the check and the question: its file.
SettingsSets SettingsSetsNow();
// SettingsSetsNow asked with the event loop running, each exchange with the
// Terminal waiting as those of fw::TerminalConnection do: `done` gets the
// sets from the event loop, never before this returns, so that a Terminal
// that is stopped holds nothing but the question (a Terminal that does not
// answer whether it runs is not running: its file's sets). Destroying what
// is returned gives the question up.
std::shared_ptr<void> AskSettingsSets(std::function<void(SettingsSets)> done);

}  // namespace TerminalAccess
