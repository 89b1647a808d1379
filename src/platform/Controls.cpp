/*
 * Wraps Qt widgets as the framework's controls: buttons, text fields, menus, sliders, panels and
 * lists. Setters push values into the Qt widget; changes come back through Qt signals, whose
 * handlers call RaiseFromQt, then an Event_ method, then the window's callback if one is set.
 * Because Qt signals many changes made by code too, several controls block signals or raise a flag
 * or counter (syncing_, updating_) while they rearrange themselves. SaveState copies what must
 * stay readable into saved members, and getters switch to those once the widget is gone or the
 * control is closed, so it has to run before closing takes effect. Text crosses the border with
 * its line ends converted, and text positions are converted between Qt's UTF-16 units and
 * character indices.
 */
#include "platform/Controls.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTreeWidget>

#include <algorithm>

#include "platform/Clipboard.h"
#include "platform/Errors.h"
#include "platform/Menu.h"
#include "platform/Window.h"

namespace fw {

namespace {

// Default counts as Left. The vertical part is passed through unchanged, so callers that need top
// alignment or the horizontal part alone decide that themselves.
Qt::Alignment QtAlignment(TextAlignment alignment, Qt::Alignment vertical = Qt::AlignVCenter) {
    switch (alignment) {
        case TextAlignment::Center: return Qt::AlignHCenter | vertical;
        case TextAlignment::Right: return Qt::AlignRight | vertical;
        case TextAlignment::Left:
        case TextAlignment::Default: break;
    }
    return Qt::AlignLeft | vertical;
}

// The framework's line ends (CR, CR LF) as Qt's LF.
QString ToQtLines(std::string_view text) {
    QString s = ToQString(text);
    // CR LF has to go first: "a\r\nb" becomes "a\nb". With the two steps swapped, the CR would
    // turn into a line end of its own and give "a\n\nb".
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QChar(u'\r'), QChar(u'\n'));
    return s;
}

// A bar without an item of this name is left alone, so windows may leave out standard Edit items.
void SetItemEnabled(MenuItem& bar, std::string_view name, bool enabled) {
    if (auto item = bar.Find(name)) item->setEnabled(enabled);
}

// Valid are 0 up to count - 1, so an empty list rejects any index. Insert methods pass count + 1,
// because inserting at the end is allowed there: with 3 rows, index 3 passes and 4 throws.
void CheckIndex(std::int64_t index, std::int64_t count, const std::string& what) {
    if (index < 0 || index >= count) {
        throw OutOfBoundsException(what + ": index " + std::to_string(index) + " outside 0 .. " +
                                   std::to_string(count - 1));
    }
}

// A check box whose click leads from unchecked or mixed to checked and from
// checked to unchecked: the mixed state is set by code only.
class FrameworkCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // Qt calls this on a click. Its own version would step through the mixed state once the box is
    // tristate, which CheckBox::setState makes it.
    void nextCheckState() override { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }
};

// A list without Qt's type-ahead selection: the framework's list box has
// none, windows do their own.
class FrameworkTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    void keyboardSearch(const QString&) override {}
};

}  // namespace

// ------------------------------------------------------------------ PushButton

PushButton::PushButton(std::string caption) : Control(new QPushButton), caption_(std::move(caption)) {
    auto* button = static_cast<QPushButton*>(widget());
    button->setText(ToQString(caption_));
    // In a dialog Qt would otherwise let a focused button take over the Return key; here the
    // default button is chosen by setDefault alone.
    button->setAutoDefault(false);
    // Context() is the receiver object, so Qt drops the connection when that object is destroyed.
    // The lambda holds a bare this and relies on that.
    QObject::connect(button, &QPushButton::clicked, Context(),
                     [this] { RaiseFromQt("Action", [&] { Event_Action(); }); });
}

std::string PushButton::Caption() const { return caption_; }

void PushButton::setCaption(std::string caption) {
    caption_ = std::move(caption);
    // The caption is stored in caption_ as well, so it can be read and set when there is no widget
    // any more.
    if (auto* button = static_cast<QPushButton*>(widget())) button->setText(ToQString(caption_));
}

// Enters this button in its window's default and cancel slots or takes it out. A slot holds a weak
// reference to one button, and the last one registered wins. A slot is emptied only if this button
// holds it, so that switching off one button does not dislodge another that has since taken over.
void PushButton::Register() {
    auto window = TrueWindow();
    if (window == nullptr) return;
    auto self = std::static_pointer_cast<PushButton>(shared_from_this());
    if (default_) {
        window->defaultButton_ = self;
    } else if (window->defaultButton_.lock().get() == this) {
        window->defaultButton_.reset();
    }
    if (cancel_) {
        window->cancelButton_ = self;
    } else if (window->cancelButton_.lock().get() == this) {
        window->cancelButton_.reset();
    }
}

// Flags set before the button had a window could not be registered by setDefault or setCancel;
// they take effect here.
void PushButton::Placed() { Register(); }

void PushButton::setDefault(bool on) {
    default_ = on;
    if (auto* button = static_cast<QPushButton*>(widget())) button->setDefault(on);
    if (Window() != nullptr) Register();
}

void PushButton::setCancel(bool on) {
    cancel_ = on;
    if (Window() != nullptr) Register();
}

// Raises Action without a Qt click. The shared pointer keeps the button alive while its handler
// runs, even if the handler drops the last other reference. A button not owned by a shared_ptr, or
// a closed one, does nothing.
void PushButton::Push() {
    auto self = weak_from_this().lock();
    if (self == nullptr || IsClosed()) return;
    Raise("Action", [&] { Event_Action(); });
}

void PushButton::Event_Action() {
    if (OnAction) OnAction(*this);
}

// ------------------------------------------------------------------ CheckBox

CheckBox::CheckBox(std::string caption) : Control(new FrameworkCheckBox), caption_(std::move(caption)) {
    auto* box = static_cast<QCheckBox*>(widget());
    box->setText(ToQString(caption_));
    // stateChanged also fires when code changes the state, so setState raises Action just as a
    // click does. Setting the state the box already has raises nothing.
    QObject::connect(box, &QCheckBox::stateChanged, Context(),
                     [this](int) { RaiseFromQt("Action", [&] { Event_Action(); }); });
}

std::string CheckBox::Caption() const { return caption_; }

void CheckBox::setCaption(std::string caption) {
    caption_ = std::move(caption);
    if (auto* box = static_cast<QCheckBox*>(widget())) box->setText(ToQString(caption_));
}

std::int64_t CheckBox::State() const {
    auto* box = static_cast<QCheckBox*>(widget());
    // A closed control answers with the state SaveState took, even if the widget still exists for
    // a while.
    if (box == nullptr || IsClosed()) return savedState_;
    switch (box->checkState()) {
        case Qt::Checked: return Checked;
        case Qt::PartiallyChecked: return Indeterminate;
        default: return Unchecked;
    }
}

void CheckBox::setState(std::int64_t state) {
    auto* box = static_cast<QCheckBox*>(widget());
    if (box == nullptr || IsClosed()) return;
    // A value other than Checked and Indeterminate counts as unchecked.
    const Qt::CheckState qt = state == Checked         ? Qt::Checked
                              : state == Indeterminate ? Qt::PartiallyChecked
                                                       : Qt::Unchecked;
    // The box stays tristate from here on. Clicks still skip the mixed state, because
    // FrameworkCheckBox overrides nextCheckState.
    if (qt == Qt::PartiallyChecked) box->setTristate(true);
    box->setCheckState(qt);
}

// Reads through State(), so it must run while the box is open; afterwards it would only copy
// savedState_ onto itself.
void CheckBox::SaveState() { savedState_ = State(); }

void CheckBox::Event_Action() {
    if (OnAction) OnAction(*this);
}

// ------------------------------------------------------------------ TextField

TextField::TextField(std::string text) : Control(new QLineEdit) {
    auto* edit = static_cast<QLineEdit*>(widget());
    edit->setText(ToQString(text));
    // Connected after the initial text is set, so construction raises no TextChange. Later changes
    // by code do raise it, since textChanged, unlike textEdited, does not tell typing from
    // setText.
    QObject::connect(edit, &QLineEdit::textChanged, Context(),
                     [this](const QString&) { RaiseFromQt("TextChange", [&] { Event_TextChange(); }); });
}

namespace {
// An unchecked cast: it holds because the TextField constructor creates a QLineEdit. A null widget
// stays null, which is what callers test for.
QLineEdit* LineEdit(QWidget* w) { return static_cast<QLineEdit*>(w); }
}  // namespace

std::string TextField::Text() const {
    auto* edit = LineEdit(widget());
    if (edit == nullptr || IsClosed()) return savedText_;
    return FromQString(edit->text());
}

void TextField::setText(std::string_view text) {
    if (auto* edit = LineEdit(widget()); edit != nullptr && !IsClosed()) edit->setText(ToQString(text));
}

// password_ is kept beside the echo mode because Copy, Cut and the menu commands consult it to
// keep the hidden text off the clipboard.
void TextField::setPassword(bool on) {
    password_ = on;
    if (auto* edit = LineEdit(widget())) edit->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}

