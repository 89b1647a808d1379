#include "app/GroupsMenu.h"

#include "platform/core/Dictionary.h"
#include "platform/core/DisplayLabel.h"
#include "platform/core/Errors.h"
#include "platform/core/Text.h"
#include "platform/core/Variant.h"
#include "sessions/Globals.h"
#include "sessions/Launcher.h"
#include "windows/SessionSelection.h"
#include "windows/ShortcutListWindow.h"
#include "windows/WindowServices.h"

namespace {

// Adds `item` at the end of `menu` and of its list of items.
void Add(fw::MenuItem& menu, std::vector<std::shared_ptr<fw::MenuItem>>& items,
         const std::shared_ptr<fw::MenuItem>& item) {
    items.push_back(item);
    menu.Append(item);
}

fw::DictionaryRef GroupRecord(const std::string& key) {
    if (Globals::groups == nullptr) return nullptr;
    return Globals::groups->Lookup(fw::Variant(key)).AsObject<fw::Dictionary>();
}

}  // namespace

// ---- GroupsMenu ----

std::shared_ptr<GroupsMenu> GroupsMenu::Create() {
    auto menu = std::make_shared<GroupsMenu>();
    menu->Constructor();
    return menu;
}

void GroupsMenu::Constructor() {
    fw::Guard("GroupsMenu.Constructor", [&] {
        setText("");
        Add(*this, myItems, ShowSessionsMenuItem::Create());
        Add(*this, myItems, ShowGroupsMenuItem::Create());
        Add(*this, myItems, fw::MenuItem::Create("-"));
        const std::string all(Globals::kAllSessions);
        const bool anySession = Globals::sessions != nullptr && Globals::sessions->Count() > 0;
        Add(*this, myItems, GroupMenuItem::Create(all, all, anySession));
        if (Globals::groups == nullptr) throw fw::NilObjectException("There is no group table.");
        const std::unordered_set<std::string> withSessions = GroupsWithSessions();
        for (const auto& entry : *Globals::groups) {
            const auto record = entry.value.AsObject<fw::Dictionary>();
            const std::string key = Globals::ReadText(entry.key);
            Add(*this, myItems,
                GroupMenuItem::Create(fw::DisplayLabel(Globals::ReadText(record, Globals::Keys::Label)), key,
                                      withSessions.contains(fw::Fold(key))));
        }
    });
}

// ---- GroupMenu ----

std::shared_ptr<GroupMenu> GroupMenu::Create(const std::string& groupKey) {
    auto menu = std::make_shared<GroupMenu>();
    menu->Constructor(groupKey);
    return menu;
}

void GroupMenu::Constructor(const std::string& groupKey) {
    fw::Guard("GroupMenu.Constructor", [&] {
        setText("");
        fw::Dictionary sessions;
        Globals::GetSessionsForGroup(groupKey, sessions);
        if (sessions.Count() == 0) return;
        if (groupKey != Globals::kAllSessions) {
            auto launch = LaunchGroupMenuItem::Create(groupKey);
            launch->tabbed = Globals::ReadInteger(GroupRecord(groupKey), Globals::Keys::Tabbed).value_or(0) > 0;
            launch->owner = std::static_pointer_cast<GroupMenu>(shared_from_this());
            Add(*this, myItems, launch);
            Add(*this, myItems, fw::MenuItem::Create("-"));
        }
        for (const std::string& key : SessionSelection::KeysInLabelOrder(sessions)) {
            const auto record = sessions.Value(fw::Variant(key)).AsObject<fw::Dictionary>();
            const std::string label = fw::DisplayLabel(Globals::ReadText(record, Globals::Keys::SessionLabel));
            Add(*this, myItems, SessionMenuItem::Create(label, record));
        }
    });
}

// ---- GroupMenuItem ----

std::shared_ptr<GroupMenuItem> GroupMenuItem::Create(const std::string& title, const std::string& groupKey,
                                                     bool hasSessions) {
    auto item = std::make_shared<GroupMenuItem>();
    item->Constructor(title, groupKey, hasSessions);
    return item;
}

void GroupMenuItem::Constructor(const std::string& title, const std::string& groupKey, bool hasSessions) {
    fw::Guard("GroupMenuItem.Constructor", [&] {
        setPlainText(true);
        setText(title);
        // The submenu is built when it is first needed (shown, or its items
        // read), from the tables as they are then.
        setChildMaker(
            [groupKey](fw::MenuItem& self) {
                auto& item = static_cast<GroupMenuItem&>(self);
                item.mymenu = GroupMenu::Create(groupKey);
                // An item shows its children as its submenu: the GroupMenu's
                // items move here, and the GroupMenu keeps its list of them.
                item.mymenu->RemoveAll();
                for (const auto& child : item.mymenu->myItems) item.Append(child);
            },
            hasSessions);
    });
}

