// The error window: the report's text, the mail link, the modal display and
// the ending, the sink's notices, and the tables kept on the way out.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <sys/utsname.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/ErrorWindow.h"
#include "common/Pictures.h"
#include "common/EventLoop.h"
#include "common/FrameworkTesting.h"
#include "common/Testing.h"
#include "platform/core/Dialogs.h"
#include "platform/core/Dictionary.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Controls.h"
#include "sessions/Globals.h"
#include "sessions/Preferences.h"
#include "sessions/PrefsTesting.h"

namespace {

constexpr char kSecret[] = "hunter2-Pa55word";

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

fw::DictionaryRef Record(std::initializer_list<std::pair<fw::Variant, fw::Variant>> entries) {
    return std::make_shared<fw::Dictionary>(entries);
}

class ErrorWindowTest : public testing_support::FrameworkTest {
protected:
    // The layouts as designed: these tests check their frames.
    testing_support::DesignedFrames frames;
    void SetUp() override {
        auto& hooks = ErrorWindow::Settings();
        saved_ = hooks;
        hooks.executableName = "Marquell";
        hooks.shortVersion = "3.2.0";
        hooks.supportAddress = "help@example.org";
        hooks.systemVersion = [] { return std::string("Debian GNU/Linux 12, kernel 6.1.0-test"); };
        hooks.end = [this](int code) { ends.push_back(code); };
        hooks.notice = [this](std::string_view message) { notices.emplace_back(message); };
    }
    void TearDown() override {
        ErrorWindow::Reset();
        ErrorWindow::Settings() = saved_;
        FrameworkTest::TearDown();
    }

    // Reports a failure through the installed sink; `press` runs inside the
    // modal display (pressing a button), as a user would.
    void ReportThroughSink(const std::exception_ptr& error, std::string_view location,
                           const std::function<void(ErrorWindow&)>& press) {
        ErrorWindowSink sink;
        QTimer::singleShot(0, [&] {
            auto window = ErrorWindow::Instance();
            modalWhilePressed = window->IsModalRunning();
            press(*window);
        });
        fw::ReportError(error, location);
    }

