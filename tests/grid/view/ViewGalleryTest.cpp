// Pictures of the grid, saved to look at and checked as below, painted
// through the canvas's paint entry (content and overlay layers) in a fixed
// light and a fixed dark palette:
//
//   grid-gallery-{light,dark}.png    every kind of cell, an open folder with
//                                    indented children and a closed one, a
//                                    heading sorted on one column, a selected
//                                    row, a focused cell and stripes
//   grid-sessions-{light,dark}.png   the session list: hierarchical, wrapped
//                                    text, padding 5, the system's colours and
//                                    headings, two folders of which one is open
//
// and the comparison set that scripts/grid-compare.sh compares between two
// builds (every picture above and a flat table with spans, each in both
// palettes at 1x and 2x, and two PDF exports), written into the folder that
// MARQUELL_GRID_PICTURES names (by default grid-pictures in the build
// folder); the set is drawn twice and must come out byte for byte the same.
//
// The PNGs go to the build folder; their paths are printed. The checks are
// the ones that hold whatever the cells' own painters draw: something is
// drawn, a selected row looks different from the same row unselected, and
// the dark picture differs from the light one. A build whose view has no
// content painter bound to the canvas still writes the pictures and skips
// those checks.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPalette>
#include <QtGlobal>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GalleryTesting.h"
#include "common/Folders.h"
#include "grid/store/ListColumn.h"
#include "grid/view/ColumnRecords.h"
#include "grid/view/PdfInfo.h"
#include "grid/view/ViewProbe.h"
#include "platform/core/Variant.h"

