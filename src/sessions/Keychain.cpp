#include "sessions/Keychain.h"

#include <string.h>  // explicit_bzero

#include <exception>
#include <utility>

#include "platform/core/Errors.h"
#include "platform/core/Text.h"
#include "sessions/KeychainService.h"

namespace Keychain {

const SecretSchema* Schema() {
    static const SecretSchema schema = {
        "org.marquell.SessionPassword",
        SECRET_SCHEMA_NONE,
        {
            {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"protocol", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"port", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

namespace {
std::string& Collection() {
    static std::string collection = SECRET_COLLECTION_DEFAULT;
    return collection;
}
}  // namespace

std::string SetCollection(std::string collection) { return std::exchange(Collection(), std::move(collection)); }

}  // namespace Keychain

namespace Globals {

PasswordPrompt::~PasswordPrompt() = default;

namespace {

PasswordPromptFactory& InstalledFactory() {
    static PasswordPromptFactory factory;
    return factory;
}

struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder() {
        if (error != nullptr) g_error_free(error);
    }
};

// The attributes of `item` as a table of borrowed strings (`item` and `port`
// must outlive it).
struct Attributes {
    Attributes(const KeychainItem& item, const std::string& port)
        : table(g_hash_table_new(g_str_hash, g_str_equal)) {
        Put("server", item.server);
        Put("account", item.account);
        Put("protocol", item.protocol);
        Put("port", port);
    }
    ~Attributes() { g_hash_table_unref(table); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;

    void Put(const char* name, const std::string& value) {
        g_hash_table_insert(table, const_cast<char*>(name), const_cast<char*>(value.c_str()));
    }

    GHashTable* table;
};

// Clears a text that held a password before its memory is given back.
struct Wipe {
    std::string& text;
    ~Wipe() {
        if (!text.empty()) explicit_bzero(text.data(), text.size());
    }
};

// Whether `error` says that no Secret Service could be reached at all (no
// session bus, no daemon, no answer), as opposed to one that answered.
bool Unreachable(const GError* error) {
    if (error->domain == G_DBUS_ERROR) return true;
    return error->domain == G_IO_ERROR && error->code != G_IO_ERROR_DBUS_ERROR;
}

// The keyring's attributes are UTF-8 texts; a server or account that is not
// cannot be kept there.
bool Storable(const KeychainItem& item) { return fw::IsValidUtf8(item.server) && fw::IsValidUtf8(item.account); }

constexpr std::string_view kNotUtf8 =
    "The keyring cannot hold a password for an address or login name that is not valid UTF-8 text.";

}  // namespace

PasswordPromptFactory SetPasswordPromptFactory(PasswordPromptFactory factory) {
    return std::exchange(InstalledFactory(), std::move(factory));
}

KeychainItem ItemForProtocol(std::string_view protocolName, std::string_view login, std::string_view address,
                             std::int64_t port) {
    KeychainItem item{std::string(address), std::string(login), "", port >= 0 ? port : 0};
    if (fw::EqualsCI(protocolName, "Telnet")) {
        item.protocol = "teln";
        item.port = 23;
    } else if (fw::EqualsCI(protocolName, "SSH")) {
        item.protocol = "ssh ";
        item.port = 22;
    }
    return item;
}

KeychainItem ItemForCode(std::string_view code, std::string_view login, std::string_view address, std::int64_t port) {
    KeychainItem item{std::string(address), std::string(login), "", port >= 0 ? port : 0};
    if (fw::EqualsCI(code, "teln")) {
        item.protocol = "teln";
        item.port = 23;
    } else if (fw::EqualsCI(code, "ssh ")) {
        item.protocol = "ssh ";
        item.port = 22;
    }
    return item;
}

std::string getpassword(std::string_view protocolName, std::string_view login, std::string_view address,
                        std::int64_t port) {
    return fw::GuardOr<std::string>("Globals.getpassword", std::string(), [&]() -> std::string {
        const KeychainItem item = ItemForProtocol(protocolName, login, address, port);
        if (!Storable(item)) {
            fw::ReportNotice(kNotUtf8);
            return {};
        }
        const std::string portText = std::to_string(item.port);
        const Attributes attributes(item, portText);
        ErrorHolder failure;
        SecretValue* value =
            secret_password_lookupv_binary_sync(Keychain::Schema(), attributes.table, nullptr, &failure.error);
        if (failure.error != nullptr) {
            const std::string why = failure.error->message;
            fw::ReportNotice(Unreachable(failure.error)
                                 ? "The password could not be read: no keyring (Secret Service) can be reached. " + why
                                 : "The password could not be read from the keyring. " + why);
            if (value != nullptr) secret_value_unref(value);
            return {};
        }
        if (value == nullptr) return {};
        gsize length = 0;
        const gchar* data = secret_value_get(value, &length);
        std::string password(data != nullptr ? data : "", data != nullptr ? length : 0);
        secret_value_unref(value);
        return password;
    });
}

bool SetPassword(PasswordPrompt& prompt, std::string_view code, std::string_view login, std::string_view address,
                 std::int64_t port) {
    return fw::GuardOr<bool>("Globals.SetPassword", false, [&]() -> bool {
        std::optional<std::string> typed = prompt.getpass();
        if (!typed || typed->empty()) return false;
        const Wipe wipe{*typed};

        const KeychainItem item = ItemForCode(code, login, address, port);
        if (!Storable(item)) {
            fw::ReportNotice(kNotUtf8);
            return false;
        }
        const std::string portText = std::to_string(item.port);
        const Attributes attributes(item, portText);
        const std::string label = "Marquell session password for " + item.account + "@" + item.server;

        SecretValue* value = secret_value_new(typed->data(), static_cast<gssize>(typed->size()), "text/plain");
        ErrorHolder failure;
        // A store with the attributes of an existing item replaces its secret
        // in the same step: there is no moment without a password.
        const gboolean stored = secret_password_storev_binary_sync(Keychain::Schema(), attributes.table,
                                                                   Keychain::Collection().c_str(),
                                                                   label.c_str(), value, nullptr, &failure.error);
        secret_value_unref(value);
        if (stored) return true;

        const int errorCode = failure.error != nullptr ? failure.error->code : 0;
        const std::string why = failure.error != nullptr ? failure.error->message : "";
        std::string message = "an error occured creating password" + std::to_string(errorCode);
        if (failure.error != nullptr && Unreachable(failure.error)) {
            message += "\nNo keyring (Secret Service) can be reached. " + why;
        } else if (!why.empty()) {
            message += "\n" + why;
        }
        fw::ReportNotice(message);
        return false;
    });
}

bool SetPassword(std::string_view code, std::string_view login, std::string_view address, std::int64_t port) {
    std::unique_ptr<PasswordPrompt> prompt;
    const bool ready = fw::Guard("Globals.SetPassword", [&] {
        const PasswordPromptFactory& factory = InstalledFactory();
        if (!factory) throw fw::NilObjectException("no password dialog is installed");
        prompt = factory();
        if (!prompt) throw fw::NilObjectException("the password dialog could not be made");
    });
    if (!ready) return false;
    return SetPassword(*prompt, code, login, address, port);
}

}  // namespace Globals
