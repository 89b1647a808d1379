// Saving a grid as a PDF document, read back with poppler's tools (pdfinfo,
// pdftotext, pdftoppm): the page count and size, the information fields, the
// texts of the rows, the settled settings, and a failed export leaving an
// existing file as it was.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Folders.h"
#include "OpenGridView.h"
#include "grid/store/DataSource.h"
#include "grid/store/ListColumn.h"
#include "grid/view/CellInfo.h"
#include "grid/view/PdfExport.h"
#include "grid/view/PdfInfo.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Errors.h"
#include "platform/core/Scheduler.h"

namespace {

using grid_view_testing::OpenView;
using grid_view_testing::GridView;
using ZarvoDataView::CellInfoRef;
using ZarvoDataView::ListColumn;
using ZarvoDataView::Internal::DataSource;
using ZarvoDataView::Internal::OwnerColumn;

// Runs a poppler tool; its standard output.
std::string RunTool(const QString& tool, const QStringList& arguments) {
    // A failed run is reported through ADD_FAILURE and gives back an empty string, so the calling
    // test goes on and its later expectations fail against empty text. The wait also returns false
    // when the tool could not be started; its limit is 60000 ms, one minute for each run.
    QProcess p;
    p.start(tool, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << tool.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput().toStdString();
}

// pdfinfo's fields ("Pages" -> "3", "Page size" -> "612 x 792 pts (letter)").
std::map<std::string, std::string> Info(const QString& file) {
    std::map<std::string, std::string> out;
    const QString text = QString::fromStdString(RunTool("pdfinfo", {file}));
    for (const QString& line : text.split('\n')) {
        // The first colon splits the line, so a value that holds colons itself, such as a time of
        // day, stays whole. Lines without a colon, such as the empty piece after the last newline,
        // are passed over.
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) continue;
        out[line.left(colon).toStdString()] = line.mid(colon + 1).trimmed().toStdString();
    }
    return out;
}

// With first at 0 no range is passed and the whole document is read; a caller that gives first
// must give last too, both counted from 1. The "-" sends the text to standard output, where
// RunTool collects it.
std::string Text(const QString& file, int first = 0, int last = 0) {
    QStringList arguments;
    if (first > 0) arguments << "-f" << QString::number(first) << "-l" << QString::number(last);
    arguments << file << "-";
    return RunTool("pdftotext", arguments);
}

using PDF_InfoDefaults = std::vector<bool>;

// Looks for pdfinfo alone and lets it stand for pdftotext and pdftoppm, which come in the same
// package. Tests that read a document back skip without it; the two about failing exports run
// regardless, as they look at raw bytes or at whether the file exists.
bool HaveReader() { return !QStandardPaths::findExecutable("pdfinfo").isEmpty(); }

// An open grid 400 x 300 with a heading 20 high and three columns headed
// "C0" … "C2", whose rows read "r<row>c<column>".
struct Fixture {
    // Declared ahead of the view because members are built in order and destroyed in reverse: the
    // scheduler is in place before OpenView runs, and the fixture lets go of the view before the
    // scheduler ends.
    fw::ScopedVirtualScheduler clock;
    std::shared_ptr<GridView> view = OpenView(400, 300);
    testing_support::TempFolder dir;

