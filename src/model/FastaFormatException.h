#pragma once
// An error in the layout of a FASTA text, carrying its message.

#include "base/Error.h"

#include <QString>
#include <stdexcept>

namespace pelnora
{

class FastaFormatException : public Error
{
  public:
    FastaFormatException() : Error(std::string()) {}
    explicit FastaFormatException(const QString &message) : Error(message) {}
    QString getMessage() const { return QString::fromStdString(what()); }
};

} // namespace pelnora
