/*
 * Checks how the state of a window's controls is written to an XML document, read back and stored
 * in the preferences. Writing goes from the window through nested dictionaries keyed by control
 * name to text; restoring parses the text first and then sets the controls whose names match. The
 * fixture replaces the shared undo hooks with counters and a flag, so tests can see when polling
 * is paused or resumed and when history is dropped, and they must be reset after each test. The
 * last test leaves the hooks at their defaults and asks the undo component itself.
 */
#include <gtest/gtest.h>

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Folders.h"
#include "common/FrameworkTesting.h"
#include "common/Testing.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Errors.h"
#include "platform/core/PreferencesStore.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/Window.h"
#include "undo/Morvane.h"
#include "undo/MorvaneInternals.h"
#include "undo/RtfBridge.h"
#include "undo/WindowState.h"
#include "undo/WindowStateHooks.h"

namespace {

// The writer puts this line directly before the root element, with no line break, so the exact
// comparisons below join it to the expected text.
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The preferences window's built-in default settings document.
const std::string kDefaultSettings =
    std::string(kDeclaration) +
    "<plist><dict><key>ShowStatusMenu</key><dict><key>Value</key><integer>1</integer></dict>"
    "<key>UseCustomWindowColors</key><dict><key>Value</key><integer>0</integer></dict>"
    "<key>CustomBackgroundColor</key><dict><key>Color</key><string>&amp;h00000000</string></dict>"
    "<key>CustomTextColor</key><dict><key>Color</key><string>&amp;h00FFFFFF</string></dict>"
    "<key>StripeListBackground</key><dict><key>Value</key><integer>1</integer></dict></dict></plist>";

class WindowState : public testing_support::FrameworkTest {
protected:
    // The hooks are shared by the whole program, so they are reset before being replaced, which
    // clears whatever an earlier test set. running mirrors the polling state: the pause hook turns
    // it off and the resume hook turns it on.
    void SetUp() override {
        undo::ResetHooks();
        auto& hooks = undo::Hooks();
        hooks.InitUndo = [this] { ++inits; };
        hooks.PauseUndoChecking = [this] { running = false; };
        hooks.ResumeUndoChecking = [this] { running = true; };
        hooks.DiscardUndosOf = [this](const std::shared_ptr<fw::Window>&) { ++discards; };
    }
    // The hooks capture this fixture, so they must be gone before it is destroyed; a later call
    // would otherwise write into a dead object.
    void TearDown() override {
        undo::ResetHooks();
        FrameworkTest::TearDown();
    }

    std::shared_ptr<fw::Window> NewWindow() {
        auto window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 600, 500);
        return window;
    }

    // The counters only grow within a test, so expectations on them are totals since SetUp, not
    // counts for the last call.
    testing_support::RecordingErrorSink sink;
    int inits = 0;
    int discards = 0;
    bool running = true;
};

// A window with one control of every kind, in known states.
struct AllKinds {
    std::shared_ptr<fw::Window> window;
    std::shared_ptr<fw::TextField> name, secret;
    std::shared_ptr<fw::TextArea> notes;
    std::shared_ptr<fw::ComboBox> combo;
    std::shared_ptr<fw::PopupMenu> popup;
    std::shared_ptr<fw::CheckBox> check;
    std::shared_ptr<fw::RadioButton> r1, r2;
    std::shared_ptr<fw::Slider> level;
    std::shared_ptr<fw::ListBox> list;