    std::vector<int> ends;
    std::vector<std::string> notices;
    bool modalWhilePressed = false;
    ErrorWindow::Hooks saved_;
};

fw::ErrorReport Report(std::string className, std::string location, std::vector<std::string> stack) {
    fw::ErrorReport report;
    report.className = std::move(className);
    report.location = std::move(location);
    report.stack = std::move(stack);
    return report;
}

TEST_F(ErrorWindowTest, ReportLinesInOrderWithCarriageReturns) {
    struct Case {
        fw::ErrorReport report;
        std::string expected;
    } cases[] = {
        {Report("OutOfBoundsException", "App.Open", {"frame one", "frame two"}),
         "Application: Marquell3.2.0\rSystem: Debian GNU/Linux 12, kernel 6.1.0-test\r"
         "Error: OutOfBoundsException in App.Open\rStack: \rframe one\rframe two"},
        // An empty stack ends the report with "Stack: " and one CR.
        {Report("NilObjectException", "Globals.SavePrefs", {}),
         "Application: Marquell3.2.0\rSystem: Debian GNU/Linux 12, kernel 6.1.0-test\r"
         "Error: NilObjectException in Globals.SavePrefs\rStack: \r"},
        // An empty location leaves nothing between " in " and the CR.
        {Report("IOException", "", {"f"}),
         "Application: Marquell3.2.0\rSystem: Debian GNU/Linux 12, kernel 6.1.0-test\r"
         "Error: IOException in \rStack: \rf"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorWindow::ReportText(c.report), c.expected);
    EXPECT_EQ(ErrorWindow::Heading(), "Marquellv3.2.0");
}

TEST_F(ErrorWindowTest, SystemLineFromOsReleaseAndKernel) {
    struct Case {
        std::string osRelease, expected;
    } cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n",
         "Debian GNU/Linux 12"},
        {"NAME=Fedora\r\nVERSION_ID=40\r\n", "Fedora 40"},
        {"NAME='Arch Linux'\nPRETTY_NAME=\"Arch Linux\"\n", "Arch Linux"},
        {"PRETTY_NAME=\"Some \\\"quoted\\\" system\"\n", "Some \"quoted\" system"},
        {"# nothing\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SystemInfo::DistributionFromOsRelease(c.osRelease), c.expected) << c.osRelease;

    utsname names{};
    ASSERT_EQ(::uname(&names), 0);
    const std::string line = SystemInfo::SystemVersionText();
    EXPECT_NE(line.find(std::string("kernel ") + names.release), std::string::npos) << line;
}

TEST_F(ErrorWindowTest, PercentEncodingOfAUriComponent) {
    EXPECT_EQ(ErrorWindow::PercentEncode("aZ09-._~"), "aZ09-._~");
    EXPECT_EQ(ErrorWindow::PercentEncode(" !\"#$%&'()*+,/:;=?@[]\r\n"),
              "%20%21%22%23%24%25%26%27%28%29%2A%2B%2C%2F%3A%3B%3D%3F%40%5B%5D%0D%0A");
    EXPECT_EQ(ErrorWindow::PercentEncode("\xC3\xA9\xE2\x82\xAC"), "%C3%A9%E2%82%AC");
    EXPECT_EQ(ErrorWindow::PercentEncode(std::string("a\0b", 3)), "a%00b");
}

TEST_F(ErrorWindowTest, MailLinkWithEmptyDescriptionAndEditedDetails) {
    EXPECT_EQ(ErrorWindow::MailLink("", "Application: X\rStack: "),
              "Mailto:help@example.org?subject=Marquell%20error%20report&body="
              "%0D%0A%0D%0ATechnical%20details%3A%0D%0AApplication%3A%20X%0D%0AStack%3A%20");
    // Lines of the description typed with line feeds break the same way.
    EXPECT_EQ(ErrorWindow::MailLink("one\ntwo\r\nthree", "d"),
              "Mailto:help@example.org?subject=Marquell%20error%20report&body="
              "one%0D%0Atwo%0D%0Athree%0D%0A%0D%0ATechnical%20details%3A%0D%0Ad");
}

TEST_F(ErrorWindowTest, SendNowMailsTheReportAsEditedAndEnds) {
    fw::RecordingLinkOpener links;
    ReportThroughSink(std::make_exception_ptr(fw::OutOfBoundsException("index 7")), "ShortcutListWindow.Open",
                      [](ErrorWindow& w) {
                          w.TextArea2()->setText("I clicked Launch");
                          w.TextArea1()->setText(w.TextArea1()->Text() + "\radded by the user");
                          w.PushButton1()->Push();
                      });
    EXPECT_TRUE(modalWhilePressed);
    EXPECT_EQ(ends, std::vector<int>{0});
    auto window = ErrorWindow::Instance();
    EXPECT_EQ(window->Title(), "An Error has Occured");
    EXPECT_FALSE(window->Visible());
    const std::string report = window->TextArea1()->Text();
    EXPECT_EQ(report.rfind("Application: Marquell3.2.0\rSystem: Debian GNU/Linux 12, kernel 6.1.0-test\r"
                           "Error: OutOfBoundsException in ShortcutListWindow.Open\rStack: \r",
                           0),
              0u)
        << report;
    ASSERT_EQ(links.links.size(), 1u);
    const std::string& link = links.links[0];
    EXPECT_EQ(link.rfind("Mailto:help@example.org?subject=Marquell%20error%20report&body=I%20clicked%20Launch%0D%0A"
                         "%0D%0ATechnical%20details%3A%0D%0AApplication%3A%20Marquell3.2.0%0D%0A",
                         0),
              0u);
    EXPECT_NE(link.find("added%20by%20the%20user"), std::string::npos);
}

TEST_F(ErrorWindowTest, QuitEndsWithoutMail) {
    fw::RecordingLinkOpener links;
    ReportThroughSink(std::make_exception_ptr(fw::IOException("disk")), "Globals.SavePrefs",
                      [](ErrorWindow& w) { w.PushButton2()->Push(); });
    EXPECT_TRUE(modalWhilePressed);
    EXPECT_EQ(ends, std::vector<int>{0});
    EXPECT_TRUE(links.links.empty());
}

// A failure's message may quote what it was about (here a password typed at a
// prompt); the report shows the class, the location and the stack only, and
// neither the window nor the mail holds the message.
TEST_F(ErrorWindowTest, ReportNeverHoldsTheExceptionMessage) {
    fw::RecordingLinkOpener links;
    std::exception_ptr error;
    try {
        throw fw::InvalidArgumentException(std::string("the password ") + kSecret + " was refused", 42);
    } catch (...) {
        error = std::current_exception();
    }
    std::string shown;
    ReportThroughSink(error, "LoginTimer.Action", [&](ErrorWindow& w) {
        shown = w.TextArea1()->Text() + w.Title() + w.Label4()->Text();
        w.PushButton1()->Push();
    });
    ASSERT_EQ(links.links.size(), 1u);
    // (A frame without a symbol shows its address, which may hold "42".)
    const fw::ErrorReport made = fw::MakeReport(error, "LoginTimer.Action");
    const auto withoutFrames = [&](std::string text) {
        for (const std::string& frame : made.stack) {
            for (const std::string& form : {frame, ErrorWindow::PercentEncode(frame)}) {
                if (form.empty()) continue;
                for (std::size_t at = text.find(form); at != std::string::npos; at = text.find(form, at)) {
                    text.erase(at, form.size());
                }
            }
        }
        return text;
    };
    for (const std::string& text : {shown, links.links[0]}) {
        EXPECT_EQ(text.find(kSecret), std::string::npos) << text;
        EXPECT_EQ(text.find(ErrorWindow::PercentEncode(kSecret)), std::string::npos);
        EXPECT_EQ(text.find("refused"), std::string::npos);
        EXPECT_EQ(withoutFrames(text).find("42"), std::string::npos) << text;
    }
    // Exactly the four headed lines and the stack's frames.
    EXPECT_EQ(ErrorWindow::Instance()->TextArea1()->Text(), ErrorWindow::ReportText(Report(made.className, made.location, made.stack)));
    EXPECT_NE(shown.find("Error: InvalidArgumentException in LoginTimer.Action\r"), std::string::npos);
    EXPECT_FALSE(made.stack.empty());
}

// A failure while the report is on show (a timer firing in its modal loop)
// replaces the report; the application ends once.
TEST_F(ErrorWindowTest, FailureDuringTheReportReplacesItAndEndsOnce) {
    bool secondReturned = false;
    ReportThroughSink(std::make_exception_ptr(fw::IOException("a")), "First.Place", [&](ErrorWindow& w) {
        fw::ReportError(std::make_exception_ptr(fw::XmlException("b")), "Timer.Action");
        secondReturned = true;
        w.PushButton2()->Push();
    });
    EXPECT_TRUE(secondReturned);
    EXPECT_EQ(ends, std::vector<int>{0});
    const std::string report = ErrorWindow::Instance()->TextArea1()->Text();
    EXPECT_NE(report.find("Error: XmlException in Timer.Action\r"), std::string::npos) << report;
}

TEST_F(ErrorWindowTest, NoticesNeitherShowTheWindowNorEnd) {
    ErrorWindowSink sink;
    fw::ReportNotice("No keyring is available: passwords are not kept.");
    EXPECT_EQ(notices, std::vector<std::string>{"No keyring is available: passwords are not kept."});
    EXPECT_TRUE(ends.empty());
    for (std::int64_t i = 0; i < fw::App::WindowCount(); ++i) EXPECT_FALSE(fw::App::Window(i)->Visible());
}

TEST_F(ErrorWindowTest, TheShownNoticeIsAWarningCentredOnTheFrontWindow) {
    ErrorWindow::Settings().notice = nullptr;  // the notice as the application shows it
    auto sessions = std::make_shared<fw::Window>(fw::Window::Frame::Document, 300, 400);
    sessions->setTitle("Marquell 3");
    sessions->Show();
    sessions->setLeft(40);
    sessions->setTop(60);
    ErrorWindowSink sink;
    fw::ReportNotice("The Terminal could not be reached.");
    QMessageBox* shown = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) shown = box;
    }
    ASSERT_NE(shown, nullptr) << "no notice shows";
    EXPECT_EQ(shown->text().toStdString(), "The Terminal could not be reached.");
    EXPECT_EQ(shown->icon(), QMessageBox::Warning) << "a notice tells of a failure";
    EXPECT_EQ(shown->parentWidget(), sessions->NativeWidget());
    const QPoint centre = sessions->NativeWidget()->frameGeometry().center();
    EXPECT_LE((shown->frameGeometry().center() - centre).manhattanLength(), 4)
        << "the notice is not centred on the window";
    shown->close();
    sessions->Close();
}

