/*
 * Changes only the access of members that the view already has, through one class template placed
 * between a view class and the test class derived from it. The template adds no state and no code
 * of its own: a call made through it runs the base's member on the same object. Because the base
 * is a template parameter, one list of names serves both the internal view and the public control.
 * The wider access belongs to the template and the classes derived from it; through a plain
 * reference to the base, the same members stay protected.
 */
#pragma once
// The grid view's protected operations, public for the tests and benchmarks
// that call them.
//
// The view keeps the operations that only its own files and the public
// control call protected (DataViewInternals.h). A test's or benchmark's view
// derives from ViewOperations<its base> (DataViewInternals, or the public
// control ZarvoDataView::DataView) to call them as the control does:
//
//     class GridView : public ViewOperations<DataViewInternals> { ... };
//     v->Calculate_ColumnWidthsDrag(DisplayColumn{1}, 120);
//
// The view's state is reached through ViewProbe.h.
//
// Main thread only.

namespace ZarvoDataView::Internal {

// Each using-declaration names a member of View again in a public section, and one line covers all
// overloads of that name. View must have every name listed, at least protected: the names are
// looked up when the template is instantiated, so renaming or removing one in View stops every
// class built on this template from compiling until the list is changed too. A name that is not
// listed keeps the access View gives it. Constructors are not listed, so those of View that take
// arguments are not inherited. The list is sorted with capitals before small letters.
template <class View>
class ViewOperations : public View {
public:
    using View::Calculate_CheckState;
    using View::CellFontAt;
    using View::CellTextSizeAt;
    using View::ContainerActivateCell;
    using View::DisclosureHitKey;
    using View::InvalidateRowImmediatly;
    using View::RepaintQueuedRow;
    using View::SegmentKeyRow;
    using View::calculate_columnCheckAllState;
    using View::get_cellWrap;
    using View::iActiveCell;
    using View::iAddRows;
    using View::iAutomaticCheckBoxes;
    using View::iCellAlignment;
    using View::iCellBackgroundColor;
    using View::iCellBorderBottom;
    using View::iCellBorderColorBottom;
    using View::iCellBorderColorLeft;
    using View::iCellBorderColorRight;
    using View::iCellBorderColorTop;
    using View::iCellBorderLeft;
    using View::iCellBorderRight;
    using View::iCellBorderTop;
    using View::iCellCheck;
    using View::iCellContainer;
    using View::iCellFormatString;
    using View::iCellItalic;
    using View::iCellValue;
    using View::iClearBorders;
    using View::iColorIzedHeader;
    using View::iColumnAlignment;
    using View::iColumnAlignmentOffset;
    using View::iColumnByFieldName;
    using View::iColumnByTitle;
    using View::iColumnCheckAll;
    using View::iColumnData;
    using View::iColumnFormatString;
    using View::iColumnOptionList;
    using View::iColumnSpan;
    using View::iColumnTag;
    using View::iColumnWidths;
    using View::iCopySystemColors;
    using View::iDefaultColumnWidth;
    using View::iDefaultMinColumnWidth;
    using View::iDefaultRowHeight;
    using View::iDeleteAllRows;
    using View::iFlatHeader;
    using View::iGridLinesHorizontal;
    using View::iGridLinesHorizontalColor;
    using View::iGridLinesVertical;
    using View::iGridLinesVerticalColor;
    using View::iGroupShowText;
    using View::iHasCellHeights;
    using View::iHeaderOffset;
    using View::iHeadingBGColor;
    using View::iHeadingDisabledTextColor;
    using View::iHeadingFont;
    using View::iHeadingSelectedBGColor;
    using View::iHeadingSelectedTextColor;
    using View::iHeadingTextColor;
    using View::iInsertColumn;
    using View::iInsertFolder;
    using View::iInsertRow;
    using View::iInsertRows;
    using View::iListBackgroundColorB;
    using View::iLockColumns;
    using View::iLockRows;
    using View::iLockedColumnCount;
    using View::iLockedRowCount;
    using View::iPaintEmptyRows;
    using View::iRectFromCell;
    using View::iRedraw;
    using View::iRemoveColumn;
    using View::iRerender;
    using View::iRowIsVisible;
    using View::iRowPicture;
    using View::iScrollPosition;
    using View::iScrollRowIntoView;
    using View::iShowDatePicker;
    using View::iSort;
    using View::iTextBold;
    using View::iTextItalic;
    using View::iUsesAlternatingRowColors;
    using View::iUsesSystemColors;
    using View::iUsesSystemHeaders;
    using View::iVerticalAlignment;
    using View::mInitialValue;
    using View::setiCellAlignment;
    using View::setiCellBackgroundColor;
    using View::setiCellBorderBottom;
    using View::setiCellBorderColorBottom;
    using View::setiCellBorderColorLeft;
    using View::setiCellBorderColorRight;
    using View::setiCellBorderColorTop;
    using View::setiCellBorderLeft;
    using View::setiCellBorderRight;
    using View::setiCellBorderTop;
    using View::setiCellCheck;
    using View::setiCellCheckEnabled;
    using View::setiCellCueText;
    using View::setiCellFont;
    using View::setiCellFormatString;
    using View::setiCellHeight;
    using View::setiCellItalic;
    using View::setiCellPicture;
    using View::setiCellTag;
    using View::setiCellTextColor;
    using View::setiCellTextSize;
    using View::setiCellTextWrapMode;
    using View::setiChildrenPersist;
    using View::setiColorIzedHeader;
    using View::setiColumnCheckAll;
    using View::setiColumnCount;
    using View::setiColumnData;
    using View::setiColumnFormatString;
    using View::setiColumnOptionList;
    using View::setiColumnWidths;
    using View::setiDragDelay;
    using View::setiFlatHeader;
    using View::setiGridLinesHorizontalColor;
    using View::setiGridLinesVerticalColor;
    using View::setiGroupShowText;
    using View::setiHeadingBGColor;
    using View::setiHeadingDisabledTextColor;
    using View::setiHeadingFont;
    using View::setiHeadingSelectedBGColor;
    using View::setiHeadingSelectedTextColor;
    using View::setiHeadingTextColor;
    using View::setiListBackgroundColorA;
    using View::setiListBackgroundColorB;
    using View::setiListCount;
    using View::setiListDisabledHighlightColor;
    using View::setiListDisabledTextColor;
    using View::setiListHighlightedTextColor;
    using View::setiPaintEmptyRows;
    using View::setiRowDepth;
    using View::setiRowHeight;
    using View::setiRowTag;
    using View::setiScrollPosition;
    using View::setiTextBold;
    using View::setiTextItalic;
    using View::setiUsesSystemSortIndicators;
    using View::setiVerticalAlignment;
};

}  // namespace ZarvoDataView::Internal
