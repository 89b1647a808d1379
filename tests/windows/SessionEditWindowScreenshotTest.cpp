// Renders the session editor for an SSH session to a PNG file for review.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "common/DesktopLook.h"
#include "common/Pictures.h"
#include "platform/draw/SystemColors.h"
#include "windows/SessionEditWindowTesting.h"

namespace {

using windows_testing::Record;

using testing_support::AreaOf;
using testing_support::DarkPixels;

class SessionEditWindowScreenshot : public windows_testing::SessionEditorTest {
protected:
    void SetUp() override {
        SessionEditorTest::SetUp();
        previous_ = QApplication::palette();
        previousFont_ = QApplication::font();
    }
    void TearDown() override {
        QApplication::setPalette(previous_);
        QApplication::setFont(previousFont_);
        SessionEditorTest::TearDown();
    }
    QPalette previous_;
    QFont previousFont_;
};

TEST_F(SessionEditWindowScreenshot, AnSshSessionInLight) {
    QApplication::setPalette(fw::SystemColors::LightPalette());
    // A desktop's usual text size (the tests' own font is larger).
    QFont font = QApplication::font();
    font.setPointSize(10);
    QApplication::setFont(font);
    AddGroup("0", "Servers");
    AddGroup("1", "Customers");
    auto record = Record({{"SessionLabel", "web"},
                          {"Protocol", "SSH"},
                          {"Address", "web.example.org"},
                          {"Login", "deploy"},
                          {"Port", "2222"},
                          {"AutoPassword", "True"},
                          {"ToFront", "True"},
                          {"TerminalSettingsSet", "Pro"},
                          {"XPosition", "100"},
                          {"YPosition", "50"},
                          {"WPosition", "800"},
                          {"HPosition", "600"},
                          {"Forwarding", "L\tlocalhost\t8080\tintranet\t80\rR\t\t9000\tlocalhost\t22"},
                          {"Groups", Record({{"0", "1"}, {"1", "1"}})}});
    auto editor = Open(record);
    editor->setTitle("Editing web");
    QApplication::processEvents();
    const QImage image = editor->NativeWidget()->grab().toImage();
    ASSERT_TRUE(testing_support::SavePicture(image, "session-editor-ssh-light.png"));
    EXPECT_GE(image.width(), 372);
    EXPECT_GE(image.height(), 590);
    // The window's light background, and the record's texts drawn in their
    // fields and in the forwarding list.
    EXPECT_EQ(image.pixelColor(2, image.height() - 3), fw::SystemColors::LightPalette().color(QPalette::Window));
    QWidget* window = editor->NativeWidget();
    for (const auto& [name, field] : {std::pair{"SessionLabel", editor->SessionLabel()},
                                      std::pair{"Address", editor->Address()},
                                      std::pair{"Login", editor->Login()},
                                      std::pair{"Port", editor->Port()}}) {
        const QRect area = AreaOf(field->NativeWidget(), window);
        EXPECT_TRUE(image.rect().contains(area)) << name;
        EXPECT_GT(DarkPixels(image, area), 15) << name << "'s text is not drawn";
        EXPECT_LT(DarkPixels(image, area), area.width() * area.height() / 3) << name << " is drawn dark";
    }
    EXPECT_GT(DarkPixels(image, AreaOf(editor->Forwarding()->NativeWidget(), window)), 100) << "the forwarding rows are not drawn";
    EXPECT_TRUE(sink.reports.empty());
}

// The forwarding list in the desktop's font: at 9, 13 and 16 points its
// headings and its rows' texts are drawn in proportion to it, each whole
// inside the heading or its row, and the rows grow with a larger font.
TEST_F(SessionEditWindowScreenshot, TheForwardingListFollowsTheDesktopsFont) {
    std::map<int, int> headingInk, rowInk, rowHeight;
    for (const int size : testing_support::kDesktopFontSizes) {
        SCOPED_TRACE(std::to_string(size) + " points");
        const testing_support::DesktopLook desktop(size, fw::SystemColors::LightPalette());
        auto record = Record({{"SessionLabel", "web"},
                              {"Protocol", "SSH"},
                              {"Address", "web.example.org"},
                              {"Forwarding", "L\tlocalhost\t8080\tintranet\t80\rR\t\t9000\tlocalhost\t22"}});
        auto editor = Open(record);
        QApplication::processEvents();
        const QImage image = editor->NativeWidget()->grab().toImage();
        ASSERT_TRUE(testing_support::SavePicture(image, "session-editor-" + std::to_string(size) + "pt.png"));
        auto& list = *editor->Forwarding();
        const QRect area = AreaOf(list.NativeWidget(), editor->NativeWidget());
        const int heading = static_cast<int>(list.HeaderHeight());
        rowHeight[size] = static_cast<int>(list.DefaultRowHeight());
        // The headings without the list's border and the heading's own edges.
        const QRect headings(area.left() + 2, area.top() + 1, area.width() - 14, heading - 2);
        const QRect headingText = testing_support::InkBounds(image, headings);
        ASSERT_FALSE(headingText.isEmpty()) << "no heading is drawn";
        EXPECT_GT(headingText.top(), headings.top()) << "the headings are cut";
        EXPECT_LT(headingText.bottom(), headings.bottom()) << "the headings are cut";
        headingInk[size] = headingText.height();
        for (int r = 0; r < 2; ++r) {
            const QRect row(area.left() + 2, area.top() + heading + r * rowHeight[size] + 1, area.width() - 14,
                            rowHeight[size] - 2);
            const QRect ink = testing_support::InkBounds(image, row);
            ASSERT_FALSE(ink.isEmpty()) << "row " << r << " is not drawn";
            EXPECT_GT(ink.top(), row.top()) << "row " << r << " is cut";
            EXPECT_LT(ink.bottom(), row.bottom()) << "row " << r << " is cut";
            if (r == 0) rowInk[size] = ink.height();
        }
        editor->Close();
    }
    EXPECT_LT(headingInk[9], headingInk[13]);
    EXPECT_LT(headingInk[13], headingInk[16]);
    EXPECT_LT(rowInk[9], rowInk[13]);
    EXPECT_LT(rowInk[13], rowInk[16]);
    EXPECT_EQ(rowHeight[13], rowHeight[9]);
    EXPECT_GT(rowHeight[16], rowHeight[13]);
    EXPECT_TRUE(sink.reports.empty());
}

}  // namespace
