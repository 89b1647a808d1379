#pragma once
// What several benchmark programs share: the main of a program that needs a
// headless QApplication, the conditions a comparison with a peer states in
// its output, and the sample session list the grid benchmarks fill into our
// grid and into the Qt peer alike.

#include <benchmark/benchmark.h>

#include <sys/utsname.h>

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QStandardItemModel>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QtGlobal>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using BenchConditions = std::initializer_list<std::pair<std::string, std::string>>;

// Puts the conditions of a comparison in the context lines printed before the
// results: the platform (kernel, machine, Qt, and the Qt platform plugin and
// application font when a QApplication runs), then `entries` in order.
inline void StateConditions(BenchConditions entries) {
    std::string platform = "unknown";
    if (utsname name{}; uname(&name) == 0) {
        platform = std::string(name.sysname) + " " + name.release + " " + name.machine;
    }
    platform += ", Qt " + std::string(qVersion());
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        platform += ", " + QApplication::platformName().toStdString() + " platform";
        const QFontInfo font(QApplication::font());
        benchmark::AddCustomContext("font", font.family().toStdString() + ", " + std::to_string(font.pixelSize()) +
                                                " px (the application font)");
    }
    benchmark::AddCustomContext("platform", platform);
    for (const auto& [key, value] : entries) benchmark::AddCustomContext(key, value);
}

// Runs every benchmark of the program inside a QApplication on the offscreen
// platform (unless another platform was asked for), stating `conditions`.
inline int RunQtBenchmarks(int argc, char** argv, BenchConditions conditions = {}) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    StateConditions(conditions);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

namespace sample_sessions {

constexpr int kColumns = 5;
inline const char* const kHeadings[kColumns] = {"Name", "Host", "User", "Group", "Last used"};

// The five texts of row i.
inline std::vector<std::string> RowTexts(int i) {
    const std::string n = std::to_string(i);
    return {"Session " + n, "host-" + std::to_string(i % 997) + ".example.net", "user" + std::to_string(i % 31),
            "Group " + std::to_string(i % 50), "2024-05-" + std::to_string(10 + i % 20)};
}

// The same rows as QStandardItems, with the headings.
inline void FillModel(QStandardItemModel& model, int rows) {
    model.setColumnCount(kColumns);
    QStringList headings;
    for (const char* heading : kHeadings) headings << heading;
    model.setHorizontalHeaderLabels(headings);
    for (int i = 0; i < rows; ++i) {
        QList<QStandardItem*> items;
        items.reserve(kColumns);
        for (const std::string& text : RowTexts(i)) items << new QStandardItem(QString::fromStdString(text));
        model.appendRow(items);
    }
}

// What a grid view shows on a page, which a peer is given: its row height,
// heading height, column widths and text font.
struct PageGeometry {
    int rowHeight = 0;
    int headingHeight = 0;
    std::vector<int> columnWidths;
    QFont font;
};

// The page geometry of an open view showing rows (`firstColumn` names its
// first display column, whose text font is taken). It reads the view's row
// tops and cell fonts through the tests' probe, so a benchmark that calls it
// includes grid/view/ViewProbe.h, grid/view/GridRows.h and
// grid/view/GridCellAttributes.h.
template <class View, class Column>
PageGeometry PageGeometryOf(View& view, Column firstColumn) {
    PageGeometry g;
    g.rowHeight = static_cast<int>(GridRowsOf(view).RowTop(1) - GridRowsOf(view).RowTop(0));
    g.headingHeight = static_cast<int>(view.Calculate_HeadingSpace(true));
    for (const auto width : view.ColumnWidths()) g.columnWidths.push_back(static_cast<int>(width));
    const std::string family = CellAttributesOf(view).CellFontAt(0, firstColumn);
    g.font = QApplication::font();
    if (!family.empty() && family != "System" && family != "SmallSystem")
        g.font.setFamily(QString::fromStdString(family));
    if (const auto size = CellAttributesOf(view).CellTextSizeAt(0, firstColumn); size > 0) g.font.setPointSizeF(static_cast<double>(size));
    return g;
}

// Rows of one height, as a Qt program sets it.
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    explicit FixedHeightDelegate(int height) : height_(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
    }

private:
    int height_;
};

}  // namespace sample_sessions
