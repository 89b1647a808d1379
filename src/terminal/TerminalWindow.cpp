#include "terminal/TerminalWindow.h"

#include <QCloseEvent>
#include <QEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/core/Errors.h"
#include "terminal/TerminalApp.h"

namespace terminal {

TerminalWindow::TerminalWindow(TerminalApp& app, std::int64_t id) : QWidget(nullptr), app_(app), id_(id) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("TerminalWindow%1").arg(id));
    tabs_ = new QTabWidget(this);
    tabs_->setDocumentMode(true);
    tabs_->setTabsClosable(true);
    tabs_->setTabBarAutoHide(true);
    tabs_->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tabs_);

    connect(tabs_, &QTabWidget::tabCloseRequested, this, [this](int index) {
        fw::Guard("Terminal.TerminalWindow.CloseTab", [this, index] { CloseTab(TabAt(index)); });
    });
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int) {
        UpdateWindowTitle();
        if (TerminalView* view = CurrentTab()) view->setFocus();
    });
}

TerminalWindow::~TerminalWindow() = default;

TerminalView* TerminalWindow::AddTab(const SettingsSet& settings, bool select) {
    auto* view = new TerminalView(settings);
    try {
        view->StartShell();
    } catch (...) {
        delete view;
        throw;
    }
    view->onCommand = [this, view](ViewCommand command) {
        fw::Guard("Terminal.TerminalWindow.Command", [this, view, command] { HandleCommand(view, command); });
    };
    connect(view, &TerminalView::TitleChanged, this, [this, view] { UpdateTitle(view); });
    connect(view, &TerminalView::Finished, this, [this, view] {
        fw::Guard("Terminal.TerminalWindow.ShellEnded", [this, view] { CloseTab(view); });
    });
    const int index = tabs_->addTab(view, view->DisplayTitle());
    if (select) {
        tabs_->setCurrentIndex(index);
        view->setFocus();
    }
    UpdateWindowTitle();
    return view;
}

int TerminalWindow::TabCount() const { return tabs_->count(); }

TerminalView* TerminalWindow::TabAt(int index) const {
    return qobject_cast<TerminalView*>(tabs_->widget(index));
}

int TerminalWindow::IndexOf(const TerminalView* view) const {
    for (int i = 0; i < tabs_->count(); ++i) {
        if (tabs_->widget(i) == view) return i;
    }
    return -1;
}

TerminalView* TerminalWindow::CurrentTab() const { return qobject_cast<TerminalView*>(tabs_->currentWidget()); }

void TerminalWindow::SelectTab(TerminalView* view) {
    const int index = IndexOf(view);
    if (index >= 0) tabs_->setCurrentIndex(index);
}

void TerminalWindow::CloseTab(TerminalView* view) {
    const int index = IndexOf(view);
    if (index < 0) return;
    tabs_->removeTab(index);
    view->hide();
    view->deleteLater();
    if (tabs_->count() == 0) {
        close();
    } else {
        UpdateWindowTitle();
    }
}

QRect TerminalWindow::Bounds() const { return geometry(); }

void TerminalWindow::SetBounds(const QRect& bounds) { setGeometry(bounds); }

void TerminalWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) app_.WindowActivated(this);
}

void TerminalWindow::closeEvent(QCloseEvent* event) {
    if (!closing_) {
        closing_ = true;
        app_.WindowClosing(this);
    }
    event->accept();
}

void TerminalWindow::UpdateTitle(TerminalView* view) {
    // Only the tab whose title changed, and only when its text differs:
    // setting a tab's text lays the whole tab bar out again.
    const int index = tabs_->indexOf(view);
    if (index < 0) return;
    const QString title = view->DisplayTitle();
    if (tabs_->tabText(index) != title) tabs_->setTabText(index, title);
    if (view == CurrentTab()) UpdateWindowTitle();
}

void TerminalWindow::UpdateWindowTitle() {
    TerminalView* view = CurrentTab();
    if (view == nullptr) return;
    const QString title = view->DisplayTitle();
    if (windowTitle() != title) setWindowTitle(title);
}

void TerminalWindow::HandleCommand(TerminalView* view, ViewCommand command) {
    switch (command) {
        case ViewCommand::NewTab: AddTab(app_.Settings().Default(), true); break;
        case ViewCommand::NewWindow: app_.NewWindow(); break;
        case ViewCommand::CloseTab: CloseTab(view); break;
        case ViewCommand::NextTab:
            if (tabs_->count() > 1) tabs_->setCurrentIndex((tabs_->currentIndex() + 1) % tabs_->count());
            break;
        case ViewCommand::PreviousTab:
            if (tabs_->count() > 1) tabs_->setCurrentIndex((tabs_->currentIndex() + tabs_->count() - 1) % tabs_->count());
            break;
    }
}

}  // namespace terminal