bool TextField::ReadOnly() const {
    auto* edit = LineEdit(widget());
    return edit != nullptr && edit->isReadOnly();
}

void TextField::setReadOnly(bool on) {
    if (auto* edit = LineEdit(widget())) edit->setReadOnly(on);
}

std::string TextField::CueText() const {
    auto* edit = LineEdit(widget());
    return edit != nullptr ? FromQString(edit->placeholderText()) : std::string();
}

void TextField::setCueText(std::string_view text) {
    if (auto* edit = LineEdit(widget())) edit->setPlaceholderText(ToQString(text));
}

std::int64_t TextField::LimitText() const {
    auto* edit = LineEdit(widget());
    if (edit == nullptr) return 0;
    // 32767 is QLineEdit's own default maximum and stands for "no limit", reported as 0. So a
    // limit of 10 reads back as 10, while 32767 or more reads back as 0.
    return edit->maxLength() >= 32767 ? 0 : edit->maxLength();
}

void TextField::setLimitText(std::int64_t characters) {
    // Zero and negative values lift the limit. Qt cuts text that is already longer than the new
    // limit.
    if (auto* edit = LineEdit(widget())) edit->setMaxLength(characters <= 0 ? 32767 : detail::ClampInt(characters));
}

void TextField::setAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    if (auto* edit = LineEdit(widget())) edit->setAlignment(QtAlignment(alignment));
}

bool TextField::HasBorder() const {
    auto* edit = LineEdit(widget());
    return edit != nullptr && edit->hasFrame();
}

void TextField::setHasBorder(bool on) {
    if (auto* edit = LineEdit(widget())) edit->setFrame(on);
}

std::int64_t TextField::SelStart() const {
    auto* edit = LineEdit(widget());
    if (edit == nullptr || IsClosed()) return savedSelStart_;
    // With a selection the caret may stand at either end of it, so the start is asked for
    // directly; without one the caret position is the start.
    const int pos = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    // Qt counts UTF-16 units, in which a character such as an emoji takes two, so positions are
    // converted against the actual text.
    return Utf16ToCharIndex(edit->text(), pos);
}

std::int64_t TextField::SelLength() const {
    auto* edit = LineEdit(widget());
    if (edit == nullptr || IsClosed()) return savedSelLength_;
    if (!edit->hasSelectedText()) return 0;
    const QString text = edit->text();
    // Both ends are converted and then subtracted. Converting the length in units by itself would
    // go wrong, since how many characters it covers depends on where in the text it lies.
    return Utf16ToCharIndex(text, edit->selectionEnd()) - Utf16ToCharIndex(text, edit->selectionStart());
}

// Moving the caret drops the selection. To select a range, set SelStart first and SelLength
// second; the other way round loses the length.
void TextField::setSelStart(std::int64_t start) {
    auto* edit = LineEdit(widget());
    if (edit == nullptr || IsClosed()) return;
    edit->setCursorPosition(static_cast<int>(CharToUtf16Index(edit->text(), std::max<std::int64_t>(0, start))));
}

// Selects from the present SelStart, which stays as it is. In plain ASCII text with start 2, a
// length of 3 gives from 2 and to 5, hence setSelection(2, 3). Zero or a negative length gives to
// equal to from and leaves just a caret at the start.
void TextField::setSelLength(std::int64_t length) {
    auto* edit = LineEdit(widget());
    if (edit == nullptr || IsClosed()) return;
    const QString text = edit->text();
    const std::int64_t start = SelStart();
    const int from = static_cast<int>(CharToUtf16Index(text, start));
    const int to = static_cast<int>(CharToUtf16Index(text, start + std::max<std::int64_t>(0, length)));
    if (to > from) {
        edit->setSelection(from, to - from);
    } else {
        edit->setCursorPosition(from);
    }
}

std::string TextField::SelText() const {
    auto* edit = LineEdit(widget());
    if (edit == nullptr || IsClosed()) return {};
    return FromQString(edit->selectedText());
}

void TextField::setSelText(std::string_view text) {
    // insert() replaces the selection if there is one and otherwise adds the text at the caret.
    if (auto* edit = LineEdit(widget()); edit != nullptr && !IsClosed()) edit->insert(ToQString(text));
}

void TextField::SelectAll() {
    if (auto* edit = LineEdit(widget())) edit->selectAll();
}

void TextField::Copy() {
    if (auto* edit = LineEdit(widget()); edit != nullptr && !password_) edit->copy();
}

void TextField::Cut() {
    if (auto* edit = LineEdit(widget()); edit != nullptr && !password_) edit->cut();
}

void TextField::Paste() {
    if (auto* edit = LineEdit(widget())) edit->paste();
}

// Returns true when the command was carried out. The base class goes first. False also comes back
// for a known item that cannot act now, such as EditCut without a selection or in a read-only
// field. The conditions must match those in EnableStandardMenuItems, or an enabled item would do
// nothing.
bool TextField::HandleMenuCommand(std::string_view itemName) {
    if (Control::HandleMenuCommand(itemName)) return true;
    auto* edit = LineEdit(widget());
    if (edit == nullptr || IsClosed()) return false;
    const bool selection = edit->hasSelectedText();
    if (EqualsCI(itemName, "EditCut")) {
        if (!selection || edit->isReadOnly() || password_) return false;
        edit->cut();
        return true;
    }
    if (EqualsCI(itemName, "EditCopy")) {
        if (!selection || password_) return false;
        edit->copy();
        return true;
    }
    if (EqualsCI(itemName, "EditPaste")) {
        if (edit->isReadOnly() || !Clipboard::TextAvailable()) return false;
        // The text comes from the same Clipboard class that was asked for its availability just
        // above, and insert() replaces the selection.
        edit->insert(ToQString(Clipboard::Text()));
        return true;
    }
    if (EqualsCI(itemName, "EditClear")) {
        if (!selection || edit->isReadOnly()) return false;
        // With a selection, del() removes exactly that. Without one it would delete the character
        // after the caret, which is why the check above is needed. The clipboard is not touched,
        // so this is allowed in a password field.
        edit->del();
        return true;
    }
    if (EqualsCI(itemName, "EditSelectAll")) {
        edit->selectAll();
        return true;
    }
    return false;
}

// Mirrors the conditions of HandleMenuCommand. The one difference is EditSelectAll: it is enabled
// for non-empty text only, while the command itself also accepts an empty field.
void TextField::EnableStandardMenuItems(MenuItem& menuBar) {
    auto* edit = LineEdit(widget());
    if (edit == nullptr || IsClosed()) return;
    const bool selection = edit->hasSelectedText();
    const bool writable = !edit->isReadOnly();
    SetItemEnabled(menuBar, "EditCut", selection && writable && !password_);
    SetItemEnabled(menuBar, "EditCopy", selection && !password_);
    SetItemEnabled(menuBar, "EditPaste", writable && Clipboard::TextAvailable());
    SetItemEnabled(menuBar, "EditClear", selection && writable);
    SetItemEnabled(menuBar, "EditSelectAll", !edit->text().isEmpty());
}

// The three getters read the live widget only while the field is open, so this has to come before
// closing.
void TextField::SaveState() {
    savedText_ = Text();
    savedSelStart_ = SelStart();
    savedSelLength_ = SelLength();
}

void TextField::Event_TextChange() {
    if (OnTextChange) OnTextChange(*this);
}

// ------------------------------------------------------------------ TextArea

namespace {
// As with LineEdit, valid because the TextArea constructor creates a QTextEdit; null passes
// through.
QTextEdit* TextEdit(QWidget* w) { return static_cast<QTextEdit*>(w); }

// The laid-out line that holds document position `position` and the number
// of lines before it.
std::int64_t LineNumber(QTextDocument* document, int position) {
    document->documentLayout()->documentSize();  // lays the whole text out
    std::int64_t lines = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QTextLayout* layout = block.layout();
        // A paragraph that has no laid-out lines still counts as one, and LineTop counts the same
        // way. The two must agree, or setting a scroll position and reading it back would drift
        // apart.
        const int count = layout != nullptr ? std::max(1, layout->lineCount()) : 1;
        if (position < block.position() + block.length() || !block.next().isValid()) {
            if (layout == nullptr || layout->lineCount() == 0) return lines;
            const QTextLine line = layout->lineForTextPosition(std::max(0, position - block.position()));
            // If Qt finds no line for the position, the paragraph's last line is used.
            return lines + (line.isValid() ? line.lineNumber() : count - 1);
        }
        lines += count;
    }
    return lines;
}

// The top of laid-out line `target` in document coordinates.
double LineTop(QTextDocument* document, std::int64_t target) {
    // Asking for the size makes the layout finish; without it, line counts of paragraphs further
    // down might not be there yet.
    document->documentLayout()->documentSize();
    std::int64_t lines = 0;
    double last = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QRectF box = document->documentLayout()->blockBoundingRect(block);
        QTextLayout* layout = block.layout();
        const int count = layout != nullptr ? layout->lineCount() : 0;
        // A paragraph without lines counts as one line, and its own top is the answer for it.
        if (count == 0) {
            if (lines == target) return box.top();
            ++lines;
            last = box.top();
            continue;
        }
        if (target < lines + count) return box.top() + layout->lineAt(static_cast<int>(target - lines)).y();
        lines += count;
        last = box.top() + layout->lineAt(count - 1).y();
    }
    // A target past the end yields the top of the last line.
    return last;
}
}  // namespace

