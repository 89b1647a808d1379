// The system drag of rows and cells, drag over, drop, edge scrolling and
// the insertion-gap animation.
//
// Rows dragged out of the grid stay in it until the drop is accepted as a
// move: the grid a drop lands on asks this grid through doRaiseDragAccepted,
// and a drop elsewhere answers the action the system reports. Only the rows
// written into the drag data are removed, found again by their row IDs.
//
// Dropped "rows" and "cels" data are read only from a drag of this process;
// they are parsed without a document type (no entity of a DTD is ever
// expanded), limited in size, and data that do not read as the grid's
// documents are refused without any change.
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <charconv>
#include <sstream>

#include "grid/store/DataSource.h"
#include "grid/view/CellEditing.h"
#include "grid/view/ColumnRecords.h"
#include "grid/view/CellContainerPlacing.h"
#include "grid/view/DataViewInternalsPrivate.h"
#include "grid/view/GridGeometry.h"
#include "grid/view/GridSelection.h"
#include "grid/view/GridRendererFace.h"
#include "grid/view/HeadingStripFace.h"
#include "platform/core/Errors.h"
#include "platform/core/Scheduler.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "platform/widgets/Drag.h"
#include "platform/widgets/Window.h"

namespace ZarvoDataView::Internal {

namespace {

constexpr std::int64_t kPasswordCellType = 8;

std::string DocumentText(const pugi::xml_document& document) {
    std::ostringstream out;
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

// Drops the value of every password cell below `node`.
void BlankPasswordCells(pugi::xml_node node) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (std::string_view(child.name()) == "Cell") {
            if (child.attribute("Type").as_llong(0) == kPasswordCellType) {
                while (pugi::xml_node value = child.child("Value")) child.remove_child(value);
            }
        } else {
            BlankPasswordCells(child);
        }
    }
}

// The document of dropped data whose root element is `root`; nothing for
// data that are too large, carry a document type or do not read.
std::unique_ptr<pugi::xml_document> ParseDropDocument(const std::string& text, const char* root) {
    if (text.empty() || text.size() > DataViewInternalsPrivate::kMaxDropDataBytes) return nullptr;
    if (text.find("<!") != std::string::npos) {
        // Only comments and CDATA may start that way; a document type or an
        // entity declaration is refused as a whole.
        for (std::size_t at = text.find("<!"); at != std::string::npos; at = text.find("<!", at + 2)) {
            if (text.compare(at, 4, "<!--") != 0 && text.compare(at, 9, "<![CDATA[") != 0) return nullptr;
        }
    }
    auto document = std::make_unique<pugi::xml_document>();
    const unsigned options = pugi::parse_default & ~static_cast<unsigned>(pugi::parse_doctype);
    const pugi::xml_parse_result parsed = document->load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
    if (!parsed) return nullptr;
    pugi::xml_node element = document->document_element();
    if (!element || std::string_view(element.name()) != root) return nullptr;
    return document;
}

// A number attribute as a whole number; nothing when it is absent, not a
// number or not finite.
std::optional<std::int64_t> WholeAttribute(const pugi::xml_node& node, const char* name) {
    const pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute) return std::nullopt;
    const std::string_view text = attribute.value();
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (!std::isfinite(value) || std::fabs(value) > 9.0e15) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

// The item's raw data of `type` when the drag is this process's own.
bool OwnRawData(const fw::DragItem& item, std::string_view type) {
    return item.FromThisProcess() && item.RawDataAvailable(type);
}

}  // namespace

// ---- Wiring ---------------------------------------------------------------------

