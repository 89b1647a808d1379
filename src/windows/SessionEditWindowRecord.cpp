// The session editor's record: the shared instance, loading a record, Save,
// Cancel and the File menu's Close.

#include <string>
#include <string_view>

#include "platform/core/Dialogs.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Errors.h"
#include "platform/core/Variant.h"
#include "sessions/Globals.h"
#include "sessions/PendingSave.h"
#include "sessions/Preferences.h"
#include "undo/Morvane.h"
#include "windows/SessionEditWindow.h"
#include "windows/SessionListBox.h"
#include "windows/ShortcutListWindow.h"
#include "windows/WindowRecord.h"
#include "windows/WindowServices.h"

namespace {

std::weak_ptr<SessionEditWindow>& CurrentEditor() {
    static std::weak_ptr<SessionEditWindow> current;
    return current;
}

// The one-line fields whose text goes into a command line or a keyring
// lookup: control characters typed or pasted into them are dropped on Save.
constexpr std::string_view kSingleLineKeys[] = {"Address", "Login", "Port"};

// The text without the blanks (spaces and tabs) around it.
std::string_view WithoutBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

void SessionEditWindow::Register(const std::shared_ptr<SessionEditWindow>& window) { CurrentEditor() = window; }

std::shared_ptr<SessionEditWindow> SessionEditWindow::Existing() {
    auto window = CurrentEditor().lock();
    if (window != nullptr && window->IsClosed()) return nullptr;
    return window;
}

std::shared_ptr<SessionEditWindow> SessionEditWindow::Instance() {
    if (auto window = Existing()) return window;
    return CreateNew<SessionEditWindow>();
}

void SessionEditWindow::Edit(const std::string& title, const std::shared_ptr<fw::Window>& parent,
                             fw::DictionaryRef& record) {
    auto editor = Instance();
    editor->setTitle(title);
    if (parent != nullptr && !parent->IsClosed()) {
        editor->ShowWithin(parent);
    } else {
        editor->Show();
    }
    editor->EditSession(record);
}

void SessionEditWindow::RebuildGroupMenus() {
    if (auto editor = Existing()) editor->SetupGroupMenu();
}

void SessionEditWindow::EditSession(fw::DictionaryRef& record) {
    fw::Guard("SessionEditWindow.EditSession", [&] {
        if (record == nullptr) record = std::make_shared<fw::Dictionary>();
        inited = true;
        Globals::LoadFromDict(Self(), record);
        // A flag the record lacks shows what the launcher makes of it.
        for (const std::shared_ptr<fw::CheckBox>& box : {toFront_, autoPassword_}) {
            if (!record->HasKey(fw::Variant(box->Name()))) box->setValue(Globals::ReadFlag(record, box->Name()));
        }
        unlistedSettingsSet_.reset();
        if (terminalSettingsSet_->ListCount() == 0 && record->HasKey(fw::Variant(Globals::Keys::TerminalSettingsSet))) {
            unlistedSettingsSet_ = Globals::ReadText(record, Globals::Keys::TerminalSettingsSet);
        }
        msession = record;
        const fw::Variant groups = record->Lookup(fw::Variant(Globals::Keys::Groups));
        fw::DictionaryRef own = groups.IsObject() ? groups.AsObject<fw::Dictionary>() : nullptr;
        mgroups = own != nullptr ? own : std::make_shared<fw::Dictionary>();
        if (record->HasKey(fw::Variant(Globals::Keys::Forwarding))) {
            // An empty text holds no rows, and loads none.
            const std::string text = Globals::ReadText(record, Globals::Keys::Forwarding);
            if (!text.empty()) forwarding_->setData(text);
        }
        SetupGroupMenu();
        Morvane::DeleteUndos(Self());
    });
}

std::string SessionEditWindow::ForwardingText() {
    // Rows of the list's text, except those whose five cells are all empty
    // (they would give ssh an option with neither address nor port).
    const std::string data = forwarding_->Data();
    const std::string emptyRow(ForwardingListBox::kColumns - 1, '\t');
    std::string out;
    std::size_t start = 0;
    while (start <= data.size() && !data.empty()) {
        std::size_t end = data.find('\r', start);
        if (end == std::string::npos) end = data.size();
        const std::string_view row(data.data() + start, end - start);
        if (row != emptyRow) {
            if (!out.empty()) out.push_back('\r');
            out += row;
        }
        start = end + 1;
    }
    return out;
}

void SessionEditWindow::SaveButton_Action() {
    fw::Guard("SessionEditWindow.SaveButton.Action", [&] {
        if (WindowServices::HidePositioningWindow) WindowServices::HidePositioningWindow();
        fw::DictionaryRef values = Globals::asDict(Self());
        if (values == nullptr) return;
        // Sets not listed (yet, or at all) leave the session's own.
        if (unlistedSettingsSet_ && !unlistedSettingsSet_->empty()) {
            values->Set(fw::Variant(Globals::Keys::TerminalSettingsSet), fw::Variant(*unlistedSettingsSet_));
        }
        for (const std::string_view key : kSingleLineKeys) {
            const fw::Variant k(key);
            if (!values->HasKey(k)) continue;
            std::string clean = SingleLineText(Globals::ReadText(values, key));
            if (key == Globals::Keys::Port) clean = std::string(WithoutBlanks(clean));
            if (clean.empty()) {
                values->Remove(k);
            } else {
                values->Set(k, fw::Variant(clean));
            }
        }
        // A port in the hidden box of another protocol is kept unused.
        if (connectionGroup_->Visible() && !PortAccepted(Globals::ReadText(values, Globals::Keys::Port))) return;
        Globals::Cloneto(values, msession);
        if (msession == nullptr) return;
        msession->Set(fw::Variant(Globals::Keys::Forwarding), fw::Variant(ForwardingText()));
        msession->Set(fw::Variant(Globals::Keys::Groups), fw::Variant(mgroups));
        if (auto sessions = ShortcutListWindow::Existing()) sessions->SessionListBox()->Load();
        Globals::SavePrefsSoon();
        HideAndClose();
    });
}

bool SessionEditWindow::IsPortText(std::string_view text) {
    if (text.empty()) return true;
    if (text.size() > 5 || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    const int port = std::stoi(std::string(text));
    return port >= kLowestPort && port <= kHighestPort;
}

bool SessionEditWindow::PortAccepted(std::string_view text) {
    if (IsPortText(text)) return true;
    fw::MessageOptions message;
    message.icon = fw::MessageOptions::Icon::Caution;
    message.message = "The Port must be a number from " + std::to_string(kLowestPort) + " to " +
                      std::to_string(kHighestPort) + ".";
    message.explanation = "The Port field holds \"" + std::string(text) +
                          "\". Leave it empty to use the protocol's default port.";
    fw::CurrentDialogs().ShowMessage(message);
    port_->SetFocus();
    port_->SelectAll();
    return false;
}

void SessionEditWindow::CancelButton_Action() {
    fw::Guard("SessionEditWindow.CancelButton.Action", [&] { HideAndClose(); });
}

void SessionEditWindow::HideAndClose() {
    Hide();
    Close();
}

std::string SessionEditWindow::SingleLineText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) continue;
        out.push_back(c);
    }
    return out;
}

bool SessionEditWindow::_FileCloseWindow_Action() {
    return fw::GuardOr("SessionEditWindow.FileCloseWindow", false, [&] {
        cancelButton_->Push();
        return true;
    });
}

void SessionEditWindow::AddMenuHandlers() {
    AddMenuHandler("FileCloseWindow", [this] { return _FileCloseWindow_Action(); });
}

void SessionEditWindow::Event_EnableMenuItems() {
    fw::Guard("SessionEditWindow.EnableMenuItems", [&] {
        if (auto item = MenuItemNamed("FileCloseWindow")) item->setEnabled(true);
    });
}

void SessionEditWindow::Event_Open() {
    fw::Guard("SessionEditWindow.Open", [&] { protocol_->setListIndex(-1); });
}
