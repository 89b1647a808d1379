#include "windows/ManWin.h"

#include <QDeadlineTimer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScrollBar>
#include <QTextEdit>
#include <QString>
#include <QStringList>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/core/Errors.h"
#include "platform/widgets/Menu.h"
#include "windows/MenuBar1.h"
#include "windows/ShortcutListWindow.h"

namespace ManPages {

std::optional<std::string> PageName(std::string_view relativePath) {
    constexpr std::string_view kMarker = ".1.";
    std::string_view name;
    if (const auto at = relativePath.rfind(kMarker); at != std::string_view::npos) {
        name = relativePath.substr(0, at);
    } else if (relativePath.size() > 2 && relativePath.ends_with(".1")) {
        name = relativePath.substr(0, relativePath.size() - 2);
    } else {
        return std::nullopt;
    }
    // A marker inside a folder's name is not the page's.
    if (const auto slash = relativePath.rfind('/'); slash != std::string_view::npos && slash >= name.size()) {
        return std::nullopt;
    }
    if (name.empty() || name.back() == '/') return std::nullopt;
    return std::string(name);
}

std::map<std::string, std::filesystem::path> ListPages(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, fs::path> pages;
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    if (error) return pages;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        std::error_code kind;
        if (it->is_directory(kind)) continue;
        const std::string relative = it->path().lexically_relative(folder).generic_string();
        const auto name = PageName(relative);
        if (!name) continue;
        auto [at, added] = pages.try_emplace(*name, it->path());
        if (!added && it->path().generic_string() < at->second.generic_string()) at->second = it->path();
    }
    return pages;
}

std::string FormatPage(const std::filesystem::path& file, int columns) {
    QProcess man;
    QProcess col;
    if (columns > 0) {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MANWIDTH"), QString::number(columns));
        man.setProcessEnvironment(environment);
    }
    man.setStandardOutputProcess(&col);
    man.setStandardErrorFile(QProcess::nullDevice());
    col.setStandardErrorFile(QProcess::nullDevice());
    const QString path = QString::fromStdString(std::filesystem::absolute(file).string());
    col.start(QStringLiteral("col"), {QStringLiteral("-b"), QStringLiteral("-x")});
    man.start(QStringLiteral("man"), {QStringLiteral("-l"), path});
    auto fail = [&](const char* what) {
        man.kill();
        col.kill();
        man.waitForFinished(1000);
        col.waitForFinished(1000);
        fw::ReportNotice(std::string("The manual page could not be shown: ") + what);
        return std::string();
    };
    if (!col.waitForStarted()) return fail("col did not start (it comes with bsdextrautils).");
    if (!man.waitForStarted()) return fail("man did not start (it comes with man-db).");
    // col's output is read while col runs (waiting for col reads its output
    // pipe): a page longer than the pipes between man, col and this process
    // hold would otherwise stop man writing until the time ran out. col ends
    // once man has closed its output.
    const QDeadlineTimer deadline(kFormatTimeoutMs);
    if (!col.waitForFinished(static_cast<int>(deadline.remainingTime()))) return fail("col did not finish in time.");
    if (!man.waitForFinished(static_cast<int>(std::max<qint64>(1000, deadline.remainingTime())))) {
        return fail("man did not finish in time.");
    }
    const QByteArray text = col.readAllStandardOutput();
    return text.toStdString();
}

}  // namespace ManPages

namespace {

std::shared_ptr<manwin>& Current() {
    static std::shared_ptr<manwin> current;
    return current;
}

// A key that types a character (not a control code).
bool Printable(const std::string& key) {
    if (key.empty()) return false;
    const auto first = static_cast<unsigned char>(key[0]);
    return first >= 0x20 && first != 0x7f;
}

}  // namespace

manwin::manwin(std::filesystem::path folder) : Window(Frame::Document, 600, 530), folder_(std::move(folder)) {
    timer1_.setPeriod(1000);
    timer1_.setMode(fw::Timer::ModeOff);
    reformat_.setPeriod(ManPages::kReformatDelayMs);
    reformat_.setMode(fw::Timer::ModeOff);
}

