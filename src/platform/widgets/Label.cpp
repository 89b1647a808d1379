#include "platform/widgets/Label.h"

#include <QLabel>

#include "platform/widgets/ControlsSupport.h"

namespace fw {

using namespace controls;

Label::Label(std::string text) : Control(new QLabel), text_(std::move(text)) {
    auto* label = static_cast<QLabel*>(widget());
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
        label->setTextInteractionFlags(on ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
    }
}

}  // namespace fw
