/*
 * Checks how a window's controls become a record and how a record is put back into them.
 * Globals::asDict walks the window and stores the value of each visible control that has one under
 * the control's name; Globals::LoadFromDict finds the controls again by name, ignoring case. The
 * two are not mirror images: hidden controls are skipped when reading but set when loading. The
 * fixture builds a plain window by hand, so no session tables are needed. Failures are reported to
 * the sink instead of reaching the caller.
 */
#include <gtest/gtest.h>

#include <QWidget>  // platform/Control.h holds QPointer<QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/Testing.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/Window.h"
#include "windows/WindowRecord.h"

namespace {

// The entries of a record as texts with their kinds, for comparing.
std::map<std::string, std::string> Entries(const fw::DictionaryRef& record) {
    std::map<std::string, std::string> out;
    for (const auto& entry : *record) {
        // The prefix keeps a Boolean true apart from the text "True", which would otherwise
        // compare equal. Any other kind of value counts as text. The map sorts by name, so a test
        // of the order has to use Keys instead.
        const std::string kind = entry.value.Type() == fw::VarType::Boolean ? "bool:" : "text:";
        out[entry.key.ToString()] = kind + entry.value.ToString();
    }
    return out;
}

// Keeps the entries in the order written, which matters to the tests where a load is changed or
// stopped halfway.
fw::DictionaryRef Rec(std::initializer_list<std::pair<fw::Variant, fw::Variant>> entries) {
    return std::make_shared<fw::Dictionary>(entries);
}

// A window laid out like the session editor: boxes of fields, a protocol
// pop-up, a groups pop-up and controls that take no part.
class WindowRecord : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 500, 400);
        label = fw::Add<fw::TextField>(window, "SessionLabel", {10, 10, 200, 22});
        protocol = fw::Add<fw::PopupMenu>(window, "Protocol", {10, 40, 200, 22});
        protocol->AddRows({"SSH", "Telnet", "FTP", "SFTP", "Custom Command", "File Drop"});
        // Counts the change events of the pop-up, so that a test can tell a row chosen with its
        // event from one set silently.
        protocol->OnChange = [this](fw::PopupMenu&) { ++protocolChanges; };
        toFront = fw::Add<fw::CheckBox>(window, "ToFront", {10, 70, 200, 22}, "Bring to front");
        netBox = fw::Add<fw::GroupBox>(window, "NetBox", {10, 100, 400, 150}, "Connection");
        address = fw::Add<fw::TextField>(netBox, "Address", {20, 120, 200, 22});
        port = fw::Add<fw::TextField>(netBox, "Port", {20, 150, 200, 22});
        login = fw::Add<fw::TextField>(netBox, "Login", {20, 180, 200, 22});
        autoPassword = fw::Add<fw::CheckBox>(netBox, "AutoPassword", {20, 210, 200, 22}, "Auto password");
        custom = fw::Add<fw::TextField>(window, "CustomCommand", {10, 260, 300, 22});
        groups = fw::Add<fw::PopupMenu>(window, "GroupsPopup", {10, 290, 200, 22});
        groups->AddRows({"Servers", "Lab"});
        fw::Add<fw::Label>(window, "Label1", {10, 320, 100, 20}, "Address:");
        // Holds text from the start, so its absence from the records shows that a text area is
        // left out for its kind and not for being empty.
        fw::Add<fw::TextArea>(window, "Notes", {120, 320, 200, 40}, "some notes");
        fw::Add<fw::PushButton>(window, "SaveButton", {330, 320, 80, 22}, "Save");
    }
    void TearDown() override { window->Close(); }

    testing_support::RecordingErrorSink sink;
    std::shared_ptr<fw::Window> window;
    std::shared_ptr<fw::TextField> label, address, port, login, custom;
    std::shared_ptr<fw::PopupMenu> protocol, groups;
    std::shared_ptr<fw::CheckBox> toFront, autoPassword;
    std::shared_ptr<fw::GroupBox> netBox;
    int protocolChanges = 0;
};

