#include "terminal/TerminalWindow.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QEvent>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <chrono>

#include "platform/core/Errors.h"
#include "terminal/TabRow.h"
#include "terminal/TerminalApp.h"

namespace terminal {

namespace {

// Zoom steps, in points: as far as a 12-point font shrinks to 4 or grows to 96.
constexpr int kZoomOut = -8;
constexpr int kZoomIn = 84;
// How long a zoomed window's tabs wait for the window's new size.
constexpr std::chrono::milliseconds kZoomFitWait{500};

std::function<bool(const QString&)>& CloseQuestion() {
    static std::function<bool(const QString&)> ask;
    return ask;
}

}  // namespace

void TerminalWindow::SetCloseQuestion(std::function<bool(const QString& text)> ask) {
    CloseQuestion() = std::move(ask);
}

TerminalWindow::TerminalWindow(TerminalApp& app, std::int64_t id) : QWidget(nullptr), app_(app), id_(id) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("TerminalWindow%1").arg(id));
    // Tabs whose row keeps what it works out for each tab: a tab added to a
    // window of many costs what one added to a window of few does.
    tabs_ = new TabWidget(this);
    tabs_->setDocumentMode(true);
    tabs_->setTabsClosable(true);
    tabs_->setTabBarAutoHide(true);
    tabs_->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tabs_);

    connect(tabs_, &QTabWidget::tabCloseRequested, this, [this](int index) {
        fw::Guard("Terminal.TerminalWindow.CloseTab", [this, index] { CloseTabAsked(TabAt(index)); });
    });
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int) {
        UpdateWindowTitle();
        if (TerminalView* view = CurrentTab()) view->setFocus();
    });
}

TerminalWindow::~TerminalWindow() = default;