TextArea::TextArea(std::string text) : Control(new QTextEdit) {
    auto* edit = TextEdit(widget());
    edit->setAcceptRichText(styled_);
    // Tab moves to the next control instead of typing a tab character.
    edit->setTabChangesFocus(true);
    // Set before textChanged is connected, so the initial text raises no TextChange.
    edit->setPlainText(ToQtLines(text));
    QObject::connect(edit, &QTextEdit::textChanged, Context(),
                     [this] { RaiseFromQt("TextChange", [&] { Event_TextChange(); }); });
}

// A QTextEdit is a scroll area: the mouse acts on its viewport, a widget of its own, so that one
// is named in addition to the control's widget.
std::vector<QWidget*> TextArea::ExtraEventWidgets() const {
    auto* edit = TextEdit(widget());
    if (edit == nullptr) return {};
    return {edit->viewport()};
}

std::string TextArea::Text() const {
    auto* edit = TextEdit(widget());
    if (edit == nullptr || IsClosed()) return savedText_;
    QString text = edit->toPlainText();
    // Line ends come back as CR whatever was set: "a\r\nb" reads back as "a\rb".
    text.replace(QChar(u'\n'), QChar(u'\r'));
    return FromQString(text);
}

void TextArea::setText(std::string_view text) {
    auto* edit = TextEdit(widget());
    if (edit == nullptr || IsClosed()) return;
    const QString lines = ToQtLines(text);
    // Compared after the line ends are converted, so setting the same text with CR LF instead of
    // CR is no change. It must be worked out before the text is replaced.
    const bool changed = edit->toPlainText() != lines;
    {
        // QTextEdit reports the clearing and the new text as two changes.
        QSignalBlocker blocker(edit);
        edit->setPlainText(lines);
    }
    // The blocked signal is replaced by one event, raised after the blocker is gone so that edits
    // made by the handler signal normally again.
    if (changed) RaiseFromQt("TextChange", [&] { Event_TextChange(); });
}

void TextArea::AppendText(std::string_view text) {
    auto* edit = TextEdit(widget());
    if (edit == nullptr || IsClosed()) return;
    // A cursor of its own leaves the user's selection alone; the editor's own cursor would replace
    // the selected text.
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(ToQtLines(text));
}

void TextArea::setStyled(bool on) {
    styled_ = on;
    // Decides whether formatted text is accepted when the user pastes or drops it. Formatting
    // already in the text stays.
    if (auto* edit = TextEdit(widget())) edit->setAcceptRichText(on);
}

bool TextArea::ReadOnly() const {
    auto* edit = TextEdit(widget());
    return edit != nullptr && edit->isReadOnly();
}

void TextArea::setReadOnly(bool on) {
    if (auto* edit = TextEdit(widget())) edit->setReadOnly(on);
}

bool TextArea::HasBorder() const {
    auto* edit = TextEdit(widget());
    return edit != nullptr && edit->frameShape() != QFrame::NoFrame;
}

void TextArea::setHasBorder(bool on) {
    if (auto* edit = TextEdit(widget())) edit->setFrameShape(on ? QFrame::StyledPanel : QFrame::NoFrame);
}

