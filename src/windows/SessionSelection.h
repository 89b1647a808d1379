#pragma once
// The sessions the selected rows of the session list stand for.
//
// Rows of the session list: a session row has the row tag "Session" and the
// session key in column 1; a folder row (the "All Sessions" row and one row
// per group) has the row tag "Group" and the group key, or the text
// "All Sessions", in column 1. A selected session row stands for its own
// session; a selected folder row for every session of its group ("All
// Sessions": every session). Launching and exporting both collect the
// selection this way, one entry per session key, so a session reached
// through several selected rows is taken once.
//
// Main thread only.

#include <string>
#include <vector>

#include "platform/core/Dictionary.h"

namespace ZarvoDataView {
class DataView;
}

namespace SessionSelection {

struct Selection {
    // Session key to the session table's own record (not a copy), in the
    // order the keys were first reached walking the rows from the top.
    fw::DictionaryRef sessions;
    // Some selected folder row is a group whose `Tabbed` value, read as an
    // integer (absent, non-numeric or not a plain value: 0), is above 0.
    bool tabbed = false;
    // The group record of the last selected folder row from the top; null
    // when there is none, when that row is "All Sessions", or when its key is
    // no longer in the group table.
    fw::DictionaryRef boundsGroup;
};

// Walks `list` from row 0 to its last row (the row count read again before
// every row) and collects the selected rows as described above. A session
// row whose key is not in the session table throws fw::KeyNotFoundException
// naming the key (nothing is launched or written for a list that no longer
// matches the tables); a missing session table throws
// fw::NilObjectException. Group members are gathered with
// Globals::GetSessionsForGroup, which reports its own failures.
Selection Collect(ZarvoDataView::DataView& list);

// The keys of `sessions` in ascending order of their records' `SessionLabel`
// texts (letter case ignored; a record without a label, or one that is not a
// dictionary, sorts as the empty label). Sessions with equal labels keep
// their order in `sessions`.
std::vector<std::string> KeysInLabelOrder(const fw::Dictionary& sessions);

}  // namespace SessionSelection
