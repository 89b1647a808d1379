// The real Terminal program, headless, driven through its scripting socket:
// each test starts its own Terminal with a private runtime and configuration
// folder and /bin/sh as the shell, and ends it afterwards.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "common/RunningTerminal.h"
#include "platform/scripting/TerminalScripting.h"

namespace {

using namespace std::chrono_literals;
using fw::TerminalClient;
using fw::TerminalSpecifier;
using fw::TerminalValue;
using testing_support::EnvironmentOverride;
using testing_support::kPatience;
using testing_support::TempFolder;
using testing_support::TerminalProgram;
using testing_support::WaitFor;

class TerminalProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.Path().empty());
        std::filesystem::create_directories(Home());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(folder_.Path()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(folder_.Path() + "/config"));
        environment.insert("HOME", QString::fromStdString(Home()));
        environment.insert("SHELL", "/bin/sh");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.remove("ENV");
        process_.setProgram(QString::fromStdString(TerminalProgram()));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start();
        ASSERT_TRUE(process_.waitForStarted(10000)) << "cannot start " << TerminalProgram();

        fw::TerminalClientOptions options;
        options.socketPath = SocketPath();
        options.startIfNotRunning = false;
        options.replyTimeout = 20s;
        client_.emplace(options);
        ASSERT_TRUE(WaitFor([&] { return client_->IsServing() || process_.state() == QProcess::NotRunning; }));
        ASSERT_TRUE(client_->IsServing()) << "the Terminal did not open its socket";
    }

    void TearDown() override {
        if (process_.state() != QProcess::NotRunning) {
            try {
                client_->Quit();
            } catch (const fw::RuntimeException&) {
            }
            if (!process_.waitForFinished(20000)) {
                process_.kill();
                process_.waitForFinished(5000);
                ADD_FAILURE() << "the Terminal did not end after quit";
            } else {
                EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit);
                EXPECT_EQ(process_.exitCode(), 0) << "the Terminal ended with an error (see its output)";
            }
        } else if (!endedByTest_) {
            ADD_FAILURE() << "the Terminal ended before the test did";
        }
        client_.reset();
    }

    std::string SocketPath() const { return folder_.Path() + "/marquell-terminal.sock"; }
    std::string Home() const { return folder_.Path() + "/home"; }
    TerminalClient& Client() { return *client_; }

    // Waits until the tab's contents hold `text`; returns the last contents read.
    std::string WaitForText(const TerminalSpecifier& tab, const std::string& text) {
        std::string contents;
        WaitFor([&] {
            contents = Client().Contents(tab);
            return contents.find(text) != std::string::npos;
        });
        return contents;
    }

    TempFolder folder_;
    QProcess process_;
    bool endedByTest_ = false;
    std::optional<TerminalClient> client_;
};

TEST_F(TerminalProcess, StartsWithOneWindowAndRunsTypedCommands) {
    const auto windows = Client().Windows();
    ASSERT_EQ(windows.size(), 1u) << "a fresh Terminal opens its own first window";
    EXPECT_EQ(Client().Count(TerminalSpecifier::TabsOf(TerminalSpecifier::Window(1))), 1);

    const fw::TerminalTabRef tab = Client().DoScript("");
    EXPECT_EQ(tab.tabNumber, 1);
    const auto after = Client().Windows();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after.front(), tab.windowId) << "the new window is window 1";
    EXPECT_NE(tab.windowId, windows.front());
    EXPECT_EQ(TerminalValue::Tab(tab).DisplayText(),
              "tab 1 of window id " + std::to_string(tab.windowId));

    Client().DoScript("echo MARK$((6*7))", tab.Specifier());
    const std::string contents = WaitForText(tab.Specifier(), "MARK42");
    EXPECT_NE(contents.find("MARK42"), std::string::npos) << contents;
    EXPECT_NE(contents.find("echo MARK$((6*7))"), std::string::npos) << "the typed line is echoed";

    // The same tab through the window's position.
    const auto viaIndex = TerminalSpecifier::Tab(1, TerminalSpecifier::Window(1));
    EXPECT_NE(Client().Contents(viaIndex).find("MARK42"), std::string::npos);
}