    // The order in which controls are added is the order of the entries in the expected document,
    // so moving a line here breaks that comparison.
    explicit AllKinds(std::shared_ptr<fw::Window> w) : window(std::move(w)) {
        name = fw::Add<fw::TextField>(window, "Name", {10, 10, 200, 22});
        secret = fw::Add<fw::TextField>(window, "Secret", {10, 40, 200, 22});
        secret->setPassword(true);
        notes = fw::Add<fw::TextArea>(window, "Notes", {10, 70, 200, 60});
        // With styles off the area is saved as readable text; a styled one is saved as Base64 of
        // its RTF.
        notes->setStyled(false);
        combo = fw::Add<fw::ComboBox>(window, "Combo", {10, 140, 200, 22});
        combo->AddRows({"A", "B"});
        popup = fw::Add<fw::PopupMenu>(window, "Popup", {10, 170, 200, 22});
        popup->AddRows({"One", "Two"});
        check = fw::Add<fw::CheckBox>(window, "Check", {10, 200, 200, 22});
        r1 = fw::Add<fw::RadioButton>(window, "R1", {10, 230, 100, 22});
        r2 = fw::Add<fw::RadioButton>(window, "R2", {110, 230, 100, 22});
        level = fw::Add<fw::Slider>(window, "Level", {10, 260, 200, 22});
        list = fw::Add<fw::ListBox>(window, "List", {10, 290, 300, 100}, 2);
        // Only the second column gets a type, and in the expected document only the cell of that
        // column has a Checked entry.
        list->setColumnType(1, 2);
        fw::Add<fw::PushButton>(window, "OK", {400, 400, 80, 22}, "OK");
    }

    // Texts are set before selections, which need characters to cover. In the combo box the row is
    // chosen first and the text typed afterwards, so index and text disagree and both have to be
    // saved. R2 is left off on purpose, to show how an unselected radio button is treated.
    void Fill() {
        name->setText("a<b&c");
        name->setSelStart(1);
        name->setSelLength(2);
        secret->setText("hunter2");
        notes->setText("line1\rline2");
        notes->setSelStart(0);
        notes->setSelLength(5);
        combo->setListIndex(0);
        combo->setText("typed");
        popup->setListIndex(1);
        check->setState(2);
        r1->setValue(true);
        level->setValue(7);
        list->AddRowCells({"x", "on"});
        list->setRowTag(0, "t");
        list->setCellCheck(0, 1, true);
        list->setListIndex(0);
    }
};

TEST_F(WindowState, DocumentTextOfEveryControlKind) {
    AllKinds controls(NewWindow());
    controls.Fill();
    // "typed" is not one of the rows, yet row 0 must still be the chosen one, or the expected
    // Index entry below would not hold.
    ASSERT_EQ(controls.combo->ListIndex(), 0);
    // Secret, R2 and OK have no entry: password fields, radio buttons that are off and push
    // buttons are left out. The line break in Notes is written as a character reference, because
    // an XML parser turns a bare CR into LF and the text would come back changed.
    const std::string expected =
        std::string(kDeclaration) +
        "<plist><dict>"
        "<key>Name</key><dict><key>Value</key><string>a&lt;b&amp;c</string>"
        "<key>SelStart</key><integer>1</integer><key>SelLength</key><integer>2</integer></dict>"
        "<key>Notes</key><dict><key>Value</key><string>line1&#13;line2</string>"
        "<key>SelStart</key><integer>0</integer><key>SelLength</key><integer>5</integer></dict>"
        "<key>Combo</key><dict><key>Value</key><string>typed</string><key>Index</key><integer>0</integer></dict>"
        "<key>Popup</key><dict><key>Value</key><string>Two</string><key>Index</key><integer>1</integer></dict>"
        "<key>Check</key><dict><key>Value</key><integer>2</integer></dict>"
        "<key>R1</key><dict><key>Value</key><true/></dict>"
        "<key>Level</key><dict><key>Value</key><integer>7</integer></dict>"
        "<key>List</key><dict><key>Rows</key><array><dict><key>Tag</key><string>t</string>"
        "<key>Cells</key><array><dict><key>Text</key><string>x</string></dict>"
        "<dict><key>Text</key><string>on</string><key>Checked</key><true/></dict></array></dict></array>"
        "<key>ListIndex</key><integer>0</integer></dict>"
        "</dict></plist>";
    EXPECT_EQ(undo::XMLFromWindow(controls.window), expected);
    EXPECT_GE(inits, 1);

    // The simple dictionary: plain values by name; the password field is not read.
    const fw::DictionaryRef simple = undo::SimpleDictionary(controls.window);
    EXPECT_EQ(simple->Lookup("Name").AsString(), "a<b&c");
    EXPECT_EQ(simple->Lookup("Notes").AsString(), "line1\rline2");
    EXPECT_EQ(simple->Lookup("Combo").AsString(), "typed");
    EXPECT_EQ(simple->Lookup("Popup").AsString(), "Two");
    // The check box is read as an integer because its state can also be 2, which a Boolean could
    // not hold.
    EXPECT_EQ(simple->Lookup("Check").Type(), fw::VarType::Int64);
    EXPECT_EQ(simple->Lookup("Check").AsInt64(), 2);
    // A radio button that is off appears here as false, although the XML document omits it.
    EXPECT_EQ(simple->Lookup("R2").Type(), fw::VarType::Boolean);
    EXPECT_FALSE(simple->Lookup("R2").AsBoolean());
    EXPECT_EQ(simple->Lookup("Level").AsInt64(), 7);
    EXPECT_FALSE(simple->HasKey("Secret"));
    EXPECT_FALSE(simple->HasKey("List"));
    EXPECT_FALSE(simple->HasKey("OK"));

    // A control the undo component ignores is left out of the saved values only.
    undo::Hooks().IsIgnored = [&](const fw::Control& c) { return &c == controls.check.get(); };
    // The hook is asked while the document is written, so the entry disappears at once without any
    // change to the control. The simple dictionary does not follow it.
    EXPECT_EQ(undo::XMLFromWindow(controls.window).find("<key>Check</key>"), std::string::npos);
    EXPECT_TRUE(undo::SimpleDictionary(controls.window)->HasKey("Check"));

    // The document reads back into the same values, and restores into a twin window.
    undo::Hooks().IsIgnored = nullptr;
    // The twin has the same controls but is never filled, so what it shows after the restore comes
    // from the document alone. Its list starts without rows and gets row, tag and check mark back.
    AllKinds twin(NewWindow());
    twin.secret->setText("other");
    undo::XMLToWindow(twin.window, expected, false);
    // Writing the twin out again compares the whole state in one step, including order, types and
    // selections. The password field needs its own check, since it has no place in the document.
    EXPECT_EQ(undo::XMLFromWindow(twin.window), expected);
    EXPECT_EQ(twin.secret->Text(), "other");
    EXPECT_EQ(twin.list->RowTag(0).AsString(), "t");
    EXPECT_TRUE(twin.list->CellCheck(0, 1));
}

