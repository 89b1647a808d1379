#include "windows/PreferencesWindow.h"

#include <QWidget>

#include <cstdint>
#include <utility>

#include "platform/core/Errors.h"
#include "platform/core/Variant.h"
#include "sessions/Globals.h"
#include "undo/Morvane.h"
#include "undo/WindowState.h"
#include "windows/ShortcutListWindow.h"

std::function<void()> PreferencesWindow::UpdateStatusMenu;

PreferencesWindow::PreferencesWindow() : Window(Frame::MovableModal, 410, 139) {}

std::shared_ptr<PreferencesWindow> PreferencesWindow::Create() {
    auto window = std::make_shared<PreferencesWindow>();
    window->Layout();
    window->CreateControls();
    window->Open();
    window->LoadSavedValues();
    Morvane::DeleteUndos(window);
    return window;
}

void PreferencesWindow::Layout() {
    setTitle("Preferences");
    setFitsText(true);
    setResizable(false);
    setHasCloseButton(true);
    setHasMinimizeButton(false);
    setHasMaximizeButton(false);
    setPlacement(Placement::Default);
    // Built hidden: Open shows nothing until ShowPrefs.
    setVisible(false);
}

void PreferencesWindow::CreateControls() {
    auto self = Self();
    save_ = fw::Add<fw::PushButton>(self, "SaveButton", {310, 99, 80, 20}, "OK");
    save_->setLockLeft(false);
    save_->setLockTop(false);
    save_->setLockRight(true);
    save_->setLockBottom(true);
    save_->setDefault(true);

    cancel_ = fw::Add<fw::PushButton>(self, "CancelButton", {218, 99, 80, 20}, "Cancel");
    cancel_->setLockLeft(false);
    cancel_->setLockTop(false);
    cancel_->setLockRight(true);
    cancel_->setLockBottom(true);
    cancel_->setCancel(true);

    default_ = fw::Add<fw::PushButton>(self, "DefaultButton", {20, 99, 136, 20}, "Default Values");
    default_->setLockLeft(true);
    default_->setLockTop(false);
    default_->setLockBottom(true);

    showStatusMenu_ = fw::Add<fw::CheckBox>(self, "ShowStatusMenu", {75, 24, 291, 20}, "Show Global Marquell Menu");
    showStatusMenu_->setValue(true);

    stripe_ = fw::Add<fw::CheckBox>(self, "StripeListBackground", {75, 56, 242, 20}, "Stripe List Background");
    stripe_->setValue(false);

    // Tab as the window reads: the boxes, then the buttons left to right.
    QWidget::setTabOrder(showStatusMenu_->NativeWidget(), stripe_->NativeWidget());
    QWidget::setTabOrder(stripe_->NativeWidget(), default_->NativeWidget());
    QWidget::setTabOrder(default_->NativeWidget(), cancel_->NativeWidget());
    QWidget::setTabOrder(cancel_->NativeWidget(), save_->NativeWidget());

    // Bound after the initial states, so that building raises no action.
    std::weak_ptr<PreferencesWindow> weak = std::static_pointer_cast<PreferencesWindow>(self);
    save_->OnAction = [weak](fw::PushButton&) {
        if (auto w = weak.lock()) w->SaveButton_Action();
    };
    cancel_->OnAction = [weak](fw::PushButton&) {
        if (auto w = weak.lock()) w->CancelButton_Action();
    };
    default_->OnAction = [weak](fw::PushButton&) {
        if (auto w = weak.lock()) w->DefaultButton_Action();
    };
    showStatusMenu_->OnAction = [weak](fw::CheckBox&) {
        if (auto w = weak.lock()) w->ShowStatusMenu_Action();
    };
    // File > Close (Ctrl+W) closes the window as its close box does.
    AddMenuHandler("FileCloseWindow", [weak] {
        return fw::GuardOr("PreferencesWindow.FileCloseWindow", false, [&] {
            auto w = weak.lock();
            if (w == nullptr || !w->Visible()) return false;
            w->CancelButton_Action();
            return true;
        });
    });
}

