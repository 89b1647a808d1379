#pragma once
// The names of the framework's value types and object references, for
// headers that only pass them on (by reference, or as the result of a
// declared function); the types themselves are in Variant.h, Pair.h and
// Dictionary.h.

#include <memory>

#include "platform/core/Object.h"

namespace fw {

class Variant;
class Currency;
class Date;
class Pair;
using PairRef = std::shared_ptr<Pair>;
class Dictionary;
using DictionaryRef = std::shared_ptr<Dictionary>;

}  // namespace fw
