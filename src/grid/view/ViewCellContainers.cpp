// Embedded containers drawn into cells (CellContainerDrawing.h), and the
// cell container's own members.

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "grid/store/DataSource.h"
#include "grid/view/CellContainer.h"
#include "grid/view/CellContainerDrawing.h"
#include "grid/view/RequiredStore.h"
#include "platform/core/Errors.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "platform/widgets/Control.h"

namespace ZarvoDataView {

CellContainer::CellContainer(std::int64_t width, std::int64_t height) : fw::ContainerControl(width, height) {}

CellContainer::~CellContainer() = default;

std::shared_ptr<CellContainer> CellContainer::MakeClone() const {
    return std::make_shared<CellContainer>(Width(), Height());
}

bool CellContainer::Populate() { return ZarvoRaise(PopulateValues, false); }

void CellContainer::setSelected(bool selected) {
    SelectedState = selected;
    ZarvoRaise(SelectedStateChanged, selected);
}

}  // namespace ZarvoDataView

namespace ZarvoDataView::Internal {

namespace {

CellContainerDrawing::ContainerRef NewOfKind(const CellContainer& container) {
    CellContainerDrawing::ContainerRef made = container.MakeClone();
    if (!made) throw fw::NilObjectException("CellContainer.MakeClone: no container made");
    return made;
}

// Puts back a flag (and the clone's visibility) when the drawing ends, by any
// path: an owner's handler may throw.
struct DrawingScope {
    CellContainerDrawingHost& host;
    CellContainer* clone = nullptr;
    bool shown = false;
    ~DrawingScope() {
        if (clone != nullptr && shown) {
            clone->setVisible(false);
            clone->Printing = false;
        }
        host.ContainersSetPopulating(false);
    }
};

}  // namespace

// Draws the current look of `container` for the cell into (left, top,
// width, height) of g through the drawing clone of its kind: the first
// container of a kind is taken into use (embedded hidden in the grid with
// a hidden clone), later ones of the same kind share that one's clone.
// PopulateCell and the clone's PopulateValues fill the clone first; a
// PopulateValues answering true leaves the cell empty.
void CellContainerDrawing::Render_CellContainer(fw::Graphics& g, const ContainerRef& container, std::int64_t row,
                                                std::int64_t column, std::int64_t width, std::int64_t height,
                                                std::int64_t left, std::int64_t top, fw::Color backColour,
                                                bool printing, double scale) {
    if (!container) throw fw::NilObjectException("Render_CellContainer: no container");
    ContainerRef key = container;
    if (!host_.ContainersIsGrid(container->Parent().get())) {
        const std::string kind = container->ClassKey();
        if (auto known = kinds_.find(kind); known != kinds_.end() && known->second) {
            key = known->second;
        } else {
            // Taking the kind into use: a clone, and in place of a template
            // that lives elsewhere a new one of its kind; both lie
            // hidden in the grid outside its visible area. Recorded once
            // both are in place, so a failure leaves nothing half made.
            ContainerRef clone = NewOfKind(*container);
            ContainerRef kept = container->IsEmbedded() ? NewOfKind(*container) : container;
            const std::shared_ptr<fw::Control> grid = host_.ContainersGrid();
            kept->View = grid;
            clone->View = grid;
            kept->EmbedWithin(grid, fw::Rect(-1000, -1000, -1, -1));
            clone->setEnabled(true);
            clone->EmbedWithin(grid, fw::Rect(-1000, -1000, -1, -1));
            for (CellContainer* c : {clone.get(), kept.get()}) {
                c->mLockRight = c->LockRight;
                c->mLockBottom = c->LockBottom;
                c->LockRight = false;
                c->LockBottom = false;
                c->setVisible(false);
            }
            clones_[kept] = clone;
            kinds_[kind] = kept;
            key = kept;
        }
    }
    const auto found = clones_.find(key);
    if (found == clones_.end() || !found->second) return;
    CellContainer& clone = *found->second;

    clone.Row = row;
    clone.Column = column;
    clone.BackColor = backColour;
    const DataSource& store = RequiredStore(store_);
    clone.setSelected(store.Selected(row) || store.Selected(row, column));

    DrawingScope scope{host_};
    host_.ContainersSetPopulating(true);
    host_.ContainersRaisePopulateCell(found->second);
    if (clone.Populate()) return;

    const auto side = [scale](std::int64_t pixels) {
        return std::max<std::int64_t>(1, std::llround(static_cast<double>(pixels) / scale));
    };
    if (clone.Width() != side(width)) clone.setWidth(side(width));
    if (clone.Height() != side(height)) clone.setHeight(side(height));
    clone.Printing = printing;
    scope.clone = &clone;
    scope.shown = true;
    clone.setVisible(true);
    mDrawInto(clone, g, left, top, scale);
}

// Renders the container's widgets into g with its top-left corner at
// (left, top), its points scaled by `scale`.
void CellContainerDrawing::mDrawInto(CellContainer& container, fw::Graphics& g, std::int64_t left, std::int64_t top,
                                     double scale) {
    if (host_.ContainersWindowActive()) container.setEnabled(true);
    QWidget* widget = container.NativeWidget();
    if (widget == nullptr) return;
    g.PaintNative([&](QPainter& p) {
        p.translate(static_cast<double>(left), static_cast<double>(top));
        p.scale(scale, scale);
        widget->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    });
}

// Draws any control through a picture of it made at the backing scale,
// with its top-left corner at (left, top) at its size in points; nothing
// before the view is open.
void CellContainerDrawing::mDrawInto(fw::Control& control, fw::Graphics& g, std::int64_t left, std::int64_t top) {
    if (!host_.ContainersViewOpen()) return;
    QWidget* widget = control.NativeWidget();
    if (widget == nullptr) return;
    const double backing = host_.ContainersBackingScale();
    const int w = std::max(1, static_cast<int>(static_cast<double>(control.Width()) * backing));
    const int h = std::max(1, static_cast<int>(static_cast<double>(control.Height()) * backing));
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.scale(backing, backing);
        widget->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    const fw::PictureRef picture = fw::Picture::FromQImage(image);
    g.DrawPicture(picture, static_cast<double>(left), static_cast<double>(top),
                  static_cast<double>(picture->Width()) / backing, static_cast<double>(picture->Height()) / backing,
                  0, 0, static_cast<double>(picture->Width()), static_cast<double>(picture->Height()));
}

}  // namespace ZarvoDataView::Internal
