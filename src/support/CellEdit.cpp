#include "support/CellEdit.h"

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include "platform/core/Errors.h"
#include "platform/core/Variant.h"
#include "platform/core/ZarvoEvent.h"
#include "platform/widgets/Clipboard.h"
#include "platform/core/Text.h"

namespace {

// The keyboard's Paste keys (Ctrl+V, Shift+Insert) pressed in `field`'s own
// widget: they act as the Edit menu's Paste, so the owner gets its say even
// where no menu item carries the shortcut.
bool IsPasteKey(const fw::Control& field, QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || watched != field.NativeWidget()) return false;
    return static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste);
}

// The control's own paste: the clipboard's text replaces the selection,
// unless the field would then hold too much (refused with a notice); false
// when the clipboard holds no text.
template <class Field>
bool PasteClipboardText(Field& field) {
    if (!fw::Clipboard::TextAvailable()) return false;
    const std::string text = fw::Clipboard::Text();
    const std::size_t held = field.Text().size();
    const std::size_t kept = held - std::min(held, field.SelText().size());
    if (PastedTextFitsCell(kept + text.size())) field.setSelText(text);
    return true;
}

}  // namespace

// ------------------------------------------------------------------ the size of pasted text

bool PastedTextFitsCell(std::size_t bytes) {
    if (bytes <= kCellPasteMaxBytes) return true;
    fw::ReportNotice("The clipboard text was not pasted: a cell would hold more than 65,536 bytes.");
    return false;
}

// ------------------------------------------------------------------ paste-aware text controls

template <class Field, class Self>
bool PasteHandlerOf<Field, Self>::_EditPaste_Action() {
    if (ZarvoRaise(HandlePaste, false, static_cast<Self&>(*this))) return true;
    return PasteClipboardText(*this);
}

template <class Field, class Self>
bool PasteHandlerOf<Field, Self>::HandleMenuCommand(std::string_view itemName) {
    // A handler bound to the command's name comes first, as for every control.
    if (fw::EqualsCI(itemName, "EditPaste")) return fw::Control::HandleMenuCommand(itemName) || _EditPaste_Action();
    return fw::TextEditOf<Field>::HandleMenuCommand(itemName);
}

template <class Field, class Self>
bool PasteHandlerOf<Field, Self>::FilterEvent(QObject* watched, QEvent* event) {
    if (!this->IsClosed() && IsPasteKey(*this, watched, event)) {
        bool handled = false;
        this->Raise("EditPaste", [&] { handled = _EditPaste_Action(); });
        if (handled) return true;
        // Not pasted: the key goes its usual way (KeyDown), but never to Qt's
        // own paste, which would replace the selection with nothing.
        fw::TextEditOf<Field>::FilterEvent(watched, event);
        return true;
    }
    return fw::TextEditOf<Field>::FilterEvent(watched, event);
}

template class PasteHandlerOf<fw::TextField, textFieldWithPasteHandler>;
template class PasteHandlerOf<fw::TextArea, textAreaWithPasteHandler>;

textFieldWithPasteHandler::textFieldWithPasteHandler(std::string text) : PasteHandlerOf(std::move(text)) {}

textAreaWithPasteHandler::textAreaWithPasteHandler(std::string text) : PasteHandlerOf(std::move(text)) {}

// ------------------------------------------------------------------ CellEdit

namespace {

constexpr std::int64_t kDesignWidth = 300;
constexpr std::int64_t kDesignHeight = 58;
constexpr std::int64_t kInset = 3;

// The text read as the value's type: its own text form exactly, else the
// shared conversion of a text value.
fw::Variant ReadAs(const std::string& text, fw::VarType type) {
    const fw::Variant asText(text);
    auto exact = [&](fw::VarType t) { return fw::Variant::FromString(text, t); };
    switch (type) {
        case fw::VarType::Int32:
        case fw::VarType::Int64: {
            if (auto v = exact(fw::VarType::Int64)) return *v;
            return fw::Variant(asText.AsInt64());
        }
        case fw::VarType::Single: {
            if (auto v = exact(fw::VarType::Single)) return *v;
            return fw::Variant(asText.AsSingle());
        }
        case fw::VarType::Double: {
            if (auto v = exact(fw::VarType::Double)) return *v;
            return fw::Variant(asText.AsDouble());
        }
        case fw::VarType::Currency: return fw::Variant(asText.AsCurrency());
        case fw::VarType::Date: {
            // A typing slip must not become a failure that ends the
            // application: text that is no date comes back as the text.
            if (auto v = exact(fw::VarType::Date)) return *v;
            return asText;
        }
        case fw::VarType::Boolean: return fw::Variant(asText.AsBoolean());
        case fw::VarType::Color: return fw::Variant(asText.AsColor());
        default: return asText;
    }
}

}  // namespace