std::shared_ptr<manwin> manwin::Shared(const std::filesystem::path& folder) {
    if (auto& current = Current(); current != nullptr && !current->IsClosed()) return current;
    return OpenNew(folder);
}

void manwin::ShowShared() { Shared()->Show(); }

std::shared_ptr<manwin> manwin::OpenNew(const std::filesystem::path& folder) {
    auto window = std::make_shared<manwin>(folder);
    window->Build();
    Current() = window;
    window->Open();
    return window;
}

void manwin::Build() {
    setTitle("Untitled");
    setMinSize(64, 64);
    setMaxSize(32000, 32000);
    setResizable(true);
    setHasCloseButton(true);
    setHasMinimizeButton(true);
    setHasMaximizeButton(true);
    setPlacement(Placement::Stagger);
    setMenuBar(SessionListServices::MenuBar ? SessionListServices::MenuBar() : MenuBar1::Shared());

    auto self = Self();
    view_ = fw::Add<fw::TextArea>(self, "view", {176, 0, 425, 530}, kInitialText);
    view_->setMultiLine(true);
    view_->setStyled(false);
    view_->setReadOnly(true);
    view_->setHasBorder(false);
    // The first text is a sentence, wrapped to the view (a larger font makes
    // it wider than the view); a page keeps its own lines (showmodule).
    view_->setScrollbarHorizontal(false);
    view_->setScrollbarVertical(true);
    // Manual pages are laid out in columns of characters.
    view_->setTextFont(QFontDatabase::systemFont(QFontDatabase::FixedFont).family().toStdString());
    view_->setLockLeft(true);
    view_->setLockTop(true);
    view_->setLockRight(true);
    view_->setLockBottom(true);

    manlist_ = fw::Add<fw::ListBox>(self, "manlist", {0, 0, 175, 530}, 1);
    manlist_->setHasHeading(false);
    manlist_->setSelectionType(0);
    manlist_->setAccessibleName("Man Pages");
    manlist_->setLockLeft(true);
    manlist_->setLockTop(true);
    manlist_->setLockRight(false);
    manlist_->setLockBottom(true);

    std::weak_ptr<manwin> weak = std::static_pointer_cast<manwin>(self);
    manlist_->OnChange = [weak](fw::ListBox&) {
        if (auto w = weak.lock()) w->manlist_Change();
    };
    // Characters typed in the list feed the window's search, not the list's
    // own; other keys (arrows, Page Down) move in the list and reach the
    // window as well.
    manlist_->OnKeyDown = [weak](fw::Control&, const std::string& key) {
        auto w = weak.lock();
        if (w == nullptr || !Printable(key)) return false;
        w->Event_KeyDown(key);
        return true;
    };
    timer1_.SetActionHandler([weak](fw::Timer&) {
        if (auto w = weak.lock()) fw::Guard("manwin.Timer1.Action", [&] { w->Timer1_Action(); });
    });
    reformat_.SetActionHandler([weak](fw::Timer&) {
        if (auto w = weak.lock()) fw::Guard("manwin.Resized", [&] { w->FitPageToView(); });
    });
    AddMenuHandlers();
}

void manwin::AddMenuHandlers() {
    std::weak_ptr<manwin> weak = std::static_pointer_cast<manwin>(Self());
    AddMenuHandler("FileCloseWindow", [weak] {
        auto w = weak.lock();
        return w != nullptr && w->_FileClose_Action();
    });
}

void manwin::Event_Open() {
    initmodules();
    // A page's least width whole in the view (a larger font), then inside
    // the screen's available area (a smaller screen, twice the scale).
    if (const std::int64_t lacking = LackingWidthFor(ManPages::kMinColumns); lacking > 0 && TextFitting()) {
        setWidth(Width() + lacking);
    }
    FitToScreenOnceFramed();
}

void manwin::Event_Resized() {
    if (!shownPage_.empty()) reformat_.setMode(fw::Timer::ModeSingle);
    fw::Window::Event_Resized();
}