TEST_F(WindowState, StyledTextAreaIsSavedAsBase64RtfAndRestored) {
    auto window = NewWindow();
    auto styled = fw::Add<fw::TextArea>(window, "Styled", {10, 10, 300, 100});
    styled->setStyled(true);
    styled->setMultiLine(true);
    QTextCursor cursor(styled->Document());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(QColor(200, 0, 0));
    cursor.insertText(QString::fromUtf8("Привет 😀 "), QTextCharFormat());
    // 200 characters make the RTF long enough for its Base64 form to need more than one line; a
    // short text would leave the line breaking untested.
    cursor.insertText(QString(200, QChar('x')), bold);
    const std::string rtf = undo::TextDocumentToRtf(*styled->Document());

    const fw::DictionaryRef values = undo::XMLGetStateForSaving(styled);
    ASSERT_NE(values, nullptr);
    const std::string value = values->Value("Value").AsString();
    std::string joined;
    std::size_t start = 0;
    // Walks the value line by line. Without a further line break find returns npos, which min
    // turns into the end of the value. With ten characters and a break at 6 the pieces are 0 to 6
    // and 7 to 10, then start becomes 11 and the loop ends.
    while (start <= value.size()) {
        const std::size_t end = std::min(value.find('\n', start), value.size());
        EXPECT_LE(end - start, undo::kBase64LineLength);
        joined += value.substr(start, end - start);
        start = end + 1;
    }
    EXPECT_GT(value.size(), undo::kBase64LineLength);
    // Joined without the breaks, the lines must decode to exactly the RTF that the document itself
    // gives.
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(joined)).toStdString(), rtf);

    auto other = NewWindow();
    // The name differs from the saved one in letter case only, so the restore also shows that
    // names are matched without regard to case.
    auto copy = fw::Add<fw::TextArea>(other, "styled", {10, 10, 300, 100});
    copy->setStyled(true);
    copy->setMultiLine(true);
    copy->setText("old");
    undo::XMLToWindow(other, undo::XMLFromWindow(window), false);
    EXPECT_EQ(undo::TextDocumentToRtf(*copy->Document()), rtf);

    // "Value" that is not RTF (or not Base64) leaves the text; the selection still applies.
    const std::string notRtf = std::string(kDeclaration) +
                               "<plist><dict><key>Styled</key><dict><key>Value</key><string>bm90IHJ0Zg==</string>"
                               "<key>SelStart</key><integer>1</integer><key>SelLength</key><integer>2</integer>"
                               "</dict></dict></plist>";
    // The two parts of an entry are handled apart: the text stays as the earlier restore left it,
    // while SelStart and SelLength take effect.
    undo::XMLToWindow(other, notRtf, false);
    EXPECT_EQ(undo::TextDocumentToRtf(*copy->Document()), rtf);
    EXPECT_EQ(copy->SelStart(), 1);
    EXPECT_EQ(copy->SelLength(), 2);
}

