// The data store's per-cell attributes other than values, types and heights:
// the format dictionary (alignment, colours, font, bold, italic, text size)
// and the sparse maps of borders, border colours, check states, check-box
// enabling, containers, cue texts, format strings, help tags, option lists,
// pictures, tags and wrap modes.
//
// Every map is keyed by cell key, so an attribute stays with its cell when
// rows or columns move. A map holds an entry only where the attribute differs
// from its unset value (the format colours, containers and the format
// dictionary given whole keep whatever they are given).
//
// Index rules:
// - Getters answer their unset value for a cell outside the table (a row
//   outside the listed rows or a column outside Columns) without touching
//   any map.
// - The format setters and the border setters raise fw::OutOfBoundsException
//   for a row outside the listed rows, before anything is stored. For a
//   column outside Columns they store nothing and notify nobody: no entry
//   ever goes under the key that stands for "past the last column".
// - The other setters do nothing for a cell outside the table.

#include <algorithm>
#include <string_view>

#include "grid/store/DataSourceData.h"
#include "platform/core/Errors.h"

namespace ZarvoDataView::Internal {

namespace {

constexpr std::string_view kAlignment = "Alignment";
constexpr std::string_view kBackgroundColor = "BackgroundColor";
constexpr std::string_view kBold = "Bold";
constexpr std::string_view kFont = "Font";
constexpr std::string_view kItalic = "Italic";
constexpr std::string_view kTextColor = "TextColor";
constexpr std::string_view kTextSize = "TextSize";
constexpr std::string_view kVerticalAlignment = "VerticalAlignment";

// The stored value of `key` in the cell's format dictionary, or null.
const fw::Variant* FormatEntry(const CellMap<fw::DictionaryRef>& formats, std::uint64_t cellKey,
                               std::string_view key) {
    const auto it = formats.find(cellKey);
    if (it == formats.end() || !it->second) return nullptr;
    return it->second->Find(fw::Variant(key));
}

// Stores `value` under `key` in the cell's format dictionary when `keep`,
// else removes the key; with `removeEmpty` a dictionary left without keys is
// removed too (the colour setters keep theirs).
void WriteFormat(CellMap<fw::DictionaryRef>& formats, std::uint64_t cellKey, std::string_view key, bool keep,
                 const fw::Variant& value, bool removeEmpty) {
    fw::DictionaryRef& format = formats[cellKey];
    if (!format) format = std::make_shared<fw::Dictionary>();
    if (keep) {
        format->Set(fw::Variant(key), value);
    } else {
        format->RemoveIfPresent(fw::Variant(key));
    }
    if (removeEmpty && format->Count() == 0) formats.erase(cellKey);
}

template <class T>
T MapValue(const CellMap<T>& map, std::uint64_t key, const T& unset) {
    if (map.empty()) return unset;
    const auto it = map.find(key);
    return it != map.end() ? it->second : unset;
}

template <class T>
void StoreOrErase(CellMap<T>& map, std::uint64_t key, bool store, const T& value) {
    if (store) {
        map[key] = value;
    } else {
        map.erase(key);
    }
}

}  // namespace

// ---- Cell format attributes --------------------------------------------------------

// The format setters share one shape: the row must be listed (Rows raises
// otherwise) and the column must be one of Columns (else nothing happens);
// then WriteFormat stores or removes the key, and the host views hear of the
// cell every time, also when nothing changed.
std::int64_t DataSource::CellAlignment(std::int64_t row, std::int64_t column) const {
    if (!InRowRange(row) || !InColumnRange(column)) return 0;
    const fw::Variant* v = FormatEntry(d_->cellAttributes_.formats, KeyAt(row, column), kAlignment);
    return v != nullptr ? v->AsInt64() : 0;
}

void DataSource::setCellAlignment(std::int64_t row, std::int64_t column, std::int64_t value) {
    const std::uint32_t id = Rows(row);
    if (!InColumnRange(column)) return;
    WriteFormat(d_->cellAttributes_.formats, Make_cellKey(id, column), kAlignment, value > 0, fw::Variant(value), true);
    RaiseCellChanged(row, column, false);
}

fw::Color DataSource::CellBackgroundColor(std::int64_t row, std::int64_t column) const {
    if (!InRowRange(row) || !InColumnRange(column)) return fw::Color::NoColor();
    const fw::Variant* v = FormatEntry(d_->cellAttributes_.formats, KeyAt(row, column), kBackgroundColor);
    return v != nullptr ? v->AsColor() : fw::Color::NoColor();
}

void DataSource::setCellBackgroundColor(std::int64_t row, std::int64_t column, fw::Color value) {
    const std::uint32_t id = Rows(row);
    if (!InColumnRange(column)) return;
    WriteFormat(d_->cellAttributes_.formats, Make_cellKey(id, column), kBackgroundColor, true, fw::Variant(value), false);
    RaiseCellChanged(row, column, false);
}

bool DataSource::CellBold(std::int64_t row, std::int64_t column) const {
    if (!InRowRange(row) || !InColumnRange(column)) return false;
    const fw::Variant* v = FormatEntry(d_->cellAttributes_.formats, KeyAt(row, column), kBold);
    return v != nullptr ? v->AsBoolean() : Columns()[static_cast<std::size_t>(column)]->TextBold;
}

void DataSource::setCellBold(std::int64_t row, std::int64_t column, bool value) {
    const std::uint32_t id = Rows(row);
    if (!InColumnRange(column)) return;
    WriteFormat(d_->cellAttributes_.formats, Make_cellKey(id, column), kBold, value, fw::Variant(true), true);
    RaiseCellChanged(row, column, false);
}

std::string DataSource::CellFont(std::int64_t row, std::int64_t column) const {
    if (!InRowRange(row) || !InColumnRange(column)) return {};
    const fw::Variant* v = FormatEntry(d_->cellAttributes_.formats, KeyAt(row, column), kFont);
    return v != nullptr ? v->ToString() : Columns()[static_cast<std::size_t>(column)]->TextFont;
}

void DataSource::setCellFont(std::int64_t row, std::int64_t column, const std::string& value) {
    const std::uint32_t id = Rows(row);
    if (!InColumnRange(column)) return;
    WriteFormat(d_->cellAttributes_.formats, Make_cellKey(id, column), kFont, !value.empty(), fw::Variant(value), true);
    RaiseCellChanged(row, column, false);
}

bool DataSource::CellItalic(std::int64_t row, std::int64_t column) const {
    if (!InRowRange(row) || !InColumnRange(column)) return false;
    const fw::Variant* v = FormatEntry(d_->cellAttributes_.formats, KeyAt(row, column), kItalic);
    return v != nullptr ? v->AsBoolean() : Columns()[static_cast<std::size_t>(column)]->TextItalic;
}

void DataSource::setCellItalic(std::int64_t row, std::int64_t column, bool value) {
    const std::uint32_t id = Rows(row);
    if (!InColumnRange(column)) return;
    WriteFormat(d_->cellAttributes_.formats, Make_cellKey(id, column), kItalic, value, fw::Variant(true), true);
    RaiseCellChanged(row, column, false);
}

fw::Color DataSource::CellTextColor(std::int64_t row, std::int64_t column) const {
    if (!InRowRange(row) || !InColumnRange(column)) return fw::Color::NoColor();
    const fw::Variant* v = FormatEntry(d_->cellAttributes_.formats, KeyAt(row, column), kTextColor);
    return v != nullptr ? v->AsColor() : fw::Color::NoColor();
}

void DataSource::setCellTextColor(std::int64_t row, std::int64_t column, fw::Color value) {
    const std::uint32_t id = Rows(row);
    if (!InColumnRange(column)) return;
    WriteFormat(d_->cellAttributes_.formats, Make_cellKey(id, column), kTextColor, true, fw::Variant(value), false);
    RaiseCellChanged(row, column, false);
}

std::int64_t DataSource::CellTextSize(std::int64_t row, std::int64_t column) const {
    if (!InRowRange(row) || !InColumnRange(column)) return 0;
    const fw::Variant* v = FormatEntry(d_->cellAttributes_.formats, KeyAt(row, column), kTextSize);
    return v != nullptr ? v->AsInt64() : Columns()[static_cast<std::size_t>(column)]->TextSize;
}

void DataSource::setCellTextsize(std::int64_t row, std::int64_t column, std::int64_t value) {
    const std::uint32_t id = Rows(row);
    if (!InColumnRange(column)) return;
    WriteFormat(d_->cellAttributes_.formats, Make_cellKey(id, column), kTextSize, value > 0, fw::Variant(value), true);
    RaiseCellChanged(row, column, false);
}

std::int64_t DataSource::CellVerticalAlignment(std::int64_t row, std::int64_t column) const {
    if (!InRowRange(row) || !InColumnRange(column)) return 0;
    const fw::Variant* v = FormatEntry(d_->cellAttributes_.formats, KeyAt(row, column), kVerticalAlignment);
    return v != nullptr ? v->AsInt64() : 0;
}

void DataSource::setCellVerticalAlignment(std::int64_t row, std::int64_t column, std::int64_t value) {
    const std::uint32_t id = Rows(row);
    if (!InColumnRange(column)) return;
    WriteFormat(d_->cellAttributes_.formats, Make_cellKey(id, column), kVerticalAlignment, value > 0, fw::Variant(value), true);
    RaiseCellChanged(row, column, false);
}

fw::DictionaryRef DataSource::CellFormat(std::int64_t row, std::int64_t column) const {
    if (!InRowRange(row) || !InColumnRange(column)) return nullptr;
    return MapValue(d_->cellAttributes_.formats, KeyAt(row, column), fw::DictionaryRef());
}

void DataSource::setCellFormat(std::int64_t row, std::int64_t column, const fw::DictionaryRef& format) {
    if (!InRowRange(row) || !InColumnRange(column)) return;
    const std::uint64_t key = KeyAt(row, column);
    StoreOrErase(d_->cellAttributes_.formats, key, format != nullptr, format);
}

bool DataSource::HasCellFormats() const { return !d_->cellAttributes_.formats.empty(); }

// ---- Borders ---------------------------------------------------------------------

// Border styles: an entry for a style above 0. Border colours: an entry for
// every colour but the no-colour value. Both setters raise for a row outside
// the listed rows and ignore a column outside Columns. Every side is kept
// alike, in its own maps; the per-side accessors name the side.
std::int64_t DataSource::CellBorder(CellSide side, std::int64_t row, std::int64_t column) const {
    if (!InRowRange(row) || !InColumnRange(column)) return 0;
    return MapValue(d_->cellAttributes_.borders[SideIndex(side)], KeyAt(row, column), std::int64_t{0});
}

void DataSource::setCellBorder(CellSide side, std::int64_t row, std::int64_t column, std::int64_t style) {
    const std::uint32_t id = Rows(row);
    if (!InColumnRange(column)) return;
    StoreOrErase(d_->cellAttributes_.borders[SideIndex(side)], Make_cellKey(id, column), style > 0, style);
}

fw::Color DataSource::CellBorderColor(CellSide side, std::int64_t row, std::int64_t column,
                                      fw::Color defaultColor) const {
    if (!InRowRange(row) || !InColumnRange(column)) return defaultColor;
    return MapValue(d_->cellAttributes_.borderColors[SideIndex(side)], KeyAt(row, column), defaultColor);
}

void DataSource::setCellBorderColor(CellSide side, std::int64_t row, std::int64_t column, fw::Color color) {
    const std::uint32_t id = Rows(row);
    if (!InColumnRange(column)) return;
    StoreOrErase(d_->cellAttributes_.borderColors[SideIndex(side)], Make_cellKey(id, column),
                 color != fw::Color::NoColor(), color);
}

#define MARQUELL_STORE_BORDER_SIDE(Side)                                                                    \
    std::int64_t DataSource::CellBorder##Side(std::int64_t row, std::int64_t column) const {                \
        return CellBorder(CellSide::Side, row, column);                                                     \
    }                                                                                                       \
    void DataSource::setCellBorder##Side(std::int64_t row, std::int64_t column, std::int64_t style) {       \
        setCellBorder(CellSide::Side, row, column, style);                                                  \
    }                                                                                                       \
    fw::Color DataSource::CellBorderColor##Side(std::int64_t row, std::int64_t column, fw::Color defaultColor) \
        const {                                                                                             \
        return CellBorderColor(CellSide::Side, row, column, defaultColor);                                  \
    }                                                                                                       \
    void DataSource::setCellBorderColor##Side(std::int64_t row, std::int64_t column, fw::Color color) {     \
        setCellBorderColor(CellSide::Side, row, column, color);                                             \
    }

