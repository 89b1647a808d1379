// The session editor's layout: the sheet, its five boxes and their controls,
// the protocol switch and the Terminal's settings sets.

#include "windows/SessionEditWindow.h"

#include <QPalette>
#include <QWidget>

#include <utility>

#include "platform/core/DisplayLabel.h"
#include "platform/core/Errors.h"
#include "platform/core/Text.h"
#include "platform/draw/SystemColors.h"
#include "sessions/TerminalAccess.h"
#include "undo/Morvane.h"
#include "windows/MenuBar1.h"
#include "windows/ShortcutListWindow.h"
#include "windows/WindowServices.h"

namespace {

// The rows of the protocol pop-up, in order.
constexpr const char* kProtocols[] = {"SSH", "Telnet", "SFTP", "FTP", "Custom Command", "File Drop"};
// Indexes into kProtocols, so the two must change together. Rows 0 to 3 (SSH to FTP) are tested as
// one range for the connection box; a new protocol with a server address has to stay inside that
// range.
constexpr std::int64_t kSSH = 0, kFTP = 3, kCustomCommand = 4, kFileDrop = 5;

// Where the boxes go, relative to the sheet.
constexpr std::int64_t kBoxLeft = 20;
// The Open handlers and HeightForProtocol both add up these distances, so a changed margin or gap
// moves the boxes and resizes the sheet together. The build-time origins below are plain numbers
// and have to be changed by hand.
constexpr std::int64_t kTopMargin = 15;
constexpr std::int64_t kBoxGap = 10;
constexpr std::int64_t kBottomMargin = 20;

// Box origins at build time (the Open handlers put them there again).
constexpr fw::Point kSessionAt{20, 15};
// 15 (top margin) + 226 (session box) + 10 (gap) = 251. The connection, command and file drop
// boxes all start here, one on top of the other, since at most one of them shows at a time.
constexpr fw::Point kLowerAt{20, 251};
// 251 + 162 (connection box) + 10 (gap) = 423: the forwarding box sits below the connection box,
// and SSH shows both.
constexpr fw::Point kForwardAt{20, 423};

// A text size of the layout for the application's own text size (the
// layout's sizes keep their proportion to the controls' text).
double Points(double layoutPoints) { return fw::SystemFonts::ForSystemSize(layoutPoints); }

// Turns a position inside a box into one on the sheet, the coordinates the controls are placed
// with. In(kSessionAt, 34, 125, 100, 20) gives left 54, top 140, and the size unchanged.
fw::Rect In(const fw::Point& box, std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height) {
    return {box.X + left, box.Y + top, width, height};
}

// Hands the control back so that a Build method can make it, place it and keep it in its member in
// one statement.
template <class T, class Where>
std::shared_ptr<T> PlaceIn(const std::shared_ptr<Where>& where, const char* name, const fw::Rect& bounds,
                         std::shared_ptr<T> control) {
    control->Place(where, name, bounds);
    return control;
}

// The boxes' captions are larger than the controls' text: a control in a box
// keeps the application's font (with its own text size, `points`, when not
// 0) instead of taking the box's, its font set once as it is placed.
template <class T>
std::shared_ptr<T> InBox(const std::shared_ptr<fw::GroupBox>& box, const char* name, const fw::Rect& bounds,
                         std::shared_ptr<T> control, double points = 0) {
    control->setKeepsApplicationFont(true);
    if (points > 0) control->setTextSize(points);
    return PlaceIn(box, name, bounds, std::move(control));
}

// A caption that ends next to its field: the right alignment keeps the gap to the control the same
// whatever the length of the text.
std::shared_ptr<fw::Label> RightLabel(const std::shared_ptr<fw::GroupBox>& box, const char* name, const char* text,
                                      const fw::Rect& bounds) {
    auto label = InBox(box, name, bounds, std::make_shared<fw::Label>(text));
    label->setAlignment(fw::TextAlignment::Right);
    return label;
}

std::shared_ptr<fw::Label> PlainLabel(const std::shared_ptr<fw::GroupBox>& box, const char* name, const char* text,
                                      const fw::Rect& bounds, double points = 0) {
    return InBox(box, name, bounds, std::make_shared<fw::Label>(text), points);
}

// `visible` is true for the session box alone. The other four are built hidden and wait for
// Protocol_Change to show the ones that belong to the chosen row.
std::shared_ptr<fw::GroupBox> Box(const std::shared_ptr<fw::Window>& sheet, const char* name, const char* caption,
                                  const fw::Rect& bounds, bool visible) {
    auto box = PlaceIn(sheet, name, bounds, std::make_shared<fw::GroupBox>(caption));
    box->setTextSize(Points(14));
    box->setVisible(visible);
    return box;
}

std::shared_ptr<fw::TextField> Field(const std::shared_ptr<fw::GroupBox>& box, const char* name,
                                     const fw::Rect& bounds, double points = 0) {
    return InBox(box, name, bounds, std::make_shared<fw::TextField>(), points);
}

// Ties `label` to the control it names: assistive technology names the
// control by the label, and the label's mnemonic (0: none) focuses it.
void Tie(const std::shared_ptr<fw::Label>& label, const std::shared_ptr<fw::Control>& control,
         char32_t mnemonic = 0) {
    label->setBuddy(control);
    label->setMnemonic(mnemonic);
}

// One source for all editors, empty until SetSettingsSetSource fills it. Empty means that the
// Terminal itself is asked.
SessionEditWindow::SettingsSetSource& SettingsSource() {
    static SessionEditWindow::SettingsSetSource source;
    return source;
}

}  // namespace