namespace {

using gallery_testing::CountDifferentPixels;
using gallery_testing::DistinctColours;
using gallery_testing::GalleryView;
using gallery_testing::Look;
using gallery_testing::OpenInPalette;
using gallery_testing::RowOf;
using gallery_testing::Save;
using ZarvoDataView::CellType;
using ZarvoDataView::CellTypeCode;
using ZarvoDataView::OptionList;
using ZarvoDataView::Internal::GridCell;

constexpr std::int64_t kGalleryWidth = 760;
constexpr std::int64_t kGalleryHeight = 280;
constexpr std::int64_t kSessionsWidth = 420;
constexpr std::int64_t kSessionsHeight = 260;

// Columns: a plain hierarchy column, then one column per kind of cell.
enum Column : std::int64_t { kName, kDone, kNote, kProgress, kShell, kLastUsed, kSecret };

struct GalleryRow {
    const char* name;
    std::int64_t check;  // 0, 1 or 2 (mixed)
    const char* note;    // "" shows the cue text
    double progress;
    std::int64_t shell;  // index into the shells
    int day;             // day of May 2024
    const char* secret;
};

// Fills the gallery's columns and rows: "Servers" (open, three children),
// "Archive" (closed), then two plain rows.
void FillGallery(GalleryView& v) {
    v.iAddColumn("150", "Name", "name");
    v.iAddColumn("60", "Done", "done");
    v.iAddColumn("130", "Note", "note");
    v.iAddColumn("90", "Progress", "progress");
    v.iAddColumn("80", "Shell", "shell");
    v.iAddColumn("100", "Last used", "lastUsed");
    v.iAddColumn("*", "Password", "secret");
    v.setiColumnType(kDone, CellTypeCode(CellType::CheckBox));
    v.setiColumnType(kNote, CellTypeCode(CellType::TextField));
    v.iColumn(kNote)->CueText = "Add a note";
    v.setiColumnType(kProgress, CellTypeCode(CellType::TextArea));  // drawn as a progress bar
    v.setiColumnType(kShell, CellTypeCode(CellType::PopUp));
    Columns(v).SetOptionList(kShell, std::make_shared<OptionList>(0, std::vector<std::string>{"bash", "zsh", "fish"}));
    v.setiColumnType(kLastUsed, CellTypeCode(CellType::Date));
    v.setiColumnType(kSecret, CellTypeCode(CellType::Password));

    const auto fill = [&v](std::int64_t row, const GalleryRow& r) {
        v.setiCellState(row, kDone, false, r.check);
        v.setiCell(row, kNote, false, fw::Variant(std::string(r.note)));
        v.setiCell(row, kProgress, false, fw::Variant(r.progress));
        v.setiCell(row, kShell, false, fw::Variant(r.shell));
        v.setiCell(row, kLastUsed, false, fw::Variant(fw::Date(2024, 5, r.day, 9, 30)));
        v.setiCell(row, kSecret, false, fw::Variant(std::string(r.secret)));
    };

    const GalleryRow children[] = {
        {"build-01", 1, "nightly builds", 0.25, 0, 2, "swordfish"},
        {"db-primary", 0, "", 0.5, 1, 3, "tr0ub4dor"},
        {"web-02", 2, "behind the proxy", 1.0, 2, 4, "opensesame"},
    };
    v.ExpandRow = [&](std::int64_t) {
        // The folder is the store's current parent while its children come.
        for (const GalleryRow& r : children) {
            v.iAddRow(std::string(r.name));
            fill(v.store().LastIndex, r);
        }
    };
    v.iAddFolder({"Servers"});
    fill(0, {"Servers", 2, "", 0.75, 0, 1, "letmein"});
    v.iAddFolder({"Archive"});
    fill(v.store().LastIndex, {"Archive", 0, "old hosts", 0, 1, 6, "hunter22"});
    for (const GalleryRow& r : {GalleryRow{"local shell", 1, "", 0.1, 1, 7, "pass"},
                                GalleryRow{"notes", 0, "read only", 0.9, 2, 8, "x"}}) {
        v.iAddRow(std::string(r.name));
        fill(v.store().LastIndex, r);
    }
    v.setiRowExpanded(RowOf(v, "Servers"), true);
    v.ExpandRow = nullptr;
}

// The gallery in one palette: filled, sorted by name, stripes, a selected
// row and a focused cell; laid out and painted.
struct Gallery {
    std::shared_ptr<GalleryView> view;
    std::int64_t selectedRow = -1;
};

Gallery OpenGallery(const QPalette& palette, double scale = 1) {
    Gallery gallery;
    gallery.view = OpenInPalette(palette, kGalleryWidth, kGalleryHeight, scale);
    GalleryView& v = *gallery.view;
    v.setiHasHeading(true);
    v.setiHeadingHeight(-1);  // the standard height
    v.setiUsesAlternatingRowColors(true);
    FillGallery(v);
    v.setiSortColumn(kName);
    v.setiColumnSortDirection(kName, 1);
    v.Settle();
    gallery.selectedRow = RowOf(v, "db-primary");
    v.setiSelected(gallery.selectedRow, true);
    v.setFocusedCell(GridCell{RowOf(v, "web-02"), kNote});
    v.Settle();
    return gallery;
}

// Pixels of the band of `row` across the picture's width, compared between
// two pictures.
std::int64_t RowBandDifference(GalleryView& v, std::int64_t row, const QImage& a, const QImage& b) {
    const fw::Rect cell = v.iViewRectFromCell(row, 0);
    return CountDifferentPixels(a, b, QRect(0, static_cast<int>(cell.Top), a.width(), static_cast<int>(cell.Height)));
}

TEST(ViewGallery, EveryKindOfCellInTheLightAndTheDarkPalette) {
    fw::ScopedVirtualScheduler clock;
    std::vector<QImage> pictures;
    for (const Look& look : gallery_testing::Looks()) {
        gallery_testing::ScopedApplicationPalette applicationPalette(look.palette);
        Gallery gallery = OpenGallery(look.palette);
        GalleryView& v = *gallery.view;
        ASSERT_GE(gallery.selectedRow, 0);
        ASSERT_EQ(v.iRowDepth(RowOf(v, "db-primary")), 1) << "the open folder's children are indented";
        ASSERT_TRUE(v.store().RowExpanded(RowOf(v, "Servers")));
        ASSERT_FALSE(v.store().RowExpanded(RowOf(v, "Archive")));

        const QImage selected = v.Frame();
        ASSERT_EQ(selected.width(), kGalleryWidth);
        ASSERT_EQ(selected.height(), kGalleryHeight);
        Save(selected, std::string("grid-gallery-") + look.name + ".png");
        pictures.push_back(selected);

        ASSERT_TRUE(v.DrawsLayers()) << look.name << ": the view's paint slot is empty";
        EXPECT_GE(DistinctColours(selected), 2u) << look.name;

        // The same row without the selection.
        v.setiSelected(gallery.selectedRow, false);
        v.Settle();
        const QImage unselected = v.Frame();
        EXPECT_GT(RowBandDifference(v, gallery.selectedRow, selected, unselected), 0) << look.name;
    }
    ASSERT_EQ(pictures.size(), 2u);
    const QImage& light = pictures[0];
    EXPECT_GT(CountDifferentPixels(light, pictures[1], light.rect()), light.width() * light.height() / 10);
}

// The session list's look: folders of sessions with the session's command
// line wrapped under its name.
void FillSessions(GalleryView& v) {
    v.iAddColumn("150", "Session", "name");
    v.iAddColumn("*", "Command", "command");
    struct Session {
        const char* name;
        const char* command;
    };
    const Session work[] = {
        {"deploy", "ssh -t deploy@build-01.example.net tmux new-session -A -s deploy"},
        {"database", "psql --host=db-primary.example.net --username=reporting"},
    };
    v.ExpandRow = [&](std::int64_t) {
        for (const Session& s : work) v.iAddRow(std::vector<std::string>{s.name, s.command});
    };
    v.iAddFolder({"Work", "2 sessions"});
    v.iAddFolder({"Personal", "1 session"});
    v.iAddRow(std::vector<std::string>{"scratch", "bash --login"});
    v.setiRowExpanded(RowOf(v, "Work"), true);
    v.ExpandRow = nullptr;
}

// Owner handlers that count the cells offered to the owner and leave the
// drawing to the view (the session list paints its cells this way); false
// when this build's view has no such event.
template <class V, class Handler>
bool BindCellTextPaint(V& v, Handler handler) {
    if constexpr (requires { v.CellTextPaint = handler; }) {
        v.CellTextPaint = handler;
        return true;
    } else {
        return false;
    }
}
template <class V, class Handler>
bool BindCellBackgroundPaint(V& v, Handler handler) {
    if constexpr (requires { v.CellBackgroundPaint = handler; }) {
        v.CellBackgroundPaint = handler;
        return true;
    } else {
        return false;
    }
}

// The session list in one palette: hierarchical, wrapped text, padding 5,
// the system's headings; `beforeFill` runs on the view before its rows come.
std::shared_ptr<GalleryView> OpenSessions(const QPalette& palette, double scale = 1,
                                          const std::function<void(GalleryView&)>& beforeFill = {}) {
    auto view = OpenInPalette(palette, kSessionsWidth, kSessionsHeight, scale);
    GalleryView& v = *view;
    v.iHierarchical(true);
    v.setiTextWrapMode(1);
    v.setiCellPadding(5);
    // The list colours are the system's (the view's default).
    v.setiUsesSystemHeaders(true);
    v.setiHasHeading(true);
    v.setiHeadingHeight(-1);
    if (beforeFill) beforeFill(v);
    FillSessions(v);
    v.Settle();
    return view;
}

TEST(ViewGallery, TheSessionListInTheLightAndTheDarkPalette) {
    fw::ScopedVirtualScheduler clock;
    std::vector<QImage> pictures;
    for (const Look& look : gallery_testing::Looks()) {
        gallery_testing::ScopedApplicationPalette applicationPalette(look.palette);
        int textPaints = 0;
        int backgroundPaints = 0;
        bool ownerPaints = false;
        auto view = OpenSessions(look.palette, 1, [&](GalleryView& v) {
            ownerPaints =
                BindCellTextPaint(v, [&textPaints](auto&&...) { ++textPaints; return false; }) &&
                BindCellBackgroundPaint(v, [&backgroundPaints](auto&&...) { ++backgroundPaints; return false; });
        });
        GalleryView& v = *view;
        ASSERT_EQ(v.store().Count(), 5);
        ASSERT_TRUE(v.store().RowExpanded(RowOf(v, "Work")));
        ASSERT_FALSE(v.store().RowExpanded(RowOf(v, "Personal")));
        EXPECT_EQ(v.iTextWrapMode(), 1);
        EXPECT_EQ(v.iCellPadding(), 5);

        const QImage frame = v.Frame();
        Save(frame, std::string("grid-sessions-") + look.name + ".png");
        pictures.push_back(frame);
        ASSERT_TRUE(v.DrawsLayers()) << look.name << ": the view's paint slot is empty";
        EXPECT_GE(DistinctColours(frame), 2u) << look.name;
        if (ownerPaints) {
            EXPECT_GT(textPaints, 0) << look.name;
            EXPECT_GT(backgroundPaints, 0) << look.name;
        }
    }
    ASSERT_EQ(pictures.size(), 2u);
    const QImage& light = pictures[0];
    EXPECT_GT(CountDifferentPixels(light, pictures[1], light.rect()), light.width() * light.height() / 10);
}

// ---- The comparison set -------------------------------------------------------

// A flat table of five columns under a heading, without stripes: a cell
// spanning two columns, one spanning three rows, and rows 5, 6 and 8 selected in
// turn (the selection is single: row 8 stays selected).
constexpr std::int64_t kTableWidth = 520;
constexpr std::int64_t kTableHeight = 240;

std::shared_ptr<GalleryView> OpenTable(const QPalette& palette, double scale = 1) {
    auto view = OpenInPalette(palette, kTableWidth, kTableHeight, scale);
    GalleryView& v = *view;
    v.setiHasHeading(true);
    v.setiHeadingHeight(-1);
    for (const char* heading : {"Name", "Host", "User", "Group", "Last used"}) v.iAddColumn("*", heading, heading);
    for (int r = 0; r < 30; ++r) {
        const std::string n = std::to_string(r);
        v.iAddRow(std::vector<std::string>{"Session " + n, "host-" + n + ".example.net", "user" + n,
                                           "Group " + std::to_string(r % 4), "2024-05-" + std::to_string(10 + r)});
    }
    v.setiColumnSpan(1, 1, 2);
    v.setiRowSpan(3, 4, 3);
    for (std::int64_t r : {5, 6, 8}) v.setiSelected(r, true);
    v.Settle();
    return view;
}

// The document with the creation date that the PDF writer takes from the
// clock replaced by one fixed date of the same length.
QByteArray WithFixedCreationDate(QByteArray pdf) {
    const QByteArray key = "/CreationDate (D:";
    const qsizetype at = pdf.indexOf(key);
    EXPECT_GE(at, 0) << "the document has no creation date";
    if (at >= 0) pdf.replace(at + key.size(), 14, "20000101000000");
    return pdf;
}

// The set by file name: PNG pictures and PDF documents.
std::map<std::string, QByteArray> DrawComparisonSet() {
    fw::ScopedVirtualScheduler clock;
    std::map<std::string, QByteArray> files;
    const auto png = [&files](const std::string& name, GalleryView& v) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(v.Frame().save(&buffer, "PNG")) << name;
        files[name + ".png"] = bytes;
    };
    for (const double scale : {1.0, 2.0}) {
        for (const Look& look : gallery_testing::Looks()) {
            gallery_testing::ScopedApplicationPalette applicationPalette(look.palette);
            const std::string suffix = std::string("-") + look.name + (scale == 1 ? "-1x" : "-2x");
            png("gallery" + suffix, *OpenGallery(look.palette, scale).view);
            png("sessions" + suffix, *OpenSessions(look.palette, scale));
            png("table" + suffix, *OpenTable(look.palette, scale));
        }
    }
    // The exports: the table on letter pages, the gallery on one tall page.
    testing_support::TempFolder folder("grid-pictures");
    const auto pdf = [&](const std::string& name, GalleryView& v, bool singlePage) {
        auto info = std::make_shared<PDF_Info_KRM>();
        info->SinglePage = singlePage;
        info->DrawBackground = true;
        info->Title = name;
        const std::string path = (folder / (name + ".pdf")).string();
        EXPECT_TRUE(v.iSaveAsPDF(path, info)) << name;
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
        files[name + ".pdf"] = WithFixedCreationDate(file.readAll());
    };
    gallery_testing::ScopedApplicationPalette light(fw::SystemColors::LightPalette());
    pdf("table", *OpenTable(fw::SystemColors::LightPalette()), false);
    pdf("gallery", *OpenGallery(fw::SystemColors::LightPalette()).view, true);
    return files;
}

