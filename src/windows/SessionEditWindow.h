#pragma once
// The session editor: a sheet over the sessions window in which the user
// changes one session record.
//
// The sheet's controls are named after the record keys they edit
// (SessionLabel, Protocol, Address, ...; WindowRecord.h moves values between
// them and a record). EditSession loads a record object and keeps it; Save
// writes the controls back into that same object (emptied first), so the
// session table that holds it sees the change at once, reloads the sessions
// list and saves the tables (Globals::SavePrefs). Cancel, and the File menu's
// Close, close the sheet without writing the controls back. A toggle in the
// group menu of a record that has its own `Groups` changes the table at once
// and saves it too.
//
// Group memberships: `mgroups` is the record's own `Groups` dictionary when it
// has one (a toggle in the group menu changes the record at once), else a new
// dictionary that Save puts into the record.
//
// The protocol pop-up shows the boxes of the chosen protocol and animates the
// sheet's height to fit them (SSH 590, Telnet/SFTP/FTP 463, Custom Command
// 364, File Drop 385; 303 with no protocol).
//
// Files: SessionEditWindow.cpp (layout, boxes, protocol switch, settings
// sets), SessionEditWindowRecord.cpp (loading, Save, Cancel, menus, the
// shared instance), SessionEditWindowGroups.cpp (the group menu),
// SessionEditWindowForwarding.cpp (forwarding rows, the "Set" password
// button, Return keys).
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Dictionary.h"
#include "platform/core/Geometry.h"
#include "platform/widgets/CheckBox.h"
#include "platform/widgets/GroupBox.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Menu.h"
#include "platform/widgets/PopupMenu.h"
#include "platform/widgets/PushButton.h"
#include "platform/widgets/TextField.h"
#include "platform/widgets/Window.h"
#include "windows/ForwardingListBox.h"

class SessionEditWindow : public fw::Window {
public:
    static constexpr std::int64_t kWidth = 372;
    static constexpr std::int64_t kHeight = 303;
    // The editor's title: "Editing " and the session's name as a label
    // shows it (fw::DisplayLabel); while the editor is so titled, it follows
    // the name field as the user types.
    static constexpr std::string_view kEditingTitle = "Editing ";
    static std::string EditingTitle(std::string_view label);

    SessionEditWindow();
    std::string ClassName() const override { return "SessionEditWindow"; }

    // ---- the shared instance ----
    // The open editor; a new one, built and opened (not shown), when none is.
    static std::shared_ptr<SessionEditWindow> Instance();
    // The open editor, or null.
    static std::shared_ptr<SessionEditWindow> Existing();
    // Builds and opens (without showing) an editor of type W as the shared
    // instance.
    template <class W = SessionEditWindow>
    static std::shared_ptr<W> CreateNew() {
        auto window = std::make_shared<W>();
        window->Build();
        Register(window);
        window->setVisible(false);
        window->Open();
        return window;
    }
    // Titles the shared instance, shows it as a sheet of `parent` without
    // waiting (a window of its own without a parent) and loads `record`.
    static void Edit(const std::string& title, const std::shared_ptr<fw::Window>& parent, fw::DictionaryRef& record);
    // The group table changed: the open editor rebuilds its group menu.
    static void RebuildGroupMenus();

    // The Terminal's settings-set names, in the Terminal's order; nullopt
    // when the Terminal could not be asked (the user has been told).
    // Replaceable for tests (an empty function restores the Terminal query);
    // returns the previous source.
    using SettingsSetSource = std::function<std::optional<std::vector<std::string>>()>;
    static SettingsSetSource SetSettingsSetSource(SettingsSetSource source);
    static std::optional<std::vector<std::string>> TerminalSettingsSetNames();
    // Without a source set for tests, the editor asks the Terminal with the
    // event loop running and lists the sets once they are answered; until
    // then (and when they could not be read) the pop-up is empty and the
    // session keeps the set it had. Whether the editor still waits:
    bool SettingsSetsAsked() const noexcept { return settingsSetsQuestion_ != nullptr; }

    // How long the protocol switch animates the height; 0 resizes at once.
    static int& ResizeDurationMs();

    // Places the controls, gives them their settings and binds the handlers.
    void Build();

    // ---- state ----
    fw::DictionaryRef msession;
    fw::DictionaryRef mgroups;
    std::shared_ptr<fw::MenuItem> GroupMenu;
    bool inited = false;
    // The height the last protocol switch asked for (kHeight before any).
    std::int64_t TargetHeight() const noexcept { return targetHeight_; }

