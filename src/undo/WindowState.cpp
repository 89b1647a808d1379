// Capturing a window's values and restoring them by control name
// (WindowState.h); the hooks into the undo component (WindowStateHooks.h).

#include "undo/WindowState.h"

#include <QByteArray>
#include <QTextDocument>

#include <string>

#include "platform/core/Dictionary.h"
#include "platform/core/Errors.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Text.h"
#include "platform/core/Variant.h"
#include "platform/draw/Picture.h"
#include "platform/widgets/CheckBox.h"
#include "platform/widgets/ListBox.h"
#include "platform/widgets/PopupMenu.h"
#include "platform/widgets/RadioButton.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/TextArea.h"
#include "platform/widgets/TextField.h"
#include "platform/widgets/Window.h"
#include "undo/RtfBridge.h"
#include "undo/WindowStateHooks.h"

namespace undo {

WindowStateHooks& Hooks() {
    static WindowStateHooks hooks = ComponentHooks();
    return hooks;
}

void ResetHooks() { Hooks() = ComponentHooks(); }

namespace {

// ---- the hooks, with their defaults ----

bool IsIgnored(const fw::Control& control) { return Hooks().IsIgnored && Hooks().IsIgnored(control); }

void InitUndo() {
    if (Hooks().InitUndo) Hooks().InitUndo();
}

void Pause() {
    if (Hooks().PauseUndoChecking) Hooks().PauseUndoChecking();
}

void Resume() {
    if (Hooks().ResumeUndoChecking) Hooks().ResumeUndoChecking();
}

std::optional<fw::DictionaryRef> CustomState(fw::Object& object) {
    if (!Hooks().CustomState) return std::nullopt;
    return Hooks().CustomState(object);
}

bool SetCustomState(fw::Object& object, const fw::DictionaryRef& state) {
    return Hooks().SetCustomState && Hooks().SetCustomState(object, state);
}

std::shared_ptr<fw::ContainerControl> ContainerOf(const std::shared_ptr<fw::Control>& control) {
    const auto host = std::dynamic_pointer_cast<fw::EmbeddedWindowControl>(control);
    return host ? host->Container() : nullptr;
}

// Base64 of `bytes` in lines of kBase64LineLength characters, joined by LF.
std::string Base64Lines(const std::string& bytes) {
    const QByteArray encoded =
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64();
    std::string out;
    out.reserve(static_cast<std::size_t>(encoded.size()) + static_cast<std::size_t>(encoded.size()) / kBase64LineLength);
    for (qsizetype i = 0; i < encoded.size(); i += static_cast<qsizetype>(kBase64LineLength)) {
        if (i > 0) out.push_back('\n');
        out.append(encoded.constData() + i,
                   static_cast<std::size_t>(std::min<qsizetype>(static_cast<qsizetype>(kBase64LineLength),
                                                                encoded.size() - i)));
    }
    return out;
}

// The bytes of Base64 text with line breaks; nullopt when it is not Base64.
std::optional<std::string> FromBase64Lines(std::string_view text) {
    QByteArray compact;
    compact.reserve(static_cast<qsizetype>(text.size()));
    for (const char c : text) {
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t') compact.push_back(c);
    }
    const auto result = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!result) return std::nullopt;
    return result.decoded.toStdString();
}

bool IsStyledArea(const fw::TextArea& area) { return area.MultiLine() && area.Styled(); }

// ---- reading saved values ----

const fw::Variant* Find(const fw::Dictionary& values, std::string_view key) { return values.Find(fw::Variant(key)); }

[[noreturn]] void Missing(std::string_view key) {
    throw fw::KeyNotFoundException("the saved values have no \"" + std::string(key) + "\"");
}

std::int64_t IntegerOf(const fw::Variant& value, std::string_view key) {
    if (!value.IsInteger()) throw fw::TypeMismatchException("\"" + std::string(key) + "\" is not an integer");
    return value.AsInt64();
}

std::string TextOf(const fw::Variant& value, std::string_view key) {
    if (!value.IsString()) throw fw::TypeMismatchException("\"" + std::string(key) + "\" is not a text");
    return std::string(value.TextView());
}

std::int64_t RequiredInteger(const fw::Dictionary& values, std::string_view key) {
    const fw::Variant* value = Find(values, key);
    if (value == nullptr) Missing(key);
    return IntegerOf(*value, key);
}

std::int64_t IntegerOr(const fw::Dictionary& values, std::string_view key, std::int64_t fallback) {
    const fw::Variant* value = Find(values, key);
    return value == nullptr ? fallback : IntegerOf(*value, key);
}

std::string RequiredText(const fw::Dictionary& values, std::string_view key) {
    const fw::Variant* value = Find(values, key);
    if (value == nullptr) Missing(key);
    return TextOf(*value, key);
}

std::shared_ptr<fw::PropertyListArray> DictionaryArray(const fw::Variant& value) {
    auto array = value.AsObject<fw::PropertyListArray>();
    if (!array) return nullptr;
    for (const fw::Variant& element : array->Values) {
        if (!element.AsObject<fw::Dictionary>()) return nullptr;
    }
    return array;
}

void RebuildListBox(fw::ListBox& listBox, const fw::Dictionary& values) {
    listBox.DeleteAllRows();
    if (const fw::Variant* rowsValue = Find(values, "Rows")) {
        const auto rows = DictionaryArray(*rowsValue);
        if (!rows) return;  // not an array of dictionaries: the list stays empty
        for (const fw::Variant& rowValue : rows->Values) {
            const auto row = rowValue.AsObject<fw::Dictionary>();
            listBox.AddRow("");
            const std::int64_t r = listBox.LastIndex();
            if (const fw::Variant* tag = Find(*row, "Tag")) listBox.setRowTag(r, *tag);
            if (const fw::Variant* picture = Find(*row, "Picture")) {
                auto image = picture->AsObject<fw::Picture>();
                if (!image) throw fw::TypeMismatchException("a row's \"Picture\" is not a picture");
                listBox.setRowPicture(r, image);
            }
            if (const fw::Variant* cellsValue = Find(*row, "Cells")) {
                const auto cells = DictionaryArray(*cellsValue);
                if (!cells) throw fw::TypeMismatchException("a row's \"Cells\" is not an array of dictionaries");
                for (std::size_t c = 0; c < cells->Values.size(); ++c) {
                    const auto cell = cells->Values[c].AsObject<fw::Dictionary>();
                    const auto column = static_cast<std::int64_t>(c);
                    if (const fw::Variant* tag = Find(*cell, "Tag")) listBox.setCellTag(r, column, *tag);
                    if (const fw::Variant* text = Find(*cell, "Text")) listBox.setCell(r, column, TextOf(*text, "Text"));
                    if (const fw::Variant* state = Find(*cell, "State"))
                        listBox.setCellState(r, column, IntegerOf(*state, "State"));
                    if (const fw::Variant* checked = Find(*cell, "Checked")) {
                        if (checked->Type() != fw::VarType::Boolean)
                            throw fw::TypeMismatchException("\"Checked\" is not a Boolean");
                        listBox.setCellCheck(r, column, checked->AsBoolean());
                    }
                }
            }
        }
    }
    listBox.setListIndex(IntegerOr(values, "ListIndex", -1));
}

// Applies one control's saved values; a failure ends at the key where it happens.
void ApplySavedValues(fw::Control& control, const fw::Dictionary& values) {
    if (auto* field = dynamic_cast<fw::TextField*>(&control)) {
        if (field->Password()) return;  // a password is never restored from a document
        if (const fw::Variant* value = Find(values, "Value")) field->setText(TextOf(*value, "Value"));
        field->setSelStart(IntegerOr(values, "SelStart", 0));
        field->setSelLength(IntegerOr(values, "SelLength", 0));
    } else if (auto* area = dynamic_cast<fw::TextArea*>(&control)) {
        if (IsStyledArea(*area)) {
            const fw::Variant* value = Find(values, "Value");
            const std::string text = value == nullptr ? std::string() : TextOf(*value, "Value");
            // Text that is not Base64 or not RTF leaves the content as it was.
            if (const auto rtf = FromBase64Lines(text); rtf && area->Document() != nullptr)
                RtfToTextDocument(*rtf, *area->Document());
        } else {
            area->setText(RequiredText(values, "Value"));
        }
        area->setSelStart(RequiredInteger(values, "SelStart"));
        area->setSelLength(RequiredInteger(values, "SelLength"));
    } else if (auto* popup = dynamic_cast<fw::PopupMenu*>(&control)) {
        const std::int64_t index = RequiredInteger(values, "Index");
        if (index < popup->ListCount()) popup->setListIndex(index);
        if (auto* combo = dynamic_cast<fw::ComboBox*>(popup)) combo->setText(RequiredText(values, "Value"));
    } else if (auto* check = dynamic_cast<fw::CheckBox*>(&control)) {
        check->setState(IntegerOr(values, "Value", 0));
    } else if (auto* radio = dynamic_cast<fw::RadioButton*>(&control)) {
        radio->setValue(true);
    } else if (auto* slider = dynamic_cast<fw::Slider*>(&control)) {
        slider->setValue(IntegerOr(values, "Value", 0));
    } else if (auto* list = dynamic_cast<fw::ListBox*>(&control)) {
        RebuildListBox(*list, values);
    }
}

void SetState(const std::shared_ptr<fw::Window>& window, const fw::DictionaryRef& state) {
    if (!window || !state) return;
    SetCustomState(*window, state);  // a window keeping its own state; its answer is not used
    for (const auto& entry : *state) {
        const auto values = entry.value.AsObject<fw::Dictionary>();
        if (!values) continue;
        const std::shared_ptr<fw::Object> target = FindControlByName(window, entry.key.AsString());
        if (!target) continue;
        if (SetCustomState(*target, values)) continue;
        if (const auto control = std::dynamic_pointer_cast<fw::Control>(target)) {
            try {
                ApplySavedValues(*control, *values);
            } catch (const fw::RuntimeException&) {
                // This control keeps what was set before the failure; the others go on.
            }
        } else if (const auto container = std::dynamic_pointer_cast<fw::ContainerControl>(target)) {
            SetState(container, values);
        }
    }
}

}  // namespace