// Fills the canvas's drag-over, drop and edge-scroll slots.
void DataViewInternalsPrivate::ConnectDragEvents() {
    q->ZarvoScrollingCanvas::DragOver = [this](std::int64_t x, std::int64_t y, const std::shared_ptr<fw::DragItem>& item,
                                            std::int64_t action) { return ViewDragOver(x, y, item, action); };
    q->ZarvoScrollingCanvas::DragOverOverlayLayer = [this](std::int64_t x, std::int64_t y,
                                                        const std::shared_ptr<fw::DragItem>& item,
                                                        std::int64_t action) {
        return ViewDragOverOverlayLayer(x, y, item, action);
    };
    q->ZarvoScrollingCanvas::DragOverScrollingLayer = [this](double x, double y,
                                                          const std::shared_ptr<fw::DragItem>& item,
                                                          std::int64_t action) {
        return ViewDragOverScrollingLayer(x, y, item, action);
    };
    q->ZarvoScrollingCanvas::DropObject = [this](const std::shared_ptr<fw::DragItem>& item, std::int64_t action) {
        ViewDropObject(item, action);
    };
    q->ZarvoScrollingCanvas::DropObjectOverlayLayer = [this](const std::shared_ptr<fw::DragItem>& item,
                                                          std::int64_t action) {
        ViewDropObjectOverlayLayer(item, action);
    };
    q->ZarvoScrollingCanvas::DropObjectScrollingLayer = [this](const std::shared_ptr<fw::DragItem>& item,
                                                            std::int64_t action) {
        ViewDropObjectScrollingLayer(item, action);
    };
    q->ZarvoScrollingCanvas::EdgeScroll = [this](std::int64_t x, std::int64_t y) { return ViewEdgeScroll(x, y); };
}

// ---- The drag data ----------------------------------------------------------------

// The "rows" and "cels" data of a drag: the drag data of the rows (with
// every descendant of a group row among them) or of the selected cells,
// a password cell's value left out. The rows written are put in `rows`.
std::string DataViewInternalsPrivate::DragRowsData(std::vector<std::int64_t>& rows) {
    const DataSource& store = q->Store();
    rows.clear();
    for (const std::int64_t row : renderer_->DragRows()) {
        if (row < 0 || row >= store.Count()) continue;
        rows.push_back(row);
        // A group row travels with its rows.
        if (store.isGroup(row)) {
            std::vector<std::int64_t> pending{row};
            while (!pending.empty()) {
                const std::int64_t parent = pending.back();
                pending.pop_back();
                for (const std::int64_t child : store.RowChildren(parent)) {
                    rows.push_back(child);
                    pending.push_back(child);
                }
            }
        }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty()) return "<TableData><Rows/></TableData>";
    auto document = store.toXML(rows, false, false, true, false);
    BlankPasswordCells(*document);
    return DocumentText(*document);
}

std::string DataViewInternalsPrivate::DragCellsData() {
    auto document = q->Store().toXML(q->Store().SelectedCells());
    BlankPasswordCells(*document);
    return DocumentText(*document);
}

// ---- Drag start ------------------------------------------------------------------

