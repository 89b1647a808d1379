// The group editor's bounds fields: filled from the selected group, stored
// back into the group they showed, and picked on screen with "Select".

#include "platform/core/Dictionary.h"
#include "grid/DataView.h"
#include "platform/core/Errors.h"
#include "platform/core/Variant.h"
#include "sessions/Globals.h"
#include "windows/GroupEditWIndow.h"
#include "windows/WindowServices.h"

void GroupEditWIndow::StoreFieldsInto(const std::string& key) {
    if (GroupsDictionary == nullptr) return;
    const fw::Variant* value = GroupsDictionary->Find(key);
    const fw::DictionaryRef record = value != nullptr ? value->AsObject<fw::Dictionary>() : nullptr;
    if (record == nullptr) return;
    record->Set(std::string(Globals::Keys::HPosition), hPosition_->Text());
    record->Set(std::string(Globals::Keys::WPosition), wPosition_->Text());
    record->Set(std::string(Globals::Keys::XPosition), xPosition_->Text());
    record->Set(std::string(Globals::Keys::YPosition), yPosition_->Text());
}

void GroupEditWIndow::StoreFields() {
    const std::int64_t row = listbox1_->ListIndex();
    if (row < 0) return;
    StoreFieldsInto(listbox1_->Cell(row, kKeyColumn));
}

void GroupEditWIndow::Listbox1_Change() {
    auto& grid = *listbox1_;
    // What was typed belongs to the group the fields showed, however the
    // selection moved (a click, the keyboard, code).
    if (shownKey_) StoreFieldsInto(*shownKey_);
    const std::int64_t row = grid.ListIndex();
    if (row < 0) {
        // The fields keep their texts; nothing typed now is stored.
        shownKey_.reset();
        return;
    }
    shownKey_ = grid.Cell(row, kKeyColumn);
    const fw::DictionaryRef record = RecordOfRow(row);
    EnableBoxFor(row);
    xPosition_->setText(Globals::ReadText(record, Globals::Keys::XPosition));
    yPosition_->setText(Globals::ReadText(record, Globals::Keys::YPosition));
    hPosition_->setText(Globals::ReadText(record, Globals::Keys::HPosition));
    wPosition_->setText(Globals::ReadText(record, Globals::Keys::WPosition));
}

bool GroupEditWIndow::Listbox1_MouseDown(std::int64_t, std::int64_t) {
    StoreFields();
    return false;
}

void GroupEditWIndow::PushButton1_Action() {
    fw::Guard("GroupEditWIndow.PushButton1.Action", [&] {
        if (WindowServices::SelectPosition) {
            WindowServices::SelectPosition(xPosition_, yPosition_, wPosition_, hPosition_);
        }
    });
}
