#pragma once
// The Secret Service side of sessions/Keychain.h: the schema of the items and
// the collection new items go into. For code that needs libsecret itself
// (the tests); everything else uses Keychain.h.

// GLib's headers use "signals" as a name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <string>

namespace Keychain {

// "org.marquell.SessionPassword" with the string attributes server, account,
// protocol and port.
const SecretSchema* Schema();

// The collection (an alias or a D-Bus object path) SetPassword stores into:
// the default collection unless changed. Returns the previous one.
std::string SetCollection(std::string collection);

}  // namespace Keychain
