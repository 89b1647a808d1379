#include "sessions/Launcher.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <memory>
#include <utility>

#include "platform/scripting/AppleScript.h"
#include "platform/scripting/TerminalConnection.h"
#include "platform/core/Dialogs.h"
#include "platform/core/DisplayLabel.h"
#include "platform/core/Errors.h"
#include "platform/core/Secret.h"
#include "platform/core/ParseInt.h"
#include "platform/core/Text.h"
#include "platform/core/WindowFrame.h"
#include "sessions/CommandLines.h"
#include "sessions/Globals.h"
#include "sessions/Keychain.h"
#include "sessions/TerminalAccess.h"

namespace TerminalAccess {

namespace {

namespace Keys = Globals::Keys;
using Clock = std::chrono::steady_clock;

constexpr const char* kRefusedMessage = "A new Terminal tab could not be opened.";
constexpr const char* kRefusedExplanation =
    "The Terminal did not accept the Command-T key press. Bring the Terminal to the front, allow Marquell to "
    "control it, and launch the group again.";

// The longest wait for the Terminal's answer to a new-tab key press. The
// Terminal answers once the tab exists, which takes milliseconds.
constexpr std::chrono::milliseconds kTabConfirmationLimit{5000};
// How long the queue carries out steps in one go before it lets the event
// loop run again (a launch into a running Terminal takes a few milliseconds,
// a refused one microseconds).
constexpr std::chrono::milliseconds kSlice{10};
// How often a Terminal the queue started is asked whether it answers.
constexpr int kStartPollMs = 10;

// The window of the current tabbed launch, as its index-0 launch gave it;
// emptied when a group's index-0 launch begins.
std::string& TabbedWindow() {
    static std::string id;
    return id;
}

std::function<void()>& PromptSlot() {
    static std::function<void()> prompt;
    return prompt;
}

std::function<void()>& WaitSlot() {
    static std::function<void()> wait;
    return wait;
}

void DefaultAccessibilityPrompt() {
    const QString platform = QGuiApplication::platformName();
    const bool hasScreen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
                           platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
    if (hasScreen) {
        fw::MessageOptions message;
        message.title = "Marquell";
        message.message = kRefusedMessage;
        message.explanation = kRefusedExplanation;
        message.icon = fw::MessageOptions::Icon::Caution;
        fw::CurrentDialogs().ShowMessage(message);
    } else {
        std::string text(kRefusedMessage);
        text += ' ';
        text += kRefusedExplanation;
        fw::ReportNotice(text);
    }
}

// A reply's value; an error reply throws, as the client's own requests do.
fw::TerminalValue ValueOf(const fw::TerminalReply& reply) {
    if (!reply.ok) throw fw::TerminalScriptException(reply.error, reply.errorNumber);
    return reply.value;
}

std::int64_t CountOf(const fw::TerminalReply& reply) {
    const fw::TerminalValue value = ValueOf(reply);
    if (value.kind != fw::TerminalValue::Kind::Integer) {
        throw fw::TerminalScriptException("The Terminal application's answer is not a number.",
                                          fw::kTerminalErrorWrongType);
    }
    return value.integer;
}

void RefusedPrompt() {
    if (PromptSlot()) {
        PromptSlot()();
    } else {
        DefaultAccessibilityPrompt();
    }
}

// The label of a session as its launch titles the tab: its `SessionLabel`,
// or its `Protocol` when it has none.
std::string TitleOf(const fw::DictionaryRef& session) {
    if (!session) return {};
    return session->HasKey(fw::Variant(Keys::SessionLabel)) ? Globals::ReadText(session, Keys::SessionLabel)
                                                            : Globals::ReadText(session, Keys::Protocol);
}

std::string Quoted(std::string_view label) { return "\"" + fw::DisplayLabel(label) + "\""; }

// The new tab's exchange as prepared: its client options and requests, or
// its answer already (no Terminal to reach, no window of the tabbed launch).
struct NewTabExchange {
    fw::TerminalClientOptions options;
    std::vector<fw::TerminalRequest> requests;
    std::optional<fw::TerminalKeyDelivery> answered;
};

// `reaches` tells whether the Terminal can be reached with the options.
NewTabExchange PrepareNewTab(const std::function<bool(const fw::TerminalClientOptions&)>& reaches) {
    if (WaitSlot()) WaitSlot()();
    NewTabExchange tab;
    tab.options = fw::AppleScript::DefaultClientOptions();
    tab.options.startIfNotRunning = false;  // a key press for a Terminal that is gone goes nowhere
    tab.options.replyTimeout = std::min(tab.options.replyTimeout, kTabConfirmationLimit);
    if (!reaches(tab.options)) {
        RefusedPrompt();
        tab.answered = fw::TerminalKeyDelivery::Refused;
        return tab;
    }
    const std::optional<std::int64_t> windowId = fw::ParseInt64(TabbedWindow());
    if (!windowId) {
        fw::ReportNotice("No new Terminal tab was opened: the window of the tabbed launch did not open.");
        tab.answered = fw::TerminalKeyDelivery::Refused;
        return tab;
    }
    // The new tab belongs in the group's window, which may no longer be in
    // front; a window that is gone gets no tab, and neither does any other
    // window. One exchange: the window to the front, its tabs counted, the
    // key press, the tabs counted again, each carried out only when the one
    // before it succeeded. The Terminal answers the key press once the new
    // tab exists: the answer is the wait (bounded by the reply time-out
    // above).
    const fw::TerminalSpecifier target = fw::TerminalSpecifier::WindowId(*windowId);
    fw::TerminalRequest activate;
    activate.verb = fw::TerminalVerb::Activate;
    activate.target = target;
    fw::TerminalRequest count;
    count.verb = fw::TerminalVerb::Get;
    count.target = fw::TerminalSpecifier::TabsOf(target);
    count.property = fw::TerminalProperty::Count;
    fw::TerminalRequest press;
    press.verb = fw::TerminalVerb::PressKey;
    press.text = "t";
    press.modifiers = fw::kTerminalCommand;
    tab.requests = {activate, count, press, count};
    return tab;
}

// The answer of a new tab's exchange that did not come.
fw::TerminalKeyDelivery NewTabUnconfirmed(const std::string& why) {
    fw::ReportNotice("The Terminal did not confirm the new tab of the tabbed launch: " + why);
    return fw::TerminalKeyDelivery::Refused;
}

// The answer of a new tab's exchange from its replies.
fw::TerminalKeyDelivery NewTabAnswer(const std::vector<fw::TerminalReply>& replies) {
    fw::TerminalKeyDelivery delivery = fw::TerminalKeyDelivery::Refused;
    try {
        if (!replies[0].ok) {
            fw::ReportNotice("No new Terminal tab was opened: the window of the tabbed launch is gone.");
            return fw::TerminalKeyDelivery::Refused;
        }
        const std::int64_t tabs = CountOf(replies[1]);
        const fw::TerminalValue answer = ValueOf(replies[2]);
        delivery = answer.kind == fw::TerminalValue::Kind::Text && answer.text == "delivered"
                       ? fw::TerminalKeyDelivery::Delivered
                       : fw::TerminalKeyDelivery::Refused;
        if (delivery == fw::TerminalKeyDelivery::Delivered && CountOf(replies[3]) != tabs + 1) {
            fw::ReportNotice("The new Terminal tab did not open in the window of the tabbed launch.");
            return fw::TerminalKeyDelivery::Refused;
        }
    } catch (const fw::TerminalScriptException&) {
        delivery = fw::TerminalKeyDelivery::Refused;
    }
    if (delivery == fw::TerminalKeyDelivery::Refused) RefusedPrompt();
    return delivery;
}

// The new tab made at once (a program without an event loop).
fw::TerminalKeyDelivery PressTabNow() {
    std::optional<fw::TerminalClient> client;
    NewTabExchange tab = PrepareNewTab([&](const fw::TerminalClientOptions& options) {
        client.emplace(options);
        try {
            client->Connect();
            return true;
        } catch (const fw::TerminalUnavailableException&) {
            return false;
        }
    });
    if (tab.answered) return *tab.answered;
    std::vector<fw::TerminalReply> replies;
    try {
        replies = client->SendInOrder(std::move(tab.requests));
    } catch (const fw::TerminalUnavailableException& e) {
        return NewTabUnconfirmed(e.Message());
    }
    return NewTabAnswer(replies);
}

}  // namespace

// --- Steps ------------------------------------------------------------------------

LaunchStep LaunchStep::Session(fw::DictionaryRef session, std::int64_t tabIndex, fw::DictionaryRef group) {
    LaunchStep step;
    step.session = std::move(session);
    step.tabIndex = tabIndex;
    step.group = std::move(group);
    return step;
}

LaunchStep LaunchStep::NewTab() {
    LaunchStep step;
    step.newTab = true;
    return step;
}

std::vector<LaunchStep> SessionSteps(const std::vector<fw::DictionaryRef>& sessions, bool tabbed,
                                     const fw::DictionaryRef& group) {
    std::vector<LaunchStep> steps;
    steps.reserve(tabbed ? sessions.size() * 2 : sessions.size());
    for (std::size_t p = 0; p < sessions.size(); ++p) {
        if (!tabbed) {
            steps.push_back(LaunchStep::Session(sessions[p]));
            continue;
        }
        if (p > 0) steps.push_back(LaunchStep::NewTab());
        steps.push_back(LaunchStep::Session(sessions[p], static_cast<std::int64_t>(p), group));
    }
    return steps;
}

// --- Notices ----------------------------------------------------------------------

std::string RefusalNotice(const std::vector<Refusal>& refused) {
    if (refused.empty()) return {};
    if (refused.size() == 1) return Quoted(refused.front().label) + " was not opened: " + refused.front().reason;
    std::string text = std::to_string(refused.size()) + " sessions were not opened:";
    const std::size_t listed = std::min(refused.size(), kRefusalsListed);
    for (std::size_t i = 0; i < listed; ++i) text += "\n" + Quoted(refused[i].label) + ": " + refused[i].reason;
    if (refused.size() > listed) text += "\nand " + std::to_string(refused.size() - listed) + " more.";
    return text;
}

std::string UntypedNotice(const std::vector<std::string>& titles) {
    if (titles.empty()) return {};
    static constexpr std::string_view kNotUnlocked = "The keyring was not unlocked: ";
    if (titles.size() == 1) {
        return std::string(kNotUnlocked) + "the password of " + Quoted(titles.front()) +
               " is not typed. Type it when the session asks for it.";
    }
    std::string text = std::string(kNotUnlocked) + "the passwords of " + std::to_string(titles.size()) +
                       " sessions are not typed. Type each when its session asks for it:";
    const std::size_t listed = std::min(titles.size(), kRefusalsListed);
    for (std::size_t i = 0; i < listed; ++i) text += "\n" + Quoted(titles[i]);
    if (titles.size() > listed) text += "\nand " + std::to_string(titles.size() - listed) + " more.";
    return text;
}

std::vector<std::string> LaunchBounds(const fw::DictionaryRef& session, const fw::DictionaryRef& group) {
    const fw::Dictionary* chosen = session.get();
    if (group && group->HasKey(fw::Variant(Keys::XPosition)) && !Globals::ReadText(group, Keys::XPosition).empty()) {
        chosen = group.get();
    }
    if (chosen == nullptr) return {};
    const auto x = Globals::ReadInteger(chosen, Keys::XPosition);
    const auto y = Globals::ReadInteger(chosen, Keys::YPosition);
    const auto w = Globals::ReadInteger(chosen, Keys::WPosition);
    const auto h = Globals::ReadInteger(chosen, Keys::HPosition);
    if (!x || !y || !w || !h) return {};
    // Y and H include the title bar; the Terminal places its content area,
    // which begins one title bar lower and ends where the frame does.
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;
    if (__builtin_add_overflow(*y, static_cast<std::int64_t>(fw::TitleBarHeight()), &top) ||
        __builtin_add_overflow(*x, *w, &right) || __builtin_add_overflow(*y, *h, &bottom)) {
        return {};
    }
    return {std::to_string(*x), std::to_string(top), std::to_string(right), std::to_string(bottom)};
}

const std::string& TabbedWindowID() { return TabbedWindow(); }

// --- The queue --------------------------------------------------------------------

namespace {

// What a launch has read and made before its password and its Terminal.
struct PreparedLaunch {
    std::int64_t tabIndex = -1;
    std::string protocol;
    std::string login;
    std::string title;
    std::string command;
    std::string settingsSet;
    bool toFront = true;
    std::vector<std::string> bounds;
    std::string password;  // the keyring's answer, wiped when the launch is made or given up
    // The launch under way in the Terminal (with an event loop), until it is made.
    std::shared_ptr<TerminalInterface> made;
    // A new tab between two launches, waiting for the Terminal's answer.
    bool newTab = false;
    std::unique_ptr<fw::TerminalConnection> tabExchange;

