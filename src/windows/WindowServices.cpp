/*
 * Defines the hooks and binds each to a function of the real window, so that callers depend on a
 * replaceable variable and not on the window classes. The bindings are made during static
 * initialisation, whose order across source files is not fixed, so another global's initialiser
 * must not call them.
 */
#include "windows/WindowServices.h"

#include "platform/core/Dictionary.h"
#include "windows/Confirm.h"
#include "windows/GroupEditWIndow.h"
#include "windows/PositioningWindow.h"
#include "windows/SessionEditWindow.h"

namespace WindowServices {

std::function<bool(const std::string&, const std::string&, const std::string&, const std::shared_ptr<fw::Window>&)>
    ConfirmAction = &Confirm::Ask;
std::function<void(const std::string&, const std::shared_ptr<fw::Window>&, fw::DictionaryRef&)> EditSession =
    &SessionEditWindow::Edit;
std::function<void()> ShowGroupEditor = &GroupEditWIndow::ShowShared;
std::function<void(const std::shared_ptr<fw::TextField>&, const std::shared_ptr<fw::TextField>&,
                   const std::shared_ptr<fw::TextField>&, const std::shared_ptr<fw::TextField>&)>
    SelectPosition = &PositioningWindow::Select;
std::function<void()> HidePositioningWindow = &PositioningWindow::HideIfShown;
std::function<void()> GroupsChanged = &SessionEditWindow::RebuildGroupMenus;

}  // namespace WindowServices