std::shared_ptr<CellEdit> CellEdit::Create() {
    auto edit = std::make_shared<CellEdit>(Passkey{});
    edit->Build();
    return edit;
}

CellEdit::CellEdit(Passkey) : ContainerControl(kDesignWidth, kDesignHeight) {}

CellEdit::~CellEdit() {
    // The handlers of the inner editors find this editor through weak
    // references; nothing is left to undo here. mValue goes with the editor.
}

void CellEdit::Build() {
    auto self = std::static_pointer_cast<CellEdit>(shared_from_this());
    const std::weak_ptr<CellEdit> weak = self;
    const fw::Rect design(kInset, kInset, kDesignWidth - 2 * kInset, kDesignHeight - 2 * kInset);

    auto lockAll = [](fw::Control& c) {
        c.setLockLeft(true);
        c.setLockTop(true);
        c.setLockRight(true);
        c.setLockBottom(true);
    };

    // Placing order is the tab order: TextArea1 first.
    TextArea1_ = fw::Add<textAreaWithPasteHandler>(std::shared_ptr<fw::Window>(self), "TextArea1", design);
    lockAll(*TextArea1_);
    TextArea1_->setMultiLine(true);
    TextArea1_->setStyled(true);
    TextArea1_->setHasBorder(true);
    TextArea1_->setScrollbarVertical(true);
    TextArea1_->setScrollbarHorizontal(false);
    // Tab reaches the key event (the owner may act on it) and otherwise
    // moves the focus; no tab characters are typed.
    TextArea1_->setAcceptTabs(true);
    TextArea1_->setVisible(false);

    TextField1_ = fw::Add<textFieldWithPasteHandler>(std::shared_ptr<fw::Window>(self), "TextField1", design);
    lockAll(*TextField1_);
    TextField1_->setHasBorder(true);
    TextField1_->setPassword(false);
    TextField1_->setAcceptTabs(true);
    TextField1_->setVisible(true);

    TextArea1_->OnLostFocus = [weak](fw::Control&) {
        if (auto e = weak.lock()) e->TextArea1_LostFocus();
    };
    TextArea1_->OnKeyDown = [weak](fw::Control&, const std::string& key) {
        auto e = weak.lock();
        return e != nullptr && e->TextArea1_KeyDown(key);
    };
    TextArea1_->OnGotFocus = [weak](fw::Control&) {
        if (auto e = weak.lock()) e->TextArea1_GotFocus();
    };
    TextArea1_->OnTextChange = [weak](fw::TextArea&) {
        if (auto e = weak.lock()) e->TextArea1_TextChange();
    };
    TextArea1_->HandlePaste = [weak](textAreaWithPasteHandler&) {
        auto e = weak.lock();
        return e != nullptr && e->TextArea1_HandlePaste();
    };

    TextField1_->OnLostFocus = [weak](fw::Control&) {
        if (auto e = weak.lock()) e->TextField1_LostFocus();
    };
    TextField1_->OnKeyDown = [weak](fw::Control&, const std::string& key) {
        auto e = weak.lock();
        return e != nullptr && e->TextField1_KeyDown(key);
    };
    TextField1_->OnGotFocus = [weak](fw::Control&) {
        if (auto e = weak.lock()) e->TextField1_GotFocus();
    };
    TextField1_->OnTextChange = [weak](fw::TextField&) {
        if (auto e = weak.lock()) e->TextField1_TextChange();
    };
    TextField1_->HandlePaste = [weak](textFieldWithPasteHandler&) {
        auto e = weak.lock();
        return e != nullptr && e->TextField1_HandlePaste();
    };
}

// ---- events of the container

