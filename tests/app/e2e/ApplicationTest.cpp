// The built Marquell as a user runs it, on an X server of the test's own
// (Xvfb): started with a prepared preferences file in a private home, its
// sessions window shows; a click on the list and Return launch the Custom
// Command session in the real Terminal, whose tab shows the command's output;
// quitting saves the window's bounds; a second instance leaves the first
// one's saves alone. Skipped, with a message, when no X server starts.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "common/EventLoop.h"
#include "common/XServer.h"
#include "common/x11/XPointer.h"
#include "platform/core/Dictionary.h"
#include "platform/core/PreferencesStore.h"
#include "platform/core/PropertyList.h"
#include "platform/scripting/TerminalScripting.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

testing_support::XServer xserver;
std::string skipReason;

using testing_support::WaitFor;

fw::DictionaryRef Rec(std::initializer_list<std::pair<fw::Variant, fw::Variant>> entries) {
    return std::make_shared<fw::Dictionary>(entries);
}

// A private home: configuration, runtime folder, the prepared preferences.
class Home {
public:
    Home() {
        std::string pattern = (fs::temp_directory_path() / "marquell-app-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        fs::create_directories(root_ / "config" / "marquell");
        fs::create_directories(root_ / "run");
        ::chmod((root_ / "run").c_str(), 0700);
    }
    ~Home() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path Preferences() const {
        return root_ / "config" / "marquell" / (std::string(fw::PreferencesStore::kDomain) + ".plist");
    }
    std::string Socket() const { return (root_ / "run" / "marquell-terminal.sock").string(); }

    void WritePreferences(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) const {
        auto session = Rec({{"SessionLabel", "Marker"},
                            {"Protocol", "Custom Command"},
                            {"CustomCommand", "echo E2E$((6*7))"}});
        auto sessions = Rec({{"1000", fw::Variant(session)}});
        auto root = Rec({{"ShortcutListWindowX", x},
                         {"ShortcutListWindowY", y},
                         {"ShortcutListWindowW", w},
                         {"ShortcutListWindowH", h},
                         {"AllSessionsExpanded", true},
                         {"Groups", fw::Variant(Rec({}))},
                         {"Sessions", fw::Variant(sessions)}});
        fw::WritePropertyListFile(Preferences(), *root, 0600);
    }
    fw::DictionaryRef ReadPreferences() const { return fw::ReadPropertyListFile(Preferences()); }

    QProcessEnvironment Environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString(root_.string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((root_ / "config").string()));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((root_ / "run").string()));
        environment.insert("SHELL", "/bin/sh");
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.remove("DBUS_SESSION_BUS_ADDRESS");  // no tray host, no keyring: not needed here
        return environment;
    }

private:
    fs::path root_;
};

class Marquell {
public:
    explicit Marquell(const Home& home) {
        process_.setProgram(QString(MARQUELL_BINARY_DIR) + "/Marquell");
        process_.setProcessEnvironment(home.Environment());
        process_.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        process_.start();
    }
    ~Marquell() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    bool Started() { return process_.waitForStarted(10000); }
    // Quits as a logout does (SIGTERM); true when it ended by itself with 0.
    bool Quit() {
        process_.terminate();
        if (!WaitFor([&] { return process_.state() == QProcess::NotRunning; }, 15000)) return false;
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }
    QString Errors() { return QString::fromLocal8Bit(process_.readAllStandardError()); }

private:
    QProcess process_;
};

// Whether any pixel of the screen rectangle differs from the empty screen's black.
bool SomethingShownAt(xtest::XPointer& x, int left, int top, int width, int height) {
    const auto shot = x.Screenshot();
    if (shot.argb.empty()) return false;
    for (int y = top; y < top + height && y < shot.height; ++y) {
        for (int i = left; i < left + width && i < shot.width; ++i) {
            if ((shot.argb[static_cast<std::size_t>(y) * shot.width + i] & 0xFFFFFF) != 0) return true;
        }
    }
    return false;
}

