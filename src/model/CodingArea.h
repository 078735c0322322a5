#pragma once
// One interval of a coding region: 1-based first and last base, and whether
// the interval is read from the complementary strand. Immutable.

#include <cstdint>

namespace pelnora {

class CodingArea {
  public:
    CodingArea(std::int32_t start, std::int32_t stop, bool complement)
        : startpos(start), stoppos(stop), iscomplement(complement)
    {
    }

    std::int32_t getStartPos() const { return startpos; }
    std::int32_t getStopPos() const { return stoppos; }
    bool isComplement() const { return iscomplement; }

    bool operator==(const CodingArea &o) const = default;

  private:
    std::int32_t startpos;
    std::int32_t stoppos;
    bool iscomplement;
};

} // namespace pelnora