TEST(ViewGallery, TheComparisonSetComesOutTheSameEachTimeItIsDrawn) {
    const std::map<std::string, QByteArray> first = DrawComparisonSet();
    const std::map<std::string, QByteArray> second = DrawComparisonSet();
    ASSERT_EQ(first.size(), 14u);
    const QString named = qEnvironmentVariable("MARQUELL_GRID_PICTURES");
    const std::filesystem::path folder =
        named.isEmpty() ? std::filesystem::path(MARQUELL_BINARY_DIR) / "grid-pictures" : std::filesystem::path(named.toStdString());
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : first) {
        EXPECT_GT(bytes.size(), 0) << name;
        const auto again = second.find(name);
        ASSERT_NE(again, second.end()) << name;
        EXPECT_TRUE(again->second == bytes) << name << " differs between two drawings";
        QFile file(QString::fromStdString((folder / name).string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << file.fileName().toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size()) << file.fileName().toStdString();
    }
    std::printf("grid comparison set: %s\n", folder.string().c_str());
}

TEST(ViewGallery, PixelComparisonsCountOnlyInsideTheArea) {
    QImage a(10, 10, QImage::Format_ARGB32_Premultiplied);
    a.fill(Qt::white);
    QImage b = a;
    b.setPixel(2, 2, qRgb(0, 0, 0));
    b.setPixel(8, 8, qRgb(0, 0, 0));
    EXPECT_EQ(CountDifferentPixels(a, b, a.rect()), 2);
    EXPECT_EQ(CountDifferentPixels(a, b, QRect(0, 0, 5, 5)), 1);
    EXPECT_EQ(CountDifferentPixels(a, b, QRect(-5, -5, 100, 6)), 0);  // clipped to the pictures
    EXPECT_EQ(DistinctColours(a), 1u);
    EXPECT_EQ(DistinctColours(b), 2u);
}

}  // namespace
