// Every window of the application as its users see it under a dark palette:
// each is opened, its picture saved for review (build/test/screenshots/looks)
// and every text shown in it measured against the background it stands on.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QColor>
#include <QFont>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/App.h"
#include "app/ErrorWindow.h"
#include "app/TelnetCheck.h"
#include "common/Folders.h"
#include "common/Pictures.h"
#include "common/Testing.h"
#include "platform/core/Dictionary.h"
#include "platform/draw/SystemColors.h"
#include "platform/widgets/App.h"
#include "platform/widgets/Window.h"
#include "windows/Confirm.h"
#include "windows/ManWin.h"
#include "windows/GroupEditWIndow.h"
#include "windows/MyButton.h"
#include "windows/PassWindow.h"
#include "windows/PositioningWindow.h"
#include "windows/PreferencesWindow.h"
#include "windows/SessionEditWindowTesting.h"
#include "windows/ShortcutListWindow.h"

namespace {

using windows_testing::Record;

// The WCAG contrast ratio of two colours (1 to 21).
double Luminance(QColor c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double Contrast(QColor a, QColor b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The text of a widget that shows one, empty for others.
// A text as Qt shows it where "&" marks a mnemonic: the marks gone, "&&" one "&".
QString WithoutMnemonic(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

// The text a control shows.
QString TextOf(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (!label->pixmap().isNull()) return QString();
        return label->buddy() != nullptr ? WithoutMnemonic(label->text()) : label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return WithoutMnemonic(button->text());
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    if (auto* box = qobject_cast<QGroupBox*>(w)) return box->title();
    return {};
}

// The best contrast any pixel of `area` has with the area's commonest colour
// (its background): the ink of the text drawn there.
double InkContrast(const QImage& image, const QRect& area) {
    std::map<QRgb, int> counts;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) ++counts[image.pixel(x, y)];
    }
    if (counts.empty()) return 0;
    const QRgb background =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    double best = 1;
    for (const auto& [rgb, n] : counts) best = std::max(best, Contrast(QColor(rgb), QColor(background)));
    return best;
}

class WindowLooksTest : public windows_testing::SessionEditorTest {
protected:
    void SetUp() override {
        SessionEditorTest::SetUp();
        previousPalette_ = QApplication::palette();
        previousFont_ = QApplication::font();
        previousStyle_ = QApplication::style()->name();
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        ErrorWindow::Settings().executableName = "Marquell";
        AddGroup("0", "Servers");
        tables().AddSession("1000", Record({{"SessionLabel", "web"}, {"Protocol", "SSH"},
                                             {"Address", "web.example.org"}, {"Login", "deploy"},
                                             {"Groups", Record({{"0", "True"}})}}));
        Globals::groups->Lookup("0").AsObject<fw::Dictionary>()->Set("Expanded", "True");
    }
    void TearDown() override {
        SessionEditorTest::TearDown();
        QApplication::setStyle(QStyleFactory::create(previousStyle_));
        QApplication::setPalette(previousPalette_);
        QApplication::setFont(previousFont_);
    }

    struct Shown {
        std::string name;
        std::shared_ptr<fw::Window> window;
    };

    // Every window of the application, opened and shown.
    std::vector<Shown> OpenEveryWindow() {
        std::vector<Shown> shown;
        auto sessions = ShortcutListWindow::OpenNew<ShortcutListWindow>();
        sessions->setWidth(320);
        sessions->setHeight(260);
        sessions->AdjustButtonBar();
        shown.push_back({"sessions-window", sessions});
        auto editor = Open(Record({{"SessionLabel", "web"}, {"Protocol", "SSH"}, {"Address", "web.example.org"},
                                   {"Login", "deploy"}, {"Port", "2222"}, {"AutoPassword", "True"},
                                   {"Forwarding", "L\tlocalhost\t8080\tintranet\t80"},
                                   {"Groups", Record({{"0", "1"}})}}));
        shown.push_back({"session-editor", editor});
        auto groups = GroupEditWIndow::Instance();
        groups->Listbox1()->setListIndex(0);
        shown.push_back({"group-editor", groups});
        auto password = passwindow::Instance();
        password->Show();
        shown.push_back({"password-window", password});
        auto confirm = Confirm::Instance();
        confirm->ShowWithin(sessions);
        shown.push_back({"confirm", confirm});
        auto preferences = PreferencesWindow::Create();
        preferences->ShowPrefs();
        shown.push_back({"preferences-window", preferences});
        auto placement = PositioningWindow::Instance();
        placement->Show();
        shown.push_back({"positioning-window", placement});
        auto telnet = InstallTelnet::Instance();
        telnet->Show();
        shown.push_back({"install-telnet", telnet});
        auto error = ErrorWindow::Instance();
        error->Show();
        shown.push_back({"error-window", error});
        QApplication::processEvents();
        return shown;
    }

    void CloseAll() {
        std::vector<std::shared_ptr<fw::Window>> open;
        for (std::int64_t i = 0; i < fw::App::WindowCount(); ++i) open.push_back(fw::App::Window(i));
        for (const auto& w : open) w->Close();
        QApplication::processEvents();
    }

public:
    testing_support::TempFolder manFolder_{"man"};
    QPalette previousPalette_;
    QFont previousFont_;
    QString previousStyle_;
};

// Under a dark Fusion palette set on the application every text of every
// window stands out from what it is drawn on (a contrast of 3 at least, the
// least for large text; the drawn buttons' captions too).
TEST_F(WindowLooksTest, EveryTextReadsUnderADarkPalette) {
    QApplication::setPalette(fw::SystemColors::DarkPalette());
    for (const Shown& s : OpenEveryWindow()) {
        SCOPED_TRACE(s.name);
        QWidget* top = s.window->NativeWidget();
        ASSERT_NE(top, nullptr);
        const QImage image = top->grab().toImage();
        testing_support::SavePicture(image, "looks/dark-" + s.name + ".png");
        // The window is dark where nothing is drawn.
        EXPECT_TRUE(fw::SystemColors::IsDarkMode(top->palette())) << s.name;
        int measured = 0;
        for (QWidget* w : top->findChildren<QWidget*>()) {
            // A disabled control's text is dimmed on purpose; a sheet shown
            // within the window is a window of its own.
            if (!w->isVisibleTo(top) || !w->isEnabled() || w->width() < 4 || w->height() < 4) continue;
            if (fw::Window::FromWidget(w) != s.window) continue;
            QString text = TextOf(w);
            if (text.isEmpty()) {
                for (const auto& control : s.window->Controls()) {
                    auto* button = dynamic_cast<myButton*>(control.get());
                    if (button != nullptr && control->NativeWidget() == w && button->Enabled()) {
                        text = QString::fromStdString(button->Text);
                    }
                }
            }
            if (text.trimmed().isEmpty()) continue;
            QRect area = testing_support::AreaOf(w, top);
            // A group box's caption stands above its frame.
            if (qobject_cast<QGroupBox*>(w) != nullptr) area.setHeight(w->fontMetrics().height() + 4);
            ++measured;
            EXPECT_GE(InkContrast(image, area), 3.0) << s.name << ": " << w->metaObject()->className() << " \""
                                                     << text.toStdString() << "\"";
        }
        EXPECT_GT(measured, 0);
    }
}

// What is drawn besides texts stands out too: under a dark palette the
// group editor's unticked check box against its row (under a light one the
// style's own outline shows), and on either palette the telnet offer's
// picture (the application's icon, whose ">_" shows the window through it)
// against the window.
TEST_F(WindowLooksTest, TheCheckBoxesAndTheOffersPictureStandOutOnEitherPalette) {
    const auto previousIcon = InstallTelnet::Settings().icon;
    InstallTelnet::Settings().icon = &MQ3Icon;
    for (const auto& [palette, look] : {std::pair{fw::SystemColors::LightPalette(), std::string("light")},
                                        std::pair{fw::SystemColors::DarkPalette(), std::string("dark")}}) {
        SCOPED_TRACE(look);
        QApplication::setPalette(palette);
        auto groups = GroupEditWIndow::Instance();
        auto& grid = *groups->Listbox1();
        grid.setListIndex(-1);
        ASSERT_GE(grid.ListCount(), 1);
        ASSERT_EQ(grid.CellState(0, GroupEditWIndow::kTabbedColumn), 0) << "the row's box is unticked";
        QApplication::processEvents();
        QWidget* top = groups->NativeWidget();
        const QImage image = top->grab().toImage();
        testing_support::SavePicture(image, "looks/" + look + "-unticked-group.png");
        // The box at the start of the first row.
        const QRect list = testing_support::AreaOf(grid.NativeWidget(), top);
        const QRect box(list.left() + 2, list.top() + 1, 22, static_cast<int>(grid.DefaultRowHeight()) - 2);
        EXPECT_GE(InkContrast(image, box), look == "dark" ? 3.0 : 1.5) << "the unticked box does not show against its row";
        groups->Close();

        auto telnet = InstallTelnet::Instance();
        telnet->Show();
        QApplication::processEvents();
        const QImage offer = telnet->NativeWidget()->grab().toImage();
        testing_support::SavePicture(offer, "looks/" + look + "-telnet-picture.png");
        EXPECT_GE(InkContrast(offer, testing_support::AreaOf(telnet->Canvas2()->NativeWidget(), telnet->NativeWidget())),
                  3.0)
            << "the offer's picture does not show against the window";
        telnet->Close();
    }
    InstallTelnet::Settings().icon = previousIcon;
}

// Why a text does not fit its control, empty when it fits: a label's or a
// check box's text beside its box within the width, a button's caption
// inside its frame, a line of text within a field's or a pop-up's height.
std::string Cut(QWidget* w) {
    const QFontMetrics metrics = w->fontMetrics();
    const QString text = TextOf(w);
    const int frame = w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
    const auto said = [&](const char* what, int needed, int there) {
        return needed <= there ? std::string()
                               : std::string(w->metaObject()->className()) + " \"" + text.toStdString() + "\": " +
                                     what + " " + std::to_string(needed) + " in " + std::to_string(there);
    };
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (text.isEmpty() || !label->pixmap().isNull()) return {};
        if (label->wordWrap()) return said("height", label->heightForWidth(w->width()), w->height());
        const std::string across = said("width", metrics.horizontalAdvance(text), label->contentsRect().width());
        return across.empty() ? said("height", metrics.height(), w->height()) : across;
    }
    if (qobject_cast<QCheckBox*>(w) != nullptr || qobject_cast<QRadioButton*>(w) != nullptr) {
        if (text.isEmpty()) return {};
        return said("width", w->sizeHint().width(), w->width());
    }
    if (qobject_cast<QPushButton*>(w) != nullptr) {
        if (text.isEmpty()) return {};
        const std::string across = said("width", metrics.horizontalAdvance(text), w->width() - 2 * frame);
        return across.empty() ? said("height", metrics.height(), w->height() - 2 * frame) : across;
    }
    if (qobject_cast<QLineEdit*>(w) != nullptr || qobject_cast<QComboBox*>(w) != nullptr) {
        return said("height", metrics.height(), w->height() - 2 * frame);
    }
    if (qobject_cast<QMenuBar*>(w) != nullptr) return said("menus' width", w->sizeHint().width(), w->width());
    return {};
}

}  // namespace

