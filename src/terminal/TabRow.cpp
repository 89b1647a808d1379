#include "terminal/TabRow.h"

#include <QAbstractButton>
#include <QEvent>
#include <QIcon>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPen>
#include <QRegion>
#include <QStyle>
#include <QStylePainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace terminal {

namespace {

// The arrow that scrolls the row of `bar` to its end or to its start.
QAbstractButton* ScrollArrow(const QTabBar& bar, bool toEnd) {
    const QString name = toEnd ? QStringLiteral("ScrollRightButton") : QStringLiteral("ScrollLeftButton");
    return bar.findChild<QAbstractButton*>(name, Qt::FindDirectChildrenOnly);
}

// The first tab of `bar` that is not hidden (the count when none is).
int FirstVisibleTab(const QTabBar& bar) {
    int first = 0;
    while (first < bar.count() && !bar.isTabVisible(first)) ++first;
    return first;
}

// The last tab of `bar` that is not hidden (-1 when none is).
int LastVisibleTab(const QTabBar& bar) {
    int last = bar.count() - 1;
    while (last >= 0 && !bar.isTabVisible(last)) --last;
    return last;
}

// Whether a bar of `shape` lays its tabs out in a row from side to side.
bool Horizontal(QTabBar::Shape shape) {
    return shape == QTabBar::RoundedNorth || shape == QTabBar::RoundedSouth || shape == QTabBar::TriangularNorth ||
           shape == QTabBar::TriangularSouth;
}

}  // namespace

TabRow::TabRow(QWidget* parent) : QTabBar(parent) { HoldStyleIconSize(); }

void TabRow::HoldStyleIconSize() {
    // One the bar was given keeps.
    if (styleIconSize_.isValid() && iconSize() != styleIconSize_) return;
    setIconSize(QSize());
    styleIconSize_ = iconSize();
    setIconSize(styleIconSize_);
}

bool TabRow::Keeps(int index) const { return !isMovable() && index >= 0 && index < count(); }

bool TabRow::HiddenAlone() const { return autoHide() && count() < 2 && isHidden(); }

TabRow::Look TabRow::LookOf(int index) const {
    Look look;
    look.text = tabText(index);
    const int current = currentIndex();
    look.selection = index == current ? 0 : index == current + 1 ? 1 : index + 1 == current ? 2 : 3;
    look.place = (index == FirstVisibleTab(*this) ? 1 : 0) | (index == LastVisibleTab(*this) ? 2 : 0);
    look.enabled = isTabEnabled(index);
    look.visible = isTabVisible(index);
    look.textColor = tabTextColor(index);
    look.icon = tabIcon(index).cacheKey();
    if (const QWidget* button = tabButton(index, LeftSide)) look.leftButton = button->size();
    if (const QWidget* button = tabButton(index, RightSide)) look.rightButton = button->size();
    look.shape = shape();
    look.documentMode = documentMode();
    look.iconSize = iconSize();
    look.elideMode = elideMode();
    if (const auto* widget = qobject_cast<const QTabWidget*>(parentWidget())) {
        if (widget->cornerWidget(Qt::TopLeftCorner) || widget->cornerWidget(Qt::BottomLeftCorner)) look.corners |= 1;
        if (widget->cornerWidget(Qt::TopRightCorner) || widget->cornerWidget(Qt::BottomRightCorner)) look.corners |= 2;
    }
    return look;
}

template <class Measure>
QSize TabRow::KeptSize(Kept<QSize>& kept, int index, Measure measure) const {
    if (measuring_ || !Keeps(index)) return measure();
    if (kept.size() < static_cast<std::size_t>(count())) kept.resize(static_cast<std::size_t>(count()));
    Look look = LookOf(index);
    auto& slot = kept[static_cast<std::size_t>(index)];
    if (slot && slot->first == look) return slot->second;
    measuring_ = true;
    const QSize size = measure();
    measuring_ = false;
    slot.emplace(std::move(look), size);
    return size;
}

QSize TabRow::tabSizeHint(int index) const {
    if (HiddenAlone()) return {};
    return KeptSize(sizes_, index, [&] { return QTabBar::tabSizeHint(index); });
}

