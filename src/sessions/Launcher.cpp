#include "sessions/Launcher.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <utility>

#include "platform/scripting/AppleScript.h"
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

constexpr const char* kRefusedMessage = "A new Terminal tab could not be opened.";
constexpr const char* kRefusedExplanation =
    "The Terminal did not accept the Command-T key press. Bring the Terminal to the front, allow Marquell to "
    "control it, and launch the group again.";

// The longest wait for the Terminal's answer to a new-tab key press. The
// Terminal answers once the tab exists, which takes milliseconds.
constexpr std::chrono::milliseconds kTabConfirmationLimit{5000};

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

}  // namespace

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

namespace {

// One launch or new tab asked for.
struct Step {
    fw::DictionaryRef session;
    std::int64_t tabIndex = -1;
    fw::DictionaryRef group;
    bool newTab = false;  // a PressTab
};

// What a launch has read and made before its password.
struct PreparedLaunch {
    std::int64_t tabIndex = -1;
    std::string protocol;
    std::string login;
    std::string title;
    std::string command;
    std::string settingsSet;
    bool toFront = true;
    std::vector<std::string> bounds;
};

// The launches and new tabs asked for, carried out one after another in the
// order asked for: a step runs when no step before it is being carried out
// (whose dialogs may run the event loop) or waits for the keyring.
struct Sequence {
    std::deque<Step> steps;
    std::unique_ptr<Globals::KeychainRequest> lookup;  // the password the current launch waits for
    bool running = false;
};

Sequence& Launches() {
    static Sequence sequence;
    return sequence;
}

bool Held() {
    const Sequence& sequence = Launches();
    return sequence.running || sequence.lookup != nullptr || !sequence.steps.empty();
}

// Steps that wait for the keyring are forgotten when the application quits
// (and the answer of the lookup with them).
void ForgetOnQuit() {
    static bool connected = false;
    QCoreApplication* application = QCoreApplication::instance();
    if (connected || application == nullptr) return;
    connected = true;
    QObject::connect(application, &QCoreApplication::aboutToQuit, [] {
        Sequence& sequence = Launches();
        sequence.steps.clear();
        sequence.lookup.reset();
    });
}

void RunSteps();
fw::TerminalKeyDelivery PressTabNow();

// Marks the sequence busy for the scope; then carries out the steps asked
// for meanwhile.
class Running {
public:
    Running() { Launches().running = true; }
    ~Running() {
        Launches().running = false;
        RunSteps();
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
};

void Finish(PreparedLaunch& launch, std::string& password) {
    fw::Guard("TerminalAccess.LaunchSession", [&] {
        // Copies of the password here: `password`, the keyring's answer, and
        // `pair->Right`, which takes its buffer over; both are wiped when the
        // launch is made or given up (the guards, on every way out). While the
        // launch's login timer waits, its typing script is the one copy left,
        // which it wipes itself.
        const fw::SecretGuard passwordGuard(password);
        if (fw::EqualsCI(launch.protocol, "File Drop")) {
            const bool hasToken = fw::FindCI(launch.command, "[filepath]") >= 0;
            if (!AddFileToCommand(launch.command, launch.title)) return;
            // The filled command comes in string-literal form; the launch
            // script writes every command in that form itself, so it is read
            // back here, once, to the text the shell is to receive.
            if (hasToken) launch.command = fw::AppleScript::Unquote(launch.command);
        }

        std::optional<LoginPair> pair = LoginPair{launch.login, std::move(password)};
        const fw::SecretGuard pairGuard(pair->Right);
        std::shared_ptr<TerminalInterface> made;
        if (launch.tabIndex < 0) {
            made = std::make_shared<TerminalInterface>(launch.title, launch.command, launch.settingsSet,
                                                       launch.toFront, launch.bounds, pair);
        } else {
            made = std::make_shared<TerminalInterface>(launch.title, launch.command, launch.settingsSet, true,
                                                       launch.bounds, pair, launch.tabIndex,
                                                       launch.tabIndex > 0 ? TabbedWindow() : std::string());
            if (launch.tabIndex == 0) TabbedWindow() = made->ID();
        }
        Globals::myTermInfos.push_back(std::move(made));
    });
}

// The keyring's answer for a launch that waits for it.
void Answered(PreparedLaunch& launch, Globals::PasswordAnswer& answer) {
    const Running running;
    Launches().lookup.reset();
    if (answer.outcome == Globals::LookupOutcome::Locked) {
        fw::ReportNotice("The keyring was not unlocked: the password of \"" + fw::DisplayLabel(launch.title) +
                         "\" is not typed. Type it when the session asks for it.");
    }
    std::string password;
    if (answer.outcome == Globals::LookupOutcome::Found) password = std::move(answer.password);
    Finish(launch, password);
}

void Begin(const Step& step) {
    fw::Guard("TerminalAccess.LaunchSession", [&] {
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
        const bool autoPassword = Globals::ReadBoolean(session, Keys::AutoPassword, false);
        launch->toFront = Globals::ReadBoolean(session, Keys::ToFront, true);
        launch->settingsSet = Globals::ReadText(session, Keys::TerminalSettingsSet);
        launch->title = session->HasKey(fw::Variant(Keys::SessionLabel))
                            ? Globals::ReadText(session, Keys::SessionLabel)
                            : launch->protocol;

        if (step.tabIndex > 0 && TabbedWindow().empty()) {
            fw::ReportNotice("\"" + fw::DisplayLabel(launch->title) +
                             "\" was not opened: the window of its tabbed launch did not open.");
            return;
        }

        launch->bounds = LaunchBounds(session, step.group);
        SessionCommand made = CommandOf(session);
        // A stored value that no shell can carry: the session opens nothing,
        // not an empty shell, and the user is told which value to mend.
        if (!made.Launchable()) {
            fw::ReportNotice("\"" + fw::DisplayLabel(launch->title) + "\" was not opened: " + made.refusal);
            return;
        }
        launch->command = std::move(made.line);
        if (autoPassword) {
            // The launch ends when the keyring answers; the steps asked for
            // meanwhile wait for it.
            ForgetOnQuit();
            Launches().lookup = Globals::getpassword(
                launch->protocol, launch->login, address, port,
                [launch](Globals::PasswordAnswer& answer) { Answered(*launch, answer); });
            if (Launches().lookup != nullptr) return;
        }
        std::string none;
        Finish(*launch, none);
    });
}

void RunSteps() {
    Sequence& sequence = Launches();
    while (!sequence.running && sequence.lookup == nullptr && !sequence.steps.empty()) {
        const Step step = std::move(sequence.steps.front());
        sequence.steps.pop_front();
        sequence.running = true;
        if (step.newTab) {
            fw::Guard("TerminalAccess.PressTab", [] { PressTabNow(); });
        } else {
            Begin(step);
        }
        sequence.running = false;
    }
}

}  // namespace

void LaunchSession(const fw::DictionaryRef& session, std::int64_t tabIndex, const fw::DictionaryRef& group) {
    fw::Guard("TerminalAccess.LaunchSession", [&] {
        Launches().steps.push_back(Step{session, tabIndex, group, false});
        RunSteps();
    });
}

std::optional<fw::TerminalKeyDelivery> PressTab() {
    if (Held()) {
        Launches().steps.push_back(Step{nullptr, -1, nullptr, true});
        return std::nullopt;
    }
    const Running running;
    return PressTabNow();
}

std::size_t LaunchStepsWaiting() {
    const Sequence& sequence = Launches();
    return sequence.steps.size() + (sequence.lookup != nullptr ? 1 : 0);
}

namespace {

fw::TerminalKeyDelivery PressTabNow() {
    if (WaitSlot()) WaitSlot()();
    fw::TerminalClientOptions options = fw::AppleScript::DefaultClientOptions();
    options.startIfNotRunning = false;  // a key press for a Terminal that is gone goes nowhere
    options.replyTimeout = std::min(options.replyTimeout, kTabConfirmationLimit);
    fw::TerminalClient client(options);
    try {
        client.Connect();
    } catch (const fw::TerminalUnavailableException&) {
        RefusedPrompt();
        return fw::TerminalKeyDelivery::Refused;
    }
    const std::string window = TabbedWindow();
    const std::optional<std::int64_t> windowId = fw::ParseInt64(window);
    if (!windowId) {
        fw::ReportNotice("No new Terminal tab was opened: the window of the tabbed launch did not open.");
        return fw::TerminalKeyDelivery::Refused;
    }
    fw::TerminalKeyDelivery delivery = fw::TerminalKeyDelivery::Refused;
    try {
        // The new tab belongs in the group's window, which may no longer be
        // in front; a window that is gone gets no tab, and neither does any
        // other window. One exchange: the window to the front, its tabs
        // counted, the key press, the tabs counted again, each carried out
        // only when the one before it succeeded. The Terminal answers the key
        // press once the new tab exists: the answer is the wait (bounded by
        // the reply time-out above).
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
        const std::vector<fw::TerminalReply> replies = client.SendInOrder({activate, count, press, count});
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
    } catch (const fw::TerminalUnavailableException& e) {
        fw::ReportNotice("The Terminal did not confirm the new tab of the tabbed launch: " + e.Message());
        return fw::TerminalKeyDelivery::Refused;
    } catch (const fw::TerminalScriptException&) {
        delivery = fw::TerminalKeyDelivery::Refused;
    }
    if (delivery == fw::TerminalKeyDelivery::Refused) RefusedPrompt();
    return delivery;
}

}  // namespace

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
