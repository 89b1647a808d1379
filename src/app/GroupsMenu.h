#pragma once
// The groups menu of the status-bar item: "Show Sessions Window", "Show
// Groups Window", a separator, then "All Sessions" and one submenu per group
// listing the group's sessions by label. Choosing a session launches it in a
// window of its own; a group's "Launch Group" launches all its sessions, as
// tabs of one Terminal window when the group is tabbed.
//
// Group and session labels are shown as written.
//
// A menu is built from the tables and never changed afterwards: whoever
// shows it builds a new one when it needs the current tables. A group's
// submenu is built when it is first needed (shown, or its items read), so a
// menu costs the groups it lists and the submenus opened, not every session
// of every group. Its
// session items hold the session table's own records (an edited session
// launches with its new values), and a tabbed group launch reads the group
// record when it is chosen. The whole tree lives as long as its root is held.
//
// Main thread only.

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/core/Dictionary.h"
#include "platform/widgets/Menu.h"

// The menu of the status-bar item.
class GroupsMenu : public fw::MenuItem {
public:
    static std::shared_ptr<GroupsMenu> Create();
    std::string ClassName() const override { return "GroupsMenu"; }
    void Constructor();
    // The items in the order they were added.
    std::vector<std::shared_ptr<fw::MenuItem>> myItems;
};

// One group's submenu: "Launch Group" and a separator (not for "All
// Sessions"), then the group's sessions by label; empty when the group has
// no session.
class GroupMenu : public fw::MenuItem {
public:
    static std::shared_ptr<GroupMenu> Create(const std::string& groupKey);
    std::string ClassName() const override { return "GroupMenu"; }
    void Constructor(const std::string& groupKey);
    std::vector<std::shared_ptr<fw::MenuItem>> myItems;
};

// An item of the groups menu that opens a group's submenu. The submenu's
// items are shown as this item's children, built when first needed;
// `mymenu` keeps the GroupMenu that built them, with its list of items (null
// until then). `hasSessions`: whether the group has a session, so whether
// the item has a submenu at all.
class GroupMenuItem : public fw::MenuItem {
public:
    static std::shared_ptr<GroupMenuItem> Create(const std::string& title, const std::string& groupKey,
                                                 bool hasSessions);
    std::string ClassName() const override { return "GroupMenuItem"; }
    void Constructor(const std::string& title, const std::string& groupKey, bool hasSessions);
    // The submenu, built now when it was not yet.
    std::shared_ptr<GroupMenu> Submenu();
    std::shared_ptr<GroupMenu> mymenu;
};

// The keys of the groups of the group table that at least one session
// belongs to, case-folded (fw::Fold: a membership matches its group whatever
// the letter case), from one pass over the session table that stops once
// every group has been found (so, when each group has sessions, a pass over
// the first sessions of each).
std::unordered_set<std::string> GroupsWithSessions();

class SessionMenuItem : public fw::MenuItem {
public:
    static std::shared_ptr<SessionMenuItem> Create(const std::string& title, const fw::DictionaryRef& session);
    std::string ClassName() const override { return "SessionMenuItem"; }
    void Constructor(const std::string& title, const fw::DictionaryRef& session);
    // Launches the session in a window of its own.
    bool Event_Action() override;
    fw::DictionaryRef myDict;
};

class ShowSessionsMenuItem : public fw::MenuItem {
public:
    static std::shared_ptr<ShowSessionsMenuItem> Create();
    std::string ClassName() const override { return "ShowSessionsMenuItem"; }
    void Constructor();
    bool Event_Action() override;
};

class ShowGroupsMenuItem : public fw::MenuItem {
public:
    static std::shared_ptr<ShowGroupsMenuItem> Create();
    std::string ClassName() const override { return "ShowGroupsMenuItem"; }
    void Constructor();
    bool Event_Action() override;
};

class LaunchGroupMenuItem : public fw::MenuItem {
public:
    static std::shared_ptr<LaunchGroupMenuItem> Create(const std::string& groupKey);
    std::string ClassName() const override { return "LaunchGroupMenuItem"; }
    void Constructor(const std::string& groupKey);
    // Launches the session items of its submenu in their order.
    bool Event_Action() override;
    std::string myID;
    bool tabbed = false;
    // The submenu the item belongs to (set by the GroupMenu that made it).
    std::weak_ptr<GroupMenu> owner;
};
