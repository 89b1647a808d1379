#include "app/Startup.h"

#include <QApplication>
#include <QTimer>

#include "app/App.h"
#include "app/ErrorWindow.h"
#include "app/TelnetCheck.h"
#include "platform/core/Errors.h"
#include "sessions/FileTypes1.h"
#include "sessions/Keychain.h"
#include "sessions/Launcher.h"
#include "windows/AcessibilitySetting.h"
#include "windows/LaunchProgressWindow.h"
#include "windows/ManWin.h"
#include "windows/MenuBar1.h"
#include "windows/PassWindow.h"
#include "windows/PreferencesWindow.h"
#include "windows/SessionListBox.h"
#include "windows/ShortcutListWindow.h"

namespace Startup {

void CreateApplication() {
    FileTypes1::SessionFile();
    FileTypes1::Any();
    auto application = std::make_shared<App>();
    QApplication::setApplicationName("Marquell");
    QApplication::setApplicationVersion(QString::fromStdString(application->Version.shortVersion));
    // The desktop entry's name, by which Wayland shells and docks match the windows to it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.marquell.Marquell"));
    application->setMenuBar(MenuBar1::Shared());
    fw::App::setCurrent(application);
    application->BindMenuHandlers();

    SessionListServices::PreferencesWindow = [] {
        const auto app = App::Shared();
        return app != nullptr ? app->myPrefsWindow : nullptr;
    };
    SessionListServices::UpdateStatusMenu = [] {
        if (const auto app = App::Shared()) app->UpdateStatusMenu();
    };
    // The hidden preferences window (built by the Open step), its menu item
    // and its tray switch; the manual-page browser.
    App::Services().PreferencesWindow = [] {
        auto window = PreferencesWindow::Create();
        window->AddMenuItem(MenuBar1::Shared()->Child("EditMenu"));
        return std::static_pointer_cast<fw::Window>(window);
    };
    PreferencesWindow::UpdateStatusMenu = [] {
        if (const auto app = App::Shared()) app->UpdateStatusMenu();
    };
    App::Services().ShowManPages = &manwin::ShowShared;
    // Failures are shown in the error window, which ends the application.
    static ErrorWindowSink errorSink;
    ErrorWindow::Settings().supportAddress = App::kSupportAddress;
    ErrorWindow::Settings().shortVersion = application->Version.shortVersion;
    // The Telnet check of the Open step and its install window. The check
    // runs once the event loop has started, after the sessions window (whose
    // opening Run queued first) has opened, so that the install window shows
    // in front of it, and once the notices of the start are answered, so
    // that it does not stand over them.
    App::Services().CheckForTelnet = [] {
        QTimer::singleShot(0, qApp, [] {
            ErrorWindow::AfterNotices([] { fw::Guard("App.Open", &TelnetCheck::CheckForTelnet); });
        });
    };
    InstallTelnet::Settings().icon = &MQ3Icon;
    // The keyring asks for passwords with the password dialog; a refused new
    // tab is explained by its window.
    Globals::SetPasswordPromptFactory(passwindow::Factory());
    TerminalAccess::SetAccessibilityPrompt(&AcessibilitySetting::ShowPrompt);
    // A long launch shows its progress, with a Stop button.
    LaunchProgressWindow::Follow();
    // The application keeps running while its status-bar item is shown;
    // closing the last window without one quits it.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(qApp, &QGuiApplication::lastWindowClosed, qApp, [] {
        const auto app = App::Shared();
        if (app == nullptr || app->MyStatusItem == nullptr || !QSystemTrayIcon::isSystemTrayAvailable()) {
            fw::App::Quit();
        }
    });
}

int Run() {
    // The sessions window comes once the Open step has run; the notices of
    // that step (reading the preferences) wait for it and show over it.
    ErrorWindow::HoldNotices();
    QTimer::singleShot(0, qApp, [] {
        fw::Guard("App.Open", [] { ShortcutListWindow::Instance(); });
        ErrorWindow::ShowHeldNotices();
    });
    return fw::App::Current().Run();
}

}  // namespace Startup