    // ---- loading and saving (SessionEditWindowRecord.cpp) ----
    // Loads `record` (a new empty record, stored into the variable, when it
    // holds none).
    void EditSession(fw::DictionaryRef& record);
    // Writes the controls into the record, unless the shown port field
    // holds no port (IsPortText): then the user is told which field and why,
    // the field takes the focus and nothing is written.
    void SaveButton_Action();
    void CancelButton_Action();
    bool _FileCloseWindow_Action();
    void AddMenuHandlers();
    void Event_EnableMenuItems() override;
    void Event_Open() override;
    // The rows to store under `Forwarding`: the list's rows, leaving out the
    // rows whose five cells are all empty.
    std::string ForwardingText();

    // ---- the group menu (SessionEditWindowGroups.cpp) ----
    void SetupGroupMenu();
    bool GroupsPopup_MouseDown(std::int64_t x, std::int64_t y);
    bool GroupsPopup_KeyDown(const std::string& key);
    void GroupsPopup_Open();
    // The text of the group menu's first item.
    static const std::string& EditGroupsText();

    // ---- layout and protocol boxes (SessionEditWindow.cpp) ----
    void SessionGroup_Open();
    void ConnectionGroup_Open();
    void CommandGroup_Open();
    void ForwardGroup_Open();
    void FileDropGroup_Open();
    void TerminalSettingsSet_Open();
    void Protocol_Change();
    void PushButton4_Action();
    // The sheet's height for a protocol row (-1 none): the boxes it shows
    // stacked under the Session box, then the buttons.
    std::int64_t HeightForProtocol(std::int64_t row) const;

    // ---- forwarding rows, password, Return keys (SessionEditWindowForwarding.cpp) ----
    void PushButton1_Action();
    void PushButton2_Action();
    bool Forwarding_MouseDown(std::int64_t x, std::int64_t y);
    void Forwarding_CellAction(std::int64_t row, std::int64_t column);
    void PushButton3_Action();
    bool Address_KeyDown(const std::string& key);
    bool CustomCommand_KeyDown(const std::string& key);
    bool FileDropCommand_KeyDown(const std::string& key);
    // A port field's text as a number: its leading numeric part truncated
    // toward zero (0 when it has none); -1 for an empty field.
    static std::int64_t PortNumber(std::string_view text);
    // The ports a session may name; an empty port field means the
    // protocol's default.
    static constexpr int kLowestPort = 1;
    static constexpr int kHighestPort = 65535;
    // Whether a port field's text (blanks around it removed) may be saved:
    // empty, or the decimal digits of a port from kLowestPort to kHighestPort.
    static bool IsPortText(std::string_view text);
    // A one-line field's text without control characters (kept out of the
    // address, login and port that reach command lines and the keyring).
    static std::string SingleLineText(std::string_view text);
    // The keyring protocol code of a protocol row text: "ssh ", "teln" or "".
    static std::string ProtocolCode(std::string_view protocol);

    // Shows `menu`'s items as a pop-up menu at the screen point `global` and
    // returns the chosen item (null when dismissed). Tests replace it.
    virtual std::shared_ptr<fw::MenuItem> PopUpMenu(const std::shared_ptr<fw::MenuItem>& menu, const fw::Point& global);

