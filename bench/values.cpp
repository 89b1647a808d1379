// Shared values: copying a Variant of every kind must not allocate (a long
// text is shared, not copied), and Dictionary insertion, lookup and removal
// stay constant-time. Each benchmark reports "allocs/iter". The record
// benchmarks work on small dictionaries shaped like the session records of
// the preferences file (a few texts; the groups table, one entry) and also
// report the heap each one holds once made ("heap_bytes/dict": glibc's
// chunks with their headers).

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/core/Dictionary.h"

namespace {

std::atomic<long long> gAllocations{0};
// Bytes of the heap held by the program's allocations: each chunk with its header.
std::atomic<long long> gHeapBytes{0};

long long ChunkBytes(void* p) { return static_cast<long long>(::malloc_usable_size(p) + sizeof(std::size_t)); }

}  // namespace

void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        gHeapBytes.fetch_add(ChunkBytes(p), std::memory_order_relaxed);
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    if (p != nullptr) gHeapBytes.fetch_sub(ChunkBytes(p), std::memory_order_relaxed);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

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

// The keys of a session record, in the order the application writes them.
const std::vector<fw::Variant>& RecordKeys() {
    static const std::vector<fw::Variant> keys = {
        "SessionLabel", "Protocol", "Address",  "Login",         "Port",          "AutoPassword", "ToFront",
        "XPosition",    "YPosition", "Forwarding", "CustomCommand", "TerminalSettingsSet", "Groups"};
    return keys;
}

// A record of `fields` entries (1 .. 13), completed as the preferences
// reader completes each dictionary it reads.
fw::DictionaryRef Record(std::int64_t fields) {
    auto record = std::make_shared<fw::Dictionary>();
    for (std::int64_t i = 0; i < fields; ++i) record->Set(RecordKeys()[static_cast<std::size_t>(i)], "host-1.example.net");
    record->ShrinkToFit();
    return record;
}

// Argument: the entries of the record; 1 is a session's groups table, 5 a
// small session record, 13 a full one.
void BM_DictionaryRecordBuild(benchmark::State& state) {
    const long long allocations = gAllocations.load();
    long long held = 0;
    for (auto _ : state) {
        const long long before = gHeapBytes.load();
        fw::DictionaryRef record = Record(state.range(0));
        held += gHeapBytes.load() - before;
        benchmark::DoNotOptimize(record);
    }
    ReportAllocations(state, allocations);
    state.counters["heap_bytes/dict"] =
        benchmark::Counter(static_cast<double>(held), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DictionaryRecordBuild)->Arg(1)->Arg(5)->Arg(13);

// Every key of the record in turn, and one it does not hold.
void BM_DictionaryRecordLookup(benchmark::State& state) {
    const fw::DictionaryRef record = Record(state.range(0));
    std::vector<fw::Variant> keys(RecordKeys().begin(), RecordKeys().begin() + state.range(0));
    keys.emplace_back("Missing");
    std::size_t i = 0;
    const long long before = gAllocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(record->Find(keys[i]));
        i = i + 1 == keys.size() ? 0 : i + 1;
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_DictionaryRecordLookup)->Arg(1)->Arg(5)->Arg(13);

// A copy of the record changed in one field: the copy shares the entries,
// the change copies them.
void BM_DictionaryRecordCopyThenSet(benchmark::State& state) {
    const fw::DictionaryRef record = Record(state.range(0));
    const long long before = gAllocations.load();
    for (auto _ : state) {
        fw::DictionaryRef copy = record->Clone();
        copy->Set(RecordKeys()[0], "Edited");
        benchmark::DoNotOptimize(copy);
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_DictionaryRecordCopyThenSet)->Arg(1)->Arg(5)->Arg(13);

// A lazy deep copy of a record holding its groups table (as the session table
// is made from the stored one), then the groups table read through it.
void BM_DictionaryRecordLazyCopyThenRead(benchmark::State& state) {
    const fw::DictionaryRef record = Record(state.range(0) - 1);
    record->Set("Groups", fw::Variant(Record(1)));
    const fw::Variant groups("Groups");
    const long long before = gAllocations.load();
    for (auto _ : state) {
        fw::DictionaryRef copy = record->LazyDeepCopy();
        benchmark::DoNotOptimize(copy->Find(groups));
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_DictionaryRecordLazyCopyThenRead)->Arg(5)->Arg(13);

}  // namespace

BENCHMARK_MAIN();
