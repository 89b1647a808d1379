/*
 * Compares and copies the nested values that Dictionaries and property list arrays hold.
 * CompareVariants picks the rule for a pair of values and calls CompareVariantArrays or
 * CompareDictionaries for containers, which call it again for their elements, so the comparison
 * goes down to any depth. Clone goes down through nested Dictionaries in the same way, while
 * CloneTo works on the top level alone.
 */
#include "undo/ValueCompare.h"

#include "platform/core/Errors.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Text.h"
#include "platform/draw/Picture.h"

namespace MorvaneInternals {

bool IsArray(const fw::Variant& v) { return v.AsObject<fw::PropertyListArray>() != nullptr; }

std::vector<fw::Variant> XMLArrayVariantToVariantArray(const fw::Variant& v) {
    std::vector<fw::Variant> out;
    auto array = v.AsObject<fw::PropertyListArray>();
    if (array == nullptr) return out;
    out.reserve(array->Values.size());
    for (const auto& element : array->Values) {
        if (auto d = element.AsObject<fw::Dictionary>()) {
            // Dictionaries are cloned so that setting a key in a returned element leaves the
            // source array's Dictionary unchanged.
            out.emplace_back(Clone(d));
        } else {
            out.push_back(element);
        }
    }
    return out;
}

bool CompareVariants(const fw::Variant& a, const fw::Variant& b) {
    // Values of different types are never equal, so the number 1 does not match the string "1".
    if (a.Type() != b.Type()) return false;
    if (IsArray(a)) {
        if (!IsArray(b)) return false;
        // The elements are only read here, so they are compared in place.
        const auto& x = a.AsObject<fw::PropertyListArray>()->Values;
        const auto& y = b.AsObject<fw::PropertyListArray>()->Values;
        return CompareVariantArrays(x, y);
    }
    if (a.IsObject()) {
        auto pa = a.AsObject<fw::Picture>();
        auto pb = b.AsObject<fw::Picture>();
        // Pictures are equal only when they are the same object; their contents are not looked at.
        if (pa != nullptr && pb != nullptr) return pa == pb;
        auto da = a.AsObject<fw::Dictionary>();
        auto db = b.AsObject<fw::Dictionary>();
        if (da != nullptr && db != nullptr) return CompareDictionaries(da, db);
        return true;
    }
    if (a.IsNil()) return true;
    // Upper and lower case count as the same, also for the string keys that CompareDictionaries
    // passes in.
    if (a.IsString()) return fw::EqualsCI(a.TextView(), b.TextView());
    return fw::EqualsCI(a.ToString(), b.ToString());
}

bool CompareVariantArrays(const std::vector<fw::Variant>& a, const std::vector<fw::Variant>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!CompareVariants(a[i], b[i])) return false;
    }
    return true;
}

bool CompareDictionaries(const fw::DictionaryRef& a, const fw::DictionaryRef& b) {
    if (a == nullptr || b == nullptr) throw fw::NilObjectException("CompareDictionaries: a Dictionary is nil");
    if (a->Count() != b->Count()) return false;
    auto ia = a->begin();
    auto ib = b->begin();
    // Entries are paired by their place in the iteration, not looked up by key, so both must yield
    // their keys in the same order to be equal.
    for (; ia != a->end() && ib != b->end(); ++ia, ++ib) {
        if (!CompareVariants(ia->key, ib->key)) return false;
        if (!CompareVariants(ia->value, ib->value)) return false;
    }
    return true;
}

fw::DictionaryRef Clone(const fw::DictionaryRef& d) {
    auto out = std::make_shared<fw::Dictionary>();
    // Null gives a new empty Dictionary, so the result can be used without a null test.
    if (d == nullptr) return out;
    for (const auto& entry : *d) {
        if (auto nested = entry.value.AsObject<fw::Dictionary>()) {
            // Nested Dictionaries are cloned in turn; one reached through an array value is not,
            // since the array is put in as it is.
            out->Set(entry.key, Clone(nested));
        } else {
            out->Set(entry.key, entry.value);
        }
    }
    return out;
}

void CloneTo(const fw::DictionaryRef& source, const fw::DictionaryRef& target) {
    if (target == nullptr) return;
    if (source == nullptr) throw fw::NilObjectException("CloneTo: the source Dictionary is nil");
    // Setting entries in the Dictionary being walked could upset the iteration, and copying it
    // onto itself would change nothing.
    if (source == target) return;
    // Keys found only in the target stay there, as it is not emptied first. Nested Dictionaries
    // are not cloned here, unlike in Clone.
    for (const auto& entry : *source) target->Set(entry.key, entry.value);
}

}  // namespace MorvaneInternals