// Starts the system drag of DraggingRows (the selection); `leaving`
// when rows being reordered leave the grid. True when it started.
bool DataViewInternalsPrivate::doBeginDragItem(bool leaving) {
    if (q->dragTimer) q->dragTimer->setMode(0);
    if (gesture_.CurrentDragItem) return false;
    bool move = true;

    if (editDrag.DraggingRowsImage && q->mBackingScale != 1 && q->mBackingScale > 0) {
        const int w = std::max(1, static_cast<int>(editDrag.DraggingRowsImage->Width() / q->mBackingScale));
        const int h = std::max(1, static_cast<int>(editDrag.DraggingRowsImage->Height() / q->mBackingScale));
        fw::PictureRef scaled = fw::Picture::Create(w, h);
        scaled->Graphics()->DrawPicture(editDrag.DraggingRowsImage, 0, 0, w, h);
        editDrag.DraggingRowsImage = scaled;
    }
    if (!editDrag.DraggingRowsImage) return false;
    const std::shared_ptr<fw::Window> window = q->TrueWindow();
    if (!window) return false;

    DataSource& store = q->MutableStore();
    const std::int64_t width = editDrag.DraggingRowsImage->Width();
    const std::int64_t height = editDrag.DraggingRowsImage->Height();
    const fw::Rect bounds(window->MouseX() - width / 2, window->MouseY() - height / 2, width, height);
    auto item = std::make_shared<fw::DragItem>(window, bounds);
    item->setDragPicture(editDrag.DraggingRowsImage);
    std::vector<std::int64_t> carried;
    if (selection_->CellMode()) {
        item->setPrivateRawData("cels", DragCellsData());
    } else {
        item->setPrivateRawData("rows", DragRowsData(carried));
    }
    item->setText(editing_->SelectionAsText());
    gesture_.CurrentDragItem = item;

    bool started = false;
    if (leaving) {
        started = ZarvoRaise(q->DragOut, false, renderer_->DragRows(), item, move);
    } else if (selection_->CellMode()) {
        started = ZarvoRaise(q->DragCells, false, item, store.SelectedCells());
        move = false;
    } else {
        started = ZarvoRaise(q->DragRows, false, item, store.SelectedRows(false), move);
    }
    if (!started) {
        gesture_.CurrentDragItem.reset();
        rows_.reset_rowtops(0);
        return false;
    }

    // The rows leave only when the drop takes them as a move.
    DragOutItem = item;
    DragOutRowIDs.clear();
    DragOutAnswered = false;
    DragOutRowsRemoved = false;
    for (const std::int64_t row : carried) {
        if (const std::int64_t id = store.RowID(row); id > 0) DragOutRowIDs.push_back(static_cast<std::uint32_t>(id));
    }

    renderer_->ClearDragRows();
    editDrag.DraggingRowsImage.reset();
    renderer_->SetRowReordering(false);
    if (!move) store.CancelRowPickup(false);
    rows_.reset_rowtops(0);
    editDrag.DropInsertionAfterRow = -2;
    q->InvalidateAllCells();
    q->Refresh();
    inProgressDragItem = item;
    inProgressDragSource = std::static_pointer_cast<DataViewInternals>(q->shared_from_this());

    std::int64_t action = -1;
    try {
        action = item->Drag();
    } catch (...) {
        q->FinishDragOut(-1, false);
        throw;
    }
    q->FinishDragOut(action, move);
    return true;
}

// Ends what the drag out left: rows still picked up are shown again.
void DataViewInternals::FinishDragOut(std::int64_t action, bool move) {
    if (!d_->iDataSource) return;
    // A drop outside the grids of this process: its action decides.
    if (!d_->DragOutAnswered && move && action == fw::DragItem::ActionMove) RemoveDragOutRows();
    if (!d_->DragOutRowsRemoved) d_->iDataSource->CancelRowPickup(false);
    d_->DragOutRowIDs.clear();
    d_->DragOutItem.reset();
    d_->rows_.reset_rowtops(0);
    d_->geometry_->AdjustScrollingLayerSize();
    InvalidateAllCells();
}

// Removes the rows of the drag out (once) through the view's row removal.
void DataViewInternals::RemoveDragOutRows() {
    if (d_->DragOutRowsRemoved || !d_->iDataSource) return;
    d_->DragOutRowsRemoved = true;
    DataSource& store = *d_->iDataSource;
    // From the bottom up, each row found again by its ID (a removal moves
    // the rows below it; a row already gone with its folder is skipped).
    std::vector<std::pair<std::int64_t, std::uint32_t>> rows;
    rows.reserve(d_->DragOutRowIDs.size());
    for (const std::uint32_t id : d_->DragOutRowIDs) {
        if (const std::int64_t row = store.RowByID(id); row >= 0) rows.emplace_back(row, id);
    }
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (const auto& entry : rows) {
        if (const std::int64_t row = store.RowByID(entry.second); row >= 0) iRemoveRow(row);
    }
    store.CancelRowPickup(false);
    d_->rows_.reset_rowtops(0);
    d_->geometry_->AdjustScrollingLayerSize();
    InvalidateAllCells();
}

