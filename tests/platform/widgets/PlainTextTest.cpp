// Texts from a file or the user shown by the platform's message boxes, tool
// tips and window titles: always as written, never read as markup.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QPixmap>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/FrameworkTesting.h"
#include "common/HostileText.h"
#include "common/Testing.h"
#include "platform/core/Dialogs.h"
#include "platform/core/Text.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/QtDialogs.h"
#include "platform/widgets/Window.h"
#include "common/Folders.h"

namespace {

using testing_support::HostileText;

// What a message box shows: its title, its labels, its picture.
struct ShownBox {
    // Read from the native window handle, so it is the title the window system was given; empty
    // when the box has no handle yet.
    QString title;
    // The format is kept beside the text, since the same string would show differently if its
    // label were free to read it as markup.
    std::vector<std::pair<QString, Qt::TextFormat>> labels;  // the labels shown with a text
    QImage picture;
};

// Call this while the box is open. Labels that are hidden or hold no text, such as one with only
// an icon, are left out, so the tests can count exactly the texts shown. The labels keep the order
// of findChildren, on which the checks of labels[0] and labels[1] rest.
ShownBox Inspect(QMessageBox& box) {
    ShownBox shown;
    shown.title = box.windowHandle() != nullptr ? box.windowHandle()->title() : QString();
    for (QLabel* label : box.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&box) && !label->text().isEmpty()) {
            shown.labels.emplace_back(label->text(), label->textFormat());
        }
    }
    shown.picture = box.grab().toImage();
    return shown;
}

class PlainTextTest : public testing_support::HostileTextTest {
protected:
    PlainTextTest() : HostileTextTest("plain") {}

    testing_support::RecordingErrorSink sink;
};

// Each text serves as title, message and explanation at once, so one box per text covers all three
// places.
TEST_F(PlainTextTest, TheMessageBoxShowsItsTextsAsWrittenAndLoadsNothing) {
    // The watch is on the same image the texts are built with, and starts before the first box, so
    // that no opening goes unseen.
    testing_support::FileOpenWatch watch(image);
    ASSERT_TRUE(watch.Watching());
    for (const HostileText& hostile : testing_support::HostileTexts(image)) {
        SCOPED_TRACE(hostile.name);
        fw::MessageOptions options;
        options.title = hostile.text;
        options.message = hostile.text;
        options.explanation = "Explanation: " + hostile.text;
        ShownBox shown;
        bool inspected = false;
        // ShowMessage does not return until the box is answered, so the look has to be queued
        // beforehand and runs inside the box's own event loop. The captured locals outlive it,
        // because ShowMessage returns within the same pass of the loop.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            shown = Inspect(*box);
            inspected = true;
            // Pressing the default button ends the box and gives the Action answer expected below.
            box->defaultButton()->click();
        });
        EXPECT_EQ(fw::QtDialogs::Shared().ShowMessage(options), fw::MessageButton::Action);
        // Without this, a box that was never found would be judged by an empty ShownBox.
        ASSERT_TRUE(inspected);
        const QString text = fw::ToQString(hostile.text);
        EXPECT_EQ(shown.title, text);
        ASSERT_EQ(shown.labels.size(), 2u);
        EXPECT_EQ(shown.labels[0].first, text);
        EXPECT_EQ(shown.labels[1].first, QStringLiteral("Explanation: ") + text);
        for (const auto& label : shown.labels) EXPECT_EQ(label.second, Qt::PlainText);
        EXPECT_FALSE(shown.picture.isNull());
        shown.picture.save(QString::fromStdString((shots / ("message-box-" + std::string(hostile.name) + ".png")).string()));
        // Checked after the box was drawn and for each text, so that the trace names the text that
        // caused an opening.
        EXPECT_FALSE(watch.Opened());
    }
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(PlainTextTest, AMessageWithoutExplanationHasOnlyItsMessage) {
    QMessageBox box;
    // The box is filled twice: the second call gives no explanation and must also clear the one
    // left by the first, or two labels would be found.
    fw::SetPlainMessageTexts(box, QStringLiteral("<b>one</b>"), QStringLiteral("<i>two</i>"));
    fw::SetPlainMessageTexts(box, QStringLiteral("<b>three</b>"));
    box.show();
    const ShownBox shown = Inspect(box);
    ASSERT_EQ(shown.labels.size(), 1u);
    EXPECT_EQ(shown.labels[0].first, QStringLiteral("<b>three</b>"));
    EXPECT_EQ(shown.labels[0].second, Qt::PlainText);
}

TEST_F(PlainTextTest, HelpTagsShowAsWrittenAndLoadNothing) {
    auto window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 300, 200);
    auto button = fw::Add<fw::PushButton>(window, "Button", {10, 10, 80, 20}, "OK");
    window->Show();
    testing_support::FileOpenWatch watch(image);
    ASSERT_TRUE(watch.Watching());
    for (const HostileText& hostile : testing_support::HostileTexts(image)) {
        SCOPED_TRACE(hostile.name);
        button->setHelpTag(hostile.text);
        // The control gives back the text as it was set, whatever form the native tool tip holds
        // it in.
        EXPECT_EQ(button->HelpTag(), hostile.text);
        // The tool tip as Qt shows it: read as a document, laid out and drawn.
        QTextDocument shown;
        // setHtml reads its input as markup, so a tag such as <b> comes out of toPlainText only if
        // the tool tip holds it escaped; unescaped, it would vanish into formatting.
        shown.setHtml(button->NativeWidget()->toolTip());
        // The pixels are not looked at: drawing makes the document lay itself out and ask for any
        // image it refers to, which the watch would then see.
        QImage picture(400, 200, QImage::Format_ARGB32);
        QPainter painter(&picture);
        shown.drawContents(&painter);
        painter.end();
        QString plain = shown.toPlainText();
        // Non-breaking spaces count as plain ones, so a tool tip may use them to keep its spacing.
        plain.replace(QChar(0x00A0), QChar(u' '));
        // This one text is not compared after its way through the document, but its help tag and
        // the watch are still checked. The std::string makes the comparison one of characters, not
        // of pointers.
        if (hostile.name != std::string("control characters")) {
            EXPECT_EQ(plain, fw::ToQString(hostile.text));
        }
        EXPECT_FALSE(watch.Opened());
    }
    // No text must give no tool tip at all, not markup around nothing.
    button->setHelpTag("");
    EXPECT_TRUE(button->NativeWidget()->toolTip().isEmpty());
}

TEST_F(PlainTextTest, WindowTitlesShowAsWritten) {
    auto window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 300, 200);
    window->Show();
    for (const HostileText& hostile : testing_support::HostileTexts(image)) {
        SCOPED_TRACE(hostile.name);
        window->setTitle(hostile.text);
        EXPECT_EQ(window->Title(), hostile.text);
        // The handle exists once the window is shown. The title is read there because the widget's
        // own windowTitle can also carry Qt's [*] placeholder for the modified mark.
        ASSERT_NE(window->NativeWidget()->windowHandle(), nullptr);
        EXPECT_EQ(window->NativeWidget()->windowHandle()->title(), fw::ToQString(hostile.text));
    }
}

}  // namespace
