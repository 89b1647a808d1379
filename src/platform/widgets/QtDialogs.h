#pragma once
// The dialogs of the desktop: Qt's file dialogs and message box, each modal
// over the front window, in whose nested event loop timers keep firing. The
// application object makes them the default dialogs (Dialogs.h).

#include <QString>

#include <string_view>

#include "platform/core/Dialogs.h"

class QMessageBox;
class QWidget;

namespace fw {

// `title` as a Qt window title that shows it as written: Qt reads "[*]" in a
// title as the place of the unsaved-changes mark, so each is doubled.
QString WindowTitleText(std::string_view title);

// Gives `box` its message and explanation (none when empty) as plain text:
// nothing in them is read as markup, so a text from a file or the user shows
// as written and never loads an image or a link.
void SetPlainMessageTexts(QMessageBox& box, const QString& message, const QString& explanation = QString());

// Shows the top-level `window` in front of every other window (another
// program's too) with the keyboard focus: a dialog the user is to answer
// now, from the keyboard as well as with the pointer.
void ShowInFrontWithFocus(QWidget& window);

class QtDialogs final : public Dialogs {
public:
    // The one instance the application uses.
    static QtDialogs& Shared();

    std::vector<std::string> ChooseOpen(const OpenDialogOptions& options) override;
    std::optional<std::string> ChooseSave(const SaveDialogOptions& options) override;
    MessageButton ShowMessage(const MessageOptions& options) override;
};

}  // namespace fw