// Called on the grid a drag started from by the grid it was dropped on;
// the answer of DragAccepted.
bool DataViewInternals::doRaiseDragAccepted(const std::shared_ptr<fw::DragItem>& item, DataViewInternals* target,
                                            std::int64_t action) {
    bool move = action == fw::DragItem::ActionDefault || action == fw::DragItem::ActionMove;
    const bool answer = ZarvoRaise(DragAccepted, false, item, target, action, move);
    const std::shared_ptr<fw::DragItem> ours = d_->DragOutItem.lock();
    if (ours && ours == item) {
        d_->DragOutAnswered = true;
        if (move) RemoveDragOutRows();
    }
    return answer;
}

// ---- Drag over ------------------------------------------------------------------

// The canvas's drag slots at its three levels. A drag-over answers true
// to decline the drag at that level; the edge-scroll answer true keeps
// the canvas from scrolling.
bool DataViewInternalsPrivate::ViewDragOver(std::int64_t x, std::int64_t y, const std::shared_ptr<fw::DragItem>&,
                                     std::int64_t) {
    containerPlacing_->AdjustContainers(x, y, false, false);
    return true;
}

bool DataViewInternalsPrivate::ViewDragOverOverlayLayer(std::int64_t, std::int64_t, const std::shared_ptr<fw::DragItem>&,
                                                 std::int64_t) {
    return true;
}

bool DataViewInternalsPrivate::ViewDragOverScrollingLayer(double x, double y, const std::shared_ptr<fw::DragItem>& item,
                                                   std::int64_t action) {
    if (!iDataSource || !item) return true;
    DataSource& store = *iDataSource;
    const OptionalCell found =
        selection_->CellAt(static_cast<std::int64_t>(x), static_cast<std::int64_t>(y), true, false);
    gesture_.LastDragOverCell = found ? *found : GridCell{-1, -1};

    if (q->DragOver) {
        const std::int64_t column = q->mapColumnGet(DisplayColumn(gesture_.LastDragOverCell->column)).value;
        if (q->DragOver(gesture_.LastDragOverCell->row, column, item, action)) {
            rows_.setParentForDrag(-1);
            q->setFocusedCell(std::nullopt);
            return true;
        }
    }

    if (OwnRawData(*item, "rows")) {
        editDrag.DropInsertionAfterRow = std::min(store.Count() - 1, gesture_.LastDragOverCell->row - 1);
        rows_.setParentForDrag(store.ParentForDropAtRow(editDrag.DropInsertionAfterRow + 1));
        if (!editDrag.DraggingRowsImage) {
            const int h = std::max(1, static_cast<int>(geometry_->iDefaultRowHeight()));
            editDrag.DraggingRowsImage = fw::Picture::Create(1, h);
            renderer_->ShowDropPlaceholder(h);
            DropPlaceholderShown = true;
        }
        if (rows_.ParentForDrag() >= 0) q->InvalidateRowImmediatly(rows_.ParentForDrag());
        q->Refresh();
        return false;
    }
    if (OwnRawData(*item, "cels")) {
        q->iClearSelections();
        q->setFocusedCell(gesture_.LastDragOverCell);
        return false;
    }
    // Any other data is taken too (and reaches the owner on the drop).
    return false;
}

// Takes away the gap of a "rows" drag that did not start here.
void DataViewInternals::ClearDropPlaceholder() {
    if (!d_->DropPlaceholderShown) return;
    d_->DropPlaceholderShown = false;
    if (!d_->renderer_->RowReordering()) {
        d_->renderer_->HideDropPlaceholder();
        d_->editDrag.DraggingRowsImage.reset();
        d_->editDrag.DropInsertionAfterRow = -2;
    }
    d_->rows_.setParentForDrag(-1);
    Invalidate();
}

// A drag that leaves the grid without a drop takes its gap with it.
void DataViewInternals::Event_DragExit(const std::shared_ptr<fw::DragItem>& item, std::int64_t action) {
    ZarvoScrollingCanvas::Event_DragExit(item, action);
    ClearDropPlaceholder();
}

// ---- Drop -----------------------------------------------------------------------

void DataViewInternalsPrivate::ViewDropObject(const std::shared_ptr<fw::DragItem>&, std::int64_t) {}

