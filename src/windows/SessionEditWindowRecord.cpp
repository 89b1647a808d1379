// The session editor's record: the shared instance, loading a record, Save,
// Cancel and the File menu's Close.

#include <string>
#include <string_view>

#include "platform/core/Errors.h"
#include "sessions/Globals.h"
#include "undo/Morvane.h"
#include "windows/SessionEditWindow.h"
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

std::shared_ptr<fw::MenuItem> SessionEditWindow::MenuItemNamed(std::string_view name) const {
    auto bar = MenuBar();
    return bar != nullptr ? bar->Find(name) : nullptr;
}

void SessionEditWindow::EditSession(fw::DictionaryRef& record) {
    fw::Guard("SessionEditWindow.EditSession", [&] {
        if (record == nullptr) record = std::make_shared<fw::Dictionary>();
        inited = true;
        Globals::LoadFromDict(Self(), record);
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
        for (const std::string_view key : kSingleLineKeys) {
            const fw::Variant k(key);
            if (!values->HasKey(k)) continue;
            const std::string clean = SingleLineText(Globals::ReadText(values, key));
            if (clean.empty()) {
                values->Remove(k);
            } else {
                values->Set(k, fw::Variant(clean));
            }
        }
        Globals::Cloneto(values, msession);
        if (msession == nullptr) return;
        msession->Set(fw::Variant(Globals::Keys::Forwarding), fw::Variant(ForwardingText()));
        msession->Set(fw::Variant(Globals::Keys::Groups), fw::Variant(mgroups));
        if (auto sessions = ShortcutListWindow::Existing()) sessions->SessionListBox()->Load();
        HideAndClose();
    });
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
        if (auto item = FileCloseWindow()) item->setEnabled(true);
    });
}

void SessionEditWindow::Event_Open() {
    fw::Guard("SessionEditWindow.Open", [&] { protocol_->setListIndex(-1); });
}
