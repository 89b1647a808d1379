// Renders the session editor for an SSH session to a PNG file for review.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <filesystem>

#include "platform/draw/SystemColors.h"
#include "windows/SessionEditWindowTesting.h"

namespace {

using windows_testing::Record;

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
    const std::filesystem::path folder = std::filesystem::path(MARQUELL_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(image.save(QString::fromStdString((folder / "session-editor-ssh-light.png").string())));
    EXPECT_GE(image.width(), 372);
    EXPECT_GE(image.height(), 590);
    EXPECT_TRUE(sink.reports.empty());
}

}  // namespace
