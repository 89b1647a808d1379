#pragma once
// Deep comparison and copying of the undo component's states and records:
// Dictionaries whose values may be Dictionaries or arrays
// (fw::PropertyListArray) of values.
//
// CompareVariants: values of different kinds differ; arrays compare element
// by element; pictures by identity; Dictionaries entry by entry, keys paired
// by position; other objects count as equal; everything else by text, letter
// case ignored (so "abc" equals "ABC", the integer 1 differs from the text
// "1", and nil differs from the empty text).
//
// Clone copies nested Dictionaries and shares every other value; CloneTo
// copies every entry of a source into an existing target, shallowly.
//
// Main thread only.

#include <vector>

#include "platform/core/Dictionary.h"
#include "platform/core/Variant.h"

namespace MorvaneInternals {

bool CompareVariants(const fw::Variant& a, const fw::Variant& b);
bool CompareVariantArrays(const std::vector<fw::Variant>& a, const std::vector<fw::Variant>& b);
// NilObjectException when either is null.
bool CompareDictionaries(const fw::DictionaryRef& a, const fw::DictionaryRef& b);

// A new Dictionary; nested Dictionaries are copied too. Null gives an empty one.
fw::DictionaryRef Clone(const fw::DictionaryRef& d);
// Stores every entry of `source` in `target` (nothing when target is null;
// NilObjectException when source is null).
void CloneTo(const fw::DictionaryRef& source, const fw::DictionaryRef& target);

// Whether the value holds an array (a fw::PropertyListArray).
bool IsArray(const fw::Variant& v);
// The elements of an array value, Dictionaries among them cloned; empty for
// a value that is not an array.
std::vector<fw::Variant> XMLArrayVariantToVariantArray(const fw::Variant& v);

}  // namespace MorvaneInternals
