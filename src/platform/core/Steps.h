#pragma once
// A count of the steps that the work on the application's tables takes: each
// record, entry, journal entry or key that the code following, storing or
// listing a table looks at counts one. It grows with the work the way a
// processor's time would, but counts the same on every machine, so a test can
// hold the work of an operation in proportion to what it is given (an import
// of ten times as many sessions takes about ten times the steps, not a
// hundred). Counting costs an increment. Main thread only (other threads do
// not count).

#include <cstdint>

namespace fw {

class Steps {
public:
    static void Count(std::uint64_t steps = 1) noexcept { total_ += steps; }
    // Every step counted since the process started.
    static std::uint64_t Total() noexcept { return total_; }

private:
    static inline std::uint64_t total_ = 0;
};

}  // namespace fw
