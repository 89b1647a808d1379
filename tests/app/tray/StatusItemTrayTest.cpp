// The status-bar item on a real StatusNotifierItem host protocol: on an X
// server of the test's own and its private D-Bus session, the test runs a
// StatusNotifierWatcher, sees the item register, reads the item's menu
// through the com.canonical.dbusmenu interface as a panel does, and clicks a
// session entry, which launches the session in the real Terminal program.
// Skipped, with a message, when no X server starts or no D-Bus session runs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "StatusNotifierWatcher.h"
#include "app/EasyStatusItem.h"
#include "app/GroupsMenu.h"
#include "common/RunningTerminal.h"
#include "common/EventLoop.h"
#include "common/XTestMain.h"
#include "sessions/Globals.h"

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

fw::DictionaryRef Rec(std::initializer_list<std::pair<fw::Variant, fw::Variant>> entries) {
    return std::make_shared<fw::Dictionary>(entries);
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
    auto web = Rec({{"SessionLabel", "web"}, {"Protocol", "Custom Command"}, {"CustomCommand", "echo TRAY$((40+2))"}});
    web->Set("Groups", fw::Variant(Rec({{"0", "1"}})));
    Globals::sessions->Set("1000", fw::Variant(web));

    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable()) << "Qt does not see the watcher's host";
    const auto menu = GroupsMenu::Create();
    EasyStatusItem item(StatusIcon::Draw(StatusIcon::MenuBarHeight()), menu, true);
    ASSERT_TRUE(WaitFor([&] { return !watcher.Items().isEmpty(); }, 10000))
        << "the item never registered";
    const QString service = watcher.Items().front();

    const auto menuPath = DbusSend({"--dest=" + service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties.Get",
                                    "string:org.kde.StatusNotifierItem", "string:Menu"});
    ASSERT_TRUE(menuPath);
    static const QRegularExpression pathPattern("object path \"([^\"]+)\"");
    const auto path = pathPattern.match(*menuPath);
    ASSERT_TRUE(path.hasMatch()) << menuPath->toStdString();

    const auto layout = DbusSend({"--dest=" + service, path.captured(1), "com.canonical.dbusmenu.GetLayout", "int32:0",
                                  "int32:-1", "array:string:"});
    ASSERT_TRUE(layout);
    for (const char* label : {"Show Sessions Window", "Show Groups Window", "All Sessions", "Servers", "Launch Group"}) {
        EXPECT_GE(EntryId(*layout, label), 0) << label << " is not in the menu:\n" << layout->toStdString();
    }
    const int webId = EntryId(*layout, "web");
    ASSERT_GE(webId, 0) << layout->toStdString();

    const auto windows = terminal.Client().Windows().size();
    ASSERT_TRUE(DbusSend({"--dest=" + service, path.captured(1), "com.canonical.dbusmenu.Event",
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

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
        skipReason = "no D-Bus session (run through scripts/test.sh); the tray is not tried";
    }
    return testing_support::RunTestsOnXServer(argc, argv, skipReason, "the tray");
}