bool TextArea::ScrollbarVertical() const {
    auto* edit = TextEdit(widget());
    // On means "shown as needed", so true does not say that the bar is visible at the moment.
    return edit != nullptr && edit->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

void TextArea::setScrollbarVertical(bool on) {
    if (auto* edit = TextEdit(widget())) {
        edit->setVerticalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    }
}

bool TextArea::ScrollbarHorizontal() const {
    auto* edit = TextEdit(widget());
    return edit != nullptr && edit->lineWrapMode() == QTextEdit::NoWrap;
}

// The horizontal bar and line wrapping are one setting: a bar makes sense only when long lines are
// not wrapped. Switching it also changes the line numbers used for scrolling, as those count
// laid-out lines, not paragraphs.
void TextArea::setScrollbarHorizontal(bool on) {
    if (auto* edit = TextEdit(widget())) {
        edit->setLineWrapMode(on ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
        edit->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    }
}

void TextArea::setAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    auto* edit = TextEdit(widget());
    if (edit == nullptr) return;
    // Works through a separate cursor over the whole document, so the user's caret and selection
    // stay where they are.
    QTextCursor cursor(edit->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    // A paragraph takes the horizontal part only, so the vertical flag is masked out. Merging the
    // format then leaves the other paragraph settings alone.
    format.setAlignment(QtAlignment(alignment, Qt::AlignTop) & Qt::AlignHorizontal_Mask);
    cursor.mergeBlockFormat(format);
}

bool TextArea::NativeUndo() const {
    auto* edit = TextEdit(widget());
    return edit != nullptr && edit->isUndoRedoEnabled();
}

void TextArea::setNativeUndo(bool on) {
    // Switching undo off also clears the undo history; switching it on again does not bring it
    // back.
    if (auto* edit = TextEdit(widget())) edit->setUndoRedoEnabled(on);
}

std::int64_t TextArea::SelStart() const {
    auto* edit = TextEdit(widget());
    if (edit == nullptr || IsClosed()) return savedSelStart_;
    // toPlainText has one character for each document position, with LF between paragraphs, so
    // cursor positions can index it directly. Text() swaps LF for CR one to one, so the same index
    // fits the text a window sees.
    return Utf16ToCharIndex(edit->toPlainText(), edit->textCursor().selectionStart());
}

std::int64_t TextArea::SelLength() const {
    auto* edit = TextEdit(widget());
    if (edit == nullptr || IsClosed()) return savedSelLength_;
    const QTextCursor cursor = edit->textCursor();
    const QString text = edit->toPlainText();
    return Utf16ToCharIndex(text, cursor.selectionEnd()) - Utf16ToCharIndex(text, cursor.selectionStart());
}

// textCursor() returns a copy, so the moved cursor has to be handed back. Moving it without
// KeepAnchor drops the selection, hence SelStart before SelLength here too.
void TextArea::setSelStart(std::int64_t start) {
    auto* edit = TextEdit(widget());
    if (edit == nullptr || IsClosed()) return;
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(static_cast<int>(CharToUtf16Index(edit->toPlainText(), std::max<std::int64_t>(0, start))));
    edit->setTextCursor(cursor);
}

void TextArea::setSelLength(std::int64_t length) {
    auto* edit = TextEdit(widget());
    if (edit == nullptr || IsClosed()) return;
    const QString text = edit->toPlainText();
    const std::int64_t start = SelStart();
    QTextCursor cursor = edit->textCursor();
    // The first call puts anchor and caret at the start; the second moves only the caret, and the
    // span between them becomes the selection. With length 0 both coincide and nothing is
    // selected.
    cursor.setPosition(static_cast<int>(CharToUtf16Index(text, start)));
    cursor.setPosition(static_cast<int>(CharToUtf16Index(text, start + std::max<std::int64_t>(0, length))),
                       QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
}

std::string TextArea::SelText() const {
    auto* edit = TextEdit(widget());
    if (edit == nullptr || IsClosed()) return {};
    QString text = edit->textCursor().selectedText();
    // QTextCursor::selectedText marks paragraph ends with U+2029, not LF, so both Unicode
    // separators are turned into the framework's CR.
    text.replace(QChar::ParagraphSeparator, QChar(u'\r'));
    text.replace(QChar::LineSeparator, QChar(u'\r'));
    return FromQString(text);
}

void TextArea::setSelText(std::string_view text) {
    auto* edit = TextEdit(widget());
    if (edit == nullptr || IsClosed()) return;
    QTextCursor cursor = edit->textCursor();
    // Replaces the selection, if any, and leaves the caret behind the new text.
    cursor.insertText(ToQtLines(text));
    edit->setTextCursor(cursor);
}

void TextArea::SelectAll() {
    if (auto* edit = TextEdit(widget())) edit->selectAll();
}

std::int64_t TextArea::LineNumAtCharPos(std::int64_t pos) const {
    auto* edit = TextEdit(widget());
    if (edit == nullptr || IsClosed()) return 0;
    const int position = static_cast<int>(CharToUtf16Index(edit->toPlainText(), std::max<std::int64_t>(0, pos)));
    return LineNumber(edit->document(), position);
}

std::int64_t TextArea::ScrollPosition() const {
    auto* edit = TextEdit(widget());
    if (edit == nullptr || IsClosed()) return 0;
    // The point is in viewport coordinates, so this finds the text at the top left corner of what
    // is visible, and its line is the first visible one.
    const QTextCursor cursor = edit->cursorForPosition(QPoint(0, 0));
    return LineNumber(edit->document(), cursor.position());
}

void TextArea::setScrollPosition(std::int64_t line) {
    auto* edit = TextEdit(widget());
    if (edit == nullptr || IsClosed()) return;
    // For a QTextEdit the vertical scroll bar counts pixels of the document, so the top of the
    // line is the value to set. The bar limits it to its range: near the end of the text the line
    // may not reach the top.
    const double top = LineTop(edit->document(), std::max<std::int64_t>(0, line));
    edit->verticalScrollBar()->setValue(static_cast<int>(top));
}

double TextArea::TextHeight() const {
    auto* edit = TextEdit(widget());
    if (edit == nullptr || IsClosed()) return 0;
    QTextDocument* document = edit->document();
    if (edit->lineWrapMode() == QTextEdit::WidgetWidth) {
        // The height of wrapped text depends on the width. Before the area is shown its viewport
        // may not have its final size, so the width is worked out from the control: 200 wide with
        // a frame of 1 leaves 198.
        const int width = edit->isVisible() ? edit->viewport()->width() : edit->width() - 2 * edit->frameWidth();
        document->setTextWidth(std::max(0, width));
    }
    return document->documentLayout()->documentSize().height();
}

// The document belongs to the QTextEdit. Callers must neither delete it nor keep it beyond the
// control's closing, after which this returns null.
QTextDocument* TextArea::Document() const {
    auto* edit = TextEdit(widget());
    return edit != nullptr && !IsClosed() ? edit->document() : nullptr;
}

void TextArea::Copy() {
    if (auto* edit = TextEdit(widget())) edit->copy();
}

void TextArea::Cut() {
    if (auto* edit = TextEdit(widget())) edit->cut();
}

void TextArea::Paste() {
    if (auto* edit = TextEdit(widget())) edit->paste();
}

bool TextArea::HandleMenuCommand(std::string_view itemName) {
    if (Control::HandleMenuCommand(itemName)) return true;
    auto* edit = TextEdit(widget());
    if (edit == nullptr || IsClosed()) return false;
    const bool selection = edit->textCursor().hasSelection();
    if (EqualsCI(itemName, "EditCut")) {
        if (!selection || edit->isReadOnly()) return false;
        edit->cut();
        return true;
    }
    if (EqualsCI(itemName, "EditCopy")) {
        if (!selection) return false;
        edit->copy();
        return true;
    }
    if (EqualsCI(itemName, "EditPaste")) {
        if (edit->isReadOnly() || !Clipboard::TextAvailable()) return false;
        // The menu command inserts plain text with converted line ends, even when styled text is
        // accepted. Paste() leaves the choice of format to Qt.
        edit->textCursor().insertText(ToQtLines(Clipboard::Text()));
        return true;
    }
    if (EqualsCI(itemName, "EditClear")) {
        if (!selection || edit->isReadOnly()) return false;
        // Unlike EditCut this leaves the clipboard alone.
        edit->textCursor().removeSelectedText();
        return true;
    }
    if (EqualsCI(itemName, "EditSelectAll")) {
        edit->selectAll();
        return true;
    }
    return false;
}

// Keep in step with HandleMenuCommand, which tests the same conditions before it acts.
void TextArea::EnableStandardMenuItems(MenuItem& menuBar) {
    auto* edit = TextEdit(widget());
    if (edit == nullptr || IsClosed()) return;
    const bool selection = edit->textCursor().hasSelection();
    const bool writable = !edit->isReadOnly();
    SetItemEnabled(menuBar, "EditCut", selection && writable);
    SetItemEnabled(menuBar, "EditCopy", selection);
    SetItemEnabled(menuBar, "EditPaste", writable && Clipboard::TextAvailable());
    SetItemEnabled(menuBar, "EditClear", selection && writable);
    SetItemEnabled(menuBar, "EditSelectAll", !edit->document()->isEmpty());
}

// The base class sees the event first, and its verdict stands unless this is a key press on a
// single-line area. The check of watched matters because events of the viewport may be filtered as
// well. This stops typed Return keys; line ends set by code still get in.
bool TextArea::FilterEvent(QObject* watched, QEvent* event) {
    const bool taken = Control::FilterEvent(watched, event);
    if (taken || multiLine_ || event->type() != QEvent::KeyPress || watched != widget()) return taken;
    // Return is the key of the main block, Enter the one of the number pad.
    const int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;  // one line: Return adds nothing
}

void TextArea::SaveState() {
    savedText_ = Text();
    savedSelStart_ = SelStart();
    savedSelLength_ = SelLength();
}

void TextArea::Event_TextChange() {
    if (OnTextChange) OnTextChange(*this);
}

// ------------------------------------------------------------------ Label

Label::Label(std::string text) : Control(new QLabel), text_(std::move(text)) {
    auto* label = static_cast<QLabel*>(widget());
    // Without this Qt guesses the format, and a text that looks like markup would be rendered
    // instead of shown as it stands.
    label->setTextFormat(Qt::PlainText);
    label->setText(ToQtLines(text_));
    label->setAlignment(QtAlignment(alignment_));
}

void Label::setText(std::string text) {
    text_ = std::move(text);
    if (auto* label = static_cast<QLabel*>(widget())) label->setText(ToQtLines(text_));
}

bool Label::Multiline() const {
    auto* label = static_cast<QLabel*>(widget());
    return label != nullptr && label->wordWrap();
}

void Label::setMultiline(bool on) {
    auto* label = static_cast<QLabel*>(widget());
    if (label == nullptr) return;
    label->setWordWrap(on);
    // Wrapped text starts at the top, a single line is centred vertically. setAlignment applies
    // the same rule, so the order in which the two are set does not matter.
    label->setAlignment(QtAlignment(alignment_, on ? Qt::AlignTop : Qt::AlignVCenter));
}

void Label::setAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    if (auto* label = static_cast<QLabel*>(widget())) {
        label->setAlignment(QtAlignment(alignment, label->wordWrap() ? Qt::AlignTop : Qt::AlignVCenter));
    }
}

bool Label::Selectable() const {
    auto* label = static_cast<QLabel*>(widget());
    // Derived from the interaction flags, so there is no second copy of this setting to keep up to
    // date.
    return label != nullptr && (label->textInteractionFlags() & Qt::TextSelectableByMouse) != 0;
}

void Label::setSelectable(bool on) {
    if (auto* label = static_cast<QLabel*>(widget())) {
        label->setTextInteractionFlags(on ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
    }
}

// ------------------------------------------------------------------ PopupMenu

namespace {
QComboBox* Combo(QWidget* w) { return static_cast<QComboBox*>(w); }
}  // namespace

PopupMenu::PopupMenu() : PopupMenu(false) {}

PopupMenu::PopupMenu(bool editable) : Control(new QComboBox) {
    auto* box = Combo(widget());
    box->setEditable(editable);
    // Otherwise Return in an editable box would add the typed text as a row behind tags_'s back,
    // and the tags would no longer line up with the rows.
    box->setInsertPolicy(QComboBox::NoInsert);
    // Fires for a choice by the user and for setListIndex alike, but not when the index stays the
    // same. Methods that shift rows block it and decide for themselves whether to raise Change.
    QObject::connect(box, &QComboBox::currentIndexChanged, Context(),
                     [this](int) { RaiseFromQt("Change", [&] { Event_Change(); }); });
}

// In an editable box typing goes to the inner line edit, a separate widget. A plain pop-up has
// none and names nothing extra.
std::vector<QWidget*> PopupMenu::ExtraEventWidgets() const {
    auto* box = Combo(widget());
    if (box == nullptr || box->lineEdit() == nullptr) return {};
    return {box->lineEdit()};
}

void PopupMenu::CheckRow(std::int64_t index, const char* what) const { CheckIndex(index, ListCount(), what); }

void PopupMenu::AddRow(std::string_view text) { InsertRow(ListCount(), text); }

void PopupMenu::AddRows(const std::vector<std::string>& texts) {
    for (const auto& text : texts) AddRow(text);
}

void PopupMenu::InsertRow(std::int64_t index, std::string_view text) {
    auto* box = Combo(widget());
    if (box == nullptr || IsClosed()) return;
    // An index equal to the number of rows appends. The check is made against one more than the
    // count for that reason.
    if (index < 0 || index > ListCount()) CheckIndex(index, ListCount() + 1, "PopupMenu.InsertRow");
    const int before = box->currentIndex();
    {
        // A non-editable QComboBox selects its first row by itself; the
        // framework's pop-up keeps "no row" until a row is chosen.
        QSignalBlocker blocker(box);
        box->insertItem(static_cast<int>(index), ToQString(text));
        // Undoes Qt's automatic choice, so that filling an empty pop-up leaves ListIndex at -1.
        if (before < 0 && box->currentIndex() >= 0) box->setCurrentIndex(-1);
    }
    // tags_ runs parallel to the rows: each insertion and removal has to be made in both at the
    // same index.
    tags_.insert(tags_.begin() + index, Variant());
    // Inserting at or above the selected row moves it down by one, which is no change of choice.
    // With row 1 selected, inserting at 0 is expected to give 2, and inserting at 3 to leave 1.
    // Change is raised only when the index ends up elsewhere.
    if (before >= 0 && box->currentIndex() != before + (index <= before ? 1 : 0)) {
        RaiseFromQt("Change", [&] { Event_Change(); });
    }
}

void PopupMenu::RemoveRow(std::int64_t index) {
    auto* box = Combo(widget());
    if (box == nullptr || IsClosed()) return;
    CheckRow(index, "PopupMenu.RemoveRow");
    tags_.erase(tags_.begin() + index);
    const int before = box->currentIndex();
    {
        // Removing the selected row leaves no row selected (QComboBox would
        // select a neighbour); removing another keeps the selection.
        QSignalBlocker blocker(box);
        box->removeItem(static_cast<int>(index));
        if (before == index) box->setCurrentIndex(-1);
    }
    // Raised by hand because the signal was blocked, and only when the selected row went. Removing
    // a row above the selection lowers ListIndex by one without an event.
    if (before == index) RaiseFromQt("Change", [&] { Event_Change(); });
}

void PopupMenu::DeleteAllRows() {
    auto* box = Combo(widget());
    if (box == nullptr || IsClosed()) return;
    // The tags go first: clear() signals a change if a row was selected, and a Change handler that
    // runs then must not find tags of vanished rows.
    tags_.clear();
    box->clear();
}

// Switches to savedRows_ under the same condition as List, so the index check there fits the list
// that is then read.
std::int64_t PopupMenu::ListCount() const {
    auto* box = Combo(widget());
    if (box == nullptr || IsClosed()) return static_cast<std::int64_t>(savedRows_.size());
    return box->count();
}

std::string PopupMenu::List(std::int64_t index) const {
    CheckRow(index, "PopupMenu.List");
    auto* box = Combo(widget());
    if (box == nullptr || IsClosed()) return savedRows_[static_cast<std::size_t>(index)];
    return FromQString(box->itemText(static_cast<int>(index)));
}

void PopupMenu::setList(std::int64_t index, std::string_view text) {
    CheckRow(index, "PopupMenu.List");
    if (auto* box = Combo(widget()); box != nullptr && !IsClosed()) {
        box->setItemText(static_cast<int>(index), ToQString(text));
    }
}

std::int64_t PopupMenu::ListIndex() const {
    auto* box = Combo(widget());
    if (box == nullptr || IsClosed()) return savedIndex_;
    return box->currentIndex();
}

void PopupMenu::setListIndex(std::int64_t index) {
    // -1 stands for "no row" and skips the check.
    if (index != -1) CheckRow(index, "PopupMenu.ListIndex");
    if (auto* box = Combo(widget()); box != nullptr && !IsClosed()) box->setCurrentIndex(static_cast<int>(index));
}

// Built from ListIndex and List, so it works after closing as well. With no row selected the text
// is empty.
std::string PopupMenu::Text() const {
    const std::int64_t index = ListIndex();
    if (index < 0) return {};
    return List(index);
}

Variant PopupMenu::RowTag(std::int64_t index) const {
    CheckRow(index, "PopupMenu.RowTag");
    // The tags live in the control, not in the Qt widget, so they need no saved copy.
    return index < static_cast<std::int64_t>(tags_.size()) ? tags_[static_cast<std::size_t>(index)] : Variant();
}

void PopupMenu::setRowTag(std::int64_t index, Variant tag) {
    CheckRow(index, "PopupMenu.RowTag");
    if (index < static_cast<std::int64_t>(tags_.size())) tags_[static_cast<std::size_t>(index)] = std::move(tag);
}

void PopupMenu::SaveState() {
    savedRows_.clear();
    auto* box = Combo(widget());
    if (box == nullptr) return;
    for (int i = 0; i < box->count(); ++i) savedRows_.push_back(FromQString(box->itemText(i)));
    savedIndex_ = box->currentIndex();
    // Saved for ComboBox, whose typed text need not match any row.
    savedText_ = FromQString(box->currentText());
}

void PopupMenu::Event_Change() {
    if (OnChange) OnChange(*this);
}

// An editable pop-up that reports typing besides Change. Choosing a row also rewrites the edit
// text, so one choice can raise both events.
ComboBox::ComboBox() : PopupMenu(true) {
    auto* box = Combo(widget());
    QObject::connect(box, &QComboBox::editTextChanged, Context(),
                     [this](const QString&) { RaiseFromQt("TextChange", [&] { Event_TextChange(); }); });
}

std::string ComboBox::Text() const {
    auto* box = Combo(widget());
    // Reads the edit field rather than the selected row, since the user may have typed something
    // that is not in the list.
    if (box == nullptr || IsClosed()) return savedText_;
    return FromQString(box->currentText());
}

void ComboBox::setText(std::string_view text) {
    if (auto* box = Combo(widget()); box != nullptr && !IsClosed()) box->setEditText(ToQString(text));
}

void ComboBox::Event_TextChange() {
    if (OnTextChange) OnTextChange(*this);
}

// ------------------------------------------------------------------ RadioButton

RadioButton::RadioButton(std::string caption) : Control(new QRadioButton), caption_(std::move(caption)) {
    auto* button = static_cast<QRadioButton*>(widget());
    button->setText(ToQString(caption_));
    QObject::connect(button, &QRadioButton::toggled, Context(), [this](bool on) {
        // Choosing one button of a group switches another off, and both signal. Reacting to "on"
        // alone gives one Action for one choice.
        if (on) RaiseFromQt("Action", [&] { Event_Action(); });
    });
}

std::string RadioButton::Caption() const { return caption_; }

void RadioButton::setCaption(std::string caption) {
    caption_ = std::move(caption);
    if (auto* button = static_cast<QRadioButton*>(widget())) button->setText(ToQString(caption_));
}

bool RadioButton::Value() const {
    auto* button = static_cast<QRadioButton*>(widget());
    if (button == nullptr || IsClosed()) return savedValue_;
    return button->isChecked();
}

// Switching on also unchecks the sibling buttons, through Qt's auto-exclusion, and raises Action.
// Switching off raises none and can leave the whole group without a choice.
void RadioButton::setValue(bool value) {
    auto* button = static_cast<QRadioButton*>(widget());
    if (button == nullptr || IsClosed()) return;
    if (value) {
        button->setChecked(true);
        return;
    }
    // An auto-exclusive button refuses to be unchecked: lift that meanwhile.
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(true);
}

void RadioButton::SaveState() { savedValue_ = Value(); }

void RadioButton::Event_Action() {
    if (OnAction) OnAction(*this);
}

// ------------------------------------------------------------------ Slider

namespace {
QSlider* SliderWidget(QWidget* w) { return static_cast<QSlider*>(w); }
}  // namespace

Slider::Slider() : Control(new QSlider(Qt::Horizontal)) {
    auto* slider = SliderWidget(widget());
    slider->setRange(0, 100);
    QObject::connect(slider, &QSlider::valueChanged, Context(),
                     [this](int) { RaiseFromQt("ValueChanged", [&] { Event_ValueChanged(); }); });
}

std::int64_t Slider::Value() const {
    auto* slider = SliderWidget(widget());
    if (slider == nullptr || IsClosed()) return savedValue_;
    return slider->value();
}

void Slider::setValue(std::int64_t value) {
    // Qt limits the value to the slider's range, so the range should be set first: with the
    // initial 0 to 100, setting 150 gives 100.
    if (auto* slider = SliderWidget(widget()); slider != nullptr && !IsClosed()) slider->setValue(detail::ClampInt(value));
}

std::int64_t Slider::Minimum() const {
    auto* slider = SliderWidget(widget());
    return slider != nullptr ? slider->minimum() : 0;
}

void Slider::setMinimum(std::int64_t value) {
    // Qt keeps the range valid: a minimum above the maximum pulls the maximum up, so 200 on a
    // range of 0 to 100 gives 200 to 200. The value moves into the new range and may raise
    // ValueChanged.
    if (auto* slider = SliderWidget(widget())) slider->setMinimum(detail::ClampInt(value));
}

std::int64_t Slider::Maximum() const {
    auto* slider = SliderWidget(widget());
    return slider != nullptr ? slider->maximum() : 0;
}

void Slider::setMaximum(std::int64_t value) {
    // The counterpart of setMinimum: a maximum below the minimum pulls the minimum down with it.
    if (auto* slider = SliderWidget(widget())) slider->setMaximum(detail::ClampInt(value));
}

std::int64_t Slider::LineStep() const {
    auto* slider = SliderWidget(widget());
    // Without a widget this reports Qt's default step, as PageStep does with 10.
    return slider != nullptr ? slider->singleStep() : 1;
}

void Slider::setLineStep(std::int64_t step) {
    if (auto* slider = SliderWidget(widget())) slider->setSingleStep(detail::ClampInt(step));
}

std::int64_t Slider::PageStep() const {
    auto* slider = SliderWidget(widget());
    return slider != nullptr ? slider->pageStep() : 10;
}

void Slider::setPageStep(std::int64_t step) {
    if (auto* slider = SliderWidget(widget())) slider->setPageStep(detail::ClampInt(step));
}

// Gives the slider its orientation from the size it is placed with, before any later change of
// size.
void Slider::Placed() { SizeChanged(); }

void Slider::SizeChanged() {
    if (auto* slider = SliderWidget(widget())) {
        // The shape decides: 20 wide and 120 high is vertical, while a square slider is
        // horizontal.
        slider->setOrientation(slider->height() > slider->width() ? Qt::Vertical : Qt::Horizontal);
    }
}

void Slider::SaveState() { savedValue_ = Value(); }

void Slider::Event_ValueChanged() {
    if (OnValueChanged) OnValueChanged(*this);
}

// ------------------------------------------------------------------ GroupBox

GroupBox::GroupBox(std::string caption) : Control(new QGroupBox), caption_(std::move(caption)) {
    static_cast<QGroupBox*>(widget())->setTitle(ToQString(caption_));
}

std::string GroupBox::Caption() const { return caption_; }

void GroupBox::setCaption(std::string caption) {
    caption_ = std::move(caption);
    if (auto* box = static_cast<QGroupBox*>(widget())) box->setTitle(ToQString(caption_));
}

// Controls inside the group sit directly in the box. There are no pages, so the index is ignored.
QWidget* GroupBox::HostWidget(std::int64_t) { return widget(); }

// ------------------------------------------------------------------ PagePanel

PagePanel::PagePanel(std::int64_t pages) : PagePanel(pages, false) {}

// With tabs set, an empty tab bar is created here and TabPanel's constructor fills it. The bar and
// the pages are children of the panel's widget, so Qt deletes them with it.
PagePanel::PagePanel(std::int64_t pages, bool tabs) : Control(new QWidget) {
    if (tabs) {
        tabs_ = new QTabBar(widget());
        tabs_->setDrawBase(true);
        QObject::connect(tabs_, &QTabBar::currentChanged, Context(), [this](int index) {
            // syncing_ marks changes to the tab bar made by code, which are not choices by the
            // user. A negative index means that the bar has no current tab.
            if (syncing_ || index < 0) return;
            RaiseFromQt("Change", [&] { setValue(index); });
        });
    }
    // A panel has at least one page, even if zero or a negative number is asked for. Page 0 is the
    // visible one.
    for (std::int64_t i = 0; i < std::max<std::int64_t>(1, pages); ++i) {
        QWidget* page = NewPage();
        page->setVisible(i == 0);
        pages_.push_back(page);
    }
    LayoutPages();
}

QWidget* PagePanel::NewPage() {
    if (tabs_ == nullptr) return new QWidget(widget());
    // A tab panel's pages sit in the frame under the tabs.
    auto* page = new QFrame(widget());
    page->setFrameShape(QFrame::StyledPanel);
    return page;
}

// Puts the tab bar, if any, along the top and gives the pages the rest. With a panel 300 high and
// tabs of 30, pages start at 30 and are 270 high; a panel lower than its tabs gives height 0, not
// a negative one. Hidden pages are sized too, so showing one needs no new layout.
void PagePanel::LayoutPages() {
    QWidget* panel = widget();
    if (panel == nullptr) return;
    int top = 0;
    if (tabs_ != nullptr) {
        top = tabs_->sizeHint().height();
        tabs_->setGeometry(0, 0, panel->width(), top);
    }
    for (QWidget* page : pages_) {
        page->setGeometry(0, top, panel->width(), std::max(0, panel->height() - top));
        HostResized(page);
    }
}

void PagePanel::SizeChanged() { LayoutPages(); }

QWidget* PagePanel::HostWidget(std::int64_t panelIndex) {
    // An index outside the pages gives null here, while ResolvePanelIndex throws for one past the
    // end.
    if (panelIndex < 0 || panelIndex >= PanelCount()) return nullptr;
    QWidget* page = pages_[static_cast<std::size_t>(panelIndex)];
    // Records the page's size when it is first asked for as a host. Later calls do not overwrite
    // it, even if the page has been resized since.
    if (!page->property("fwLayoutSize").isValid()) page->setProperty("fwLayoutSize", page->size());
    return page;
}

std::int64_t PagePanel::ResolvePanelIndex(std::int64_t panelIndex) const {
    // A negative index means the page that is shown now.
    if (panelIndex < 0) return value_;
    CheckIndex(panelIndex, PanelCount(), "PagePanel page");
    return panelIndex;
}

// Shows one page, hides the others and raises Change, both for code and for a click on a tab.
// Setting the current page again does nothing, so it raises no event.
void PagePanel::setValue(std::int64_t page) {
    CheckIndex(page, PanelCount(), "PagePanel.Value");
    if (page == value_) return;
    value_ = page;
    for (std::size_t i = 0; i < pages_.size(); ++i) pages_[i]->setVisible(static_cast<std::int64_t>(i) == value_);
    if (tabs_ != nullptr) {
        // Keeps the currentChanged handler from treating this switch as a second choice.
        syncing_ = true;
        tabs_->setCurrentIndex(static_cast<int>(page));
        syncing_ = false;
    }
    // Comes last, so the handler finds value_, the pages and the tab bar in agreement.
    RaiseFromQt("Change", [&] { Event_Change(); });
}

void PagePanel::Append() { Insert(PanelCount()); }

void PagePanel::Insert(std::int64_t index) {
    if (index < 0 || index > PanelCount()) CheckIndex(index, PanelCount() + 1, "PagePanel.Insert");
    QWidget* page = NewPage();
    page->setVisible(false);
    pages_.insert(pages_.begin() + index, page);
    if (auto window = Window()) {
        for (const auto& c : window->Controls()) {
            // Controls know their page by number, so those on the new page's number or above move
            // up by one to stay on their own page. Inserting at 1 turns a control's 1 into 2 and
            // leaves 0 alone.
            if (c->Parent().get() == this && c->PanelIndex() >= index) SetPanelIndex(*c, c->PanelIndex() + 1);
        }
    }
    // The shown page stays the same and only its number changes, so no Change is raised. This has
    // to precede PageInserted, which sets the current tab from value_.
    if (index <= value_ && PanelCount() > 1) ++value_;
    PageInserted(index);
    // The new page has no geometry until now.
    LayoutPages();
}

void PagePanel::Remove(std::int64_t index) {
    CheckIndex(index, PanelCount(), "PagePanel.Remove");
    if (PanelCount() == 1) throw UnsupportedOperationException("PagePanel.Remove: a panel keeps one page");
    if (auto window = Window()) {
        // Loops over a copy, since closing a control may alter the window's own list. The controls
        // are closed before their page is disposed of, as their widgets sit inside it.
        const auto controls = window->Controls();
        for (const auto& c : controls) {
            if (c->Parent().get() == this && c->PanelIndex() == index) c->Close();
        }
        for (const auto& c : window->Controls()) {
            // Controls on later pages move down with them: after page 1 is removed, a control on 2
            // is on 1.
            if (c->Parent().get() == this && c->PanelIndex() > index) SetPanelIndex(*c, c->PanelIndex() - 1);
        }
    }
    QWidget* page = pages_[static_cast<std::size_t>(index)];
    pages_.erase(pages_.begin() + index);
    detail::DisposeWidget(page);
    PageRemoved(index);
    const std::int64_t before = value_;
    // Showing page 2 and removing 0 leaves the same page shown, now as 1. Removing the shown page
    // shows its successor under the same number, or the one before it if it was the last.
    if (value_ > index || value_ >= PanelCount()) value_ = std::max<std::int64_t>(0, value_ - 1);
    for (std::size_t i = 0; i < pages_.size(); ++i) pages_[i]->setVisible(static_cast<std::int64_t>(i) == value_);
    // Raised only if the shown page itself was removed; a mere renumbering is no change.
    if (before == index) RaiseFromQt("Change", [&] { Event_Change(); });
}

void PagePanel::Event_Change() {
    if (OnChange) OnChange(*this);
}

TabPanel::TabPanel(const std::vector<std::string>& captions)
    : PagePanel(static_cast<std::int64_t>(std::max<std::size_t>(1, captions.size())), true) {
    // Qt selects the first tab by itself as it is added and signals that; during construction this
    // must not count as a choice.
    syncing_ = true;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        // An empty list of captions still has one page, which then gets a tab with no text.
        tabs_->addTab(i < captions.size() ? ToQString(captions[i]) : QString());
    }
    tabs_->setCurrentIndex(0);
    syncing_ = false;
    // The base constructor laid the pages out while the bar was still empty; with tabs in it the
    // bar's height may differ.
    LayoutPages();
}

std::string TabPanel::Caption(std::int64_t page) const {
    CheckIndex(page, PanelCount(), "TabPanel.Caption");
    return FromQString(tabs_->tabText(static_cast<int>(page)));
}

void TabPanel::setCaption(std::int64_t page, std::string_view caption) {
    CheckIndex(page, PanelCount(), "TabPanel.Caption");
    tabs_->setTabText(static_cast<int>(page), ToQString(caption));
}

// Append() runs PageInserted, which adds a tab without text at the end; the caption is filled in
// afterwards.
void TabPanel::AppendTab(std::string_view caption) {
    Append();
    setCaption(PanelCount() - 1, caption);
}

void TabPanel::PageInserted(std::int64_t index) {
    syncing_ = true;
    tabs_->insertTab(static_cast<int>(index), QString());
    // Inserting a tab can shift or set Qt's current tab. Insert has already adjusted value_, so
    // the bar is put back on the shown page.
    tabs_->setCurrentIndex(static_cast<int>(value_));
    syncing_ = false;
}

void TabPanel::PageRemoved(std::int64_t index) {
    syncing_ = true;
    tabs_->removeTab(static_cast<int>(index));
    tabs_->setCurrentIndex(static_cast<int>(std::min(value_, PanelCount() - 1)));
    syncing_ = false;
}

// ------------------------------------------------------------------ ListBox

namespace {
QTreeWidget* Tree(QWidget* w) { return static_cast<QTreeWidget*>(w); }
// The item data role, kept in column 0, that holds a row's id, the key into rows_.
constexpr int kRowIdRole = Qt::UserRole + 1;
}  // namespace

ListBox::ListBox(std::int64_t columns) : Control(new FrameworkTree) {
    auto* tree = Tree(widget());
    tree->setRootIsDecorated(false);
    // Lets Qt measure one row instead of all of them, which speeds up long lists but requires rows
    // of equal height.
    tree->setUniformRowHeights(true);
    tree->setHeaderHidden(true);
    tree->setColumnCount(static_cast<int>(std::max<std::int64_t>(1, columns)));
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setAllColumnsShowFocus(true);
    tree->setIndentation(0);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QObject::connect(tree, &QTreeWidget::itemSelectionChanged, Context(), [this] {
        // updating_ counts nested changes by code; at zero the change came from the user or from
        // setters that do not raise it, such as setListIndex.
        if (updating_ == 0) RaiseFromQt("Change", [&] { Event_Change(); });
    });
    QObject::connect(tree, &QTreeWidget::itemChanged, Context(), [this](QTreeWidgetItem* item, int column) {
        // itemChanged fires for any kind of item data, text and icons included. What remains after
        // this test is the user's click on a check box.
        if (updating_ != 0 || EffectiveType(item, column) != TypeCheckBox) return;
        auto* t = Tree(widget());
        const std::int64_t row = t->indexOfTopLevelItem(item);
        RaiseFromQt("CellAction", [&] { Event_CellAction(row, column); });
    });
}

ListBox::~ListBox() = default;

// Like TextArea's, the list's mouse input arrives at the viewport.
std::vector<QWidget*> ListBox::ExtraEventWidgets() const {
    auto* tree = Tree(widget());
    if (tree == nullptr) return {};
    return {tree->viewport()};
}

std::int64_t ListBox::ColumnCount() const {
    auto* tree = Tree(widget());
    return tree != nullptr ? tree->columnCount() : 0;
}

void ListBox::setColumnCount(std::int64_t columns) {
    if (auto* tree = Tree(widget())) tree->setColumnCount(static_cast<int>(std::max<std::int64_t>(1, columns)));
}

bool ListBox::HasHeading() const {
    auto* tree = Tree(widget());
    return tree != nullptr && !tree->isHeaderHidden();
}

void ListBox::setHasHeading(bool on) {
    if (auto* tree = Tree(widget())) tree->setHeaderHidden(!on);
}

void ListBox::CheckColumn(std::int64_t column, const char* what) const { CheckIndex(column, ColumnCount(), what); }

std::string ListBox::Heading(std::int64_t column) const {
    // Without a widget the column count is 0, so this throws before the null tree could be used.
    // The setter relies on the same.
    CheckColumn(column, "ListBox.Heading");
    return FromQString(Tree(widget())->headerItem()->text(static_cast<int>(column)));
}

void ListBox::setHeading(std::int64_t column, std::string_view text) {
    CheckColumn(column, "ListBox.Heading");
    Tree(widget())->headerItem()->setText(static_cast<int>(column), ToQString(text));
}

void ListBox::setSelectionType(std::int64_t type) {
    selectionType_ = type;
    if (auto* tree = Tree(widget())) {
        // Any positive type allows several rows to be selected; zero and negative ones allow a
        // single row.
        tree->setSelectionMode(type > 0 ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    }
}

// Finds a row's tags, types and picture by the id stored in its item, not by row number. That is
// why they follow the row when others are inserted or removed and when the list is sorted.
ListBox::RowData& ListBox::Data(QTreeWidgetItem* item) const {
    return rows_[item->data(0, kRowIdRole).toLongLong()];
}

// The common gate of the row methods: throws on a closed list and on a row out of range, so
// callers may use the item without testing it.
QTreeWidgetItem* ListBox::ItemAt(std::int64_t row, const char* what) const {
    auto* tree = Tree(widget());
    if (tree == nullptr || IsClosed()) throw UnsupportedOperationException(std::string(what) + ": the list is closed");
    CheckIndex(row, tree->topLevelItemCount(), what);
    return tree->topLevelItem(static_cast<int>(row));
}

// A cell's own type beats its column's. A cell set to TypeDefault falls back to the column, so
// that value removes an override.
std::int64_t ListBox::EffectiveType(QTreeWidgetItem* item, std::int64_t column) const {
    const RowData& data = Data(item);
    auto cell = data.cellTypes.find(column);
    if (cell != data.cellTypes.end() && cell->second != TypeDefault) return cell->second;
    auto col = columnTypes_.find(column);
    return col != columnTypes_.end() ? col->second : TypeDefault;
}

// Brings an item in line with the cell's effective type. Qt draws a check box wherever the check
// state is valid data, so an empty QVariant removes it and an existing state is kept. The
// checkable flag belongs to the whole row, hence it is not cleared: another column may need it.
void ListBox::ApplyCheckable(QTreeWidgetItem* item, std::int64_t column) {
    ++updating_;
    const int c = static_cast<int>(column);
    if (EffectiveType(item, column) == TypeCheckBox) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        if (!item->data(c, Qt::CheckStateRole).isValid()) item->setCheckState(c, Qt::Unchecked);
    } else {
        item->setData(c, Qt::CheckStateRole, QVariant());
    }
    --updating_;
}

QTreeWidgetItem* ListBox::NewItem(const std::vector<std::string>& cells) {
    auto* item = new QTreeWidgetItem;
    // Ids count up and are not handed out again when a row goes, so a new row cannot inherit old
    // data.
    const std::int64_t id = nextRowId_++;
    item->setData(0, kRowIdRole, QVariant::fromValue<qlonglong>(id));
    // Leaves out the checkable flag that items have by default; ApplyCheckable adds it where a
    // cell needs it.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    rows_[id] = RowData{};
    for (std::size_t c = 0; c < cells.size(); ++c) item->setText(static_cast<int>(c), ToQString(cells[c]));
    for (std::int64_t c = 0; c < ColumnCount(); ++c) ApplyCheckable(item, c);
    return item;
}

void ListBox::AddRow(std::string_view text) { AddRowCells(std::vector<std::string>{std::string(text)}); }

void ListBox::AddRowCells(const std::vector<std::string>& cells) {
    auto* tree = Tree(widget());
    if (tree == nullptr || IsClosed()) return;
    ++updating_;
    tree->addTopLevelItem(NewItem(cells));
    --updating_;
    // Records the row just added. InsertRow does the same, and DeleteAllRows resets it to -1.
    lastIndex_ = tree->topLevelItemCount() - 1;
}

void ListBox::InsertRow(std::int64_t row, std::string_view text, std::int64_t) {
    auto* tree = Tree(widget());
    if (tree == nullptr || IsClosed()) return;
    // An index equal to the number of rows appends. The third parameter is accepted but has no
    // effect.
    if (row < 0 || row > tree->topLevelItemCount()) CheckIndex(row, tree->topLevelItemCount() + 1, "ListBox.InsertRow");
    ++updating_;
    tree->insertTopLevelItem(static_cast<int>(row), NewItem({std::string(text)}));
    --updating_;
    lastIndex_ = row;
}

void ListBox::RemoveRow(std::int64_t row) {
    QTreeWidgetItem* item = ItemAt(row, "ListBox.RemoveRow");
    rows_.erase(item->data(0, kRowIdRole).toLongLong());
    // Taking an item out hands its ownership to the caller, so it must be deleted here.
    delete Tree(widget())->takeTopLevelItem(static_cast<int>(row));
}

void ListBox::DeleteAllRows() {
    auto* tree = Tree(widget());
    if (tree == nullptr || IsClosed()) return;
    // Clearing the tree drops the selection first, which can raise Change while the rows are still
    // there. Their data in rows_ therefore has to outlive this call.
    tree->clear();
    rows_.clear();
    lastIndex_ = -1;
}

std::int64_t ListBox::ListCount() const {
    auto* tree = Tree(widget());
    if (tree == nullptr || IsClosed()) return static_cast<std::int64_t>(savedCells_.size());
    return tree->topLevelItemCount();
}

std::string ListBox::Cell(std::int64_t row, std::int64_t column) const {
    if (IsClosed()) {
        CheckIndex(row, static_cast<std::int64_t>(savedCells_.size()), "ListBox.Cell");
        const auto& cells = savedCells_[static_cast<std::size_t>(row)];
        // On a closed list a column out of range gives an empty string, whereas the open list
        // throws. A row out of range throws in both cases.
        return column >= 0 && column < static_cast<std::int64_t>(cells.size()) ? cells[static_cast<std::size_t>(column)]
                                                                                : std::string();
    }
    QTreeWidgetItem* item = ItemAt(row, "ListBox.Cell");
    CheckColumn(column, "ListBox.Cell");
    return FromQString(item->text(static_cast<int>(column)));
}

void ListBox::setCell(std::int64_t row, std::int64_t column, std::string_view text) {
    QTreeWidgetItem* item = ItemAt(row, "ListBox.Cell");
    CheckColumn(column, "ListBox.Cell");
    // Setting the text fires itemChanged, which in a check box cell would pass for a click.
    ++updating_;
    item->setText(static_cast<int>(column), ToQString(text));
    --updating_;
}

Variant ListBox::CellTag(std::int64_t row, std::int64_t column) const {
    QTreeWidgetItem* item = ItemAt(row, "ListBox.CellTag");
    CheckColumn(column, "ListBox.CellTag");
    const RowData& data = Data(item);
    auto it = data.cellTags.find(column);
    return it != data.cellTags.end() ? it->second : Variant();
}

void ListBox::setCellTag(std::int64_t row, std::int64_t column, Variant tag) {
    QTreeWidgetItem* item = ItemAt(row, "ListBox.CellTag");
    CheckColumn(column, "ListBox.CellTag");
    Data(item).cellTags[column] = std::move(tag);
}

Variant ListBox::RowTag(std::int64_t row) const { return Data(ItemAt(row, "ListBox.RowTag")).tag; }

void ListBox::setRowTag(std::int64_t row, Variant tag) { Data(ItemAt(row, "ListBox.RowTag")).tag = std::move(tag); }

PictureRef ListBox::RowPicture(std::int64_t row) const { return Data(ItemAt(row, "ListBox.RowPicture")).picture; }

void ListBox::setRowPicture(std::int64_t row, PictureRef picture) {
    QTreeWidgetItem* item = ItemAt(row, "ListBox.RowPicture");
    ++updating_;
    item->setIcon(0, picture != nullptr ? QIcon(QPixmap::fromImage(picture->ToQImage())) : QIcon());
    --updating_;
    // The picture is kept beside the icon so that RowPicture can return the object that was set.
    // The move comes last because the icon is made from it above.
    Data(item).picture = std::move(picture);
}

std::int64_t ListBox::CellType(std::int64_t row, std::int64_t column) const {
    QTreeWidgetItem* item = ItemAt(row, "ListBox.CellType");
    CheckColumn(column, "ListBox.CellType");
    const RowData& data = Data(item);
    auto it = data.cellTypes.find(column);
    // Reports the cell's own setting. A type that comes from the column shows up in ColumnType,
    // not here.
    return it != data.cellTypes.end() ? it->second : TypeDefault;
}

void ListBox::setCellType(std::int64_t row, std::int64_t column, std::int64_t type) {
    QTreeWidgetItem* item = ItemAt(row, "ListBox.CellType");
    CheckColumn(column, "ListBox.CellType");
    // Stored first, since ApplyCheckable looks the type up again.
    Data(item).cellTypes[column] = type;
    ApplyCheckable(item, column);
}

std::int64_t ListBox::ColumnType(std::int64_t column) const {
    CheckColumn(column, "ListBox.ColumnType");
    auto it = columnTypes_.find(column);
    return it != columnTypes_.end() ? it->second : TypeDefault;
}

void ListBox::setColumnType(std::int64_t column, std::int64_t type) {
    CheckColumn(column, "ListBox.ColumnType");
    columnTypes_[column] = type;
    auto* tree = Tree(widget());
    // Existing rows are brought up to date as well; cells with a type of their own keep it. Rows
    // added later get the column's type in NewItem.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) ApplyCheckable(tree->topLevelItem(i), column);
}

std::int64_t ListBox::CellState(std::int64_t row, std::int64_t column) const {
    QTreeWidgetItem* item = ItemAt(row, "ListBox.CellState");
    CheckColumn(column, "ListBox.CellState");
    const QVariant state = item->data(static_cast<int>(column), Qt::CheckStateRole);
    // A cell without a check box has no state and reads as 0, the same as unchecked. 1 is checked
    // and 2 is mixed, as in setCellState.
    if (!state.isValid()) return 0;
    switch (static_cast<Qt::CheckState>(state.toInt())) {
        case Qt::Checked: return 1;
        case Qt::PartiallyChecked: return 2;
        default: return 0;
    }
}

void ListBox::setCellState(std::int64_t row, std::int64_t column, std::int64_t state) {
    QTreeWidgetItem* item = ItemAt(row, "ListBox.CellState");
    CheckColumn(column, "ListBox.CellState");
    // Keeps the change from being reported as a CellAction, which is meant for clicks.
    ++updating_;
    item->setCheckState(static_cast<int>(column), state == 1   ? Qt::Checked
                                                  : state == 2 ? Qt::PartiallyChecked
                                                               : Qt::Unchecked);
    --updating_;
}

std::int64_t ListBox::ListIndex() const {
    auto* tree = Tree(widget());
    if (tree == nullptr || IsClosed()) return savedIndex_;
    // Scans from the top, so with several rows selected the topmost one counts.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->isSelected()) return i;
    }
    return -1;
}

void ListBox::setListIndex(std::int64_t row) {
    auto* tree = Tree(widget());
    if (tree == nullptr || IsClosed()) return;
    if (row == -1) {
        tree->clearSelection();
        return;
    }
    QTreeWidgetItem* item = ItemAt(row, "ListBox.ListIndex");
    // Replaces the whole selection, also when several rows may be selected. updating_ is not
    // raised, so this reaches Change like a choice by the user.
    tree->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tree->scrollToItem(item);
}

bool ListBox::Selected(std::int64_t row) const { return ItemAt(row, "ListBox.Selected")->isSelected(); }

void ListBox::setSelected(std::int64_t row, bool on) { ItemAt(row, "ListBox.Selected")->setSelected(on); }

std::int64_t ListBox::SelCount() const {
    auto* tree = Tree(widget());
    return tree != nullptr && !IsClosed() ? tree->selectedItems().size() : 0;
}

std::string ListBox::Text() const {
    const std::int64_t row = ListIndex();
    return row >= 0 ? Cell(row, 0) : std::string();
}

std::int64_t ListBox::ColumnSortDirection(std::int64_t column) const {
    auto it = sortDirections_.find(column);
    // Columns without a setting sort upwards. Setting a direction only stores it; the order
    // changes with the next Sort().
    return it != sortDirections_.end() ? it->second : 1;
}

void ListBox::setColumnSortDirection(std::int64_t column, std::int64_t direction) {
    sortDirections_[column] = direction;
}

void ListBox::Sort() {
    auto* tree = Tree(widget());
    if (tree == nullptr || IsClosed()) return;
    // Without a chosen sort column the first one is used.
    const std::int64_t column = sortedColumn_ >= 0 ? sortedColumn_ : 0;
    if (column >= ColumnCount()) return;
    const int c = static_cast<int>(column);
    const bool descending = ColumnSortDirection(column) < 0;
    std::vector<QTreeWidgetItem*> items;
    std::vector<QTreeWidgetItem*> selected;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        items.push_back(item);
        // Taking items out of the tree loses their selection, so the selected ones are noted and
        // selected again at the end. All of it happens under updating_ and raises no Change.
        if (item->isSelected()) selected.push_back(item);
    }
    ++updating_;
    while (tree->topLevelItemCount() > 0) tree->takeTopLevelItem(0);
    // Stable, so rows that compare equal keep their order in both directions. Both branches
    // compare strictly, as the algorithm requires; simply negating the ascending test for
    // descending order would break that.
    std::stable_sort(items.begin(), items.end(), [c, descending](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const int order = CompareCI(FromQString(a->text(c)), FromQString(b->text(c)));
        return descending ? order > 0 : order < 0;
    });
    for (QTreeWidgetItem* item : items) tree->addTopLevelItem(item);
    for (QTreeWidgetItem* item : selected) item->setSelected(true);
    --updating_;
}