TEST_F(WindowState, ReaderTakesEveryFormTheFormatAllows) {
    const fw::DictionaryRef defaults = undo::XMLDocToDict(kDefaultSettings);
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->Count(), 5);
    // Returns the inner dictionary of one setting; the settings sit one level down, under the name
    // of their control.
    const auto entry = [&](const char* key) { return defaults->Value(key).AsObject<fw::Dictionary>(); };
    EXPECT_EQ(entry("ShowStatusMenu")->Value("Value").Type(), fw::VarType::Int64);
    EXPECT_EQ(entry("UseCustomWindowColors")->Value("Value").AsInt64(), 0);
    EXPECT_EQ(entry("CustomBackgroundColor")->Value("Color").Type(), fw::VarType::String);
    // The document holds the ampersand as an entity, and the reader has to give back the plain
    // character.
    EXPECT_EQ(entry("CustomTextColor")->Value("Color").AsString(), "&h00FFFFFF");

    struct Case {
        const char* name;
        std::string xml;
        std::string expected;  // the read dictionary written again, without the declaration
    };
    const std::string d = kDeclaration;
    // Results are compared by writing the read dictionary out again, so a case fails if either
    // direction changes. In the array case the first item is an integer, so the string "7" that
    // follows is read as the integer 7. Keys are equal in any letter case: "A" replaces the value
    // stored under "a", and the first spelling stays. An empty array becomes nil, which is written
    // as a Value element, one that the reader leaves out together with its key.
    const std::vector<Case> cases = {
        {"a dict root without plist", "<dict><key>a</key><integer>1</integer></dict>",
         "<plist><dict><key>a</key><integer>1</integer></dict></plist>"},
        {"comment and document type first",
         "<?xml version=\"1.0\"?><!-- c --><!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"x\">\n"
         "<plist version=\"1.0\">\n<dict>\n\t<key>a</key>\n\t<string> two  spaces </string>\n</dict>\n</plist>\n",
         "<plist><dict><key>a</key><string> two  spaces </string></dict></plist>"},
        {"names in any letter case", "<PLIST><Dict><KEY>a</KEY><STRING>True</STRING></Dict></PLIST>",
         "<plist><dict><key>a</key><string>True</string></dict></plist>"},
        {"unknown value elements left out",
         "<plist><dict><key>r</key><real>1.5</real><key>v</key><Value/><key>b</key><true/></dict></plist>",
         "<plist><dict><key>b</key><true/></dict></plist>"},
        {"a key without text passes its pair over",
         "<plist><dict><key/><integer>1</integer><key>b</key><false/></dict></plist>",
         "<plist><dict><key>b</key><false/></dict></plist>"},
        {"the first item chooses the array's kind",
         "<plist><dict><key>a</key><array><integer>1</integer><string>7</string></array></dict></plist>",
         "<plist><dict><key>a</key><array><integer>1</integer><integer>7</integer></array></dict></plist>"},
        {"an empty array reads as nil", "<plist><dict><key>a</key><array/></dict></plist>",
         "<plist><dict><key>a</key><Value/></dict></plist>"},
        {"a later equal key replaces the earlier value",
         "<plist><dict><key>a</key><integer>1</integer><key>A</key><integer>2</integer></dict></plist>",
         "<plist><dict><key>a</key><integer>2</integer></dict></plist>"},
        {"a plist without a dict gives nothing", "<plist><array><integer>1</integer></array></plist>", ""},
        {"another root gives nothing", "<html><body/></html>", ""},
    };
    for (const Case& c : cases) {
        const fw::DictionaryRef read = undo::XMLDocToDict(c.xml);
        // An empty expectation stands for a null result, which is how a well-formed document
        // without a usable dictionary is reported; it is not an exception.
        if (c.expected.empty()) {
            EXPECT_EQ(read, nullptr) << c.name;
        } else {
            ASSERT_NE(read, nullptr) << c.name;
            EXPECT_EQ(undo::XMLDictToDoc(read), d + c.expected) << c.name;
        }
    }

    // Texts come back byte for byte: CR, control characters, bytes that are not UTF-8.
    std::string odd = "a\rb\x01";
    // The byte 0xFF never occurs in UTF-8 and XML 1.0 forbids the control character 1, so neither
    // can be written as it is. The string serves as key and as value, because both must survive.
    odd += '\xff';
    odd += "<&>\tc\n";
    auto dictionary = std::make_shared<fw::Dictionary>();
    dictionary->Set(odd, odd);
    const std::string written = undo::XMLDictToDoc(dictionary);
    const fw::DictionaryRef back = undo::XMLDocToDict(written);
    // The count is asserted first, since the next lines read entry 0.
    ASSERT_EQ(back->Count(), 1);
    EXPECT_EQ(back->Key(0).AsString(), odd);
    EXPECT_EQ(back->ValueAt(0).AsString(), odd);
    // ... and so does such a document through a property list.
    EXPECT_EQ(fw::ParsePropertyListDictionary(written)->Value(odd).AsString(), odd);
}