SessionEditWindow::SessionEditWindow() : fw::Window(fw::Window::Frame::Sheet, kWidth, kHeight) {}

// Returned by reference so that a caller can set another duration. The value is shared by all
// editors and read at each protocol change, so a new one counts from the next switch on.
int& SessionEditWindow::ResizeDurationMs() {
    static int duration = 200;
    return duration;
}

// The order matters: BindHandlers, SetTabOrder and TieLabels use the controls of all five boxes
// without a null check, so each box has to be built before them. Binding after building also means
// that filling the controls calls none of the editor's handlers.
void SessionEditWindow::Build() {
    setMenuBar(SessionListServices::MenuBar ? SessionListServices::MenuBar() : MenuBar1::Shared());
    setTitle("Untitled");
    setResizable(false);
    setFitsText(true);
    setHasCloseButton(false);
    setHasMinimizeButton(false);
    setHasMaximizeButton(false);

    auto self = Self();
    sessionGroup_ = Box(self, "SessionGroup", "Session", {kSessionAt.X, kSessionAt.Y, 332, 226}, true);
    BuildSessionBox();
    cancelButton_ = PlaceIn(self, "CancelButton", {100, 265, 80, 20}, std::make_shared<fw::PushButton>("Cancel"));
    cancelButton_->setCancel(true);
    saveButton_ = PlaceIn(self, "SaveButton", {192, 265, 80, 20}, std::make_shared<fw::PushButton>("Save"));
    saveButton_->setDefault(true);
    // Tied to the bottom edge instead of the top, Cancel and Save travel with the sheet's lower
    // edge when Protocol_Change gives it another height.
    for (const auto& button : {cancelButton_, saveButton_}) {
        button->setLockTop(false);
        button->setLockBottom(true);
    }
    BuildConnectionBox();
    BuildCommandBox();
    BuildForwardBox();
    BuildFileDropBox();
    BindHandlers();
    SetTabOrder();
    TieLabels();
}

void SessionEditWindow::TieLabels() {
    // The mnemonics leave F, E, W and H to the menu bar; the position
    // fields, labelled by one letter each, have none.
    Tie(staticText11_, sessionLabel_, U'S');
    Tie(staticText51_, groupsPopup_, U'G');
    Tie(staticText511_, terminalSettingsSet_, U'T');
    Tie(label1_, protocol_, U'p');
    Tie(label3_, xPosition_);
    Tie(label4_, yPosition_);
    Tie(label6_, wPosition_);
    Tie(label5_, hPosition_);
    // "X:" or "W:" alone does not say what the field is for, so each of the four also carries the
    // text of the "Window Position:" label as its description.
    for (const auto& field : {xPosition_, yPosition_, wPosition_, hPosition_})
        field->setAccessibleDescription(label2_->Text());
    Tie(staticText21_, login_, U'L');
    Tie(staticText31_, address_, U'A');
    Tie(staticText61_, port_, U'o');
    Tie(staticText611_, autoPassword_, U'r');
    // A screen reader names the check box by its label alone: the label says
    // what the box does too, and "Set" what it sets.
    staticText611_->setAccessibleName(staticText611_->Text() + " " + autoPassword_->Caption());
    pushButton3_->setAccessibleName("Set Password");
    Tie(customText_, customCommand_, U'C');
    // The same mnemonic as the custom command's label: the two boxes belong to different protocol
    // rows and never show together, so "C" has one visible target at most.
    Tie(customText1_, fileDropCommand_, U'C');
}