MARQUELL_STORE_BORDER_SIDE(Left)
MARQUELL_STORE_BORDER_SIDE(Top)
MARQUELL_STORE_BORDER_SIDE(Right)
MARQUELL_STORE_BORDER_SIDE(Bottom)

#undef MARQUELL_STORE_BORDER_SIDE

bool DataSource::HasCellBorders() const {
    return std::ranges::any_of(d_->cellAttributes_.borders, [](const auto& map) { return !map.empty(); });
}

void DataSource::ClearBorders() {
    for (auto& map : d_->cellAttributes_.borders) map.clear();
    for (auto& map : d_->cellAttributes_.borderColors) map.clear();
}

// ---- Check states ------------------------------------------------------------------

std::int64_t DataSource::CellState(std::int64_t row, std::int64_t column) const {
    if (!InRowRange(row) || !InColumnRange(column)) return 0;
    return MapValue(d_->cellAttributes_.states, KeyAt(row, column), std::int64_t{0});
}

void DataSource::setCellState(std::int64_t row, std::int64_t column, std::int64_t state) {
    if (!InRowRange(row) || !InColumnRange(column)) return;
    StoreOrErase(d_->cellAttributes_.states, KeyAt(row, column), state > 0, state);
}

bool DataSource::CellCheck(std::int64_t row, std::int64_t column) const { return CellState(row, column) == 1; }

