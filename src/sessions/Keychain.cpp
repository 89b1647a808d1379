#include "sessions/Keychain.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <utility>

#include "platform/core/Errors.h"
#include "platform/core/Secret.h"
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

PasswordAnswer::~PasswordAnswer() { fw::WipeSecret(password); }

// One lookup or store: its item, the attributes borrowed from it and what to
// tell when the keyring answers. The callback of the libsecret call holds it
// until the keyring answered, also after its request ended.
struct KeychainRequest::Operation {
    explicit Operation(KeychainItem of) : item(std::move(of)), portText(std::to_string(item.port)) {}

    const KeychainItem item;
    const std::string portText;
    const Attributes attributes{item, portText};
    std::function<void(PasswordAnswer&)> lookedUp;
    std::function<void(bool)> stored;
    bool answered = false;
};

KeychainRequest::KeychainRequest(std::shared_ptr<Operation> operation) : operation_(std::move(operation)) {}

// The call itself is left to finish: cancelling a call that waits for a
// prompt (libsecret dismisses the prompt) leaves libsecret 0.20's call
// without an answer, and gnome-keyring 42 can fail on its next unlock.
KeychainRequest::~KeychainRequest() {
    operation_->lookedUp = nullptr;
    operation_->stored = nullptr;
}

bool KeychainRequest::Pending() const { return !operation_->answered; }

namespace {

int& UnderWay() {
    static int count = 0;
    return count;
}

// Runs GLib's default main context, through which the keyring's answers
// come, while operations are under way and Qt's event dispatcher is not
// GLib's (which runs that context itself).
void KeepAnswersComing() {
    static QPointer<QTimer> pump;
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher == nullptr || dispatcher->inherits("QEventDispatcherGlib")) return;
    if (pump == nullptr) {
        pump = new QTimer(QCoreApplication::instance());
        pump->setInterval(10);
        QObject::connect(pump, &QTimer::timeout, [] {
            while (g_main_context_iteration(nullptr, FALSE) != FALSE) {
            }
            if (UnderWay() == 0) pump->stop();
        });
    }
    if (!pump->isActive()) pump->start();
}

void Started() {
    ++UnderWay();
    KeepAnswersComing();
}

// The operation a libsecret callback was given; it is done with once the
// callback returns.
std::unique_ptr<std::shared_ptr<KeychainRequest::Operation>> Answered(gpointer data) {
    std::unique_ptr<std::shared_ptr<KeychainRequest::Operation>> held(
        static_cast<std::shared_ptr<KeychainRequest::Operation>*>(data));
    (*held)->answered = true;
    --UnderWay();
    return held;
}

gpointer Hold(const std::shared_ptr<KeychainRequest::Operation>& operation) {
    return new std::shared_ptr<KeychainRequest::Operation>(operation);
}

struct ItemList {
    GList* items = nullptr;
    ~ItemList() { g_list_free_full(items, g_object_unref); }
};

// The operation's answer when it ends before asking the keyring anything:
// told from the event loop, as every answer is.
void AnswerLater(const std::shared_ptr<KeychainRequest::Operation>& operation) {
    Started();
    g_idle_add(
        [](gpointer data) -> gboolean {
            const auto held = Answered(data);
            KeychainRequest::Operation& operation = **held;
            if (operation.lookedUp) {
                PasswordAnswer answer;
                answer.outcome = LookupOutcome::Failed;
                const auto done = std::exchange(operation.lookedUp, nullptr);
                fw::Guard("Globals.getpassword", [&] { done(answer); });
            }
            if (operation.stored) {
                const auto done = std::exchange(operation.stored, nullptr);
                fw::Guard("Globals.SetPassword", [&] { done(false); });
            }
            return G_SOURCE_REMOVE;
        },
        Hold(operation));
}

void OnSearched(GObject* /*source*/, GAsyncResult* result, gpointer data) {
    const auto held = Answered(data);
    KeychainRequest::Operation& operation = **held;
    ErrorHolder failure;
    const ItemList found{secret_service_search_finish(nullptr, result, &failure.error)};
    if (!operation.lookedUp) return;  // cancelled
    PasswordAnswer answer;
    answer.outcome = LookupOutcome::Failed;
    fw::Guard("Globals.getpassword", [&] {
        if (failure.error != nullptr) {
            const std::string why = failure.error->message;
            fw::ReportNotice(Unreachable(failure.error)
                                 ? "The password could not be read: no keyring (Secret Service) can be reached. " + why
                                 : "The password could not be read from the keyring. " + why);
            return;
        }
        if (found.items == nullptr) {
            answer.outcome = LookupOutcome::NotStored;
            return;
        }
        SecretItem* item = SECRET_ITEM(found.items->data);
        // The search unlocks what it found when asked to; an item still
        // locked is one whose unlock prompt the user dismissed, or one of a
        // locked keyring the search did not ask to unlock.
        if (secret_item_get_locked(item) != FALSE) {
            answer.outcome = LookupOutcome::Locked;
            return;
        }
        SecretValue* value = secret_item_get_secret(item);
        if (value == nullptr) {
            fw::ReportNotice("The password could not be read from the keyring: it gave no secret for the item.");
            return;
        }
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        if (bytes != nullptr) answer.password.assign(bytes, length);
        secret_value_unref(value);
        answer.outcome = LookupOutcome::Found;
    });
    const auto done = std::exchange(operation.lookedUp, nullptr);
    fw::Guard("Globals.getpassword", [&] { done(answer); });
}

