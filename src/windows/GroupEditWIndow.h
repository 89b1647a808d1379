#pragma once
// The group editor, the window titled "Groups": one row per group in the grid
// Listbox1 (column 0 the "tabbed" check box, column 1 the label, edited in
// place, column 2 the group key, hidden), the bounds of a tabbed group's
// Terminal window in four text fields under the grid, and the buttons "+",
// "-", "Save" and "Cancel".
//
// The window edits a working copy of the group table, GroupsDictionary, a
// deep copy of Globals::groups taken when the grid opens. Nothing reaches the
// live table before Save, which puts a deep copy of the working copy in its
// place, reloads the sessions window's list, saves the tables and closes the
// window. Cancel, File > Close and the close box drop the working copy.
//
// Bounds fields: they show the bounds of the group whose row is selected.
// Whenever the selection moves (mouse or keyboard) the texts typed into them
// are first stored into the group they showed, then the fields are filled
// from the newly selected group; a press in the grid and Save store them into
// the selected group too.
//
// Memberships: a session's `Groups` names group keys. Save drops from every
// session the keys of groups that no longer exist, and a new group never
// takes a key that a session still names, so deleting a group never hands its
// members to a group made later.
//
// Other windows are reached through WindowServices.h: the confirmation of
// Delete (ConfirmAction), the positioning window ("Select", and hidden on
// Save) and the session editors' group menus (GroupsChanged).
//
// One shared instance: Instance() answers the open window or builds and opens
// a new one; closing the window ends that instance.
//
// Files: GroupEditWIndow.cpp (layout, opening, cell edits, menus),
// GroupEditWIndowBounds.cpp (the bounds fields and "Select"),
// GroupEditWIndowActions.cpp (the buttons).
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Dictionary.h"
#include "platform/widgets/GroupBox.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/PushButton.h"
#include "platform/widgets/TextField.h"
#include "platform/widgets/Window.h"

namespace ZarvoDataView {
class DataView;
}

class GroupEditWIndow : public fw::Window {
public:
    // Grid columns.
    static constexpr std::int64_t kTabbedColumn = 0;
    // The caption of every row's Tabbed check box.
    static constexpr const char* kTabbedCaption = "Tabbed";
    static constexpr std::int64_t kLabelColumn = 1;
    static constexpr std::int64_t kKeyColumn = 2;

    GroupEditWIndow();
    std::string ClassName() const override { return "GroupEditWIndow"; }

    // The open window; a new one, built and opened (and so shown), when there
    // is none.
    static std::shared_ptr<GroupEditWIndow> Instance();
    // The open window, or null (never builds one).
    static std::shared_ptr<GroupEditWIndow> Existing();
    // The shared window, built on first use, shown and brought to the front
    // with its rows and working copy as they are.
    static void ShowShared();

    // Places the controls, gives them their settings and binds the handlers.
    void Build();

    // The working copy of the group table (null before the grid opens).
    fw::DictionaryRef GroupsDictionary;

    // ---- controls ----
    std::shared_ptr<ZarvoDataView::DataView> Listbox1() const { return listbox1_; }
    std::shared_ptr<fw::PushButton> SaveButton() const { return saveButton_; }
    std::shared_ptr<fw::PushButton> CancelButton() const { return cancelButton_; }
    std::shared_ptr<fw::PushButton> AddButton() const { return addButton_; }
    std::shared_ptr<fw::PushButton> DeleteButton() const { return deleteButton_; }
    std::shared_ptr<fw::GroupBox> GroupBox1() const { return groupBox1_; }
    std::shared_ptr<fw::PushButton> PushButton1() const { return pushButton1_; }
    std::shared_ptr<fw::TextField> HPosition() const { return hPosition_; }
    std::shared_ptr<fw::Label> Label4() const { return label4_; }
    std::shared_ptr<fw::TextField> YPosition() const { return yPosition_; }
    std::shared_ptr<fw::Label> Label3() const { return label3_; }
    std::shared_ptr<fw::TextField> WPosition() const { return wPosition_; }
    std::shared_ptr<fw::Label> Label5() const { return label5_; }
    std::shared_ptr<fw::TextField> XPosition() const { return xPosition_; }
    std::shared_ptr<fw::Label> Label2() const { return label2_; }
    std::shared_ptr<fw::Label> Label1() const { return label1_; }

    // ---- the grid's handlers ----
    // Fills the rows from a new working copy (once per window).
    void Listbox1_Open();
    // Stores the row's label and check state into its group.
    void Listbox1_CellAction(std::int64_t row, std::int64_t column);
    // Enables New and Close, and Delete while a row is selected.
    void Listbox1_EnableMenuItems();
    // Stores the bounds fields into the group they showed, then fills them
    // from the selected group.
    void Listbox1_Change();
    // Stores the bounds fields into the selected group; always false (the
    // grid handles the press).
    bool Listbox1_MouseDown(std::int64_t x, std::int64_t y);

    // ---- the buttons' actions ----
    void SaveButton_Action();
    void CancelButton_Action();
    void AddButton_Action();
    void DeleteButton_Action();
    void PushButton1_Action();

    // Binds the window's menu handlers (File > New, File > Close, Edit >
    // Delete) by item name.
    void AddMenuHandlers();

    // The key a new group gets: the smallest non-negative integer that is
    // neither a key of `workingCopy` nor named in the `Groups` of a session of
    // `sessions` (null: no sessions).
    static std::string NewGroupKey(const fw::Dictionary& workingCopy, const fw::DictionaryRef& sessions);
    // The label a new group gets: "Untitled", else "Untitled1", "Untitled2",
    // ... the first that no row of the grid shows in its label column
    // (letter case ignored).
    std::string NewGroupLabel();
    // Removes from every session's `Groups` the keys that `groups` does not
    // hold (nothing when `groups` is null).
    static void DropUnknownMemberships(const fw::DictionaryRef& sessions, const fw::DictionaryRef& groups);

private:
    // The working-copy record of the row's group, or null when its key has
    // none.
    fw::DictionaryRef RecordOfRow(std::int64_t row);
    // Writes the four fields into the working copy's record under `key`
    // (nothing when it has none).
    void StoreFieldsInto(const std::string& key);
    // Store into the selected group (a press in the grid, Save).
    void StoreFields();
    // Enables the bounds box when the row's check box is checked or mixed.
    void EnableBoxFor(std::int64_t row);

    std::shared_ptr<ZarvoDataView::DataView> listbox1_;
    std::shared_ptr<fw::PushButton> saveButton_, cancelButton_, addButton_, deleteButton_, pushButton1_;
    std::shared_ptr<fw::GroupBox> groupBox1_;
    std::shared_ptr<fw::TextField> hPosition_, yPosition_, wPosition_, xPosition_;
    std::shared_ptr<fw::Label> label4_, label3_, label5_, label2_, label1_;

    // The key of the group whose bounds the fields show, while its row is
    // the selected one; none when no row is selected or that group was
    // deleted.
    std::optional<std::string> shownKey_;
};