std::int64_t ListBox::ScrollPosition() const {
    auto* tree = Tree(widget());
    if (tree == nullptr || IsClosed()) return 0;
    QTreeWidgetItem* item = tree->itemAt(QPoint(0, 0));
    return item != nullptr ? tree->indexOfTopLevelItem(item) : 0;
}

void ListBox::setScrollPosition(std::int64_t row) {
    auto* tree = Tree(widget());
    if (tree == nullptr || IsClosed() || tree->topLevelItemCount() == 0) return;
    // A row out of range is moved to the nearest valid one. The empty list has returned above, as
    // it has no such row.
    const std::int64_t clamped = std::clamp<std::int64_t>(row, 0, tree->topLevelItemCount() - 1);
    tree->scrollToItem(tree->topLevelItem(static_cast<int>(clamped)), QAbstractItemView::PositionAtTop);
}

// Keeps the cell texts and the selected row, so Cell, ListCount, ListIndex and Text still answer
// after closing. Tags, types and check states are not copied; their getters throw on a closed
// list.
void ListBox::SaveState() {
    savedCells_.clear();
    auto* tree = Tree(widget());
    if (tree == nullptr) return;
    savedIndex_ = ListIndex();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        std::vector<std::string> cells;
        for (int c = 0; c < tree->columnCount(); ++c) cells.push_back(FromQString(tree->topLevelItem(i)->text(c)));
        savedCells_.push_back(std::move(cells));
    }
}

void ListBox::Event_Change() {
    if (OnChange) OnChange(*this);
}

void ListBox::Event_CellAction(std::int64_t row, std::int64_t column) {
    if (OnCellAction) OnCellAction(*this, row, column);
}

}  // namespace fw
