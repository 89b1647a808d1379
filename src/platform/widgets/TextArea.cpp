#include "platform/widgets/TextArea.h"

#include <QAbstractTextDocumentLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>

#include "platform/widgets/ControlsSupport.h"
#include "platform/core/ZarvoEvent.h"

namespace fw {

using namespace controls;

namespace {
QTextEdit* TextEdit(QWidget* w) { return static_cast<QTextEdit*>(w); }

// The laid-out line that holds document position `position` and the number
// of lines before it.
std::int64_t LineNumber(QTextDocument* document, int position) {
    document->documentLayout()->documentSize();  // lays the whole text out
    std::int64_t lines = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QTextLayout* layout = block.layout();
        const int count = layout != nullptr ? std::max(1, layout->lineCount()) : 1;
        if (position < block.position() + block.length() || !block.next().isValid()) {
            if (layout == nullptr || layout->lineCount() == 0) return lines;
            const QTextLine line = layout->lineForTextPosition(std::max(0, position - block.position()));
            return lines + (line.isValid() ? line.lineNumber() : count - 1);
        }
        lines += count;
    }
    return lines;
}

// The top of laid-out line `target` in document coordinates.
double LineTop(QTextDocument* document, std::int64_t target) {
    document->documentLayout()->documentSize();
    std::int64_t lines = 0;
    double last = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QRectF box = document->documentLayout()->blockBoundingRect(block);
        QTextLayout* layout = block.layout();
        const int count = layout != nullptr ? layout->lineCount() : 0;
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
    return last;
}
}  // namespace

TextArea::TextArea(std::string text) : TextEditControl(new QTextEdit) {
    auto* edit = TextEdit(widget());
    edit->setAcceptRichText(styled_);
    edit->setTabChangesFocus(true);
    edit->setPlainText(ToQtLines(text));
    QObject::connect(edit, &QTextEdit::textChanged, Context(),
                     [this] { RaiseFromQt("TextChange", [&] { Event_TextChange(); }); });
}

std::vector<QWidget*> TextArea::ExtraEventWidgets() const {
    auto* edit = TextEdit(widget());
    if (edit == nullptr) return {};
    return {edit->viewport()};
}

std::string TextArea::Text() const {
    auto* edit = TextEdit(widget());
    if (edit == nullptr || IsClosed()) return savedText_;
    QString text = edit->toPlainText();
    text.replace(QChar(u'\n'), QChar(u'\r'));
    return FromQString(text);
}

void TextArea::setText(std::string_view text) {
    auto* edit = TextEdit(widget());
    if (edit == nullptr || IsClosed()) return;
    const QString lines = ToQtLines(text);
    const bool changed = edit->toPlainText() != lines;
    {
        // QTextEdit reports the clearing and the new text as two changes.
        QSignalBlocker blocker(edit);
        edit->setPlainText(lines);
    }
    if (changed) RaiseFromQt("TextChange", [&] { Event_TextChange(); });
}

void TextArea::AppendText(std::string_view text) {
    auto* edit = TextEdit(widget());
    if (edit == nullptr || IsClosed()) return;
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(ToQtLines(text));
}

void TextArea::setStyled(bool on) {
    styled_ = on;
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
    QTextCursor cursor(edit->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setAlignment(QtAlignment(alignment, Qt::AlignTop) & Qt::AlignHorizontal_Mask);
    cursor.mergeBlockFormat(format);
}

bool TextArea::NativeUndo() const {
    auto* edit = TextEdit(widget());
    return edit != nullptr && edit->isUndoRedoEnabled();
}

void TextArea::setNativeUndo(bool on) {
    if (auto* edit = TextEdit(widget())) edit->setUndoRedoEnabled(on);
}

QString TextArea::PlainText() const { return TextEdit(widget())->toPlainText(); }

std::pair<int, int> TextArea::Selection() const {
    const QTextCursor cursor = TextEdit(widget())->textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd()};
}

void TextArea::Select(int anchor, int position) {
    auto* edit = TextEdit(widget());
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
}

QString TextArea::SelectedText() const {
    QString text = TextEdit(widget())->textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, QChar(u'\r'));
    text.replace(QChar::LineSeparator, QChar(u'\r'));
    return text;
}

void TextArea::ReplaceSelection(std::string_view text) {
    auto* edit = TextEdit(widget());
    QTextCursor cursor = edit->textCursor();
    cursor.insertText(ToQtLines(text));
    edit->setTextCursor(cursor);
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
    const QTextCursor cursor = edit->cursorForPosition(QPoint(0, 0));
    return LineNumber(edit->document(), cursor.position());
}

void TextArea::setScrollPosition(std::int64_t line) {
    auto* edit = TextEdit(widget());
    if (edit == nullptr || IsClosed()) return;
    const double top = LineTop(edit->document(), std::max<std::int64_t>(0, line));
    edit->verticalScrollBar()->setValue(static_cast<int>(top));
}

double TextArea::TextHeight() const {
    auto* edit = TextEdit(widget());
    if (edit == nullptr || IsClosed()) return 0;
    QTextDocument* document = edit->document();
    if (edit->lineWrapMode() == QTextEdit::WidgetWidth) {
        const int width = edit->isVisible() ? edit->viewport()->width() : edit->width() - 2 * edit->frameWidth();
        document->setTextWidth(std::max(0, width));
    }
    return document->documentLayout()->documentSize().height();
}

QTextDocument* TextArea::Document() const {
    auto* edit = TextEdit(widget());
    return edit != nullptr && !IsClosed() ? edit->document() : nullptr;
}

bool TextArea::FilterEvent(QObject* watched, QEvent* event) {
    const bool taken = Control::FilterEvent(watched, event);
    if (taken || multiLine_ || event->type() != QEvent::KeyPress || watched != widget()) return taken;
    const int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;  // one line: Return adds nothing
}

void TextArea::Event_TextChange() {
    ZarvoRaise(OnTextChange, *this);
}

}  // namespace fw
