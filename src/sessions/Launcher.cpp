#include "sessions/Launcher.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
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

void LaunchSession(const fw::DictionaryRef& session, std::int64_t tabIndex, const fw::DictionaryRef& group) {
    fw::Guard("TerminalAccess.LaunchSession", [&] {
        // The window belongs to one group alone: a group's first launch
        // forgets the previous group's window before anything can fail, so
        // that a first launch that opens nothing leaves no window behind.
        if (tabIndex == 0) TabbedWindow().clear();
        auto& launches = Globals::myTermInfos;
        for (std::size_t i = launches.size(); i-- > 0;) {
            if (!launches[i] || launches[i]->Done()) launches.erase(launches.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (!session) throw fw::NilObjectException("There is no session record to launch.");

        const std::string protocol = Globals::ReadText(session, Keys::Protocol);
        const std::string address = Globals::ReadText(session, Keys::Address);
        const std::string login = Globals::ReadText(session, Keys::Login);
        const std::int64_t port = Globals::ReadInteger(session, Keys::Port).value_or(-1);
        const bool autoPassword = Globals::ReadBoolean(session, Keys::AutoPassword, false);
        const bool toFront = Globals::ReadBoolean(session, Keys::ToFront, true);
        const std::string settingsSet = Globals::ReadText(session, Keys::TerminalSettingsSet);
        std::string title = session->HasKey(fw::Variant(Keys::SessionLabel))
                                ? Globals::ReadText(session, Keys::SessionLabel)
                                : protocol;

        if (tabIndex > 0 && TabbedWindow().empty()) {
            fw::ReportNotice("\"" + fw::DisplayLabel(title) +
                             "\" was not opened: the window of its tabbed launch did not open.");
            return;
        }

        const std::vector<std::string> bounds = LaunchBounds(session, group);
        SessionCommand made = CommandOf(session);
        // A stored value that no shell can carry: the session opens nothing,
        // not an empty shell, and the user is told which value to mend.
        if (!made.Launchable()) {
            fw::ReportNotice("\"" + fw::DisplayLabel(title) + "\" was not opened: " + made.refusal);
            return;
        }
        std::string command = std::move(made.line);
        // Copies of the password here: `password`, the keyring's answer, and
        // `pair->Right`, which takes its buffer over; both are wiped when the
        // launch is made or given up (the guards, on every way out). The
        // launch's login timer keeps its own copies and wipes them itself.
        std::string password = autoPassword ? Globals::getpassword(protocol, login, address, port) : std::string();
        const fw::SecretGuard passwordGuard(password);

        if (fw::EqualsCI(protocol, "File Drop")) {
            const bool hasToken = fw::FindCI(command, "[filepath]") >= 0;
            if (!AddFileToCommand(command, title)) return;
            // The filled command comes in string-literal form; the launch
            // script writes every command in that form itself, so it is read
            // back here, once, to the text the shell is to receive.
            if (hasToken) command = fw::AppleScript::Unquote(command);
        }

        std::optional<LoginPair> pair = LoginPair{login, std::move(password)};
        const fw::SecretGuard pairGuard(pair->Right);
        std::shared_ptr<TerminalInterface> launch;
        if (tabIndex < 0) {
            launch = std::make_shared<TerminalInterface>(title, command, settingsSet, toFront, bounds, pair);
        } else {
            launch = std::make_shared<TerminalInterface>(title, command, settingsSet, true, bounds, pair, tabIndex,
                                                         tabIndex > 0 ? TabbedWindow() : std::string());
            if (tabIndex == 0) TabbedWindow() = launch->ID();
        }
        launches.push_back(std::move(launch));
    });
}

fw::TerminalKeyDelivery PressTab() {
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
