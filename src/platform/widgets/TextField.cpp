#include "platform/widgets/TextField.h"

#include <QLineEdit>

#include "platform/widgets/ControlAccessibility.h"
#include "platform/widgets/ControlsSupport.h"
#include "platform/core/ZarvoEvent.h"

namespace fw {

using namespace controls;

TextField::TextField(std::string text) : TextEditControl(new QLineEdit) {
    auto* edit = static_cast<QLineEdit*>(widget());
    // Read by assistive technology through the framework's interface.
    edit->setProperty(detail::kTextFieldProperty, true);
    detail::InstallControlAccessibility();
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

QString TextField::PlainText() const { return LineEdit(widget())->text(); }

std::pair<int, int> TextField::Selection() const {
    auto* edit = LineEdit(widget());
    if (!edit->hasSelectedText()) return {edit->cursorPosition(), edit->cursorPosition()};
    return {edit->selectionStart(), edit->selectionEnd()};
}

void TextField::Select(int anchor, int position) {
    auto* edit = LineEdit(widget());
    if (position > anchor) {
        edit->setSelection(anchor, position - anchor);
    } else {
        edit->setCursorPosition(anchor);
    }
}

QString TextField::SelectedText() const { return LineEdit(widget())->selectedText(); }

void TextField::ReplaceSelection(std::string_view text) { LineEdit(widget())->insert(ToQString(text)); }

void TextField::Event_TextChange() {
    ZarvoRaise(OnTextChange, *this);
}

}  // namespace fw
