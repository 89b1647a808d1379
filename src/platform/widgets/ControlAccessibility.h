#pragma once
// The accessible interfaces of the framework's controls whose Qt widgets do
// not tell assistive technology enough by themselves.
//
// A pop-up menu (PopupMenu, a QComboBox that is not editable) answers as Qt
// answers for a combo box: the combo box role, its label's relation (the
// label whose buddy it is), its chosen row's text as its name and value,
// and the list of its rows as its one child, in which the chosen row is the
// selected item (PopupMenu keeps its list's selection on the chosen row).
// Qt's own combo box gives screen readers its chosen row through the
// selection interface, which its accessibility bridge on Linux does not
// carry; this one also offers the chosen row's text through the read-only
// text interface, which the bridge carries and which a screen reader reads
// as a combo box's value. When the chosen row changes, the text change is
// told besides Qt's own value change, and, while the pop-up has the
// keyboard, the chosen row is told as the reader's focus (as a selection's
// change moves it), so that the reader says the new choice.
//
// A text field (TextField, a QLineEdit) answers as Qt answers for a line
// edit (an editable text with its text, caret, selection and characters'
// places; a password's text is never given), except that its whole text is
// one run of attributes: Qt's line edit tells an empty run at each offset,
// from which a screen reader that joins the runs into the line it reads
// leaves out the last character ("Untitle" for "Untitled").
//
// A window's top-level widget answers as a frame, or as a dialog for the
// windows that stand over another or wait for an answer (sheets, modal and
// movable modal dialogs), named by its title; it is active only while the
// keyboard is in the application, so that a reader hears the window the
// keyboard left only as deactivated when another program's window takes it.
//
// Every answer holds at any moment of the control's life (AccessibleAnswer.h).
//
// Main thread only.

class QComboBox;
class QString;

namespace fw::detail {

// The property of a pop-up menu's QComboBox that marks it as one (set as the
// control makes it, before Qt can ask for its interface).
inline constexpr const char* kPopupMenuProperty = "fwPopupMenu";

// The property of a text field's QLineEdit that marks it as one.
inline constexpr const char* kTextFieldProperty = "fwTextField";

// The property of a window's top-level widget that holds its frame kind
// (Window::Frame, as a number), set as the window makes the widget.
inline constexpr const char* kWindowFrameProperty = "fwWindowFrame";

// The property of a window's top-level widget that makes it an alert to
// assistive technology (Window::setAccessibleAlert).
inline constexpr const char* kWindowAlertProperty = "fwWindowAlert";

// Installs the factory of these interfaces (once per process; the controls'
// constructors call it).
void InstallControlAccessibility();

// The chosen row of `box` changed from the text `before`: tells assistive
// technology the new text (nothing while no assistive technology listens).
// `inList`: the row was chosen in the pop-up's open list, which has closed
// and given the keyboard back to the box, whose taking the focus tells the
// choice; otherwise a focused box's new row takes the reader's focus.
void TellPopupChoice(QComboBox& box, const QString& before, bool inList);

}  // namespace fw::detail