QSize TabRow::minimumTabSizeHint(int index) const {
    if (HiddenAlone()) return {};
    return KeptSize(minimumSizes_, index, [&] { return QTabBar::minimumTabSizeHint(index); });
}

void TabRow::initStyleOption(QStyleOptionTab* option, int index) const {
    if (HiddenAlone() && index >= 0 && index < count()) {
        // What does not take the bar's font: nothing draws it while hidden.
        option->initFrom(this);
        option->rect = tabRect(index);
        option->text = tabText(index);
        option->icon = tabIcon(index);
        option->shape = shape();
        option->documentMode = documentMode();
        option->tabIndex = index;
        return;
    }
    if (!Keeps(index)) {
        QTabBar::initStyleOption(option, index);
        ++optionsWorkedOut_;
        return;
    }
    if (options_.size() < static_cast<std::size_t>(count())) options_.resize(static_cast<std::size_t>(count()));
    // Where the tab stands moves as the row scrolls; what it shows does not.
    const QRect rect = tabRect(index);
    Look look = LookOf(index);
    auto& slot = options_[static_cast<std::size_t>(index)];
    // While the pointer is over the bar, a tab is drawn as under it when it
    // stands where Qt last saw the pointer's tab, which Qt also moves as tabs
    // come and go: nothing is kept.
    const bool kept = !hovered_ && slot && slot->first == look && slot->second.first == rect.size();
    ShowButtonsInSight(index, rect);
    if (kept) {
        *option = slot->second.second;
        option->rect = rect;
        option->tabIndex = index;
        return;
    }
    QTabBar::initStyleOption(option, index);
    ++optionsWorkedOut_;
    slot.emplace(std::move(look), std::make_pair(rect.size(), *option));
}

bool TabRow::ButtonsShowAsInSight(int index, const QRect& rect, bool show) const {
    const bool inSight = isTabVisible(index) && rect.intersects(this->rect());
    bool alike = true;
    for (const ButtonPosition side : {LeftSide, RightSide}) {
        QWidget* button = tabButton(index, side);
        if (button == nullptr || button->isHidden() != inSight) continue;
        alike = false;
        if (show) button->setVisible(inSight);
    }
    return alike;
}

void TabRow::ShowButtonsInSight(int index, const QRect& rect) const {
    if (showPending_ || ButtonsShowAsInSight(index, rect, false)) return;
    // Qt works the row out in steps (the tabs placed from the start of the
    // row, then scrolled to the current one): shown or hidden once the
    // change is done, before the bar is drawn (Qt asks for a window's
    // drawing after the events at normal priority).
    showPending_ = true;
    auto* self = const_cast<TabRow*>(this);
    QMetaObject::invokeMethod(self, [self] { self->ShowButtonsInSight(); }, Qt::QueuedConnection);
}

void TabRow::ShowButtonsInSight() {
    if (!showPending_) return;
    showPending_ = false;
    for (int i = 0; i < count(); ++i) ButtonsShowAsInSight(i, tabRect(i), true);
}

bool TabRow::DrawsItself() const {
    const int current = currentIndex();
    // A bar whose tabs can be dragged (or slide) draws them where they are dragged to.
    return Horizontal(shape()) && !isMovable() && !isRightToLeft() && (current < 0 || isTabVisible(current));
}

QStyleOptionTabBarBase TabRow::BaseOption() const {
    QStyleOptionTab overlapping;
    overlapping.shape = shape();
    const int overlap = style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, &overlapping, this);
    QStyleOptionTabBarBase base;
    base.initFrom(this);
    base.shape = shape();
    base.documentMode = documentMode();
    if (parentWidget() != nullptr && overlap > 0) {
        const bool north = shape() == RoundedNorth || shape() == TriangularNorth;
        base.rect = north ? QRect(0, height() - overlap, width(), overlap) : QRect(0, 0, width(), overlap);
    }
    return base;
}

