#pragma once
// A list box's state for the undo component and its change as one range of
// rows.
//
// GetListBoxState: "Rows" (one Dictionary per row: "Tag", "Picture",
// "Cells"; each cell "Text", "Tag", "State", "Checked") and "ListIndex".
// GetListboxStateChange: the rows between the common beginning and the
// common end of two states as "ChangeStart", "ChangeLength" (rows of the
// current list in the range), "ChangedRows" (the previous rows of the range)
// and "ListIndex" (the previous selection); nil when the rows are equal (a
// change of the selection alone is not a change). SetListboxFromDictionary
// puts the previous rows back and selects the recorded row.
//
// Arrays are fw::PropertyListArray values. Main thread only.

#include "platform/core/Dictionary.h"

namespace fw {
class ListBox;
}

namespace MorvaneInternals {

fw::DictionaryRef GetListBoxState(const fw::ListBox& listbox);
fw::DictionaryRef GetListboxStateChange(const fw::DictionaryRef& previous, const fw::DictionaryRef& current);
void SetListboxFromDictionary(fw::ListBox& listbox, const fw::DictionaryRef& record);

}  // namespace MorvaneInternals
