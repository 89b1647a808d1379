// A locked keyring: the lookup of a launch's password and the store of a
// new one wait for the keyring daemon's unlock prompt while the event loop
// goes on, and a dismissed unlock is told.
//
// Each case runs in a child process on a D-Bus session of its own with a
// gnome-keyring daemon of its own, whose prompts go to gcr's mock prompter
// in the child (GNOME_KEYRING_TEST_PROMPTER): the test tells it what the
// user answers and how long the prompt stays up, and asks it whether a
// prompt is up. The daemon's login keyring is made unlocked with a known
// password, given a password and locked (the Secret Service's Lock) before
// each case. The child runs under both of Qt's event dispatchers: GLib's
// (Qt's default) and Qt's own (QT_NO_GLIB).

#define GCR_API_SUBJECT_TO_CHANGE
#pragma push_macro("signals")
#undef signals
#include <gcr/gcr-base.h>
#pragma pop_macro("signals")

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/RunningTerminal.h"
#include "common/Testing.h"
#include "sessions/FakeLogin.h"
#include "platform/scripting/AppleScript.h"
#include "sessions/Globals.h"
#include "sessions/Keychain.h"
#include "sessions/KeychainService.h"
#include "sessions/KeychainTesting.h"
#include "sessions/Launcher.h"
#include "sessions/LoginTimer.h"
#include "sessions/TerminalAccess.h"

namespace {

using testing_support::WaitFor;

constexpr const char* kChildVariable = "MARQUELL_LOCKED_KEYRING_CHILD";
constexpr const char* kKeyringPassword = "marquell-locked-test";
const std::string& kSessionPassword = testing_support::kFakeLoginPassword;
constexpr const char* kServer = "locked-keyring.test";

// Counts the timer's firings, and those while the keyring's prompt is up.
class Heartbeat {
public:
    Heartbeat() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            ++beats;
            const bool prompting = gcr_mock_prompter_is_prompting() != FALSE;
            if (prompting) ++beatsWhilePrompting;
            if (prompting && !wasPrompting_) ++prompts;
            wasPrompting_ = prompting;
        });
        timer_.start(20);
    }
    int beats = 0;
    int beatsWhilePrompting = 0;
    int prompts = 0;  // prompts seen coming up (each stays up longer than a beat)

private:
    QTimer timer_;
    bool wasPrompting_ = false;
};

class ScriptedPrompt final : public Globals::PasswordPrompt {
public:
    explicit ScriptedPrompt(std::string answer) : answer_(std::move(answer)) {}
    std::optional<std::string> getpass() override { return answer_; }

private:
    std::string answer_;
};

// The child's keyring daemon, one for all its cases (libsecret keeps its
// session with the daemon it first reached).
class KeyringDaemon {
public:
    KeyringDaemon() {
        const gchar* prompter = gcr_mock_prompter_start();
        if (prompter == nullptr) return;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("GNOME_KEYRING_TEST_PROMPTER", QString::fromUtf8(prompter));
        environment.insert("XDG_DATA_HOME", data_.path());
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start("gnome-keyring-daemon", {"--foreground", "--unlock", "--components=secrets"});
        if (!process_.waitForStarted()) return;
        process_.write(kKeyringPassword);
        process_.closeWriteChannel();
    }
    ~KeyringDaemon() {
        gcr_mock_prompter_stop();
        process_.terminate();
        if (!process_.waitForFinished(10000)) process_.kill();
    }
    KeyringDaemon(const KeyringDaemon&) = delete;
    KeyringDaemon& operator=(const KeyringDaemon&) = delete;

    bool Started() const { return process_.state() == QProcess::Running; }

private:
    QTemporaryDir data_;
    QProcess process_;
};

class LockedKeyring : public ::testing::Test {
protected:
    static void TearDownTestSuite() { daemon_.reset(); }