QRect TabRow::SightRect(const QAbstractButton* left) const {
    if (left == nullptr || left->isHidden()) return rect();
    QStyleOptionTab option;
    initStyleOption(&option, currentIndex());
    option.rect = rect();
    const QStyle* look = style();
    const QRect leftButton = look->subElementRect(QStyle::SE_TabBarScrollLeftButton, &option, this);
    const QRect rightButton = look->subElementRect(QStyle::SE_TabBarScrollRightButton, &option, this);
    const QRect tearLeft = look->subElementRect(QStyle::SE_TabBarTearIndicatorLeft, &option, this);
    const QRect tearRight = look->subElementRect(QStyle::SE_TabBarTearIndicatorRight, &option, this);
    int leftEdge = 0;
    int rightEdge = width();
    const bool leftOnLeft = leftButton.x() < width() / 2;
    const bool rightOnLeft = rightButton.x() < width() / 2;
    if (leftOnLeft && rightOnLeft) {
        leftEdge = rightButton.right() + 1;
    } else if (!leftOnLeft && !rightOnLeft) {
        rightEdge = leftButton.left();
    } else {
        leftEdge = leftButton.right() + 1;
        rightEdge = rightButton.left();
    }
    // Where the row's start and end stand: the arrows show only when the
    // row is longer than the bar, its first tab then at its start.
    const int first = FirstVisibleTab(*this);
    const int start = first < count() ? tabRect(first).left() : 0;
    const int end = count() > 0 && isTabVisible(count() - 1) ? tabRect(count() - 1).right() + 1 : start;
    if (leftEdge != start && !tearLeft.isNull()) leftEdge = tearLeft.right() + 1;
    if (count() > 0 && rightEdge != end && !tearRight.isNull()) rightEdge = tearRight.left();
    return {leftEdge, 0, rightEdge - leftEdge, height()};
}

QStyleOptionTab TabRow::DrawnOption(int index, bool current) const {
    QStyleOptionTab option;
    initStyleOption(&option, index);
    // Qt draws a disabled tab in the disabled colours, but for the current one.
    if (!current && !(option.state & QStyle::State_Enabled)) option.palette.setCurrentColorGroup(QPalette::Disabled);
    return option;
}

void TabRow::paintEvent(QPaintEvent* event) {
    ShowButtonsInSight();
    if (!DrawsItself()) {
        QTabBar::paintEvent(event);
        return;
    }
    // As Qt's bar draws itself: its base, its tabs in sight in their order
    // but for the current one, the current one on top, and the marks of the
    // tabs the row's ends cut.
    QStyleOptionTabBarBase base = BaseOption();
    QStylePainter painter(this);
    const int selected = currentIndex();
    const QAbstractButton* left = ScrollArrow(*this, false);
    const QAbstractButton* right = ScrollArrow(*this, true);
    const QRect sight = SightRect(left);
    for (int i = 0; i < count(); ++i) base.tabBarRect |= tabRect(i);
    base.selectedTabRect = tabRect(selected);
    if (drawBase()) painter.drawPrimitive(QStyle::PE_FrameTabBarBase, base);
    const bool leftShows = left != nullptr && left->isVisible();
    const bool rightShows = right != nullptr && right->isVisible();
    if (leftShows || rightShows) {
        // The arrows are not drawn over.
        QStyleOption option;
        option.initFrom(this);
        QRegion arrows;
        if (leftShows) arrows |= style()->subElementRect(QStyle::SE_TabBarScrollLeftButton, &option, this);
        if (rightShows) arrows |= style()->subElementRect(QStyle::SE_TabBarScrollRightButton, &option, this);
        if (!arrows.isEmpty()) painter.setClipRegion(QRegion(rect()) - arrows);
    }
    // Where the painter draws.
    const QRegion unclipped = (painter.hasClipping() ? painter.clipRegion() : QRegion(rect())) & event->region();
    // A tab's drawing may reach a little past its rectangle.
    const QRegion& asked = event->region();
    const auto wanted = [&](const QRect& rect) { return asked.intersects(rect.adjusted(-8, -8, 8, 8)); };
    int cutLeft = -1;
    int cutRight = -1;
    for (int i = 0; i < count(); ++i) {
        if (!isTabVisible(i)) continue;
        const QRect rect = tabRect(i);
        if (rect.left() < sight.left()) {
            cutLeft = i;
        } else if (rect.right() > sight.right()) {
            cutRight = i;
        }
        if (rect.right() < 0 || rect.left() > width() || i == selected || !wanted(rect)) continue;
        DrawTab(painter, unclipped, i, DrawnOption(i, false));
    }
    if (selected >= 0 && wanted(tabRect(selected))) DrawTab(painter, unclipped, selected, DrawnOption(selected, true));
    const auto tear = [&](int index, QStyle::SubElement place, QStyle::PrimitiveElement mark) {
        QStyleOptionTab option = DrawnOption(index, false);
        option.rect = rect();
        option.rect = style()->subElementRect(place, &option, this);
        DrawKept(painter, unclipped, option, mark == QStyle::PE_IndicatorTabTearLeft ? -1 : -2,
                 [&](QStylePainter& on, const QStyleOptionTab& drawn) { on.drawPrimitive(mark, drawn); });
    };
    if (leftShows && cutLeft >= 0) tear(cutLeft, QStyle::SE_TabBarTearIndicatorLeft, QStyle::PE_IndicatorTabTearLeft);
    if (rightShows && cutRight >= 0) {
        tear(cutRight, QStyle::SE_TabBarTearIndicatorRight, QStyle::PE_IndicatorTabTearRight);
    }
}

