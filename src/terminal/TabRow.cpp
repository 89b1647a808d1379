#include "terminal/TabRow.h"

#include <QAbstractButton>
#include <QEvent>
#include <QIcon>
#include <QWidget>

#include <algorithm>

namespace terminal {

namespace {

// The arrow that scrolls the row of `bar` to its end or to its start.
QAbstractButton* ScrollArrow(const QTabBar& bar, bool toEnd) {
    const QString name = toEnd ? QStringLiteral("ScrollRightButton") : QStringLiteral("ScrollLeftButton");
    return bar.findChild<QAbstractButton*>(name, Qt::FindDirectChildrenOnly);
}

}  // namespace

TabRow::TabRow(QWidget* parent) : QTabBar(parent) {}

bool TabRow::Keeps(int index) const { return !isMovable() && index >= 0 && index < count(); }

TabRow::Look TabRow::LookOf(int index) const {
    Look look;
    look.text = tabText(index);
    const int current = currentIndex();
    look.selection = index == current ? 0 : index == current + 1 ? 1 : index + 1 == current ? 2 : 3;
    int first = 0;
    while (first < count() && !isTabVisible(first)) ++first;
    int last = count() - 1;
    while (last >= 0 && !isTabVisible(last)) --last;
    look.place = (index == first ? 1 : 0) | (index == last ? 2 : 0);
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
    return KeptSize(sizes_, index, [&] { return QTabBar::tabSizeHint(index); });
}

QSize TabRow::minimumTabSizeHint(int index) const {
    return KeptSize(minimumSizes_, index, [&] { return QTabBar::minimumTabSizeHint(index); });
}

void TabRow::initStyleOption(QStyleOptionTab* option, int index) const {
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

void TabRow::paintEvent(QPaintEvent* event) {
    ShowButtonsInSight();
    QTabBar::paintEvent(event);
}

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
            // Before Qt takes the event in, and after: what it works out
            // while it does may still stand for the state before.
            if (event->type() == QEvent::HoverLeave) hovered_ = false;
            Forget();
            const bool taken = QTabBar::event(event);
            Forget();
            return taken;
        }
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
    const QTabBar::Shape shape = bar->shape();
    const bool horizontal = shape == QTabBar::RoundedNorth || shape == QTabBar::RoundedSouth ||
                            shape == QTabBar::TriangularNorth || shape == QTabBar::TriangularSouth;
    // A bar out of sight lays its row out when it shows; a row that fits does not scroll.
    const QAbstractButton* right = ScrollArrow(*bar, true);
    if (!horizontal || bar->isRightToLeft() || !bar->isVisible() || right == nullptr || right->isHidden()) {
        return {};
    }
    for (int i = 0; i < bar->count(); ++i) {
        const QRect rect = bar->tabRect(i);
        if (bar->isTabVisible(i) && rect.left() >= 0 && rect.intersects(bar->rect())) return {i, rect.left()};
    }
    return {};
}

void TabWidget::RemoveTab(int index) {
    Sight sight = RowSight();
    removeTab(index);
    // The tab after a removed first one stands first in its place.
    if (index < sight.first) --sight.first;
    ScrollRowBack(sight);
}

void TabWidget::SetTabText(int index, const QString& text) {
    const Sight sight = RowSight();
    setTabText(index, text);
    ScrollRowBack(sight);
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
    if (bar->tabRect(first).left() < sight.x && left->isEnabled()) left->click();
    // The current tab stays wholly in sight, before the arrows.
    const int end = std::min(left->x(), right->x());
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
