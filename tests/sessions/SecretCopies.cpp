#include "sessions/SecretCopies.h"

#include "sessions/HeapBudget.h"

#include <malloc.h>
#include <string.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <set>

namespace {

// An allocator that never calls operator new, for the watch's own table.
template <class T>
struct MallocAllocator {
    using value_type = T;
    MallocAllocator() = default;
    template <class U>
    MallocAllocator(const MallocAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (void* block = std::malloc(n * sizeof(T))) return static_cast<T*>(block);
        throw std::bad_alloc();
    }
    void deallocate(T* block, std::size_t) noexcept { std::free(block); }
    template <class U>
    bool operator==(const MallocAllocator<U>&) const noexcept { return true; }
};

using BlockSet = std::set<void*, std::less<void*>, MallocAllocator<void*>>;

std::mutex gMutex;
std::atomic<const std::string*> gWatched{nullptr};
BlockSet* gLive = nullptr;  // under gMutex
std::atomic<int> gFreedHolding{0};

bool Holds(const void* block, std::size_t size, const std::string& text) noexcept {
    return block != nullptr && size >= text.size() && ::memmem(block, size, text.data(), text.size()) != nullptr;
}

void Track(void* block) noexcept {
    if (block == nullptr || gWatched.load(std::memory_order_acquire) == nullptr) return;
    const std::lock_guard<std::mutex> lock(gMutex);
    if (gLive != nullptr) {
        try {
            gLive->insert(block);
        } catch (...) {
        }
    }
}

void GiveBack(void* block, std::size_t size) noexcept {
    if (block == nullptr) return;
    if (const std::string* text = gWatched.load(std::memory_order_acquire)) {
        {
            const std::lock_guard<std::mutex> lock(gMutex);
            if (gLive != nullptr) gLive->erase(block);
        }
        if (Holds(block, size, *text)) gFreedHolding.fetch_add(1);
    }
    std::free(block);
}

// The live bytes counted while a HeapBudget lives, its budget and the peak.
std::atomic<bool> gBudgeted{false};
std::atomic<std::int64_t> gCounted{0};
std::atomic<std::int64_t> gBudget{0};
std::atomic<std::int64_t> gPeak{0};

// Counts `block` in; false (the block freed) when it would go past the budget.
bool Budget(void* block) noexcept {
    if (block == nullptr || !gBudgeted.load(std::memory_order_relaxed)) return true;
    const auto size = static_cast<std::int64_t>(::malloc_usable_size(block));
    const std::int64_t now = gCounted.fetch_add(size) + size;
    if (now > gBudget.load(std::memory_order_relaxed)) {
        gCounted.fetch_sub(size);
        std::free(block);
        return false;
    }
    std::int64_t peak = gPeak.load(std::memory_order_relaxed);
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
    }
    return true;
}

void Unbudget(void* block) noexcept {
    if (block != nullptr && gBudgeted.load(std::memory_order_relaxed)) {
        gCounted.fetch_sub(static_cast<std::int64_t>(::malloc_usable_size(block)));
    }
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* block = std::malloc(size == 0 ? 1 : size); block != nullptr && Budget(block)) {
        Track(block);
        return block;
    }
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!Budget(block)) return nullptr;
    Track(block);
    return block;
}

void operator delete(void* block) noexcept {
    Unbudget(block);
    GiveBack(block, block != nullptr ? ::malloc_usable_size(block) : 0);
}

void operator delete(void* block, std::size_t size) noexcept {
    Unbudget(block);
    GiveBack(block, size);
}

void operator delete(void* block, const std::nothrow_t&) noexcept { operator delete(block); }

namespace sessions_testing {

HeapBudget::HeapBudget(std::int64_t bytes) {
    gCounted = 0;
    gPeak = 0;
    gBudget = bytes;
    gBudgeted = true;
}

HeapBudget::~HeapBudget() { gBudgeted = false; }

std::int64_t HeapBudget::Peak() const { return gPeak.load(); }

SecretCopies::SecretCopies(std::string text) : text_(std::move(text)) {
    {
        const std::lock_guard<std::mutex> lock(gMutex);
        gLive = new (std::malloc(sizeof(BlockSet))) BlockSet();
    }
    gFreedHolding = 0;
    gWatched.store(&text_, std::memory_order_release);
}

SecretCopies::~SecretCopies() {
    gWatched.store(nullptr, std::memory_order_release);
    const std::lock_guard<std::mutex> lock(gMutex);
    gLive->~BlockSet();
    std::free(gLive);
    gLive = nullptr;
}

int SecretCopies::Live() const {
    const std::lock_guard<std::mutex> lock(gMutex);
    int holding = 0;
    for (void* block : *gLive) holding += Holds(block, ::malloc_usable_size(block), text_) ? 1 : 0;
    return holding;
}

int SecretCopies::Freed() const { return gFreedHolding.load(); }

}  // namespace sessions_testing
