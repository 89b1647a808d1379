#include "platform/widgets/TextField.h"

#include <QLineEdit>

#include <algorithm>

#include "platform/widgets/Clipboard.h"
#include "platform/widgets/ControlsSupport.h"
#include "platform/widgets/Menu.h"

namespace fw {

using namespace controls;

TextField::TextField(std::string text) : Control(new QLineEdit) {
    auto* edit = static_cast<QLineEdit*>(widget());
    edit->setText(ToQString(text));
    QObject::connect(edit, &QLineEdit::textChanged, Context(),
                     [this](const QString&) { RaiseFromQt("TextChange", [&] { Event_TextChange(); }); });
}

namespace {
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
    return edit->maxLength() >= 32767 ? 0 : edit->maxLength();
}

void TextField::setLimitText(std::int64_t characters) {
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
    const int pos = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    return Utf16ToCharIndex(edit->text(), pos);
}

std::int64_t TextField::SelLength() const {
    auto* edit = LineEdit(widget());
    if (edit == nullptr || IsClosed()) return savedSelLength_;
    if (!edit->hasSelectedText()) return 0;
    const QString text = edit->text();
    return Utf16ToCharIndex(text, edit->selectionEnd()) - Utf16ToCharIndex(text, edit->selectionStart());
}

void TextField::setSelStart(std::int64_t start) {
    auto* edit = LineEdit(widget());
    if (edit == nullptr || IsClosed()) return;
    edit->setCursorPosition(static_cast<int>(CharToUtf16Index(edit->text(), std::max<std::int64_t>(0, start))));
}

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
        edit->insert(ToQString(Clipboard::Text()));
        return true;
    }
    if (EqualsCI(itemName, "EditClear")) {
        if (!selection || edit->isReadOnly()) return false;
        edit->del();
        return true;
    }
    if (EqualsCI(itemName, "EditSelectAll")) {
        edit->selectAll();
        return true;
    }
    return false;
}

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

void TextField::SaveState() {
    savedText_ = Text();
    savedSelStart_ = SelStart();
    savedSelLength_ = SelLength();
}

void TextField::Event_TextChange() {
    if (OnTextChange) OnTextChange(*this);
}

}  // namespace fw
