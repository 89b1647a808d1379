// Qt's file dialogs as the user meets them: the folder each opens in.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "common/Folders.h"
#include "platform/core/Dialogs.h"
#include "platform/widgets/QtDialogs.h"
#include "platform/widgets/Window.h"

namespace {

using testing_support::EnvironmentOverride;
using testing_support::TempFolder;

// The folder the file dialog shows once `choose` has opened it; the dialog
// is then cancelled.
template <class Choose>
std::string FolderShownBy(Choose&& choose) {
    std::string shown;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (dialog == nullptr || !dialog->isVisible()) continue;
            shown = dialog->directory().absolutePath().toStdString();
            dialog->reject();
        }
    });
    look.start(10);
    choose();
    return shown;
}

struct FolderCase {
    const char* name;
    bool asked;  // an initial folder is given
};

TEST(QtDialogsTest, FileDialogsOpenInTheFolderAskedForOrTheHomeFolder) {
    TempFolder home{"home"}, asked{"asked"};
    EnvironmentOverride environment;
    environment.Set("HOME", home.Path());
    ASSERT_NE(QDir::currentPath(), QDir(QString::fromStdString(home.Path())).absolutePath());
    auto& dialogs = fw::QtDialogs::Shared();
    for (const FolderCase& c : {FolderCase{"no folder asked for", false}, FolderCase{"a folder asked for", true}}) {
        SCOPED_TRACE(c.name);
        const std::string initial = c.asked ? asked.Path() : std::string();
        const std::string expected =
            QDir(QString::fromStdString(c.asked ? asked.Path() : home.Path())).absolutePath().toStdString();
        fw::SaveDialogOptions save;
        save.initialFolder = initial;
        save.suggestedName = "Untitled.mq3";
        EXPECT_EQ(FolderShownBy([&] { EXPECT_EQ(dialogs.ChooseSave(save), std::nullopt); }), expected) << "saving";
        fw::OpenDialogOptions open;
        open.initialFolder = initial;
        EXPECT_EQ(FolderShownBy([&] { EXPECT_TRUE(dialogs.ChooseOpen(open).empty()); }), expected) << "opening";
    }
}

// A message box asked for while a sheet waits over its window has the
// keyboard: the keys the window system delivers to it answer it, Return
// with the action and Escape with the cancel button.
TEST(QtDialogsTest, AMessageBoxIsAnsweredFromTheKeyboard) {
    auto window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 300, 200);
    window->Show();
    auto sheet = std::make_shared<fw::Window>(fw::Window::Frame::Sheet, 200, 100);
    sheet->ShowWithin(window);
    for (const auto& [key, answer] : {std::pair{Qt::Key_Return, fw::MessageButton::Action},
                                      std::pair{Qt::Key_Escape, fw::MessageButton::Cancel}}) {
        bool active = false;
        QTimer answerer;
        QObject::connect(&answerer, &QTimer::timeout, [&, key = key] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box == nullptr || !box->isVisible()) continue;
                active = QApplication::activeWindow() == box;
                QTest::keyClick(box->windowHandle(), key);
            }
        });
        answerer.start(20);
        fw::MessageOptions message;
        message.message = "The Port must be a number from 1 to 65535.";
        message.cancelCaption = "Cancel";
        EXPECT_EQ(fw::QtDialogs::Shared().ShowMessage(message), answer) << key;
        EXPECT_TRUE(active) << "the message box did not have the keyboard";
    }
    sheet->Close();
    window->Close();
}

}  // namespace
