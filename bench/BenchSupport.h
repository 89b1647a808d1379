#pragma once
// What several benchmark programs share: the main of a program that needs a
// headless QApplication, and the sample session list the grid benchmarks
// fill into our grid and into the Qt peer alike.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardItemModel>
#include <QStringList>

#include <cstdlib>
#include <string>
#include <vector>

// Runs every benchmark of the program inside a QApplication on the offscreen
// platform (unless another platform was asked for).
inline int RunQtBenchmarks(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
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

}  // namespace sample_sessions
