// Shared values: copying a Variant of every kind must not allocate (a long
// text is shared, not copied), and Dictionary insertion, lookup and removal
// stay constant-time. Each benchmark reports "allocs/iter".

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/core/Dictionary.h"

namespace {

std::atomic<long long> gAllocations{0};

}  // namespace

void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Reports the allocations since `before`; returns their number.
long long ReportAllocations(benchmark::State& state, long long before) {
    const long long allocations = gAllocations.load() - before;
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    return allocations;
}

void CopyVariant(benchmark::State& state, const fw::Variant& value) {
    const long long before = gAllocations.load();
    for (auto _ : state) {
        fw::Variant copy = value;
        benchmark::DoNotOptimize(copy);
    }
    if (ReportAllocations(state, before) != 0) state.SkipWithError("copying a Variant allocated");
}

void BM_VariantCopyInt(benchmark::State& state) { CopyVariant(state, fw::Variant(42)); }
void BM_VariantCopyDouble(benchmark::State& state) { CopyVariant(state, fw::Variant(0.5)); }
void BM_VariantCopyDate(benchmark::State& state) { CopyVariant(state, fw::Variant(fw::Date(2024, 1, 1))); }
void BM_VariantCopyShortText(benchmark::State& state) { CopyVariant(state, fw::Variant("Untitled session")); }
void BM_VariantCopyLongText(benchmark::State& state) { CopyVariant(state, fw::Variant(std::string(200, 'x'))); }
void BM_VariantCopyObject(benchmark::State& state) {
    CopyVariant(state, fw::Variant(std::make_shared<fw::Dictionary>()));
}
BENCHMARK(BM_VariantCopyInt);
BENCHMARK(BM_VariantCopyDouble);
BENCHMARK(BM_VariantCopyDate);
BENCHMARK(BM_VariantCopyShortText);
BENCHMARK(BM_VariantCopyLongText);
BENCHMARK(BM_VariantCopyObject);

// Row-ID keyed sparse map: insert n keys.
void BM_DictionaryInsertInt(benchmark::State& state) {
    const auto n = state.range(0);
    for (auto _ : state) {
        fw::Dictionary d;
        for (std::int64_t i = 0; i < n; ++i) d.Set(i * 7919, i);
        benchmark::DoNotOptimize(d.Count());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DictionaryInsertInt)->Arg(1000)->Arg(100000);

void BM_DictionaryLookupInt(benchmark::State& state) {
    const auto n = state.range(0);
    fw::Dictionary d;
    for (std::int64_t i = 0; i < n; ++i) d.Set(i * 7919, i);
    std::int64_t i = 0;
    const long long before = gAllocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(d.Find(fw::Variant((i % n) * 7919)));
        ++i;
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_DictionaryLookupInt)->Arg(1000)->Arg(1000000);

void BM_DictionaryLookupText(benchmark::State& state) {
    const auto n = state.range(0);
    fw::Dictionary d;
    std::vector<fw::Variant> keys;
    for (std::int64_t i = 0; i < n; ++i) {
        keys.emplace_back("Session" + std::to_string(i));
        d.Set(keys.back(), i);
    }
    std::size_t i = 0;
    const long long before = gAllocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(d.Find(keys[i % keys.size()]));
        ++i;
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_DictionaryLookupText)->Arg(1000)->Arg(100000);

// Removing every other key and reading the rest by position once.
void BM_DictionaryRemoveThenWalk(benchmark::State& state) {
    const auto n = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        fw::Dictionary d;
        for (std::int64_t i = 0; i < n; ++i) d.Set(i, i);
        state.ResumeTiming();
        for (std::int64_t i = 0; i < n; i += 2) d.Remove(i);
        std::int64_t sum = 0;
        for (std::int64_t i = 0; i < d.Count(); ++i) sum += d.ValueAt(i).AsInt64();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DictionaryRemoveThenWalk)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