    void SetUp() override {
        if (std::getenv(kChildVariable) == nullptr) GTEST_SKIP() << "runs in the child of LockedKeyringRun";
        const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        ASSERT_NE(dispatcher, nullptr);
        ASSERT_EQ(dispatcher->inherits("QEventDispatcherGlib"), std::getenv("QT_NO_GLIB") == nullptr)
            << "the child runs under the dispatcher its run asked for";
        if (daemon_ == nullptr) daemon_ = std::make_unique<KeyringDaemon>();
        ASSERT_TRUE(daemon_->Started()) << "the keyring daemon did not start";
        // Nothing asks for the Secret Service before the daemon owns its
        // name: the bus would start another daemon for it.
        ASSERT_TRUE(WaitFor([] { return NameHasOwner("org.freedesktop.secrets"); })) << "the keyring daemon did not start";

        // A case before may have left the keyring locked: the store unlocks it.
        if (WithDefaultCollection([](SecretService*, SecretCollection* collection, GError**) {
                return secret_collection_get_locked(collection) != FALSE;
            })) {
            gcr_mock_prompter_set_delay_msec(0);
            gcr_mock_prompter_expect_password_ok(kKeyringPassword, nullptr);
        }
        ScriptedPrompt prompt(kSessionPassword);
        ASSERT_EQ(testing_support::StoreAndWait(prompt, "", "joe", kServer, -1), true);
        ASSERT_TRUE(Lock());
        ASSERT_TRUE(sink_.notices.empty());
        Globals::myTermInfos.clear();
    }

    void TearDown() override {
        if (std::getenv(kChildVariable) == nullptr) return;
        EXPECT_TRUE(testing_support::KeychainSettled());
        Globals::myTermInfos.clear();
        EXPECT_FALSE(gcr_mock_prompter_is_expecting()) << "a prompt the test expected did not come";
        for (const auto& report : sink_.reports) ADD_FAILURE() << report.location << ": " << report.message;
        for (const auto& notice : sink_.notices) EXPECT_EQ(notice.find(kSessionPassword), std::string::npos);
    }

    static bool NameHasOwner(const char* name) {
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (bus == nullptr) return false;
        GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                      G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        g_object_unref(bus);
        if (reply == nullptr) return false;
        gboolean owned = FALSE;
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
        return owned != FALSE;
    }

    // What `use` gives for the keyring's default collection (false when
    // there is none).
    template <class Use>
    static bool WithDefaultCollection(Use use) {
        GError* error = nullptr;
        SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
        if (service == nullptr) return false;
        SecretCollection* collection =
            secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
        bool result = false;
        if (collection != nullptr) {
            result = use(service, collection, &error);
            g_object_unref(collection);
        }
        if (error != nullptr) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
        }
        g_object_unref(service);
        return result;
    }

    // Locks the default collection as the Secret Service's Lock does.
    static bool Lock() {
        return WithDefaultCollection([](SecretService* service, SecretCollection* collection, GError** error) {
            GList list = {collection, nullptr, nullptr};
            return secret_service_lock_sync(service, &list, nullptr, nullptr, error) == 1 &&
                   secret_collection_get_locked(collection) != FALSE;
        });
    }

    fw::DictionaryRef Session(const std::string& label) {
        const std::string program = terminal_.Home() + "/fake-login.sh";
        std::ofstream(program) << testing_support::kFakeLogin;
        return std::make_shared<fw::Dictionary>(std::initializer_list<std::pair<fw::Variant, fw::Variant>>{
            {"Protocol", "Custom Command"}, {"CustomCommand", "sh " + program}, {"SessionLabel", label},
            {"Login", "joe"}, {"Address", kServer}, {"AutoPassword", "True"}});
    }

    static inline std::unique_ptr<KeyringDaemon> daemon_;
    testing_support::RecordingErrorSink sink_;
    testing_support::RunningTerminal terminal_;
    testing_support::ScopedScriptOptions options_{terminal_.ClientOptions()};
};

