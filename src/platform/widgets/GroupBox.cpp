/*
 * Keeps the caption as the framework's string and mirrors it in the QGroupBox title.
 */
#include "platform/widgets/GroupBox.h"

#include <QGroupBox>

#include "platform/core/Text.h"

namespace fw {

GroupBox::GroupBox(std::string caption) : Control(new QGroupBox), caption_(std::move(caption)) {
    static_cast<QGroupBox*>(widget())->setTitle(ToQString(caption_));
}

std::string GroupBox::Caption() const { return caption_; }

void GroupBox::setCaption(std::string caption) {
    caption_ = std::move(caption);
    // Without a widget only the stored caption changes, and Caption() still answers it.
    if (auto* box = static_cast<QGroupBox*>(widget())) box->setTitle(ToQString(caption_));
}

QWidget* GroupBox::HostWidget(std::int64_t) { return widget(); }

}  // namespace fw
