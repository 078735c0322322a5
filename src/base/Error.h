#pragma once
// The base of the program's own exceptions, so that callers can catch the
// program's errors apart from those of the standard library and of Qt.
// what() is the message (UTF-8).

#include <QString>
#include <exception>
#include <stdexcept>
#include <string>

namespace pelnora {

class Error : public std::runtime_error {
  public:
    explicit Error(const std::string &message) : std::runtime_error(message) {}
    explicit Error(const char *message) : std::runtime_error(message) {}
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()) {}
    // "message: " followed by the cause's message.
    Error(const QString &message, const std::exception &cause)
        : std::runtime_error(message.toStdString() + ": " + cause.what())
    {
    }
};

} // namespace pelnora
