#pragma once
// The session launcher: the one road from a session record to a running
// Terminal tab, and the new tab between two launches of a tabbed group.
//
// One object, the LaunchQueue, owns every launch from the moment it is asked
// for until it is done, as Qt's network access manager owns its replies: a
// user's action (Return in the sessions list, a "Launch Group" item, files
// dropped on a File Drop session) hands it the steps of one launch, and the
// queue carries them out in order, one after another, from the event loop:
//
//   LaunchButton_Action ─ Launch(steps) ─┐
//                                        ▼
//   queued ─▶ started ─▶ (waiting for the keyring's password) ─▶
//             (waiting for the Terminal to start) ─▶ opened in the Terminal ─▶ done
//                  │                                       │
//                  └── refused (a stored value no command line can carry,
//                      no window of its tabbed launch) ────┴── told in one notice
//
// A step runs when no step before it is being carried out or waits. When the
// queue is idle the first step of a launch runs before Launch returns (so one
// launch is as immediate as it ever was); every other step runs from the
// event loop, a few milliseconds' worth at a time, so that the windows
// answer, repaint, quit (and SIGTERM is acted on) between any two. Nothing of
// it holds the event loop to wait: a launch that types the keyring's password
// waits for the keyring's answer (which may take an unlock prompt of the
// keyring daemon), and a window launch with no Terminal running starts one
// (without a window of its own: the launch opens its window) and waits for it
// to answer, both with the event loop running; the steps asked for meanwhile
// wait behind it. So does every launch's exchange with the Terminal (whether
// it runs, the launch script): the step goes on when the answer comes, or
// tells the failure as below when the reply time runs out, so that a
// Terminal that is stopped, debugged or flooded holds nothing but the queue,
// which Stop (and Escape in the sessions window) and Quit end at once. When the user does not unlock the keyring the launch goes on
// without the password, the later launches of the run ask the keyring without
// its unlock prompt (the user answered it once), and one notice names the
// sessions whose passwords are not typed when the queue is idle again, so that
// the user can type them; a keyring that cannot be read is told once (by the
// lookup) and not asked again until then. A program
// without an application (no event loop to wait in) has every step carried
// out before Launch returns, the Terminal started and waited for by the
// launch script's client.
//
// What did not open is told once: the sessions of the launches asked for
// since the queue was last idle that were refused are listed in one notice
// when the queue is idle again (the first few by label and reason, then how
// many more). A Terminal that cannot be started, or that can no longer be
// reached (its display gone, say), stops the queue: the steps still waiting
// are dropped and one notice tells why and how many sessions were not
// opened. Stop drops them too, at the user's word (the progress notice's
// Stop button); the steps are forgotten when the application quits.
//
// A tabbed launch is the session steps with the indexes 0, 1, 2, ..., with a
// new tab between two of them. The launch with index 0 opens a window and the
// launcher keeps that window's id; every later launch of the sequence runs in
// the tab that the preceding new tab opened in that same window, addressed by
// the window's id, and the new tab brings that window to the front before it
// presses Command-T. The window belongs to its group alone: each index-0
// launch forgets the previous group's window first, so when it gives no
// window (a cancelled file choice, a missing record, a Terminal that gave no
// answer) no new tab is opened and the later launches of the sequence open
// nothing, each listed as not opened, rather than run in an earlier group's
// window or in whatever window is in front.
//
// Bounds are read as integers: a position value that is not an integer, or
// sums beyond the 64-bit range, give no bounds.
//
// Main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Dictionary.h"
#include "platform/scripting/TerminalScripting.h"

namespace TerminalAccess {

// One step of a launch: a session to open, or a new tab between two sessions
// of a tabbed launch.
struct LaunchStep {
    // The session record (null for a new tab; a null record to launch is a
    // failure, reported with "TerminalAccess.LaunchSession").
    fw::DictionaryRef session;
    // Below 0 with no group: a window of its own, brought to the front when
    // the session's `ToFront` is on (the default). 0, 1, 2, ...: a tabbed
    // launch (always to the front); the group record, when given, supplies
    // the bounds of the index-0 launch.
    std::int64_t tabIndex = -1;
    fw::DictionaryRef group;
    bool newTab = false;

    static LaunchStep Session(fw::DictionaryRef session, std::int64_t tabIndex = -1, fw::DictionaryRef group = {});
    static LaunchStep NewTab();
};

// The steps that open `sessions` in their order: each in a window of its
// own, or, `tabbed`, as the tabs 0, 1, 2, ... of one window with `group`
// (which may be null) and a new tab between two of them, none after the last.
std::vector<LaunchStep> SessionSteps(const std::vector<fw::DictionaryRef>& sessions, bool tabbed,
                                     const fw::DictionaryRef& group);

// What the queue is doing.
enum class LaunchState {
    Idle,                // nothing asked for is left
    Launching,           // a step is carried out, or waits for its turn in the event loop
    WaitingForPassword,  // the current launch waits for the keyring's answer
    WaitingForTerminal,  // the current launch waits for the Terminal it started
};

// The queue's progress over the launches asked for since it was last idle.
struct LaunchProgress {
    LaunchState state = LaunchState::Idle;
    std::size_t done = 0;   // sessions carried out (opened or not)
    std::size_t total = 0;  // sessions asked for
    // The label of the session being launched (as stored; show it with
    // fw::DisplayLabel).
    std::string label;
    bool operator==(const LaunchProgress&) const = default;
};

// The queue of launches (see the top of this file). One per process.
class LaunchQueue {
public:
    static LaunchQueue& Instance();
    ~LaunchQueue();
    LaunchQueue(const LaunchQueue&) = delete;
    LaunchQueue& operator=(const LaunchQueue&) = delete;

