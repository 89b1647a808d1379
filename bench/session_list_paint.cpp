// Drawing a row of the session list whose session has a long label (and an
// address as long, so its command line is longer still): the label's cell
// painted into a 300 x 20 picture, for labels of 20 bytes, 10 KB and 10 MB.
// The row costs what the cell shows: the label and the command line are
// read only as far as they can show, and the command line is made once per
// change of the record, not at every paint.
//
// Goal: the 10 MB row within 1.1 x of the 10 KB row (both labels are wider
// than the cell; the 20-byte row draws a short label and its command line).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "SessionListSetup.h"
#include "platform/core/Dictionary.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Picture.h"
#include "platform/widgets/Window.h"
#include "sessions/Globals.h"
#include "windows/SessionListBox.h"

namespace {

// A list of one session under "All Sessions" labelled with `bytes` bytes.
struct OneSessionList {
    explicit OneSessionList(std::size_t bytes) {
        std::string label;
        while (label.size() < bytes) label += "Production database ";
        label.resize(bytes);
        Globals::sessions = std::make_shared<fw::Dictionary>();
        Globals::groups = std::make_shared<fw::Dictionary>();
        Globals::AllSessionsExpanded = true;
        auto record = std::make_shared<fw::Dictionary>();
        record->Set(std::string(Globals::Keys::SessionLabel), label);
        record->Set(std::string(Globals::Keys::Protocol), "SSH");
        record->Set(std::string(Globals::Keys::Address), label + ".example.org");
        Globals::sessions->Set("1000", record);
        window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 330, 400);
        list = PlaceSessionList(window);
        list->Load();
    }
    ~OneSessionList() {
        list.reset();
        window->Close();
    }
    std::shared_ptr<fw::Window> window;
    std::shared_ptr<SessionList> list;
};

void BM_SessionListRowWithLongLabel(benchmark::State& state) {
    OneSessionList setup(static_cast<std::size_t>(state.range(0)));
    auto picture = fw::Picture::Create(300, 20, 1.0);
    // The row as the list paints it again (scrolling, hovering, selecting):
    // its first paint, which makes the command line, is not timed.
    setup.list->HandleCellTextPaint(*picture->Graphics(), 1, 0, 20, 14);
    for (auto _ : state) {
        auto g = picture->Graphics();
        benchmark::DoNotOptimize(setup.list->HandleCellTextPaint(*g, 1, 0, 20, 14));
    }
    state.counters["label_bytes"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_SessionListRowWithLongLabel)->Arg(20)->Arg(10'000)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv,
                           {{"cell", "300 x 20 picture, one session row of the list drawn by its text paint"},
                            {"clock", "CPU time of the row's text paint"}});
}