// The bounds are written relative to the box and shifted by kSessionAt. SessionGroup_Open later
// moves the box itself, so the origin here has to agree with the one it computes.
void SessionEditWindow::BuildSessionBox() {
    const auto& box = sessionGroup_;
    const fw::Point at = kSessionAt;
    label1_ = RightLabel(box, "Label1", "Session Type:", In(at, 34, 125, 100, 20));
    staticText51_ = RightLabel(box, "StaticText51", "Groups:", In(at, 34, 59, 100, 20));
    staticText511_ = RightLabel(box, "StaticText511", "Terminal Settings:", In(at, 7, 92, 127, 20));
    terminalSettingsSet_ = InBox(box, "TerminalSettingsSet", In(at, 146, 92, 172, 20), std::make_shared<fw::PopupMenu>());
    protocol_ = InBox(box, "Protocol", In(at, 146, 124, 172, 20), std::make_shared<fw::PopupMenu>());
    for (const char* row : kProtocols) protocol_->AddRow(row);
    // No protocol is chosen yet, which is also the state in which none of the lower boxes shows.
    // OnChange is bound later, so this does not reach Protocol_Change.
    protocol_->setListIndex(-1);
    staticText11_ = RightLabel(box, "StaticText11", "Shortcut name:", In(at, 28, 26, 105, 20));
    sessionLabel_ = Field(box, "SessionLabel", In(at, 145, 26, 175, 21));
    groupsPopup_ = InBox(box, "GroupsPopup", In(at, 146, 58, 172, 20), std::make_shared<fw::PopupMenu>());
    toFront_ = InBox(box, "ToFront", In(at, 144, 156, 174, 20), std::make_shared<fw::CheckBox>("Bring Terminal to Front"));
    pushButton4_ = InBox(box, "PushButton4", In(at, 264, 191, 54, 20), std::make_shared<fw::PushButton>("Select"));
    label2_ = RightLabel(box, "Label2", "Window Position:", In(at, 7, 191, 126, 20));
    label3_ = PlainLabel(box, "Label3", "X:", In(at, 146, 181, 14, 20));
    // The four position fields form a two by two grid, X and Y above W and H. They are only 28 by
    // 15, hence the smaller text.
    xPosition_ = Field(box, "XPosition", In(at, 162, 185, 28, 15), Points(10));
    label4_ = PlainLabel(box, "Label4", "Y:", In(at, 205, 181, 14, 20));
    yPosition_ = Field(box, "YPosition", In(at, 221, 185, 28, 15), Points(10));
    hPosition_ = Field(box, "HPosition", In(at, 221, 204, 28, 15), Points(10));
    label5_ = PlainLabel(box, "Label5", "H:", In(at, 205, 200, 14, 20));
    wPosition_ = Field(box, "WPosition", In(at, 162, 204, 28, 15), Points(10));
    label6_ = PlainLabel(box, "Label6", "W:", In(at, 146, 200, 14, 20));
}

// Serves the first four protocol rows. Its height of 162 also decides where the forwarding box
// goes and how tall the sheet gets, so a control added here may need the box and kForwardAt
// changed as well.
void SessionEditWindow::BuildConnectionBox() {
    connectionGroup_ = Box(Self(), "ConnectionGroup", "Connection", {kLowerAt.X, kLowerAt.Y, 332, 162}, false);
    const auto& box = connectionGroup_;
    const fw::Point at = kLowerAt;
    staticText7_ = PlainLabel(box, "StaticText7", "(blank for default)", In(at, 184, 100, 134, 20), Points(12));
    // A hint and not a caption: the palette's placeholder role sets it apart from the labels
    // beside it and follows the colour scheme, which a fixed grey would not.
    staticText7_->setTextRole(QPalette::PlaceholderText);
    staticText61_ = RightLabel(box, "StaticText61", "Port:", In(at, 14, 98, 105, 20));
    staticText31_ = RightLabel(box, "StaticText31", "Server Address:", In(at, 14, 66, 105, 20));
    staticText21_ = RightLabel(box, "StaticText21", "Login name:", In(at, 14, 33, 105, 20));
    port_ = Field(box, "Port", In(at, 128, 98, 50, 21));
    address_ = Field(box, "Address", In(at, 128, 66, 175, 21));
    login_ = Field(box, "Login", In(at, 128, 33, 175, 21));
    staticText611_ = RightLabel(box, "StaticText611", "Password:", In(at, 14, 131, 105, 20));
    autoPassword_ = InBox(box, "AutoPassword", In(at, 128, 131, 114, 20), std::make_shared<fw::CheckBox>("Use Keychain"));
    pushButton3_ = InBox(box, "PushButton3", In(at, 264, 131, 39, 20), std::make_shared<fw::PushButton>("Set"));
}

