// The status-bar item on a real StatusNotifierItem host protocol: on an X
// server of the test's own and its private D-Bus session, the test runs a
// StatusNotifierWatcher, sees the item register, reads the item's menu
// through the com.canonical.dbusmenu interface as a panel does, and clicks a
// session entry, which launches the session in the real Terminal program.
// The application's menu is then rebuilt again and again while the host
// holds and reads it, as list fills and deactivations do.
// Skipped, with a message, when no X server starts or no D-Bus session runs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "StatusNotifierWatcher.h"
#include "app/App.h"
#include "app/EasyStatusItem.h"
#include "app/GroupsMenu.h"
#include "common/RunningTerminal.h"
#include "common/EventLoop.h"
#include "common/Testing.h"
#include "common/XTestMain.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Variant.h"
#include "platform/widgets/CheckBox.h"
#include "platform/widgets/Window.h"
#include "sessions/Globals.h"
#include "windows/SessionListBox.h"

namespace {

std::string skipReason;

using testing_support::WaitFor;

// Runs dbus-send as a panel would (the event loop keeps running, so this
// process answers); its output, or nullopt when it failed.
std::optional<QString> DbusSend(const QStringList& arguments) {
    QProcess process;
    process.start("dbus-send", QStringList{"--session", "--print-reply"} + arguments);
    if (!WaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000)) {
        process.kill();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << process.readAllStandardError().toStdString();
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The id of the dbusmenu entry labelled `label` in a printed layout, or -1.
int EntryId(const QString& layout, const QString& label) {
    int current = -1;
    const QStringList lines = layout.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.endsWith("struct {") && i + 1 < lines.size()) {
            static const QRegularExpression id("^int32 (-?\\d+)$");
            const auto match = id.match(lines[i + 1].trimmed());
            if (match.hasMatch()) current = match.captured(1).toInt();
        }
        if (line == "string \"label\"" && i + 1 < lines.size() &&
            lines[i + 1].trimmed().endsWith("string \"" + label + "\"")) {
            return current;
        }
    }
    return -1;
}

// The labels of a printed layout as a panel shows them: dbusmenu's "_"
// marks the access key and "__" is one "_".
std::vector<std::string> PanelLabels(const QString& layout) {
    std::vector<std::string> labels;
    static const QRegularExpression value("^variant\\s+string \"(.*)\"$");
    const QStringList lines = layout.split('\n');
    for (int i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].trimmed() != "string \"label\"") continue;
        const auto match = value.match(lines[i + 1].trimmed());
        if (!match.hasMatch()) continue;
        const QString wire = match.captured(1);
        QString shown;
        for (qsizetype c = 0; c < wire.size(); ++c) {
            if (wire[c] == u'_') {
                if (c + 1 < wire.size() && wire[c + 1] == u'_') shown += wire[++c];
                continue;
            }
            shown += wire[c];
        }
        labels.push_back(shown.toStdString());
    }
    return labels;
}

// The registered item's menu as a panel reads it: its object path and its
// whole printed layout.
struct PanelMenu {
    QString path;
    QString layout;
};

// The menu's whole layout, printed, with the layout's revision first.
QString Layout(const QString& service, const QString& path) {
    return DbusSend({"--dest=" + service, path, "com.canonical.dbusmenu.GetLayout", "int32:0", "int32:-1",
                     "array:string:"})
        .value_or(QString());
}

std::optional<PanelMenu> ReadMenu(const QString& service) {
    const auto menuPath = DbusSend({"--dest=" + service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties.Get",
                                    "string:org.kde.StatusNotifierItem", "string:Menu"});
    if (!menuPath) return std::nullopt;
    static const QRegularExpression pathPattern("object path \"([^\"]+)\"");
    const auto path = pathPattern.match(*menuPath);
    if (!path.hasMatch()) {
        ADD_FAILURE() << menuPath->toStdString();
        return std::nullopt;
    }
    return PanelMenu{path.captured(1), Layout(service, path.captured(1))};
}

// The ids of the entries of a printed layout that open a submenu.
std::vector<int> SubmenuIds(const QString& layout) {
    std::vector<int> ids;
    int current = -1;
    static const QRegularExpression id("^int32 (-?\\d+)$");
    const QStringList lines = layout.split('\n');
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.endsWith("struct {")) {
            const auto match = id.match(lines[i + 1].trimmed());
            if (match.hasMatch()) current = match.captured(1).toInt();
        }
        if (line == "string \"children-display\"") ids.push_back(current);
    }
    return ids;
}

