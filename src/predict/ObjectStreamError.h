#pragma once
// The error of the object-stream reader and writer (predict/ObjectStream.h):
// a stream or a node tree that does not fit the format or its class descriptors.

#include "base/BinaryIO.h"

namespace pelnora {

class ObjectStreamError : public FormatError {
  public:
    using FormatError::FormatError;
};

} // namespace pelnora