std::shared_ptr<GroupMenu> GroupMenuItem::Submenu() {
    Count();  // builds it when it is not built yet
    return mymenu;
}

std::unordered_set<std::string> GroupsWithSessions() {
    std::unordered_set<std::string> keys;
    if (Globals::sessions == nullptr || Globals::groups == nullptr) return keys;
    // The groups not found yet, case-folded.
    std::unordered_set<std::string> missing;
    for (const auto& group : *Globals::groups) missing.insert(fw::Fold(Globals::ReadText(group.key)));
    for (const auto& entry : *Globals::sessions) {
        if (missing.empty()) break;
        const auto record = entry.value.AsObject<fw::Dictionary>();
        if (record == nullptr) continue;
        const fw::Dictionary* memberships = Globals::ReadMemberships(record.get());
        if (memberships == nullptr) continue;
        for (const auto& membership : *memberships) {
            auto found = missing.find(fw::Fold(Globals::ReadText(membership.key)));
            if (found != missing.end()) keys.insert(missing.extract(found));
        }
    }
    return keys;
}

// ---- SessionMenuItem ----

std::shared_ptr<SessionMenuItem> SessionMenuItem::Create(const std::string& title, const fw::DictionaryRef& session) {
    auto item = std::make_shared<SessionMenuItem>();
    item->Constructor(title, session);
    return item;
}

void SessionMenuItem::Constructor(const std::string& title, const fw::DictionaryRef& session) {
    fw::Guard("SessionMenuItem.Constructor", [&] {
        setPlainText(true);
        setText(title);
        myDict = session;
    });
}

bool SessionMenuItem::Event_Action() {
    fw::Guard("SessionMenuItem.Action", [&] { TerminalAccess::LaunchSession(myDict, -1, nullptr); });
    return true;
}

// ---- ShowSessionsMenuItem, ShowGroupsMenuItem ----

std::shared_ptr<ShowSessionsMenuItem> ShowSessionsMenuItem::Create() {
    auto item = std::make_shared<ShowSessionsMenuItem>();
    item->Constructor();
    return item;
}

void ShowSessionsMenuItem::Constructor() {
    fw::Guard("ShowSessionsMenuItem.Constructor", [&] { setText("Show Sessions Window"); });
}

bool ShowSessionsMenuItem::Event_Action() {
    fw::Guard("ShowSessionsMenuItem.Action", [&] { ShortcutListWindow::Instance()->Show(); });
    return true;
}

std::shared_ptr<ShowGroupsMenuItem> ShowGroupsMenuItem::Create() {
    auto item = std::make_shared<ShowGroupsMenuItem>();
    item->Constructor();
    return item;
}

void ShowGroupsMenuItem::Constructor() {
    fw::Guard("ShowGroupsMenuItem.Constructor", [&] { setText("Show Groups Window"); });
}

bool ShowGroupsMenuItem::Event_Action() {
    fw::Guard("ShowGroupsMenuItem.Action", [&] {
        if (WindowServices::ShowGroupEditor) WindowServices::ShowGroupEditor();
    });
    return true;
}

// ---- LaunchGroupMenuItem ----

std::shared_ptr<LaunchGroupMenuItem> LaunchGroupMenuItem::Create(const std::string& groupKey) {
    auto item = std::make_shared<LaunchGroupMenuItem>();
    item->Constructor(groupKey);
    return item;
}

void LaunchGroupMenuItem::Constructor(const std::string& groupKey) {
    fw::Guard("LaunchGroupMenuItem.Constructor", [&] {
        setText("Launch Group");
        myID = groupKey;
    });
}

bool LaunchGroupMenuItem::Event_Action() {
    fw::Guard("LaunchGroupMenuItem.Action", [&] {
        const auto menu = owner.lock();
        if (menu == nullptr) throw fw::NilObjectException("The group's menu is gone.");
        std::vector<fw::DictionaryRef> sessions;
        for (const auto& item : menu->myItems) {
            if (const auto session = std::dynamic_pointer_cast<SessionMenuItem>(item)) sessions.push_back(session->myDict);
        }
        TerminalAccess::LaunchQueue::Instance().Launch(
            TerminalAccess::SessionSteps(sessions, tabbed, tabbed ? GroupRecord(myID) : nullptr));
    });
    return true;
}
