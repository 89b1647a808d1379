#pragma once
// Two small framework objects: a pair of values and a weak reference.

#include <memory>
#include <string>
#include <utility>

#include "platform/core/Variant.h"

namespace fw {

// Two values, Left and Right (a cell reference is a Pair of row and column).
class Pair : public Object {
public:
    Pair() = default;
    Pair(Variant left, Variant right) : Left(std::move(left)), Right(std::move(right)) {}

    std::string ClassName() const override { return "Pair"; }

    Variant Left;
    Variant Right;
};

// A reference that does not keep its object alive: Value() gives the object
// while something else holds it, and null afterwards.
class WeakRef : public Object {
public:
    WeakRef() = default;
    explicit WeakRef(const ObjectRef& object) : target_(object) {}

    std::string ClassName() const override { return "WeakRef"; }

    ObjectRef Value() const { return target_.lock(); }
    template <class T>
    std::shared_ptr<T> ValueAs() const {
        return std::dynamic_pointer_cast<T>(target_.lock());
    }
    bool Expired() const { return target_.expired(); }

private:
    std::weak_ptr<Object> target_;
};

using WeakRefRef = std::shared_ptr<WeakRef>;

}  // namespace fw
