#pragma once
// An error in the layout of a FASTA text, carrying its message.

#include <QString>
#include <stdexcept>

namespace pelnora
{

class FastaFormatException : public std::runtime_error
{
  public:
    FastaFormatException() : std::runtime_error(std::string()) {}
    explicit FastaFormatException(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString getMessage() const { return QString::fromStdString(what()); }
};

} // namespace pelnora