namespace {

// How far past its rectangle a tab's picture reaches.
constexpr int kPictureMargin = 4;

// The pixels of `image` in `area` (wholly inside it) are those of `kept`.
bool SamePixels(const QImage& image, const QRect& area, const QImage& kept) {
    if (kept.size() != area.size() || kept.format() != image.format()) return false;
    const auto pixel = static_cast<std::size_t>(image.depth() / 8);
    const auto bytes = static_cast<std::size_t>(area.width()) * pixel;
    for (int y = 0; y < area.height(); ++y) {
        const uchar* line = image.constScanLine(area.y() + y) + static_cast<std::size_t>(area.x()) * pixel;
        if (std::memcmp(line, kept.constScanLine(y), bytes) != 0) return false;
    }
    return true;
}

bool SamePalette(const QPalette& a, const QPalette& b) {
    return a.currentColorGroup() == b.currentColorGroup() && (a.cacheKey() == b.cacheKey() || a == b);
}

// Whether a style draws `a` as it draws `b`, but where it stands.
bool SameDrawing(const QStyleOptionTab& a, const QStyleOptionTab& b) {
    return a.state == b.state && a.direction == b.direction && a.rect.size() == b.rect.size() &&
           a.styleObject == b.styleObject && a.shape == b.shape && a.text == b.text &&
           a.icon.cacheKey() == b.icon.cacheKey() && a.iconSize == b.iconSize && a.row == b.row &&
           a.position == b.position && a.selectedPosition == b.selectedPosition &&
           a.cornerWidgets == b.cornerWidgets && a.leftButtonSize == b.leftButtonSize &&
           a.rightButtonSize == b.rightButtonSize && a.documentMode == b.documentMode && a.features == b.features &&
           a.tabIndex == b.tabIndex && SamePalette(a.palette, b.palette) && a.fontMetrics == b.fontMetrics;
}

}  // namespace

void TabRow::DrawTab(QStylePainter& painter, const QRegion& unclipped, int index, const QStyleOptionTab& option) const {
    DrawKept(painter, unclipped, option, index, [&](QStylePainter& on, const QStyleOptionTab& drawn) {
        on.drawControl(QStyle::CE_TabBarTab, drawn);
    });
}