// Opens every submenu of the item's menu as a panel does when the user
// opens them (AboutToShowGroup), then reads the whole layout again.
std::optional<PanelMenu> ReadOpenedMenu(const QString& service) {
    auto menu = ReadMenu(service);
    if (!menu) return std::nullopt;
    QStringList ids;
    for (const int id : SubmenuIds(menu->layout)) ids << QString::number(id);
    if (ids.isEmpty()) return menu;
    if (!DbusSend({"--dest=" + service, menu->path, "com.canonical.dbusmenu.AboutToShowGroup",
                   "array:int32:" + ids.join(',')})) {
        return std::nullopt;
    }
    menu->layout = Layout(service, menu->path);
    return menu;
}

fw::DictionaryRef Rec(std::initializer_list<std::pair<fw::Variant, fw::Variant>> entries) {
    return std::make_shared<fw::Dictionary>(entries);
}

void AddSession(const std::string& key, const std::string& label, const std::string& command) {
    auto record = Rec({{"SessionLabel", label}, {"Protocol", "Custom Command"}, {"CustomCommand", command}});
    record->Set("Groups", fw::Variant(Rec({{"0", "1"}})));
    Globals::sessions->Set(key, fw::Variant(record));
}

// Tables of one group, "Servers", holding `count` sessions "host 0", "host 1"...
void ServersOf(int count) {
    Globals::sessions = std::make_shared<fw::Dictionary>();
    Globals::groups = std::make_shared<fw::Dictionary>();
    Globals::groups->Set("0", Rec({{"Label", "Servers"}}));
    for (int i = 0; i < count; ++i) AddSession(std::to_string(1000 + i), "host " + std::to_string(i), "true");
}

TEST(StatusItemTray, RegistersWithTheHostAndItsMenuLaunchesASession) {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    testing_support::RunningTerminal terminal;
    ASSERT_TRUE(terminal.Ok()) << "the Terminal did not start";
    testing_support::ScopedScriptOptions options{terminal.ClientOptions()};

    WatcherThread watcher;
    ASSERT_TRUE(watcher.Registered());

    Globals::sessions = std::make_shared<fw::Dictionary>();
    Globals::groups = std::make_shared<fw::Dictionary>();
    Globals::groups->Set("0", Rec({{"Label", "Servers"}}));
    AddSession("1000", "web", "echo TRAY$((40+2))");

    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable()) << "Qt does not see the watcher's host";
    const auto menu = GroupsMenu::Create();
    EasyStatusItem item(StatusIcon::Draw(StatusIcon::MenuBarHeight()), menu, true);
    ASSERT_TRUE(WaitFor([&] { return !watcher.Items().isEmpty(); }, 10000))
        << "the item never registered";
    const QString service = watcher.Items().front();

    const auto read = ReadOpenedMenu(service);
    ASSERT_TRUE(read);
    const QString& layout = read->layout;
    for (const char* label : {"Show Sessions Window", "Show Groups Window", "All Sessions", "Servers", "Launch Group"}) {
        EXPECT_GE(EntryId(layout, label), 0) << label << " is not in the menu:\n" << layout.toStdString();
    }
    const int webId = EntryId(layout, "web");
    ASSERT_GE(webId, 0) << layout.toStdString();

    const auto windows = terminal.Client().Windows().size();
    ASSERT_TRUE(DbusSend({"--dest=" + service, read->path, "com.canonical.dbusmenu.Event",
                          "int32:" + QString::number(webId), "string:clicked", "variant:int32:0", "uint32:0"}));
    ASSERT_TRUE(WaitFor([&] { return terminal.Client().Windows().size() == windows + 1; }, 20000))
        << "the session was not launched";
    const auto front = fw::TerminalSpecifier::WindowId(terminal.Client().Windows().front());
    EXPECT_NE(terminal.WaitForText(fw::TerminalSpecifier::Tab(1, front), "TRAY42").find("TRAY42"), std::string::npos);

    item.Close();
    Globals::myTermInfos.clear();
    Globals::sessions = nullptr;
    Globals::groups = nullptr;
}

// The application object with its preferences window's tray switch on, as
// the start-up makes it; the previous application object comes back after.
class TrayApplication {
public:
    TrayApplication() : previous_(fw::App::Current().shared_from_this()), app_(std::make_shared<App>()) {
        fw::App::setCurrent(app_);
        auto window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 200, 100);
        fw::Add<fw::CheckBox>(window, "ShowStatusMenu", {10, 10, 150, 20}, "Show Global Marquell Menu")
            ->setValue(true);
        app_->myPrefsWindow = window;
        SessionListServices::PreferencesWindow = [this] { return app_->myPrefsWindow; };
    }
    ~TrayApplication() {
        if (app_->MyStatusItem != nullptr) app_->MyStatusItem->Close();
        app_->MyStatusItem.reset();
        app_->StatusMenu.reset();
        app_->myPrefsWindow->Close();
        SessionListServices::PreferencesWindow = nullptr;
        fw::App::setCurrent(std::dynamic_pointer_cast<fw::App>(previous_));
    }
    TrayApplication(const TrayApplication&) = delete;
    TrayApplication& operator=(const TrayApplication&) = delete;
    App& operator*() const { return *app_; }
    App* operator->() const { return app_.get(); }

