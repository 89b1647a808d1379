/*
 * Keeps a tree of menu items, each owning one QAction, and builds the QMenus for it as they are
 * needed. Children may come from a maker function that MakeChildren runs at the first access.
 * SubMenu creates an item's QMenu and FillMenu puts the children's actions into it, at once or
 * when it first opens. Menus directly under a MenuBar are laid out by MenuBar::Present instead,
 * which runs again after changes and spreads some kinds of items over the menus. A choice goes to
 * App::DispatchMenuItem, except during PopUp, which returns the chosen item to its caller.
 */
#include "platform/widgets/Menu.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSignalBlocker>

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "platform/core/Variant.h"
#include "platform/widgets/App.h"
#include "platform/core/Errors.h"
#include "platform/widgets/Keyboard.h"
#include "platform/core/Text.h"
#include "platform/core/ZarvoEvent.h"

namespace fw {

namespace detail {
// Above zero while a PopUp is running; the handlers for triggered and aboutToShow then hold back.
// It is a counter because one pop-up can be opened during another.
int& PopUpDepth() {
    static int depth = 0;
    return depth;
}
}  // namespace detail

namespace {

// Leads from a QAction back to its item. The pointers are not owning: the constructor enters an
// item and the destructor takes it out, so an entry lives as long as its item.
std::unordered_map<const QAction*, MenuItem*>& ActionRegistry() {
    static std::unordered_map<const QAction*, MenuItem*> registry;
    return registry;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast matters: tolower is undefined for negative values, which the bytes of non-ASCII
    // text can be where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Expects the name in lower case and gives 0 for an unknown one. "delete" means the backspace key,
// while "del" and "forwarddelete" mean the forward one.
int NamedKey(const std::string& name) {
    static const std::unordered_map<std::string, int> keys = {
        {"delete", Qt::Key_Backspace}, {"backspace", Qt::Key_Backspace}, {"del", Qt::Key_Delete},
        {"forwarddelete", Qt::Key_Delete}, {"return", Qt::Key_Return},     {"enter", Qt::Key_Enter},
        {"tab", Qt::Key_Tab},              {"esc", Qt::Key_Escape},         {"escape", Qt::Key_Escape},
        {"space", Qt::Key_Space},          {"left", Qt::Key_Left},          {"right", Qt::Key_Right},
        {"up", Qt::Key_Up},                {"down", Qt::Key_Down},          {"home", Qt::Key_Home},
        {"end", Qt::Key_End},              {"pageup", Qt::Key_PageUp},      {"pagedown", Qt::Key_PageDown},
        {"help", Qt::Key_Help},
    };
    auto it = keys.find(name);
    if (it != keys.end()) return it->second;
    if (name.size() >= 2 && name[0] == 'f') {
        int n = 0;
        for (std::size_t i = 1; i < name.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
            n = n * 10 + (name[i] - '0');
        }
        // F1 to F15 follow each other in Qt's codes, so "f12" gives Key_F1 + 11. "f16" falls
        // through to 0.
        if (n >= 1 && n <= 15) return Qt::Key_F1 + (n - 1);
    }
    return 0;
}

}  // namespace

// ------------------------------------------------------------------ parsing

QKeySequence MenuItem::ParseShortcut(std::string_view text) {
    if (text.empty()) return {};
    std::vector<std::string> tokens;
    std::string keyToken;
    if (text == "+") {
        keyToken = "+";
    } else {
        std::string_view rest = text;
        // A plus at the end after another plus is the key itself. "Ctrl+Shift++" leaves
        // "Ctrl+Shift" to be split, with "+" as the key.
        if (rest.size() >= 2 && rest.substr(rest.size() - 2) == "++") {
            keyToken = "+";
            rest.remove_suffix(2);
        }
        std::size_t start = 0;
        // The test is <= so that an empty rest, or one ending in a plus, still yields an empty
        // last token. tokens.back() below can rely on at least one.
        while (start <= rest.size()) {
            const std::size_t plus = rest.find('+', start);
            const std::size_t end = plus == std::string_view::npos ? rest.size() : plus;
            tokens.emplace_back(rest.substr(start, end - start));
            if (plus == std::string_view::npos) break;
            start = plus + 1;
        }
        if (keyToken.empty()) {
            keyToken = tokens.back();
            tokens.pop_back();
        } else if (!tokens.empty() && tokens.back().empty()) {
            // "++" alone leaves an empty rest and so one empty token, which would otherwise be
            // refused as an unknown modifier.
            tokens.pop_back();
        }
    }
    Qt::KeyboardModifiers modifiers;
    bool anyModifier = false;
    for (const std::string& raw : tokens) {
        const std::string t = Lower(raw);
        if (t == "cmd" || t == "command") {
            modifiers |= kCommandModifier;
        } else if (t == "shift") {
            modifiers |= Qt::ShiftModifier;
        } else if (t == "option" || t == "opt" || t == "alt") {
            modifiers |= kOptionModifier;
        } else if (t == "control" || t == "ctrl") {
            modifiers |= kControlModifier;
        } else {
            return {};
        }
        anyModifier = true;
    }
    int key = 0;
    if (keyToken.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(keyToken[0]);
        if (std::isalpha(c)) {
            // Qt's letter codes are those of the capitals, so "s" and "S" give the same key. Shift
            // has to be written out.
            key = Qt::Key_A + (std::toupper(c) - 'A');
        } else if (c > 0x20 && c < 0x7F) {
            key = c;  // digits and marks: Qt's key codes are their Latin-1 codes
        }
    } else {
        key = NamedKey(Lower(keyToken));
    }
    if (key == 0) return {};
    // A key alone gets the command modifier: "S" means the same as "Cmd+S", while "Shift+S" stays
    // without it.
    if (!anyModifier) modifiers |= kCommandModifier;
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
}

// ------------------------------------------------------------------ MenuItem

namespace {
// Counts constructions only; the destructor does not lower it.
std::int64_t& Made() {
    static std::int64_t made = 0;
    return made;
}
}  // namespace

std::int64_t MenuItem::MadeCount() noexcept { return Made(); }

MenuItem::MenuItem(std::string text, Variant tag) : text_(std::move(text)), tag_(std::move(tag)) {
    ++Made();
    // The action has no Qt parent, so the item alone owns it and clearing a QMenu does not delete
    // it.
    action_ = new QAction(nullptr);
    ActionRegistry()[action_] = this;
    // WidgetShortcut limits Qt's own handling of the key to a focused widget holding the action.
    // FindShortcut is the item's own way to look up a key.
    action_->setShortcutContext(Qt::WidgetShortcut);
    ShowText();
    // The check mark is the item's own: choosing a checked item does not
    // clear it (Qt toggles a checkable action when it triggers).
    QObject::connect(action_, &QAction::toggled, action_, [this](bool on) {
        // setChecked stores checked_ before it touches the action, so its own signal ends here.
        // Otherwise Qt did the toggling, and it is undone with signals blocked to keep this
        // handler from running again.
        if (on == checked_) return;
        QSignalBlocker blocker(action_);
        action_->setChecked(checked_);
    });
    QObject::connect(action_, &QAction::triggered, action_, [this] {
        // PopUp hands the choice to its caller, so dispatching here as well would act on it twice.
        if (detail::PopUpDepth() > 0) return;
        // The strong reference keeps the item alive through the dispatch, even if the action's
        // code removes it from its menu.
        auto self = weak_from_this().lock();
        if (self == nullptr) return;
        App::DispatchMenuItem(self);
    });
}

MenuItem::~MenuItem() {
    // The entry goes first, so FromAction cannot find an item that is being destroyed. Children
    // held elsewhere live on without a parent.
    ActionRegistry().erase(action_);
    for (const auto& child : children_) {
        if (child != nullptr) child->parent_.reset();
    }
    delete menu_.data();
    delete action_;
}

// Items have to be held by a shared_ptr: parent links and the triggered handler use
// weak_from_this(), which is empty for any other item.
std::shared_ptr<MenuItem> MenuItem::Create(std::string text, Variant tag) {
    return std::make_shared<MenuItem>(std::move(text), std::move(tag));
}

// Gives null for an action that belongs to no item, such as a separator added by Present.
std::shared_ptr<MenuItem> MenuItem::FromAction(const QAction* action) {
    auto it = ActionRegistry().find(action);
    if (it == ActionRegistry().end()) return nullptr;
    return it->second->weak_from_this().lock();
}

void MenuItem::setText(std::string text) {
    // Read before the text changes. Becoming a separator, or ceasing to be one, can alter the
    // layout of a bar, while any other text change needs only ShowText.
    const bool wasSeparator = IsSeparator();
    text_ = std::move(text);
    ShowText();
    if (wasSeparator != IsSeparator()) ChildrenChanged();
}

void MenuItem::setPlainText(bool on) {
    const bool wasSeparator = IsSeparator();
    plainText_ = on;
    ShowText();
    if (wasSeparator != IsSeparator()) ChildrenChanged();
}

int MenuItem::MostPlainTextWidth() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Half the usable screen width, but at least 200: a width of 1920 gives 960, one of 320 gives
    // 200. Without a screen it is 600.
    return screen != nullptr ? std::max(200, screen->availableGeometry().width() / 2) : 600;
}

void MenuItem::ShowText() {
    // A separator is a line alone: a text beside it would be drawn as a
    // section title. Qt reads "&" as the mnemonic mark; "&&" shows one "&".
    QString shown;
    if (!IsSeparator()) {
        shown = ToQString(text_);
        if (plainText_) {
            // A text from data (a label, shown as fw::DisplayLabel shows it,
            // so of a bounded length) is shortened at its end to what a menu
            // shows beside the others.
            shown = QFontMetrics(QApplication::font("QMenu")).elidedText(shown, Qt::ElideRight, MostPlainTextWidth());
            // Doubled after shortening, so that the width is measured on what is seen and the cut
            // cannot fall between the two marks.
            shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        }
    }
    action_->setText(shown);
    action_->setSeparator(IsSeparator());
}

void MenuItem::setEnabled(bool enabled) {
    enabled_ = enabled;
    action_->setEnabled(enabled);
}

void MenuItem::setChecked(bool checked) {
    checked_ = checked;
    // The action becomes checkable with the first check and stays so; an item never checked
    // remains a plain action.
    if (checked) action_->setCheckable(true);
    action_->setChecked(checked);
}

void MenuItem::setVisible(bool visible) {
    visible_ = visible;
    action_->setVisible(visible);
}

void MenuItem::setKind(Kind kind) {
    kind_ = kind;
    switch (kind) {
        case Kind::Quit: action_->setMenuRole(QAction::QuitRole); break;
        case Kind::Preferences: action_->setMenuRole(QAction::PreferencesRole); break;
        case Kind::ApplicationMenu: action_->setMenuRole(QAction::ApplicationSpecificRole); break;
        // NoRole keeps Qt from guessing a role from the item's text, which its default role does
        // on macOS.
        case Kind::Normal: action_->setMenuRole(QAction::NoRole); break;
    }
    ChildrenChanged();
}

void MenuItem::setKeyboardShortcut(std::string shortcut) {
    shortcut_ = std::move(shortcut);
    // A text that cannot be read gives an empty sequence, which takes the key off the action;
    // shortcut_ still keeps the text as given.
    sequence_ = ParseShortcut(shortcut_);
    action_->setShortcut(sequence_);
}

std::int64_t MenuItem::Count() const {
    // The maker runs before counting, so asking for the count can create the children.
    MakeChildren();
    return static_cast<std::int64_t>(children_.size());
}

// The maker is stored, not run. hasChildren lets a submenu exist before its items do.
void MenuItem::setChildMaker(std::function<void(MenuItem&)> maker, bool hasChildren) {
    childMaker_ = std::move(maker);
    makerHasChildren_ = hasChildren;
    // A shown item with a submenu to come gets its (empty) Qt menu now, as
    // its first child would give it.
    if (childMaker_ && hasChildren && menu_ == nullptr && !action_->associatedObjects().isEmpty()) SubMenu();
}

void MenuItem::MakeChildren() const {
    if (!childMaker_) return;
    // Moved out and cleared before the call, because the maker adds items through Insert, whose
    // Count() comes back here and would start it again. It therefore runs once, even if it throws.
    const auto maker = std::move(childMaker_);
    childMaker_ = nullptr;
    maker(const_cast<MenuItem&>(*this));
}

std::shared_ptr<MenuItem> MenuItem::Item(std::int64_t index) const {
    if (index < 0 || index >= Count()) {
        throw OutOfBoundsException("MenuItem.Item: index " + std::to_string(index) + " outside 0 .. " +
                                   std::to_string(Count() - 1));
    }
    return children_[static_cast<std::size_t>(index)];
}

void MenuItem::AttachChild(const std::shared_ptr<MenuItem>& item) {
    if (item == nullptr) throw NilObjectException("MenuItem: no item");
    if (item.get() == this) throw InvalidArgumentException("MenuItem: an item cannot hold itself");
    // An item has one parent at most, so adding it here takes it out of its old menu.
    if (auto old = item->Parent()) old->Remove(item);
    item->parent_ = weak_from_this();
}

void MenuItem::Append(const std::shared_ptr<MenuItem>& item) { Insert(Count(), item); }

void MenuItem::Insert(std::int64_t index, const std::shared_ptr<MenuItem>& item) {
    // The item leaves its old parent before the index is checked, so positions count without it:
    // moving the first of three items to the end of the same menu takes index 2. After a refused
    // index the item has no parent.
    AttachChild(item);
    if (index < 0 || index > Count()) {
        item->parent_.reset();
        throw OutOfBoundsException("MenuItem.Insert: index " + std::to_string(index) + " outside 0 .. " +
                                   std::to_string(Count()));
    }
    children_.insert(children_.begin() + index, item);
    // A filled menu gets the new action now. One not yet filled receives it in FillMenu, and a
    // bar's menu through Present.
    if (menu_ != nullptr) {
        if (menuFilled_ && !ShownByBar()) ShowChild(static_cast<std::size_t>(index));
    } else if (!action_->associatedObjects().isEmpty()) {
        // The item is shown in a menu: its first child gives it its submenu.
        SubMenu();
    }
    ChildrenChanged();
}

void MenuItem::ShowChild(std::size_t index) {
    const auto& child = children_[index];
    if (child->HasChildren()) child->SubMenu();
    // The child is already in children_, so its successor marks the place; null appends. With B
    // inserted between A and C, the action goes before C's.
    QAction* before = index + 1 < children_.size() ? children_[index + 1]->action_ : nullptr;
    menu_->insertAction(before, child->action_);
}

void MenuItem::Remove(std::int64_t index) {
    if (index < 0 || index >= Count()) {
        throw OutOfBoundsException("MenuItem.Remove: index " + std::to_string(index) + " outside 0 .. " +
                                   std::to_string(Count() - 1));
    }
    // A copy, not a reference: it keeps the item alive after the erase until its action has left
    // the menu.
    auto item = children_[static_cast<std::size_t>(index)];
    children_.erase(children_.begin() + index);
    item->parent_.reset();
    if (menu_ != nullptr && menuFilled_) menu_->removeAction(item->action_);
    ChildrenChanged();
}

void MenuItem::Remove(const std::shared_ptr<MenuItem>& item) {
    MakeChildren();
    auto it = std::find(children_.begin(), children_.end(), item);
    // An item that is not a direct child is ignored.
    if (it != children_.end()) Remove(it - children_.begin());
}

void MenuItem::RemoveAll() {
    // Children still to be made are dropped too; otherwise the next access would bring them back.
    childMaker_ = nullptr;
    for (const auto& child : children_) child->parent_.reset();
    children_.clear();
    if (menu_ != nullptr) menu_->clear();
    ChildrenChanged();
}

std::shared_ptr<MenuItem> MenuItem::AddItem(std::string text, Variant tag) {
    auto item = Create(std::move(text), std::move(tag));
    Append(item);
    return item;
}

std::shared_ptr<MenuItem> MenuItem::Child(std::string_view name) const {
    MakeChildren();
    // Compares names, not shown texts, and looks at direct children only. Find goes through the
    // whole tree.
    for (const auto& child : children_) {
        if (EqualsCI(child->name_, name)) return child;
    }
    return nullptr;
}

// Tests the item itself first, then goes depth first. Makers run along the way until a match is
// found.
std::shared_ptr<MenuItem> MenuItem::Find(std::string_view name) const {
    if (EqualsCI(name_, name)) return std::const_pointer_cast<MenuItem>(shared_from_this());
    MakeChildren();
    for (const auto& child : children_) {
        if (auto found = child->Find(name)) return found;
    }
    return nullptr;
}

std::shared_ptr<MenuItem> MenuItem::FindShortcut(const QKeySequence& keys) const {
    if (keys.isEmpty()) return nullptr;
    MakeChildren();
    for (const auto& child : children_) {
        // A hidden item takes its whole submenu out of the search. Disabled items are still found,
        // so the caller has to look at that.
        if (!child->visible_) continue;
        if (!child->sequence_.isEmpty() && child->sequence_ == keys) return child;
        if (auto found = child->FindShortcut(keys)) return found;
    }
    return nullptr;
}

std::vector<std::shared_ptr<MenuItem>> MenuItem::Descendants() const {
    MakeChildren();
    std::vector<std::shared_ptr<MenuItem>> out;
    for (const auto& child : children_) {
        // Each item comes before its own children: File with Open and Recent, then Edit, gives
        // File, Open, Recent, Edit.
        out.push_back(child);
        auto below = child->Descendants();
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

// SubMenu may leave a long or unmade menu empty until it opens, so callers that need the contents
// now come through here.
QMenu* MenuItem::NativeMenu() {
    QMenu* menu = SubMenu();
    FillMenu();
    return menu;
}

QMenu* MenuItem::SubMenu() {
    if (menu_ == nullptr) {
        menu_ = new QMenu;
        menuFilled_ = false;
        action_->setMenu(menu_.data());
        QObject::connect(menu_.data(), &QMenu::aboutToShow, menu_.data(), [this] {
            // Filling comes before the pop-up test, since submenus of a pop-up may also be waiting
            // for their contents.
            FillMenu();
            if (detail::PopUpDepth() > 0) return;
            auto parent = Parent();
            // Only a menu directly under a bar asks for an update as it opens, not its submenus.
            if (parent != nullptr && dynamic_cast<MenuBar*>(parent.get()) != nullptr) {
                auto bar = std::static_pointer_cast<MenuBar>(parent);
                App::UpdateMenus(bar);
            }
        });
        // Children still to be made are made when the menu is first shown.
        if (ShownByBar() != nullptr || (!childMaker_ && children_.size() <= kFilledAtOnce)) FillMenu();
    }
    return menu_.data();
}

void MenuItem::FillMenu() {
    if (menu_ == nullptr || menuFilled_) return;
    // Done while menuFilled_ is still false, so that Insert adds no actions and the children go in
    // together below.
    MakeChildren();
    // Set before Present, which calls NativeMenu for this menu and so comes back here.
    menuFilled_ = true;
    if (MenuBar* bar = ShownByBar()) {
        bar->Present();
    } else {
        AddChildActionsTo(*menu_);
    }
}

void MenuItem::AddChildActionsTo(QMenu& menu) {
    MakeChildren();
    for (const auto& child : children_) {
        // The submenu is attached to the child's action before that action is put into the menu.
        if (child->HasChildren()) child->SubMenu();
        menu.addAction(child->action_);
    }
}

MenuBar* MenuItem::ShownByBar() const {
    const auto parent = Parent();
    return parent != nullptr ? dynamic_cast<MenuBar*>(parent.get()) : nullptr;
}

void MenuItem::ChildrenChanged() {
    // A menu of a bar is laid out by the bar; any other menu follows each
    // change as it is made (Insert, Remove).
    if (MenuBar* bar = ShownByBar()) bar->Present();
}

void MenuItem::Rebuild() {
    if (menu_ == nullptr) {
        // Without a QMenu there is nothing to clear; one is built only if there are children to
        // show.
        if (HasChildren()) NativeMenu();
        return;
    }
    if (MenuBar* bar = ShownByBar()) {
        bar->Present();
        return;
    }
    menu_->clear();
    if (!menuFilled_) return;  // filled when first shown
    AddChildActionsTo(*menu_);
}

std::shared_ptr<MenuItem> MenuItem::PopUp() { return PopUp(Pointer::GlobalPosition()); }

std::shared_ptr<MenuItem> MenuItem::PopUp(const Point& global) {
    if (!HasChildren()) return nullptr;
    QMenu* menu = NativeMenu();
    // exec runs an event loop in which the last outside reference may go; this one keeps the item
    // and its menu alive until it returns.
    auto self = shared_from_this();
    ++detail::PopUpDepth();
    QAction* chosen = nullptr;
    try {
        chosen = menu->exec(global.ToQPoint());
    } catch (...) {
        --detail::PopUpDepth();
        throw;
    }
    --detail::PopUpDepth();
    return chosen != nullptr ? FromAction(chosen) : nullptr;
}

bool MenuItem::Event_Action() { return ZarvoRaise(OnAction, false, *this); }

void MenuItem::Event_EnableMenu() {
    ZarvoRaise(OnEnableMenu, *this);
}

// ------------------------------------------------------------------ MenuBar

MenuBar::MenuBar() = default;

MenuBar::~MenuBar() {
    // The Qt bars may outlive this object, so its menus are taken off them. An entry is null when
    // Qt has already deleted the bar.
    for (const auto& bar : qtBars_) {
        if (bar != nullptr) bar->clear();
    }
}

std::shared_ptr<MenuBar> MenuBar::Create() { return std::make_shared<MenuBar>(); }

// Several Qt bars can show the same menus, since Present gives each of them the same actions. A
// bar already known is ignored.
void MenuBar::AttachTo(QMenuBar* bar) {
    if (bar == nullptr) return;
    for (const auto& known : qtBars_) {
        if (known == bar) return;
    }
    qtBars_.emplace_back(bar);
    Present();
}

void MenuBar::Rebuild() { Present(); }

// The base version looks for a bar above the item; here the item is the bar itself.
void MenuBar::ChildrenChanged() { Present(); }

void MenuBar::Present() {
    // NativeMenu can fill a menu and so call Present again; the flag turns that call into nothing.
    if (presenting_) return;
    presenting_ = true;
    const auto& menus = children_;
    // Where the Linux placement puts the kinds.
    std::shared_ptr<MenuItem> helpMenu;
    for (const auto& m : menus) {
        if (EqualsCI(m->Name(), "HelpMenu")) helpMenu = m;
    }
    if (helpMenu == nullptr) {
        for (const auto& m : menus) {
            if (EqualsCI(m->Text(), "Help") || EqualsCI(m->Text(), "&Help")) helpMenu = m;
        }
    }
    // The items of kind ApplicationMenu need a place, so without a help menu by name or text the
    // last menu takes them.
    if (helpMenu == nullptr && !menus.empty()) helpMenu = menus.back();
    std::vector<MenuItem*> appItems;
    std::vector<MenuItem*> quitItems;
    for (const auto& m : menus) {
        for (const auto& item : m->children_) {
            if (item->kind_ == Kind::ApplicationMenu) appItems.push_back(item.get());
            if (item->kind_ == Kind::Quit) quitItems.push_back(item.get());
        }
    }
    for (std::size_t i = 0; i < menus.size(); ++i) {
        const auto& m = menus[i];
        QMenu* q = m->NativeMenu();
        // Deletes the separators added last time, which the QMenu owns; the items' actions have no
        // parent and survive.
        q->clear();
        std::vector<MenuItem*> prefs;
        for (const auto& item : m->children_) {
            if (item->kind_ == Kind::ApplicationMenu || item->kind_ == Kind::Quit) continue;
            if (item->kind_ == Kind::Preferences) {
                prefs.push_back(item.get());
                continue;
            }
            if (!item->children_.empty()) item->SubMenu();
            q->addAction(item->action_);
        }
        auto appendGroup = [q](const std::vector<MenuItem*>& group) {
            if (group.empty()) return;
            // A group that comes first in its menu gets no separator above it.
            if (!q->actions().isEmpty()) q->addSeparator();
            for (MenuItem* item : group) {
                if (!item->children_.empty()) item->SubMenu();
                q->addAction(item->action_);
            }
        };
        // The order is preferences, application items, quit. With Open, About (ApplicationMenu)
        // and Quit in File, and Manual in Help, File shows Open, separator, Quit, and Help shows
        // Manual, separator, About.
        appendGroup(prefs);
        if (m == helpMenu) appendGroup(appItems);
        if (i == 0) appendGroup(quitItems);
    }
    for (auto it = qtBars_.begin(); it != qtBars_.end();) {
        QMenuBar* bar = it->data();
        // Bars that Qt has deleted are dropped here; erase gives the next position, so the loop
        // must not step on.
        if (bar == nullptr) {
            it = qtBars_.erase(it);
            continue;
        }
        bar->clear();
        // The actions carry their QMenus since the loop above called NativeMenu, so the bars are
        // filled last.
        for (const auto& m : menus) bar->addAction(m->action_);
        ++it;
    }
    presenting_ = false;
}

}  // namespace fw
