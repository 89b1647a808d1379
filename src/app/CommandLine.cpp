#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include "app/App.h"

namespace CommandLine {

void Read(const QCoreApplication& application) {
    QCoreApplication::setApplicationName(QStringLiteral("Marquell"));
    QCoreApplication::setApplicationVersion(QString::fromStdString(App::VersionData{}.shortVersion));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Keeps terminal sessions (SSH, Telnet, SFTP, FTP, custom and file-drop commands) in groups and opens them\n"
        "in the Terminal, one window each or a whole group as tabs."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption terminal(QStringLiteral("terminal"),
                                      QStringLiteral("Start <program> as the Terminal (instead of marquell-terminal)."),
                                      QStringLiteral("program"));
    parser.addOption(terminal);
    parser.process(application);
    if (parser.isSet(terminal)) qputenv("MARQUELL_TERMINAL", parser.value(terminal).toLocal8Bit());
}

}  // namespace CommandLine