// A tabbed group whose first session types the keyring's password: while
// the unlock prompt is up the timer keeps firing, the group's new tab and
// second session wait behind the first launch, and once the user unlocked
// the keyring the password is typed and both tabs open in order.
TEST_F(LockedKeyring, LaunchWaitsForTheUnlockWithTheEventLoopRunning) {
    ASSERT_TRUE(terminal_.Ok());
    gcr_mock_prompter_set_delay_msec(1500);
    gcr_mock_prompter_expect_password_ok(kKeyringPassword, nullptr);
    const Heartbeat heartbeat;
    TerminalAccess::LaunchSession(Session("First"), 0, nullptr);
    EXPECT_EQ(TerminalAccess::PressTab(), std::nullopt) << "the new tab waits for the first launch";
    auto second = Session("Second");
    second->Set("AutoPassword", "False");
    TerminalAccess::LaunchSession(second, 1, nullptr);
    EXPECT_EQ(TerminalAccess::LaunchStepsWaiting(), 3u);
    EXPECT_TRUE(Globals::myTermInfos.empty());

    ASSERT_TRUE(WaitFor([] { return TerminalAccess::LaunchStepsWaiting() == 0; })) << "the keyring did not answer";
    EXPECT_GE(heartbeat.beatsWhilePrompting, 10) << "the event loop stood still while the prompt was up";
    ASSERT_EQ(Globals::myTermInfos.size(), 2u);
    const auto first = Globals::myTermInfos[0];
    EXPECT_EQ(first->TabNumber(), "1");
    EXPECT_EQ(Globals::myTermInfos[1]->TabNumber(), "2");
    EXPECT_EQ(Globals::myTermInfos[1]->ID(), first->ID());
    ASSERT_NE(first->myLoginTimer(), nullptr) << "no password to type";
    ASSERT_TRUE(WaitFor([&] { return first->Done(); })) << "the password was never typed";
    const fw::AppleScript contents(TerminalAccess::LoginTimer::ContentScript(first->ID(), "1"));
    std::string text;
    EXPECT_TRUE(WaitFor([&] {
        text = contents.Run().Text();
        return text.find("PASSWORD-") != std::string::npos;
    }));
    EXPECT_NE(text.find("PASSWORD-OK"), std::string::npos) << text;
    EXPECT_TRUE(sink_.notices.empty());
}

// The user dismisses the unlock prompt: the session opens all the same, with
// nothing typed, and the user is told that its password was not typed.
TEST_F(LockedKeyring, DismissedUnlockLaunchesWithoutThePasswordAndSaysSo) {
    ASSERT_TRUE(terminal_.Ok());
    gcr_mock_prompter_set_delay_msec(300);
    gcr_mock_prompter_expect_password_cancel();
    TerminalAccess::LaunchSession(Session("Dismissed"), -1, nullptr);
    ASSERT_TRUE(WaitFor([] { return TerminalAccess::LaunchStepsWaiting() == 0; })) << "the keyring did not answer";
    ASSERT_EQ(Globals::myTermInfos.size(), 1u);
    const auto launch = Globals::myTermInfos[0];
    EXPECT_NE(launch->ID(), "") << "the session opens for the user to type the password";
    EXPECT_EQ(launch->myLoginTimer(), nullptr);
    EXPECT_TRUE(launch->Done());
    ASSERT_EQ(sink_.notices.size(), 1u);
    EXPECT_NE(sink_.notices[0].find("keyring was not unlocked"), std::string::npos) << sink_.notices[0];
    EXPECT_NE(sink_.notices[0].find("\"Dismissed\" is not typed"), std::string::npos) << sink_.notices[0];
}