void DataViewInternalsPrivate::ViewDropObjectOverlayLayer(const std::shared_ptr<fw::DragItem>&, std::int64_t) {}

void DataViewInternalsPrivate::ViewDropObjectScrollingLayer(const std::shared_ptr<fw::DragItem>& item, std::int64_t action) {
    if (!item) return;
    q->setFocusedCell(std::nullopt);
    if (!gesture_.LastDragOverCell) gesture_.LastDragOverCell = GridCell{-1, -1};

    // A drag that a grid of this process started: its grid hears of the drop.
    const std::shared_ptr<DataViewInternals> source = inProgressDragSource.lock();
    const std::shared_ptr<fw::DragItem> started = inProgressDragItem.lock();
    const bool ownDrag = source && started && started == item;
    const bool fromThisGrid = ownDrag && source.get() == q;
    // The row the dropped rows go before, by ID: the source may remove rows
    // of this very grid first.
    std::uint32_t targetID = 0;
    if (ownDrag && fromThisGrid && iDataSource && gesture_.LastDragOverCell->row >= 0) {
        for (std::int64_t row = gesture_.LastDragOverCell->row; row < iDataSource->Count(); ++row) {
            const auto id = static_cast<std::uint32_t>(iDataSource->RowID(row));
            if (std::find(DragOutRowIDs.begin(), DragOutRowIDs.end(), id) == DragOutRowIDs.end()) {
                targetID = id;
                break;
            }
        }
    }
    if (ownDrag) {
        if (source->doRaiseDragAccepted(item, q, action)) {
            inProgressDragItem.reset();
            inProgressDragSource.reset();
            q->ClearDropPlaceholder();
            return;
        }
        if (fromThisGrid && DragOutRowsRemoved && iDataSource && gesture_.LastDragOverCell->row >= 0) {
            gesture_.LastDragOverCell->row = targetID != 0 ? iDataSource->RowByID(targetID) : -1;
        }
    }
    inProgressDragItem.reset();
    inProgressDragSource.reset();

    const std::int64_t column = q->mapColumnGet(DisplayColumn(gesture_.LastDragOverCell->column)).value;
    if (ZarvoRaise(q->CellDropObject, false, gesture_.LastDragOverCell->row, column, item, action)) {
        q->ClearDropPlaceholder();
        return;
    }

    if (OwnRawData(*item, "rows")) {
        q->DropRowsData(item);
        return;
    }
    if (OwnRawData(*item, "cels")) {
        q->DropCellsData(item, fromThisGrid);
        return;
    }
    ZarvoRaise(q->DropObject, item, action);
    geometry_->AdjustScrollingLayerSize();
}

void DataViewInternals::DropRowsData(const std::shared_ptr<fw::DragItem>& item) {
    std::int64_t row = d_->gesture_.LastDragOverCell->row;
    d_->renderer_->ClearDragRows();
    d_->editDrag.DraggingRowsImage.reset();
    d_->DropPlaceholderShown = false;
    d_->editDrag.DropInsertionAfterRow = -2;
    if (ZarvoRaise(DropRows, false, row, item)) {
        d_->rows_.setParentForDrag(-1);
        d_->geometry_->AdjustScrollingLayerSize();
        return;
    }
    const std::unique_ptr<pugi::xml_document> document = ParseDropDocument(item->RawData("rows"), "TableData");
    if (!document || !d_->iDataSource) {
        // Nothing readable was dropped: nothing changes.
        d_->rows_.setParentForDrag(-1);
        Invalidate();
        return;
    }
    DataSource& store = *d_->iDataSource;
    if (row > store.Count()) row = -1;
    try {
        if (d_->rows_.ParentForDrag() > -1) store.CurrentParent = d_->rows_.ParentForDrag();
        store.fromXML(*document, row);
    } catch (const std::exception&) {
        // A document the store refuses leaves it as it was.
    }
    InvalidateAllCells();
    d_->rows_.reset_rowtops(std::max<std::int64_t>(0, row));
    Invalidate();
    store.CurrentParent = -1;
    d_->rows_.setParentForDrag(-1);
    d_->geometry_->AdjustScrollingLayerSize();
}