void SessionEditWindow::BuildCommandBox() {
    commandGroup_ = Box(Self(), "CommandGroup", "Custom Command", {kLowerAt.X, kLowerAt.Y, 328, 63}, false);
    customCommand_ = Field(commandGroup_, "CustomCommand", In(kLowerAt, 139, 29, 175, 21));
    customText_ = RightLabel(commandGroup_, "CustomText", "Command:", In(kLowerAt, 9, 29, 121, 15));
}

void SessionEditWindow::BuildForwardBox() {
    forwardGroup_ = Box(Self(), "ForwardGroup", "Port Forwarding", {kForwardAt.X, kForwardAt.Y, 332, 117}, false);
    // Made on its own rather than inside the InBox call, because the member needs its own list
    // type for the settings that follow. They are applied before the list is placed in its box.
    forwarding_ = std::make_shared<ForwardingListBox>();
    forwarding_->setAccessibleName("Port Forwarding");
    forwarding_->ApplyLayout();
    forwarding_->setHierarchical(false);
    forwarding_->setColumnsResizable(false);
    forwarding_->setAllowColumnReorder(false);
    forwarding_->setEnableDrag(false);
    forwarding_->setEnableDragReorder(false);
    forwarding_->setGridLinesHorizontal(0);
    forwarding_->setGridLinesVertical(0);
    forwarding_->setDrawsCellRect(true);
    forwarding_->setPaintEmptyRows(false);
    forwarding_->setUseFocusRing(false);
    // The returned pointer is dropped: it is the same list that forwarding_ already holds.
    InBox(forwardGroup_, "Forwarding", In(kForwardAt, 11, 24, 311, 69), forwarding_);
    pushButton1_ = InBox(forwardGroup_, "PushButton1", In(kForwardAt, 12, 95, 18, 18), std::make_shared<fw::PushButton>("+"), Points(11));
    pushButton2_ = InBox(forwardGroup_, "PushButton2", In(kForwardAt, 32, 95, 18, 18), std::make_shared<fw::PushButton>("-"), Points(11));
    // Their captions are signs: a screen reader says what they do.
    pushButton1_->setAccessibleName("Add Port Forwarding");
    pushButton2_->setAccessibleName("Remove Port Forwarding");
}

// Placed at the same origin as the connection and command boxes, but taller than the command box
// (84 against 63) to leave room for the line about [filepath].
void SessionEditWindow::BuildFileDropBox() {
    fileDropGroup_ = Box(Self(), "FileDropGroup", "File Drop Command", {kLowerAt.X, kLowerAt.Y, 328, 84}, false);
    fileDropCommand_ = Field(fileDropGroup_, "FileDropCommand", In(kLowerAt, 139, 29, 175, 21));
    customText1_ = RightLabel(fileDropGroup_, "CustomText1", "Command:", In(kLowerAt, 9, 29, 121, 15));
    label7_ = PlainLabel(fileDropGroup_, "Label7", "[filepath] will be replaced with the path of the dropped file",
                         In(kLowerAt, 24, 54, 290, 20), Points(9));
    label7_->setAlignment(fw::TextAlignment::Center);
}

// The result keeps the kEditingTitle prefix, which the name field's handler looks for before it
// replaces the title. Without it the title would stop following the field after the first key.
std::string SessionEditWindow::EditingTitle(std::string_view label) {
    return std::string(kEditingTitle) + fw::DisplayLabel(label);
}

