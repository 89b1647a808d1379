/*
 * Keeps several page widgets in one control and shows the one value_ names, with an optional
 * QTabBar above them. A click on a tab goes through the bar's currentChanged signal to setValue,
 * which swaps the visible page and raises Change. Insert and Remove renumber the controls on later
 * pages and then call PageInserted or PageRemoved, through which TabPanel changes its tabs. Code
 * that alters the tabs itself sets syncing_ first, so that the signal is not taken for a user's
 * choice. At least one page exists at all times.
 */
#include "platform/widgets/PagePanel.h"

#include <QFrame>
#include <QTabBar>

#include <algorithm>

#include "platform/widgets/ControlsSupport.h"
#include "platform/core/Errors.h"
#include "platform/widgets/Window.h"
#include "platform/core/ZarvoEvent.h"

namespace fw {

using namespace controls;

PagePanel::PagePanel(std::int64_t pages) : PagePanel(pages, false) {}

PagePanel::PagePanel(std::int64_t pages, bool tabs) : Control(new QWidget) {
    if (tabs) {
        tabs_ = new QTabBar(widget());
        tabs_->setDrawBase(true);
        QObject::connect(tabs_, &QTabBar::currentChanged, Context(), [this](int index) {
            // A negative index means that the bar has no current tab, so there is no page to show.
            if (syncing_ || index < 0) return;
            RaiseFromQt("Change", [&] { setValue(index); });
        });
    }
    // A count of zero or less still makes one page. Page 0 starts visible because value_ starts at
    // 0.
    for (std::int64_t i = 0; i < std::max<std::int64_t>(1, pages); ++i) {
        QWidget* page = NewPage();
        page->setVisible(i == 0);
        pages_.push_back(page);
    }
    LayoutPages();
}

QWidget* PagePanel::NewPage() {
    if (tabs_ == nullptr) return new QWidget(widget());
    // A tab panel's pages sit in the frame under the tabs.
    auto* page = new QFrame(widget());
    page->setFrameShape(QFrame::StyledPanel);
    return page;
}

void PagePanel::LayoutPages() {
    QWidget* panel = widget();
    if (panel == nullptr) return;
    int top = 0;
    if (tabs_ != nullptr) {
        top = tabs_->sizeHint().height();
        tabs_->setGeometry(0, 0, panel->width(), top);
    }
    for (QWidget* page : pages_) {
        // The height is held at zero when the panel is lower than its tabs: 20 pixels of panel
        // under 30 of tabs would otherwise give -10.
        page->setGeometry(0, top, panel->width(), std::max(0, panel->height() - top));
        HostResized(page);
    }
}

void PagePanel::SizeChanged() { LayoutPages(); }

QWidget* PagePanel::HostWidget(std::int64_t panelIndex) {
    if (panelIndex < 0 || panelIndex >= PanelCount()) return nullptr;
    QWidget* page = pages_[static_cast<std::size_t>(panelIndex)];
    // The size is recorded only the first time the page is asked for as a host; later calls keep
    // that first value.
    if (!page->property("fwLayoutSize").isValid()) page->setProperty("fwLayoutSize", page->size());
    return page;
}

std::int64_t PagePanel::ResolvePanelIndex(std::int64_t panelIndex) const {
    // A negative index stands for the page shown now: with value_ at 2, -1 resolves to 2.
    if (panelIndex < 0) return value_;
    CheckIndex(panelIndex, PanelCount(), "PagePanel page");
    return panelIndex;
}

void PagePanel::setValue(std::int64_t page) {
    CheckIndex(page, PanelCount(), "PagePanel.Value");
    if (page == value_) return;
    // Set before the event is raised, so a Change handler that reads Value gets the new page.
    value_ = page;
    for (std::size_t i = 0; i < pages_.size(); ++i) pages_[i]->setVisible(static_cast<std::int64_t>(i) == value_);
    if (tabs_ != nullptr) {
        syncing_ = true;
        tabs_->setCurrentIndex(static_cast<int>(page));
        syncing_ = false;
    }
    RaiseFromQt("Change", [&] { Event_Change(); });
}

void PagePanel::Append() { Insert(PanelCount()); }

void PagePanel::Insert(std::int64_t index) {
    // An index equal to PanelCount() is allowed and appends, hence the bound of one more than the
    // count.
    if (index < 0 || index > PanelCount()) CheckIndex(index, PanelCount() + 1, "PagePanel.Insert");
    QWidget* page = NewPage();
    page->setVisible(false);
    pages_.insert(pages_.begin() + index, page);
    if (auto window = Window()) {
        // Controls on the pages that move up must follow them: after an insert at 1, a control on
        // page 1 belongs to page 2.
        for (const auto& c : window->Controls()) {
            if (c->Parent().get() == this && c->PanelIndex() >= index) SetPanelIndex(*c, c->PanelIndex() + 1);
        }
    }
    // Keeps the same page on screen, so no Change is raised: with page 1 shown, an insert at 0
    // makes value_ 2. This comes before PageInserted, which reads value_ to set the current tab.
    if (index <= value_ && PanelCount() > 1) ++value_;
    PageInserted(index);
    LayoutPages();
}

void PagePanel::Remove(std::int64_t index) {
    CheckIndex(index, PanelCount(), "PagePanel.Remove");
    if (PanelCount() == 1) throw UnsupportedOperationException("PagePanel.Remove: a panel keeps one page");
    if (auto window = Window()) {
        // Loops over a list taken beforehand, since closing controls may alter the window's own.
        // They close while their page still exists; the page is disposed of further down.
        const auto controls = window->Controls();
        for (const auto& c : controls) {
            if (c->Parent().get() == this && c->PanelIndex() == index) c->Close();
        }
        for (const auto& c : window->Controls()) {
            if (c->Parent().get() == this && c->PanelIndex() > index) SetPanelIndex(*c, c->PanelIndex() - 1);
        }
    }
    QWidget* page = pages_[static_cast<std::size_t>(index)];
    pages_.erase(pages_.begin() + index);
    detail::DisposeWidget(page);
    PageRemoved(index);
    const std::int64_t before = value_;
    // Showing page 2 of three, removing page 0 or page 2 gives 1. Showing page 1 and removing it
    // leaves 1, which is now the page that followed.
    if (value_ > index || value_ >= PanelCount()) value_ = std::max<std::int64_t>(0, value_ - 1);
    for (std::size_t i = 0; i < pages_.size(); ++i) pages_[i]->setVisible(static_cast<std::int64_t>(i) == value_);
    // Only the loss of the shown page counts as a change; when an earlier page goes, value_ drops
    // by one but the same page stays on screen.
    if (before == index) RaiseFromQt("Change", [&] { Event_Change(); });
}

void PagePanel::Event_Change() {
    ZarvoRaise(OnChange, *this);
}

TabPanel::TabPanel(const std::vector<std::string>& captions)
    : PagePanel(static_cast<std::int64_t>(std::max<std::size_t>(1, captions.size())), true) {
    // QTabBar makes the first tab added current and signals it, which must not reach setValue
    // during construction.
    syncing_ = true;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        // An empty caption list still has one page, which gets a blank tab.
        tabs_->addTab(i < captions.size() ? ToQString(captions[i]) : QString());
    }
    tabs_->setCurrentIndex(0);
    syncing_ = false;
    // The base constructor laid the pages out before the bar had tabs; its height hint can differ
    // now.
    LayoutPages();
}

std::string TabPanel::Caption(std::int64_t page) const {
    CheckIndex(page, PanelCount(), "TabPanel.Caption");
    return FromQString(tabs_->tabText(static_cast<int>(page)));
}

void TabPanel::setCaption(std::int64_t page, std::string_view caption) {
    CheckIndex(page, PanelCount(), "TabPanel.Caption");
    tabs_->setTabText(static_cast<int>(page), ToQString(caption));
}

void TabPanel::AppendTab(std::string_view caption) {
    // Append puts a blank tab at the end through PageInserted, so the caption goes to the last
    // index.
    Append();
    setCaption(PanelCount() - 1, caption);
}

void TabPanel::PageInserted(std::int64_t index) {
    syncing_ = true;
    tabs_->insertTab(static_cast<int>(index), QString());
    tabs_->setCurrentIndex(static_cast<int>(value_));
    syncing_ = false;
}

void TabPanel::PageRemoved(std::int64_t index) {
    syncing_ = true;
    tabs_->removeTab(static_cast<int>(index));
    tabs_->setCurrentIndex(static_cast<int>(std::min(value_, PanelCount() - 1)));
    syncing_ = false;
}

}  // namespace fw
