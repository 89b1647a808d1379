/*
 * Exercises a cell editor that wraps a single-line field and a multi-line area and shows one of
 * them at a time. The fixture opens it in an active window beside a second field, so that focus
 * can move away; tests then set a value, feed keys or paste commands to the inner native widget,
 * and read back values, geometry or an event log. The type of the last value set decides how the
 * text is read back. The order of calls matters: setMultiline chooses which inner editor Editor,
 * setValue and Value work on, so the mode is set before the text.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "common/Testing.h"
#include "platform/core/Variant.h"
#include "platform/widgets/App.h"
#include "platform/widgets/Clipboard.h"
#include "platform/core/Dictionary.h"
#include "common/FrameworkTesting.h"
#include "platform/widgets/Menu.h"
#include "platform/widgets/Window.h"
#include "support/CellEdit.h"

namespace {

using testing_support::Key;
using Log = std::vector<std::string>;

class CellEditTest : public testing_support::FrameworkTest {
protected:
    void SetUp() override {
        window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 400, 300);
        // Gives Tab somewhere to go: the event test checks that an unhandled Tab ends up in this
        // field.
        other = fw::Add<fw::TextField>(window, "Other", {10, 250, 100, 22});
        edit = CellEdit::Create();
        edit->EmbedWithin(window, {20, 20, 200, 26});
        window->Open();
        QApplication::setActiveWindow(window->NativeWidget());  // focus events need an active window
    }
    // The clipboard outlives a test, so text left on it would reach the next test's paste.
    void TearDown() override {
        fw::Clipboard::Clear();
        FrameworkTest::TearDown();
    }

    // Records every event of the editor; mKeyDown takes the keys in `consume`
    // and HandlePaste answers `takePaste`.
    void Record(Log& log) {
        edit->mGotFocus = [&log](CellEdit&) { log.push_back("got focus"); };
        edit->mlostfocus = [&log](CellEdit&) { log.push_back("lost focus"); };
        edit->mTextChange = [&log](CellEdit&) { log.push_back("text change"); };
        edit->mKeyDown = [this, &log](CellEdit&, const std::string& key) {
            // Only the first character's code is logged, so "x" becomes "key 120" and a Tab "key
            // 9".
            log.push_back("key " + std::to_string(static_cast<int>(key[0])));
            // The member is read through `this` at the time of the key, so a test may change
            // `consume` after Record has installed the handlers.
            return key == consume;
        };
        edit->HandlePaste = [this, &log](CellEdit&) {
            log.push_back("paste");
            return takePaste;
        };
    }

    std::shared_ptr<fw::Window> window;
    std::shared_ptr<fw::TextField> other;
    std::shared_ptr<CellEdit> edit;
    // Compared with the whole key string. Left empty, it matches no typed character, so the owner
    // lets those keys through to the editor.
    std::string consume;
    bool takePaste = false;
};

// ------------------------------------------------------------------ layout

TEST_F(CellEditTest, BothEditorsSitThreePointsInFromEveryEdgeAndFollowTheEditorsSize) {
    EXPECT_EQ(edit->Multiline(), false);
    EXPECT_TRUE(edit->TextField1()->Visible());
    EXPECT_FALSE(edit->TextArea1()->Visible());
    // Editor returns the active editor through the base type that both share, so the expected side
    // is cast to it.
    EXPECT_EQ(edit->Editor(), std::static_pointer_cast<fw::TextEdit>(edit->TextField1()));
    // The 3-point margin counts on both sides: 200 - 2*3 = 194 wide and 26 - 2*3 = 20 high. The
    // hidden area gets the same bounds, so switching the mode needs no new placement.
    EXPECT_EQ(edit->TextField1()->Bounds(), fw::Rect(3, 3, 194, 20));
    EXPECT_EQ(edit->TextArea1()->Bounds(), fw::Rect(3, 3, 194, 20));
    // The arguments are left, top, width, height and whether to grow with the text. With growth
    // off the given height stands, leaving 120 - 6 = 114 by 40 - 6 = 34 for the inner editors.
    edit->Reposition(50, 60, 120, 40, false);
    EXPECT_EQ(edit->Left(), 50);
    EXPECT_EQ(edit->Top(), 60);
    EXPECT_EQ(edit->TextField1()->Bounds(), fw::Rect(3, 3, 114, 34));
    EXPECT_EQ(edit->TextArea1()->Bounds(), fw::Rect(3, 3, 114, 34));

    edit->setMultiline(true);
    EXPECT_TRUE(edit->TextArea1()->Visible());
    EXPECT_FALSE(edit->TextField1()->Visible());
    EXPECT_EQ(edit->Editor(), std::static_pointer_cast<fw::TextEdit>(edit->TextArea1()));
}

TEST_F(CellEditTest, TheTextStaysInTheEditorItWasSetIn) {
    edit->setValue("one");
    // Switching the mode carries no text over: "one" stays in the field while the area starts
    // empty, and Value follows the active editor. Code that changes the mode in mid-edit has to
    // set the value again.
    edit->setMultiline(true);
    EXPECT_EQ(edit->Editor()->Text(), "");
    EXPECT_EQ(edit->Value(), fw::Variant(""));
    edit->setValue("two");
    edit->setMultiline(false);
    EXPECT_EQ(edit->Editor()->Text(), "one");
    EXPECT_EQ(edit->TextArea1()->Text(), "two");
}

TEST_F(CellEditTest, PasswordHidesTheSingleLineEditorsCharactersOnly) {
    // setPassword only stores the wish. It reaches the field when Editor hands that field out,
    // which is why the Editor call in multi-line mode below leaves the field's flag off.
    edit->setPassword(true);
    edit->setMultiline(true);
    edit->Editor();
    EXPECT_FALSE(edit->TextField1()->Password()) << "applied only when the single-line editor is handed out";
    edit->setMultiline(false);
    edit->setValue("secret");
    // The native widget is asked directly because the echo mode is what the user sees; Value still
    // returns the plain text.
    auto* line = static_cast<QLineEdit*>(edit->TextField1()->NativeWidget());
    EXPECT_EQ(line->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit->Value(), fw::Variant("secret"));
    edit->setPassword(false);
    // Without this call the field would go on hiding its characters, since turning the password
    // off is applied just as late as turning it on.
    edit->Editor();
    EXPECT_EQ(line->echoMode(), QLineEdit::Normal);
}

TEST_F(CellEditTest, TextSizeSetsBothEditorsAndReadsTheActiveOneTruncated) {
    edit->setTextSize(14);
    EXPECT_EQ(edit->TextField1()->TextSize(), 14.0);
    EXPECT_EQ(edit->TextArea1()->TextSize(), 14.0);
    // This changes the active field alone. The whole-number reading drops the fraction, 12.5 to
    // 12, where rounding half up would give 13; the area still has the 14 set on both.
    edit->Editor()->setTextSize(12.5);
    EXPECT_EQ(edit->TextSize(), 12);
    edit->setMultiline(true);
    EXPECT_EQ(edit->TextSize(), 14);
}

TEST_F(CellEditTest, WinscaleIsOneWithoutAScaledParent) {
    EXPECT_EQ(edit->winscale(), 1.0);
    EXPECT_EQ(CellEdit::Create()->winscale(), 1.0);  // no parent at all
}

// ------------------------------------------------------------------ values

struct RoundTrip {
    // Becomes part of the test's name, so it has to be unique in its table and made of characters
    // that are valid in a test name.
    const char* name;
    fw::Variant value;
    fw::Variant expected;  // what reading back unedited gives
};

// The test framework prints parameters with this operator; without it a failing case would be
// shown as raw bytes.
std::ostream& operator<<(std::ostream& out, const RoundTrip& c) { return out << c.name; }

// The bool of the pair is the multi-line mode, so each value is tried in both inner editors.
class CellEditRoundTrip : public CellEditTest, public ::testing::WithParamInterface<std::tuple<RoundTrip, bool>> {};

TEST_P(CellEditRoundTrip, AnUneditedValueReadsBackWithItsType) {
    const auto& [c, multiline] = GetParam();
    edit->setMultiline(multiline);
    edit->setValue(c.value);
    const fw::Variant back = edit->Value();
    // The message gives the type beside the text, because 42 as an Integer and 42 as an Int64
    // print alike.
    EXPECT_TRUE(fw::Variant::StrictEquals(back, c.expected))
        << CellEdit::VarTypeString(back) << " " << back.ToString() << " for " << edit->Editor()->Text();
}

// Values that a detour through text or a double could damage. 9007199254740993 is 2^53 + 1, which
// a double would turn into ...992; the smallest Int64 has no positive counterpart, so parsing its
// digits first and negating afterwards would overflow; 0.1 + 0.2 needs 17 significant digits; the
// date has a quarter second. Three rows do not return what went in: an Int32 comes back as an
// Int64, nil as an empty string and an object as the text "Dictionary".
INSTANTIATE_TEST_SUITE_P(
    Types, CellEditRoundTrip,
    ::testing::Combine(
        ::testing::Values(
            RoundTrip{"Int32", fw::Variant(42), fw::Variant(std::int64_t{42})},
            RoundTrip{"Int64", fw::Variant(std::int64_t{9007199254740993}),
                      fw::Variant(std::int64_t{9007199254740993})},
            RoundTrip{"Int64Min", fw::Variant(INT64_MIN), fw::Variant(INT64_MIN)},
            RoundTrip{"Single", fw::Variant(0.1f), fw::Variant(0.1f)},
            RoundTrip{"Double", fw::Variant(0.1 + 0.2), fw::Variant(0.1 + 0.2)},
            RoundTrip{"Currency", fw::Variant(fw::Currency::FromRaw(-125001)),
                      fw::Variant(fw::Currency::FromRaw(-125001))},
            RoundTrip{"Date", fw::Variant(fw::Date(2019, 12, 25, 13, 5, 7.25)),
                      fw::Variant(fw::Date(2019, 12, 25, 13, 5, 7.25))},
            RoundTrip{"String", fw::Variant("Ab c"), fw::Variant("Ab c")},
            RoundTrip{"Boolean", fw::Variant(true), fw::Variant(true)},
            RoundTrip{"Color", fw::Variant(fw::Color::FromPacked(0x40FF8000)),
                      fw::Variant(fw::Color::FromPacked(0x40FF8000))},
            RoundTrip{"Nil", fw::Variant(), fw::Variant("")},
            RoundTrip{"Object", fw::Variant(std::make_shared<fw::Dictionary>()), fw::Variant("Dictionary")}),
        ::testing::Bool()),
    [](const auto& info) {
        // Joins the row's name with the mode, as in "Int32Multiline"; without the suffix the two
        // runs of a row would have the same name.
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Multiline" : "SingleLine");
    });

// A row in which the text no longer matches the value set, so that Value has to parse it.
struct Edited {
    const char* name;
    fw::Variant value;     // the value the edit opened with
    const char* typed;     // the text the user left
    fw::Variant expected;  // what Value reads
};

std::ostream& operator<<(std::ostream& out, const Edited& c) { return out << c.name; }

// Takes no mode, so these rows run in the single-line editor, the one a new editor starts with.
class CellEditEdited : public CellEditTest, public ::testing::WithParamInterface<Edited> {};

TEST_P(CellEditEdited, EditedTextReadsAsTheValuesType) {
    const Edited& c = GetParam();
    edit->setValue(c.value);
    // The text goes straight into the inner editor, as typing would. Passing "17" to setValue
    // instead would make the value a String and there would be nothing to convert.
    edit->Editor()->setText(c.typed);
    const fw::Variant back = edit->Value();
    EXPECT_TRUE(fw::Variant::StrictEquals(back, c.expected)) << CellEdit::VarTypeString(back) << " " << back.ToString();
}

// Numbers are read from the start of the text: "12abc" gives 12, "3.5 kg" gives 3.5, and text
// without a number gives zero. Integers drop the fraction towards zero, so "-7.9" is -7 and not
// -8. Currency keeps four decimals and rounds, so "3.14159" is stored as 31416, not 31415. For a
// Boolean, "TRUE" counts in capitals too, while "yes" is false. Text that is no color gives the
// color with packed value 0. A String, or a value never set, keeps "42" as text.
INSTANTIATE_TEST_SUITE_P(
    Texts, CellEditEdited,
    ::testing::Values(
        Edited{"Int32", fw::Variant(1), "17", fw::Variant(std::int64_t{17})},
        Edited{"IntegerWithTrailingText", fw::Variant(1), "12abc", fw::Variant(std::int64_t{12})},
        Edited{"IntegerNotANumber", fw::Variant(std::int64_t{5}), "abc", fw::Variant(std::int64_t{0})},
        Edited{"IntegerFromDecimal", fw::Variant(std::int64_t{5}), "-7.9", fw::Variant(std::int64_t{-7})},
        Edited{"Single", fw::Variant(1.0f), "2.5", fw::Variant(2.5f)},
        Edited{"SingleNotANumber", fw::Variant(1.0f), "x", fw::Variant(0.0f)},
        Edited{"Double", fw::Variant(1.0), "1e3", fw::Variant(1000.0)},
        Edited{"DoubleLeadingNumber", fw::Variant(1.0), "3.5 kg", fw::Variant(3.5)},
        Edited{"Currency", fw::Variant(fw::Currency::FromRaw(0)), "3.14159",
               fw::Variant(fw::Currency::FromRaw(31416))},
        Edited{"Date", fw::Variant(fw::Date(2000, 1, 1)), "2019-03-10", fw::Variant(fw::Date(2019, 3, 10))},
        Edited{"BooleanTrue", fw::Variant(false), "TRUE", fw::Variant(true)},
        Edited{"BooleanOtherText", fw::Variant(true), "yes", fw::Variant(false)},
        Edited{"Color", fw::Variant(fw::Color::FromPacked(0)), "&hFF0000",
               fw::Variant(fw::Color::FromPacked(0x00FF0000))},
        Edited{"ColorNotAColor", fw::Variant(fw::Color::FromPacked(0x00FF0000)), "abc",
               fw::Variant(fw::Color::FromPacked(0))},
        Edited{"String", fw::Variant("a"), "42", fw::Variant("42")},
        Edited{"NeverSet", fw::Variant(), "42", fw::Variant("42")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CellEditTest, TextThatIsNoDateComesBackAsTheText) {
    edit->setValue(fw::Date(2019, 3, 10));
    edit->Editor()->setText("next Tuesday");
    // Numbers that cannot be read become zero, but an unreadable date changes the type of the
    // result. A caller that set a date must check the type before using Value as one.
    const fw::Variant value = edit->Value();
    EXPECT_EQ(value.Type(), fw::VarType::String);
    EXPECT_EQ(value.AsString(), "next Tuesday");
}

TEST_F(CellEditTest, VarTypeStringNamesTheValuesType) {
    EXPECT_EQ(CellEdit::VarTypeString(fw::Variant(1)), "Integer");
    EXPECT_EQ(CellEdit::VarTypeString(fw::Variant(std::int64_t{1})), "Int64");
    EXPECT_EQ(CellEdit::VarTypeString(fw::Variant(1.0f)), "Single");
    EXPECT_EQ(CellEdit::VarTypeString(fw::Variant(fw::Currency())), "Currency");
    EXPECT_EQ(CellEdit::VarTypeString(fw::Variant("x")), "String");
    EXPECT_EQ(CellEdit::VarTypeString(fw::Variant(fw::Color())), "Color");
    // Nil and objects have no name here and give an empty string instead of failing.
    EXPECT_EQ(CellEdit::VarTypeString(fw::Variant()), "");
    EXPECT_EQ(CellEdit::VarTypeString(fw::Variant(std::make_shared<fw::Dictionary>())), "");
}

// ------------------------------------------------------------------ growth

TEST_F(CellEditTest, AGrowingMultiLineEditorTakesTheHeightOfItsText) {
    edit->setMultiline(true);
    auto area = edit->TextArea1();
    // The Qt widget is needed to compare the visible height with the height of the laid-out
    // document.
    auto* native = static_cast<QTextEdit*>(area->NativeWidget());

    edit->setValue("short");
    edit->Reposition(20, 20, 200, 40, true);
    EXPECT_EQ(edit->Height(), 40) << "never lower than the given height";
    // A growing area shows all its text, so both scroll bars are off while growth is on.
    EXPECT_FALSE(area->ScrollbarVertical());
    EXPECT_FALSE(area->ScrollbarHorizontal());

    // The carriage return is the line separator, so this makes eight lines, too many for a height
    // of 40.
    edit->setValue("1\r2\r3\r4\r5\r6\r7\r8");
    edit->Reposition(20, 20, 200, 40, true);
    // Kept in a variable because the exact height depends on the font; the checks below compare
    // against it and use no fixed number.
    const std::int64_t grown = edit->Height();
    EXPECT_GT(grown, 40);
    EXPECT_EQ(grown - area->Height(), 6) << "the text area keeps its 3-point margins";
    // The document's height may have a fraction while the viewport is a whole number of pixels,
    // hence the rounding down.
    EXPECT_GE(native->viewport()->height(), std::floor(native->document()->size().height()))
        << "the whole text shows";
    // The height has to come from the text and the given 40, not from the current height;
    // otherwise each placement could add to the last.
    edit->Reposition(20, 20, 200, 40, true);
    EXPECT_EQ(edit->Height(), grown) << "placing again at the same width keeps the height";

    // Turning growth off must undo both of its effects, the added height and the missing vertical
    // scroll bar.
    edit->Reposition(20, 20, 200, 40, false);
    EXPECT_EQ(edit->Height(), 40);
    EXPECT_TRUE(area->ScrollbarVertical());

    // The area still holds its eight lines here, yet the growth argument has no effect because the
    // active editor is the field.
    edit->setMultiline(false);
    edit->Reposition(20, 20, 200, 40, true);
    EXPECT_EQ(edit->Height(), 40) << "a single-line editor does not grow";
    EXPECT_TRUE(area->ScrollbarVertical());
}

// ------------------------------------------------------------------ events

TEST_F(CellEditTest, TheInnerEditorsEventsComeOutAsTheEditorsOwn) {
    Log log;
    Record(log);
    for (bool multiline : {false, true}) {
        SCOPED_TRACE(multiline ? "TextArea1" : "TextField1");
        // Cleared before the mode changes, so the exact comparison below also proves that
        // switching raises no event.
        log.clear();
        edit->setMultiline(multiline);
        // Fetched anew in each pass, since a pointer taken before the switch would still lead to
        // the other editor.
        auto editor = edit->Editor();
        QWidget* widget = editor->AsControl()->NativeWidget();
        editor->SetFocus();
        consume = "x";
        Key(widget, Qt::Key_X, Qt::NoModifier, "x");  // taken by the owner
        Key(widget, Qt::Key_Y, Qt::NoModifier, "y");  // typed
        Key(widget, Qt::Key_Tab, Qt::NoModifier, "\t");
        // Text set by code raises the change event like typing does, even though the editor has
        // already lost the focus.
        editor->setText("code");
        // The "x" logs its key but no text change, because the owner took it. The "y" logs its key
        // (121) before the change it causes, so the owner can still stop it. The Tab logs 9 and
        // then the loss of focus.
        EXPECT_EQ(log, (Log{"got focus", "key 120", "key 121", "text change", "key 9", "lost focus", "text change"}));
        EXPECT_EQ(editor->Text(), "code");
        EXPECT_TRUE(other->HasFocus()) << "an unhandled Tab moves the focus on";
    }
}

TEST_F(CellEditTest, TheContainerHandsItsFocusToTheActiveEditor) {
    Log log;
    Record(log);
    edit->setMultiline(true);
    edit->SetFocus();
    EXPECT_TRUE(edit->TextArea1()->HasFocus());
    // Passing the focus inward reports a single "got focus", not one for the container and another
    // for the area.
    EXPECT_EQ(log, (Log{"got focus"}));
}

TEST_F(CellEditTest, WithoutHandlersKeysAndPastesAreNotTaken) {
    auto editor = edit->Editor();
    editor->SetFocus();
    // With no mKeyDown set the key counts as not consumed and is typed as usual.
    Key(editor->AsControl()->NativeWidget(), Qt::Key_Q, Qt::NoModifier, "q");
    EXPECT_EQ(editor->Text(), "q");
    fw::Clipboard::setText("clip");
    // The result says the command was handled. With no HandlePaste set the editor pastes by itself
    // at the caret, behind the "q".
    EXPECT_TRUE(edit->TextField1()->_EditPaste_Action());
    EXPECT_EQ(editor->Text(), "qclip");
}

// ------------------------------------------------------------------ paste

struct PasteCase {
    const char* name;
    bool ownerTakes;
    const char* clipboard;  // nullptr: no text on the clipboard
    bool handled;           // the command counts as handled
    const char* text;       // the editor's text afterwards ("ab" with "a" selected before)
};

std::ostream& operator<<(std::ostream& out, const PasteCase& c) { return out << c.name; }

class CellEditPaste : public CellEditTest, public ::testing::WithParamInterface<std::tuple<PasteCase, bool>> {};

TEST_P(CellEditPaste, TheOwnerMayTakeTheEditMenusPasteOver) {
    const auto& [c, multiline] = GetParam();
    auto bar = fw::MenuBar::Create();
    auto editMenu = fw::MenuItem::Create("&Edit");
    bar->Append(editMenu);
    auto paste = fw::MenuItem::Create("&Paste");
    // The item carries no action of its own. Its name matches the _EditPaste_Action methods that
    // other tests call directly.
    paste->setName("EditPaste");
    editMenu->Append(paste);
    window->setMenuBar(bar);

    Log log;
    Record(log);
    takePaste = c.ownerTakes;
    if (c.clipboard != nullptr) {
        fw::Clipboard::setText(c.clipboard);
    } else {
        fw::Clipboard::Clear();
    }
    edit->setMultiline(multiline);
    auto editor = edit->Editor();
    editor->setText("ab");
    editor->SetFocus();
    editor->setSelStart(0);
    editor->setSelLength(1);
    // Setting the text and the focus has just logged events of its own; they must go, or "paste"
    // would not be the first entry.
    log.clear();
    // Handled does not mean that the text changed: when the owner takes the paste, the result is
    // true and the editor keeps "ab". Only an empty clipboard gives false, and even then the owner
    // is asked first.
    EXPECT_EQ(fw::App::DispatchMenuItem(paste), c.handled);
    EXPECT_EQ(log.front(), "paste") << "the owner is asked first";
    EXPECT_EQ(editor->Text(), c.text);
    // The keyboard's Paste keys do the same.
    editor->setText("ab");
    // The first paste may have replaced the "a", so text and selection are set up again for the
    // keyboard run.
    editor->setSelStart(0);
    editor->setSelLength(1);
    log.clear();
    Key(editor->AsControl()->NativeWidget(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(log.front(), "paste");
    EXPECT_EQ(editor->Text(), c.text);
}

TEST_F(CellEditTest, APasteThatWouldOverfillTheFieldIsRefusedWithANotice) {
    testing_support::RecordingErrorSink sink;
    // "ab" with "a" selected: the paste would leave one byte too many.
    fw::Clipboard::setText(std::string(kCellPasteMaxBytes, 'x'));
    // The limit applies to the result, not to the clipboard alone: the pasted text replaces the
    // "a" and leaves the "b", so 65,536 + 2 - 1 = 65,537 bytes, one over.
    for (const bool multiline : {false, true}) {
        SCOPED_TRACE(multiline);
        sink.notices.clear();
        edit->setMultiline(multiline);
        auto editor = edit->Editor();
        editor->SetFocus();
        const auto select = [&] {
            editor->setText("ab");
            editor->setSelStart(0);
            editor->setSelLength(1);
        };
        select();
        // A refused paste still returns true, unlike the case with no text on the clipboard.
        EXPECT_TRUE(multiline ? edit->TextArea1()->_EditPaste_Action() : edit->TextField1()->_EditPaste_Action());
        EXPECT_EQ(editor->Text(), "ab");
        select();
        Key(editor->AsControl()->NativeWidget(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(editor->Text(), "ab");
        // Two notices per mode, one for the command and one for the keys. This is an ASSERT
        // because the next line indexes the list.
        ASSERT_EQ(sink.notices.size(), 2u);
        EXPECT_EQ(sink.notices[0], "The clipboard text was not pasted: a cell would hold more than 65,536 bytes.");
    }
}

// Three rows in two modes make six tests. In "OwnerLeavesIt" the selected "a" gives way to the
// clipboard's text, so "ab" becomes "clipb".
INSTANTIATE_TEST_SUITE_P(
    Cases, CellEditPaste,
    ::testing::Combine(::testing::Values(PasteCase{"OwnerTakesIt", true, "clip", true, "ab"},
                                         PasteCase{"OwnerLeavesIt", false, "clip", true, "clipb"},
                                         PasteCase{"NoTextToPaste", false, nullptr, false, "ab"}),
                       ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Multiline" : "SingleLine");
    });

}  // namespace
