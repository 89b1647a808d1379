#include "sessions/Launcher.h"

#include <QApplication>
#include <QGuiApplication>

#include <memory>
#include <thread>
#include <utility>

#include "platform/AppleScript.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Text.h"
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

// The window of the current tabbed launch, as its index-0 launch gave it.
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
    const bool hasScreen = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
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

void Wipe(std::string& secret) noexcept {
    volatile char* p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) p[i] = '\0';
    secret.clear();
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
    std::int64_t right = 0;
    std::int64_t bottom = 0;
    if (__builtin_add_overflow(*x, *w, &right) || __builtin_add_overflow(*y, *h, &bottom)) return {};
    return {std::to_string(*x), std::to_string(*y), std::to_string(right), std::to_string(bottom)};
}

const std::string& TabbedWindowID() { return TabbedWindow(); }

void LaunchSession(const fw::DictionaryRef& session, std::int64_t tabIndex, const fw::DictionaryRef& group) {
    fw::Guard("TerminalAccess.LaunchSession", [&] {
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
            fw::ReportNotice("\"" + title + "\" was not opened: the window of its tabbed launch did not open.");
            return;
        }

        const std::vector<std::string> bounds = LaunchBounds(session, group);
        std::string command = DictToCommand(session);
        std::string password = autoPassword ? Globals::getpassword(protocol, login, address, port) : std::string();

        if (fw::EqualsCI(protocol, "File Drop")) {
            const bool hasToken = fw::FindCI(command, "[filepath]") >= 0;
            if (!AddFileToCommand(command, title)) {
                Wipe(password);
                return;
            }
            // The filled command comes in string-literal form; the launch
            // script writes every command in that form itself, so it is read
            // back here, once, to the text the shell is to receive.
            if (hasToken) command = fw::AppleScript::Unquote(command);
        }

        std::optional<LoginPair> pair = LoginPair{login, password};
        Wipe(password);
        std::shared_ptr<TerminalInterface> launch;
        if (tabIndex < 0) {
            launch = std::make_shared<TerminalInterface>(title, command, settingsSet, toFront, bounds, pair);
        } else {
            launch = std::make_shared<TerminalInterface>(title, command, settingsSet, true, bounds, pair, tabIndex,
                                                         tabIndex > 0 ? TabbedWindow() : std::string());
            if (tabIndex == 0) TabbedWindow() = launch->ID();
        }
        Wipe(pair->Right);
        launches.push_back(std::move(launch));
    });
}

fw::TerminalKeyDelivery PressTab() {
    if (WaitSlot()) {
        WaitSlot()();
    } else {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    fw::TerminalClientOptions options = fw::AppleScript::DefaultClientOptions();
    options.startIfNotRunning = false;  // a key press for a Terminal that is gone goes nowhere
    fw::TerminalKeyDelivery delivery = fw::TerminalKeyDelivery::Refused;
    try {
        fw::TerminalClient client(options);
        const std::string& window = TabbedWindow();
        if (!window.empty()) {
            // The new tab belongs in the group's window, which may no longer
            // be in front. A window that is gone leaves the key press to the
            // front window; the next launch then finds no tab of its own.
            fw::TerminalRequest request;
            request.verb = fw::TerminalVerb::Activate;
            request.target = fw::TerminalSpecifier::WindowId(std::stoll(window));
            client.Send(request);
        }
        delivery = client.PressKey("t", fw::kTerminalCommand);
    } catch (const fw::TerminalUnavailableException&) {
        delivery = fw::TerminalKeyDelivery::Refused;
    } catch (const fw::TerminalScriptException&) {
        delivery = fw::TerminalKeyDelivery::Refused;
    }
    if (delivery == fw::TerminalKeyDelivery::Refused) {
        if (PromptSlot()) {
            PromptSlot()();
        } else {
            DefaultAccessibilityPrompt();
        }
    }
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
