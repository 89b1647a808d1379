#include "platform/widgets/TextEditControl.h"

#include <algorithm>

#include "platform/widgets/Clipboard.h"
#include "platform/widgets/ControlsSupport.h"
#include "platform/widgets/Menu.h"

namespace fw {

using namespace controls;

std::int64_t TextEditControl::SelStart() const {
    if (!Editing()) return savedSelStart_;
    return Utf16ToCharIndex(PlainText(), Selection().first);
}

std::int64_t TextEditControl::SelLength() const {
    if (!Editing()) return savedSelLength_;
    const auto [start, end] = Selection();
    const QString text = PlainText();
    return Utf16ToCharIndex(text, end) - Utf16ToCharIndex(text, start);
}

void TextEditControl::setSelStart(std::int64_t start) {
    if (!Editing()) return;
    const int at = static_cast<int>(CharToUtf16Index(PlainText(), std::max<std::int64_t>(0, start)));
    Select(at, at);
}

void TextEditControl::setSelLength(std::int64_t length) {
    if (!Editing()) return;
    const QString text = PlainText();
    const std::int64_t start = SelStart();
    const int from = static_cast<int>(CharToUtf16Index(text, start));
    const int to = static_cast<int>(CharToUtf16Index(text, start + std::max<std::int64_t>(0, length)));
    Select(from, std::max(from, to));
}

std::string TextEditControl::SelText() const { return Editing() ? FromQString(SelectedText()) : std::string(); }

void TextEditControl::setSelText(std::string_view text) {
    if (Editing()) ReplaceSelection(text);
}

void TextEditControl::SelectAll() {
    if (widget() != nullptr) Run(Command::SelectAll);
}

void TextEditControl::Copy() {
    if (widget() != nullptr && MayCopy()) Run(Command::Copy);
}

void TextEditControl::Cut() {
    if (widget() != nullptr && MayCopy()) Run(Command::Cut);
}

void TextEditControl::Paste() {
    if (widget() != nullptr) Run(Command::Paste);
}

bool TextEditControl::HandleMenuCommand(std::string_view itemName) {
    if (Control::HandleMenuCommand(itemName)) return true;
    if (!Editing()) return false;
    const auto [start, end] = Selection();
    const bool selection = start != end;
    if (EqualsCI(itemName, "EditCut")) {
        if (!selection || ReadOnly() || !MayCopy()) return false;
        Run(Command::Cut);
        return true;
    }
    if (EqualsCI(itemName, "EditCopy")) {
        if (!selection || !MayCopy()) return false;
        Run(Command::Copy);
        return true;
    }
    if (EqualsCI(itemName, "EditPaste")) {
        if (ReadOnly() || !Clipboard::TextAvailable()) return false;
        ReplaceSelection(Clipboard::Text());
        return true;
    }
    if (EqualsCI(itemName, "EditClear")) {
        if (!selection || ReadOnly()) return false;
        ReplaceSelection({});
        return true;
    }
    if (EqualsCI(itemName, "EditSelectAll")) {
        Run(Command::SelectAll);
        return true;
    }
    return false;
}

void TextEditControl::EnableStandardMenuItems(MenuItem& menuBar) {
    if (!Editing()) return;
    const auto [start, end] = Selection();
    const bool selection = start != end;
    const bool writable = !ReadOnly();
    SetItemEnabled(menuBar, "EditCut", selection && writable && MayCopy());
    SetItemEnabled(menuBar, "EditCopy", selection && MayCopy());
    SetItemEnabled(menuBar, "EditPaste", writable && Clipboard::TextAvailable());
    SetItemEnabled(menuBar, "EditClear", selection && writable);
    SetItemEnabled(menuBar, "EditSelectAll", !PlainText().isEmpty());
}

void TextEditControl::SaveState() {
    savedText_ = Text();
    savedSelStart_ = SelStart();
    savedSelLength_ = SelLength();
}

}  // namespace fw
