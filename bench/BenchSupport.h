#pragma once
// What several benchmark programs share: the main of a program that needs a
// headless QApplication, the conditions a comparison with a peer states in
// its output, and the sample session list the grid benchmarks fill into our
// grid and into the Qt peer alike.

#include <benchmark/benchmark.h>

#include <sys/utsname.h>

#include <QApplication>
#include <QFontInfo>
#include <QStandardItemModel>
#include <QStringList>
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

}  // namespace sample_sessions
