/*
 * Checks how a styled text change is recorded and undone. The tests describe texts as runs of
 * characters with one style; the same runs build detached snapshots and the live document of a
 * text area. Two snapshots go into the difference call, its record is applied to the area holding
 * the current text, and the area is read back and compared with the previous snapshot. Further
 * tests cover format matching, plain text records, snapshots that outlive edits and the way
 * through RTF. Positions in the records count characters, not UTF-16 units or bytes.
 */
#include <gtest/gtest.h>

#include <QFont>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "common/FrameworkTesting.h"
#include "common/Testing.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Text.h"
#include "platform/core/Variant.h"
#include "platform/widgets/TextArea.h"
#include "platform/widgets/Window.h"
#include "undo/RtfBridge.h"
#include "undo/StyledText.h"

namespace {

using namespace MorvaneInternals;

enum Style { Plain, Bold, Italic };
using Runs = std::vector<std::pair<QString, Style>>;

QTextCharFormat Format(Style style) {
    QTextCharFormat f;
    if (style == Bold) f.setFontWeight(QFont::Bold);
    if (style == Italic) f.setFontItalic(true);
    return f;
}

// Clears the document first, so one area can be filled again for case after case. The cursor moves
// past what it inserts, so the runs follow one another, and passing a format each time keeps a run
// from taking over its neighbour's style.
void Fill(QTextDocument& doc, const Runs& runs) {
    doc.clear();
    QTextCursor cursor(&doc);
    for (const auto& [text, style] : runs) cursor.insertText(text, Format(style));
}

// The document is gone when this returns, so the result has to hold its own text and formats.
AttributedTextRef Snapshot(const Runs& runs) {
    QTextDocument doc;
    Fill(doc, runs);
    return AttributedTextFromDocument(doc);
}

class StyledText : public testing_support::FrameworkTest {
protected:
    void SetUp() override {
        window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 400, 300);
        area = fw::Add<fw::TextArea>(window, "Notes", {10, 10, 300, 200});
        area->setStyled(true);
        window->Open();
    }
    testing_support::RecordingErrorSink sink;
    std::shared_ptr<fw::Window> window;
    std::shared_ptr<fw::TextArea> area;
};

// The span start, length lies in the current text; changeString is what the previous text had
// there, with its styles.
struct StyleCase {
    Runs previous;
    Runs current;
    std::int64_t start;
    std::int64_t length;
    Runs changeString;
    const char* type;
};

// Each record, applied to the current text, gives back the previous text
// with its formats.
TEST_F(StyledText, DifferenceTableAndApply) {
    // For "abc" to "abXc" the record covers one character at 2 and has an empty changeString, so
    // applying it removes the X. Making "two" bold in "one two three" is recorded over all 13
    // characters from 0, not just the three that changed, since the previous text was a single
    // run.
    const StyleCase cases[] = {
        {{{"abc", Plain}}, {{"abXc", Plain}}, 2, 1, {}, "Typing"},
        {{{"abc", Plain}}, {{"ac", Plain}}, 1, 0, {{"b", Plain}}, "Typing"},
        {{{"abc", Plain}, {"def", Bold}}, {{"abc", Plain}, {"defX", Bold}}, 6, 1, {}, "Typing"},
        {{{"abc", Plain}}, {{"abc", Plain}, {"X", Bold}}, 3, 1, {}, "Typing"},
        {{{"ab", Plain}, {"cd", Bold}}, {{"ab", Plain}}, 2, 0, {{"cd", Bold}}, "Typing"},
        {{{"ab", Plain}, {"cd", Bold}}, {}, 0, 0, {{"ab", Plain}, {"cd", Bold}}, "Typing"},
        {{}, {{"xy", Italic}}, 0, 2, {}, "Typing"},
        {{{"abc", Plain}, {"def", Bold}}, {{"abc", Plain}, {"def", Italic}}, 3, 3, {{"def", Bold}}, "Formatting"},
        {{{"one two three", Plain}},
         {{"one ", Plain}, {"two", Bold}, {" three", Plain}},
         0,
         13,
         {{"one two three", Plain}},
         "Formatting"},
        // Positions count characters: the emoji before the edit is one.
        {{{"😀abc", Plain}}, {{"😀abXc", Plain}}, 3, 1, {}, "Typing"},
        {{{"😀", Bold}, {"ab😁c", Plain}}, {{"😀", Bold}, {"ab😁", Plain}}, 4, 0, {{"c", Plain}}, "Typing"},
    };
    for (const auto& c : cases) {
        auto previous = Snapshot(c.previous);
        auto current = Snapshot(c.current);
        SCOPED_TRACE(fw::FromQString(previous->Plain()) + " -> " + fw::FromQString(current->Plain()));
        auto change = CocoaGetStyleDifference(*previous, *current, *previous, *current);
        EXPECT_EQ(change->Value("CharChangeStart").AsInt64(), c.start);
        EXPECT_EQ(change->Value("CharChangelength").AsInt64(), c.length);
        EXPECT_EQ(change->Value("UndoType").ToString(), c.type);
        auto changeString = WrappedText(change->Value("ChangeString"));
        // A pure insertion yields an empty attributed text here, not null. The assertion stops the
        // test before the next line dereferences it.
        ASSERT_NE(changeString, nullptr);
        EXPECT_TRUE(*changeString == *Snapshot(c.changeString));

        // A record only fits the text it was computed against, so the area must hold the current
        // runs before the record is applied.
        Fill(*area->Document(), c.current);
        auto record = std::make_shared<fw::Dictionary>();
        record->Set("CocoaChangeDict", change);
        CocoaSetTextareaStyleByDictionary(*area, record);
        // Formatting cases have equal characters on both sides, so the attributed texts are
        // compared, not their plain strings.
        EXPECT_TRUE(*AttributedTextFromDocument(*area->Document()) == *previous);
    }
}

