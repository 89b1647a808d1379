// What a failure costs: making, throwing and catching one of our exceptions
// (which takes its call stack), against std::runtime_error in the same run;
// and the cost of naming the stack's frames when a report shows them.

#include <benchmark/benchmark.h>

#include <stdexcept>

#include "platform/core/Errors.h"

namespace {

[[gnu::noinline]] void ThrowOurs(int depth) {
    if (depth > 0) return ThrowOurs(depth - 1);
    throw fw::InvalidArgumentException("no such window");
}

[[gnu::noinline]] void ThrowStd(int depth) {
    if (depth > 0) return ThrowStd(depth - 1);
    throw std::runtime_error("no such window");
}

void BM_RuntimeException_ThrowCatch(benchmark::State& state) {
    for (auto _ : state) {
        try {
            ThrowOurs(8);
        } catch (const fw::RuntimeException& e) {
            benchmark::DoNotOptimize(e.Message().size());
        }
    }
}
BENCHMARK(BM_RuntimeException_ThrowCatch);

void BM_StdRuntimeError_ThrowCatch(benchmark::State& state) {
    for (auto _ : state) {
        try {
            ThrowStd(8);
        } catch (const std::runtime_error& e) {
            benchmark::DoNotOptimize(e.what());
        }
    }
}
BENCHMARK(BM_StdRuntimeError_ThrowCatch);

void BM_RuntimeException_ThrowCatchShowStack(benchmark::State& state) {
    for (auto _ : state) {
        try {
            ThrowOurs(8);
        } catch (const fw::RuntimeException& e) {
            benchmark::DoNotOptimize(e.Stack().size());
        }
    }
}
BENCHMARK(BM_RuntimeException_ThrowCatchShowStack);

}  // namespace

BENCHMARK_MAIN();
