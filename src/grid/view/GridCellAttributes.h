#pragma once
// The grid view's face over the store's cell attributes: each attribute's
// getter with its fall-back to column, control and constant, and its setter
// with the repaint it asks for.
//
// The cell's own text style (bold, italic, font, size) is read from its
// format entries: the store's getters answer the column's style for a cell
// without one, which the view does not inherit.
//
// Fall-back per attribute: alignment -> column -> 1; background -> column ->
// the row's stripe colour; text colour -> column -> control -> 0; font ->
// control (the column's font is not read); cue text and container -> column;
// option list -> a list in the column's tag, made the cell's own; bold,
// italic, borders, help tag, picture and tag do not inherit. The column a
// cell falls back to is the record at the cell's own display position.
//
// Refreshes: the store tells its views of a changed alignment, background,
// bold, font, italic or text colour itself (the view queues the row on that
// notification); the other setters ask for the cell, its row, every cell or
// the whole view to be repainted, as each needs.
//
// Getters marked "row checked" answer the empty value past the last row,
// and their setters then do nothing. The attributes are handed the store
// pointer they read and write and reach the view through
// GridCellAttributesHost. Columns are the owner's (OwnerColumn) unless
// named display positions (DisplayColumn). Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "grid/store/DataSource.h"
#include "grid/view/ColumnNumbers.h"
#include "platform/core/Color.h"
#include "platform/core/Variant.h"
#include "platform/draw/PictureFwd.h"

namespace ZarvoDataView {
class CellContainer;
}

namespace ZarvoDataView::Internal {

// What a changed attribute asks to be repainted.
enum class AttributeRepaint { Cell, Row, AllCells, View };

// What the cell attributes ask of their view.
class GridCellAttributesHost {
public:
    virtual ~GridCellAttributesHost() = default;
    // The owner's column -> display position.
    virtual DisplayColumn AttributesDisplayColumn(OwnerColumn column) const = 0;
    // The row's stripe colour, a background's last fall-back.
    virtual fw::Color AttributesRowBackground(std::int64_t row) = 0;
    // The control's text font and text colour, the last fall-backs of a cell's.
    virtual std::string AttributesControlFont() const = 0;
    virtual fw::Color AttributesControlTextColor() const = 0;
    // Repaints what a changed attribute of the cell (row, owner's column) shows.
    virtual void AttributesRepaint(AttributeRepaint what, std::int64_t row, OwnerColumn column) = 0;
    // The control's text size and vertical alignment, the last fall-backs of a cell's.
    virtual double AttributesControlTextSize() const = 0;
    virtual std::int64_t AttributesControlVerticalAlignment() const = 0;
};

class GridCellAttributes {
public:
    using ContainerRef = std::shared_ptr<ZarvoDataView::CellContainer>;

    GridCellAttributes(GridCellAttributesHost& host, const std::shared_ptr<DataSource>& store)
        : host_(host), store_(store) {}

    // ---- at a display position (the view's own code, a column mapped once) ----
    // The cell's own entry `key` of its format dictionary; nothing when it has none.
    std::optional<fw::Variant> CellFormatEntry(std::int64_t row, DisplayColumn column, const char* key) const;
    bool CellBoldAt(std::int64_t row, DisplayColumn column) const;
    bool CellItalicAt(std::int64_t row, DisplayColumn column) const;
    // The cell's font, else the control's.
    std::string CellFontAt(std::int64_t row, DisplayColumn column) const;
    // Row checked. Keeps a clone of `list`; a null list raises fw::NilObjectException.
    void StoreCellOptionList(std::int64_t row, DisplayColumn column, const OptionListRef& list);

    // ---- value, text size and wrap mode, type and vertical alignment ----
    // The stored value; `defaultValue` past the last row or without a value.
    fw::Variant iCellValue(std::int64_t row, OwnerColumn column, const fw::Variant& defaultValue) const;
    // The cell's text size, else the control's truncated.
    std::int64_t CellTextSizeAt(std::int64_t row, DisplayColumn column) const;
    void setiCellTextSize(std::int64_t row, OwnerColumn column, std::int64_t size);
    // A changed wrap mode repaints the cell.
    void setiCellTextWrapMode(std::int64_t row, OwnerColumn column, std::int64_t mode);
    // The cell's type: its own, else its column's; Default for a negative row or column.
    CellType EffectiveCellType(std::int64_t row, DisplayColumn column) const;
    // The cell's vertical alignment, the column's, the control's (CellRules.h).
    std::int64_t EffectiveCellValign(std::int64_t row, DisplayColumn column) const;
    // The height of `text` wrapped to `width` (at least 1) in that font, size
    // and style, measured on a picture made on first use.
    std::int64_t Calculate_CellTextHeight(const std::string& text, std::int64_t width, const std::string& font,
                                          bool bold, bool italic, std::int64_t size);

