// Double-precision rectangles: the predicates, setters and cached conversions
// the canvas runs for every queued repaint area must not allocate. Every
// benchmark reports "allocs/iter"; the hot-path ones fail when it is not 0.
// split and the region operators allocate their pieces and are measured for
// reference.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "support/ZarvoGeometry.h"

#include "AllocationCounting.h"

namespace {

using ZarvoGeometry::DoubleRect;

// Runs `body` per iteration and reports its allocations; `hot` marks a path
// that must allocate nothing.
template <typename Body>
void Measure(benchmark::State& state, bool hot, Body body) {
    const long long before = gAllocations.load(std::memory_order_relaxed);
    for (auto _ : state) body();
    const long long allocations = gAllocations.load(std::memory_order_relaxed) - before;
    state.counters["allocs/iter"] = benchmark::Counter(static_cast<double>(allocations),
                                                       benchmark::Counter::kAvgIterations);
    if (hot && allocations != 0) state.SkipWithError("allocated on the hot path");
}

// The repaint queue's tests against the visible area: overlaps, contains,
// intersects, on shared rectangles.
void BM_Predicates(benchmark::State& state) {
    auto visible = std::make_shared<DoubleRect>(0, 0, 800, 600);
    auto inside = std::make_shared<DoubleRect>(10, 10, 100, 100);
    auto crossing = std::make_shared<DoubleRect>(700, 500, 200, 200);
    Measure(state, true, [&] {
        benchmark::DoNotOptimize(visible->Overlaps(*inside));
        benchmark::DoNotOptimize(visible->Contains(*inside));
        benchmark::DoNotOptimize(visible->Intersects(*crossing));
        benchmark::DoNotOptimize(visible->Contains(ZarvoGeometry::DoublePoint(5, 5)));
        benchmark::DoNotOptimize(visible->Operator_Compare(*crossing));
    });
}
BENCHMARK(BM_Predicates);

// The integer-rectangle forms refill the conversion cache after each edit.
void BM_IntegerPredicatesAfterEdit(benchmark::State& state) {
    DoubleRect area(0.5, 0.5, 799.5, 599.5);
    const fw::Rect cell(100, 100, 20, 20);
    double left = 0.5;
    Measure(state, true, [&] {
        area.setLeft(left);
        left = left > 10 ? 0.5 : left + 0.25;
        benchmark::DoNotOptimize(area.Intersects(cell));
        benchmark::DoNotOptimize(area.Contains(cell));
        benchmark::DoNotOptimize(area.Overlaps(cell));
    });
}
BENCHMARK(BM_IntegerPredicatesAfterEdit);

void BM_Setters(benchmark::State& state) {
    auto r = std::make_shared<DoubleRect>(0, 0, 10, 10, 0.5);
    r->Operator_Convert();
    r->RotatedRect();
    double v = 1;
    Measure(state, true, [&] {
        r->setLeft(v);
        r->setTop(v);
        r->setWidth(v + 10);
        r->setHeight(v + 10);
        r->setRight(v + 20);
        r->setBottom(v + 20);
        r->setCenter(ZarvoGeometry::DoublePoint(v, v));
        r->setRotation(v);
        r->Scale(1.0);
        v = v > 100 ? 1 : v + 1;
        benchmark::DoNotOptimize(r->dataStruct);
    });
}
BENCHMARK(BM_Setters);

// A filled cache costs neither arithmetic nor an allocation.
void BM_CachedConversions(benchmark::State& state) {
    auto r = std::make_shared<DoubleRect>(0.5, 0.5, 10.25, 10.25, 0.5);
    r->Operator_Convert();
    r->RotatedRect();
    Measure(state, true, [&] {
        benchmark::DoNotOptimize(r->Operator_Convert());
        benchmark::DoNotOptimize(static_cast<fw::Rect>(*r));
        benchmark::DoNotOptimize(r->RotatedRect());
        benchmark::DoNotOptimize(&r->RotatedBounds());
    });
}
BENCHMARK(BM_CachedConversions);

// The value conversion after an edit: computed inline, never allocated.
void BM_ValueConversionAfterEdit(benchmark::State& state) {
    DoubleRect r(0.5, 0.5, 10.25, 10.25);
    double v = 0.5;
    Measure(state, true, [&] {
        r.setTop(v);
        v = v > 10 ? 0.5 : v + 0.25;
        benchmark::DoNotOptimize(static_cast<fw::Rect>(r));
    });
}
BENCHMARK(BM_ValueConversionAfterEdit);

// For reference: the shared conversion after an edit allocates its object.
void BM_SharedConversionAfterEdit(benchmark::State& state) {
    DoubleRect r(0.5, 0.5, 10.25, 10.25);
    double v = 0.5;
    Measure(state, false, [&] {
        r.setTop(v);
        v = v > 10 ? 0.5 : v + 0.25;
        benchmark::DoNotOptimize(r.Operator_Convert());
    });
}
BENCHMARK(BM_SharedConversionAfterEdit);

void BM_Intersection(benchmark::State& state) {
    const DoubleRect visible(0, 0, 800, 600);
    const DoubleRect crossing(700, 500, 200, 200);
    Measure(state, false, [&] { benchmark::DoNotOptimize(visible.Intersection(crossing)); });
}
BENCHMARK(BM_Intersection);

void BM_Split(benchmark::State& state) {
    const DoubleRect a(0, 0, 10, 10);
    const DoubleRect b(5, 5, 10, 10);
    Measure(state, false, [&] { benchmark::DoNotOptimize(a.split(b)); });
}
BENCHMARK(BM_Split);

void BM_Operators(benchmark::State& state) {
    const DoubleRect a(0, 0, 10, 10);
    const DoubleRect b(5, 5, 10, 10);
    const int op = static_cast<int>(state.range(0));
    Measure(state, false, [&] {
        switch (op) {
            case 0: benchmark::DoNotOptimize(a + b); break;
            case 1: benchmark::DoNotOptimize(a - b); break;
            case 2: benchmark::DoNotOptimize(a / b); break;
            default: benchmark::DoNotOptimize(a % b); break;
        }
    });
    static const char* const kNames[] = {"+", "-", "/", "Mod"};
    state.SetLabel(kNames[op]);
}
BENCHMARK(BM_Operators)->DenseRange(0, 3);

}  // namespace

BENCHMARK_MAIN();