void manwin::Event_Close() {
    timer1_.setMode(fw::Timer::ModeOff);
    reformat_.setMode(fw::Timer::ModeOff);
    if (Current().get() == this) Current().reset();
}

void manwin::initmodules() {
    setTitle("Man Pages");
    pages_ = ManPages::ListPages(folder_);
    manlist_->DeleteAllRows();
    for (const auto& [name, file] : pages_) manlist_->AddRow(name);
    manlist_->setSortedColumn(0);
    manlist_->setColumnSortDirection(0, 1);
    manlist_->Sort();
}

const std::filesystem::path* manwin::PageFile(const std::string& name) const {
    const auto it = pages_.find(name);
    return it == pages_.end() ? nullptr : &it->second;
}

namespace {

// A text edit's room for text across a width, and the advance of one
// character of its font (0 when there is no text edit).
struct ViewMeasure {
    double chrome = 0;
    double advance = 0;
};

ViewMeasure MeasureView(const fw::TextArea& view) {
    const auto* edit = qobject_cast<const QTextEdit*>(view.NativeWidget());
    if (edit == nullptr) return {};
    // The margins, the frame and room for the vertical scroll bar, which a
    // long page shows.
    return {2 * edit->document()->documentMargin() + edit->frameWidth() * 2 +
                edit->style()->pixelMetric(QStyle::PM_ScrollBarExtent),
            QFontMetricsF(edit->font()).horizontalAdvance(QLatin1Char('M'))};
}

}  // namespace

int manwin::PageColumns() const {
    const ViewMeasure m = MeasureView(*view_);
    const int columns = m.advance > 0 ? static_cast<int>((view_->Width() - m.chrome) / m.advance) : 0;
    return std::clamp(columns, ManPages::kMinColumns, ManPages::kMaxColumns);
}

std::int64_t manwin::LackingWidthFor(int columns) const {
    const ViewMeasure m = MeasureView(*view_);
    if (m.advance <= 0) return 0;
    const auto needed = static_cast<std::int64_t>(std::ceil(columns * m.advance + m.chrome));
    return std::max<std::int64_t>(0, needed - view_->Width());
}

void manwin::showmodule(const std::string& name) {
    const auto* file = PageFile(name);
    if (file == nullptr) return;
    view_->setScrollbarHorizontal(true);
    shownColumns_ = PageColumns();
    view_->setText(ManPages::FormatPage(*file, shownColumns_));
    view_->setScrollPosition(0);
    shownPage_ = name;
}

void manwin::FitPageToView() {
    const auto* file = PageFile(shownPage_);
    if (file == nullptr || PageColumns() == shownColumns_) return;
    auto* edit = qobject_cast<QTextEdit*>(view_->NativeWidget());
    const QScrollBar* bar = edit != nullptr ? edit->verticalScrollBar() : nullptr;
    // How far down the page the view is, kept across the new lines.
    const double through = bar != nullptr && bar->maximum() > 0 ? static_cast<double>(bar->value()) / bar->maximum() : 0;
    shownColumns_ = PageColumns();
    view_->setText(ManPages::FormatPage(*file, shownColumns_));
    if (bar != nullptr) edit->verticalScrollBar()->setValue(static_cast<int>(std::lround(through * bar->maximum())));
}

void manwin::manlist_Change() {
    const std::string name = manlist_->Text();
    if (!name.empty()) showmodule(name);
}

bool manwin::Event_KeyDown(const std::string& key) {
    SearchString += key;
    timer1_.setMode(fw::Timer::ModeSingle);
    return false;
}

void manwin::Timer1_Action() {
    const std::string search = std::move(SearchString);
    SearchString.clear();
    if (search.empty()) return;
    for (std::int64_t row = 0; row < manlist_->ListCount(); ++row) {
        if (manlist_->Cell(row, 0).starts_with(search)) {
            manlist_->setListIndex(row);
            return;
        }
    }
}

void manwin::Event_EnableMenuItems() {
    if (auto bar = MenuBar()) {
        if (auto item = bar->Find("FileCloseWindow")) item->setEnabled(true);
    }
}

bool manwin::_FileClose_Action() {
    Close();
    return true;
}
