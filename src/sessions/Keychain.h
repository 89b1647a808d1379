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
// Without a reachable Secret Service (no session bus, no keyring daemon) both
// operations tell the user through the error sink's non-fatal notice and give
// "" or false; nothing else breaks. Passwords never go to a notice, a report or
// a log.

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

// The stored password of a session: `protocolName` is its `Protocol`, `port`
// its port (-1 when it has none). "" when there is none, when it is empty, or
// when the keyring cannot be read (told as a notice). Any other failure is
// reported with "Globals.getpassword" and gives "".
std::string getpassword(std::string_view protocolName, std::string_view login, std::string_view address,
                        std::int64_t port);

// Asks for a password with `prompt` and stores it for the item of
// ItemForCode, replacing the one stored there. A cancelled or empty answer
// returns false and touches nothing. When the keyring refuses or cannot be
// reached the user is told ("an error occured creating password" and the
// error code) and the previous password stays. Any other failure (a failing
// prompt included) is reported with "Globals.SetPassword" and gives false.
bool SetPassword(PasswordPrompt& prompt, std::string_view code, std::string_view login, std::string_view address,
                 std::int64_t port);
// The same, asking with a prompt of the installed factory (none installed is
// a failure reported with "Globals.SetPassword").
bool SetPassword(std::string_view code, std::string_view login, std::string_view address, std::int64_t port);

}  // namespace Globals
