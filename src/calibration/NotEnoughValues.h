#pragma once
// Thrown by the calibration fits and bands when there are fewer landmark
// values than a model needs. Carries no message of its own.

#include "base/Error.h"

namespace pelnora {

class NotEnoughValues : public Error {
  public:
    NotEnoughValues() : Error("NotEnoughValues") {}
};

} // namespace pelnora