void TerminalWindow::PrepareFirstDrawing() {
    const QWindow* handle = windowHandle();
    if (handle == nullptr || !isVisible() || handle->isExposed()) return;
    // The bar's picture, drawn by the style where no kept one has its look
    // (the first window's is the first the style draws).
    if (TerminalView* view = CurrentTab()) {
        QScrollBar* bar = view->verticalScrollBar();
        if (bar->isVisible() && !bar->size().isEmpty()) {
            QImage aside(bar->size() * devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
            aside.setDevicePixelRatio(devicePixelRatio());
            bar->render(&aside);
        }
    }
    // Made as the first drawing makes it, and written once: the memory a
    // window's pixels take is the system's to hand over page by page as it
    // is first written. The first drawing paints the whole window over it
    // (nothing of the window was drawn before its first exposure).
    QBackingStore* store = backingStore();
    if (store == nullptr || size().isEmpty()) return;
    if (store->size() != size()) store->resize(size());
    const QRect all = rect();
    store->beginPaint(QRegion(all));
    if (QPaintDevice* device = store->paintDevice()) {
        QPainter painter(device);
        painter.fillRect(all, palette().window());
    }
    store->endPaint();
}

TerminalView* TerminalWindow::AddTab(const SettingsSet& settings, bool select, const ShellPlace& place) {
    return AddTab(settings, TerminalView::StartShellAhead(place), select);
}

TerminalView* TerminalWindow::AddTab(const SettingsSet& settings, std::unique_ptr<PtyProcess> shell, bool select) {
    auto* view = new TerminalView(settings);
    view->SetFontZoom(zoom_);
    try {
        view->TakeShell(std::move(shell));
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
    tabs_->AddTab(view, view->DisplayTitle(), select);
    if (select) view->setFocus();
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
    tabs_->RemoveTab(index);
    view->hide();
    view->deleteLater();
    if (tabs_->count() == 0) {
        CloseWithoutAsking();
    } else {
        UpdateWindowTitle();
    }
}

void TerminalWindow::CloseTabAsked(TerminalView* view) {
    if (view == nullptr || !AgreesToClose({view}, false)) return;
    CloseTab(view);
}

bool TerminalWindow::AgreesToClose(const std::vector<TerminalView*>& views, bool wholeWindow) {
    const auto running = std::count_if(views.begin(), views.end(), [](const TerminalView* v) { return v->RunsAProgram(); });
    if (running == 0) return true;
    QString text;
    if (!wholeWindow) {
        text = tr("A program is still running in this tab. Closing it ends the program.");
    } else if (running == 1) {
        text = tr("A program is still running in a tab of this window. Closing the window ends it.");
    } else {
        text = tr("Programs are still running in %1 tabs of this window. Closing the window ends them.").arg(running);
    }
    if (CloseQuestion()) return CloseQuestion()(text);
    QMessageBox box(QMessageBox::Warning, wholeWindow ? tr("Close this window?") : tr("Close this tab?"), text,
                    QMessageBox::NoButton, this);
    QPushButton* close = box.addButton(wholeWindow ? tr("Close Window") : tr("Close Tab"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(close);
    box.exec();
    return box.clickedButton() == close;
}

void TerminalWindow::SetZoom(int steps) {
    steps = std::clamp(steps, kZoomOut, kZoomIn);
    TerminalView* current = CurrentTab();
    if (current == nullptr || steps == zoom_) {
        zoom_ = steps;
        return;
    }
    // The window keeps the current tab's columns and rows, as far as the
    // screen has room; a maximized or full-screen window keeps its size.
    // The tabs' screens keep their size until the window has its new one:
    // a screen fitted to the old size in the new font would first wrap its
    // lines at a width the window only passes through.
    const QSize cells = current->Cells();
    const QSize chrome = size() - current->size();
    zoom_ = steps;
    for (int i = 0; i < TabCount(); ++i) TabAt(i)->SetFontZoomKeepingCells(zoom_);
    QSize wanted = current->SizeForCells(cells.width(), cells.height()) + chrome;
    if (const QScreen* shown = screen()) {
        const QSize frame = frameGeometry().size() - geometry().size();
        wanted = wanted.boundedTo(shown->availableGeometry().size() - frame);
    }
    if ((windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0 || wanted == size()) {
        FitTabs();
        return;
    }
    resize(wanted);
    // The tabs fit when the window's new size comes (their own resize);
    // where the window manager keeps the window's size, a little later.
    QTimer::singleShot(kZoomFitWait, this, [this] { fw::Guard("Terminal.TerminalWindow.Zoom", [this] { FitTabs(); }); });
}

void TerminalWindow::FitTabs() {
    for (int i = 0; i < TabCount(); ++i) TabAt(i)->FitScreen();
}

void TerminalWindow::CloseWithoutAsking() {
    askBeforeClosing_ = false;
    close();
}

QRect TerminalWindow::Bounds() const { return geometry(); }

void TerminalWindow::SetBounds(const QRect& bounds) { setGeometry(bounds); }

void TerminalWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) app_.WindowActivated(this);
}

void TerminalWindow::closeEvent(QCloseEvent* event) {
    // The window manager's close button asks when programs run; scripts and
    // the end of the last tab close without asking.
    if (!closing_ && askBeforeClosing_) {
        std::vector<TerminalView*> views;
        for (int i = 0; i < TabCount(); ++i) views.push_back(TabAt(i));
        if (!AgreesToClose(views, true)) {
            event->ignore();
            return;
        }
    }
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
    if (tabs_->tabText(index) != title) tabs_->SetTabText(index, title);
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
        case ViewCommand::CloseTab: CloseTabAsked(view); break;
        case ViewCommand::ZoomIn: SetZoom(zoom_ + 1); break;
        case ViewCommand::ZoomOut: SetZoom(zoom_ - 1); break;
        case ViewCommand::ZoomReset: SetZoom(0); break;
        case ViewCommand::NextTab:
            if (tabs_->count() > 1) tabs_->setCurrentIndex((tabs_->currentIndex() + 1) % tabs_->count());
            break;
        case ViewCommand::PreviousTab:
            if (tabs_->count() > 1) tabs_->setCurrentIndex((tabs_->currentIndex() + tabs_->count() - 1) % tabs_->count());
            break;
    }
}

}  // namespace terminal
