#pragma once
// Session passwords in the user's keyring (the Secret Service, reached through
// libsecret). A session record never holds a password; the keyring keeps one
// item per server, account, protocol and port:
//
//   server    the session's `Address`
//   account   its `Login`
//   protocol  "ssh " (SSH) or "teln" (Telnet); "" for every other protocol
//   port      22 for SSH, 23 for Telnet; otherwise the session's port when it
//             is 0 or more, else 0 (kept as its decimal text)
//
// The password is the item's secret (its UTF-8 bytes, content type
// text/plain), never an attribute. Storing replaces an item with the same
// attributes in one step, and a lookup uses all four attributes, so a
// password is only ever given to the protocol and port it was stored for.
//
// Neither operation blocks the event loop: each starts the keyring's work
// and tells its caller from the event loop once the keyring answered, so the
// windows keep answering while the keyring daemon shows its own prompt (a
// locked keyring asks the user to unlock it). The answers come through
// GLib's default main context, which Qt's event loop runs when Qt uses GLib's
// event dispatcher (its default on Linux); under any other dispatcher that
// context is run from a timer while an operation is under way.
//
// Without a reachable Secret Service (no session bus, no keyring daemon) both
// operations tell the user through the error sink's non-fatal notice and give
// "" or false; nothing else breaks. A locked keyring whose unlock the user
// cancels is told as well. Passwords never go to a notice, a report or a log.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Globals {

// Asks the user for one password (the password dialog implements it).
class PasswordPrompt {
public:
    virtual ~PasswordPrompt();
    // Shows the question modally and returns the typed text, or nullopt when
    // the user cancelled or closed it.
    virtual std::optional<std::string> getpass() = 0;
};

// Makes a fresh prompt for each question.
using PasswordPromptFactory = std::function<std::unique_ptr<PasswordPrompt>()>;

// Installs the factory SetPassword asks with; returns the previous one.
PasswordPromptFactory SetPasswordPromptFactory(PasswordPromptFactory factory);

// The attributes of one keyring item.
struct KeychainItem {
    std::string server;
    std::string account;
    std::string protocol;  // "ssh ", "teln" or ""
    std::int64_t port = 0;
    bool operator==(const KeychainItem&) const = default;
};

// The item a session of `protocolName` ("SSH", "Telnet", ... in any letter
// case) is looked up under.
KeychainItem ItemForProtocol(std::string_view protocolName, std::string_view login, std::string_view address,
                             std::int64_t port);
// The item SetPassword stores under for the keyring protocol code `code`
// ("ssh ", "teln" in any letter case, or anything else for none).
KeychainItem ItemForCode(std::string_view code, std::string_view login, std::string_view address, std::int64_t port);

// What the keyring answered to a lookup.
enum class LookupOutcome {
    Found,      // a password is stored for the session (it may be empty)
    NotStored,  // none is stored
    Locked,     // the item is in a locked keyring and the user did not unlock it
    Failed,     // the keyring could not be read (told as a notice)
};

// The answer to one lookup. The password is wiped when the answer ends, so a
// caller that keeps it moves it out.
struct PasswordAnswer {
    PasswordAnswer() = default;
    ~PasswordAnswer();
    PasswordAnswer(const PasswordAnswer&) = delete;
    PasswordAnswer& operator=(const PasswordAnswer&) = delete;

    LookupOutcome outcome = LookupOutcome::NotStored;
    std::string password;  // Found only
};

// A keyring operation under way. Ending it before the keyring answered
// drops the answer: its caller is not told (an unlock prompt it opened stays
// up for the user to answer).
class KeychainRequest {
public:
    struct Operation;
    explicit KeychainRequest(std::shared_ptr<Operation> operation);
    ~KeychainRequest();
    KeychainRequest(const KeychainRequest&) = delete;
    KeychainRequest& operator=(const KeychainRequest&) = delete;

    // The keyring has not answered yet.
    bool Pending() const;

private:
    std::shared_ptr<Operation> operation_;
};

// Whether a lookup asks the user to unlock the keyring that holds the item.
enum class UnlockPrompt {
    Ask,       // the keyring daemon asks the user to unlock it
    DoNotAsk,  // an item in a locked keyring gives Locked at once
};

// Looks up the stored password of a session: `protocolName` is its
// `Protocol`, `port` its port (-1 when it has none). `done` is called from
// the event loop with the answer, never before this returns; a password
// stored empty is found empty. The lookup unlocks the keyring that holds the
// item (the keyring daemon asks the user) unless told not to ask; a
// dismissed unlock, or a locked keyring not asked, gives Locked, for the
// caller to tell. A keyring that cannot be read, and any other failure
// (reported with "Globals.getpassword"), give Failed; nullptr, with `done`
// never called, when the lookup could not even start (reported).
std::unique_ptr<KeychainRequest> getpassword(std::string_view protocolName, std::string_view login,
                                             std::string_view address, std::int64_t port,
                                             std::function<void(PasswordAnswer&)> done,
                                             UnlockPrompt unlock = UnlockPrompt::Ask);

// Asks for a password with `prompt` (modally) and stores it for the item of
// ItemForCode, replacing the one stored there; `done`, when given, is called
// from the event loop with whether it was stored, never before this returns.
// A cancelled or empty answer gives false and touches nothing. The store
// unlocks the keyring first when it is locked (the keyring daemon asks the
// user); when the user does not unlock it, nothing is stored and the user is
// told. When the keyring refuses or cannot be reached the user is told ("an
// error occured creating password" and the error code) and the previous
// password stays. Any other failure (a failing prompt included) is reported
// with "Globals.SetPassword" and gives false. The store goes on when the
// prompt's owner is gone.
void SetPassword(PasswordPrompt& prompt, std::string_view code, std::string_view login, std::string_view address,
                 std::int64_t port, std::function<void(bool)> done = {});
// The same, asking with a prompt of the installed factory (none installed is
// a failure reported with "Globals.SetPassword").
void SetPassword(std::string_view code, std::string_view login, std::string_view address, std::int64_t port,
                 std::function<void(bool)> done = {});

// The keyring operations (lookups and stores) whose answers have not come
// yet, those whose requests ended included.
int KeychainOperationsUnderWay();

}  // namespace Globals