TEST_F(TerminalProcess, WrappedOutputReadsAsOneLine) {
    const auto tab = Client().DoScript("").Specifier();
    Client().DoScript("printf 'W%0200dZ\\n' 7", tab);
    const std::string line = "W" + std::string(199, '0') + "7Z";
    const std::string contents = WaitForText(tab, line);
    std::istringstream lines(contents);
    bool found = false;
    // (The shell's prompt may stand before the output when the command was
    // typed before the shell was ready.)
    for (std::string each; std::getline(lines, each);) found = found || each.ends_with(line);
    EXPECT_TRUE(found) << "the 202 characters wrap on screen but read as one line:\n" << contents;
}

TEST_F(TerminalProcess, TitleBoundsAndSettingsRoundTrip) {
    const auto tab = Client().DoScript("").Specifier();
    const auto window = *tab.container;

    Client().SetCustomTitle(tab, "Session \"A\" \\ 1");
    EXPECT_EQ(Client().CustomTitle(tab), "Session \"A\" \\ 1");

    const TerminalClient::Bounds bounds{100, 50, 900, 650};
    Client().SetWindowBounds(window, bounds);
    EXPECT_EQ(Client().WindowBounds(window), bounds);
    EXPECT_EQ(Client().WindowBounds(TerminalSpecifier::Window(1)), bounds);

    EXPECT_EQ(Client().CurrentSettings(tab), "Basic");
    Client().SetCurrentSettings(tab, "Pro");
    EXPECT_EQ(Client().CurrentSettings(tab), "Pro");
    Client().SetCurrentSettings(tab, "homebrew");  // names match regardless of case
    EXPECT_EQ(Client().CurrentSettings(tab), "Homebrew");
    try {
        Client().SetCurrentSettings(tab, "No Such Set");
        FAIL() << "an unknown settings set was accepted";
    } catch (const fw::TerminalScriptException& e) {
        EXPECT_EQ(e.ErrorNumber(), fw::kTerminalErrorNoSuchObject);
    }
    EXPECT_EQ(Client().CurrentSettings(tab), "Homebrew") << "a failed request changes nothing";

    // Bounds given as texts of numbers, as a script's list may hold them.
    Client().Set(window, fw::TerminalProperty::Bounds,
                 TerminalValue::List({TerminalValue::Text("10"), TerminalValue::Text("20"), TerminalValue::Text("610"),
                                      TerminalValue::Text("420")}));
    EXPECT_EQ(Client().WindowBounds(window), (TerminalClient::Bounds{10, 20, 610, 420}));
    EXPECT_THROW(Client().SetWindowBounds(window, {100, 100, 50, 200}), fw::TerminalScriptException);
    EXPECT_EQ(Client().WindowBounds(window), (TerminalClient::Bounds{10, 20, 610, 420}));
}

TEST_F(TerminalProcess, SettingsSetsAreListedInOneOrderAndStored) {
    const auto ids = Client().SettingsSetIds();
    const auto names = Client().SettingsSetNames();
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(names, (std::vector<std::string>{"Basic", "Pro", "Homebrew", "Ocean"}));
    EXPECT_EQ(Client().Count(TerminalSpecifier::SettingsSets()), 4);
    EXPECT_EQ(Client().Get(TerminalSpecifier::SettingsSetNamed("Ocean"), fw::TerminalProperty::Id).AsText(), "4");
    EXPECT_TRUE(std::filesystem::exists(folder_.Path() + "/config/marquell-terminal/preferences.json"));
}

TEST_F(TerminalProcess, CommandTOpensASecondTabInTheFrontWindow) {
    const auto first = Client().DoScript("");
    Client().Activate();
    EXPECT_EQ(Client().PressKey("t", fw::kTerminalCommand), fw::TerminalKeyDelivery::Delivered);
    const auto tabs = Client().TabsOf(TerminalSpecifier::Window(1));
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[0], first);
    EXPECT_EQ(tabs[1], (fw::TerminalTabRef{2, first.windowId}));
    EXPECT_TRUE(Client().Get(tabs[1].Specifier(), fw::TerminalProperty::Selected).boolean);

    // The launcher's next session runs in the new tab, addressed by its number.
    const auto second = TerminalSpecifier::Tab(2, TerminalSpecifier::Window(1));
    Client().DoScript("echo SECOND$((1+1))", second);
    EXPECT_NE(WaitForText(second, "SECOND2").find("SECOND2"), std::string::npos);
    EXPECT_EQ(Client().Contents(first.Specifier()).find("SECOND2"), std::string::npos);
}