// ---- capturing ----

fw::Variant DictGetSimpleState(const fw::Control& control) {
    if (const auto* field = dynamic_cast<const fw::TextField*>(&control)) {
        if (field->Password()) return {};  // never read
        return field->Text();
    }
    if (const auto* area = dynamic_cast<const fw::TextArea*>(&control)) return area->Text();
    if (const auto* popup = dynamic_cast<const fw::PopupMenu*>(&control)) return popup->Text();
    if (const auto* radio = dynamic_cast<const fw::RadioButton*>(&control)) return radio->Value();
    if (const auto* check = dynamic_cast<const fw::CheckBox*>(&control)) return std::int64_t{check->State()};
    if (const auto* slider = dynamic_cast<const fw::Slider*>(&control)) return std::int64_t{slider->Value()};
    return {};
}

fw::DictionaryRef SimpleDictionary(const std::shared_ptr<fw::Window>& window) {
    if (!window) return nullptr;
    auto dictionary = std::make_shared<fw::Dictionary>();
    for (std::int64_t i = 0; i < window->ControlCount(); ++i) {
        const std::shared_ptr<fw::Control> control = window->Control(i);
        if (const auto custom = CustomState(*control)) {
            dictionary->Set(control->Name(), *custom ? fw::Variant(*custom) : fw::Variant());
        } else if (std::dynamic_pointer_cast<fw::EmbeddedWindowControl>(control)) {
            const auto container = ContainerOf(control);
            if (container && !container->Title().empty())
                dictionary->Set(container->Title(), SimpleDictionary(container));
        } else if (fw::Variant value = DictGetSimpleState(*control); !value.IsNil()) {
            dictionary->Set(control->Name(), std::move(value));
        }
    }
    return dictionary;
}

