#pragma once
// The framework's page panel (pages of controls, one shown: Value; Change) over a plain widget, and TabPanel, a
// page panel with tabs over QTabBar.
// Controls.h says what the standard controls share.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/widgets/Control.h"

class QTabBar;

namespace fw {

class PagePanel : public Control {
public:
    // A panel with `pages` pages (at least one).
    explicit PagePanel(std::int64_t pages = 1);
    std::string ClassName() const override { return "PagePanel"; }

    std::int64_t PanelCount() const noexcept { return static_cast<std::int64_t>(pages_.size()); }
    // The page shown; setting one outside 0 .. PanelCount() - 1 is an
    // OutOfBoundsException.
    std::int64_t Value() const noexcept { return value_; }
    void setValue(std::int64_t page);
    void Append();
    void Insert(std::int64_t index);
    // Removes a page with the controls on it (they close).
    void Remove(std::int64_t index);

    virtual void Event_Change();
    std::function<void(PagePanel&)> OnChange;

protected:
    PagePanel(std::int64_t pages, bool tabs);
    QWidget* HostWidget(std::int64_t panelIndex) override;
    std::int64_t ResolvePanelIndex(std::int64_t panelIndex) const override;
    void SizeChanged() override;
    void LayoutPages();
    QWidget* NewPage();
    virtual void PageInserted(std::int64_t) {}
    virtual void PageRemoved(std::int64_t) {}

    std::vector<QWidget*> pages_;
    std::int64_t value_ = 0;
    QTabBar* tabs_ = nullptr;
    bool syncing_ = false;
};

class TabPanel : public PagePanel {
public:
    explicit TabPanel(const std::vector<std::string>& captions = {"Tab 1"});
    std::string ClassName() const override { return "TabPanel"; }

    std::string Caption(std::int64_t page) const;
    void setCaption(std::int64_t page, std::string_view caption);
    void AppendTab(std::string_view caption);

protected:
    void PageInserted(std::int64_t index) override;
    void PageRemoved(std::int64_t index) override;
};

}  // namespace fw
