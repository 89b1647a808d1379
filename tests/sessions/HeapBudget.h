#pragma once
// A memory limit for a test, kept by the test program's own operator new
// (SecretCopies.cpp): while a HeapBudget lives, the bytes handed out less
// those given back since it began are counted, and a request that would take
// the count past the budget fails with std::bad_alloc, as it would under a
// limit of the process's memory. (The sanitized test builds reserve address
// space a process limit would refuse; this limit counts only the heap.) It
// also keeps the highest count reached. One budget at a time; for a child
// process (fork) or one thread's work.

#include <cstddef>
#include <cstdint>

namespace sessions_testing {

class HeapBudget {
public:
    explicit HeapBudget(std::int64_t bytes);
    ~HeapBudget();
    HeapBudget(const HeapBudget&) = delete;
    HeapBudget& operator=(const HeapBudget&) = delete;

    // The bytes handed out less those given back since it began, at most.
    std::int64_t Peak() const;
};

}  // namespace sessions_testing