    // ---- controls ----
    std::shared_ptr<fw::GroupBox> SessionGroup() const { return sessionGroup_; }
    std::shared_ptr<fw::Label> Label1() const { return label1_; }
    std::shared_ptr<fw::Label> StaticText51() const { return staticText51_; }
    std::shared_ptr<fw::Label> StaticText511() const { return staticText511_; }
    std::shared_ptr<fw::PopupMenu> TerminalSettingsSet() const { return terminalSettingsSet_; }
    std::shared_ptr<fw::PopupMenu> Protocol() const { return protocol_; }
    std::shared_ptr<fw::Label> StaticText11() const { return staticText11_; }
    std::shared_ptr<fw::TextField> SessionLabel() const { return sessionLabel_; }
    std::shared_ptr<fw::PopupMenu> GroupsPopup() const { return groupsPopup_; }
    std::shared_ptr<fw::CheckBox> ToFront() const { return toFront_; }
    std::shared_ptr<fw::PushButton> PushButton4() const { return pushButton4_; }
    std::shared_ptr<fw::Label> Label2() const { return label2_; }
    std::shared_ptr<fw::Label> Label3() const { return label3_; }
    std::shared_ptr<fw::TextField> XPosition() const { return xPosition_; }
    std::shared_ptr<fw::Label> Label4() const { return label4_; }
    std::shared_ptr<fw::TextField> YPosition() const { return yPosition_; }
    std::shared_ptr<fw::TextField> HPosition() const { return hPosition_; }
    std::shared_ptr<fw::Label> Label5() const { return label5_; }
    std::shared_ptr<fw::TextField> WPosition() const { return wPosition_; }
    std::shared_ptr<fw::Label> Label6() const { return label6_; }
    std::shared_ptr<fw::PushButton> CancelButton() const { return cancelButton_; }
    std::shared_ptr<fw::PushButton> SaveButton() const { return saveButton_; }
    std::shared_ptr<fw::GroupBox> ConnectionGroup() const { return connectionGroup_; }
    std::shared_ptr<fw::Label> StaticText7() const { return staticText7_; }
    std::shared_ptr<fw::Label> StaticText61() const { return staticText61_; }
    std::shared_ptr<fw::Label> StaticText31() const { return staticText31_; }
    std::shared_ptr<fw::Label> StaticText21() const { return staticText21_; }
    std::shared_ptr<fw::TextField> Port() const { return port_; }
    std::shared_ptr<fw::TextField> Address() const { return address_; }
    std::shared_ptr<fw::TextField> Login() const { return login_; }
    std::shared_ptr<fw::Label> StaticText611() const { return staticText611_; }
    std::shared_ptr<fw::CheckBox> AutoPassword() const { return autoPassword_; }
    std::shared_ptr<fw::PushButton> PushButton3() const { return pushButton3_; }
    std::shared_ptr<fw::GroupBox> CommandGroup() const { return commandGroup_; }
    std::shared_ptr<fw::TextField> CustomCommand() const { return customCommand_; }
    std::shared_ptr<fw::Label> CustomText() const { return customText_; }
    std::shared_ptr<fw::GroupBox> ForwardGroup() const { return forwardGroup_; }
    std::shared_ptr<ForwardingListBox> Forwarding() const { return forwarding_; }
    std::shared_ptr<fw::PushButton> PushButton1() const { return pushButton1_; }
    std::shared_ptr<fw::PushButton> PushButton2() const { return pushButton2_; }
    std::shared_ptr<fw::GroupBox> FileDropGroup() const { return fileDropGroup_; }
    std::shared_ptr<fw::TextField> FileDropCommand() const { return fileDropCommand_; }
    std::shared_ptr<fw::Label> CustomText1() const { return customText1_; }
    std::shared_ptr<fw::Label> Label7() const { return label7_; }


private:
    static void Register(const std::shared_ptr<SessionEditWindow>& window);
    void BuildSessionBox();
    void BuildConnectionBox();
    void BuildCommandBox();
    void BuildForwardBox();
    void BuildFileDropBox();
    void BindHandlers();
    void SetTabOrder();
    // Ties each label to the control it names (Label::setBuddy).
    void TieLabels();
    // Moves a box (and the controls in it) to the content point (left, top),
    // the left margin widened in proportion when the sheet grew with its texts.
    void PlaceBox(fw::GroupBox& box, std::int64_t left, std::int64_t top) const;
    // Hides the sheet, then closes it.
    void HideAndClose();
    // IsPortText, or a message naming the field and the port field focused.
    bool PortAccepted(std::string_view text);

    // The Terminal's answer, once it is in: its names listed (none: the user
    // was told) and the loaded session's set chosen among them.
    void ListSettingsSets(const std::optional<std::vector<std::string>>& names);

    std::int64_t targetHeight_ = kHeight;
    // The question to the Terminal under way (given up with the editor).
    std::shared_ptr<void> settingsSetsQuestion_;
    // The loaded session's settings set while the pop-up lists none.
    std::optional<std::string> unlistedSettingsSet_;

    std::shared_ptr<fw::GroupBox> sessionGroup_, connectionGroup_, commandGroup_, forwardGroup_, fileDropGroup_;
    std::shared_ptr<fw::Label> label1_, staticText51_, staticText511_, staticText11_, label2_, label3_, label4_,
        label5_, label6_, staticText7_, staticText61_, staticText31_, staticText21_, staticText611_, customText_,
        customText1_, label7_;
    std::shared_ptr<fw::PopupMenu> terminalSettingsSet_, protocol_, groupsPopup_;
    std::shared_ptr<fw::TextField> sessionLabel_, xPosition_, yPosition_, hPosition_, wPosition_, port_, address_,
        login_, customCommand_, fileDropCommand_;
    std::shared_ptr<fw::CheckBox> toFront_, autoPassword_;
    std::shared_ptr<fw::PushButton> pushButton4_, cancelButton_, saveButton_, pushButton3_, pushButton1_,
        pushButton2_;
    std::shared_ptr<ForwardingListBox> forwarding_;
};
