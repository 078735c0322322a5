#pragma once
// Checks and helpers that the object-stream reader and writer share
// (ObjectStream.cpp, ObjectReader.cpp, ObjectWriter.cpp).

#include "predict/ObjectStream.h"

#include <string>
#include <vector>

namespace pelnora::objstream::detail {

// Throws ObjectStreamError with the message.
[[noreturn]] void fail(const std::string &msg);
// 'B', 'C', 'D', 'F', 'I', 'J', 'S' or 'Z'.
bool isPrimitiveCode(char c);
// Bytes of a primitive of that type code.
int primitiveSize(char c);
// A type signature "[..." or "L...;" is well formed.
bool validSignature(const std::string &s, bool allowPrimitive);
// The class chain of an object, topmost superclass first.
std::vector<ClassDescPtr> chainOf(const ClassDescPtr &desc);
// Whether a value (a node or null) fits a declared reference type signature.
bool fitsSignature(const NodePtr &n, const std::string &sig);
// Throws unless the fields are primitives first, with known type codes,
// well-formed signatures and distinct names.
void checkFieldOrder(const ClassDesc &desc);

} // namespace pelnora::objstream::detail
