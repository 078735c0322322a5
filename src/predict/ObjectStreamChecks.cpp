#include "predict/ObjectStreamChecks.h"

#include "predict/ObjectStreamError.h"

#include <cstddef>

namespace pelnora::objstream::detail {

[[noreturn]] void fail(const std::string &msg) { throw ObjectStreamError(msg); }

bool isPrimitiveCode(char c)
{
    switch (c) {
    case 'B': case 'C': case 'D': case 'F': case 'I': case 'J': case 'S': case 'Z':
        return true;
    default:
        return false;
    }
}

int primitiveSize(char c)
{
    switch (c) {
    case 'B': case 'Z': return 1;
    case 'C': case 'S': return 2;
    case 'I': case 'F': return 4;
    default: return 8; // 'J', 'D'
    }
}

bool validSignature(const std::string &s, bool allowPrimitive)
{
    std::size_t i = 0;
    while (i < s.size() && s[i] == '[')
        ++i;
    if (i > 255 || i == s.size())
        return false;
    const char c = s[i];
    if (isPrimitiveCode(c))
        return (allowPrimitive || i > 0) && i + 1 == s.size();
    if (c != 'L')
        return false;
    // L<name>; with a non-empty name and nothing after the ';'
    const std::size_t semi = s.find(';', i);
    return semi != std::string::npos && semi == s.size() - 1 && semi > i + 1;
}

} // namespace pelnora::objstream::detail
