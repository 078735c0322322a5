/*
 * Serialises the protein list in memory and saves it in one step, so the line-by-line interface of
 * the base class is not used. writeData turns a failed save or an exception into an error message
 * and a false result.
 */
#include "io/BinExport.h"

#include "base/BinaryIO.h"

#include <stdexcept>

namespace pelnora {

BinExport::BinExport(const std::vector<ProteinPtr> &proteins, QObject *component)
    : ProteinExport(proteins, component)
{
}

QString BinExport::next()
{
    throw std::logic_error("Methode next() noch nicht implementiert.");
}

bool BinExport::hasNext()
{
    throw std::logic_error("Methode hasNext() noch nicht implementiert.");
}

QByteArray BinExport::encode() const
{
    DataWriter out;
    // 0x40 | 0x80 gives 0xC0. The writes below must keep the order in which BinImport::decode
    // reads.
    out.writeInt8(static_cast<std::int8_t>(modus | WITH_SEQUENCE));
    out.writeInt32(static_cast<std::int32_t>(list.size()));
    for (const auto &p : list) {
        out.writeStr32(p->getShortName());
        out.writeStr32(p->getName());
        out.writeStr32(p->getAAsequence());
        out.writeFloat(p->getIEP());
        out.writeFloat(p->getMass());
        out.writeInt32(p->getTMhelices());
    }
    return out.take();
}

bool BinExport::writeData(const QString &file)
{
    bool ok = false;
    try {
        ok = saveBytes(file, encode());
    } catch (const std::exception &) {
        ok = false;
    }
    if (!ok)
        showSaveError();
    return ok;
}

} // namespace pelnora