TEST_F(WindowRecord, EmptyFieldsLeaveOnlyTheCheckBoxes) {
    toFront->setValue(true);
    // A selected row in GroupsPopup must still give no entry, while Protocol is missing because it
    // has no row selected. Check boxes always have a value, so an unchecked one gives False.
    groups->setListIndex(1);
    const auto record = Globals::asDict(window);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Entries(record), (std::map<std::string, std::string>{{"ToFront", "bool:True"}, {"AutoPassword", "bool:False"}}));
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(WindowRecord, ReadsEveryVisibleControlInWindowOrder) {
    label->setText("web");
    protocol->setListIndex(0);
    address->setText("server1");
    port->setText("2222");
    custom->setText("");  // empty: left out
    const auto record = Globals::asDict(window);
    ASSERT_NE(record, nullptr);
    const std::vector<fw::Variant> keys = record->Keys();
    std::vector<std::string> names;
    for (const auto& key : keys) names.push_back(key.ToString());
    // The fields inside the box come after ToFront, in the place where the box was added. Login
    // and CustomCommand are empty and leave no gap or blank entry.
    EXPECT_EQ(names, (std::vector<std::string>{"SessionLabel", "Protocol", "ToFront", "Address", "Port", "AutoPassword"}));
    EXPECT_EQ(Entries(record)["Protocol"], "text:SSH");
    EXPECT_EQ(Entries(record)["Port"], "text:2222");
}

TEST_F(WindowRecord, HiddenControlsAndUnselectedPopupsGiveNoEntry) {
    address->setText("server1");
    address->setVisible(false);
    login->setText("joe");
    // Only a control's own flag counts: Login is still read although the box around it is hidden.
    netBox->setVisible(false);  // the box's fields keep their own flags
    toFront->setVisible(false);
    auto entries = Entries(Globals::asDict(window));
    EXPECT_EQ(entries.count("Address"), 0u);
    EXPECT_EQ(entries.count("ToFront"), 0u);
    EXPECT_EQ(entries.count("Protocol"), 0u);
    EXPECT_EQ(entries["Login"], "text:joe");
}

TEST_F(WindowRecord, LaterControlOfTheSameNameStands) {
    address->setText("first");
    // The name differs only in case, so both fields share one entry. It keeps the spelling of the
    // first, "Address", and takes the value of the second.
    auto second = fw::Add<fw::TextField>(window, "address", {10, 370, 100, 22});
    second->setText("second");
    const auto record = Globals::asDict(window);
    EXPECT_EQ(Entries(record)["Address"], "text:second");
    second->setText("");
    // An emptied later field removes the entry altogether; the text "first" of the earlier field
    // does not come back.
    EXPECT_EQ(Entries(Globals::asDict(window)).count("Address"), 0u);
}

TEST_F(WindowRecord, ComboBoxGivesItsSelectedRowNotItsEditedText) {
    auto combo = fw::Add<fw::ComboBox>(window, "TerminalSettingsSet", {220, 10, 150, 22});
    combo->AddRows({"Basic", "Pro"});
    combo->setListIndex(1);
    combo->setText("typed");
    EXPECT_EQ(Entries(Globals::asDict(window))["TerminalSettingsSet"], "text:Pro");
}