void SaveScreen(xtest::XPointer& x, const std::string& name) {
    const auto shot = x.Screenshot();
    QImage image(reinterpret_cast<const uchar*>(shot.argb.data()), shot.width, shot.height, QImage::Format_ARGB32);
    const fs::path folder = fs::path(MARQUELL_BINARY_DIR) / "screenshots";
    fs::create_directories(folder);
    image.copy().save(QString::fromStdString((folder / name).string()));
}

TEST(Application, LaunchesASessionFromTheListAndKeepsItsBounds) {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    Home home;
    home.WritePreferences(100, 120, 300, 400);
    xtest::XPointer x;
    ASSERT_TRUE(x.ok());
    {
        Marquell app(home);
        ASSERT_TRUE(app.Started());
        ASSERT_TRUE(WaitFor([&] { return SomethingShownAt(x, 100, 120, 300, 400); }, 20000))
            << "the sessions window did not show";
        WaitFor([] { return false; }, 500);  // the first paint settles
        SaveScreen(x, "application-sessions-window.png");

        // The first row, "All Sessions" (its one session below it), then Return;
        // the window's menu bar is above its content.
        x.MoveTo(160, 120 + 43 + 8);
        x.Button(true);
        x.Button(false);
        WaitFor([] { return false; }, 300);
        x.Key("Return");

        fw::TerminalClientOptions options;
        options.socketPath = home.Socket();
        options.startIfNotRunning = false;
        options.replyTimeout = 10s;
        fw::TerminalClient terminal(options);
        // The Terminal may open a window of its own as it starts: the
        // session's is the one whose tab shows the command's output.
        std::optional<fw::TerminalSpecifier> tab;
        std::string contents;
        EXPECT_TRUE(WaitFor(
            [&] {
                try {
                    if (!terminal.IsServing()) return false;
                    for (const auto id : terminal.Windows()) {
                        const auto candidate = fw::TerminalSpecifier::Tab(1, fw::TerminalSpecifier::WindowId(id));
                        contents = terminal.Contents(candidate);
                        if (contents.find("E2E42") != std::string::npos) {
                            tab = candidate;
                            return true;
                        }
                    }
                } catch (const fw::RuntimeException&) {
                    // A window went away while it was read: look again.
                }
                return false;
            },
            30000))
            << "no Terminal tab shows the output; last read: " << contents;
        ASSERT_TRUE(tab);
        EXPECT_EQ(terminal.CustomTitle(*tab), "Marker");
        SaveScreen(x, "application-terminal.png");
        terminal.Quit();
        EXPECT_TRUE(app.Quit());
    }
    // Restored at start, saved at quit.
    const auto stored = home.ReadPreferences();
    EXPECT_EQ(stored->Value("ShortcutListWindowX").AsInt64(), 100);
    EXPECT_EQ(stored->Value("ShortcutListWindowY").AsInt64(), 120);
    EXPECT_EQ(stored->Value("ShortcutListWindowW").AsInt64(), 300);
    EXPECT_EQ(stored->Value("ShortcutListWindowH").AsInt64(), 400);
    EXPECT_TRUE(stored->Value("Sessions").AsObject<fw::Dictionary>()->HasKey("1000"));
}

TEST(Application, ASecondInstanceLeavesTheFirstOnesSavesAlone) {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    Home home;
    home.WritePreferences(40, 50, 250, 300);
    xtest::XPointer x;
    ASSERT_TRUE(x.ok());
    Marquell first(home);
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(WaitFor([&] { return SomethingShownAt(x, 40, 50, 250, 300); }, 20000));
    {
        Marquell second(home);
        ASSERT_TRUE(second.Started());
        WaitFor([] { return false; }, 2000);
        const auto before = fs::last_write_time(home.Preferences());
        EXPECT_TRUE(second.Quit());
        EXPECT_EQ(fs::last_write_time(home.Preferences()), before) << "the second instance wrote the preferences";
    }
    EXPECT_TRUE(first.Quit());
    EXPECT_EQ(home.ReadPreferences()->Value("ShortcutListWindowX").AsInt64(), 40);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!xserver.Start()) skipReason = "no X server could be started (is Xvfb installed?); the application is not run";
    setenv("QT_QPA_PLATFORM", "offscreen", 1);  // the test's own Qt needs no screen
    int result = 1;
    {
        QCoreApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    xserver.Stop();
    return result;
}