TEST_F(WindowState, MalformedDocumentsAreRefusedAndChangeNothing) {
    auto window = NewWindow();
    // The control bears the name used in head, so a restore that began before the whole document
    // was checked would show as state 1.
    auto check = fw::Add<fw::CheckBox>(window, "ShowStatusMenu", {10, 10, 200, 22});
    std::string nested = "<plist><dict>";
    // Opens one more dictionary than the limit on top of the outer one and closes them all again,
    // so the text is well formed and only its depth can be refused.
    for (int i = 0; i < undo::kMaxDocumentDepth + 1; ++i) nested += "<key>k</key><dict>";
    for (int i = 0; i < undo::kMaxDocumentDepth + 1; ++i) nested += "</dict>";
    nested += "</dict></plist>";
    std::string huge = "<plist><dict><key>a</key><string>";
    // Fills the text up to exactly the permitted size; the closing tags appended next take it
    // over. It is well formed too, so size alone is the reason for refusal.
    huge.resize(undo::kMaxDocumentSize, 'x');
    huge += "</string></dict></plist>";
    // A valid first pair with the dictionary still open. Cases built on it fail only later in the
    // document, after an entry that could have been applied.
    const std::string head = "<plist><dict><key>ShowStatusMenu</key><dict><key>Value</key><integer>1</integer></dict>";
    struct Case {
        const char* name;
        std::string xml;
        bool xmlError;
    };
    // xmlError separates two kinds of refusal: text that is not well-formed XML throws
    // XmlException, while well-formed XML with wrong content, or beyond a limit, throws
    // UnsupportedFormatException. Callers can rely on the difference.
    const std::vector<Case> cases = {
        {"not XML", "<plist><dict><key>a</key>", true},
        {"not XML at all", "{\"json\": true}", true},
        {"a key without a value", head + "<key>last</key></dict></plist>", false},
        {"a value where a key belongs", head + "<string>x</string><integer>1</integer></dict></plist>", false},
        {"text between entries", head + "stray<key>b</key><true/></dict></plist>", false},
        {"an integer that is not one", head + "<key>b</key><integer>12x</integer></dict></plist>", false},
        {"a double that is not one", head + "<key>b</key><double>1.2.3</double></dict></plist>", false},
        {"data that is not Base64", head + "<key>b</key><data>!!!</data></dict></plist>", false},
        {"a picture that is not an image", head + "<key>b</key><picturedata>AAAA</picturedata></dict></plist>", false},
        {"an element inside a string", head + "<key>b</key><string>a<b/></string></dict></plist>", false},
        {"nested too deep", nested, false},
        {"larger than the cap", huge, false},
    };
    for (const Case& c : cases) {
        // State and flag are set afresh for each case, so one failing case does not affect the
        // next.
        check->setState(0);
        running = true;
        if (c.xmlError) {
            EXPECT_THROW(undo::XMLToWindow(window, c.xml, true), fw::XmlException) << c.name;
        } else {
            EXPECT_THROW(undo::XMLToWindow(window, c.xml, true), fw::UnsupportedFormatException) << c.name;
        }
        EXPECT_EQ(check->State(), 0) << c.name;
        EXPECT_TRUE(running) << c.name << ": polling runs again after a refused document";
        // The call asks for the history to be dropped, but a refused document must not cost the
        // user the undo steps.
        EXPECT_EQ(discards, 0) << c.name;
    }
}