// Requests sent without waiting for the answers: a new tab and a command
// typed into it in one exchange (the tab's shell is still starting when the
// command comes, and the command runs once the shell is there, after its
// prompt); after an error reply, the requests that follow are not carried out.
TEST_F(TerminalProcess, RequestsSentTogetherRunInOrderAndStopAtTheFirstError) {
    const auto first = Client().DoScript("");
    const auto window = TerminalSpecifier::WindowId(first.windowId);
    const auto second = TerminalSpecifier::Tab(2, window);
    fw::TerminalRequest toFront;
    toFront.verb = fw::TerminalVerb::Activate;
    toFront.target = window;
    fw::TerminalRequest press;
    press.verb = fw::TerminalVerb::PressKey;
    press.text = "t";
    press.modifiers = fw::kTerminalCommand;
    const auto Type = [](const TerminalSpecifier& tab, const std::string& text) {
        fw::TerminalRequest r;
        r.verb = fw::TerminalVerb::DoScript;
        r.in = tab;
        r.text = text;
        return r;
    };
    const auto Title = [](const TerminalSpecifier& tab, const std::string& title) {
        fw::TerminalRequest r;
        r.verb = fw::TerminalVerb::Set;
        r.target = tab;
        r.property = fw::TerminalProperty::CustomTitle;
        r.value = TerminalValue::Text(title);
        return r;
    };
    std::vector<fw::TerminalReply> replies =
        Client().SendInOrder({toFront, press, Type(second, "echo NEW$((20+1))"), Title(second, "New")});
    ASSERT_EQ(replies.size(), 4u);
    for (const auto& reply : replies) EXPECT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(replies[2].value, TerminalValue::Tab({2, first.windowId}));
    EXPECT_EQ(Client().CustomTitle(second), "New");
    const std::string contents = WaitForText(second, "NEW21");
    const std::size_t typed = contents.find("echo NEW$((20+1))\nNEW21");
    ASSERT_NE(typed, std::string::npos) << contents;
    const std::size_t lineStart = contents.rfind('\n', typed);
    const std::string prompt = contents.substr(lineStart == std::string::npos ? 0 : lineStart + 1,
                                               typed - (lineStart == std::string::npos ? 0 : lineStart + 1));
    EXPECT_NE(prompt.find_first_not_of(' '), std::string::npos) << "typed after the shell's prompt: " << contents;

    // Tab 3 does not exist: nothing after that request is done.
    const auto missing = TerminalSpecifier::Tab(3, window);
    replies = Client().SendInOrder({Title(second, "Again"), Type(missing, "echo NEVER"), Type(second, "echo SKIPPED"),
                                    Title(second, "Skipped")});
    ASSERT_EQ(replies.size(), 4u);
    EXPECT_TRUE(replies[0].ok) << replies[0].error;
    EXPECT_EQ(replies[1].errorNumber, fw::kTerminalErrorNoSuchObject);
    EXPECT_EQ(replies[2].errorNumber, fw::kTerminalErrorSkipped);
    EXPECT_EQ(replies[3].errorNumber, fw::kTerminalErrorSkipped);
    EXPECT_EQ(Client().CustomTitle(second), "Again");
    // A request sent on its own afterwards is carried out again.
    Client().DoScript("echo END$((1+1))", second);
    const std::string after = WaitForText(second, "END2");
    EXPECT_EQ(after.find("SKIPPED"), std::string::npos) << after;
    EXPECT_EQ(Client().Count(TerminalSpecifier::TabsOf(window)), 2);
}

// Whether a process whose command line is `arguments` has started and leads the foreground process group of its terminal, so that
// Ctrl-C typed now reaches it and not the shell that starts it.
bool ForegroundProcessRuns(const std::vector<std::string>& arguments) {
    std::string expected;
    for (const std::string& argument : arguments) expected += argument + '\0';
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
        const std::string command((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
        if (command != expected) continue;
        std::ifstream statFile(entry.path() / "stat");
        const std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 1));
        std::string state;
        long parent = 0, group = 0, session = 0, tty = 0, foreground = 0;
        if ((fields >> state >> parent >> group >> session >> tty >> foreground) && foreground > 0 && group == foreground) {
            return true;
        }
    }
    return false;
}

