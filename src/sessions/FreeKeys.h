#pragma once
// Keys for records added to a table one after another.

#include <cstdint>
#include <string>

#include "platform/core/Dictionary.h"

namespace Globals {

// The lowest session key.
inline constexpr std::int64_t kFirstSessionKey = 1000;

// Hands out the free keys of `table` for records added one after another:
// each Next() is the smallest integer, as decimal text, that is not a key of
// the table, from the last one handed out upward (from `first` at the
// start). While every key handed out is stored in the table before the next
// is asked for, each one is the smallest free key from `first` at that
// moment (SmallestFreeKey in Globals.h), and a run of n records looks at each
// integer once rather than scanning from `first` for every record (the
// session table's taken keys are skipped run by run, as its keys were
// followed when the first was handed out, so its free keys cost what is
// handed out however many keys lie between them). The table must outlive
// the object, gain no other keys below the last one handed out and lose
// none above it meanwhile.
class FreeKeys {
public:
    FreeKeys(const fw::Dictionary& table, std::int64_t first) : table_(table), candidate_(first) {}
    std::string Next();

private:
    const fw::Dictionary& table_;
    std::int64_t candidate_;  // the first to look at, then the last handed out
    bool started_ = false;
};

}  // namespace Globals