    PreparedLaunch() = default;
    PreparedLaunch(const PreparedLaunch&) = delete;
    PreparedLaunch& operator=(const PreparedLaunch&) = delete;
    ~PreparedLaunch() { fw::WipeSecret(password); }
};

// A timer of the application's (gone with it), made on first use; null
// without an application.
QTimer* ApplicationTimer(QPointer<QTimer>& timer, int intervalMs, std::function<void()> action) {
    if (!timer && QCoreApplication::instance() != nullptr) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(intervalMs == 0);
        timer->setInterval(intervalMs);
        QObject::connect(timer, &QTimer::timeout, timer, std::move(action));
    }
    return timer.data();
}

}  // namespace

class LaunchQueue::Private {
public:
    // Asks for the steps of one launch.
    void Add(std::vector<LaunchStep> added) {
        ForgetOnQuit();
        if (progress.state == LaunchState::Idle) progress.state = LaunchState::Launching;
        for (LaunchStep& step : added) {
            if (!step.newTab) ++progress.total;
            steps.push_back(std::move(step));
        }
        Continue();
    }

    // Carries out the steps that may run now, for a slice of time, then lets
    // the event loop run (it continues from there); idle once none is left.
    void Continue() {
        if (running) return;
        if (waiting != nullptr) {
            Tell();  // its answer continues
            return;
        }
        const auto started = Clock::now();
        while (!steps.empty() && waiting == nullptr) {
            LaunchStep step = std::move(steps.front());
            steps.pop_front();
            running = true;
            RunStep(step);
            running = false;
            if (Clock::now() - started >= kSlice) break;
        }
        if (waiting != nullptr) {
            Tell();  // its answer continues
            return;
        }
        if (steps.empty()) {
            EndRun();
            return;
        }
        progress.state = LaunchState::Launching;
        QTimer* next = ApplicationTimer(continuation, 0, [this] { Continue(); });
        if (next == nullptr) {
            Continue();  // no event loop to wait for
            return;
        }
        next->start();
        Tell();  // last: the watcher may stop the queue
    }