// The handlers capture a bare `this`. The window owns the controls and they own the handlers, so a
// shared pointer captured here would close a cycle and the window would never be freed. In return,
// no handler may run once the window is gone. The OnOpen handlers have to be bound before the
// window opens.
void SessionEditWindow::BindHandlers() {
    sessionGroup_->OnOpen = [this](fw::Control&) { SessionGroup_Open(); };
    connectionGroup_->OnOpen = [this](fw::Control&) { ConnectionGroup_Open(); };
    commandGroup_->OnOpen = [this](fw::Control&) { CommandGroup_Open(); };
    forwardGroup_->OnOpen = [this](fw::Control&) { ForwardGroup_Open(); };
    fileDropGroup_->OnOpen = [this](fw::Control&) { FileDropGroup_Open(); };
    terminalSettingsSet_->OnOpen = [this](fw::Control&) { TerminalSettingsSet_Open(); };
    protocol_->OnChange = [this](fw::PopupMenu&) { Protocol_Change(); };
    // "Editing " and the session's name, as the user types it in the name
    // field (the title given with the record stays until then).
    sessionLabel_->OnTextChange = [this](fw::TextField& field) {
        // The focus test tells typing from a text set by code, such as a record being loaded. The
        // prefix test leaves a title of another form, such as "Untitled", as it is.
        if (field.HasFocus() && Title().starts_with(kEditingTitle)) setTitle(EditingTitle(field.Text()));
    };
    groupsPopup_->OnOpen = [this](fw::Control&) { GroupsPopup_Open(); };
    groupsPopup_->OnMouseDown = [this](fw::Control&, std::int64_t x, std::int64_t y) {
        return GroupsPopup_MouseDown(x, y);
    };
    groupsPopup_->OnKeyDown = [this](fw::Control&, const std::string& key) { return GroupsPopup_KeyDown(key); };
    pushButton4_->OnAction = [this](fw::PushButton&) { PushButton4_Action(); };
    cancelButton_->OnAction = [this](fw::PushButton&) { CancelButton_Action(); };
    saveButton_->OnAction = [this](fw::PushButton&) { SaveButton_Action(); };
    address_->OnKeyDown = [this](fw::Control&, const std::string& key) { return Address_KeyDown(key); };
    customCommand_->OnKeyDown = [this](fw::Control&, const std::string& key) { return CustomCommand_KeyDown(key); };
    fileDropCommand_->OnKeyDown = [this](fw::Control&, const std::string& key) {
        return FileDropCommand_KeyDown(key);
    };
    pushButton3_->OnAction = [this](fw::PushButton&) { PushButton3_Action(); };
    pushButton1_->OnAction = [this](fw::PushButton&) { PushButton1_Action(); };
    pushButton2_->OnAction = [this](fw::PushButton&) { PushButton2_Action(); };
    forwarding_->MouseDown = [this](std::int64_t x, std::int64_t y) { return Forwarding_MouseDown(x, y); };
    forwarding_->CellAction = [this](std::int64_t row, std::int64_t column) { Forwarding_CellAction(row, column); };
    AddMenuHandlers();
}

void SessionEditWindow::SetTabOrder() {
    const auto chain = [](std::initializer_list<std::shared_ptr<fw::Control>> controls) {
        QWidget* previous = nullptr;
        for (const auto& control : controls) {
            QWidget* widget = control->NativeWidget();
            // `previous` stays as it was, so the chain closes over the gap: for A, a control
            // without a widget, then C, the pair linked is A and C.
            if (widget == nullptr) continue;
            // Qt puts the second widget right after the first, so the pairs have to be linked from
            // the front of the list to its end.
            if (previous != nullptr) QWidget::setTabOrder(previous, widget);
            previous = widget;
        }
    };
    // As the window reads, top to bottom and left to right: the session box
    // (the position fields, then their Select button), the box of the
    // protocol's fields (only one shows), the forwarding box with its list,
    // then Cancel and Save. Hidden controls are passed over.
    chain({sessionLabel_, groupsPopup_, terminalSettingsSet_, protocol_, toFront_, xPosition_, yPosition_, wPosition_,
           hPosition_, pushButton4_, login_, address_, port_, autoPassword_, pushButton3_, customCommand_,
           fileDropCommand_, forwarding_, pushButton1_, pushButton2_, cancelButton_, saveButton_});
}

// ---- the boxes ----------------------------------------------------------------------

void SessionEditWindow::PlaceBox(fw::GroupBox& box, std::int64_t left, std::int64_t top) const {
    // The left edge grows in proportion to the sheet's width: 20 at kWidth, 30 at one and a half
    // times that. The multiplication comes first because left / kWidth in whole numbers would be
    // 0. The top is not scaled.
    box.setLeft(left * Width() / kWidth);
    box.setTop(top);
}