TEST_F(WindowState, RestoreByName) {
    auto window = NewWindow();
    auto status = fw::Add<fw::CheckBox>(window, "ShowStatusMenu", {10, 10, 200, 22});
    auto stripe = fw::Add<fw::CheckBox>(window, "StripeListBackground", {10, 40, 200, 22});
    // The defaults also name settings that have no control in this window; those entries are
    // passed over. With false as the last argument the history stays.
    undo::XMLToWindow(window, kDefaultSettings, false);
    EXPECT_EQ(status->State(), 1);
    EXPECT_EQ(stripe->State(), 1);
    EXPECT_TRUE(running);
    EXPECT_EQ(discards, 0);

    // Two controls share a name; only the one added first receives the value.
    auto first = fw::Add<fw::TextField>(window, "Twin", {10, 70, 100, 22});
    auto second = fw::Add<fw::TextField>(window, "Twin", {120, 70, 100, 22});
    auto popup = fw::Add<fw::PopupMenu>(window, "Popup", {10, 100, 100, 22});
    popup->AddRows({"a", "b"});
    // A valid choice is made beforehand, so that keeping it can be told apart from resetting it
    // when the document names a row that does not exist.
    popup->setListIndex(1);
    auto combo = fw::Add<fw::ComboBox>(window, "Combo", {10, 130, 100, 22});
    combo->AddRows({"a", "b"});
    combo->setListIndex(0);
    auto area = fw::Add<fw::TextArea>(window, "Area", {10, 160, 200, 50});
    area->setStyled(false);
    area->setText("old text");
    area->setSelStart(2);
    auto radio = fw::Add<fw::RadioButton>(window, "Radio", {10, 220, 100, 22});
    auto level = fw::Add<fw::Slider>(window, "Level", {10, 250, 100, 22});
    // Starts away from 0 because an entry without a Value is expected to set the slider to 0.
    level->setValue(30);
    auto secret = fw::Add<fw::TextField>(window, "Secret", {10, 280, 100, 22});
    secret->setPassword(true);
    secret->setText("kept");
    auto list = fw::Add<fw::ListBox>(window, "List", {10, 310, 200, 80});
    // The row has to vanish: Rows that is not an array empties the list, and the ListIndex that
    // follows then has no row to select.
    list->AddRow("gone");

    // Each entry tests one rule for odd input. The popup has rows 0 and 1, so Index 2 is out of
    // range and row 1 stays chosen. For the combo box -1 is a legal index meaning no row, after
    // which the free text is set. The password field ignores its entry, so a document cannot
    // overwrite it.
    const std::string doc =
        std::string(kDeclaration) +
        "<plist><dict>"
        "<key>NoSuchControl</key><dict><key>Value</key><integer>1</integer></dict>"
        "<key>showstatusmenu</key><dict/>"                    // check box without Value: unchecked
        "<key>StripeListBackground</key><integer>0</integer>"  // not a dictionary: passed over
        "<key>Twin</key><dict><key>Value</key><string>first only</string></dict>"
        "<key>Popup</key><dict><key>Index</key><integer>2</integer></dict>"  // past the end: kept
        "<key>Combo</key><dict><key>Index</key><integer>-1</integer><key>Value</key><string>free</string></dict>"
        "<key>Area</key><dict><key>Value</key><string>new text</string></dict>"  // no SelStart: text only
        "<key>Radio</key><dict><key>Value</key><false/></dict>"                // turned on whatever Value says
        "<key>Level</key><dict/>"
        "<key>Secret</key><dict><key>Value</key><string>injected</string></dict>"
        "<key>List</key><dict><key>Rows</key><string>not an array</string><key>ListIndex</key><integer>0</integer></dict>"
        "</dict></plist>";
    undo::XMLToWindow(window, doc, true);
    EXPECT_EQ(status->State(), 0);
    // The earlier restore had turned this check box on; a bare integer in place of a dictionary
    // leaves it so.
    EXPECT_EQ(stripe->State(), 1);
    EXPECT_EQ(first->Text(), "first only");
    EXPECT_EQ(second->Text(), "");
    EXPECT_EQ(popup->ListIndex(), 1);
    EXPECT_EQ(combo->ListIndex(), -1);
    EXPECT_EQ(combo->Text(), "free");
    EXPECT_EQ(area->Text(), "new text");
    EXPECT_TRUE(radio->Value());
    EXPECT_EQ(level->Value(), 0);
    EXPECT_EQ(secret->Text(), "kept");
    EXPECT_EQ(list->ListCount(), 0);
    EXPECT_TRUE(running);
    // The document was accepted, so the history is dropped once for the whole window, not once per
    // control.
    EXPECT_EQ(discards, 1);

    // No document: nothing changes, no history is dropped, polling runs afterwards.
    running = false;
    // The flag was turned off just before, so finding it on proves that the resume hook runs even
    // when there is nothing to restore.
    undo::XMLToWindow(window, std::nullopt, true);
    EXPECT_TRUE(running);
    EXPECT_EQ(discards, 1);
    // A document without a dictionary restores nothing but still drops the history.
    undo::XMLToWindow(window, "<other/>", true);
    // The total rises from 1 to 2: well-formed XML with another root counts as a document, unlike
    // an absent one.
    EXPECT_EQ(discards, 2);
}