    // Rows and heading are both 20 high, which keeps the sums in the tests simple: n rows need 20
    // + 20 * n points, so 100 rows need 2020.
    explicit Fixture(int rows) {
        DataSource& s = view->store();
        for (int c = 0; c < 3; ++c) s.AddColumn("C" + std::to_string(c));
        for (int r = 0; r < rows; ++r)
            s.AddRow(std::vector<std::string>{"r" + std::to_string(r) + "c0", "r" + std::to_string(r) + "c1",
                                              "r" + std::to_string(r) + "c2"});
        s.setDefaultRowHeight(20);
        view->setiHasHeading(true);
        view->setiHeadingHeight(20);
        grid_fixture::LayOutColumnsAfresh(*view);
    }
    // The column defaults are static and so outlive a test's view; without the reset, one test's
    // settings could reach the next.
    ~Fixture() { ListColumn::resetDefaults(); }
    QString Path(const char* name) const { return QString::fromStdString((dir / name).string()); }
};

TEST(ViewPdf, ADefaultExportIsOnePageAsWideAsTheGridWithTheDocumentInformation) {
    if (!HaveReader()) GTEST_SKIP() << "poppler-utils is not installed";
    Fixture f(100);
    auto info = std::make_shared<PDF_Info_KRM>();
    info->Title = "Sessions";
    info->Author = "Ada Lovelace";
    info->Subject = "All the sessions";
    info->Creator = "Marquell";
    info->Producer = "nobody";
    const QString file = f.Path("one.pdf");
    ASSERT_TRUE(f.view->iSaveAsPDF(file.toStdString(), info));

    auto fields = Info(file);
    EXPECT_EQ(fields["Pages"], "1");
    // The page is as wide as the view and as high as the heading and the rows together, 20 + 100 *
    // 20 = 2020 points.
    EXPECT_EQ(fields["Page size"], "400 x " + std::to_string(20 + 100 * 20) + " pts");
    EXPECT_EQ(fields["Title"], "Sessions");
    EXPECT_EQ(fields["Author"], "Ada Lovelace");
    EXPECT_EQ(fields["Subject"], "All the sessions");
    EXPECT_EQ(fields["Creator"], "Marquell");
    const std::string text = Text(file);
    // First row, last row and a heading: found together, they show that the page holds the grid
    // from end to end, although the view itself is 300 high and shows a small part of it.
    EXPECT_NE(text.find("r0c0"), std::string::npos);
    EXPECT_NE(text.find("r99c2"), std::string::npos);
    EXPECT_NE(text.find("C1"), std::string::npos);

    // The settled settings stay in the record, which the view keeps.
    EXPECT_EQ(info->Columns, (std::vector<std::int64_t>{0, 1, 2}));
    EXPECT_EQ(info->Widths.size(), 3u);
    EXPECT_EQ(info->Width, 400);
    // The record has Width filled in with the 400 that was used, but the computed height of 2020
    // is not written to it.
    EXPECT_EQ(info->Height, 0);
    // This compares pointers: the view holds the caller's own record, not a copy, so later changes
    // to info are seen by the view too.
    EXPECT_EQ(PdfExportOf(*f.view).Settings(), info);
}

TEST(ViewPdf, PagesOfAGivenSizeCarryEveryRow) {
    if (!HaveReader()) GTEST_SKIP() << "poppler-utils is not installed";
    // With SinglePage off, a size counts only when both parts are given: 500 with no height
    // becomes letter, 612 x 792. The record afterwards shows 792 for the letter height, but 0
    // where the caller gave 700.
    struct Case {
        std::int64_t width, height;
        std::string size;
        std::int64_t widthAfter, heightAfter;
    } cases[] = {{0, 0, "612 x 792 pts (letter)", 612, 792},
                 {500, 0, "612 x 792 pts (letter)", 612, 792},
                 {500, 700, "500 x 700 pts", 500, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Fixture f(100);
        auto info = std::make_shared<PDF_Info_KRM>();
        info->SinglePage = false;
        info->Width = c.width;
        info->Height = c.height;
        const QString file = f.Path("pages.pdf");
        ASSERT_TRUE(f.view->iSaveAsPDF(file.toStdString(), info));
        auto fields = Info(file);
        EXPECT_EQ(fields["Page size"], c.size);
        // A heading of 20 on every page, rows of 20.
        const std::int64_t pageHeight = c.heightAfter == 0 ? 700 : 792;
        // Whole rows that fit under the heading: (792 - 20) / 20 = 38 on letter and (700 - 20) /
        // 20 = 34 on the given size. The page count rounds up: (100 + 37) / 38 = 3 and (100 + 33)
        // / 34 = 3.
        const std::int64_t perPage = (pageHeight - 20) / 20;
        EXPECT_EQ(fields["Pages"], std::to_string((100 + perPage - 1) / perPage));
        const std::string text = Text(file);
        // On letter, rows 0 to 37 fill the first page, so r37 and r38 stand on the two sides of
        // the break, where a miscount would lose or skip a row.
        for (const char* row : {"r0c0", "r37c1", "r38c1", "r99c2"}) EXPECT_NE(text.find(row), std::string::npos) << row;
        // Reads the last page alone, so that "C0" found there proves the heading was repeated and
        // not just drawn on page 1.
        const std::string last = Text(file, std::stoi(fields["Pages"]), std::stoi(fields["Pages"]));
        EXPECT_NE(last.find("C0"), std::string::npos);
        EXPECT_NE(last.find("r99c2"), std::string::npos);
        EXPECT_EQ(info->Width, c.widthAfter);
        EXPECT_EQ(info->Height, c.heightAfter);
    }
}

TEST(ViewPdf, TheHeadingCanBeOnTheFirstPageOnlyAndHiddenColumnsAreLeftOut) {
    if (!HaveReader()) GTEST_SKIP() << "poppler-utils is not installed";
    Fixture f(100);
    f.view->setiColumnHidden(OwnerColumn(1), true);
    auto info = std::make_shared<PDF_Info_KRM>();
    info->SinglePage = false;
    info->DrawHeaderOnEveryPage = false;
    const QString file = f.Path("first.pdf");
    ASSERT_TRUE(f.view->iSaveAsPDF(file.toStdString(), info));
    // No columns were given, so the export settles them itself: the hidden column 1 is dropped and
    // the others keep their numbers.
    EXPECT_EQ(info->Columns, (std::vector<std::int64_t>{0, 2}));
    EXPECT_NE(Text(file, 1, 1).find("C0"), std::string::npos);
    const std::string second = Text(file, 2, 2);
    EXPECT_EQ(second.find("C0"), std::string::npos);
    // Page 1 holds the heading and rows 0 to 37, so page 2 starts at row 38. Row 40 lies well
    // inside it, clear of both page breaks.
    EXPECT_NE(second.find("r40c0"), std::string::npos);
    // Each text of column 1 ends in "c1", such as "r7c1", so one search covers all of its rows.
    // The search is case-sensitive and does not look for the heading "C1".
    EXPECT_EQ(Text(file).find("c1"), std::string::npos);
}

TEST(ViewPdf, AnEmptyGridWithoutHeadingIsOneLetterHighPage) {
    if (!HaveReader()) GTEST_SKIP() << "poppler-utils is not installed";
    Fixture f(0);
    f.view->setiHasHeading(false);
    // A new view makes a default record when asked for one.
    const PDF_InfoDefaults defaults = {PdfExportOf(*f.view).Settings()->SinglePage, PdfExportOf(*f.view).Settings()->DrawHeaderOnEveryPage,
                                       PdfExportOf(*f.view).Settings()->ExposeAllText, PdfExportOf(*f.view).Settings()->DrawBackground};
    // The values follow the order of the list above. DrawBackground is the one that is off, which
    // is why FirstPagePreview turns it on for itself.
    EXPECT_EQ(defaults, (PDF_InfoDefaults{true, true, true, false}));
    const QString file = f.Path("empty.pdf");
    ASSERT_TRUE(f.view->iSaveAsPDF(file.toStdString(), std::make_shared<PDF_Info_KRM>()));
    auto fields = Info(file);
    EXPECT_EQ(fields["Pages"], "1");
    // Neither heading nor rows leave any height to measure, so the page takes letter's 792. The
    // width is still the view's 400, so pdfinfo does not report the size as letter.
    EXPECT_EQ(fields["Page size"], "400 x 792 pts");
}

TEST(ViewPdf, PasswordsAreExportedAsBullets) {
    if (!HaveReader()) GTEST_SKIP() << "poppler-utils is not installed";
    Fixture f(3);
    // A cell of type 8 is exported with bullets in place of its value; the value itself stays in
    // the store as it was set.
    f.view->store().setCellType(1, 2, 8);
    f.view->store().setCellValue(1, 2, "hunter2");
    const QString file = f.Path("secret.pdf");
    ASSERT_TRUE(f.view->iSaveAsPDF(file.toStdString(), std::make_shared<PDF_Info_KRM>()));
    const std::string text = Text(file);
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
    // Seven bullets for the seven characters of "hunter2".
    EXPECT_NE(text.find("\u2022\u2022\u2022\u2022\u2022\u2022\u2022"), std::string::npos);
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // pdftotext reports what it can extract as page text. Searching the raw bytes as well catches
    // a value written in plain form elsewhere in the file, for example in an information field.
    EXPECT_FALSE(raw.readAll().contains("hunter2"));
}

TEST(ViewPdf, AFailedExportLeavesTheExistingFileAsItWas) {
    Fixture f(10);
    const QString file = f.Path("kept.pdf");
    {
        // The block ends the life of the QFile, which closes it and flushes the text to disk
        // before the export looks at the path.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the previous document");
    }
    // Opens the file anew on every call, because a handle kept open could go on reading the old
    // content after the file was replaced.
    const auto contents = [&] {
        QFile in(file);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        return in.readAll();
    };
    // A handler that fails half way.
    f.view->PrintCell = [](fw::Graphics&, const CellInfoRef& c) -> bool {
        // Row 5 of 0 to 9 has rows on both sides, so part of the page has been drawn by then from
        // whichever end the drawing starts. The exception must reach the caller with its type
        // unchanged.
        if (c->Row == 5) throw fw::IOException("the owner's drawing failed");
        return false;
    };
    EXPECT_THROW(f.view->iSaveAsPDF(file.toStdString(), std::make_shared<PDF_Info_KRM>()), fw::IOException);
    EXPECT_EQ(contents(), QByteArray("the previous document"));
    // The handler has to go before the next case: it throws IOException too, so the missing folder
    // would seem to be noticed even if it were not. The successful export at the end needs it gone
    // as well.
    f.view->PrintCell = nullptr;

    // A folder that is not there.
    EXPECT_THROW(f.view->iSaveAsPDF(f.Path("missing/x.pdf").toStdString(), std::make_shared<PDF_Info_KRM>()),
                 fw::IOException);
    // No settings.
    EXPECT_THROW(f.view->iSaveAsPDF(file.toStdString(), nullptr), fw::NilObjectException);
    // Guards the call without settings, which aimed at this file; the one before it named a
    // different path.
    EXPECT_EQ(contents(), QByteArray("the previous document"));

    // A successful export replaces it.
    ASSERT_TRUE(f.view->iSaveAsPDF(file.toStdString(), std::make_shared<PDF_Info_KRM>()));
    // A PDF begins with these bytes, so the replacement can be seen without poppler and this test
    // needs no skip.
    EXPECT_TRUE(contents().startsWith("%PDF-"));
}

TEST(ViewPdf, APageWithNoRoomForARowEndsTheExport) {
    Fixture f(10);
    int pages = 0;
    // A stop for an export that would run for ever. The hook is called once for a page, and past
    // 20 pages it throws a type other than the one expected below, so the test fails instead of
    // hanging.
    f.view->PrintCellBorders = [&](const std::vector<CellInfoRef>&) {
        if (++pages > 20) throw std::runtime_error("the export does not end");
    };
    auto info = std::make_shared<PDF_Info_KRM>();
    info->SinglePage = false;
    // The heading alone fills the page.
    info->Width = 400;
    // A heading of 20 on a page of 20 leaves 20 - 20 = 0 for rows, so the next page would start at
    // the same row again.
    info->Height = 20;
    const QString file = f.Path("tiny.pdf");
    EXPECT_THROW(f.view->iSaveAsPDF(file.toStdString(), info), fw::InvalidArgumentException);
    // The lack of progress is noticed by the second page at the latest, long before the guard
    // above steps in.
    EXPECT_LE(pages, 2);
    // With no earlier file to keep, a failed export leaves nothing behind, not even a partly
    // written document.
    EXPECT_FALSE(QFile::exists(file));
}

// A page to look at: backgrounds, wrapped text, a password, a bold cell.
TEST(ViewPdf, FirstPagePreview) {
    if (!HaveReader()) GTEST_SKIP() << "poppler-utils is not installed";
    fw::ScopedVirtualScheduler clock;
    auto view = OpenView(520, 300);
    DataSource& s = view->store();
    for (const char* heading : {"Name", "Host", "User", "Password", "Notes"}) s.AddColumn(heading);
    for (int r = 0; r < 60; ++r) {
        const std::string n = std::to_string(r);
        // The long note goes to rows where r % 7 is 3, so 3, 10, 17 and on to 59; wrapped cells
        // thus stand among one-line cells on the page.
        s.AddRow(std::vector<std::string>{"Session " + n, "host-" + n + ".example.net", "user" + n, "secret" + n,
                                          r % 7 == 3 ? "A longer note that wraps onto a second line in its cell"
                                                     : "note " + n});
        s.setCellType(r, 3, 8);
    }
    view->setiHasHeading(true);
    view->setiHeadingHeight(-1);
    view->setiUsesAlternatingRowColors(true);
    view->setiCellBold(2, OwnerColumn(0), true);
    grid_fixture::LayOutColumnsAfresh(*view);
    // Written under MARQUELL_BINARY_DIR and not into a TempFolder, so the document and its picture
    // can still be opened after the run.
    const QString file = QString(MARQUELL_BINARY_DIR) + "/grid-pdf-preview.pdf";
    auto info = std::make_shared<PDF_Info_KRM>();
    info->SinglePage = false;
    info->DrawBackground = true;
    info->Title = "Sessions";
    info->Author = "Marquell tests";
    ASSERT_TRUE(view->iSaveAsPDF(file.toStdString(), info));
    const QString png = QString(MARQUELL_BINARY_DIR) + "/grid-pdf-page1";
    // Renders page 1 alone at 96 dots per inch. With -singlefile pdftoppm adds ".png" but no page
    // number to the name, which gives the file checked next.
    RunTool("pdftoppm", {"-png", "-r", "96", "-f", "1", "-l", "1", "-singlefile", file, png});
    EXPECT_TRUE(QFile::exists(png + ".png"));
    // The 60 password values all start with "secret" and no other text in the grid contains it, so
    // one search covers them all.
    EXPECT_EQ(Text(file).find("secret"), std::string::npos);
    // This test builds its view without Fixture, so it has to reset the shared column defaults
    // itself.
    ListColumn::resetDefaults();
}

}  // namespace