void DataSource::setCellCheck(std::int64_t row, std::int64_t column, bool checked) {
    if (!InRowRange(row) || !InColumnRange(column)) return;
    StoreOrErase(d_->cellAttributes_.states, KeyAt(row, column), checked, std::int64_t{1});
}

bool DataSource::CellCheckEnabled(std::int64_t row, std::int64_t column) const {
    if (!InRowRange(row) || !InColumnRange(column)) return false;
    if (d_->cellAttributes_.checksDisabled.empty()) return true;
    return d_->cellAttributes_.checksDisabled.find(KeyAt(row, column)) == d_->cellAttributes_.checksDisabled.end();
}

void DataSource::setCellCheckEnabled(std::int64_t row, std::int64_t column, bool enabled) {
    if (!InRowRange(row) || !InColumnRange(column)) return;
    StoreOrErase(d_->cellAttributes_.checksDisabled, KeyAt(row, column), !enabled, false);
}

// ---- Containers, texts and format strings ---------------------------------------------

std::shared_ptr<ZarvoDataView::CellContainer> DataSource::CellContainer(std::int64_t row, std::int64_t column) const {
    if (!InRowRange(row) || !InColumnRange(column)) return nullptr;
    const std::uint64_t key = KeyAt(row, column);
    // An entry counts even when it holds no container: the cell then shows
    // none although its column has one.
    if (const auto it = d_->cellAttributes_.containers.find(key); it != d_->cellAttributes_.containers.end()) return it->second;
    return Columns()[static_cast<std::size_t>(column)]->CellContainer;
}

