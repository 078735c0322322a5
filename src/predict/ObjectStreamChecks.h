#pragma once
// Checks of type codes and signatures that the object-stream node tree, reader
// and writer share (ObjectStream.cpp, ObjectReader.cpp, ObjectWriter.cpp).

#include <string>

namespace pelnora::objstream::detail {

// Throws ObjectStreamError with the message.
[[noreturn]] void fail(const std::string &msg);
// 'B', 'C', 'D', 'F', 'I', 'J', 'S' or 'Z'.
bool isPrimitiveCode(char c);
// Bytes of a primitive of that type code.
int primitiveSize(char c);
// A type signature "[..." or "L...;" is well formed.
bool validSignature(const std::string &s, bool allowPrimitive);

} // namespace pelnora::objstream::detail