TEST_F(StyledText, StyleAndAttributeMatch) {
    auto a = Snapshot({{"abc", Bold}});
    auto b = Snapshot({{"xy", Bold}});
    auto c = Snapshot({{"abc", Plain}});
    // Texts of different content and length match when their format is the same; equal text in
    // another format does not.
    EXPECT_TRUE(CocoaStyleMatch(*a, *b));
    EXPECT_FALSE(CocoaStyleMatch(*a, *c));
    EXPECT_TRUE(CocoaStyleMatch(AttributedText(), AttributedText()));
    auto two = Snapshot({{"ab", Plain}, {"cd", Bold}});
    // Characters 0 to 2 of both texts are plain "ab". Widening the range to 3 takes in the bold
    // "c" of the first text.
    EXPECT_TRUE(CocoaAttributeMatch(*two, *c, 0, 2, 0, 2));
    EXPECT_FALSE(CocoaAttributeMatch(*two, *c, 0, 3, 0, 3));  // the range spans two runs
}

TEST_F(StyledText, PlainApplyCountsCharacters) {
    // The two emoji count as one character each, so position 4 is the X. Counted in UTF-16 units,
    // 4 would be the "a".
    area->setText("😀😀abXc");
    auto record = std::make_shared<fw::Dictionary>();
    record->Set("ChangeStart", std::int64_t{4});
    record->Set("ChangeLength", std::int64_t{1});
    record->Set("ChangeText", fw::Variant());
    CocoaSetTextareaTextByDictionary(*area, record);
    EXPECT_EQ(area->Text(), "😀😀abc");
    // The same record is reused with ChangeStart still 4: length 0 removes nothing, and "Y" goes
    // in before the "c".
    record->Set("ChangeLength", std::int64_t{0});
    record->Set("ChangeText", "Y");
    CocoaSetTextareaTextByDictionary(*area, record);
    EXPECT_EQ(area->Text(), "😀😀abYc");
}

TEST_F(StyledText, SnapshotKeepsItsTextAfterEdits) {
    Fill(*area->Document(), {{"abc", Bold}});
    auto snapshot = CocoaTextRefFromTextarea(*area);
    area->setText("changed");
    EXPECT_EQ(snapshot->address->Plain(), "abc");
    EXPECT_EQ(CocoaTextFromTextarea(*area), "changed");
}

TEST_F(StyledText, RtfBridgeCarriesTheText) {
    area->setText("line one\rzwei – 😀 {x}");
    const std::string rtf = CocoaRTFFromTextarea(*area);
    // Searching backwards from position 0 can only match at the very beginning, so this is a
    // prefix test.
    EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u);
    auto other = fw::Add<fw::TextArea>(window, "Other", {10, 220, 300, 60});
    other->setText("old");
    CocoaRTFToTextarea(*other, rtf);
    EXPECT_EQ(other->Text(), "line one\rzwei – 😀 {x}");
    // Input that is not RTF leaves the text from the previous call in place.
    CocoaRTFToTextarea(*other, "not rtf");
    EXPECT_EQ(other->Text(), "line one\rzwei – 😀 {x}");
}

}  // namespace
