// The Edit menu's Undo and Redo items, their texts, the notifiers and the
// Undo and Redo keys.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QWidget>

#include <unordered_map>

#include "platform/core/Dictionary.h"
#include "platform/core/Variant.h"
#include "platform/core/ZarvoEvent.h"
#include "platform/core/Text.h"
#include "platform/widgets/App.h"
#include "undo/MorvaneSupport.h"

bool UndoMenuItem::DoUpdateMenuText(const std::string& text, bool enabled,
                                    const std::shared_ptr<fw::Control>& control) {
    return ZarvoRaise(OnUpdateMenuText, false, *this, text, enabled, control);
}

namespace MorvaneInternals {

using namespace detail;

std::shared_ptr<fw::MenuItem> AppEditMenu() {
    auto bar = fw::App::Current().MenuBar();
    if (bar == nullptr) return nullptr;
    for (std::int64_t i = 0; i < bar->Count(); ++i) {
        auto item = bar->Item(i);
        if (fw::EqualsCI(item->Text(), "&Edit")) return item;
    }
    return nullptr;
}

void DeleteUndoMenu(const std::shared_ptr<fw::MenuItem>& menu) {
    if (menu == nullptr) return;
    for (std::int64_t i = menu->Count() - 1; i >= 0; --i) {
        const std::string& text = menu->Item(i)->Text();
        if (fw::FindCI(text, "Undo") >= 0 || fw::FindCI(text, "Redo") >= 0) menu->Remove(i);
    }
}

void AddUndoMenuToMenu(const std::shared_ptr<fw::MenuItem>& menu, std::shared_ptr<fw::MenuItem> undoItem,
                       std::shared_ptr<fw::MenuItem> redoItem) {
    _initUndo(1000);
    ModuleState& s = S();
    if (s.UndoMenus == nullptr) s.UndoMenus = NewDict();
    if (s.RedoMenus == nullptr) s.RedoMenus = NewDict();
    if ((undoItem != nullptr && s.UndoMenus->HasKey(Key(undoItem))) ||
        (redoItem != nullptr && s.RedoMenus->HasKey(Key(redoItem)))) {
        return;
    }
    if (menu == nullptr) return;
    DeleteUndoMenu(menu);
    if (undoItem == nullptr) undoItem = fw::MenuItem::Create();
    undoItem->setKeyboardShortcut("z");
    undoItem->OnEnableMenu = [](fw::MenuItem& item) { UndoMenuEnable(item.shared_from_this()); };
    undoItem->OnAction = [](fw::MenuItem& item) { return UndoMenuAction(item); };
    s.UndoMenus->Set(Key(undoItem), true);
    if (redoItem == nullptr) redoItem = fw::MenuItem::Create();
    redoItem->setKeyboardShortcut("shift+command+z");
    redoItem->OnEnableMenu = [](fw::MenuItem& item) { RedoMenuEnable(item.shared_from_this()); };
    redoItem->OnAction = [](fw::MenuItem& item) { return RedoMenuAction(item); };
    s.RedoMenus->Set(Key(redoItem), true);
    // Named from the start (the enable pass gives them the step's text when
    // the menu opens), so that no item of the Edit menu is without a name.
    if (undoItem->Text().empty()) undoItem->setText("&Undo");
    if (redoItem->Text().empty()) redoItem->setText("&Redo");
    menu->Insert(0, undoItem);
    menu->Insert(1, redoItem);
}

namespace {

void SetItems(const std::shared_ptr<fw::MenuItem>& item, const fw::DictionaryRef& installed, const std::string& text,
              bool enabled, const ControlRef& control) {
    if (item != nullptr) {
        bool handled = false;
        if (auto* custom = dynamic_cast<UndoMenuItem*>(item.get())) handled = custom->DoUpdateMenuText(text, enabled, control);
        if (!handled) {
            item->setText(text);
            item->setEnabled(enabled);
        }
        return;
    }
    if (installed == nullptr) return;
    for (const auto& key : installed->Keys()) {
        if (auto menuItem = key.AsObject<fw::MenuItem>()) {
            menuItem->setText(text);
            menuItem->setEnabled(enabled);
        }
    }
}

// Drops the keys of closed controls and windows from a stack, and entries
// left without keys. Each key's liveness is looked up once per pass (a long
// stack holds the same few controls over and over).
void Prune(std::vector<fw::DictionaryRef>& stack) {
    std::unordered_map<const fw::Object*, bool> open;
    auto isOpen = [&](const fw::Variant& key) {
        fw::Object* object = key.RawObject();
        if (object == nullptr) return true;
        if (auto found = open.find(object); found != open.end()) return found->second;
        bool result = true;
        if (auto control = key.AsObject<fw::Control>()) {
            result = isWindowOpen(control);
        } else if (auto* window = dynamic_cast<fw::Window*>(object)) {
            result = window->Handle() >= 1;
        }
        open.emplace(object, result);
        return result;
    };
    for (std::size_t i = stack.size(); i-- > 0;) {
        fw::DictionaryRef entry = stack[i];
        bool allOpen = true;
        for (const auto& e : *entry) allOpen = allOpen && isOpen(e.key);
        if (!allOpen) {
            const auto keys = entry->Keys();
            for (auto k = keys.size(); k-- > 0;) {
                if (!isOpen(keys[k])) entry->RemoveIfPresent(keys[k]);
            }
        }
        if (entry->Count() == 0) stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

std::string StepText(std::vector<fw::DictionaryRef>& stack, bool undo, bool& enabled, ControlRef& control) {
    _initUndo(1000);
    enabled = false;
    const char* none = undo ? "Cannot Undo" : "Cannot Redo";
    const std::string bare = undo ? "Undo" : "Redo";
    Prune(stack);
    if (stack.empty()) return none;
    auto entry = undo ? GetNextUndo(false) : GetNextRedo(false);
    if (entry == nullptr || entry->Count() == 0) return none;
    auto record = entry->ValueAt(0).AsObject<fw::Dictionary>();
    if (record == nullptr) return bare;
    control = entry->Key(0).AsObject<fw::Control>();
    enabled = true;
    if (record->HasKey("UndoType")) return bare + " " + record->Value("UndoType").ToString();
    return bare;
}

}  // namespace

std::string GetUndoText(bool& enabled, ControlRef& control) { return StepText(S().UndoDicts, true, enabled, control); }
std::string GetRedoText(bool& enabled, ControlRef& control) { return StepText(S().RedoDicts, false, enabled, control); }

void UndoMenuEnable(const std::shared_ptr<fw::MenuItem>& item) {
    ModuleState& s = S();
    {
        FlagRestore flag(s.overrideStateChangedFlags, true);
        CheckForUndos(nullptr);
    }
    bool enabled = false;
    ControlRef control;
    const std::string text = GetUndoText(enabled, control);
    SetItems(item, S().UndoMenus, text, enabled, control);
}

void RedoMenuEnable(const std::shared_ptr<fw::MenuItem>& item) {
    bool enabled = false;
    ControlRef control;
    const std::string text = GetRedoText(enabled, control);
    SetItems(item, S().RedoMenus, text, enabled, control);
}

bool UndoMenuAction(fw::MenuItem&) {
    Undo();
    return true;
}

bool RedoMenuAction(fw::MenuItem&) {
    Redo();
    return true;
}

void RunStateChangedInterfaces() {
    bool undoEnabled = false, redoEnabled = false;
    ControlRef control;
    const std::string undoText = GetUndoText(undoEnabled, control);
    const std::string redoText = GetRedoText(redoEnabled, control);
    UndoMenuEnable(nullptr);
    RedoMenuEnable(nullptr);
    if (auto* app = dynamic_cast<Morvane_StateChangedNotifier*>(&fw::App::Current())) {
        app->Morvane_UndoStateChanged(undoText, undoEnabled);
        app->Morvane_RedoStateChanged(redoText, redoEnabled);
    }
    const std::int64_t count = fw::App::WindowCount();
    for (std::int64_t i = 0; i < count; ++i) {
        WindowRef window = fw::App::Window(i);
        if (auto* notifier = dynamic_cast<Morvane_StateChangedNotifier*>(window.get())) {
            notifier->Morvane_UndoStateChanged(undoText, undoEnabled);
            notifier->Morvane_RedoStateChanged(redoText, redoEnabled);
        }
    }
}

// ---- the Undo and Redo keys ----

namespace {

// Takes the platform's Undo and Redo keys from the widgets of the
// application's windows (a line edit or text edit would otherwise use its
// own history, and a disabled menu item would let the key through to it):
// brings the records and the items up to date, then runs the component's
// Undo or Redo.
class UndoKeyFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const bool undo = key->matches(QKeySequence::Undo);
        const bool redo = !undo && key->matches(QKeySequence::Redo);
        if (!undo && !redo) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || fw::Window::FromWidget(widget) == nullptr) return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // Keep the key from any shortcut: it comes back as a key press.
            event->accept();
            return true;
        }
        fw::Guard(undo ? "Morvane.UndoKey" : "Morvane.RedoKey", [&] {
            UndoMenuEnable(nullptr);
            RedoMenuEnable(nullptr);
            if (undo) {
                Undo();
            } else {
                Redo();
            }
        });
        return true;
    }
};

QPointer<QObject>& KeyFilter() {
    static QPointer<QObject> filter;
    return filter;
}

}  // namespace

void InstallUndoKeyFilter() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || KeyFilter() != nullptr) return;
    fw::detail::EnsureInputTracking();  // ours must come after it, to run first
    auto* filter = new UndoKeyFilter;
    filter->setParent(app);
    app->installEventFilter(filter);
    KeyFilter() = filter;
}

}  // namespace MorvaneInternals