TEST_F(WindowState, EmbeddedContainersAreFoundByTitle) {
    auto window = NewWindow();
    auto container = std::make_shared<fw::ContainerControl>(200, 100);
    // The title differs from the name given at embedding, so the key Inner in the expected text
    // shows that the title is used.
    container->setTitle("Inner");
    container->EmbedWithin(window, {10, 10, 200, 100}, "Host");
    auto inside = fw::Add<fw::CheckBox>(container, "Box", {5, 5, 100, 22});
    inside->setState(1);
    const std::string doc = undo::XMLFromWindow(window);
    EXPECT_EQ(doc, std::string(kDeclaration) +
                       "<plist><dict><key>Inner</key><dict><key>Box</key><dict><key>Value</key><integer>1</integer>"
                       "</dict></dict></dict></plist>");
    // The simple dictionary nests in the same way but holds the state directly, without an inner
    // Value entry.
    EXPECT_EQ(undo::SimpleDictionary(window)->Value("Inner").AsObject<fw::Dictionary>()->Value("Box").AsInt64(), 1);
    // Cleared first, as otherwise the check after the restore would pass without any restore.
    inside->setState(0);
    undo::XMLToWindow(window, doc, false);
    EXPECT_EQ(inside->State(), 1);
    EXPECT_EQ(undo::FindControlByName(window, "inner"), container);
}