    // Drops what waits; `why` is a Terminal that cannot be started or reached.
    void Stop(const std::optional<std::string>& why) {
        if (progress.state == LaunchState::Idle) return;
        for (const LaunchStep& step : steps) {
            if (!step.newTab) ++notOpened;
        }
        steps.clear();
        if (waiting != nullptr && !waiting->newTab) ++notOpened;
        GiveUpWaiting();
        if (why && !stopReason) stopReason = why;
        if (!running) Continue();
    }

    // The application quits: everything is forgotten, nothing told.
    void Forget() {
        steps.clear();
        GiveUpWaiting();
        refused.clear();
        untyped.clear();
        keyring = KeyringInRun::Asked;
        stopReason.reset();
        notOpened = 0;
        progress = LaunchProgress{};
    }

    std::size_t StepsWaiting() const { return steps.size() + (waiting != nullptr ? 1 : 0); }

    void Tell() {
        if (watcher) watcher(progress);
    }

    std::deque<LaunchStep> steps;
    LaunchProgress progress;
    std::function<void(const LaunchProgress&)> watcher;
    std::optional<fw::TerminalKeyDelivery> lastNewTab;

private:
    void RunStep(const LaunchStep& step) {
        if (step.newTab) {
            fw::Guard("TerminalAccess.PressTab", [&] {
                if (QCoreApplication::instance() == nullptr) {
                    lastNewTab = PressTabNow();
                } else {
                    BeginNewTab();
                }
            });
            return;
        }
        progress.label = TitleOf(step.session);
        fw::Guard("TerminalAccess.LaunchSession", [&] { Begin(step); });
        if (waiting == nullptr) SessionDone();
    }

