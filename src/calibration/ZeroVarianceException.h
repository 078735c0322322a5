#pragma once
// Thrown by the correlation when one of its two series has zero variance;
// the message names that series, "x" or "y".

#include "base/Error.h"

#include <QString>

namespace pelnora {

class ZeroVarianceException : public Error {
  public:
    explicit ZeroVarianceException(const QString &message) : Error(message), message(message) {}

    QString getMessage() const { return message; }

  private:
    QString message;
};

} // namespace pelnora
