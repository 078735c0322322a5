#pragma once
// The compact binary protein list (".bin"), big-endian:
//   flags  1 byte   0x80: records carry the sequence, 0x40: the helix count
//   count  int32
//   records: short name, name (int32 length + one byte per character),
//            sequence (when 0x80), pI and MW (float32), helix count (int32,
//            when 0x40).
// BinExport always writes 0xC0; BinImport reads any combination of the two
// flags.

#include "io/ProteinExport.h"

#include <QByteArray>
#include <cstdint>

namespace pelnora {

class BinExport : public ProteinExport {
  public:
    static constexpr std::uint8_t WITH_SEQUENCE = 0x80;
    static constexpr std::uint8_t WITH_HELICES = 0x40;

    BinExport(const std::vector<ProteinPtr> &proteins, QObject *component);

    bool writeData(const QString &file) override;
    // Not used by the binary list: both throw std::logic_error.
    QString next() override;
    bool hasNext() override;
    QString getExtension() override { return QStringLiteral(".bin"); }

    // The whole binary list of the proteins.
    QByteArray encode() const;

  private:
    std::int16_t modus = 0x40;
};

} // namespace pelnora