TEST_F(WindowRecord, LoadSetsControlsByNameIgnoringCase) {
    // Covers the conversions: the number 2222 becomes text and the text "True" checks a box.
    // Forwarding and Groups match no control name and are passed over without a report;
    // GroupsPopup is not taken for Groups.
    Globals::LoadFromDict(window, Rec({{"sessionlabel", "web"}, {"Port", 2222}, {"AutoPassword", "True"},
                                       {"ToFront", true}, {"Forwarding", "L\ta\t1\tb\t2"}, {"Groups", "x"}}));
    EXPECT_EQ(label->Text(), "web");
    EXPECT_EQ(port->Text(), "2222");
    EXPECT_TRUE(autoPassword->Value());
    EXPECT_TRUE(toFront->Value());
    EXPECT_EQ(groups->ListIndex(), -1);
    // The text "False" must clear the box, so a text is read for its meaning and not merely for
    // being there.
    Globals::LoadFromDict(window, Rec({{"AutoPassword", "False"}, {"ToFront", false}}));
    EXPECT_FALSE(autoPassword->Value());
    EXPECT_FALSE(toFront->Value());
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(WindowRecord, LoadSelectsThePopupRowAndRaisesChange) {
    protocol->setListIndex(0);
    // Reset after the starting row is set, so the count below covers the load alone.
    protocolChanges = 0;
    Globals::LoadFromDict(window, Rec({{"Protocol", "FTP"}}));
    EXPECT_EQ(protocol->ListIndex(), 2);
    EXPECT_EQ(protocolChanges, 1);
    Globals::LoadFromDict(window, Rec({{"Protocol", "Rlogin"}}));
    EXPECT_EQ(protocol->ListIndex(), 2) << "no row matches: the selection stays";
    // Row texts are matched without regard to case, and as a whole: "sftp" finds SFTP in row 3 and
    // not FTP in row 2.
    Globals::LoadFromDict(window, Rec({{"Protocol", "sftp"}}));
    EXPECT_EQ(protocol->ListIndex(), 3);
}

TEST_F(WindowRecord, LoadSetsHiddenControlsToo) {
    netBox->setVisible(false);
    address->setVisible(false);
    Globals::LoadFromDict(window, Rec({{"Address", "server1"}}));
    EXPECT_EQ(address->Text(), "server1");
}

TEST_F(WindowRecord, RoundTripKeepsEveryVisibleControl) {
    label->setText("web");
    protocol->setListIndex(4);
    address->setText("server1");
    toFront->setValue(true);
    protocol->AddRow("SSH");  // a second row with the text of row 0
    const auto record = Globals::asDict(window);
    label->setText("changed");
    // Every control is moved away from its recorded value first, so the checks can only pass if
    // the load has set it again.
    protocol->setListIndex(1);
    address->setText("");
    toFront->setValue(false);
    Globals::LoadFromDict(window, record);
    EXPECT_EQ(label->Text(), "web");
    EXPECT_EQ(protocol->ListIndex(), 4);
    EXPECT_EQ(address->Text(), "server1");
    EXPECT_TRUE(toFront->Value());

    protocol->setListIndex(0);
    Globals::LoadFromDict(window, Globals::asDict(window));
    // The record holds the row's text and not its index. "SSH" stands in row 0 and, after the six
    // original rows, in row 6, so saving row 0 comes back as row 6.
    EXPECT_EQ(protocol->ListIndex(), 6) << "of two rows with the same text the last ends selected";
}

TEST_F(WindowRecord, ChangeHandlerMayEditTheRecordWhileLoading) {
    const auto record = Rec({{"Protocol", "Telnet"}, {"Login", "joe"}, {"Address", "server1"}});
    // Empties the record in the middle of the load, as soon as its first entry has changed the
    // pop-up. Login and Address must still arrive, so the load cannot depend on the record staying
    // as it was.
    protocol->OnChange = [&](fw::PopupMenu&) { record->RemoveAll(); };
    Globals::LoadFromDict(window, record);
    EXPECT_EQ(protocol->ListIndex(), 1);
    EXPECT_EQ(login->Text(), "joe");
    EXPECT_EQ(address->Text(), "server1");
}

TEST_F(WindowRecord, FailuresAreReportedWithTheirLocation) {
    // A null window gives a null record and one report. The two calls below add a report each, for
    // a null window and for a null record.
    EXPECT_EQ(Globals::asDict(nullptr), nullptr);
    Globals::LoadFromDict(nullptr, Rec({}));
    Globals::LoadFromDict(window, nullptr);
    // A value that is no Boolean stops the load where it is.
    Globals::LoadFromDict(window, Rec({{"Address", "server1"}, {"AutoPassword", std::make_shared<fw::Dictionary>()},
                                       {"Login", "joe"}}));
    EXPECT_EQ(address->Text(), "server1");
    // Login comes before AutoPassword in the window but after it in the record. That it stays
    // empty shows that the load follows the order of the record; what was set before the failure,
    // here Address, is kept.
    EXPECT_EQ(login->Text(), "");
    // A fatal check, because the lines below index the reports and would read past the end if one
    // were missing.
    ASSERT_EQ(sink.reports.size(), 4u);
    EXPECT_EQ(sink.reports[0].location, "Globals.asDict");
    EXPECT_EQ(sink.reports[0].className, "NilObjectException");
    EXPECT_EQ(sink.reports[1].location, "Globals.LoadFromDict");
    EXPECT_EQ(sink.reports[2].location, "Globals.LoadFromDict");
    EXPECT_EQ(sink.reports[3].location, "Globals.LoadFromDict");
    EXPECT_EQ(sink.reports[3].className, "TypeMismatchException");
}

}  // namespace