fw::DictionaryRef ListBoxSavedValues(const fw::ListBox& listBox) {
    auto rows = std::make_shared<fw::PropertyListArray>();
    for (std::int64_t r = 0; r < listBox.ListCount(); ++r) {
        auto row = std::make_shared<fw::Dictionary>();
        const fw::Variant tag = listBox.RowTag(r);
        if (const auto tagDictionary = tag.AsObject<fw::Dictionary>()) {
            row->Set("Tag", fw::DeepCopy(*tagDictionary));
        } else if (!tag.IsNil()) {
            row->Set("Tag", tag);
        }
        if (const fw::PictureRef picture = listBox.RowPicture(r)) row->Set("Picture", picture);
        auto cells = std::make_shared<fw::PropertyListArray>();
        for (std::int64_t c = 0; c < listBox.ColumnCount(); ++c) {
            auto cell = std::make_shared<fw::Dictionary>();
            cell->Set("Text", listBox.Cell(r, c));
            if (const fw::Variant cellTag = listBox.CellTag(r, c); !cellTag.IsNil()) cell->Set("Tag", cellTag);
            if (listBox.CellType(r, c) == 2) cell->Set("State", std::int64_t{listBox.CellState(r, c)});
            if (listBox.ColumnType(c) == 2) cell->Set("Checked", listBox.CellCheck(r, c));
            cells->Values.emplace_back(std::move(cell));
        }
        row->Set("Cells", std::move(cells));
        rows->Values.emplace_back(std::move(row));
    }
    auto state = std::make_shared<fw::Dictionary>();
    state->Set("Rows", std::move(rows));
    state->Set("ListIndex", std::int64_t{listBox.ListIndex()});
    return state;
}

