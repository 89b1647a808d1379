#include "undo/ListBoxState.h"

#include <algorithm>

#include "platform/core/Dictionary.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Variant.h"
#include "platform/draw/Picture.h"
#include "platform/widgets/ListBox.h"
#include "undo/ValueCompare.h"

namespace MorvaneInternals {

namespace {

fw::Variant TagValue(const fw::Variant& tag) {
    if (auto d = tag.AsObject<fw::Dictionary>()) return Clone(d);
    return tag;
}

const std::vector<fw::Variant>* Rows(const fw::DictionaryRef& state) {
    if (state == nullptr) return nullptr;
    const fw::Variant* rows = state->Find("Rows");
    if (rows == nullptr) return nullptr;
    auto array = rows->AsObject<fw::PropertyListArray>();
    return array != nullptr ? &array->Values : nullptr;
}

}  // namespace

fw::DictionaryRef GetListBoxState(const fw::ListBox& listbox) {
    auto state = std::make_shared<fw::Dictionary>();
    auto rows = std::make_shared<fw::PropertyListArray>();
    for (std::int64_t r = 0; r < listbox.ListCount(); ++r) {
        auto row = std::make_shared<fw::Dictionary>();
        const fw::Variant tag = listbox.RowTag(r);
        if (!tag.IsNil()) row->Set("Tag", TagValue(tag));
        if (auto picture = listbox.RowPicture(r)) row->Set("Picture", picture);
        auto cells = std::make_shared<fw::PropertyListArray>();
        for (std::int64_t c = 0; c < listbox.ColumnCount(); ++c) {
            auto cell = std::make_shared<fw::Dictionary>();
            cell->Set("Text", listbox.Cell(r, c));
            const fw::Variant cellTag = listbox.CellTag(r, c);
            if (!cellTag.IsNil()) cell->Set("Tag", TagValue(cellTag));
            if (listbox.CellType(r, c) == fw::ListBox::TypeCheckBox) cell->Set("State", listbox.CellState(r, c));
            if (listbox.ColumnType(c) == fw::ListBox::TypeCheckBox) cell->Set("Checked", listbox.CellCheck(r, c));
            cells->Values.emplace_back(cell);
        }
        row->Set("Cells", cells);
        rows->Values.emplace_back(row);
    }
    state->Set("Rows", rows);
    state->Set("ListIndex", listbox.ListIndex());
    return state;
}

fw::DictionaryRef GetListboxStateChange(const fw::DictionaryRef& previous, const fw::DictionaryRef& current) {
    const auto* P = Rows(previous);
    const auto* C = Rows(current);
    if (P == nullptr || C == nullptr) return nullptr;
    const std::int64_t lastP = static_cast<std::int64_t>(P->size()) - 1;
    const std::int64_t lastC = static_cast<std::int64_t>(C->size()) - 1;
    const std::int64_t hi = std::max(lastP, lastC), lo = std::min(lastP, lastC);
    auto record = std::make_shared<fw::Dictionary>();
    record->Set("ListIndex", previous->Lookup("ListIndex", std::int64_t{-1}).AsInt64());
    auto equalRows = [&](std::int64_t i, std::int64_t j) {
        auto a = (*P)[static_cast<std::size_t>(i)].AsObject<fw::Dictionary>();
        auto b = (*C)[static_cast<std::size_t>(j)].AsObject<fw::Dictionary>();
        if (a == nullptr || b == nullptr) return a == b;
        return CompareDictionaries(a, b);
    };
    std::int64_t p = 0;
    std::int64_t s = 0;
    bool currentEnded = false;
    for (std::int64_t i = 0; i <= hi; ++i) {
        if (lastP < i) {
            record->Set("ChangeStart", i);
            record->Set("ChangeLength", hi - lo);
            return record;
        }
        if (lastC < i) {
            record->Set("ChangeStart", i);
            record->Set("ChangeLength", std::int64_t{0});
            currentEnded = true;
            break;
        }
        if (!equalRows(i, i)) break;
        ++p;
    }
    if (!currentEnded) {
        if (lastP == lastC && lastC < p) return nullptr;
        record->Set("ChangeStart", p);
        for (std::int64_t k = 0; k <= lo - p; ++k) {
            if (!equalRows(lastP - k, lastC - k)) break;
            ++s;
        }
        record->Set("ChangeLength", lastC - p - s + 1);
    }
    auto changed = std::make_shared<fw::PropertyListArray>();
    for (std::int64_t r = p; r <= lastP - s; ++r) changed->Values.push_back((*P)[static_cast<std::size_t>(r)]);
    if (!changed->Values.empty()) record->Set("ChangedRows", changed);
    return record;
}

void SetListboxFromDictionary(fw::ListBox& listbox, const fw::DictionaryRef& record) {
    const std::int64_t start = record->Value("ChangeStart").AsInt64();
    for (std::int64_t n = 1; n <= record->Value("ChangeLength").AsInt64(); ++n) listbox.RemoveRow(start);
    std::vector<fw::Variant> rows;
    if (auto array = record->Lookup("ChangedRows").AsObject<fw::PropertyListArray>()) rows = array->Values;
    for (std::size_t j = 0; j < rows.size(); ++j) {
        const std::int64_t r = start + static_cast<std::int64_t>(j);
        listbox.InsertRow(r, "", 0);
        auto row = rows[j].AsObject<fw::Dictionary>();
        if (row == nullptr) continue;
        if (row->HasKey("Tag")) listbox.setRowTag(r, row->Value("Tag"));
        if (row->HasKey("Picture")) listbox.setRowPicture(r, row->Value("Picture").AsObject<fw::Picture>());
        auto cells = row->Lookup("Cells").AsObject<fw::PropertyListArray>();
        if (cells == nullptr) continue;
        for (std::size_t c = 0; c < cells->Values.size(); ++c) {
            auto cell = cells->Values[c].AsObject<fw::Dictionary>();
            if (cell == nullptr) continue;
            const auto col = static_cast<std::int64_t>(c);
            if (cell->HasKey("Tag")) listbox.setCellTag(r, col, cell->Value("Tag"));
            if (cell->HasKey("Text")) listbox.setCell(r, col, cell->Value("Text").ToString());
            if (cell->HasKey("State")) {
                listbox.setCellType(r, col, fw::ListBox::TypeCheckBox);
                listbox.setCellState(r, col, cell->Value("State").AsInt64());
            }
            if (cell->HasKey("Checked")) listbox.setCellCheck(r, col, cell->Value("Checked").AsBoolean());
        }
    }
    listbox.setListIndex(record->Value("ListIndex").AsInt64());
}

}  // namespace MorvaneInternals
