#pragma once
// The base of every framework object, apart from the Variant that can refer
// to one (Variant.h), so that controls and other objects can derive from it
// without reading the value types.

#include <memory>
#include <string>

namespace fw {

// The base of every framework object a Variant can refer to. Objects are held
// by std::shared_ptr; references compare by identity.
class Object {
public:
    virtual ~Object();
    // The class name the framework shows ("Dictionary", "Pair", ...).
    virtual std::string ClassName() const;

protected:
    Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
};

using ObjectRef = std::shared_ptr<Object>;

}  // namespace fw
