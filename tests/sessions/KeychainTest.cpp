// The keyring tests run against a real Secret Service: scripts/test.sh starts
// a private D-Bus session with an unlocked gnome-keyring daemon. By hand:
//   dbus-run-session -- sh -c 'export XDG_DATA_HOME=$(mktemp -d);
//     printf pw | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null;
//     build/test/tests/test_sessions --gtest_filter=Keychain*'

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/Testing.h"
#include "sessions/CommandLines.h"
#include "sessions/Keychain.h"
#include "sessions/KeychainService.h"
#include "sessions/KeychainTesting.h"

namespace {

using Globals::KeychainItem;

std::string getpassword(std::string_view protocol, std::string_view login, std::string_view address,
                        std::int64_t port) {
    return testing_support::StoredPassword(protocol, login, address, port);
}

// Whether the password was stored (false when no answer came).
bool Store(Globals::PasswordPrompt& prompt, std::string_view code, std::string_view login, std::string_view address,
           std::int64_t port) {
    return testing_support::StoreAndWait(prompt, code, login, address, port).value_or(false);
}

bool SetPassword(std::string_view code, std::string_view login, std::string_view address, std::int64_t port) {
    return testing_support::StoreAndWait(code, login, address, port).value_or(false);
}

class ScriptedPrompt final : public Globals::PasswordPrompt {
public:
    explicit ScriptedPrompt(std::optional<std::string> answer) : answer_(std::move(answer)) {}
    std::optional<std::string> getpass() override {
        ++asked;
        return answer_;
    }
    int asked = 0;

private:
    std::optional<std::string> answer_;
};

class ThrowingPrompt final : public Globals::PasswordPrompt {
public:
    std::optional<std::string> getpass() override { throw fw::UnsupportedOperationException("no dialog"); }
};

// --- Which item a session uses --------------------------------------------------

struct ItemCase {
    const char* name;
    KeychainItem actual;
    std::string protocol;
    std::int64_t port;
};
void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.name; }

class KeychainItems : public ::testing::TestWithParam<ItemCase> {};

TEST_P(KeychainItems, Attributes) {
    const auto& c = GetParam();
    EXPECT_EQ(c.actual, (KeychainItem{"host", "joe", c.protocol, c.port}));
}