// The tab's shell leads a session of its own with the tab's pty as its
// controlling terminal, in the home folder, with UTF-8 input: Ctrl-C typed
// into the tab interrupts the command in the foreground.
TEST_F(TerminalProcess, ShellLeadsASessionOnItsTab) {
    const auto tab = Client().DoScript("").Specifier();
    Client().DoScript("set -- $(cat /proc/$$/stat); [ \"$6\" = $$ ] && [ \"$7\" != 0 ] && echo LEADER-$((2*3)); "
                      "[ \"$(pwd)\" = \"$HOME\" ] && echo HOME-$((2*4)); "
                      "stty -a | grep -q -- ' iutf8' && echo UTF8-$((2*5))",
                      tab);
    const std::string contents = WaitForText(tab, "UTF8-10");
    EXPECT_NE(contents.find("LEADER-6"), std::string::npos) << contents;
    EXPECT_NE(contents.find("HOME-8"), std::string::npos) << contents;
    EXPECT_NE(contents.find("UTF8-10"), std::string::npos) << contents;

    Client().DoScript("echo SLEEPING-$((3*3)); sleep 600; echo SLEPT-$((3*3))", tab);
    WaitForText(tab, "SLEEPING-9");
    ASSERT_TRUE(WaitFor([] { return ForegroundProcessRuns({"sleep", "600"}); })) << "the sleep never ran in the foreground";
    Client().DoScript(std::string("\x03") + "echo AFTER-$((3*4))", tab);
    const std::string after = WaitForText(tab, "AFTER-12");
    EXPECT_NE(after.find("AFTER-12"), std::string::npos) << after;
    EXPECT_EQ(after.find("SLEPT-9\n"), std::string::npos) << after;
}

TEST_F(TerminalProcess, ClosingWindowsAndEndingShells) {
    const auto a = Client().DoScript("");
    const auto b = Client().DoScript("");
    ASSERT_EQ(Client().Windows().size(), 3u);
    EXPECT_EQ(Client().Windows().front(), b.windowId);

    Client().Close(TerminalSpecifier::Window(1));
    EXPECT_EQ(Client().Windows().front(), a.windowId);
    try {
        Client().Get(TerminalSpecifier::WindowId(b.windowId), fw::TerminalProperty::Id);
        FAIL() << "a closed window still answers";
    } catch (const fw::TerminalScriptException& e) {
        EXPECT_EQ(e.ErrorNumber(), fw::kTerminalErrorNoSuchObject);
        EXPECT_EQ(e.Message(), "Can't get window id " + std::to_string(b.windowId) + ".");
    }
    EXPECT_THROW(Client().DoScript("true", TerminalSpecifier::Tab(5, TerminalSpecifier::Window(1))),
                 fw::TerminalScriptException);

    // A shell that ends closes its tab, and the window with its last tab.
    Client().DoScript("exit", a.Specifier());
    EXPECT_TRUE(WaitFor([&] { return Client().Windows().size() == 1; }));

    // Closing the last window leaves the Terminal running for the next script.
    Client().Close(TerminalSpecifier::Window(1));
    EXPECT_TRUE(Client().Windows().empty());
    const auto fresh = Client().DoScript("");
    EXPECT_EQ(Client().Windows(), std::vector<std::int64_t>{fresh.windowId});
}

// A raw connection for frames the client would never send.
class RawConnection {
public:
    explicit RawConnection(const std::string& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { ::close(fd_); }
    bool Connected() const { return connected_; }

    void Send(const std::string& bytes) {
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }

    // The next reply, or nullopt when the connection closed first.
    std::optional<fw::TerminalReply> Receive() {
        fw::TerminalFrameReader reader(fw::kTerminalMaxReplyBytes);
        std::string payload;
        while (reader.Next(payload) != fw::TerminalFrameReader::Status::Frame) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0) return std::nullopt;
            char buffer[4096];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) return std::nullopt;
            reader.Append(buffer, static_cast<std::size_t>(n));
        }
        return fw::DecodeTerminalReply(payload);
    }

    // True when the other side closed the connection (within the time limit).
    bool ClosedByPeer() {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0) return false;
        char byte;
        return ::recv(fd_, &byte, 1, 0) == 0;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