std::shared_ptr<fw::MenuItem> PreferencesWindow::AddMenuItem(const std::shared_ptr<fw::MenuItem>& editMenu) {
    if (editMenu == nullptr) throw fw::NilObjectException("PreferencesWindow.AddMenuItem: no Edit menu");
    // "Preferences", its mnemonic the "e" (Paste has the "P").
    auto item = fw::MenuItem::Create("Pr&eferences");
    item->setName("PrefsMenuItem");
    item->setKind(fw::MenuItem::Kind::Preferences);
    item->setKeyboardShortcut(",");
    std::weak_ptr<PreferencesWindow> weak = std::static_pointer_cast<PreferencesWindow>(Self());
    item->OnAction = [weak](fw::MenuItem&) {
        auto w = weak.lock();
        return w != nullptr && w->ShowPrefs();
    };
    editMenu->Append(item);
    PreferencesMenuItem = item;
    return item;
}

bool PreferencesWindow::SettingOn(std::string_view name) {
    auto settings = undo::SimpleDictionary(Self());
    if (settings == nullptr) return false;
    const fw::Variant* value = settings->Find(std::string(name));
    return value != nullptr && Globals::ReadSettingOn(*value);
}

void PreferencesWindow::LoadDefaults() { undo::XMLToWindow(Self(), std::string(kDefaultDocument), false); }

namespace {

// The stored settings document when it reads as one (a dictionary of
// settings); nullopt when nothing is stored or what is stored does not read,
// which `unreadable` (when given) receives the reason of.
std::optional<std::string> StoredSettings(std::string* unreadable = nullptr) {
    std::optional<std::string> document = undo::PreferencesDoc();
    if (!document) return std::nullopt;
    std::string reason;
    try {
        if (undo::XMLDocToDict(*document) != nullptr) return document;
        reason = "it holds no dictionary of settings";
    } catch (const fw::RuntimeException& error) {
        reason = error.Message();
    }
    if (unreadable != nullptr) *unreadable = std::move(reason);
    return std::nullopt;
}

}  // namespace

void PreferencesWindow::LoadSavedValues() {
    std::string unreadable;
    loaded_ = StoredSettings(&unreadable);
    if (loaded_) {
        undo::XMLToWindow(Self(), loaded_, false);
    } else {
        // Nothing stored, or a stored value that does not read: the defaults.
        if (!unreadable.empty()) {
            fw::ReportNotice("The stored preferences could not be read (" + unreadable +
                             "); the default values are used.");
        }
        loaded_ = std::string(kDefaultDocument);
        LoadDefaults();
    }
    PreferenceDictionary = undo::SimpleDictionary(Self());
}

void PreferencesWindow::SaveValues() {
    undo::setPreferencesDoc(undo::XMLFromWindow(Self()));
    PreferenceDictionary = undo::SimpleDictionary(Self());
}

bool PreferencesWindow::ShowPrefs() {
    Show();
    return true;
}

void PreferencesWindow::Settle() {
    // Saved or cancelled, the window's changes are done with: their undo
    // steps go and the window opens again unchanged (no "*" in its title).
    Morvane::DeleteUndos(Self());
    setContentsChanged(false);
}

void PreferencesWindow::SaveButton_Action() {
    SaveValues();
    Settle();
    Hide();
    // A new sessions window applies the stripe setting as it opens.
    if (auto sessions = ShortcutListWindow::Existing()) sessions->Close();
    ShortcutListWindow::Instance()->Show();
}

void PreferencesWindow::CancelButton_Action() {
    // The stored values, or those loaded at start-up while nothing is stored
    // (a Cancel before the first OK must not keep the unsaved clicks).
    auto document = StoredSettings();
    if (!document) document = loaded_;
    undo::XMLToWindow(Self(), document, false);
    Settle();
    Hide();
}

void PreferencesWindow::DefaultButton_Action() { LoadDefaults(); }

void PreferencesWindow::ShowStatusMenu_Action() {
    if (UpdateStatusMenu) UpdateStatusMenu();
}

bool PreferencesWindow::Event_CancelClose(bool appQuitting) {
    if (appQuitting) return false;
    CancelButton_Action();
    return true;
}