INSTANTIATE_TEST_SUITE_P(Choice, KeychainItems, ::testing::Values(
    ItemCase{"CodeSshIgnoresPort", Globals::ItemForCode("ssh ", "joe", "host", 2222), "ssh ", 22},
    ItemCase{"CodeSshCapitals", Globals::ItemForCode("SSH ", "joe", "host", -1), "ssh ", 22},
    ItemCase{"CodeTelnet", Globals::ItemForCode("TELN", "joe", "host", 2323), "teln", 23},
    ItemCase{"CodeNoneNoPort", Globals::ItemForCode("", "joe", "host", -1), "", 0},
    ItemCase{"CodeNonePort", Globals::ItemForCode("", "joe", "host", 21), "", 21},
    ItemCase{"CodeSshWithoutBlankIsNone", Globals::ItemForCode("ssh", "joe", "host", 2222), "", 2222},
    ItemCase{"ProtocolSsh", Globals::ItemForProtocol("SSH", "joe", "host", 2222), "ssh ", 22},
    ItemCase{"ProtocolSshLowerCase", Globals::ItemForProtocol("ssh", "joe", "host", -1), "ssh ", 22},
    ItemCase{"ProtocolTelnet", Globals::ItemForProtocol("Telnet", "joe", "host", 2323), "teln", 23},
    ItemCase{"ProtocolFtpPort", Globals::ItemForProtocol("FTP", "joe", "host", 21), "", 21},
    ItemCase{"ProtocolFtpNoPort", Globals::ItemForProtocol("FTP", "joe", "host", -1), "", 0},
    ItemCase{"ProtocolSftp", Globals::ItemForProtocol("SFTP", "joe", "host", 22), "", 22}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Against the real keyring ----------------------------------------------------

class KeychainStore : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) GTEST_SKIP() << "no D-Bus session (run through scripts/test.sh)";
        GError* error = nullptr;
        // Neither the service nor the collection loads its items: other test
        // processes add and remove items meanwhile.
        SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
        ASSERT_NE(service, nullptr) << "no Secret Service: " << (error != nullptr ? error->message : "");
        SecretCollection* collection =
            secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
        g_object_unref(service);
        if (error != nullptr) g_error_free(error);
        ASSERT_NE(collection, nullptr) << "the keyring has no default collection";
        const bool locked = secret_collection_get_locked(collection);
        g_object_unref(collection);
        ASSERT_FALSE(locked) << "the default collection is locked: start gnome-keyring-daemon --unlock with a fresh "
                                "XDG_DATA_HOME, so that it creates its login keyring with the piped password";
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        server = std::string("marquell-") + info->name() + "-" + std::to_string(getpid()) + ".test";
    }

    void TearDown() override {
        if (server.empty()) return;
        GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(attributes, const_cast<char*>("server"), const_cast<char*>(server.c_str()));
        while (secret_password_clearv_sync(::Keychain::Schema(), attributes, nullptr, nullptr)) {
        }
        g_hash_table_unref(attributes);
    }

    bool Set(std::string_view code, std::string_view login, std::int64_t port, std::optional<std::string> answer) {
        ScriptedPrompt prompt(std::move(answer));
        const bool stored = Store(prompt, code, login, server, port);
        EXPECT_EQ(prompt.asked, 1);
        return stored;
    }

    // Every item of this test's server with its attributes, as secret-tool
    // (a separate client of the same service) lists them.
    std::vector<std::map<std::string, std::string>> Items() {
        QProcess tool;
        tool.start("secret-tool", {"search", "--all", "xdg:schema", "org.marquell.SessionPassword", "server",
                                   QString::fromStdString(server)});
        EXPECT_TRUE(tool.waitForFinished(30000));
        const QString listing = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
        std::vector<std::map<std::string, std::string>> items;
        for (const QString& line : listing.split('\n')) {
            if (line.startsWith('[')) items.emplace_back();
            static const QString kAttribute = "attribute.";
            if (!line.startsWith(kAttribute) || items.empty()) continue;
            const qsizetype equals = line.indexOf(" = ");
            items.back()[line.mid(kAttribute.size(), equals - kAttribute.size()).toStdString()] =
                line.mid(equals + 3).toStdString();
        }
        return items;
    }

    testing_support::RecordingErrorSink sink;
    std::string server;
};

