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
#include <utility>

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

}  // namespace
