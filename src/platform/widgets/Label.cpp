/*
 * Shows a text in a QLabel while keeping the framework's own text, alignment and mnemonic. A
 * change of text, buddy or mnemonic ends in ShowText, which builds the displayed string anew from
 * the stored text, while wrapping and selectability live in the widget alone. Outside the
 * constructor, the widget is checked for null before use.
 */
#include "platform/widgets/Label.h"

#include <QLabel>

#include "platform/widgets/ControlsSupport.h"

namespace fw {

using namespace controls;

Label::Label(std::string text) : Control(new QLabel), text_(std::move(text)) {
    auto* label = static_cast<QLabel*>(widget());
    // QLabel otherwise guesses the format and would render a text that looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(QtAlignment(alignment_));
    ShowText();
}

void Label::setText(std::string text) {
    text_ = std::move(text);
    ShowText();
}

void Label::setBuddy(const std::shared_ptr<Control>& control) {
    buddy_ = control;
    auto* label = static_cast<QLabel*>(widget());
    if (label == nullptr) return;
    label->setBuddy(control != nullptr ? control->NativeWidget() : nullptr);
    // Having a buddy changes how QLabel reads "&", so the string must be rebuilt.
    ShowText();
}

void Label::setMnemonic(char32_t character) {
    mnemonic_ = character;
    ShowText();
}

void Label::ShowText() {
    auto* label = static_cast<QLabel*>(widget());
    if (label == nullptr) return;
    QString shown = ToQtLines(text_);
    // With a buddy QLabel reads "&" as the mark of the mnemonic: the text's
    // own "&" are doubled, and the mnemonic's character is marked.
    if (label->buddy() != nullptr) {
        shown.replace(QChar(u'&'), QStringLiteral("&&"));
        if (mnemonic_ != 0) {
            // A character above U+FFFF takes two UTF-16 units, so the comparison below uses
            // letter.size() rather than 1.
            const QString letter = QString::fromUcs4(&mnemonic_, 1);
            for (qsizetype i = 0; i < shown.size(); ++i) {
                if (shown[i] == u'&') {
                    // Skips the second half of a doubled "&", so that a mark cannot split the
                    // pair.
                    ++i;
                } else if (QStringView(shown).mid(i, letter.size()).compare(letter, Qt::CaseInsensitive) == 0) {
                    // Only the first match is marked, in either case: "Save & Send" with 's' is
                    // "Save && Send" by now and becomes "&Save && Send".
                    shown.insert(i, QChar(u'&'));
                    break;
                }
            }
        }
    }
    label->setText(shown);
}

bool Label::Multiline() const {
    auto* label = static_cast<QLabel*>(widget());
    return label != nullptr && label->wordWrap();
}

void Label::setMultiline(bool on) {
    auto* label = static_cast<QLabel*>(widget());
    if (label == nullptr) return;
    label->setWordWrap(on);
    // setAlignment picks the vertical part by the same rule, so the two setters may be called in
    // either order.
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
    return label != nullptr && (label->textInteractionFlags() & Qt::TextSelectableByMouse) != 0;
}

void Label::setSelectable(bool on) {
    if (auto* label = static_cast<QLabel*>(widget())) {
        // Replaces the whole set of flags, so selection by keyboard and clickable links are off in
        // both cases.
        label->setTextInteractionFlags(on ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
    }
}

}  // namespace fw