private:
    std::shared_ptr<fw::Object> previous_;
    std::shared_ptr<App> app_;
};

bool Contains(const std::vector<std::string>& labels, const std::string& label) {
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}

TEST(StatusItemTray, TheMenuIsRebuiltWhileTheHostHoldsAndReadsIt) {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    WatcherThread watcher;
    ASSERT_TRUE(watcher.Registered());
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable()) << "Qt does not see the watcher's host";

    testing_support::RecordingErrorSink sink;
    Globals::sessions = std::make_shared<fw::Dictionary>();
    Globals::groups = std::make_shared<fw::Dictionary>();
    // Names a panel must show as written: dbusmenu reads "_" as its mnemonic mark.
    Globals::groups->Set("0", Rec({{"Label", "R&D"}}));
    Globals::groups->Set("1", Rec({{"Label", "a_b"}}));
    Globals::groups->Set("2", Rec({{"Label", "x & y & z__"}}));
    AddSession("1000", "web", "true");
    TrayApplication app;
    app->UpdateStatusMenu();  // the first fill of the sessions list
    ASSERT_NE(app->MyStatusItem, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !watcher.Items().isEmpty(); }, 10000)) << "the item never registered";
    const QString service = watcher.Items().front();

    // List fills and deactivations rebuild the menu; the host opens the menu
    // (AboutToShow, "opened") before some of them and reads it after each.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const std::string label = "s" + std::to_string(round) + " & co";
        AddSession(std::to_string(1001 + round), label, "true");
        const auto before = ReadMenu(service);
        ASSERT_TRUE(before);
        if (round % 3 == 1) {
            ASSERT_TRUE(DbusSend({"--dest=" + service, before->path, "com.canonical.dbusmenu.AboutToShow", "int32:0"}));
            ASSERT_TRUE(DbusSend({"--dest=" + service, before->path, "com.canonical.dbusmenu.Event", "int32:0",
                                  "string:opened", "variant:int32:0", "uint32:0"}));
        }
        if (round % 2 == 0) {
            app->UpdateStatusMenu();
        } else {
            app->Event_Deactivate();
        }
        const auto after = ReadOpenedMenu(service);
        ASSERT_TRUE(after);
        const auto labels = PanelLabels(after->layout);
        for (const std::string& expected : {std::string("All Sessions"), std::string("R&D"), std::string("a_b"),
                                            std::string("x & y & z__"), std::string("Launch Group"),
                                            std::string("web"), label}) {
            EXPECT_TRUE(Contains(labels, expected)) << expected << " is not in the menu:\n"
                                                    << after->layout.toStdString();
        }
    }
    EXPECT_TRUE(sink.reports.empty()) << sink.reports.front().location << ": " << sink.reports.front().message;
    Globals::sessions = nullptr;
    Globals::groups = nullptr;
}

TEST(StatusItemTray, AGroupsSessionsAreSentWhenTheHostOpensIt) {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    WatcherThread watcher;
    ASSERT_TRUE(watcher.Registered());
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable()) << "Qt does not see the watcher's host";
    constexpr int kSessions = 1200;  // more than a submenu filled at once
    ServersOf(kSessions);
    TrayApplication app;
    app->UpdateStatusMenu();
    ASSERT_TRUE(WaitFor([&] { return !watcher.Items().isEmpty(); }, 10000)) << "the item never registered";
    const QString service = watcher.Items().front();

    // Closed, the menu is the groups alone.
    const auto closed = ReadMenu(service);
    ASSERT_TRUE(closed);
    EXPECT_FALSE(Contains(PanelLabels(closed->layout), "host 0"));
    EXPECT_LT(closed->layout.size(), 20000) << "the closed menu holds more than its groups";

    // Opened, "All Sessions" and the group list every session.
    const auto opened = ReadOpenedMenu(service);
    ASSERT_TRUE(opened);
    const auto labels = PanelLabels(opened->layout);
    EXPECT_EQ(std::count_if(labels.begin(), labels.end(), [](const std::string& l) { return l.rfind("host ", 0) == 0; }),
              2 * kSessions);

    // Deactivations with nothing changed change nothing the host has read.
    for (int i = 0; i < 3; ++i) app->Event_Deactivate();
    const auto again = ReadMenu(service);
    ASSERT_TRUE(again);
    // (The first line is the reply's time.)
    EXPECT_EQ(again->layout.section('\n', 1), opened->layout.section('\n', 1));

    // A new session reaches the opened submenus.
    AddSession("9999", "host 1a", "true");
    app->Event_Deactivate();
    const auto changed = ReadMenu(service);
    ASSERT_TRUE(changed);
    const auto now = PanelLabels(changed->layout);
    EXPECT_EQ(std::count(now.begin(), now.end(), "host 1a"), 2);
    EXPECT_EQ(now.size(), labels.size() + 2);
    Globals::sessions = nullptr;
    Globals::groups = nullptr;
}

