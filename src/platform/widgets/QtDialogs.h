#pragma once
// The dialogs of the desktop: Qt's file dialogs and message box, each modal
// over the front window, in whose nested event loop timers keep firing. The
// application object makes them the default dialogs (Dialogs.h).

#include <QString>

#include <string_view>

#include "platform/core/Dialogs.h"

class QMessageBox;

namespace fw {

// `title` as a Qt window title that shows it as written: Qt reads "[*]" in a
// title as the place of the unsaved-changes mark, so each is doubled.
QString WindowTitleText(std::string_view title);

// Gives `box` its message and explanation (none when empty) as plain text:
// nothing in them is read as markup, so a text from a file or the user shows
// as written and never loads an image or a link.
void SetPlainMessageTexts(QMessageBox& box, const QString& message, const QString& explanation = QString());

class QtDialogs final : public Dialogs {
public:
    // The one instance the application uses.
    static QtDialogs& Shared();

    std::vector<std::string> ChooseOpen(const OpenDialogOptions& options) override;
    std::optional<std::string> ChooseSave(const SaveDialogOptions& options) override;
    MessageButton ShowMessage(const MessageOptions& options) override;
};

}  // namespace fw
