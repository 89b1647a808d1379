// The texts that carry a password are wiped before their memory is given
// back, and a timer waiting for its password prompt keeps one copy of the
// password: watches of this program's heap (sessions/SecretCopies.h) count
// the blocks handed back that still hold a text and the live ones holding it.

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>
#include <string.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>

#include "common/Testing.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Secret.h"
#include "sessions/KeychainService.h"
#include "sessions/KeychainTesting.h"
#include "sessions/LaunchTesting.h"
#include "sessions/LoginTimer.h"
#include "sessions/SecretCopies.h"
#include "sessions/TerminalAccess.h"

namespace {

// Counts the blocks given back while it lives that still hold `text`.
class FreedTextWatch {
public:
    explicit FreedTextWatch(std::string text) : copies_(std::move(text)) {}
    int Count() const { return copies_.Freed(); }

private:
    sessions_testing::SecretCopies copies_;
};

}  // namespace

namespace {

using TerminalAccess::LoginPair;
using TerminalAccess::LoginTimer;

// Long enough to live on the heap, with nothing a string literal escapes.
const std::string kSecret = "Zq7-login-secret-never-left-behind-Kx9";

// The watch itself sees a block that holds its text.
TEST(LoginSecrets, WatchSeesAnUnwipedText) {
    FreedTextWatch watch("do script \"" + kSecret);
    {
        std::string copy = "Tell\rdo script \"" + kSecret + "\" in tab 1";
        EXPECT_NE(copy.find(kSecret), std::string::npos);
    }
    EXPECT_GE(watch.Count(), 1);
}

// While the timer waits for the prompt, the password is in one block of the
// heap (the compiled typing script), and in none once the timer gives up (a
// Terminal that runs but has no such tab gives no text at the first tick) or
// is destroyed while it waits.
TEST(LoginSecrets, AWaitingTimerHoldsOneCopyOfThePasswordUntilItGivesUp) {
    fw::ScopedVirtualScheduler clock;
    fw::TerminalClientOptions nowhere;
    nowhere.socketPath = "/nonexistent-marquell-folder/marquell-terminal.sock";
    nowhere.startIfNotRunning = false;
    const fw::TerminalClientOptions options = fw::AppleScript::SetDefaultClientOptions(nowhere);
    const auto check = TerminalAccess::SetTerminalIsRunningCheck([] { return true; });
    // The caller's pair, made before the watches begin and wiped by the test.
    LoginPair pair{"joe", kSecret};
    const fw::SecretGuard pairGuard(pair.Right);
    for (const bool givesUp : {true, false}) {
        SCOPED_TRACE(givesUp ? "gives up" : "destroyed while waiting");
        sessions_testing::SecretCopies copies(kSecret);
        auto timer = std::make_unique<LoginTimer>("345", "2", pair, "ssh host", nullptr, "password");
        EXPECT_EQ(copies.Live(), 1) << "the password is kept once while the prompt is awaited";
        if (givesUp) {
            clock.AdvanceMs(200);
            ASSERT_TRUE(sessions_testing::TickAnswered(*timer));
            ASSERT_EQ(timer->Mode(), fw::Timer::ModeOff);
            EXPECT_EQ(copies.Live(), 0) << "giving up wipes it";
        }
        timer.reset();
        EXPECT_EQ(copies.Live(), 0);
        EXPECT_EQ(copies.Freed(), 0);
    }
    TerminalAccess::SetTerminalIsRunningCheck(check);
    fw::AppleScript::SetDefaultClientOptions(options);
}

// The timer's typing scripts hold the password (and the login name) as
// script text only until they are compiled; stopping and destroying the
// timer leave no such text behind either.
TEST(LoginSecrets, LoginTimerWipesItsScriptTexts) {
    fw::ScopedVirtualScheduler clock;
    FreedTextWatch watch("do script \"" + kSecret);
    {
        LoginTimer timer("345", "2", LoginPair{"joe", kSecret}, "ssh host", nullptr, "password");
        EXPECT_EQ(timer.Mode(), fw::Timer::ModeMultiple);
    }
    {
        LoginTimer timer("345", "2", LoginPair{kSecret, "pw"}, "ssh host", nullptr, "password");
    }
    {
        std::string script = LoginTimer::TypeScript(kSecret, "345", "2");
        // (The expected text leaves out the watched beginning: it is a copy too.)
        EXPECT_NE(script.find(kSecret + "\" in tab 2 of window id \"345\"\rend tell"), std::string::npos);
        fw::WipeSecret(script);
    }
    EXPECT_EQ(watch.Count(), 0);
}

// The keyring's answer holds the password only until its caller took it, and
// a store wipes the typed text once the keyring has its own copy: neither
// leaves the password in memory given back.
TEST(LoginSecrets, KeyringLookupAndStoreWipeThePassword) {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) GTEST_SKIP() << "no D-Bus session (run through scripts/test.sh)";
    testing_support::RecordingErrorSink sink;
    const std::string server = "marquell-login-secrets-" + std::to_string(::getpid()) + ".test";
    class Typed final : public Globals::PasswordPrompt {
    public:
        std::optional<std::string> getpass() override { return kSecret; }
    } prompt;
    std::optional<bool> stored;
    std::string found;
    {
        FreedTextWatch watch(kSecret);
        stored = testing_support::StoreAndWait(prompt, "ssh ", "joe", server, 22);
        const auto request = Globals::getpassword("SSH", "joe", server, 22, [&found](Globals::PasswordAnswer& answer) {
            if (answer.outcome == Globals::LookupOutcome::Found) found = answer.password;  // a copy
        });
        EXPECT_TRUE(testing_support::WaitFor([&] { return !request->Pending(); }));
        EXPECT_EQ(found, kSecret);
        fw::WipeSecret(found);
        EXPECT_EQ(watch.Count(), 0);
    }
    EXPECT_EQ(stored, true);
    EXPECT_TRUE(sink.notices.empty());
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("server"), const_cast<char*>(server.c_str()));
    while (secret_password_clearv_sync(::Keychain::Schema(), attributes, nullptr, nullptr)) {
    }
    g_hash_table_unref(attributes);
}

}  // namespace