TEST_F(TerminalProcess, MalformedAndOversizedFramesGetErrorRepliesAndServingGoesOn) {
    RawConnection raw(SocketPath());
    ASSERT_TRUE(raw.Connected());
    for (const std::string& bad :
         {std::string("not json"), std::string(R"({"verb":"get","target":{"kind":"window","number":1},"property":"colour"})"),
          std::string(R"({"verb":"do script","text":"secret-hunter2","in":{"kind":"tab","number":1}})")}) {
        raw.Send(fw::EncodeTerminalFrame(bad));
        const auto reply = raw.Receive();
        ASSERT_TRUE(reply.has_value());
        EXPECT_FALSE(reply->ok);
        EXPECT_EQ(reply->errorNumber, fw::kTerminalErrorMalformed);
        EXPECT_EQ(reply->error.find("hunter2"), std::string::npos);
    }
    EXPECT_EQ(Client().Windows().size(), 1u) << "malformed requests change nothing";

    // The same connection still serves well-formed requests.
    fw::TerminalRequest count;
    count.verb = fw::TerminalVerb::Get;
    count.target = TerminalSpecifier::EveryWindow();
    count.property = fw::TerminalProperty::Count;
    raw.Send(fw::EncodeTerminalFrame(fw::EncodeTerminalRequest(count)));
    const auto counted = raw.Receive();
    ASSERT_TRUE(counted.has_value());
    EXPECT_TRUE(counted->ok);
    EXPECT_EQ(counted->value, TerminalValue::Integer(1));

    // A frame over the limit: refused from its header, then the connection closes.
    RawConnection big(SocketPath());
    ASSERT_TRUE(big.Connected());
    const std::string header = fw::EncodeTerminalFrame(std::string(fw::kTerminalMaxRequestBytes + 1, ' ')).substr(0, 4);
    big.Send(header + std::string(4096, ' '));
    const auto refused = big.Receive();
    ASSERT_TRUE(refused.has_value());
    EXPECT_FALSE(refused->ok);
    EXPECT_EQ(refused->errorNumber, fw::kTerminalErrorTooLarge);
    EXPECT_TRUE(big.ClosedByPeer());

    EXPECT_EQ(Client().Windows().size(), 1u) << "the Terminal goes on serving";
}

// Started again from a shell, the Terminal hands the request over to the
// running one: the new window's shell starts in the caller's folder with the
// caller's environment (its TERM the Terminal's own; PATH is the login
// shell's, which /etc/profile sets).
TEST_F(TerminalProcess, ASecondStartOpensAWindowInTheRunningTerminal) {
    const std::string folder = folder_.Path() + "/the caller's \"folder\"";
    std::filesystem::create_directories(folder);
    QProcessEnvironment environment = process_.processEnvironment();
    environment.insert("CALLER_MARK", "from the caller");
    environment.insert("SSH_AUTH_SOCK", QString::fromStdString(folder) + "/agent");
    environment.insert("TERM", "dumb");
    QProcess second;
    second.setProgram(process_.program());
    second.setProcessEnvironment(environment);
    second.setWorkingDirectory(QString::fromStdString(folder));
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start();
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
    const auto windows = Client().Windows();
    ASSERT_EQ(windows.size(), 2u);
    const auto tab = TerminalSpecifier::Tab(1, TerminalSpecifier::WindowId(windows.front()));
    Client().DoScript("echo \"<$(pwd)|$CALLER_MARK|$SSH_AUTH_SOCK|$TERM>\"", tab);
    const std::string expected = "<" + folder + "|from the caller|" + folder + "/agent|xterm-256color>";
    const std::string contents = WaitForText(tab, expected);
    EXPECT_NE(contents.find(expected), std::string::npos) << contents;
    // The Terminal's first window keeps its own.
    const auto first = TerminalSpecifier::Tab(1, TerminalSpecifier::WindowId(windows.back()));
    Client().DoScript("echo \"<$(pwd)|${CALLER_MARK:-none}>\"", first);
    const std::string own = WaitForText(first, "<" + Home() + "|none>");
    EXPECT_NE(own.find("<" + Home() + "|none>"), std::string::npos) << own;
}