void CellEdit::Event_Open() {
    // TextField1 takes TextArea1's place.
    TextField1_->setTop(TextArea1_->Top());
    TextField1_->setLeft(TextArea1_->Left());
    TextField1_->setWidth(TextArea1_->Width());
    TextField1_->setHeight(TextArea1_->Height());
    // As a control of its holder: locked to all four sides, taking the focus
    // from a click (it hands it on, see Event_GotFocus) and seeing Tab.
    setLockLeft(true);
    setLockTop(true);
    setLockRight(true);
    setLockBottom(true);
    if (auto embedding = EmbeddingControl()) {
        embedding->setAcceptTabs(true);
        // Not in the Tab chain: Shift-Tab out of an inner editor would land on
        // the container and be handed straight back.
        if (QWidget* w = embedding->NativeWidget()) w->setFocusPolicy(Qt::ClickFocus);
    }
    ContainerControl::Event_Open();
}

void CellEdit::Event_GotFocus() {
    if (auto editor = Editor()) editor->SetFocus();
    ContainerControl::Event_GotFocus();
}

// ---- the inner editors' handlers

void CellEdit::TextArea1_LostFocus() { RaiseLostFocus(); }
bool CellEdit::TextArea1_KeyDown(const std::string& key) { return RaiseKeyDown(key); }
void CellEdit::TextArea1_GotFocus() { RaiseGotFocus(); }
void CellEdit::TextArea1_TextChange() { RaiseTextChange(); }
bool CellEdit::TextArea1_HandlePaste() { return RaisePaste(); }
void CellEdit::TextField1_LostFocus() { RaiseLostFocus(); }
bool CellEdit::TextField1_KeyDown(const std::string& key) { return RaiseKeyDown(key); }
void CellEdit::TextField1_GotFocus() { RaiseGotFocus(); }
void CellEdit::TextField1_TextChange() { RaiseTextChange(); }
bool CellEdit::TextField1_HandlePaste() { return RaisePaste(); }

void CellEdit::RaiseGotFocus() { ZarvoRaise(mGotFocus, *this); }
void CellEdit::RaiseLostFocus() { ZarvoRaise(mlostfocus, *this); }
bool CellEdit::RaiseKeyDown(const std::string& key) { return ZarvoRaise(mKeyDown, false, *this, key); }
void CellEdit::RaiseTextChange() { ZarvoRaise(mTextChange, *this); }
bool CellEdit::RaisePaste() { return ZarvoRaise(HandlePaste, false, *this); }

// ---- properties

std::shared_ptr<fw::TextEdit> CellEdit::Editor() {
    if (mMultiline) return TextArea1_;
    TextField1_->setPassword(Password_);
    return TextField1_;
}

void CellEdit::setMultiline(bool on) {
    mMultiline = on;
    TextArea1_->setVisible(on);
    TextField1_->setVisible(!on);
}

fw::Variant CellEdit::Value() {
    const std::string text = Editor()->Text();
    return ReadAs(text, mValue.Type());
}

void CellEdit::setValue(const fw::Variant& value) {
    mValue = value;
    Editor()->setText(value.ToString());
}

std::int64_t CellEdit::TextSize() const {
    const double size = mMultiline ? TextArea1_->TextSize() : TextField1_->TextSize();
    return static_cast<std::int64_t>(std::trunc(size));
}

void CellEdit::setTextSize(std::int64_t points) {
    TextArea1_->setTextSize(static_cast<double>(points));
    TextField1_->setTextSize(static_cast<double>(points));
}

void CellEdit::Reposition(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height, bool grow) {
    std::int64_t newHeight = height;
    if (grow && mMultiline) {
        // The text's height at the present width, with the area's frame, so
        // the whole text shows without scrolling.
        double textHeight = TextArea1_->TextHeight();
        if (auto* area = qobject_cast<QTextEdit*>(TextArea1_->NativeWidget())) {
            textHeight += 2.0 * area->frameWidth();
        }
        const double needed = static_cast<double>(Height() - TextArea1_->Height()) + textHeight;
        newHeight = static_cast<std::int64_t>(std::trunc(std::max(static_cast<double>(height), needed)));
        TextArea1_->setScrollbarHorizontal(false);
        TextArea1_->setScrollbarVertical(false);
    } else {
        TextArea1_->setScrollbarHorizontal(false);
        TextArea1_->setScrollbarVertical(true);
    }
    setBounds(fw::Rect(left, top, width, newHeight));
}

double CellEdit::winscale() const {
    auto parent = Parent();
    if (const auto* source = dynamic_cast<const WinScaleSource*>(parent.get())) {
        return static_cast<double>(source->WinScale());
    }
    return 1.0;
}

std::string CellEdit::VarTypeString(const fw::Variant& value) { return std::string(fw::TypeName(value.Type())); }
