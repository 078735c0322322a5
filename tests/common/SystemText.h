#pragma once

#include <QString>
#include <cstring>

namespace pelnora::test {

// The C library's text of an error number in the current locale, as the
// program quotes it in its messages (German under de_DE, for instance).
inline QString systemText(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

} // namespace pelnora::test
