// The texts that carry a password are wiped before their memory is given
// back. This program's operator new and delete are plain malloc and free; a
// watch looks into every block handed back with operator delete while it is
// active and counts the blocks that still hold its text.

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
#include "sessions/LoginTimer.h"
#include "sessions/TerminalAccess.h"

namespace {

std::atomic<const std::string*> gWatched{nullptr};
std::atomic<int> gFreedHolding{0};

void Inspect(const void* block, std::size_t size) noexcept {
    const std::string* text = gWatched.load(std::memory_order_acquire);
    if (text == nullptr || block == nullptr || size < text->size()) return;
    if (::memmem(block, size, text->data(), text->size()) != nullptr) gFreedHolding.fetch_add(1);
}

// Counts the blocks given back while it lives that still hold `text`.
class FreedTextWatch {
public:
    explicit FreedTextWatch(std::string text) : text_(std::move(text)) {
        gFreedHolding = 0;
        gWatched.store(&text_, std::memory_order_release);
    }
    ~FreedTextWatch() { gWatched.store(nullptr, std::memory_order_release); }
    FreedTextWatch(const FreedTextWatch&) = delete;
    FreedTextWatch& operator=(const FreedTextWatch&) = delete;
    int Count() const { return gFreedHolding.load(); }

private:
    std::string text_;
};

}  // namespace

void* operator new(std::size_t size) {
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void operator delete(void* block) noexcept {
    if (block != nullptr) Inspect(block, ::malloc_usable_size(block));
    std::free(block);
}
void operator delete(void* block, std::size_t size) noexcept {
    Inspect(block, size);
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept { operator delete(block); }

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