    // ---- alignment, background, text style ----
    // The cell's, the column's, then 1. The setter ignores a negative column.
    std::int64_t iCellAlignment(std::int64_t row, OwnerColumn column) const;
    void setiCellAlignment(std::int64_t row, OwnerColumn column, std::int64_t alignment);
    // The cell's, the column's BGColor, the row's stripe colour.
    fw::Color iCellBackgroundColor(std::int64_t row, OwnerColumn column);
    void setiCellBackgroundColor(std::int64_t row, OwnerColumn column, fw::Color color);
    bool iCellBold(std::int64_t row, OwnerColumn column) const;
    void setiCellBold(std::int64_t row, OwnerColumn column, bool bold);
    bool iCellItalic(std::int64_t row, OwnerColumn column) const;
    void setiCellItalic(std::int64_t row, OwnerColumn column, bool italic);
    // The cell's font, else the control's (the column's is not read).
    std::string iCellFont(std::int64_t row, OwnerColumn column) const;
    void setiCellFont(std::int64_t row, OwnerColumn column, const std::string& font);
    // The cell's, the column's, the control's, then 0.
    fw::Color iCellTextColor(std::int64_t row, OwnerColumn column) const;
    void setiCellTextColor(std::int64_t row, OwnerColumn column, fw::Color color);

    // ---- borders: line styles; colours read 0 for a cell without one ----
    std::int64_t iCellBorderBottom(std::int64_t row, OwnerColumn column) const;
    void setiCellBorderBottom(std::int64_t row, OwnerColumn column, std::int64_t style);
    std::int64_t iCellBorderLeft(std::int64_t row, OwnerColumn column) const;
    void setiCellBorderLeft(std::int64_t row, OwnerColumn column, std::int64_t style);
    std::int64_t iCellBorderRight(std::int64_t row, OwnerColumn column) const;
    void setiCellBorderRight(std::int64_t row, OwnerColumn column, std::int64_t style);
    std::int64_t iCellBorderTop(std::int64_t row, OwnerColumn column) const;
    void setiCellBorderTop(std::int64_t row, OwnerColumn column, std::int64_t style);
    fw::Color iCellBorderColorBottom(std::int64_t row, OwnerColumn column) const;
    void setiCellBorderColorBottom(std::int64_t row, OwnerColumn column, fw::Color color);
    fw::Color iCellBorderColorLeft(std::int64_t row, OwnerColumn column) const;
    void setiCellBorderColorLeft(std::int64_t row, OwnerColumn column, fw::Color color);
    fw::Color iCellBorderColorRight(std::int64_t row, OwnerColumn column) const;
    void setiCellBorderColorRight(std::int64_t row, OwnerColumn column, fw::Color color);
    fw::Color iCellBorderColorTop(std::int64_t row, OwnerColumn column) const;
    void setiCellBorderColorTop(std::int64_t row, OwnerColumn column, fw::Color color);
    // Removes every cell border from the store and repaints the view; does
    // nothing when the view shows no store.
    void ClearBorders();

    // ---- container, cue text, format string, help tag (all row checked) ----
    // The cell's container, else the column's template; nil gives the cell
    // back to its column's template. A container given is never closed here.
    ContainerRef iCellContainer(std::int64_t row, OwnerColumn column) const;
    void setiCellContainer(std::int64_t row, OwnerColumn column, const ContainerRef& container);
    // The cell's cue text, else the column's CueText.
    std::string iCellCueText(std::int64_t row, OwnerColumn column) const;
    void setiCellCueText(std::int64_t row, OwnerColumn column, const std::string& text);
    // The cell's format string, else the column's.
    std::string iCellFormatString(std::int64_t row, OwnerColumn column) const;
    void setiCellFormatString(std::int64_t row, OwnerColumn column, const std::string& format);
    // "" also for a column past the last.
    std::string iCellHelpTag(std::int64_t row, OwnerColumn column) const;
    void setiCellHelpTag(std::int64_t row, OwnerColumn column, const std::string& text);

    // ---- option list, picture, tag (all row checked) ----
    // The cell's own list; else, when the column's Tag holds a list, a
    // clone of it made the cell's own. The setter keeps a clone; a null list
    // raises fw::NilObjectException.
    OptionListRef iCellOptionList(std::int64_t row, OwnerColumn column);
    void setiCellOptionList(std::int64_t row, OwnerColumn column, const OptionListRef& list);
    // Setting the very picture already stored does nothing.
    fw::ObjectRef iCellPicture(std::int64_t row, OwnerColumn column) const;
    void setiCellPicture(std::int64_t row, OwnerColumn column, const fw::ObjectRef& picture);
    fw::Variant iCellTag(std::int64_t row, OwnerColumn column) const;
    void setiCellTag(std::int64_t row, OwnerColumn column, const fw::Variant& tag);

private:
    DataSource& Store() const;
    DisplayColumn Mapped(OwnerColumn column) const { return host_.AttributesDisplayColumn(column); }

    GridCellAttributesHost& host_;
    const std::shared_ptr<DataSource>& store_;
    // A picture to measure text with (made on first use).
    fw::PictureRef measurePicture_;
};

}  // namespace ZarvoDataView::Internal