    // Asks for one launch: `steps` run in their order after every step asked
    // for before. A failure of a step is reported with
    // "TerminalAccess.LaunchSession" ("TerminalAccess.PressTab" for a new
    // tab) and the queue goes on with the next.
    void Launch(std::vector<LaunchStep> steps);
    // Gives up every launch not yet made: the steps still waiting are
    // dropped and a launch waiting for the keyring or for the Terminal to
    // start is given up (an unlock prompt stays up for the user to answer;
    // a Terminal being started is left to come up). What was refused so far
    // is told. Nothing when idle.
    void Stop();

    LaunchProgress Progress() const;
    // The steps not yet done: those waiting, and the launch under way when it
    // waits for the keyring or for the Terminal.
    std::size_t StepsWaiting() const;
    // Told each time the progress changes (a step done, a wait begun, idle
    // again), from the step's end; the progress notice follows it. Returns
    // the previous one.
    std::function<void(const LaunchProgress&)> SetProgressWatcher(std::function<void(const LaunchProgress&)> watcher);
    // The answer of the last new tab that was carried out (none before the
    // first).
    std::optional<fw::TerminalKeyDelivery> LastNewTab() const;

    class Private;

private:
    LaunchQueue();
    std::unique_ptr<Private> d_;
};

// Launches one session: LaunchQueue::Launch of its one step. Done launches
// are dropped from Globals::myTermInfos first; the new launch is appended
// once the Terminal answered its script. Begins before it returns unless
// launches are under way or wait (see above).
void LaunchSession(const fw::DictionaryRef& session, std::int64_t tabIndex, const fw::DictionaryRef& group);

// Opens a new tab in the tabbed group's window: LaunchQueue::Launch of one
// new-tab step, which brings the window of the current tabbed launch to the
// front, synthesises Command-T and waits for the Terminal's answer, which
// comes once the tab exists (at most five seconds, or the script runner's
// reply time-out when shorter), with the event loop running (without an
// application, before it returns). All of it is one exchange with the
// Terminal, each request carried out only when the one before it succeeded.
// Delivered when the window gained the tab. A refused key press, or a
// Terminal that cannot be reached, calls the accessibility prompt; no window
// of the tabbed launch (it did not open, or it is gone), a tab that opened
// elsewhere and an answer that did not come in time are notices. No key
// press is made without the group's window. The answer when it is known
// before this returns (LaunchQueue::LastNewTab once the queue is idle again
// otherwise); when launches are under way or wait it runs after them and
// gives nullopt.
std::optional<fw::TerminalKeyDelivery> PressTab();

// LaunchQueue::StepsWaiting.
std::size_t LaunchStepsWaiting();

// The bounds of a launch: the group record when it is given and holds a
// non-empty `XPosition`, else the session record; from the chosen record's
// `XPosition`, `YPosition`, `WPosition`, `HPosition` read as integers, the
// texts of X, Y + T, X + W and Y + H, where T is fw::TitleBarHeight (the
// stored Y and H include the title bar, the Terminal places its content
// area). Empty when the chosen record lacks one of them or one is not an
// integer.
std::vector<std::string> LaunchBounds(const fw::DictionaryRef& session, const fw::DictionaryRef& group);

// The id of the window of the current tabbed launch (empty: none).
const std::string& TabbedWindowID();

// The notice that lists the sessions a launch did not open, each with why:
// one session's reason as "\"<label>\" was not opened: <reason>"; several as
// a count and the first kRefusalsListed of them by label and reason, then
// "and N more." Labels are shown as fw::DisplayLabel shows them.
struct Refusal {
    std::string label;
    std::string reason;
};
inline constexpr std::size_t kRefusalsListed = 5;
std::string RefusalNotice(const std::vector<Refusal>& refused);

// The one notice of a launch for the sessions whose passwords a locked
// keyring kept (the user did not unlock it): for one, "The keyring was not
// unlocked: the password of \"<label>\" is not typed. Type it when the
// session asks for it."; for several, their count and the first
// kRefusalsListed labels, then "and N more.". Empty for none.
std::string UntypedNotice(const std::vector<std::string>& titles);

// What a new tab does after a refusal: shows the accessibility-permission
// window. Until that window exists the default shows a modal message
// (fw::CurrentDialogs) when the application has a screen, else a notice. Returns the previous one; an empty function
// restores the default.
std::function<void()> SetAccessibilityPrompt(std::function<void()> prompt);
// What a new tab does before it reaches the Terminal (default: nothing; the
// Terminal's answer to the key press is the wait). Returns the previous one;
// an empty function restores the default.
std::function<void()> SetPressTabWait(std::function<void()> wait);

}  // namespace TerminalAccess