void SessionEditWindow::SessionGroup_Open() {
    fw::Guard("SessionEditWindow.SessionGroup.Open", [&] { PlaceBox(*sessionGroup_, kBoxLeft, kTopMargin); });
}

void SessionEditWindow::ConnectionGroup_Open() {
    fw::Guard("SessionEditWindow.ConnectionGroup.Open", [&] {
        // Measured from the session box's present height, so the box stays clear of it if that
        // height changes. With the built height of 226 this is 251, the same as kLowerAt.
        PlaceBox(*connectionGroup_, kBoxLeft, kTopMargin + sessionGroup_->Height() + kBoxGap);
    });
}

void SessionEditWindow::CommandGroup_Open() {
    fw::Guard("SessionEditWindow.CommandGroup.Open", [&] {
        PlaceBox(*commandGroup_, kBoxLeft, kTopMargin + sessionGroup_->Height() + kBoxGap);
    });
}

void SessionEditWindow::ForwardGroup_Open() {
    fw::Guard("SessionEditWindow.ForwardGroup.Open", [&] {
        // Counts the connection box's height even while that box is hidden, since the forwarding
        // box is shown only together with it. The built heights give 15 + 226 + 10 + 162 + 10 =
        // 423.
        PlaceBox(*forwardGroup_, kBoxLeft,
                 kTopMargin + sessionGroup_->Height() + kBoxGap + connectionGroup_->Height() + kBoxGap);
    });
}

void SessionEditWindow::FileDropGroup_Open() {
    fw::Guard("SessionEditWindow.FileDropGroup.Open", [&] {
        PlaceBox(*fileDropGroup_, kBoxLeft, kTopMargin + sessionGroup_->Height() + kBoxGap);
    });
}

// ---- the protocol switch --------------------------------------------------------------

std::int64_t SessionEditWindow::HeightForProtocol(std::int64_t row) const {
    // Adds up the boxes that Protocol_Change shows for the row; the conditions in both have to
    // match, or the sheet leaves a hole or cuts a box off. With the built heights and 20 for the
    // button: SSH 251 + 172 + 127 + 40 = 590, Telnet to FTP 463, Custom Command 364, File Drop
    // 385, and 291 with no row chosen.
    std::int64_t height = kTopMargin + sessionGroup_->Height() + kBoxGap;
    if (row >= kSSH && row <= kFTP) height += connectionGroup_->Height() + kBoxGap;
    if (row == kSSH) height += forwardGroup_->Height() + kBoxGap;
    if (row == kCustomCommand) height += commandGroup_->Height() + kBoxGap;
    if (row == kFileDrop) height += fileDropGroup_->Height() + kBoxGap;
    return height + saveButton_->Height() + kBottomMargin;
}

void SessionEditWindow::Protocol_Change() {
    fw::Guard("SessionEditWindow.Protocol.Change", [&] {
        // Until `inited` is set, choosing a row changes neither the size nor the boxes, so a row
        // set before then needs this handler run afterwards to take effect.
        if (!inited) return;
        const std::int64_t row = protocol_->ListIndex();
        // Kept in a member because the height set below is reached through an animation: until
        // that ends, this is the height the sheet is heading for.
        targetHeight_ = HeightForProtocol(row);
        setSizeAnimated(Width(), targetHeight_, ResizeDurationMs());
        // SSH shows two boxes, every other row one. A list index of -1 fails all four tests and
        // hides them all.
        forwardGroup_->setVisible(row == kSSH);
        connectionGroup_->setVisible(row >= kSSH && row <= kFTP);
        commandGroup_->setVisible(row == kCustomCommand);
        fileDropGroup_->setVisible(row == kFileDrop);
    });
}

void SessionEditWindow::PushButton4_Action() {
    fw::Guard("SessionEditWindow.PushButton4.Action", [&] {
        // The fields themselves are handed over, not their texts, in the order X, Y, W, H. Nothing
        // happens while the service is not set.
        if (WindowServices::SelectPosition) {
            WindowServices::SelectPosition(xPosition_, yPosition_, wPosition_, hPosition_);
        }
    });
}

// ---- the Terminal's settings sets -------------------------------------------------------