// A launch of several sessions that type the keyring's password, the user
// dismissing the unlock prompt: the prompt comes once (the later sessions'
// lookups do not ask again), every session opens without its password, and
// one notice names them all. The next launch asks again.
TEST_F(LockedKeyring, ALaunchOfManySessionsAsksAndTellsOnce) {
    ASSERT_TRUE(terminal_.Ok());
    gcr_mock_prompter_set_delay_msec(300);
    gcr_mock_prompter_expect_password_cancel();
    const Heartbeat heartbeat;
    const std::size_t windowsBefore = terminal_.Client().Windows().size();
    const std::vector<std::string> labels{"One", "Two", "Three", "Four", "Five", "Six"};
    for (const std::string& label : labels) TerminalAccess::LaunchSession(Session(label), -1, nullptr);
    ASSERT_TRUE(WaitFor([] { return TerminalAccess::LaunchStepsWaiting() == 0; }, 60000)) << "the keyring did not answer";
    EXPECT_EQ(heartbeat.prompts, 1) << "the unlock was asked for more than once";
    EXPECT_EQ(terminal_.Client().Windows().size(), windowsBefore + labels.size())
        << "every session opens, for the user to type its password";
    for (const auto& launch : Globals::myTermInfos) EXPECT_EQ(launch->myLoginTimer(), nullptr);
    ASSERT_EQ(sink_.notices.size(), 1u);
    const std::string& notice = sink_.notices[0];
    EXPECT_NE(notice.find("The keyring was not unlocked: the passwords of 6 sessions are not typed."), std::string::npos)
        << notice;
    for (std::size_t i = 0; i < TerminalAccess::kRefusalsListed; ++i) {
        EXPECT_NE(notice.find("\"" + labels[i] + "\""), std::string::npos) << labels[i] << ": " << notice;
    }
    EXPECT_NE(notice.find("and 1 more."), std::string::npos) << notice;

    // The next launch asks the user again.
    Globals::myTermInfos.clear();
    sink_.notices.clear();
    gcr_mock_prompter_expect_password_cancel();
    TerminalAccess::LaunchSession(Session("Again"), -1, nullptr);
    ASSERT_TRUE(WaitFor([] { return TerminalAccess::LaunchStepsWaiting() == 0; }, 30000)) << "the keyring did not answer";
    EXPECT_EQ(heartbeat.prompts, 2);
    ASSERT_EQ(sink_.notices.size(), 1u);
    EXPECT_NE(sink_.notices[0].find("\"Again\" is not typed"), std::string::npos) << sink_.notices[0];
}

// Storing into the locked keyring: the store waits for the unlock with the
// event loop running; a dismissed unlock stores nothing and says so.
TEST_F(LockedKeyring, StoreWaitsForTheUnlockAndADismissedOneStoresNothing) {
    struct Case {
        const char* name;
        bool unlock;
    };
    for (const Case& c : {Case{"dismissed", false}, Case{"unlocked", true}}) {
        SCOPED_TRACE(c.name);
        sink_.notices.clear();
        ASSERT_TRUE(Lock());
        gcr_mock_prompter_set_delay_msec(1000);
        if (c.unlock) {
            gcr_mock_prompter_expect_password_ok(kKeyringPassword, nullptr);
        } else {
            gcr_mock_prompter_expect_password_cancel();
        }
        const Heartbeat heartbeat;
        ScriptedPrompt prompt("new-password");
        EXPECT_EQ(testing_support::StoreAndWait(prompt, "", "joe", kServer, -1), c.unlock);
        EXPECT_GE(heartbeat.beatsWhilePrompting, 10) << "the event loop stood still while the prompt was up";
        if (c.unlock) {
            EXPECT_TRUE(sink_.notices.empty());
        } else {
            ASSERT_EQ(sink_.notices.size(), 1u);
            EXPECT_EQ(sink_.notices[0], "The password was not stored: the keyring was not unlocked.");
            // The keyring unlocks for the lookup: the old password is kept.
            gcr_mock_prompter_set_delay_msec(0);
            gcr_mock_prompter_expect_password_ok(kKeyringPassword, nullptr);
            EXPECT_EQ(testing_support::StoredPassword("Custom Command", "joe", kServer, -1), kSessionPassword);
        }
    }
    EXPECT_EQ(testing_support::StoredPassword("Custom Command", "joe", kServer, -1), "new-password");
}

// Runs the cases above in a child on a D-Bus session and keyring of its own,
// under each of Qt's event dispatchers.
class LockedKeyringRun : public ::testing::TestWithParam<bool> {};

TEST_P(LockedKeyringRun, InAChildOfItsOwn) {
    if (std::getenv(kChildVariable) != nullptr) GTEST_SKIP();
    if (QStandardPaths::findExecutable("gnome-keyring-daemon").isEmpty() ||
        QStandardPaths::findExecutable("dbus-run-session").isEmpty()) {
        GTEST_SKIP() << "gnome-keyring-daemon or dbus-run-session is missing";
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildVariable, "1");
    if (!GetParam()) environment.insert("QT_NO_GLIB", "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("dbus-run-session", {"--", QCoreApplication::applicationFilePath(), "--gtest_filter=LockedKeyring.*"});
    ASSERT_TRUE(child.waitForFinished(240000)) << child.readAll().toStdString();
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 4 tests")) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Dispatchers, LockedKeyringRun, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "GLib" : "Qt"); });

}  // namespace
