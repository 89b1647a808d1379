#pragma once
// The grid's column record and the choices of a pop-up cell or column.
//
// Both are plain records with public fields: the data store, the view and the
// grid's owner read and write the fields directly. Both are framework objects
// (fw::Object), so a record or a list can also travel as a value (a column
// tag that is an option list makes the column a pop-up column).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "grid/store/DataSourceFwd.h"
#include "platform/core/Color.h"
#include "platform/core/Variant.h"

namespace ZarvoDataView {

// The container control placed over a cell (built with the view); the store and
// the column record only hold references to it.
class CellContainer;

// The kinds of cell, for a column's Type and a cell's own type. The numbers
// are those the type setters take and the XML form stores.
enum class CellType : std::int64_t {
    Default = 0,    // the column's kind (a cell), plain text (a column)
    Normal = 1,     // plain text that is not edited (a group row's first cell)
    CheckBox = 2,
    TextField = 3,
    TextArea = 4,
    PopUp = 5,      // the option list's selected option
    Date = 6,       // seconds from fw::Date's epoch, shown as a short date
    RowNumber = 7,  // (a column) shows the row index and holds no value
    Password = 8,
    DateTime = 9,   // shown as a short date, as Date
};
constexpr std::int64_t CellTypeCode(CellType type) { return static_cast<std::int64_t>(type); }
constexpr bool IsCellType(std::int64_t code, CellType type) { return code == CellTypeCode(type); }

// A sequence of option values or tags. Lists made by Clone, and lists made from
// a caller's sequence, share these sequences; only Index is a list's own.
using VariantList = std::vector<fw::Variant>;
using VariantListRef = std::shared_ptr<VariantList>;

class OptionList : public fw::Object {
public:
    // No options, Index -1.
    OptionList();
    // Two options, True and False; the one equal to `value` is selected.
    explicit OptionList(bool value);
    // The texts as text options, in order; Index set to `index` unchecked.
    OptionList(std::int64_t index, const std::vector<std::string>& texts);
    // Options are the caller's sequence itself (shared, not copied). A null
    // sequence gives an empty one.
    OptionList(std::int64_t index, VariantListRef options);
    // Options and tags are the caller's sequences themselves.
    OptionList(std::int64_t index, VariantListRef options, VariantListRef tags);

    std::string ClassName() const override { return "OptionList"; }

    // Appends an option; a nil tag does not extend Tags, any other tag pads
    // Tags with nil up to the new option and stores the tag there.
    void AppendOption(const fw::Variant& value, const fw::Variant& tag = fw::Variant());
    // Same Index, shared Options and Tags.
    OptionListRef Clone() const;

    // The selected option's value as text; "" when Index is out of range.
    std::string StringValue() const;
    // Selects the first option whose text equals `text` ignoring letter case;
    // no match leaves Index as it was.
    void setStringValue(std::string_view text);
    // The selected option's value; a text value "" when Index is out of range.
    fw::Variant Value() const;
    // Selects the first option equal to `value` (fw::Variant equality).
    void setValue(const fw::Variant& value);
    // The selected option's tag; nil when Index is past the tags.
    fw::Variant Tag() const;
    // Selects the first option whose tag equals `tag`; never changes a tag.
    void setTag(const fw::Variant& tag);
    // The list used as text: StringValue.
    std::string ToString() const { return StringValue(); }
    explicit operator std::string() const { return StringValue(); }

    std::int64_t Index = -1;
    VariantListRef Options;  // never null
    VariantListRef Tags;     // never null; may be shorter than Options
};

class ListColumn : public fw::Object {
public:
    // A record that starts as a copy of the class-wide default column.
    ListColumn();
    // A record copied from `templateRecord`; with null, the field defaults.
    explicit ListColumn(const ListColumn* templateRecord);

    std::string ClassName() const override { return "ListColumn"; }

    // A new record (made with the constructor without arguments) onto which
    // this record is copied: equal to this one, ID and Index included, with an
    // option list of its own (sharing the option sequences).
    ListColumnRef Clone() const;
    // Copies every field onto `destination`. CellContainer and Tag are shared;
    // a non-null OptionList is copied with its Clone, a null one leaves the
    // destination's list as it was.
    void copyDataTo(ListColumn& destination) const;

    // The class-wide default column, made on first use with the field
    // defaults; the record itself, not a copy.
    static ListColumnRef defaults();
    // Replaces the class-wide default column (null: a fresh one next read).
    static void setdefaults(ListColumnRef record);
    // Replaces the class-wide default column with a fresh record.
    static void resetDefaults();

    // Fields in declaration order; colours -1 (fw::Color::NoColor) are "none".
    std::int64_t Alignment = 0;
    std::int64_t AlignmentOffset = 0;
    bool AutoResizable = true;
    fw::Color BGColor = fw::Color::NoColor();
    std::shared_ptr<ZarvoDataView::CellContainer> CellContainer;
    std::int64_t CheckAllCheckBoxState = 0;
    std::string CueText;
    std::string FieldName;
    std::string FormatString;
    bool HasCheckAllCheckBox = false;
    std::string Heading;
    std::int64_t HeadingAlignment = 0;
    fw::Color HeadingBGColor = fw::Color::NoColor();
    fw::Color HeadingSelectedTextColor = fw::Color::NoColor();
    bool HeadingTextBold = false;
    fw::Color HeadingTextColor = fw::Color::NoColor();
    std::string HeadingTextFont;
    bool HeadingTextItalic = false;
    std::int64_t HeadingTextSize = 0;
    std::int64_t HeadingTextWrapMode = 0;
    std::int64_t HeadingVerticalAlignment = 0;
    bool Hidden = false;
    std::uint32_t ID = 0;
    std::int64_t Index = 0;
    std::int64_t LeftActual = 0;
    std::int64_t LeftScaled = 0;
    std::int64_t MaxWidthActual = -1;
    std::string MaxWidthExpression;
    std::int64_t MinWidthActual = 50;
    std::string MinWidthExpression = "5";
    std::shared_ptr<ZarvoDataView::OptionList> OptionList;
    std::int64_t SortDirection = -1;
    fw::Variant Tag;
    bool TextBold = false;
    fw::Color TextColor = fw::Color::NoColor();
    std::string TextFont;
    bool TextItalic = false;
    std::int64_t TextSize = 0;
    std::int64_t TextWrapMode = -1;
    std::int64_t Type = 0;  // a CellType code
    bool UserResizable = true;
    std::int64_t VarType = -1;
    std::int64_t VerticalAlignment = 0;
    std::int64_t WidthActual = 0;
    std::string WidthExpression = "*";
    std::int64_t WidthScaled = 0;

private:
    static ListColumnRef& DefaultsSlot();
};

}  // namespace ZarvoDataView
