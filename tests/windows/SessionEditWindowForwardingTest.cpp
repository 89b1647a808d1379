// The session editor's forwarding rows, its "Set" password button (against
// the real keyring) and the Return key in its address and command fields.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Dictionary.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Keyboard.h"
#include "sessions/Keychain.h"
#include "sessions/KeychainTesting.h"
#include "support/TextEdit.h"
#include "windows/SessionEditWindowTesting.h"

namespace {

using windows_testing::Record;
using windows_testing::ScriptedEditor;

// Opens editors on SSH records and finds points in the forwarding list, so that tests can hand
// real coordinates to the mouse handler.
class SessionEditWindowForwardingTest : public windows_testing::SessionEditorTest {
protected:
    // The text holds rows separated by "\r" and cells by tabs: "L\ta\t1\tb\t2" is one row of five
    // cells. With an empty text the record gets no Forwarding entry at all.
    std::shared_ptr<ScriptedEditor> OpenSSH(const std::string& forwarding = {}) {
        auto record = Record({{"Protocol", "SSH"}});
        if (!forwarding.empty()) record->Set(fw::Variant("Forwarding"), fw::Variant(forwarding));
        return Open(record);
    }
    // Reads all five columns whatever they hold, so empty cells show up as "" in the comparison.
    static std::vector<std::string> Row(ForwardingListBox& list, std::int64_t row) {
        std::vector<std::string> cells;
        for (std::int64_t column = 0; column < 5; ++column) cells.push_back(list.Cell(row, column));
        return cells;
    }
    // A point of the list (its own coordinates) on `row` and `column`; row
    // -1 finds a point above the rows (the heading), a row past the last one
    // a point below them.
    static std::optional<fw::Point> PointOn(ForwardingListBox& list, std::int64_t row, std::int64_t column) {
        // Searches by asking the list itself, which spares the tests any knowledge of row heights
        // and column widths. Stepping x by 3 shortens the search; a column narrower than that
        // could be missed.
        for (std::int64_t y = 0; y < list.Height(); ++y) {
            for (std::int64_t x = 0; x < list.Width(); x += 3) {
                const std::int64_t r = list.RowFromXY(x, y, true);
                // Below the rows any number from ListCount up is accepted. Otherwise the row must
                // match exactly, -1 for the heading included.
                if ((row >= list.ListCount() ? r >= list.ListCount() : r == row) &&
                    list.ColumnFromXY(x, y, true) == column) {
                    return fw::Point(x, y);
                }
            }
        }
        // Callers have to check for this: a list filled with rows, for one, has no point below
        // them.
        return std::nullopt;
    }
};

TEST_F(SessionEditWindowForwardingTest, PlusAddsLocalRowsAndEditsTheirFromAddress) {
    auto editor = OpenSSH();
    ForwardingListBox& list = *editor->Forwarding();
    editor->PushButton1()->Push();
    editor->PushButton1()->Push();
    ASSERT_EQ(list.ListCount(), 2);
    EXPECT_EQ(Row(list, 0), (std::vector<std::string>{"L", "", "", "", ""}));
    EXPECT_EQ(Row(list, 1), (std::vector<std::string>{"L", "", "", "", ""}));
    ASSERT_NE(list.ActiveCell(), nullptr);
    EXPECT_TRUE(list.ActiveCell()->AsControl()->Visible());
    // The second push left its own new row in edit, so the text lands in row 1, column 1, and row
    // 0 stays empty.
    list.ActiveCell()->setText("near");
    list.EditCell(-1, -1);  // ends the edit
    EXPECT_EQ(list.Cell(1, 1), "near");
    EXPECT_EQ(list.Cell(0, 1), "");
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(SessionEditWindowForwardingTest, MinusRemovesTheSelectedRowOnly) {
    auto editor = OpenSSH("L\ta\t1\tb\t2\rR\tc\t3\td\t4");
    ForwardingListBox& list = *editor->Forwarding();
    // With no row selected the button must remove nothing, so both rows are still there
    // afterwards.
    list.setListIndex(-1);
    editor->PushButton2()->Push();
    EXPECT_EQ(list.ListCount(), 2);
    list.setListIndex(0);
    editor->PushButton2()->Push();
    ASSERT_EQ(list.ListCount(), 1);
    EXPECT_EQ(Row(list, 0), (std::vector<std::string>{"R", "c", "3", "d", "4"}));
    // The selection is gone after the removal, so a further push would not take the row that moved
    // up.
    EXPECT_EQ(list.ListIndex(), -1);
}

TEST_F(SessionEditWindowForwardingTest, TheTypeCellChoosesLocalOrRemoteFromAMenu) {
    // The second row starts with a tab, which makes its type cell empty.
    auto editor = OpenSSH("R\ta\t1\tb\t2\r\tc\t3\td\t4");
    ForwardingListBox& list = *editor->Forwarding();
    const auto typeOf0 = PointOn(list, 0, 0);
    const auto typeOf1 = PointOn(list, 1, 0);
    ASSERT_TRUE(typeOf0 && typeOf1);
    // The answer has to be set before the mouse handler runs, because the handler shows the menu
    // and uses the choice before it returns.
    editor->Choose(0);  // Local
    EXPECT_FALSE(editor->Forwarding_MouseDown(typeOf0->X, typeOf0->Y));
    ASSERT_EQ(editor->menus.size(), 1u);
    EXPECT_EQ(editor->menus[0].texts, (std::vector<std::string>{"Local", "Remote"}));
    // The check marks show the type before the choice: the row was "R", so Remote is marked
    // although Local is then chosen.
    EXPECT_EQ(editor->menus[0].checked, (std::vector<bool>{false, true}));
    EXPECT_EQ(list.Cell(0, 0), "L");
    // An empty type: no check mark; dismissing leaves it empty.
    editor->Choose(-1);
    EXPECT_FALSE(editor->Forwarding_MouseDown(typeOf1->X, typeOf1->Y));
    ASSERT_EQ(editor->menus.size(), 2u);
    EXPECT_EQ(editor->menus[1].checked, (std::vector<bool>{false, false}));
    EXPECT_EQ(list.Cell(1, 0), "");
    editor->Choose(1);
    editor->Forwarding_MouseDown(typeOf1->X, typeOf1->Y);
    EXPECT_EQ(list.Cell(1, 0), "R");
    // Elsewhere no menu: another column, the heading, below the rows.
    const std::size_t shown = editor->menus.size();
    for (auto at : {PointOn(list, 0, 1), PointOn(list, -1, 0), PointOn(list, 2, 0)}) {
        // PointOn finds nothing where the list has no such place, and that position is then passed
        // over.
        if (!at) continue;
        EXPECT_FALSE(editor->Forwarding_MouseDown(at->X, at->Y));
    }
    EXPECT_EQ(editor->menus.size(), shown);
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(SessionEditWindowForwardingTest, EditedCellsLoseTabsAndLineEnds) {
    auto editor = OpenSSH("L\ta\t1\tb\t2");
    ForwardingListBox& list = *editor->Forwarding();
    for (std::int64_t column : {1, 4}) {
        list.EditCell(0, column);
        ASSERT_NE(list.ActiveCell(), nullptr);
        // Tab and "\r" separate cells and rows in the stored text, so one left in a cell would
        // split it on the next load. Here a tab, a "\r\n" and a last "\r" all drop out and leave
        // "xyz".
        list.ActiveCell()->setText("x\ty\r\nz\r");
        list.EditCell(-1, -1);
        EXPECT_EQ(list.Cell(0, column), "xyz") << column;
    }
    editor->SaveButton()->Push();
    fw::DictionaryRef record = editor->msession;
    EXPECT_EQ(Globals::ReadText(record, "Forwarding"), "L\txyz\t1\tb\txyz");
}

TEST_F(SessionEditWindowForwardingTest, ReturnIsSwallowedByTheAddressAndCommandFields) {
    auto editor = OpenSSH();
    // The three handlers share one signature, so pointers to them let the same checks run on each
    // field.
    for (const auto& handler : {&SessionEditWindow::Address_KeyDown, &SessionEditWindow::CustomCommand_KeyDown,
                                &SessionEditWindow::FileDropCommand_KeyDown}) {
        // True means the key is swallowed. Enter is a key code apart from Return and passes
        // through, as does an ordinary letter.
        EXPECT_TRUE(((*editor).*handler)(std::string(1, fw::KeyCode::Return)));
        EXPECT_FALSE(((*editor).*handler)(std::string(1, fw::KeyCode::Enter)));
        EXPECT_FALSE(((*editor).*handler)("a"));
    }
    // A Return typed into the address field neither changes it nor saves.
    editor->Address()->setText("host");
    editor->Address()->SetFocus();
    testing_support::Key(editor->Address()->NativeWidget(), Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(editor->Address()->Text(), "host");
    EXPECT_FALSE(editor->IsClosed());
}

TEST_F(SessionEditWindowForwardingTest, PortFieldsReadTheirLeadingNumber) {
    // Reading stops at the first character that does not fit, so "22.9" gives 22. An empty field
    // gives -1, text without a leading number 0, and a number too large for 64 bits the highest
    // value.
    const std::vector<std::pair<std::string, std::int64_t>> cases = {
        {"", -1}, {"2222", 2222}, {"2222x", 2222}, {"abc", 0}, {"22.9", 22}, {"-5", -5}, {"99999999999999999999", 9223372036854775807}};
    for (const auto& [text, port] : cases) EXPECT_EQ(SessionEditWindow::PortNumber(text), port) << text;
    // The codes are four characters long, so "ssh" is padded with a space. SFTP and FTP have none
    // and give an empty text.
    EXPECT_EQ(SessionEditWindow::ProtocolCode("SSH"), "ssh ");
    EXPECT_EQ(SessionEditWindow::ProtocolCode("Telnet"), "teln");
    EXPECT_EQ(SessionEditWindow::ProtocolCode("SFTP"), "");
    EXPECT_EQ(SessionEditWindow::ProtocolCode("FTP"), "");
}

// ---- "Set" against the real keyring -----------------------------------------------------------

class TestPrompt final : public Globals::PasswordPrompt {
public:
    // The factory makes a new prompt for each request, so the count lives outside, in an int that
    // must outlive the prompt.
    explicit TestPrompt(std::optional<std::string> answer, int* asked) : answer_(std::move(answer)), asked_(asked) {}
    std::optional<std::string> getpass() override {
        ++*asked_;
        return answer_;
    }

private:
    std::optional<std::string> answer_;
    int* asked_;
};

// Replaces the password prompt by a scripted one, while the passwords themselves go to the
// session's real keyring.
class SessionEditWindowPasswordTest : public SessionEditWindowForwardingTest {
protected:
    void SetUp() override {
        // Skips before anything is set up, which leaves `server` empty as the sign for TearDown.
        if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) GTEST_SKIP() << "no D-Bus session with a keyring";
        SessionEditWindowForwardingTest::SetUp();
        // The factory reads `answer` anew at each call, so a test can change it between pushes. It
        // captures the fixture, so the previous factory is kept and put back in TearDown.
        previous_ = Globals::SetPasswordPromptFactory(
            [this] { return std::make_unique<TestPrompt>(answer, &asked); });
        // Process id and test name make the server name differ between runs and tests, so entries
        // left in the keyring by one are not found by another.
        server = "marquell-editor-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".test";
    }
    void TearDown() override {
        // TearDown runs after a skipped SetUp too. There is then no factory to put back and no
        // base set-up to undo.
        if (server.empty()) return;
        Globals::SetPasswordPromptFactory(previous_);
        SessionEditWindowForwardingTest::TearDown();
    }

    std::optional<std::string> answer;
    int asked = 0;
    std::string server;

private:
    Globals::PasswordPromptFactory previous_;
};

TEST_F(SessionEditWindowPasswordTest, SetStoresThePasswordPerProtocolAndPort) {
    struct Case {
        const char* protocol;
        const char* port;
        const char* login;
        std::int64_t lookupPort;  // the port the launcher looks the password up with
    };
    const std::vector<Case> cases = {
        {"SSH", "2222", "ssh-user", 2222},  // SSH always uses 22, whatever the port
        {"Telnet", "", "telnet-user", -1},
        {"SFTP", "2222x", "sftp-user", 2222},
        {"FTP", "", "ftp-user", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol);
        // Each protocol gets a password of its own, so finding another protocol's entry would fail
        // the comparison.
        answer = std::string("pw-") + c.protocol;
        auto record = Record({{"Protocol", c.protocol}, {"Address", server}, {"Login", c.login}, {"Port", c.port}});
        auto editor = Open(record);
        editor->PushButton3()->Push();
        // The keyring has to be done with the store before the password is looked up.
        EXPECT_TRUE(testing_support::KeychainSettled());
        EXPECT_EQ(testing_support::StoredPassword(c.protocol, c.login, server, c.lookupPort), *answer);
        EXPECT_FALSE(editor->AutoPassword()->Value());
        editor->CancelButton()->Push();
        // Cancel leaves the record as it was: the box that "Set" turned off does not reach it.
        EXPECT_FALSE(record->HasKey(fw::Variant("AutoPassword")));
    }
    // Stored per port: the SFTP password is not given to another port.
    EXPECT_EQ(testing_support::StoredPassword("SFTP", "sftp-user", server, 22), "");
    EXPECT_EQ(asked, 4);
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_TRUE(sink.notices.empty());
}

TEST_F(SessionEditWindowPasswordTest, ACancelledOrEmptyAnswerStoresNothing) {
    // No value stands for a cancelled prompt, "" for one confirmed without text.
    for (std::optional<std::string> given : {std::optional<std::string>(), std::optional<std::string>("")}) {
        answer = given;
        auto editor = Open(Record({{"Protocol", "SSH"}, {"Address", server}, {"Login", "joe"}}));
        editor->PushButton3()->Push();
        EXPECT_TRUE(testing_support::KeychainSettled());
        EXPECT_EQ(testing_support::StoredPassword("SSH", "joe", server, -1), "");
        editor->CancelButton()->Push();
    }
    // Both pushes did ask, so nothing was stored because of the answers and not because the prompt
    // was never reached.
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_TRUE(sink.notices.empty());
}

}  // namespace