// At the system font of 9, 11, 13 and 14 points every text of the session
// editor, the group editor, the password window and the sessions window fits
// its control (nothing is cut), and each window stands inside the screen.
TEST_F(WindowLooksTest, EveryTextFitsItsControlFromNineToFourteenPoints) {
    QApplication::setPalette(fw::SystemColors::LightPalette());
    for (const double points : {9.0, 11.0, 13.0, 14.0}) {
        SCOPED_TRACE(points);
        QFont font = previousFont_;
        font.setPointSizeF(points);
        QApplication::setFont(font);
        for (const Shown& s : OpenEveryWindow()) {
            SCOPED_TRACE(s.name);
            QWidget* top = s.window->NativeWidget();
            testing_support::SavePicture(top->grab().toImage(),
                                         "looks/font-" + std::to_string(static_cast<int>(points)) + "-" + s.name + ".png");
            int measured = 0;
            for (QWidget* w : top->findChildren<QWidget*>()) {
                if (fw::Window::FromWidget(w) != s.window || w->width() <= 0) continue;
                if (TextOf(w).isEmpty() && qobject_cast<QLineEdit*>(w) == nullptr && qobject_cast<QMenuBar*>(w) == nullptr) {
                    continue;
                }
                ++measured;
                EXPECT_EQ(Cut(w), "") << s.name << " at " << points << " pt";
            }
            EXPECT_GT(measured, 0);
            const QRect available = top->screen()->availableGeometry();
            EXPECT_TRUE(available.contains(top->frameGeometry())) << s.name;
        }
        CloseAll();
    }
}

