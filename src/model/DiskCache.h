#pragma once
// A class-wide store for protein sequences. Nothing installs one by default;
// when a store is installed, Protein keeps only the position of its sequence.

#include <QByteArray>
#include <cstdint>

namespace pelnora {

class DiskCache {
  public:
    virtual ~DiskCache() = default;
    // Stores the bytes and returns the position to load them back from.
    virtual std::int64_t saveBytes(const QByteArray &bytes) = 0;
    virtual QByteArray loadBytes(std::int64_t position) = 0;
};

} // namespace pelnora