template <class Draw>
void TabRow::DrawKept(QStylePainter& painter, const QRegion& unclipped, const QStyleOptionTab& option, int index,
                      Draw draw) const {
    // A picture is kept of the pixels where the tab is drawn (and a little
    // around it) before and after it was drawn; where the pixels before are
    // the same and so is what draws the tab, so are the pixels after. The
    // painter paints into an image, whole device pixels to a logical one.
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine != nullptr ? engine->paintDevice() : nullptr;
    const QTransform& toDevice = painter.deviceTransform();
    const qreal ratio = toDevice.m11();
    const bool plain = device != nullptr && device->devType() == QInternal::Image &&
                       toDevice.type() <= QTransform::TxScale && ratio == toDevice.m22() && ratio >= 1 &&
                       ratio == std::floor(ratio) && toDevice.dx() == std::floor(toDevice.dx()) &&
                       toDevice.dy() == std::floor(toDevice.dy()) && painter.opacity() == 1;
    QImage* image = plain ? static_cast<QImage*>(device) : nullptr;
    // Pixels of whole bytes.
    if (image != nullptr && (image->depth() < 8 || image->depth() % 8 != 0)) image = nullptr;
    QRect area = option.rect.adjusted(-kPictureMargin, -kPictureMargin, kPictureMargin, kPictureMargin);
    if (image != nullptr) area &= toDevice.inverted().mapRect(image->rect());
    const QRect pixels = image != nullptr ? toDevice.mapRect(area) : QRect();
    // Qt's engine clips lines where they cross the painter's clip, which
    // changes the pixels next to where they are cut: nothing clipped is
    // drawn from a picture.
    // (A tab's drawing reaches past its sides, not past the bar's top and bottom.)
    const QRect& drawn = option.rect;
    const QRect reach(QPoint(drawn.left() - kPictureMargin, std::max(drawn.top() - 1, 0)),
                      QPoint(drawn.right() + kPictureMargin, std::min(drawn.bottom() + 1, height() - 1)));
    const bool whole = (QRegion(reach) - unclipped).isEmpty();
    if (!whole || image == nullptr || !image->rect().contains(pixels) ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        draw(painter, option);
        ++drawnByStyle_;
        return;
    }
    Pictures& kept = pictures_[ratio == 1 ? 0 : 1];
    if (index >= 0 && kept.tabs.size() <= static_cast<std::size_t>(index)) {
        kept.tabs.resize(static_cast<std::size_t>(index) + 1);
    }
    auto& slot =
        index >= 0 ? kept.tabs[static_cast<std::size_t>(index)] : kept.tears[static_cast<std::size_t>(-1 - index)];
    const bool alike = slot && slot->ratio == ratio && slot->style == style() && slot->font == font() &&
                      slot->palette == palette().cacheKey() && SameDrawing(slot->option, option) &&
                      SamePixels(*image, pixels, slot->before);
    if (!alike) {
        Picture picture{option, image->copy(pixels), {}, ratio, style(), font(), palette().cacheKey()};
        picture.after = picture.before;
        picture.after.setDevicePixelRatio(ratio);
        // The font in the widget's resolution.
        picture.after.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
        picture.after.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
        {
            QStylePainter on(&picture.after, const_cast<TabRow*>(this));
            // As a painter on the bar starts.
            on.setFont(font());
            on.setPen(QPen(palette().brush(foregroundRole()), 1));
            on.setBackground(palette().brush(backgroundRole()));
            on.setLayoutDirection(layoutDirection());
            on.setRenderHints(~painter.renderHints(), false);
            on.setRenderHints(painter.renderHints(), true);
            on.translate(-area.topLeft());
            draw(on, option);
        }
        slot = std::move(picture);
        ++drawnByStyle_;
    }
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(area.topLeft(), slot->after);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TabRow::ForgetPictures() const { pictures_ = {}; }

void TabRow::Forget() const {
    sizes_.clear();
    minimumSizes_.clear();
    options_.clear();
}

bool TabRow::event(QEvent* event) {
    switch (event->type()) {
        // What the bar's state gives every tab: the pointer over a tab or
        // pressing it, the keyboard focus, the window's activation, the
        // bar's palette, font, style and direction.
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
            hovered_ = true;
            [[fallthrough]];
        case QEvent::HoverLeave:
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::ActivationChange:
        case QEvent::EnabledChange:
        case QEvent::PaletteChange:
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::LayoutDirectionChange: {
            if (event->type() == QEvent::StyleChange) {
                ForgetPictures();
                HoldStyleIconSize();
            }
            // Before Qt takes the event in, and after: what it works out
            // while it does may still stand for the state before.
            if (event->type() == QEvent::HoverLeave) hovered_ = false;
            Forget();
            const bool taken = QTabBar::event(event);
            Forget();
            return taken;
        }
        case QEvent::ScreenChangeInternal:
            // The style's icon size follows the screen's resolution.
            HoldStyleIconSize();
            return QTabBar::event(event);
        default: return QTabBar::event(event);
    }
}

TabWidget::TabWidget(QWidget* parent) : QTabWidget(parent) {
    setTabBar(new TabRow(this));
    connect(this, &QTabWidget::currentChanged, this, [this] { UpdateCurrentPage(); });
}

void TabWidget::tabInserted(int index) {
    QTabWidget::tabInserted(index);
    if (QWidget* page = widget(index); page != nullptr && page != currentWidget()) page->setUpdatesEnabled(false);
}

void TabWidget::UpdateCurrentPage() {
    QWidget* page = currentWidget();
    if (current_ != nullptr && current_ != page) current_->setUpdatesEnabled(false);
    current_ = page;
    if (page != nullptr) page->setUpdatesEnabled(true);
}

TabWidget::Sight TabWidget::RowSight() const {
    const QTabBar* bar = tabBar();
    // A bar out of sight lays its row out when it shows; a row that fits does not scroll.
    const QAbstractButton* right = ScrollArrow(*bar, true);
    if (!Horizontal(bar->shape()) || bar->isRightToLeft() || !bar->isVisible() || right == nullptr || right->isHidden()) {
        return {};
    }
    for (int i = 0; i < bar->count(); ++i) {
        const QRect rect = bar->tabRect(i);
        if (bar->isTabVisible(i) && rect.left() >= 0 && rect.intersects(bar->rect())) return {i, rect.left()};
    }
    return {};
}

template <class Change>
void TabWidget::WithRowHeld(Change change) {
    QTabBar* bar = tabBar();
    // Only updates this holds are let go.
    struct Held {
        QTabBar* bar;
        bool held;
        ~Held() {
            if (held) bar->setUpdatesEnabled(true);
        }
    } held{bar, bar->updatesEnabled()};
    if (held.held) bar->setUpdatesEnabled(false);
    change();
}

void TabWidget::AddTab(QWidget* page, const QString& text, bool select) {
    WithRowHeld([&] {
        const int index = addTab(page, text);
        if (select) setCurrentIndex(index);
    });
}

void TabWidget::RemoveTab(int index) {
    WithRowHeld([&] {
        Sight sight = RowSight();
        removeTab(index);
        // The tab after a removed first one stands first in its place.
        if (index < sight.first) --sight.first;
        ScrollRowBack(sight);
    });
}

void TabWidget::SetTabText(int index, const QString& text) {
    WithRowHeld([&] {
        const Sight sight = RowSight();
        setTabText(index, text);
        ScrollRowBack(sight);
    });
}

void TabWidget::ScrollRowBack(Sight sight) {
    if (sight.first < 0 || sight.first >= count()) return;
    QTabBar* bar = tabBar();
    QAbstractButton* left = ScrollArrow(*bar, false);
    QAbstractButton* right = ScrollArrow(*bar, true);
    if (left == nullptr || right == nullptr || right->isHidden()) return;
    // Each arrow's click scrolls the row by a tab, and Qt's left one brings
    // the tab cut at the row's start to its start.
    const int first = sight.first;
    for (int n = 0; n < count() && bar->tabRect(first).left() > sight.x && right->isEnabled(); ++n) right->click();
    // The current tab stays wholly in sight, before the arrows.
    const int end = std::min(left->x(), right->x());
    // A row at its end whose current tab is its last one, wholly in sight
    // (a tab titled as it was added at the end): any scroll toward the start
    // cuts the current tab, which the arrow to the end then brings back to
    // where it stands, so the row stays where it is.
    const auto currentLastInSight = [&] {
        const QRect current = bar->tabRect(bar->currentIndex());
        return LastVisibleTab(*bar) == bar->currentIndex() && current.left() >= 0 && current.right() < end;
    };
    const bool stays = !right->isEnabled() && currentLastInSight();
    if (!stays && bar->tabRect(first).left() < sight.x && left->isEnabled()) left->click();
    for (int n = 0; n < count(); ++n) {
        const QRect current = bar->tabRect(bar->currentIndex());
        if (current.left() < 0 && left->isEnabled()) {
            left->click();
        } else if (current.right() >= end && right->isEnabled()) {
            right->click();
        } else {
            break;
        }
    }
}

}  // namespace terminal