// In a locale of ISO 8859-1 (named only: the system need not have it) the
// program's output is read in that set and the text typed is sent in it, as
// xterm and Konsole do; a C1 control in it (NEL) is not executed.
TEST(TerminalLocale, OutputAndTypedTextAreInTheLocalesCharacterSet) {
    EnvironmentOverride locale;
    locale.Set("LC_ALL", "fr_FR.ISO-8859-1");
    testing_support::RunningTerminal terminal;
    ASSERT_TRUE(terminal.Ok());
    const auto tab = terminal.Client().DoScript("").Specifier();
    terminal.Client().DoScript("printf 'caf\\351|\\205|\\n'; echo 'd\xc3\xa9j\xc3\xa0' | od -An -tx1", tab);
    std::string contents;
    WaitFor([&] {
        contents = terminal.Client().Contents(tab);
        return contents.find("64 e9 6a e0 0a") != std::string::npos;
    });
    EXPECT_NE(contents.find("\ncaf\xc3\xa9||\n"), std::string::npos) << contents;
    EXPECT_NE(contents.find("64 e9 6a e0 0a"), std::string::npos) << "typed in ISO 8859-1: " << contents;
}

// A window a second start opens follows the caller's locale, the running
// Terminal's own windows theirs.
TEST_F(TerminalProcess, ASecondStartsWindowFollowsTheCallersLocale) {
    QProcessEnvironment environment = process_.processEnvironment();
    environment.insert("LC_ALL", "fr_FR.ISO-8859-1");
    QProcess second;
    second.setProgram(process_.program());
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start();
    ASSERT_TRUE(second.waitForFinished(30000));
    const auto windows = Client().Windows();
    ASSERT_EQ(windows.size(), 2u);
    for (const bool callers : {true, false}) {
        const auto tab = TerminalSpecifier::Tab(1, TerminalSpecifier::WindowId(callers ? windows.front() : windows.back()));
        Client().DoScript("printf '<caf\\351>\\n'", tab);
        const std::string shown = callers ? "<caf\xc3\xa9>" : "<caf\xef\xbf\xbd>";
        const std::string contents = WaitForText(tab, shown);
        EXPECT_NE(contents.find(shown), std::string::npos) << contents;
    }
}

// As xterm: -e runs its command with its arguments in place of the login
// shell, in the folder it was started in, in a Terminal of its own beside
// the running one (which it leaves alone), -T with it; once the command
// ended the window closes and that Terminal ends by itself.
TEST_F(TerminalProcess, DashERunsACommandInATerminalOfItsOwnThatEndsWithIt) {
    const std::string folder = folder_.Path() + "/started here";
    std::filesystem::create_directories(folder);
    QProcess command;
    command.setProgram(process_.program());
    command.setArguments({"-T", "A title", "-e", "sh", "-c", "pwd > ran.txt; echo \"$0 $1\" >> ran.txt", "one",
                          "two words"});
    command.setProcessEnvironment(process_.processEnvironment());
    command.setWorkingDirectory(QString::fromStdString(folder));
    command.setProcessChannelMode(QProcess::ForwardedChannels);
    command.start();
    ASSERT_TRUE(command.waitForFinished(60000)) << "the Terminal of the command did not end";
    EXPECT_EQ(command.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(command.exitCode(), 0);
    std::ifstream ran(folder + "/ran.txt");
    std::string line, words;
    std::getline(ran, line);
    std::getline(ran, words);
    EXPECT_EQ(line, folder);
    EXPECT_EQ(words, "one two words");
    // The running Terminal was not asked for a window.
    EXPECT_EQ(Client().Windows().size(), 1u);
}

TEST_F(TerminalProcess, EndsCleanlyOnTerminationSignal) {
    const auto tab = Client().DoScript("");
    ASSERT_EQ(Client().Windows().size(), 2u);
    endedByTest_ = true;
    process_.terminate();  // SIGTERM
    ASSERT_TRUE(process_.waitForFinished(20000));
    EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process_.exitCode(), 0);
    EXPECT_FALSE(std::filesystem::exists(SocketPath())) << "the socket goes with the Terminal";
    EXPECT_THROW(Client().Contents(tab.Specifier()), fw::TerminalUnavailableException);
}