// The session editor over the sessions window stands inside the screen, its
// content scrolling when the screen is not tall enough for it. The test runs
// at the desktop's scale and once more at twice it (QT_SCALE_FACTOR=2, the
// CTest test WindowLooksAtTwiceTheScale), where the screen has half the room.
TEST_F(WindowLooksTest, TheSessionEditorStandsInsideTheScreen) {
    QApplication::setPalette(fw::SystemColors::LightPalette());
    // A font at which the editor is as narrow as its layout, so that it can
    // stand inside the 400 points of the headless screen at twice the scale.
    QFont font = previousFont_;
    font.setPointSize(8);
    QApplication::setFont(font);
    auto sessions = ShortcutListWindow::Instance();
    QApplication::processEvents();
    fw::DictionaryRef record = Record({{"SessionLabel", "web"}, {"Protocol", "SSH"}, {"Address", "web.example.org"},
                                       {"Login", "deploy"}, {"Groups", Record({{"0", "1"}})}});
    SessionEditWindow::Edit("Editing web", sessions, record);
    auto editor = SessionEditWindow::Existing();
    ASSERT_NE(editor, nullptr);
    QApplication::processEvents();
    QWidget* top = editor->NativeWidget();
    const QRect available = top->screen()->availableGeometry();
    const double scale = top->devicePixelRatioF();
    testing_support::SavePicture(top->grab().toImage(),
                                 "looks/session-editor-at-" + std::to_string(static_cast<int>(scale)) + "x.png");
    EXPECT_TRUE(available.contains(top->frameGeometry()))
        << "frame " << top->frameGeometry().x() << "," << top->frameGeometry().y() << " "
        << top->frameGeometry().width() << "x" << top->frameGeometry().height() << " on " << available.width() << "x"
        << available.height() << " at " << scale << "x";
    EXPECT_TRUE(sink.reports.empty());
}