    // A new tab with the event loop running: the step waits for the
    // Terminal's answer to its exchange and goes on with it.
    void BeginNewTab() {
        NewTabExchange tab = PrepareNewTab([](const fw::TerminalClientOptions& options) {
            try {
                return fw::TerminalClient(options).IsListening();
            } catch (const fw::TerminalUnavailableException&) {
                return false;
            }
        });
        if (tab.answered) {
            lastNewTab = tab.answered;
            return;
        }
        auto pending = std::make_shared<PreparedLaunch>();
        pending->newTab = true;
        pending->tabExchange = std::make_unique<fw::TerminalConnection>(tab.options);
        PreparedLaunch* const underway = pending.get();
        Wait(pending, LaunchState::Launching);
        underway->tabExchange->Exchange(std::move(tab.requests), [this, underway](fw::TerminalConnection::Outcome outcome) {
            if (waiting.get() != underway) return;
            const std::shared_ptr<PreparedLaunch> done = std::move(waiting);  // dropped when this returns
            running = true;
            fw::Guard("TerminalAccess.PressTab", [&] {
                lastNewTab = outcome.failure ? NewTabUnconfirmed(*outcome.failure) : NewTabAnswer(outcome.replies);
            });
            running = false;
            Continue();
        });
    }

    void SessionDone() {
        ++progress.done;
        progress.state = LaunchState::Launching;
    }

