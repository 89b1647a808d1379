#pragma once
// The dialogs of the desktop: Qt's file dialogs and message box, each modal
// over the front window, in whose nested event loop timers keep firing. The
// application object makes them the default dialogs (Dialogs.h).

#include "platform/core/Dialogs.h"

namespace fw {

class QtDialogs final : public Dialogs {
public:
    // The one instance the application uses.
    static QtDialogs& Shared();

    std::vector<std::string> ChooseOpen(const OpenDialogOptions& options) override;
    std::optional<std::string> ChooseSave(const SaveDialogOptions& options) override;
    MessageButton ShowMessage(const MessageOptions& options) override;
};

}  // namespace fw