TEST(StatusItemTray, ChangesBuildNothingUntilTheHostAsksAndItsAnswerIsThenCurrent) {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    WatcherThread watcher;
    ASSERT_TRUE(watcher.Registered());
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable()) << "Qt does not see the watcher's host";
    testing_support::RecordingErrorSink sink;
    ServersOf(30);
    TrayApplication app;
    app->UpdateStatusMenu();
    ASSERT_TRUE(WaitFor([&] { return !watcher.Items().isEmpty(); }, 10000)) << "the item never registered";
    const QString service = watcher.Items().front();
    ASSERT_TRUE(ReadMenu(service));

    // List fills and deactivations while the host asks nothing build nothing.
    const std::int64_t made = fw::MenuItem::MadeCount();
    for (int i = 0; i < 3; ++i) {
        Globals::groups->Set(std::to_string(10 + i), fw::Variant(Rec({{"Label", "Added " + std::to_string(i)}})));
        app->UpdateStatusMenu();
        app->Event_Deactivate();
    }
    EXPECT_FALSE(WaitFor([&] { return fw::MenuItem::MadeCount() != made; }, 300))
        << "menu items were built while the host asked nothing";

    // Asked for its layout, the host is answered with every change.
    const auto asked = ReadMenu(service);
    ASSERT_TRUE(asked);
    const auto labels = PanelLabels(asked->layout);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Contains(labels, "Added " + std::to_string(i))) << i << ":\n" << asked->layout.toStdString();
    }
    EXPECT_GT(fw::MenuItem::MadeCount(), made);
    EXPECT_TRUE(sink.reports.empty()) << sink.reports.front().location << ": " << sink.reports.front().message;
    Globals::sessions = nullptr;
    Globals::groups = nullptr;
}

TEST(StatusItemTray, ASubmenuTheHostClosesIsEmptiedAndFilledAgainWhenOpened) {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    WatcherThread watcher;
    ASSERT_TRUE(watcher.Registered());
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable()) << "Qt does not see the watcher's host";
    constexpr int kSessions = 30;
    ServersOf(kSessions);
    TrayApplication app;
    app->UpdateStatusMenu();
    ASSERT_TRUE(WaitFor([&] { return !watcher.Items().isEmpty(); }, 10000)) << "the item never registered";
    const QString service = watcher.Items().front();
    const auto hosts = [](const QString& layout) {
        const auto labels = PanelLabels(layout);
        return std::count_if(labels.begin(), labels.end(), [](const std::string& l) { return l.rfind("host ", 0) == 0; });
    };

    const auto opened = ReadOpenedMenu(service);
    ASSERT_TRUE(opened);
    ASSERT_EQ(hosts(opened->layout), 2 * kSessions);
    const auto submenus = SubmenuIds(opened->layout);
    ASSERT_FALSE(submenus.empty());

    // The host closes them ("closed", as a panel tells it when a submenu
    // goes): they are emptied, and still open submenus.
    for (const int id : submenus) {
        ASSERT_TRUE(DbusSend({"--dest=" + service, opened->path, "com.canonical.dbusmenu.Event",
                              "int32:" + QString::number(id), "string:closed", "variant:int32:0", "uint32:0"}));
    }
    const QString closed = Layout(service, opened->path);
    EXPECT_EQ(hosts(closed), 0) << "the closed submenus still hold their sessions";
    EXPECT_EQ(SubmenuIds(closed).size(), submenus.size());

    // Opened again, they are filled again.
    const auto again = ReadOpenedMenu(service);
    ASSERT_TRUE(again);
    EXPECT_EQ(hosts(again->layout), 2 * kSessions);
    Globals::sessions = nullptr;
    Globals::groups = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
        skipReason = "no D-Bus session (run through scripts/test.sh); the tray is not tried";
    }
    return testing_support::RunTestsOnXServer(argc, argv, skipReason, "the tray");
}