    void Refuse(const std::string& title, std::string reason) { refused.push_back({title, std::move(reason)}); }

    // Reads the session and builds its command; asks the keyring when the
    // session types its password (the launch then waits).
    void Begin(const LaunchStep& step) {
        const fw::DictionaryRef& session = step.session;
        // The window belongs to one group alone: a group's first launch
        // forgets the previous group's window before anything can fail, so
        // that a first launch that opens nothing leaves no window behind.
        if (step.tabIndex == 0) TabbedWindow().clear();
        auto& launches = Globals::myTermInfos;
        for (std::size_t i = launches.size(); i-- > 0;) {
            if (!launches[i] || launches[i]->Done()) launches.erase(launches.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (!session) throw fw::NilObjectException("There is no session record to launch.");

        auto launch = std::make_shared<PreparedLaunch>();
        launch->tabIndex = step.tabIndex;
        launch->protocol = Globals::ReadText(session, Keys::Protocol);
        const std::string address = Globals::ReadText(session, Keys::Address);
        launch->login = Globals::ReadText(session, Keys::Login);
        const std::int64_t port = Globals::ReadInteger(session, Keys::Port).value_or(-1);
        const bool autoPassword = Globals::ReadFlag(session, Keys::AutoPassword);
        launch->toFront = Globals::ReadFlag(session, Keys::ToFront);
        launch->settingsSet = Globals::ReadText(session, Keys::TerminalSettingsSet);
        launch->title = TitleOf(session);

        if (step.tabIndex > 0 && TabbedWindow().empty()) {
            Refuse(launch->title, "the window of its tabbed launch did not open.");
            return;
        }

        launch->bounds = LaunchBounds(session, step.group);
        SessionCommand made = CommandOf(session);
        // A stored value that no shell can carry: the session opens nothing,
        // not an empty shell, and the user is told which value to mend.
        if (!made.Launchable()) {
            Refuse(launch->title, made.refusal);
            return;
        }
        launch->command = std::move(made.line);
        // A keyring that could not be read is not asked again in this run
        // (its notice was told once); one the user did not unlock is asked
        // without the unlock prompt, which the user answered already.
        if (autoPassword && keyring != KeyringInRun::Unreachable) {
            // The launch goes on when the keyring answers; the steps asked
            // for meanwhile wait for it.
            const Globals::UnlockPrompt unlock =
                keyring == KeyringInRun::NotUnlocked ? Globals::UnlockPrompt::DoNotAsk : Globals::UnlockPrompt::Ask;
            lookup = Globals::getpassword(
                launch->protocol, launch->login, address, port,
                [this, launch](Globals::PasswordAnswer& answer) { Answered(launch, answer); }, unlock);
            if (lookup != nullptr) {
                Wait(launch, LaunchState::WaitingForPassword);
                return;
            }
        }
        Ready(launch);
    }

    // The keyring's answer for the launch that waits for it.
    void Answered(const std::shared_ptr<PreparedLaunch>& launch, Globals::PasswordAnswer& answer) {
        if (waiting != launch) return;
        lookup.reset();
        waiting.reset();
        switch (answer.outcome) {
            case Globals::LookupOutcome::Found: launch->password = std::move(answer.password); break;
            case Globals::LookupOutcome::Locked:
                // Told once, when the run ends, for every session of it.
                keyring = KeyringInRun::NotUnlocked;
                untyped.push_back(launch->title);
                break;
            case Globals::LookupOutcome::Failed: keyring = KeyringInRun::Unreachable; break;
            case Globals::LookupOutcome::NotStored: break;
        }
        Resume(launch, [&] { Ready(launch); });
    }

    // A launch that waited goes on: `go` as a step of its own, then the next steps.
    template <class F>
    void Resume(const std::shared_ptr<PreparedLaunch>& launch, F&& go) {
        running = true;
        fw::Guard("TerminalAccess.LaunchSession", go);
        running = false;
        if (waiting != launch) SessionDone();
        Continue();
    }

    // The file of a File Drop session, then the Terminal: started when it
    // does not answer and the launch opens a window (the launch then waits for
    // it), else the launch is made now.
    void Ready(const std::shared_ptr<PreparedLaunch>& launch) {
        if (fw::EqualsCI(launch->protocol, "File Drop")) {
            const bool hasToken = fw::FindCI(launch->command, "[filepath]") >= 0;
            if (!AddFileToCommand(launch->command, launch->title)) return;
            // The filled command comes in string-literal form; the launch
            // script writes every command in that form itself, so it is read
            // back here, once, to the text the shell is to receive.
            if (hasToken) launch->command = fw::AppleScript::Unquote(launch->command);
        }
        if (launch->tabIndex <= 0) {
            switch (StartTerminal()) {
                case TerminalStart::Answers: break;
                case TerminalStart::Started: Wait(launch, LaunchState::WaitingForTerminal); return;
                case TerminalStart::Failed: return;
            }
        }
        Open(launch);
    }

    enum class TerminalStart { Answers, Started, Failed };
    // Starts the Terminal when none answers and the script options let a
    // launch start it (the launch then waits for it). A Terminal that cannot
    // be started stops the queue. A Terminal that may not be started here is
    // left to the launch script, which fails as it would.
    TerminalStart StartTerminal() {
        fw::TerminalClientOptions options = fw::AppleScript::DefaultClientOptions();
        // Without an event loop to wait in (a program with no application),
        // the launch script's client starts it and waits for it.
        if (!options.startIfNotRunning || QCoreApplication::instance() == nullptr) return TerminalStart::Answers;
        // Without a window of its own: the launch opens the one it needs.
        options.startWithoutWindow = true;
        try {
            // A Terminal that listens is left to answer the launch script
            // (which asks whether it runs, for its window): a connection and
            // no more is the cost of a launch into a running Terminal.
            fw::TerminalClient client(options);
            if (client.IsListening()) return TerminalStart::Answers;
            startedPid = client.StartTerminal();
        } catch (const fw::TerminalUnavailableException& e) {
            ++notOpened;  // this launch
            Stop(e.Message());
            return TerminalStart::Failed;
        }
        startDeadline = Clock::now() + options.startTimeout;
        return TerminalStart::Started;
    }

    // The Terminal the queue started, asked again (with the event loop
    // running: a Terminal that came up stopped holds nothing).
    void PollStart() {
        if (waiting == nullptr || progress.state != LaunchState::WaitingForTerminal || startQuestion) return;
        startQuestion = AskWhetherTerminalIsRunning([this](bool runs) { StartPolled(runs); });
    }

    void StartPolled(bool runs) {
        const std::shared_ptr<void> question = std::move(startQuestion);  // dropped when this returns
        if (waiting == nullptr || progress.state != LaunchState::WaitingForTerminal) return;
        if (runs) {
            const std::shared_ptr<PreparedLaunch> launch = waiting;
            waiting.reset();
            if (startPoll) startPoll->stop();
            Resume(launch, [&] { Open(launch); });
            return;
        }
        const bool ended = startedPid && ::kill(static_cast<pid_t>(*startedPid), 0) != 0 && errno == ESRCH;
        if (ended || Clock::now() >= startDeadline) {
            Stop(ended ? "The Terminal application ended while starting." :
                         "The Terminal application did not answer in time.");
        }
    }

    // Runs the launch script. With an event loop the launch waits for the
    // Terminal's answers with it running (the steps asked for meanwhile wait
    // behind it) and goes on in Made; without one it is made now.
    void Open(const std::shared_ptr<PreparedLaunch>& launch) {
        // Copies of the password here: `launch->password`, the keyring's
        // answer, and `pair->Right`, which takes its buffer over; both are
        // wiped when the launch is made or given up (the guard, the launch
        // under way and the launch's own end). While the launch's login
        // timer waits, its typing script is the one copy left, which it
        // wipes itself.
        std::optional<LoginPair> pair = LoginPair{launch->login, std::move(launch->password)};
        const fw::SecretGuard pairGuard(pair->Right);
        if (QCoreApplication::instance() == nullptr) {
            std::shared_ptr<TerminalInterface> made;
            if (launch->tabIndex < 0) {
                made = std::make_shared<TerminalInterface>(launch->title, launch->command, launch->settingsSet,
                                                           launch->toFront, launch->bounds, pair);
            } else {
                made = std::make_shared<TerminalInterface>(launch->title, launch->command, launch->settingsSet, true,
                                                           launch->bounds, pair, launch->tabIndex,
                                                           launch->tabIndex > 0 ? TabbedWindow() : std::string());
            }
            Made(*launch, made);
            return;
        }
        LaunchScriptParts parts;
        parts.title = launch->title;
        parts.command = launch->command;
        parts.settingsSetName = launch->settingsSet;
        parts.activate = launch->tabIndex < 0 ? launch->toFront : true;
        parts.bounds = launch->bounds;
        parts.tabForm = launch->tabIndex >= 0;
        parts.tabIndex = std::max<std::int64_t>(launch->tabIndex, 0);
        if (launch->tabIndex > 0) parts.windowId = TabbedWindow();
        PreparedLaunch* const underway = launch.get();
        Wait(launch, LaunchState::Launching);
        launch->made = TerminalInterface::Start(parts, pair, [this, underway] {
            if (waiting.get() != underway) return;
            const std::shared_ptr<PreparedLaunch> made = std::move(waiting);
            Resume(made, [&] { Made(*made, made->made); });
        });
    }

    // The launch script ran: the launch is kept, and what it did not open told.
    void Made(const PreparedLaunch& launch, const std::shared_ptr<TerminalInterface>& made) {
        if (launch.tabIndex == 0) TabbedWindow() = made->ID();
        Globals::myTermInfos.push_back(made);
        if (const auto& failure = made->Failure()) {
            if (failure->terminalUnavailable) {
                ++notOpened;  // this launch
                Stop(failure->message);
            } else {
                Refuse(launch.title, "the Terminal answered: " + failure->message);
            }
        }
    }

    void Wait(const std::shared_ptr<PreparedLaunch>& launch, LaunchState state) {
        waiting = launch;
        progress.state = state;
        if (state != LaunchState::WaitingForTerminal) return;
        if (QTimer* poll = ApplicationTimer(startPoll, kStartPollMs, [this] { PollStart(); })) poll->start();
    }

    void GiveUpWaiting() {
        lookup.reset();
        startQuestion.reset();
        waiting.reset();
        startedPid.reset();
        if (startPoll) startPoll->stop();
        if (continuation) continuation->stop();
    }

    // The queue is idle again: the progress told, then what did not open.
    void EndRun() {
        std::string notice;
        if (stopReason) {
            const std::size_t asked = progress.total;
            if (asked == 1 && refused.empty() && notOpened == 1) {
                notice = Quoted(progress.label) + " was not opened: " + *stopReason;
            } else {
                notice = "The launch stopped: " + *stopReason + "\n" + std::to_string(notOpened) + " of the " +
                         std::to_string(asked) + " sessions asked for were not opened.";
                if (!refused.empty()) notice += "\n\n" + RefusalNotice(refused);
            }
        } else {
            notice = RefusalNotice(refused);
        }
        if (const std::string keyringNotice = UntypedNotice(untyped); !keyringNotice.empty()) {
            notice = notice.empty() ? keyringNotice : keyringNotice + "\n\n" + notice;
        }
        refused.clear();
        stopReason.reset();
        notOpened = 0;
        untyped.clear();
        keyring = KeyringInRun::Asked;
        progress = LaunchProgress{};
        Tell();
        if (!notice.empty()) fw::ReportNotice(notice);
    }

    // Launches wait for nothing once the application quits (the answer of a
    // lookup is dropped with it).
    void ForgetOnQuit() {
        QCoreApplication* application = QCoreApplication::instance();
        if (quitConnected || application == nullptr) return;
        quitConnected = true;
        QObject::connect(application, &QCoreApplication::aboutToQuit, [this] { Forget(); });
    }

    bool running = false;  // a step is being carried out (its dialogs may run the event loop)
    bool quitConnected = false;
    // The launch under way that waits for the keyring or for the Terminal.
    std::shared_ptr<PreparedLaunch> waiting;
    std::unique_ptr<Globals::KeychainRequest> lookup;
    std::optional<std::int64_t> startedPid;
    std::shared_ptr<void> startQuestion;  // whether the Terminal the queue started answers yet
    Clock::time_point startDeadline;
    QPointer<QTimer> continuation;
    QPointer<QTimer> startPoll;
    // What the launches since the queue was last idle did not open.
    std::vector<Refusal> refused;
    // The keyring in this run: asked as usual, not unlocked by the user (the
    // run's later lookups do not ask again), or not reachable (not asked
    // again); and the sessions whose passwords a locked keyring kept.
    enum class KeyringInRun { Asked, NotUnlocked, Unreachable };
    KeyringInRun keyring = KeyringInRun::Asked;
    std::vector<std::string> untyped;
    std::optional<std::string> stopReason;
    std::size_t notOpened = 0;  // sessions dropped by a stop
};

LaunchQueue::LaunchQueue() : d_(std::make_unique<Private>()) {}
LaunchQueue::~LaunchQueue() = default;

LaunchQueue& LaunchQueue::Instance() {
    static LaunchQueue queue;
    return queue;
}

void LaunchQueue::Launch(std::vector<LaunchStep> steps) { d_->Add(std::move(steps)); }
void LaunchQueue::Stop() { d_->Stop(std::nullopt); }
LaunchProgress LaunchQueue::Progress() const { return d_->progress; }
std::size_t LaunchQueue::StepsWaiting() const { return d_->StepsWaiting(); }
std::optional<fw::TerminalKeyDelivery> LaunchQueue::LastNewTab() const { return d_->lastNewTab; }

std::function<void(const LaunchProgress&)> LaunchQueue::SetProgressWatcher(
    std::function<void(const LaunchProgress&)> watcher) {
    std::function<void(const LaunchProgress&)> previous = std::move(d_->watcher);
    d_->watcher = std::move(watcher);
    return previous;
}

void LaunchSession(const fw::DictionaryRef& session, std::int64_t tabIndex, const fw::DictionaryRef& group) {
    LaunchQueue::Instance().Launch({LaunchStep::Session(session, tabIndex, group)});
}

std::optional<fw::TerminalKeyDelivery> PressTab() {
    LaunchQueue& queue = LaunchQueue::Instance();
    // An idle queue carries the step out before Launch returns.
    const bool now = queue.Progress().state == LaunchState::Idle;
    queue.Launch({LaunchStep::NewTab()});
    // With an event loop the Terminal's answer comes from it.
    if (!now || queue.Progress().state != LaunchState::Idle) return std::nullopt;
    return queue.LastNewTab();
}

std::size_t LaunchStepsWaiting() { return LaunchQueue::Instance().StepsWaiting(); }

std::function<void()> SetAccessibilityPrompt(std::function<void()> prompt) {
    std::function<void()> previous = std::move(PromptSlot());
    PromptSlot() = std::move(prompt);
    return previous;
}

std::function<void()> SetPressTabWait(std::function<void()> wait) {
    std::function<void()> previous = std::move(WaitSlot());
    WaitSlot() = std::move(wait);
    return previous;
}

}  // namespace TerminalAccess