TEST_F(KeychainStore, StoresOneItemWithoutThePasswordInItsAttributes) {
    ASSERT_TRUE(Set("ssh ", "joe", 2222, "s3cret pw"));
    const auto items = Items();
    ASSERT_EQ(items.size(), 1u);
    const std::map<std::string, std::string> expected = {{"server", server}, {"account", "joe"}, {"protocol", "ssh "},
                                                         {"port", "22"}};
    EXPECT_EQ(items[0], expected);
    EXPECT_TRUE(sink.notices.empty());
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(KeychainStore, SettingTwiceReplacesTheItem) {
    ASSERT_TRUE(Set("ssh ", "joe", 22, "first"));
    ASSERT_TRUE(Set("SSH ", "joe", 2222, "second"));
    EXPECT_EQ(Items().size(), 1u);
    EXPECT_EQ(getpassword("SSH", "joe", server, 2222), "second");
}

TEST_F(KeychainStore, PasswordBytesComeBackExactly) {
    const std::string password = "  p\xC3\xA4ss \"w\\rd\t ";
    ASSERT_TRUE(Set("teln", "joe", -1, password));
    EXPECT_EQ(getpassword("telnet", "joe", server, 23), password);
}

struct LookupCase {
    const char* name;
    std::string code;          // stored with
    std::int64_t storedPort;
    std::string protocol;      // looked up with
    std::int64_t lookupPort;
    bool found;
};
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class KeychainLookup : public KeychainStore, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(KeychainLookup, SameProtocolAndPortOnly) {
    const auto& c = GetParam();
    ASSERT_TRUE(Set(c.code, "joe", c.storedPort, "pw-" + c.code));
    EXPECT_EQ(getpassword(c.protocol, "joe", server, c.lookupPort), c.found ? "pw-" + c.code : "");
    EXPECT_EQ(getpassword(c.protocol, "ann", server, c.lookupPort), "") << "another account";
    EXPECT_TRUE(sink.notices.empty());
}

INSTANTIATE_TEST_SUITE_P(Protocols, KeychainLookup, ::testing::Values(
    LookupCase{"SshAnyPort", "ssh ", 2222, "SSH", 4444, true},
    LookupCase{"SshLowerCaseName", "ssh ", -1, "ssh", -1, true},
    LookupCase{"SshNotForTelnet", "ssh ", 22, "Telnet", 22, false},
    LookupCase{"SshNotForFtp", "ssh ", 22, "FTP", 22, false},
    LookupCase{"SshNotForFtpWithoutPort", "ssh ", 22, "FTP", -1, false},
    LookupCase{"SshNotForSftp", "ssh ", 22, "SFTP", 22, false},
    LookupCase{"TelnetAnyPort", "teln", 2323, "Telnet", -1, true},
    LookupCase{"TelnetNotForSsh", "teln", 23, "SSH", 23, false},
    LookupCase{"TelnetNotForFtp", "teln", 23, "FTP", 23, false},
    LookupCase{"FtpSamePort", "", 21, "FTP", 21, true},
    LookupCase{"FtpOtherPort", "", 21, "FTP", 2121, false},
    LookupCase{"FtpNoPortIsZero", "", -1, "FTP", 0, true},
    LookupCase{"FtpNotForSsh", "", 22, "SSH", 22, false},
    LookupCase{"FtpNotForTelnet", "", 23, "Telnet", 23, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeychainStore, CancelOrEmptyAnswerTouchesNothing) {
    EXPECT_FALSE(Set("ssh ", "joe", 22, std::nullopt));
    EXPECT_FALSE(Set("ssh ", "joe", 22, ""));
    EXPECT_TRUE(Items().empty());
    ASSERT_TRUE(Set("ssh ", "joe", 22, "kept"));
    EXPECT_FALSE(Set("ssh ", "joe", 22, std::nullopt));
    EXPECT_EQ(getpassword("SSH", "joe", server, 22), "kept");
    EXPECT_TRUE(sink.notices.empty());
}

TEST_F(KeychainStore, MissingPasswordIsEmptyWithoutNotice) {
    EXPECT_EQ(getpassword("SSH", "joe", server, 22), "");
    EXPECT_TRUE(sink.notices.empty());
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(KeychainStore, EmptyLoginIsStoredAndSearchedAsEmpty) {
    ASSERT_TRUE(Set("ssh ", "", 22, "anon"));
    EXPECT_EQ(getpassword("SSH", "", server, -1), "anon");
    EXPECT_EQ(getpassword("SSH", "joe", server, -1), "");
}

TEST_F(KeychainStore, RefusedStoreKeepsTheOldPasswordAndSaysSo) {
    ASSERT_TRUE(Set("ssh ", "joe", 22, "old-password"));
    const std::string previous = ::Keychain::SetCollection("/org/freedesktop/secrets/collection/marquell_missing");
    const bool stored = Set("ssh ", "joe", 22, "new-password");
    ::Keychain::SetCollection(previous);
    EXPECT_FALSE(stored);
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_EQ(sink.notices[0].rfind("an error occured creating password", 0), 0u) << sink.notices[0];
    EXPECT_EQ(sink.notices[0].find("new-password"), std::string::npos) << "no secret in the notice";
    EXPECT_EQ(getpassword("SSH", "joe", server, 22), "old-password");
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(KeychainStore, InstalledPromptFactoryIsAskedEachTime) {
    int made = 0;
    const auto previous = Globals::SetPasswordPromptFactory([&made] {
        ++made;
        return std::make_unique<ScriptedPrompt>("from-dialog");
    });
    EXPECT_TRUE(SetPassword("teln", "joe", server, 23));
    EXPECT_TRUE(SetPassword("teln", "joe", server, 23));
    Globals::SetPasswordPromptFactory(previous);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(getpassword("Telnet", "joe", server, 23), "from-dialog");
}

TEST_F(KeychainStore, FailuresAreReportedWithTheirLocation) {
    const auto previous = Globals::SetPasswordPromptFactory(nullptr);
    EXPECT_FALSE(SetPassword("ssh ", "joe", server, 22));
    Globals::SetPasswordPromptFactory(previous);
    ThrowingPrompt throwing;
    EXPECT_FALSE(Store(throwing, "ssh ", "joe", server, 22));
    ASSERT_EQ(sink.reports.size(), 2u);
    EXPECT_EQ(sink.reports[0].location, "Globals.SetPassword");
    EXPECT_EQ(sink.reports[0].className, "NilObjectException");
    EXPECT_EQ(sink.reports[1].location, "Globals.SetPassword");
    EXPECT_EQ(sink.reports[1].className, "UnsupportedOperationException");
    EXPECT_TRUE(Items().empty());
}

TEST_F(KeychainStore, TextThatIsNotUtf8IsRefusedWithANotice) {
    EXPECT_FALSE(Set("ssh ", "jo\xFF", 22, "pw"));
    EXPECT_EQ(getpassword("SSH", "jo\xFF", server, 22), "");
    EXPECT_EQ(sink.notices.size(), 2u);
    EXPECT_TRUE(sink.reports.empty());
}

// --- Without a Secret Service ------------------------------------------------------

constexpr const char* kChildVariable = "MARQUELL_KEYCHAIN_NO_SERVICE_CHILD";

// Runs in a child process whose session bus address leads nowhere.
TEST(KeychainNoService, ChildCallsFailWithANotice) {
    if (std::getenv(kChildVariable) == nullptr) GTEST_SKIP() << "runs as the child of KeychainNoService.NoticeOnly";
    testing_support::RecordingErrorSink sink;
    EXPECT_EQ(getpassword("SSH", "joe", "server1", 22), "");
    ScriptedPrompt prompt("typed-secret");
    EXPECT_FALSE(Store(prompt, "ssh ", "joe", "server1", 22));
    ASSERT_EQ(sink.notices.size(), 2u);
    EXPECT_NE(sink.notices[0].find("no keyring (Secret Service) can be reached"), std::string::npos) << sink.notices[0];
    EXPECT_EQ(sink.notices[1].rfind("an error occured creating password", 0), 0u) << sink.notices[1];
    EXPECT_NE(sink.notices[1].find("No keyring (Secret Service) can be reached"), std::string::npos) << sink.notices[1];
    for (const auto& notice : sink.notices) EXPECT_EQ(notice.find("typed-secret"), std::string::npos);
    EXPECT_TRUE(sink.reports.empty());
    // Nothing else breaks.
    auto record = std::make_shared<fw::Dictionary>(
        std::initializer_list<std::pair<fw::Variant, fw::Variant>>{{"Protocol", "SSH"}, {"Address", "server1"}});
    EXPECT_EQ(TerminalAccess::DictToCommand(record), "ssh server1");
}

TEST(KeychainNoService, NoticeOnly) {
    if (std::getenv(kChildVariable) != nullptr) GTEST_SKIP();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/marquell/bus");
    environment.insert(kChildVariable, "1");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=KeychainNoService.ChildCallsFailWithANotice"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

}  // namespace
