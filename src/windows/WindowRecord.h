#pragma once
// Moving values between a window and a record by control name: a window whose
// controls edit a record names each control after the record key it edits.
//
// Controls that take part, and their values:
//   TextField (and every kind derived from it)  its text
//   PopupMenu (ComboBox included)                the text of its selected row
//   CheckBox                                      its value as a Boolean
// Every other control is ignored. Names and texts compare ignoring letter case.

#include <memory>

#include "platform/core/Dictionary.h"

namespace fw {
class Window;
}

namespace Globals {

// A new record of `window`'s visible controls, walked in the window's order
// (controls inside group boxes included): one entry per control, keyed by its
// name, the later of two controls of the same name standing. The pop-up menu
// "GroupsPopup" is left out (its memberships are kept by its window), and so
// is every entry whose value reads as an empty text (a check box's Boolean
// never does). A failure (a null window) is reported with "Globals.asDict" and
// gives null.
fw::DictionaryRef asDict(const std::shared_ptr<fw::Window>& window);

// Sets every control of `window` whose name is a key of `record`, entry by
// entry in the record's order, hidden controls included: a text field gets the
// value as text; a pop-up menu selects, in turn, every row whose text equals
// the value as text (each selection raises its Change, so the last matching
// row ends selected; without a match the selection stays); a check box gets
// what the value means for its key, as the launcher reads it
// (Globals::ReadFlag: a Boolean, the texts "True"/"False", otherwise the key's
// meaning when missing). Other controls and keys keep their values. A failure (a null window or record, a value that
// cannot be read as a Boolean) is reported with "Globals.LoadFromDict"; the
// window is left as far as it got.
void LoadFromDict(const std::shared_ptr<fw::Window>& window, const fw::DictionaryRef& record);

}  // namespace Globals