// A logout or a shutdown (SIGTERM, SIGHUP) while programs run in two tabs:
// each program is hung up (SIGHUP to the tab's foreground process group, as
// xterm does) and the Terminal ends at once, asking nothing (a question
// would wait for an answer that never comes).
TEST_F(TerminalProcess, TerminationSignalsHangUpTheTabsProgramsWithoutAsking) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        if (signal != SIGTERM) {
            TearDown();
            SetUp();
        }
        const auto first = Client().DoScript("");
        Client().Activate();
        ASSERT_EQ(Client().PressKey("t", fw::kTerminalCommand), fw::TerminalKeyDelivery::Delivered);
        const auto tabs = Client().TabsOf(TerminalSpecifier::WindowId(first.windowId));
        ASSERT_EQ(tabs.size(), 2u);
        const auto mark = [&](std::size_t tab) {
            return Home() + "/hung-up-" + std::to_string(signal) + "-" + std::to_string(tab + 1);
        };
        Client().DoScript("sh -c 'echo $$ > " + mark(0) + ".pid; trap \"echo HUP > " + mark(0) +
                              "; exit 0\" HUP; echo RUN''NING; while :; do sleep 0.1; done'",
                          tabs[0].Specifier());
        // A shell that does not end on a hang-up leaves its program to hear
        // it from the Terminal.
        Client().DoScript("trap '' HUP; perl -e '$SIG{HUP} = sub { open(my $f, \">\", \"" + mark(1) +
                              "\"); exit 0 }; open(my $p, \">\", \"" + mark(1) + ".pid\"); print $p $$; close $p; $| = 1; "
                              "print \"RUN\", \"NING\\n\"; sleep 1 while 1'",
                          tabs[1].Specifier());
        ASSERT_TRUE(WaitFor([&] {
            for (const auto& tab : tabs) {
                if (Client().Contents(tab.Specifier()).find("\nRUNNING") == std::string::npos) return false;
            }
            return true;
        })) << "the programs did not start";
        endedByTest_ = true;
        ::kill(static_cast<pid_t>(process_.processId()), signal);
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_TRUE(process_.waitForFinished(20000));
        EXPECT_LT(std::chrono::steady_clock::now() - sent, 1s) << "the Terminal took long to end (asked something?)";
        EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process_.exitCode(), 0);
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(mark(i)); }, 5s))
                << "tab " << i + 1 << "'s program was not hung up";
            // (A program that was not ends here.)
            pid_t pid = 0;
            if (!std::filesystem::exists(mark(i)) && std::ifstream(mark(i) + ".pid") >> pid && pid > 0) {
                ::kill(pid, SIGKILL);
            }
        }
    }
}

TEST(TerminalClientStart, StartsTheTerminalWhenNoneRuns) {
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    std::filesystem::create_directories(folder.Path() + "/home");
    EnvironmentOverride environment;
    environment.Set("XDG_RUNTIME_DIR", folder.Path());
    environment.Set("XDG_CONFIG_HOME", folder.Path() + "/config");
    environment.Set("HOME", folder.Path() + "/home");
    environment.Set("SHELL", "/bin/sh");
    environment.Set("MARQUELL_TERMINAL", TerminalProgram());

    fw::TerminalClientOptions options;
    options.startTimeout = kPatience;
    TerminalClient client(options);
    EXPECT_FALSE(client.IsServing());
    client.Connect();
    ASSERT_TRUE(client.StartedPid().has_value());
    const auto pid = static_cast<pid_t>(*client.StartedPid());
    EXPECT_EQ(client.Windows().size(), 1u);
    client.Quit();
    const bool ended = WaitFor([&] { return ::kill(pid, 0) != 0; });
    if (!ended) ::kill(pid, SIGKILL);
    EXPECT_TRUE(ended);
}

// The Terminal starts as a program of its own: its own session, in the home
// folder, no signal ignored or blocked that this process ignores or blocks,
// and collected when it ends (no zombie left).
TEST(TerminalClientStart, StartsAProgramInASessionOfItsOwnAndCollectsIt) {
    TempFolder folder;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGUSR2, &ignore, &previous), 0);
    const auto pid = static_cast<pid_t>(fw::SpawnDetached({"/bin/sleep", "30"}, folder.Path()));
    ::sigaction(SIGUSR2, &previous, nullptr);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::getsid(pid), pid);
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/cwd").string(),
              std::filesystem::canonical(folder.Path()).string());
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    std::string ignored;
    while (std::getline(status, line)) {
        if (line.rfind("SigIgn:", 0) == 0) ignored = line.substr(line.find_first_not_of(" \t", 7));
    }
    // The standard signals (the C library keeps two real-time ones of its own).
    EXPECT_EQ(std::stoull(ignored, nullptr, 16) & 0x7fffffffULL, 0u) << "signals come to the program at their defaults";
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_TRUE(WaitFor([&] { return ::kill(pid, 0) != 0 && errno == ESRCH; })) << "the ended program is collected";
    EXPECT_THROW(fw::SpawnDetached({folder.Path() + "/none"}, folder.Path()), fw::TerminalUnavailableException);
}

