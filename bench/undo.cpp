// The undo component's polling tick over a window of 200 controls (text
// fields, a 100 KB plain text area, a styled text area, pop-up menus, check
// boxes), with nothing changed and with one field changed, and the memory
// that 10,000 typing records take on the undo stack.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QTextCursor>
#include <QTextDocument>

#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/widgets/Controls.h"
#include "platform/widgets/Window.h"
#include "undo/MorvaneInternals.h"

namespace {

namespace MI = MorvaneInternals;

// Keeps the window and its 70 text fields, so indices such as 10 and 35 are valid; the other
// controls are added without a handle here.
struct Setup {
    std::shared_ptr<fw::Window> window;
    std::vector<std::shared_ptr<fw::TextField>> fields;
};

// Builds the window on the first call and returns the same one afterwards, so a QApplication must
// already exist. Since the benchmarks share it, field texts and undo stacks carry over from one to
// the next.
Setup& Window200() {
    static Setup setup = [] {
        Setup s;
        s.window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 1200, 900);
        // Whole lines are appended until the size reaches 102,400 bytes, so the text may overshoot
        // by less than one line.
        std::string big;
        while (big.size() < 100 * 1024) big += "The quick brown fox jumps over the lazy dog, line after line.\r";
        auto plain = fw::Add<fw::TextArea>(s.window, "Plain", {0, 0, 400, 300}, big);
        plain->setStyled(false);
        auto styled = fw::Add<fw::TextArea>(s.window, "Styled", {400, 0, 400, 300});
        QTextCursor cursor(styled->Document());
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        for (int i = 0; i < 40; ++i) {
            cursor.insertText("Some plain words, then ", QTextCharFormat());
            cursor.insertText("bold ones", bold);
            cursor.insertText(".\n", QTextCharFormat());
        }
        // Seven columns by ten rows: field 35 lands in column 0, row 5, at x 10, y 440. With the 2
        // text areas, 64 menus and 64 check boxes this makes 200 controls.
        for (int i = 0; i < 70; ++i) {
            s.fields.push_back(fw::Add<fw::TextField>(s.window, "F" + std::to_string(i),
                                                      {10 + (i % 7) * 160, 320 + (i / 7) * 24, 150, 22},
                                                      "field text " + std::to_string(i)));
        }
        for (int i = 0; i < 64; ++i) {
            auto p = fw::Add<fw::PopupMenu>(s.window, "P" + std::to_string(i), {10 + (i % 8) * 140, 580 + (i / 8) * 24, 130, 22});
            p->AddRows({"one", "two", "three"});
            p->setListIndex(i % 3);
        }
        for (int i = 0; i < 64; ++i) {
            auto c = fw::Add<fw::CheckBox>(s.window, "C" + std::to_string(i),
                                           {10 + (i % 8) * 140, 780 + (i / 8) * 14, 130, 14}, "check");
            c->setState(i % 2);
        }
        s.window->Open();
        MI::_initUndo(1000);
        MI::_PauseUndoChecking();
        return s;
    }();
    return setup;
}

void BM_TickNothingChanged(benchmark::State& state) {
    Setup& s = Window200();
    // This untimed tick takes in whatever setup or an earlier benchmark changed, so the loop
    // starts from a settled state.
    MI::CheckForUndos(nullptr);
    for (auto _ : state) MI::CheckForUndos(nullptr);
    state.counters["controls"] = static_cast<double>(s.window->ControlCount());
}
BENCHMARK(BM_TickNothingChanged)->Unit(benchmark::kMicrosecond);

void BM_TickOneFieldChanged(benchmark::State& state) {
    Setup& s = Window200();
    MI::CheckForUndos(nullptr);
    std::int64_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The counter gives every iteration of a run a different text, so each timed tick has a
        // change to find.
        s.fields[35]->setText("field text edited " + std::to_string(n++));
        // Keeps the stack from growing with the iteration count; clearing happens while timing is
        // paused.
        if (MI::S().UndoDicts.size() > 1000) MI::S().UndoDicts.clear();
        state.ResumeTiming();
        MI::CheckForUndos(nullptr);
    }
    MI::S().UndoDicts.clear();
}
BENCHMARK(BM_TickOneFieldChanged)->Unit(benchmark::kMicrosecond);

// 10,000 typing records of one field (one character typed each).
void BM_UndoStackMemory(benchmark::State& state) {
    Setup& s = Window200();
    for (auto _ : state) {
        state.PauseTiming();
        MI::S().UndoDicts.clear();
        MI::S().RedoDicts.clear();
        std::string text = "typing: ";
        s.fields[10]->setText(text);
        // Takes in the starting text, and the record it may leave is cleared next, so the count
        // starts from an empty stack.
        MI::CheckForUndos(nullptr);
        MI::S().UndoDicts.clear();
        malloc_trim(0);
        const std::size_t before = mallinfo2().uordblks;
        state.ResumeTiming();
        // The text grows by one character per tick, from 8 to 10,008, cycling through a to z.
        for (int i = 0; i < 10000; ++i) {
            text += static_cast<char>('a' + i % 26);
            s.fields[10]->setText(text);
            MI::CheckForUndos(nullptr);
        }
        state.PauseTiming();
        // Must be read before the stack is cleared below, or the records would no longer be
        // counted.
        const std::size_t after = mallinfo2().uordblks;
        state.counters["records"] = static_cast<double>(MI::S().UndoDicts.size());
        state.counters["stack_KiB"] = static_cast<double>(after - before) / 1024.0;
        // Divides by the 10,000 ticks, not by the stack's size, so read it beside "records".
        state.counters["bytes_per_record"] = static_cast<double>(after - before) / 10000.0;
        MI::S().UndoDicts.clear();
        state.ResumeTiming();
    }
}
// One iteration already covers 10,000 ticks.
BENCHMARK(BM_UndoStackMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin when QApplication is constructed, so this has to come first; a
    // non-empty value from the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closes the window while the QApplication is still alive. If a filter selected no benchmark,
    // this call builds the window first.
    Window200().window->Close();
    MI::ResetModule();
    return 0;
}