SessionEditWindow::SettingsSetSource SessionEditWindow::SetSettingsSetSource(SettingsSetSource source) {
    // The old source is returned so that a caller can put it back later. A moved-from
    // std::function has an unspecified state, so the shared one is assigned again at once. Passing
    // an empty source goes back to asking the Terminal.
    SettingsSetSource previous = std::move(SettingsSource());
    SettingsSource() = std::move(source);
    return previous;
}

namespace {

// The names the editor lists, or none after a notice saying why.
std::optional<std::vector<std::string>> ListedNames(TerminalAccess::SettingsSets sets) {
    // Tested first, so that a failure is reported with its own reason and not as a mismatch of the
    // two lists.
    if (sets.failure) {
        fw::ReportNotice("The Terminal's settings sets could not be read (" + *sets.failure +
                         "); the session editor lists none.");
        return std::nullopt;
    }
    // Names and ids belong together by position. With 3 names and 2 ids there is no telling which
    // name has lost its id, so the whole list is refused instead of a part of it being shown.
    if (sets.names.size() != sets.ids.size()) {
        fw::ReportNotice("The Terminal gave a settings-set name list that does not match its id list; the session "
                         "editor lists no settings sets.");
        return std::nullopt;
    }
    // The move is needed: a member of a parameter is not moved implicitly on return, so the names
    // would be copied.
    return std::move(sets.names);
}

}  // namespace

std::optional<std::vector<std::string>> SessionEditWindow::TerminalSettingsSetNames() {
    // The first pair of parentheses fetches the source, the second calls it. Its answer is used as
    // it is, without the checks and notices of ListedNames.
    if (SettingsSource()) return SettingsSource()();
    // A running Terminal's answer, else its preferences file: none is
    // started just to list them. Asked here rather than through the
    // launcher's query so that a Terminal that cannot be reached, or answers
    // oddly, leaves the editor usable.
    return ListedNames(TerminalAccess::SettingsSetsNow());
}

void SessionEditWindow::TerminalSettingsSet_Open() {
    fw::Guard("SessionEditWindow.TerminalSettingsSet.Open", [&] {
        // A source answers on the spot, so the list is filled before this handler returns. Without
        // one the question goes to the Terminal and the pop-up is filled when the answer comes.
        if (SettingsSource()) return ListSettingsSets(SettingsSource()());
        // The member holds the question while it is pending. The callback moves it into a local
        // first: the member is empty again at once, while the question itself lives until the
        // callback has finished.
        settingsSetsQuestion_ = TerminalAccess::AskSettingsSets([this](TerminalAccess::SettingsSets sets) {
            const std::shared_ptr<void> asked = std::move(settingsSetsQuestion_);  // dropped when this returns
            // The answer can arrive after the outer Guard has returned, so the callback needs a
            // Guard of its own.
            fw::Guard("SessionEditWindow.TerminalSettingsSet.Open",
                      [&] { ListSettingsSets(ListedNames(std::move(sets))); });
        });
    });
}

void SessionEditWindow::ListSettingsSets(const std::optional<std::vector<std::string>>& names) {
    // No list at all differs from an empty one: here the pop-up gets no rows and a remembered set
    // name stays remembered, while an empty list still gets the blank row.
    if (!names) return;
    // Row 0 is blank and stands for no settings set, so the name at index i of the list is at row
    // i + 1.
    terminalSettingsSet_->AddRow("");
    for (const std::string& name : *names) terminalSettingsSet_->AddRow(name);
    // Holds a settings-set name that still has to be chosen in the pop-up; without one the
    // selection is left alone.
    if (!unlistedSettingsSet_) return;
    const std::string wanted = std::move(*unlistedSettingsSet_);
    // Moving the string out leaves the optional engaged, so it has to be emptied explicitly.
    // Otherwise a later call would take the moved-from string for a wanted name.
    unlistedSettingsSet_.reset();
    // Read before the loop, because choosing a row may itself mark the window as changed.
    // DeleteUndos drops the window's undo steps, so it may only follow when there were no edits
    // before; with edits already made, their steps are kept.
    const bool changed = ContentsChanged();
    // The comparison ignores case and the loop runs to the end, so of two names that differ only
    // in case the later row stays chosen. When no row matches, the selection does not change.
    for (std::int64_t row = 0; row < terminalSettingsSet_->ListCount(); ++row) {
        if (fw::EqualsCI(terminalSettingsSet_->List(row), wanted)) terminalSettingsSet_->setListIndex(row);
    }
    // The session's own set, shown as loading shows it: not a change.
    if (!changed) Morvane::DeleteUndos(Self());
}
