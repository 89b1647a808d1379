#include "app/App.h"

#include <QApplication>

#include "platform/core/Dialogs.h"
#include "platform/core/Errors.h"
#include "platform/core/Variant.h"
#include "platform/draw/Picture.h"
#include "platform/draw/SystemColors.h"
#include "sessions/Globals.h"
#include "sessions/Import.h"
#include "sessions/PendingSave.h"
#include "sessions/Preferences.h"
#include "windows/SessionListBox.h"
#include "windows/ShortcutListWindow.h"
#include "windows/WindowServices.h"

fw::PictureRef MQ3Icon() {
    // Dark on a light palette, light on a dark one: the ">_" cut out of it
    // shows the window's colour, so the body stands against it either way.
    static fw::PictureRef cache[2];
    const bool dark = fw::SystemColors::IsDarkMode();
    fw::PictureRef& picture = cache[dark ? 1 : 0];
    if (picture == nullptr) {
        const QImage image = StatusIcon::Render(128, dark ? QColor(222, 226, 232) : QColor(40, 44, 52));
        if (!image.isNull()) picture = fw::Picture::FromQImage(image);
    }
    return picture;
}

App::App() = default;

std::shared_ptr<App> App::Shared() {
    return std::dynamic_pointer_cast<App>(fw::App::Current().shared_from_this());
}

App::ServiceHooks& App::Services() {
    static ServiceHooks hooks;
    return hooks;
}

// ---- events ----

void App::Event_Open() {
    fw::Guard("App.Open", [&] {
        Globals::LoadPrefs();
        if (Services().PreferencesWindow) myPrefsWindow = Services().PreferencesWindow();
        CheckForTelnet();
    });
}

void App::Event_Close() {
    fw::Guard("App.Close", [&] {
        if (MyStatusItem != nullptr) {
            MyStatusItem->Close();
            MyStatusItem.reset();
        }
        Globals::SavePrefs();
    });
}

void App::Event_EndWithoutLoop() {
    fw::Guard("App.EndWithoutLoop", [] { Globals::FlushPrefs(); });
}

void App::Event_Deactivate() {
    fw::Guard("App.Deactivate", [&] { UpdateStatusMenu(); });
}

// ---- menu handlers ----

bool App::_FileAboutMarquell3_Action() {
    return fw::Guard("App.FileAboutMarquell3", [&] {
        fw::MessageOptions about;
        about.title = "About Marquell";
        about.message = "Marquell " + Version.shortVersion;
        about.explanation = Version.longVersion;
        fw::CurrentDialogs().ShowMessage(about);
    });
}

bool App::_HelpContactZarvoSoftware_Action() {
    return fw::Guard("App.HelpContactZarvoSoftware", [&] {
        fw::ShowURL(std::string("mailto:") + kSupportAddress + "?subject=Marquell%203%20Support");
    });
}

bool App::_HelpImportSettingsfromMarquellv2_Action() {
    return fw::Guard("App.HelpImportSettingsfromMarquellv2", [&] {
        fw::OpenDialogOptions options;
        options.prompt = std::string(Globals::ReadOldPrefs::Prompt());
        options.initialFolder = Globals::ReadOldPrefs::InitialFolder().string();
        const auto chosen = fw::CurrentDialogs().ChooseOpen(options);
        Globals::LoadOldPrefs(chosen.empty() ? std::nullopt : std::optional<std::filesystem::path>(chosen.front()));
    });
}

bool App::_HelpManPages_Action() {
    return fw::Guard("App.HelpManPages", [&] {
        if (Services().ShowManPages) Services().ShowManPages();
    });
}

bool App::_HelpVisitDiroduze_Action() {
    return fw::Guard("App.HelpVisitDiroduze", [&] { fw::ShowURL(kWebSite); });
}

bool App::_WindowsEditGroups_Action() {
    return fw::Guard("App.WindowsEditGroups", [&] {
        if (WindowServices::ShowGroupEditor) WindowServices::ShowGroupEditor();
    });
}

bool App::_WindowsSessions_Action() {
    return fw::Guard("App.WindowsSessions", [&] { ShortcutListWindow::Instance()->Show(); });
}

void App::BindMenuHandlers() {
    AddMenuHandler("FileAboutMarquell3", [this] { return _FileAboutMarquell3_Action(); });
    AddMenuHandler("HelpContactZarvoSoftware", [this] { return _HelpContactZarvoSoftware_Action(); });
    AddMenuHandler("HelpImportSettingsfromMarquellv2", [this] { return _HelpImportSettingsfromMarquellv2_Action(); });
    AddMenuHandler("HelpManPages", [this] { return _HelpManPages_Action(); });
    AddMenuHandler("HelpVisitDiroduze", [this] { return _HelpVisitDiroduze_Action(); });
    AddMenuHandler("WindowsEditGroups", [this] { return _WindowsEditGroups_Action(); });
    AddMenuHandler("WindowsSessions", [this] { return _WindowsSessions_Action(); });
}

// ---- the status-bar item ----

namespace {

bool ShowStatusMenu() { return SessionListServices::SettingOn("ShowStatusMenu"); }

}  // namespace

void App::UpdateStatusMenu() {
    fw::Guard("App.UpdateStatusMenu", [&] {
        if (myPrefsWindow == nullptr) return;
        if (ShowStatusMenu()) {
            if (MyStatusItem == nullptr) {
                AddStatusMenu();  // builds the menu with the item
            } else {
                // Built when the menu is next shown or a tray host next asks
                // for it, so a burst of changes costs one menu, and changes
                // while nobody looks cost none.
                MyStatusItem->setMenuMaker([app = std::weak_ptr<fw::App>(shared_from_this())] {
                    const auto shared = std::static_pointer_cast<App>(app.lock());
                    if (shared == nullptr) return std::shared_ptr<fw::MenuItem>();
                    fw::Guard("App.UpdateStatusMenu", [&] { shared->StatusMenu = GroupsMenu::Create(); });
                    return std::static_pointer_cast<fw::MenuItem>(shared->StatusMenu);
                });
            }
        } else if (MyStatusItem != nullptr) {
            MyStatusItem->Close();
            MyStatusItem.reset();
        }
    });
}

void App::AddStatusMenu() {
    fw::Guard("App.AddStatusMenu", [&] {
        if (!ShowStatusMenu()) return;
        auto icon = StatusIcon::Draw(StatusIcon::MenuBarHeight());
        StatusMenu = GroupsMenu::Create();
        MyStatusItem = std::make_unique<EasyStatusItem>(icon, StatusMenu, true);
    });
}

void App::CheckForTelnet() {
    fw::Guard("App.Open", [&] {
        if (Services().CheckForTelnet) Services().CheckForTelnet();
    });
}
