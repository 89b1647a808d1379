#pragma once
// What one window asks of another window: the confirmation sheet, the
// session editor, the group editor and the positioning window.
//
// Each entry is a hook. WindowServices.cpp gives each its default, the real
// window; tests put recording fakes in their place. An entry left empty
// behaves as the comment says (nothing is shown, nothing is changed).
//
// Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Dictionary.h"
#include "platform/widgets/TextField.h"
#include "platform/widgets/Window.h"

namespace WindowServices {

// Asks "Are You Sure You Want to <message>?" in a sheet of `parent`, its
// buttons captioned `actionCaption` and `cancelCaption`, and waits for the
// answer: true when the action button closed it. Empty: answers false.
extern std::function<bool(const std::string& message, const std::string& actionCaption,
                          const std::string& cancelCaption, const std::shared_ptr<fw::Window>& parent)>
    ConfirmAction;

// Shows the session editor titled `title` as a sheet of `parent` without
// waiting, then loads `record` into it; a null `record` is replaced by a new
// empty record, which the caller's variable then holds. The editor's Save
// writes into that same record object. Empty: does nothing.
extern std::function<void(const std::string& title, const std::shared_ptr<fw::Window>& parent,
                          fw::DictionaryRef& record)>
    EditSession;

// Shows the group editor (one shared instance). Empty: does nothing.
extern std::function<void()> ShowGroupEditor;

// Lets the user place and size a window on the screen, starting from the
// four fields' bounds, and writes the bounds back into the fields that still
// exist; returns when the user is done. Empty: does nothing.
extern std::function<void(const std::shared_ptr<fw::TextField>& x, const std::shared_ptr<fw::TextField>& y,
                          const std::shared_ptr<fw::TextField>& w, const std::shared_ptr<fw::TextField>& h)>
    SelectPosition;

// Hides the positioning window when it is shown (an editor's Save).
// Empty: does nothing.
extern std::function<void()> HidePositioningWindow;

// The group table changed: every open session editor rebuilds its group
// menu. Empty: does nothing.
extern std::function<void()> GroupsChanged;

}  // namespace WindowServices