fw::DictionaryRef XMLGetStateForSaving(const std::shared_ptr<fw::Control>& control) {
    if (!control || IsIgnored(*control)) return nullptr;
    fw::DictionaryRef values = std::make_shared<fw::Dictionary>();
    if (const auto custom = CustomState(*control)) {
        values = *custom ? fw::DeepCopy(*custom) : nullptr;
    } else if (const auto field = std::dynamic_pointer_cast<fw::TextField>(control)) {
        if (field->Password()) return nullptr;  // a password is never saved
        values->Set("Value", field->Text());
        values->Set("SelStart", std::int64_t{field->SelStart()});
        values->Set("SelLength", std::int64_t{field->SelLength()});
    } else if (const auto area = std::dynamic_pointer_cast<fw::TextArea>(control)) {
        if (IsStyledArea(*area)) {
            const QTextDocument* document = area->Document();
            values->Set("Value", Base64Lines(document != nullptr ? TextDocumentToRtf(*document) : std::string()));
        } else {
            values->Set("Value", area->Text());
        }
        values->Set("SelStart", std::int64_t{area->SelStart()});
        values->Set("SelLength", std::int64_t{area->SelLength()});
    } else if (const auto popup = std::dynamic_pointer_cast<fw::PopupMenu>(control)) {
        values->Set("Value", popup->Text());
        values->Set("Index", std::int64_t{popup->ListIndex()});
    } else if (const auto radio = std::dynamic_pointer_cast<fw::RadioButton>(control)) {
        if (radio->Value()) values->Set("Value", true);
    } else if (const auto check = std::dynamic_pointer_cast<fw::CheckBox>(control)) {
        values->Set("Value", std::int64_t{check->State()});
    } else if (const auto slider = std::dynamic_pointer_cast<fw::Slider>(control)) {
        values->Set("Value", std::int64_t{slider->Value()});
    } else if (const auto list = std::dynamic_pointer_cast<fw::ListBox>(control)) {
        values = Hooks().ListBoxState ? Hooks().ListBoxState(*list) : ListBoxSavedValues(*list);
    }
    if (!values || values->Count() == 0) return nullptr;
    values->RemoveIfPresent(fw::Variant("UndoType"));
    return values;
}

fw::DictionaryRef XMLGetStateAsDict(const std::shared_ptr<fw::Window>& window) {
    InitUndo();
    if (!window) return nullptr;
    auto dictionary = std::make_shared<fw::Dictionary>();
    if (const auto custom = CustomState(*window)) {
        if (*custom) dictionary->Set(fw::Variant(window), *custom);
        return dictionary;
    }
    for (std::int64_t i = 0; i < window->ControlCount(); ++i) {
        const std::shared_ptr<fw::Control> control = window->Control(i);
        if (IsIgnored(*control)) continue;
        if (std::dynamic_pointer_cast<fw::EmbeddedWindowControl>(control)) {
            const auto container = ContainerOf(control);
            if (!container) continue;
            if (const auto custom = CustomState(*container)) {
                if (*custom) dictionary->Set(fw::Variant(container), *custom);
            } else {
                dictionary->Set(fw::Variant(container), XMLGetStateAsDict(container));
            }
        } else if (fw::DictionaryRef values = XMLGetStateForSaving(control)) {
            dictionary->Set(fw::Variant(control), std::move(values));
        }
    }
    return dictionary;
}

std::string XMLFromWindow(const std::shared_ptr<fw::Window>& window) {
    InitUndo();
    return XMLDictToDoc(XMLGetStateAsDict(window));
}

// ---- restoring ----

std::shared_ptr<fw::Object> FindControlByName(const std::shared_ptr<fw::Window>& window, std::string_view name) {
    if (!window) return nullptr;
    for (std::int64_t i = 0; i < window->ControlCount(); ++i) {
        std::shared_ptr<fw::Control> control = window->Control(i);
        if (fw::EqualsCI(control->Name(), name)) return control;
    }
    for (std::int64_t i = 0; i < window->ControlCount(); ++i) {
        if (auto container = ContainerOf(window->Control(i)); container && fw::EqualsCI(container->Title(), name))
            return container;
    }
    return nullptr;
}

void XMLToWindow(const std::shared_ptr<fw::Window>& window, const std::optional<std::string>& document,
                 bool clearUndos) {
    InitUndo();
    Pause();
    if (!document) {
        Resume();
        return;
    }
    try {
        // Read completely before any control changes: a document that does
        // not read changes nothing.
        const fw::DictionaryRef state = XMLDocToDict(*document);
        SetState(window, state);
    } catch (...) {
        Resume();
        throw;
    }
    Resume();
    if (clearUndos && Hooks().DiscardUndosOf) Hooks().DiscardUndosOf(window);
}

}  // namespace undo