TEST_F(WindowState, PreferencesStorageRoundTrip) {
    // Must come before the first access to the preferences, so that the test reads and writes its
    // own folder and finds nothing stored at first.
    testing_support::PrivateConfigHome config("undo");
    EXPECT_EQ(undo::GetPreferencesDoc(), std::nullopt);

    auto window = NewWindow();
    auto status = fw::Add<fw::CheckBox>(window, "ShowStatusMenu", {10, 10, 200, 22});
    auto stripe = fw::Add<fw::CheckBox>(window, "StripeListBackground", {10, 40, 200, 22});
    auto secret = fw::Add<fw::TextField>(window, "Password", {10, 70, 200, 22});
    secret->setPassword(true);
    // A password that can be recognised, so that the search of the stored file below can prove it
    // never got there.
    secret->setText("hunter2-secret");
    status->setState(1);
    stripe->setState(2);
    undo::setPreferencesDoc(undo::XMLFromWindow(window));
    EXPECT_EQ(config.PreferencesText().find("hunter2"), std::string::npos);
    // The name given to no call so far appears in the file: it is the default key, and reading
    // with it spelled out must find the same document.
    EXPECT_NE(config.PreferencesText().find("PreferenceWindowSettings"), std::string::npos);

    // Read back from the file by a fresh store: the same names and values.
    fw::PreferencesStore::ResetShared();
    const std::optional<std::string> stored = undo::GetPreferencesDoc("PreferenceWindowSettings");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(undo::PreferencesDoc(), stored);
    const fw::DictionaryRef read = undo::XMLDocToDict(*stored);
    ASSERT_NE(read, nullptr);
    // Two entries for three controls: the password field has none.
    EXPECT_EQ(read->Count(), 2);
    EXPECT_EQ(read->Value("ShowStatusMenu").AsObject<fw::Dictionary>()->Value("Value").AsInt64(), 1);
    EXPECT_EQ(read->Value("StripeListBackground").AsObject<fw::Dictionary>()->Value("Value").AsInt64(), 2);
    // Both boxes are cleared so that 1 and 2 can only come from the stored document. State 2 shows
    // that the third state survives the file as well.
    status->setState(0);
    stripe->setState(0);
    undo::XMLToWindow(window, stored, false);
    EXPECT_EQ(status->State(), 1);
    EXPECT_EQ(stripe->State(), 2);

    // A document that is not a property list is refused for the caller to see; the stored one stays.
    auto withDouble = std::make_shared<fw::Dictionary>();
    withDouble->Set("Ratio", 0.5);
    EXPECT_THROW(undo::SetPreferencesDoc(undo::XMLDictToDoc(withDouble)), fw::UnsupportedFormatException);
    EXPECT_THROW(undo::SetPreferencesDoc(std::string("<plist><dict>")), fw::XmlException);
    // An absent document is accepted without an exception and neither clears nor replaces the
    // stored one, so it cannot be used to delete the settings.
    undo::SetPreferencesDoc(std::nullopt);
    EXPECT_EQ(undo::GetPreferencesDoc(), stored);

    // Other keys are kept apart.
    undo::SetPreferencesDoc(kDefaultSettings, "OtherWindow");
    // The other key gives back the five default settings, while the default key still holds the
    // document saved from the window.
    EXPECT_EQ(undo::XMLDocToDict(*undo::GetPreferencesDoc("OtherWindow"))->Count(), 5);
    EXPECT_EQ(undo::GetPreferencesDoc(), stored);
}

}  // namespace

// Without replaced hooks the document asks the undo component itself: a
// control the component was told to ignore stays out of the saved values.
TEST(WindowStateWithUndo, TheComponentsIgnoredControlsStayOutOfTheDocument) {
    testing_support::RecordingErrorSink sink;
    // This test has no fixture, so hooks left by another test are reset here, and the cleanup at
    // the end has to stand in the body.
    undo::ResetHooks();
    auto window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 300, 200);
    auto kept = std::make_shared<fw::CheckBox>();
    kept->Place(window, "Kept", {10, 10, 100, 20});
    auto ignored = std::make_shared<fw::CheckBox>();
    ignored->Place(window, "Ignored", {10, 40, 100, 20});
    // The mark is kept by the undo component, not in the hooks; XMLFromWindow must reach it
    // through the default hook.
    Morvane::IgnoreUndos(ignored, true);
    const std::string document = undo::XMLFromWindow(window);
    EXPECT_NE(document.find("<key>Kept</key>"), std::string::npos);
    EXPECT_EQ(document.find("<key>Ignored</key>"), std::string::npos);
    // Taking the mark back brings the entry into the next document, so the decision is made anew
    // on each call and not remembered.
    Morvane::IgnoreUndos(ignored, false);
    EXPECT_NE(undo::XMLFromWindow(window).find("<key>Ignored</key>"), std::string::npos);
    window->Close();
    MorvaneInternals::ResetModule();
}
