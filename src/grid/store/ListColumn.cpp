#include "grid/store/ListColumn.h"

#include "platform/core/Text.h"

namespace ZarvoDataView {

// ---- OptionList -------------------------------------------------------------

OptionList::OptionList() : Options(std::make_shared<VariantList>()), Tags(std::make_shared<VariantList>()) {}

OptionList::OptionList(bool value) : OptionList() {
    Options->push_back(fw::Variant(true));
    Options->push_back(fw::Variant(false));
    Index = value ? 0 : 1;
}

OptionList::OptionList(std::int64_t index, const std::vector<std::string>& texts) : OptionList() {
    for (const std::string& text : texts) Options->push_back(fw::Variant(text));
    Index = index;
}

OptionList::OptionList(std::int64_t index, VariantListRef options)
    : Index(index),
      Options(options ? std::move(options) : std::make_shared<VariantList>()),
      Tags(std::make_shared<VariantList>()) {}

OptionList::OptionList(std::int64_t index, VariantListRef options, VariantListRef tags)
    : Index(index),
      Options(options ? std::move(options) : std::make_shared<VariantList>()),
      Tags(tags ? std::move(tags) : std::make_shared<VariantList>()) {}

void OptionList::AppendOption(const fw::Variant& value, const fw::Variant& tag) {
    Options->push_back(value);
    if (tag.IsNil()) return;
    while (Tags->size() < Options->size()) Tags->push_back(fw::Variant());
    Tags->back() = tag;
}

OptionListRef OptionList::Clone() const { return std::make_shared<OptionList>(Index, Options, Tags); }

std::string OptionList::StringValue() const {
    if (Index < 0 || static_cast<std::uint64_t>(Index) >= Options->size()) return std::string();
    return (*Options)[static_cast<std::size_t>(Index)].ToString();
}

void OptionList::setStringValue(std::string_view text) {
    for (std::size_t i = 0; i < Options->size(); ++i) {
        if (fw::EqualsCI((*Options)[i].ToString(), text)) {
            Index = static_cast<std::int64_t>(i);
            return;
        }
    }
}

fw::Variant OptionList::Value() const {
    if (Index < 0 || static_cast<std::uint64_t>(Index) >= Options->size()) return fw::Variant("");
    return (*Options)[static_cast<std::size_t>(Index)];
}

void OptionList::setValue(const fw::Variant& value) {
    for (std::size_t i = 0; i < Options->size(); ++i) {
        if ((*Options)[i] == value) {
            Index = static_cast<std::int64_t>(i);
            return;
        }
    }
}

fw::Variant OptionList::Tag() const {
    if (Index < 0 || static_cast<std::uint64_t>(Index) >= Tags->size()) return fw::Variant();
    return (*Tags)[static_cast<std::size_t>(Index)];
}

void OptionList::setTag(const fw::Variant& tag) {
    for (std::size_t i = 0; i < Tags->size(); ++i) {
        if ((*Tags)[i] == tag) {
            Index = static_cast<std::int64_t>(i);
            return;
        }
    }
}

// ---- ListColumn -------------------------------------------------------------

ListColumn::ListColumn() { defaults()->copyDataTo(*this); }

ListColumn::ListColumn(const ListColumn* templateRecord) {
    if (templateRecord != nullptr) templateRecord->copyDataTo(*this);
}

ListColumnRef ListColumn::Clone() const {
    auto copy = std::make_shared<ListColumn>();
    copyDataTo(*copy);
    return copy;
}

void ListColumn::copyDataTo(ListColumn& d) const {
    d.Alignment = Alignment;
    d.AlignmentOffset = AlignmentOffset;
    d.AutoResizable = AutoResizable;
    d.BGColor = BGColor;
    d.CellContainer = CellContainer;
    d.CheckAllCheckBoxState = CheckAllCheckBoxState;
    d.CueText = CueText;
    d.FieldName = FieldName;
    d.FormatString = FormatString;
    d.HasCheckAllCheckBox = HasCheckAllCheckBox;
    d.Heading = Heading;
    d.HeadingAlignment = HeadingAlignment;
    d.HeadingBGColor = HeadingBGColor;
    d.HeadingSelectedTextColor = HeadingSelectedTextColor;
    d.HeadingTextBold = HeadingTextBold;
    d.HeadingTextColor = HeadingTextColor;
    d.HeadingTextFont = HeadingTextFont;
    d.HeadingTextItalic = HeadingTextItalic;
    d.HeadingTextSize = HeadingTextSize;
    d.HeadingTextWrapMode = HeadingTextWrapMode;
    d.HeadingVerticalAlignment = HeadingVerticalAlignment;
    d.Hidden = Hidden;
    d.ID = ID;
    d.Index = Index;
    d.LeftActual = LeftActual;
    d.LeftScaled = LeftScaled;
    d.MaxWidthActual = MaxWidthActual;
    d.MaxWidthExpression = MaxWidthExpression;
    d.MinWidthActual = MinWidthActual;
    d.MinWidthExpression = MinWidthExpression;
    if (OptionList) d.OptionList = OptionList->Clone();
    d.SortDirection = SortDirection;
    d.Tag = Tag;
    d.TextBold = TextBold;
    d.TextColor = TextColor;
    d.TextFont = TextFont;
    d.TextItalic = TextItalic;
    d.TextSize = TextSize;
    d.TextWrapMode = TextWrapMode;
    d.Type = Type;
    d.UserResizable = UserResizable;
    d.VarType = VarType;
    d.VerticalAlignment = VerticalAlignment;
    d.WidthActual = WidthActual;
    d.WidthExpression = WidthExpression;
    d.WidthScaled = WidthScaled;
}

ListColumnRef& ListColumn::DefaultsSlot() {
    static ListColumnRef slot;
    return slot;
}

ListColumnRef ListColumn::defaults() {
    ListColumnRef& slot = DefaultsSlot();
    if (!slot) slot = std::make_shared<ListColumn>(nullptr);
    return slot;
}

void ListColumn::setdefaults(ListColumnRef record) { DefaultsSlot() = std::move(record); }

void ListColumn::resetDefaults() { DefaultsSlot() = std::make_shared<ListColumn>(nullptr); }

}  // namespace ZarvoDataView
