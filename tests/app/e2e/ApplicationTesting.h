#pragma once
// The built Marquell as a user runs it, for the end-to-end tests: a private
// home with prepared preferences, the application as a process of its own on
// the test's X server, and what the tests read back from the screen.

#include <sys/stat.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "common/EventLoop.h"
#include "common/Folders.h"
#include "common/x11/XPointer.h"
#include "platform/core/Dictionary.h"
#include "platform/core/PreferencesStore.h"
#include "platform/core/PropertyList.h"

namespace e2e {

inline fw::DictionaryRef Rec(std::initializer_list<std::pair<fw::Variant, fw::Variant>> entries) {
    return std::make_shared<fw::Dictionary>(entries);
}

// A private home: configuration, data, runtime folder, the prepared
// preferences; removed with everything in it at the end.
class Home {
public:
    Home() {
        std::filesystem::create_directories(root_ / "config" / "marquell");
        std::filesystem::create_directories(root_ / "data");
        std::filesystem::create_directories(root_ / "run");
        ::chmod((root_ / "run").c_str(), 0700);
    }
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path Preferences() const {
        return root_ / "config" / "marquell" / (std::string(fw::PreferencesStore::kDomain) + ".plist");
    }
    std::string Socket() const { return (root_ / "run" / "marquell-terminal.sock").string(); }

    // Bounds of the sessions window and one Custom Command session that
    // prints "E2E42".
    void WritePreferences(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) const {
        auto session = Rec({{"SessionLabel", "Marker"},
                            {"Protocol", "Custom Command"},
                            {"CustomCommand", "echo E2E$((6*7))"}});
        Write(*Rec({{"ShortcutListWindowX", x},
                    {"ShortcutListWindowY", y},
                    {"ShortcutListWindowW", w},
                    {"ShortcutListWindowH", h},
                    {"AllSessionsExpanded", true},
                    {"Groups", fw::Variant(Rec({}))},
                    {"Sessions", fw::Variant(Rec({{"1000", fw::Variant(session)}}))}}));
    }
    void Write(const fw::Dictionary& preferences) const { fw::WritePropertyListFile(Preferences(), preferences, 0600); }
    fw::DictionaryRef ReadPreferences() const { return fw::ReadPropertyListFile(Preferences()); }

    // The application's environment: this home, the X server of $DISPLAY,
    // no D-Bus session unless `desktop` gives one (its entries are added
    // last).
    QProcessEnvironment Environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString(root_.string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((root_ / "config").string()));
        environment.insert("XDG_DATA_HOME", QString::fromStdString((root_ / "data").string()));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((root_ / "run").string()));
        environment.insert("SHELL", "/bin/sh");
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.remove("DBUS_SESSION_BUS_ADDRESS");
        environment.insert(desktop);
        return environment;
    }
    QProcessEnvironment desktop;

private:
    testing_support::TempFolder folder_{"app"};
    std::filesystem::path root_ = folder_.Path();
};

class Marquell {
public:
    explicit Marquell(const Home& home) {
        process_.setProgram(QString(MARQUELL_BINARY_DIR) + "/Marquell");
        process_.setProcessEnvironment(home.Environment());
        // Its standard error is read (and passed on) for the notices it gives.
        process_.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        QObject::connect(&process_, &QProcess::readyReadStandardError, [this] {
            const QByteArray chunk = process_.readAllStandardError();
            std::fwrite(chunk.constData(), 1, static_cast<std::size_t>(chunk.size()), stderr);
            said_ += chunk.toStdString();
        });
        process_.start();
    }
    ~Marquell() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    Marquell(const Marquell&) = delete;
    Marquell& operator=(const Marquell&) = delete;

    bool Started() { return process_.waitForStarted(10000); }
    bool Running() const { return process_.state() == QProcess::Running; }
    qint64 Pid() const { return process_.processId(); }
    // Waits for the process to end by itself: true when it ended with 0.
    bool Ended(int ms) {
        if (!testing_support::WaitFor([&] { return process_.state() == QProcess::NotRunning; }, ms)) return false;
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }
    // Quits as a logout does (SIGTERM); true when it ended by itself with 0.
    bool Quit() {
        process_.terminate();
        return Ended(15000);
    }
    // Whether it has written `text` to its standard error (a notice).
    bool Said(const std::string& text) const { return said_.find(text) != std::string::npos; }
    // How many times it has written `text` there.
    std::size_t TimesSaid(const std::string& text) const {
        std::size_t times = 0;
        for (auto at = said_.find(text); at != std::string::npos; at = said_.find(text, at + text.size())) ++times;
        return times;
    }
    // How it ended, for a message.
    std::string Ending() const {
        if (process_.state() != QProcess::NotRunning) return "still running";
        if (process_.exitStatus() == QProcess::CrashExit) return "crashed";
        return "exited with " + std::to_string(process_.exitCode());
    }

private:
    QProcess process_;
    std::string said_;
};

// Whether any pixel of the screen rectangle differs from the empty screen's black.
inline bool SomethingShownAt(const xtest::XPointer& x, int left, int top, int width, int height) {
    const auto shot = x.Screenshot();
    if (shot.argb.empty()) return false;
    for (int y = top; y < top + height && y < shot.height; ++y) {
        for (int i = left; i < left + width && i < shot.width; ++i) {
            if ((shot.argb[static_cast<std::size_t>(y) * shot.width + i] & 0xFFFFFF) != 0) return true;
        }
    }
    return false;
}

}  // namespace e2e