void DataViewInternals::DropCellsData(const std::shared_ptr<fw::DragItem>& item, bool fromThisGrid) {
    std::int64_t row = d_->gesture_.LastDragOverCell->row;
    std::int64_t ownerColumn = mapColumnGet(DisplayColumn(d_->gesture_.LastDragOverCell->column)).value;
    if (ZarvoRaise(DropCells, false, row, ownerColumn, item)) {
        d_->geometry_->AdjustScrollingLayerSize();
        return;
    }
    if (!d_->iDataSource) return;
    DataSource& store = *d_->iDataSource;
    const std::int64_t column = d_->columns_->mapColumn(ownerColumn).value;
    if (row < 0 || row >= store.Count() || column < 0 || column >= store.ColumnCount()) return;
    const std::unique_ptr<pugi::xml_document> document = ParseDropDocument(item->PrivateRawData("cels"), "cels");
    if (!document) return;
    const pugi::xml_node dragged = document->document_element().child("Cell");
    if (!dragged) return;
    try {
        if (fromThisGrid) {
            // An exchange inside the grid: the target's content goes where
            // the dragged cell came from.
            const std::optional<std::int64_t> fromRow = WholeAttribute(dragged, "row");
            const std::optional<std::int64_t> fromColumn = WholeAttribute(dragged, "column");
            pugi::xml_document scratch;
            pugi::xml_node holder = scratch.append_child("cels");
            const pugi::xml_node saved = store.CellToXML(holder, row, column, false);
            store.CellFromXML(dragged, row, column);
            if (fromRow && fromColumn && *fromRow >= 0 && *fromRow < store.Count() && *fromColumn >= 0 &&
                *fromColumn < store.ColumnCount()) {
                store.CellFromXML(saved, *fromRow, *fromColumn);
            }
        } else {
            // From another grid: a copy; the source decided about its own cell.
            store.CellFromXML(dragged, row, column);
        }
    } catch (const std::exception&) {
        // A cell the store cannot read changes nothing more.
    }
    InvalidateAllCells();
    Invalidate();
    d_->geometry_->AdjustScrollingLayerSize();
}

// ---- Edge scrolling and the gap animation ------------------------------------------

bool DataViewInternalsPrivate::ViewEdgeScroll(std::int64_t x, std::int64_t y) {
    if (gesture_.CurrentDragItem) return false;
    if (heading_->DraggedColumn() > -1 && (y < 0 || y > q->Height())) return true;
    if (x < 0 || x > q->Width()) editDrag.DraggingRowsImage.reset();
    return !gesture_.ShouldAutoscroll;
}

// One step of the dropped-rows animation the pre-render pass drives (the
// folder and cell-height steps are with the rows); it clears its flag when
// it ends.
void DataViewInternalsPrivate::HandleTimer_DragRowAnimation() {
    if (!iDataSource) return;
    coverage_.gridLineRects.clear();
    if (editDrag.DropInsertionAfterRow == -2 || !editDrag.DraggingRowsImage) {
        renderer_->SetDragGapProgress(1);
        q->Invalidate();
        return;
    }
    const double duration = (200000.0 + static_cast<double>(renderer_->DragRowsSpace()) * 600.0) * animations.manimationDuration;
    animations.DragrowAnimationRendered = false;
    const double elapsed = fw::Microseconds() - gesture_.DragRowAnimationStartTime;
    if (duration > elapsed) {
        renderer_->SetDragGapProgress(ViewAnimations::Calculate_EaseInOutShort(fw::Microseconds() - gesture_.DragRowAnimationStartTime, duration));
    } else {
        animations.DragRowAnimationTimer = false;
        renderer_->SetDragGapProgress(1);
    }
    q->RefreshRectScrollingLayer(0, gesture_.lasttopofdrag, q->ScrollingLayerWidth(), gesture_.lastheightofdrag);
}

}  // namespace ZarvoDataView::Internal