void DataSource::setCellContainer(std::int64_t row, std::int64_t column,
                                  const std::shared_ptr<ZarvoDataView::CellContainer>& container) {
    if (!InRowRange(row) || !InColumnRange(column)) return;
    d_->cellAttributes_.containers[KeyAt(row, column)] = container;
}

std::string DataSource::CellCueText(std::int64_t row, std::int64_t column) const {
    if (!InRowRange(row) || !InColumnRange(column)) return {};
    return MapValue(d_->cellAttributes_.cues, KeyAt(row, column), std::string());
}

void DataSource::setCellCueText(std::int64_t row, std::int64_t column, const std::string& text) {
    if (!InRowRange(row) || !InColumnRange(column)) return;
    StoreOrErase(d_->cellAttributes_.cues, KeyAt(row, column), !text.empty(), text);
}

std::string DataSource::CellFormatString(std::int64_t row, std::int64_t column) const {
    if (!InRowRange(row) || !InColumnRange(column)) return {};
    const std::uint64_t key = KeyAt(row, column);
    if (!d_->cellAttributes_.formatStrings.empty()) {
        if (const auto it = d_->cellAttributes_.formatStrings.find(key); it != d_->cellAttributes_.formatStrings.end()) return it->second;
    }
    return ColumnFormatString(column);
}

void DataSource::setCellFormatString(std::int64_t row, std::int64_t column, const std::string& format) {
    if (!InRowRange(row) || !InColumnRange(column)) return;
    StoreOrErase(d_->cellAttributes_.formatStrings, KeyAt(row, column), !format.empty(), format);
}

std::string DataSource::CellHelpTag(std::int64_t row, std::int64_t column) const {
    if (!InRowRange(row) || !InColumnRange(column)) return {};
    return MapValue(d_->cellAttributes_.helpTags, KeyAt(row, column), std::string());
}