void OnStored(GObject* /*source*/, GAsyncResult* result, gpointer data) {
    const auto held = Answered(data);
    KeychainRequest::Operation& operation = **held;
    ErrorHolder failure;
    const bool stored = secret_password_store_finish(result, &failure.error) != FALSE;
    if (!stored) {
        fw::Guard("Globals.SetPassword", [&] {
            if (failure.error != nullptr && failure.error->domain == SECRET_ERROR &&
                failure.error->code == SECRET_ERROR_IS_LOCKED) {
                fw::ReportNotice("The password was not stored: the keyring was not unlocked.");
                return;
            }
            const int errorCode = failure.error != nullptr ? failure.error->code : 0;
            const std::string why = failure.error != nullptr ? failure.error->message : "";
            std::string message = "an error occured creating password" + std::to_string(errorCode);
            if (failure.error != nullptr && Unreachable(failure.error)) {
                message += "\nNo keyring (Secret Service) can be reached. " + why;
            } else if (!why.empty()) {
                message += "\n" + why;
            }
            fw::ReportNotice(message);
        });
    }
    if (!operation.stored) return;
    const auto done = std::exchange(operation.stored, nullptr);
    fw::Guard("Globals.SetPassword", [&] { done(stored); });
}

}  // namespace

std::unique_ptr<KeychainRequest> getpassword(std::string_view protocolName, std::string_view login,
                                             std::string_view address, std::int64_t port,
                                             std::function<void(PasswordAnswer&)> done, UnlockPrompt unlock) {
    return fw::GuardOr<std::unique_ptr<KeychainRequest>>("Globals.getpassword", nullptr, [&] {
        auto operation = std::make_shared<KeychainRequest::Operation>(ItemForProtocol(protocolName, login, address, port));
        operation->lookedUp = std::move(done);
        auto request = std::make_unique<KeychainRequest>(operation);
        if (!Storable(operation->item)) {
            fw::ReportNotice(kNotUtf8);
            AnswerLater(operation);
            return request;
        }
        Started();
        // Secrets are loaded for the items found unlocked; without the
        // unlock, an item of a locked keyring comes back locked.
        const int flags = SECRET_SEARCH_LOAD_SECRETS | (unlock == UnlockPrompt::Ask ? SECRET_SEARCH_UNLOCK : 0);
        secret_service_search(nullptr, Keychain::Schema(), operation->attributes.table,
                              static_cast<SecretSearchFlags>(flags), nullptr, OnSearched, Hold(operation));
        return request;
    });
}

void SetPassword(PasswordPrompt& prompt, std::string_view code, std::string_view login, std::string_view address,
                 std::int64_t port, std::function<void(bool)> done) {
    auto operation = std::make_shared<KeychainRequest::Operation>(ItemForCode(code, login, address, port));
    operation->stored = std::move(done);
    const bool asked = fw::GuardOr<bool>("Globals.SetPassword", false, [&]() -> bool {
        std::optional<std::string> typed = prompt.getpass();
        if (!typed) return false;
        const fw::SecretGuard wipe(*typed);
        if (typed->empty()) return false;
        if (!Storable(operation->item)) {
            fw::ReportNotice(kNotUtf8);
            return false;
        }
        const std::string label =
            "Marquell session password for " + operation->item.account + "@" + operation->item.server;
        // The value keeps its own copy of the password (in memory that
        // libsecret wipes) until the keyring answered.
        SecretValue* value = secret_value_new(typed->data(), static_cast<gssize>(typed->size()), "text/plain");
        Started();
        // A store with the attributes of an existing item replaces its secret
        // in the same step: there is no moment without a password.
        secret_password_storev_binary(Keychain::Schema(), operation->attributes.table,
                                      Keychain::Collection().c_str(), label.c_str(), value, nullptr,
                                      OnStored, Hold(operation));
        secret_value_unref(value);
        return true;
    });
    if (!asked) AnswerLater(operation);
}

void SetPassword(std::string_view code, std::string_view login, std::string_view address, std::int64_t port,
                 std::function<void(bool)> done) {
    std::unique_ptr<PasswordPrompt> prompt;
    const bool ready = fw::Guard("Globals.SetPassword", [&] {
        const PasswordPromptFactory& factory = InstalledFactory();
        if (!factory) throw fw::NilObjectException("no password dialog is installed");
        prompt = factory();
        if (!prompt) throw fw::NilObjectException("the password dialog could not be made");
    });
    if (!ready) {
        auto operation = std::make_shared<KeychainRequest::Operation>(ItemForCode(code, login, address, port));
        operation->stored = std::move(done);
        AnswerLater(operation);
        return;
    }
    SetPassword(*prompt, code, login, address, port, std::move(done));
}

int KeychainOperationsUnderWay() { return UnderWay(); }

}  // namespace Globals
