// A terminal window read over the AT-SPI bus as a screen reader reads it
// (tests/terminal/xaccess/atspi_terminal.py, python3-pyatspi): its tab is
// an object of role terminal named by the tab's title, with the text of the
// lines shown and the caret at the cursor, and output sends text events:
// the output inserted at the end, and during a flood of output only a few
// (the events are coalesced); its find bar's field is named "Find" and tells
// the result found. On an X server of the test's own with Qt's
// accessibility bridge on the session's accessibility bus; skipped, with a
// message, without an X server, a D-Bus session, the bus or pyatspi.

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QStringList>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/EventLoop.h"
#include "common/Folders.h"
#include "common/XTestMain.h"
#include "platform/scripting/TerminalSettings.h"
#include "terminal/TerminalApp.h"
#include "terminal/TerminalView.h"
#include "terminal/TerminalWindow.h"

namespace {

std::string skipReason;

using testing_support::WaitFor;

// A JSON string's text.
QString FromJson(const QString& json) {
    const QJsonDocument document = QJsonDocument::fromJson(("[" + json + "]").toUtf8());
    return document.isArray() ? document.array().at(0).toString() : QStringLiteral("(not JSON: %1)").arg(json);
}

// The reader's lines, as they come.
class Reader {
public:
    Reader(const QString& application, const QString& output, const QString& floodEnd, const QString& prompt)
        : Reader(QStringLiteral("atspi_terminal.py"), {application, output, floodEnd, prompt, QStringLiteral("60")}) {}
    // The reader `script` of this folder, with its arguments.
    Reader(const QString& script, const QStringList& arguments) {
        process_.setProgram(QStringLiteral("/usr/bin/python3"));
        process_.setArguments(QStringList{QStringLiteral(MARQUELL_SOURCE_DIR "/tests/terminal/xaccess/") + script} +
                              arguments);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start();
    }
    ~Reader() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    // Waits (the event loop running, so that this process answers the
    // reader's questions) for a line starting with `start`; its rest.
    std::optional<QString> WaitForLine(const QString& start, int ms = 30000) {
        std::optional<QString> found;
        WaitFor([&] {
            Read();
            for (const QString& line : lines_) {
                if (line.startsWith(start)) found = line.mid(start.size());
            }
            return found.has_value() || process_.state() == QProcess::NotRunning;
        }, ms);
        Read();
        if (!found) {
            for (const QString& line : lines_) {
                if (line.startsWith(start)) found = line.mid(start.size());
            }
        }
        return found;
    }
    bool Ended(int ms) {
        WaitFor([&] {
            Read();
            return process_.state() == QProcess::NotRunning;
        }, ms);
        Read();
        return process_.state() == QProcess::NotRunning;
    }
    const std::vector<QString>& Lines() const { return lines_; }
    std::string All() const {
        std::string all;
        for (const QString& line : lines_) all += line.left(300).toStdString() + "\n";
        return all + QString::fromUtf8(errors_).toStdString();
    }

private:
    void Read() {
        buffer_ += process_.readAllStandardOutput();
        errors_ += process_.readAllStandardError();
        for (qsizetype end; (end = buffer_.indexOf('\n')) >= 0;) {
            lines_.push_back(QString::fromUtf8(buffer_.left(end)));
            buffer_.remove(0, end + 1);
        }
    }

    QProcess process_;
    QByteArray buffer_;
    QByteArray errors_;
    std::vector<QString> lines_;
};

class TerminalAccessibility : public ::testing::Test {
protected:
    void SetUp() override {
        if (!skipReason.empty()) GTEST_SKIP() << skipReason;
        environment.Set("HOME", home.Path());
        environment.Set("SHELL", "/bin/sh");
        environment.Set("XDG_CONFIG_HOME", home.Path() + "/config");
        ::unsetenv("ENV");
        app.emplace(terminal::SettingsStore());
        terminal::TerminalWindow* window = app->NewWindow();
        view = window->CurrentTab();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(WaitFor([&] { return window->isVisible() && view->isVisible(); }, 10000));
        view->Type("PS1='REA''DY> ' exec bash --norc --noprofile\r");
        ASSERT_TRUE(WaitFor([&] { return view->Contents().find("\nREADY>") != std::string::npos; }, 15000))
            << view->Contents();
    }
    void TearDown() override { app.reset(); }