// At the desktop's default font of 9 points every window stands inside the
// screen's available area, the manual pages' too: each fitted to it as it
// opens. The test runs at the desktop's scale and once more at twice it on
// a screen of 1920 by 1000 pixels (the CTest test
// WindowsInsideTheScreenAtTwiceTheScale), where the screen has 960 by 500
// points.
TEST_F(WindowLooksTest, EveryWindowStandsInsideTheScreenAtTheDefaultFont) {
    QApplication::setPalette(fw::SystemColors::LightPalette());
    QFont font = previousFont_;
    font.setPointSize(9);
    QApplication::setFont(font);
    std::vector<Shown> every = OpenEveryWindow();
    auto pages = manwin::OpenNew(manFolder_.Path());
    pages->Show();
    every.push_back({"man-pages", pages});
    QApplication::processEvents();
    for (const Shown& s : every) {
        SCOPED_TRACE(s.name);
        QWidget* top = s.window->NativeWidget();
        const double scale = top->devicePixelRatioF();
        testing_support::SavePicture(top->grab().toImage(), "looks/inside-" + s.name + "-at-" +
                                                                 std::to_string(static_cast<int>(scale)) + "x.png");
        const QRect available = top->screen()->availableGeometry();
        const QRect frame = top->frameGeometry();
        EXPECT_TRUE(available.contains(frame))
            << s.name << ": frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
            << " on " << available.width() << "x" << available.height() << " at " << scale << "x";
    }
    CloseAll();
    EXPECT_TRUE(sink.reports.empty());
}
