#pragma once
// The keyring's lookups and stores as the tests ask for them: each waited
// for with the event loop running, as the application's windows go on
// meanwhile.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/EventLoop.h"
#include "sessions/Keychain.h"

namespace testing_support {

// What one lookup answered.
struct LookedUp {
    Globals::LookupOutcome outcome = Globals::LookupOutcome::Failed;
    std::string password;
    bool answered = false;
};

inline LookedUp LookUpPassword(std::string_view protocol, std::string_view login, std::string_view address,
                               std::int64_t port) {
    LookedUp result;
    const auto request = Globals::getpassword(protocol, login, address, port, [&result](Globals::PasswordAnswer& answer) {
        result.outcome = answer.outcome;
        result.password = std::move(answer.password);
        result.answered = true;
    });
    EXPECT_FALSE(result.answered) << "answered before the lookup returned";
    EXPECT_TRUE(WaitFor([&] { return result.answered; })) << "the keyring did not answer";
    return result;
}

// The password a session is given: "" when none is found.
inline std::string StoredPassword(std::string_view protocol, std::string_view login, std::string_view address,
                                  std::int64_t port) {
    LookedUp found = LookUpPassword(protocol, login, address, port);
    return found.outcome == Globals::LookupOutcome::Found ? std::move(found.password) : std::string();
}

// Whether the store `start` begins (given its callback) was done; nullopt
// when its answer never came.
template <class Start>
std::optional<bool> StoreAndWait(Start start) {
    std::optional<bool> stored;
    start([&stored](bool done) { stored = done; });
    EXPECT_FALSE(stored.has_value()) << "answered before the store returned";
    WaitFor([&] { return stored.has_value(); });
    return stored;
}

inline std::optional<bool> StoreAndWait(Globals::PasswordPrompt& prompt, std::string_view code, std::string_view login,
                                        std::string_view address, std::int64_t port) {
    return StoreAndWait([&](auto done) { Globals::SetPassword(prompt, code, login, address, port, std::move(done)); });
}

inline std::optional<bool> StoreAndWait(std::string_view code, std::string_view login, std::string_view address,
                                        std::int64_t port) {
    return StoreAndWait([&](auto done) { Globals::SetPassword(code, login, address, port, std::move(done)); });
}

// Waits until every keyring operation under way has its answer.
inline bool KeychainSettled() {
    return WaitFor([] { return Globals::KeychainOperationsUnderWay() == 0; });
}

}  // namespace testing_support