TEST(TerminalClientStart, ReportsAMissingProgramOrATerminalThatIsNotRunning) {
    TempFolder folder;
    fw::TerminalClientOptions options;
    options.socketPath = folder.Path() + "/marquell-terminal.sock";
    options.executable = folder.Path() + "/no-such-Terminal";
    TerminalClient starting(options);
    EXPECT_THROW(starting.Connect(), fw::TerminalUnavailableException);

    options.startIfNotRunning = false;
    TerminalClient notStarting(options);
    EXPECT_THROW(notStarting.Windows(), fw::TerminalUnavailableException);
    EXPECT_FALSE(notStarting.IsConnected());
}

// Where a client finds the Terminal: in a build folder beside itself, once
// installed beside itself under its installed name or in its libexec folder.
TEST(TerminalClientStart, FindsTheTerminalInABuildFolderOrAnInstall) {
    TempFolder folder;
    const std::string bin = folder.Path() + "/bin";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(folder.Path() + "/libexec/marquell");
    const auto program = [](const std::string& path) {
        std::ofstream(path) << "#!/bin/sh\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    };
    EXPECT_EQ(fw::TerminalProgramIn(bin), bin + "/Terminal") << "nothing there: the build folder's name";
    std::ofstream(bin + "/marquell-terminal") << "not executable";
    EXPECT_EQ(fw::TerminalProgramIn(bin), bin + "/Terminal") << "a file that cannot run is passed over";
    program(folder.Path() + "/libexec/marquell/Terminal");
    EXPECT_EQ(fw::TerminalProgramIn(bin), folder.Path() + "/libexec/marquell/Terminal");
    program(bin + "/marquell-terminal");
    EXPECT_EQ(fw::TerminalProgramIn(bin), bin + "/marquell-terminal");
    program(bin + "/Terminal");
    EXPECT_EQ(fw::TerminalProgramIn(bin), bin + "/Terminal");
}

// A Terminal started where another program listens in a folder that is not
// ours alone never hands over to it: it keeps its own window and says that
// scripting is off; the listener receives nothing.
TEST(TerminalStart, NeverHandsOverToAServerBehindAnUnsafeFolder) {
    TempFolder folder;
    const std::string shared = folder.Path() + "/shared";
    ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
    const std::string path = shared + "/marquell-terminal.sock";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 8), 0);

    std::filesystem::create_directories(folder.Path() + "/home");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(shared));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(folder.Path() + "/config"));
    environment.insert("HOME", QString::fromStdString(folder.Path() + "/home"));
    environment.insert("SHELL", "/bin/sh");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess terminal;
    terminal.setProgram(QString::fromStdString(TerminalProgram()));
    terminal.setProcessEnvironment(environment);
    terminal.start();
    ASSERT_TRUE(terminal.waitForStarted(10000));
    QByteArray errors;
    const bool said = WaitFor([&] {
        terminal.waitForReadyRead(20);
        errors += terminal.readAllStandardError();
        return errors.contains("scripting is off") || terminal.state() == QProcess::NotRunning;
    });
    EXPECT_TRUE(said) << errors.toStdString();
    EXPECT_EQ(terminal.state(), QProcess::Running) << "the Terminal handed over and ended: " << errors.toStdString();

    std::string received;
    for (int c; (c = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
        char buffer[4096];
        for (ssize_t n; (n = ::recv(c, buffer, sizeof buffer, 0)) > 0;) received.append(buffer, static_cast<std::size_t>(n));
        ::close(c);
    }
    ::close(listener);
    EXPECT_EQ(received, "") << "a request reached the server behind the unsafe folder";
    terminal.terminate();
    if (!terminal.waitForFinished(20000)) terminal.kill();
    terminal.waitForFinished(5000);
}

}  // namespace