// The notice box on show, if any.
QMessageBox* ShownNotice() {
    QMessageBox* shown = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) shown = box;
    }
    return shown;
}

// At start-up the notices of the Open step come before the sessions window:
// held, they show once it has opened, over it; with no window shown and
// nothing held, a notice shows at once, centred on the screen.
TEST_F(ErrorWindowTest, NoticesHeldAtStartUpShowOverTheWindowThatOpens) {
    ErrorWindow::Settings().notice = nullptr;  // the notice as the application shows it
    ErrorWindowSink sink;
    ErrorWindow::HoldNotices();
    fw::ReportNotice("The preferences file could not be read. The previous copy was loaded instead.");
    QApplication::processEvents();
    EXPECT_EQ(ShownNotice(), nullptr) << "a held notice showed before the window it waits for";

    auto sessions = std::make_shared<fw::Window>(fw::Window::Frame::Document, 230, 400);
    sessions->setTitle("Marquell 3");
    sessions->setLeft(250);
    sessions->setTop(100);
    sessions->Show();
    ErrorWindow::ShowHeldNotices();
    QMessageBox* shown = ShownNotice();
    ASSERT_NE(shown, nullptr) << "the held notice did not show";
    EXPECT_EQ(shown->text().toStdString(),
              "The preferences file could not be read. The previous copy was loaded instead.");
    EXPECT_EQ(shown->parentWidget(), sessions->NativeWidget()) << "the notice is not kept over the window";
    EXPECT_LE((shown->frameGeometry().center() - sessions->NativeWidget()->frameGeometry().center()).manhattanLength(),
              4)
        << "the notice is not centred on the window";
    shown->close();
    sessions->Close();
    testing_support::FlushDeletes();

    // Released, and no window shown: at once, on the screen.
    fw::ReportNotice("\"router\" was not opened: the Terminal could not be reached.");
    shown = ShownNotice();
    ASSERT_NE(shown, nullptr) << "a notice with no window shown did not show at once";
    EXPECT_EQ(shown->parentWidget(), nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((shown->frameGeometry().center() - screen.center()).manhattanLength(), 4)
        << "the notice is not centred on the screen";
    shown->close();
    testing_support::FlushDeletes();
}

// What waits for the notices (the start-up's offer to install telnet) runs
// once none is shown or held: at once without any, after the last notice
// of the start is answered with them, and not while one is up.
TEST_F(ErrorWindowTest, WhatWaitsForTheNoticesRunsOnceTheLastIsAnswered) {
    ErrorWindow::Settings().notice = nullptr;  // the notice as the application shows it
    ErrorWindowSink sink;
    int ran = 0;
    ErrorWindow::AfterNotices([&] { ++ran; });
    EXPECT_TRUE(testing_support::WaitFor([&] { return ran == 1; }, 2000)) << "nothing shown: it runs at once";

    auto sessions = std::make_shared<fw::Window>(fw::Window::Frame::Document, 230, 400);
    sessions->setTitle("Marquell 3");
    ErrorWindow::HoldNotices();
    fw::ReportNotice("The preferences file could not be read. The previous copy was loaded instead.");
    fw::ReportNotice("A second notice.");
    ErrorWindow::AfterNotices([&] { ++ran; });
    QApplication::processEvents();
    EXPECT_EQ(ran, 1) << "it ran while the notices were held";
    sessions->Show();
    ErrorWindow::ShowHeldNotices();
    for (int answered = 0; answered < 2; ++answered) {
        QApplication::processEvents();
        EXPECT_EQ(ran, 1) << "it ran while a notice was up";
        QMessageBox* shown = ShownNotice();
        ASSERT_NE(shown, nullptr);
        testing_support::Key(shown, Qt::Key_Return, Qt::NoModifier, "\r");
        testing_support::FlushDeletes();
    }
    EXPECT_TRUE(testing_support::WaitFor([&] { return ran == 2; }, 2000)) << "it did not run after the notices";
    sessions->Close();
    testing_support::FlushDeletes();
}

// A notice raised while a sheet (the session editor, say) is in front stands
// over the sheet's window and stays when the sheet closes.
// A notice raised while a sheet (the session editor, say) waits over its
// window has the keyboard: keys typed go to the notice, not to the sheet,
// and Return answers it; then the sheet takes the keys again.
TEST_F(ErrorWindowTest, ANoticeOverASheetIsAnsweredFromTheKeyboard) {
    ErrorWindow::Settings().notice = nullptr;
    ErrorWindowSink sink;
    auto sessions = std::make_shared<fw::Window>(fw::Window::Frame::Document, 300, 400);
    sessions->Show();
    auto sheet = std::make_shared<fw::Window>(fw::Window::Frame::Sheet, 200, 100);
    auto field = fw::Add<fw::TextField>(sheet, "Field", {10, 10, 150, 22});
    sheet->ShowWithin(sessions);
    field->SetFocus();
    fw::ReportNotice("The password could not be read: no keyring is available.");
    QApplication::processEvents();
    QMessageBox* box = ShownNotice();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(QApplication::activeWindow(), box) << "the notice does not have the keyboard";
    QTest::keyClick(sheet->NativeWidget()->windowHandle(), Qt::Key_A);
    EXPECT_EQ(field->Text(), "") << "a key reached the sheet behind the notice";
    QTest::keyClick(box->windowHandle(), Qt::Key_Return);
    testing_support::FlushDeletes();
    EXPECT_EQ(ShownNotice(), nullptr) << "Return did not answer the notice";
    field->SetFocus();
    QTest::keyClick(sheet->NativeWidget()->windowHandle(), Qt::Key_A);
    EXPECT_EQ(field->Text(), "a");
    sheet->Close();
    sessions->Close();
    testing_support::FlushDeletes();
}

// A notice of the start stands over the sessions window with the keyboard:
// Return while it shows answers it instead of reaching the window (where it
// would launch the selected row); Escape answers it too.
TEST_F(ErrorWindowTest, ANoticeOfTheStartTakesTheKeyboardFromTheWindow) {
    ErrorWindow::Settings().notice = nullptr;
    ErrorWindowSink sink;
    auto sessions = std::make_shared<fw::Window>(fw::Window::Frame::Document, 230, 400);
    auto list = fw::Add<fw::TextField>(sessions, "SessionListBox", {0, 43, 230, 22});
    std::vector<std::string> heard;
    sessions->OnKeyDown = [&](fw::Window&, const std::string& key) {
        heard.push_back(key);
        return true;
    };
    for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
        ErrorWindow::HoldNotices();
        fw::ReportNotice("The preferences file could not be read. The previous copy was loaded instead.");
        sessions->Show();
        list->SetFocus();
        ErrorWindow::ShowHeldNotices();
        QApplication::processEvents();
        QMessageBox* box = ShownNotice();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(QApplication::activeWindow(), box);
        QTest::keyClick(sessions->NativeWidget()->windowHandle(), Qt::Key_Return);
        EXPECT_TRUE(heard.empty()) << "Return reached the window behind the notice";
        QTest::keyClick(box->windowHandle(), static_cast<Qt::Key>(key));
        testing_support::FlushDeletes();
        EXPECT_EQ(ShownNotice(), nullptr) << "the notice was not answered by key " << key;
    }
    QTest::keyClick(sessions->NativeWidget()->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(heard, std::vector<std::string>{"\r"}) << "the window did not get the keys back";
    sessions->Close();
    testing_support::FlushDeletes();
}

TEST_F(ErrorWindowTest, ANoticeOutlivesTheSheetItWasRaisedOver) {
    ErrorWindow::Settings().notice = nullptr;
    ErrorWindowSink sink;
    auto sessions = std::make_shared<fw::Window>(fw::Window::Frame::Document, 300, 400);
    sessions->Show();
    auto sheet = std::make_shared<fw::Window>(fw::Window::Frame::Sheet, 200, 100);
    sheet->ShowWithin(sessions);
    ASSERT_EQ(fw::App::FrontWindow(), sheet);
    fw::ReportNotice("The Terminal's settings sets could not be read.");
    ASSERT_NE(ShownNotice(), nullptr);
    EXPECT_EQ(ShownNotice()->parentWidget(), sessions->NativeWidget()) << "not over the window the sheet is on";
    sheet->Close();
    testing_support::FlushDeletes();
    EXPECT_NE(ShownNotice(), nullptr) << "the notice went with the sheet";
    if (QMessageBox* box = ShownNotice()) box->close();
    sessions->Close();
    testing_support::FlushDeletes();
}

TEST_F(ErrorWindowTest, WindowLayoutAndTexts) {
    auto w = ErrorWindow::Instance();
    EXPECT_EQ(w->Title(), "Untitled");
    EXPECT_EQ(w->Width(), 600);
    EXPECT_EQ(w->Height(), 400);
    EXPECT_FALSE(w->Resizable());
    EXPECT_EQ(w->WindowFrame(), fw::Window::Frame::ModalDialog);
    EXPECT_EQ(w->Label4()->Text(), "Marquellv3.2.0");
    EXPECT_EQ(w->Label1()->Text(),
              "An Error has occured.The Application Must Exit.\rClick \"Send Now\" to report this error via email.");
    EXPECT_EQ(w->Label2()->Text(), "Describe any actions or changes leading up to this error:");
    EXPECT_EQ(w->Label3()->Text(), "Technical details:");
    EXPECT_EQ(w->PushButton1()->Caption(), "Send Now");
    EXPECT_EQ(w->PushButton2()->Caption(), "Quit");
    EXPECT_EQ(w->DefaultButton(), w->PushButton1());
    EXPECT_EQ(w->TextArea1()->Top(), 236);
    EXPECT_EQ(w->PushButton1()->Left(), 306);
    // A second report keeps the description and replaces the report.
    w->TextArea2()->setText("kept");
    ReportThroughSink(std::make_exception_ptr(fw::IOException("a")), "A.One", [](ErrorWindow& x) { x.PushButton2()->Push(); });
    ReportThroughSink(std::make_exception_ptr(fw::XmlException("b")), "B.Two", [](ErrorWindow& x) { x.PushButton2()->Push(); });
    EXPECT_EQ(w->TextArea2()->Text(), "kept");
    EXPECT_NE(w->TextArea1()->Text().find("Error: XmlException in B.Two\r"), std::string::npos);
    EXPECT_EQ(w->TextArea1()->Text().find("A.One"), std::string::npos);
}

// Tables changed since the last save are written to a file of their own; the
// preferences file keeps its last good content.
TEST_F(ErrorWindowTest, UnsavedTablesKeptBesideTheLastGoodPreferences) {
    sessions_testing::FreshPreferences prefs;
    Globals::LoadPrefs();
    Globals::groups->Set("0", fw::Variant(Record({{"Label", "Servers"}})));
    Globals::sessions->Set("1000", fw::Variant(Record({{"SessionLabel", "web"}, {"Protocol", "SSH"}})));
    Globals::SavePrefs();
    const std::string saved = ReadFile(prefs.File());
    ASSERT_NE(saved.find("web"), std::string::npos);
    EXPECT_EQ(ErrorWindow::KeepUnsavedTables(), "");  // nothing unsaved

    Globals::sessions->Set("1001", fw::Variant(Record({{"SessionLabel", "database"}, {"Protocol", "SSH"}})));
    fw::RecordingLinkOpener links;
    ReportThroughSink(std::make_exception_ptr(fw::NilObjectException()), "SessionEditor.Save",
                      [](ErrorWindow& w) { w.PushButton2()->Push(); });
    EXPECT_EQ(ReadFile(prefs.File()), saved);
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(prefs.Folder())) {
        if (entry.path().filename().string().find(".unsaved-") != std::string::npos) kept.push_back(entry.path());
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(std::filesystem::status(kept[0]).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const fw::DictionaryRef content = fw::ParsePropertyListDictionary(ReadFile(kept[0]));
    ASSERT_TRUE(content);
    const auto sessions = content->Value("Sessions").AsObject<fw::Dictionary>();
    ASSERT_TRUE(sessions);
    EXPECT_TRUE(sessions->HasKey("1000"));
    EXPECT_TRUE(sessions->HasKey("1001"));
    EXPECT_TRUE(content->Value("Groups").AsObject<fw::Dictionary>()->HasKey("0"));
    EXPECT_EQ(ends, std::vector<int>{0});
}

TEST_F(ErrorWindowTest, Screenshot) {
    ErrorWindowSink sink;
    QImage image;
    QRect typed;
    QTimer::singleShot(0, [&] {
        auto w = ErrorWindow::Instance();
        w->TextArea2()->setText("I pressed Launch on a group of three sessions.");
        QApplication::processEvents();
        image = w->NativeWidget()->grab().toImage();
        typed = testing_support::AreaOf(w->TextArea2()->NativeWidget(), w->NativeWidget());
        w->PushButton2()->Push();
    });
    fw::ReportError(std::make_exception_ptr(fw::OutOfBoundsException("x")), "ShortcutListWindow.LaunchButton.Action");
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(testing_support::SavePicture(image, "error-window.png"));
    // What the user typed shows in its field, dark on light.
    EXPECT_GT(testing_support::DarkPixels(image, typed), 100) << "the typed text is not drawn";
    EXPECT_LT(testing_support::DarkPixels(image, typed), typed.width() * typed.height() / 3);
}

}  // namespace
