#pragma once
// The framework's standard controls, each over one Qt widget (Control.h
// describes what they share: placing, geometry, flags, events).
//
//   PushButton    QPushButton      Action; Default and Cancel buttons
//   CheckBox      QCheckBox        State 0 unchecked, 1 checked, 2 mixed
//                                  (mixed only from code; a click from
//                                  mixed checks); Action on every change
//   TextField     QLineEdit        one line; password mode; TextChange
//   TextArea      QTextEdit        several lines, plain or styled; TextChange
//   Label         QLabel           static text; MouseDown like every control
//   PopupMenu     QComboBox        rows, ListIndex, RowTag; Change
//   ComboBox      QComboBox        an editable pop-up menu (a kind of
//                                  PopupMenu); Change and TextChange
//   RadioButton   QRadioButton     buttons with the same parent form a group;
//                                  Action when one becomes selected
//   Slider        QSlider          Value, Minimum, Maximum; ValueChanged
//   GroupBox      QGroupBox        holds controls
//   PagePanel     a plain widget   pages of controls, one shown (Value);
//                                  Change
//   TabPanel      QTabBar + pages  a page panel with tabs (a kind of
//                                  PagePanel)
//   ListBox       QTreeWidget      rows of cells with tags, check boxes and
//                                  pictures; Change, CellAction
//
// Every value set from code raises the same event as the user's edit (a
// pop-up's Change when code selects a row, a check box's Action when code
// checks it), and only when the value actually changes.
//
// Text positions and lengths (SelStart, SelLength, Mid) count characters
// (code points), not UTF-16 units. A text area's Text joins its paragraphs
// with a carriage return (character 13), the framework's line end; setting
// it accepts CR, LF and CR LF.
//
// The text controls answer the standard Edit commands (EditCut, EditCopy,
// EditPaste, EditClear, EditSelectAll) when they have the focus, after any
// handler bound to the command's name, and set those items' enabled states
// in the menu-enabling pass.
//
// Main thread only.

#include "platform/widgets/CheckBox.h"
#include "platform/widgets/GroupBox.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/ListBox.h"
#include "platform/widgets/PagePanel.h"
#include "platform/widgets/PopupMenu.h"
#include "platform/widgets/PushButton.h"
#include "platform/widgets/RadioButton.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/TextArea.h"
#include "platform/widgets/TextField.h"
