#pragma once
// Thrown by the correlation when one of its two series has zero variance;
// the message names that series, "x" or "y".

#include <QByteArray>
#include <QString>
#include <exception>

namespace pelnora {

class ZeroVarianceException : public std::exception {
  public:
    explicit ZeroVarianceException(const QString &message)
        : message(message), utf8(message.toUtf8()) {}

    QString getMessage() const { return message; }
    const char *what() const noexcept override { return utf8.constData(); }

  private:
    QString message;
    QByteArray utf8;
};

} // namespace pelnora
