#pragma once

#include <QString>
#include <cstring>

namespace pelnora::test {

// The C library's text of an error number in the current message locale, as
// the program quotes it in its messages (the test programs pin LC_MESSAGES to
// C, so the text is the English one).
inline QString systemText(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

} // namespace pelnora::test