    testing_support::TempFolder home{"terminal-accessibility"};
    testing_support::EnvironmentOverride environment;
    std::optional<terminal::TerminalApp> app;
    terminal::TerminalView* view = nullptr;
};

TEST_F(TerminalAccessibility, AScreenReaderReadsTheTabsTextCaretAndOutput) {
    Reader reader(QGuiApplication::applicationDisplayName(), QStringLiteral("OUTPUT-42"),
                  QStringLiteral("FLOOD-END"), QStringLiteral("READY> "));
    const std::optional<QString> path = reader.WaitForLine(QStringLiteral("PATH "));
    ASSERT_TRUE(path.has_value()) << "no terminal on the bus: " << reader.All();
    EXPECT_TRUE(path->endsWith(QStringLiteral("terminal \"") + view->DisplayTitle() + "\"")) << path->toStdString();
    EXPECT_TRUE(path->startsWith(QStringLiteral("application ") + "\"" + QGuiApplication::applicationDisplayName() +
                                 "\" > frame \"" + view->DisplayTitle() + "\""))
        << "the window is a frame named as its tab: " << path->toStdString();
    // Between the frame and the terminal only what a reader passes over
    // (the tab widget's stack is no layered pane).
    EXPECT_FALSE(path->contains(QStringLiteral("layered pane"))) << path->toStdString();

    // The lines shown, the caret after the prompt.
    const QString text = FromJson(*reader.WaitForLine(QStringLiteral("TEXT ")));
    const int caret = reader.WaitForLine(QStringLiteral("CARET ")).value_or("-1").toInt();
    EXPECT_TRUE(text.endsWith(QStringLiteral("READY> "))) << text.toStdString();
    EXPECT_EQ(caret, text.size()) << text.toStdString();

    ASSERT_TRUE(reader.WaitForLine(QStringLiteral("LISTENING")).has_value()) << reader.All();
    view->Type("echo OUT''PUT-$((6*7))\r");
    // Told as text inserted after what was there: the echoed command, the
    // output and the next prompt, in one insertion or, when the prompt comes
    // after the next telling (a loaded machine), in two.
    std::optional<QString> inserted;
    QString told;
    const bool toldAll = WaitFor([&] {
        reader.WaitForLine(QStringLiteral("INSERTED "), 100);
        inserted.reset();
        told.clear();
        for (const QString& line : reader.Lines()) {
            if (!line.startsWith(QStringLiteral("INSERTED "))) continue;
            told += FromJson(line.section(QLatin1Char(' '), 2));
            if (!inserted && line.contains(QStringLiteral("OUTPUT-42"))) inserted = line;
        }
        return inserted.has_value() && told.contains(QStringLiteral("\nOUTPUT-42\nREADY> "));
    }, 30000);
    ASSERT_TRUE(inserted.has_value()) << "the output was never told: " << reader.All();
    EXPECT_TRUE(toldAll) << told.toStdString();
    EXPECT_GE(inserted->section(QLatin1Char(' '), 1, 1).toInt(), text.size() - 1) << inserted->toStdString();

    // A flood in 40 bursts over a second or more: a few events, however many
    // lines and bursts.
    view->Type("for i in $(seq 40); do seq $((i*100-99)) $((i*100)); sleep 0.03; done; echo FLOOD''-END\r");
    ASSERT_TRUE(reader.Ended(60000)) << reader.All();
    const std::optional<QString> flood = reader.WaitForLine(QStringLiteral("FLOOD "), 0);
    ASSERT_TRUE(flood.has_value()) << reader.All();
    const int events = flood->section(QLatin1Char(' '), 0, 0).toInt();
    const double seconds = flood->section(QLatin1Char(' '), 1, 1).toDouble();
    // At most one telling (a removal and an insertion) a tenth of a second:
    // fewer than the bursts, which come every 30 ms or so.
    const double intervals = seconds / 0.1;
    EXPECT_LE(events, 2 * static_cast<int>(std::ceil(intervals)) + 6)
        << events << " text events in " << seconds << " s for 4,000 lines";
    const QString after = FromJson(*reader.WaitForLine(QStringLiteral("TEXT-AFTER "), 0));
    EXPECT_TRUE(after.endsWith(QStringLiteral("\n3999\n4000\nFLOOD-END\nREADY> "))) << after.toStdString();
    EXPECT_EQ(reader.WaitForLine(QStringLiteral("CARET-AFTER "), 0).value_or("-1").toInt(), after.size());
    EXPECT_TRUE(reader.WaitForLine(QStringLiteral("DONE"), 0).has_value()) << reader.All();
}

// The find bar's field is named "Find" and tells its result, as its
// description and as the name of the label that shows it.
TEST_F(TerminalAccessibility, AScreenReaderHearsTheFindBarsResult) {
    view->Type("echo FOU''ND-ME\r");
    ASSERT_TRUE(WaitFor([&] { return view->Contents().find("\nFOUND-ME\n") != std::string::npos; }, 15000));
    view->OpenFind();
    auto* field = view->findChild<QLineEdit*>(QStringLiteral("findField"));
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("found-me"));
    Reader reader(QStringLiteral("atspi_find.py"), {QGuiApplication::applicationDisplayName(), QStringLiteral("1 of 1")});
    const std::optional<QString> told = reader.WaitForLine(QStringLiteral("FIELD "));
    ASSERT_TRUE(told.has_value()) << reader.All();
    EXPECT_EQ(told->toStdString(), "text \"Find\" \"1 of 1\"");
    EXPECT_TRUE(reader.WaitForLine(QStringLiteral("LABEL "), 0).has_value()) << reader.All();
    field->setText(QStringLiteral("nowhere"));
    Reader again(QStringLiteral("atspi_find.py"), {QGuiApplication::applicationDisplayName(), QStringLiteral("Not found")});
    EXPECT_TRUE(again.WaitForLine(QStringLiteral("FIELD ")).has_value()) << again.All();
}

}  // namespace

int main(int argc, char** argv) {
    // Qt's bridge switches accessibility on once the session's accessibility
    // bus is there and a screen reader asks, or always when told so.
    setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
        skipReason = "no D-Bus session (run it in dbus-run-session); the screen reader's reading is not tried";
    } else if (std::system("dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
                           "org.a11y.Bus.GetAddress >/dev/null 2>&1") != 0) {
        skipReason = "the accessibility bus does not start (is at-spi2-core installed?); the screen reader's "
                     "reading is not tried";
    } else if (std::system("/usr/bin/python3 -c 'import pyatspi' >/dev/null 2>&1") != 0) {
        skipReason = "python3-pyatspi is not installed (scripts/deps.sh installs it); the screen reader's reading "
                     "is not tried";
    }
    return testing_support::RunTestsOnXServer(argc, argv, skipReason, "the screen reader's reading");
}
