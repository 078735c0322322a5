#pragma once
// Thrown by the calibration fits and bands when there are fewer landmark
// values than a model needs. Carries no message of its own.

#include <exception>

namespace pelnora {

class NotEnoughValues : public std::exception {
  public:
    NotEnoughValues() = default;
    const char *what() const noexcept override { return "NotEnoughValues"; }
};

} // namespace pelnora