void DataSource::setCellHelpTag(std::int64_t row, std::int64_t column, const std::string& text) {
    if (!InRowRange(row) || !InColumnRange(column)) return;
    StoreOrErase(d_->cellAttributes_.helpTags, KeyAt(row, column), !text.empty(), text);
}

// ---- Option lists, pictures, tags and wrap modes ------------------------------------------

OptionListRef DataSource::CellOptionList(std::int64_t row, std::int64_t column) const {
    if (!InRowRange(row) || !InColumnRange(column)) return nullptr;
    const std::uint64_t key = KeyAt(row, column);
    if (!d_->cellAttributes_.optionLists.empty()) {
        if (const auto it = d_->cellAttributes_.optionLists.find(key); it != d_->cellAttributes_.optionLists.end()) return it->second;
    }
    const ListColumn& record = *Columns()[static_cast<std::size_t>(column)];
    if (!record.OptionList) return nullptr;
    // The column's list is never handed out itself: every call answers a
    // clone, selecting the option that the cell's value names. A value that
    // names no option index (an object) keeps the column's selection, as
    // CellText shows it.
    std::int64_t selected = -1;
    if (const StoredValue value = FindValue(SlotAt(row), record.ID)) {
        try {
            selected = value.ToVariant().AsInt64();
        } catch (const fw::RuntimeException&) {
            selected = -1;
        }
    }
    OptionListRef clone = record.OptionList->Clone();
    if (selected >= 0) clone->Index = selected;
    return clone;
}

void DataSource::setCellOptionList(std::int64_t row, std::int64_t column, const OptionListRef& list) {
    if (!InRowRange(row) || !InColumnRange(column)) return;
    const std::uint64_t key = KeyAt(row, column);
    StoreOrErase(d_->cellAttributes_.optionLists, key, list != nullptr, list);
    // The cell becomes a pop-up cell whatever was given, a null list included.
    d_->cellAttributes_.types[key] = CellTypeCode(CellType::PopUp);
}

fw::ObjectRef DataSource::CellPicture(std::int64_t row, std::int64_t column) const {
    if (!InRowRange(row) || !InColumnRange(column)) return nullptr;
    return MapValue(d_->cellAttributes_.pictures, KeyAt(row, column), fw::ObjectRef());
}

void DataSource::setCellPicture(std::int64_t row, std::int64_t column, const fw::ObjectRef& picture) {
    if (!InRowRange(row) || !InColumnRange(column)) return;
    StoreOrErase(d_->cellAttributes_.pictures, KeyAt(row, column), picture != nullptr, picture);
}

fw::Variant DataSource::CellTag(std::int64_t row, std::int64_t column) const {
    if (!InRowRange(row) || !InColumnRange(column)) return {};
    // The row gets its ID here as when the tags were kept by cell key.
    KeyAt(row, column);
    return CellTagOfSlot(SlotAt(row), d_->columns_->Columns[static_cast<std::size_t>(column)]->ID);
}

void DataSource::setCellTag(std::int64_t row, std::int64_t column, const fw::Variant& tag) {
    if (!InRowRange(row) || !InColumnRange(column)) return;
    const std::uint64_t key = KeyAt(row, column);
    const std::uint32_t columnID = d_->columns_->Columns[static_cast<std::size_t>(column)]->ID;
    if (columnID == d_->sourceTagColumnID_) TakeSourceTag(SlotAt(row), kSourceCellTag);
    if (ColumnValues* values = ValuesOfColumn(columnID, !tag.IsNil())) values->Tags().Set(SlotAt(row), tag);
    // A tag that is an option list makes the cell a pop-up cell; the list
    // stays a tag and does not become the cell's option list.
    if (tag.AsObject<OptionList>()) d_->cellAttributes_.types[key] = CellTypeCode(CellType::PopUp);
}

std::int64_t DataSource::CellTextWrapMode(std::int64_t row, std::int64_t column) const {
    if (!InRowRange(row) || !InColumnRange(column)) return -1;
    return MapValue(d_->cellAttributes_.wrapModes, KeyAt(row, column), std::int64_t{-1});
}

void DataSource::setCellTextWrapMode(std::int64_t row, std::int64_t column, std::int64_t mode) {
    if (!InRowRange(row) || !InColumnRange(column)) return;
    StoreOrErase(d_->cellAttributes_.wrapModes, KeyAt(row, column), mode >= 0, mode);
}

}  // namespace ZarvoDataView::Internal
