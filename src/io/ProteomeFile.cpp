#include "io/ProteomeFile.h"

#include "base/AtomicFile.h"
#include "base/BinaryIO.h"
#include "base/Console.h"
#include "base/Error.h"
#include "io/ProteomeGenerator.h"

#include <QFile>
#include <limits>
#include <stdexcept>

namespace pelnora {

namespace {

QString withoutLineFeeds(QString s)
{
    s.remove(QLatin1Char('\n'));
    return s;
}

void say(generator::Console *console, const QString &text)
{
    if (console) {
        console->out(text);
    } else {
        console::out(text);
    }
}

QByteArray readFile(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw FormatError(QStringLiteral("%1 (%2)").arg(file, f.errorString()).toStdString());
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw FormatError(QStringLiteral("%1 (%2)").arg(file, f.errorString()).toStdString());
    return data;
}

std::int32_t readCount(DataReader &in)
{
    in.readInt32(); // marker, ignored
    const std::int32_t count = in.readInt32();
    if (count < 0)
        throw FormatError("negative protein count in proteome file");
    return count;
}

void writeRecord(DataWriter &out, const Protein &p)
{
    out.writeStr32(p.getAccNo());
    out.writeStr32(p.getName());
    out.writeStr32(p.getShortName());
    out.writeFloat(p.getIEP());
    out.writeFloat(p.getMass());
    out.writeFloat(p.getCleavedIEP());
    out.writeFloat(p.getCleavedMW());
    out.writeInt32(p.getCleavagePosition());
    out.writeFloat(p.getCleavageProbability());
    out.writeInt32(p.getTMhelices());
}

} // namespace

void PNRExport::load(DataReader &in, std::vector<ProteinPtr> &list)
{
    const std::int32_t count = readCount(in);
    const QString organism = in.readStr32();
    in.requireCount(count, MIN_RECORD_SIZE);
    std::vector<ProteinPtr> read;
    read.reserve(std::size_t(count));
    for (std::int32_t i = 0; i < count; ++i) {
        auto p = std::make_shared<Protein>();
        p->setAccNo(in.readStr32());
        p->setName(withoutLineFeeds(in.readStr32()));
        p->setShortName(withoutLineFeeds(in.readStr32()));
        p->setOrganism(organism);
        p->setIEP(in.readFloat());
        p->setMass(in.readFloat());
        p->setCleavedIEP(in.readFloat());
        p->setCleavedMW(in.readFloat());
        const std::int32_t position = in.readInt32();
        const float probability = in.readFloat();
        p->setCleavagePosition(position, probability);
        p->setTMhelices(static_cast<std::int16_t>(in.readInt32()));
        read.push_back(std::move(p));
    }
    list.insert(list.end(), read.begin(), read.end());
}

void PNRExport::load(QIODevice &in, std::vector<ProteinPtr> &list)
{
    QByteArray data = in.readAll();
    DataReader reader(std::move(data));
    load(reader, list);
}

std::vector<ProteinPtr> PNRExport::loadFromStream(QIODevice &in)
{
    std::vector<ProteinPtr> list;
    load(in, list);
    return list;
}

std::vector<ProteinPtr> PNRExport::loadFromFile(const QString &file)
{
    DataReader reader(readFile(file));
    std::vector<ProteinPtr> list;
    load(reader, list);
    return list;
}

int PNRExport::getSize(const QString &file)
{
    DataReader reader(readFile(file));
    return readCount(reader);
}

QString PNRExport::getOrganism(const QString &file)
{
    DataReader reader(readFile(file));
    readCount(reader);
    return reader.readStr32();
}

QByteArray PNRExport::encodeRecords(const std::vector<ProteinPtr> &proteins)
{
    DataWriter out;
    for (const ProteinPtr &p : proteins)
        writeRecord(out, *p);
    return out.take();
}

QByteArray PNRExport::encode(const std::vector<ProteinPtr> &proteins, const QString &organism)
{
    if (proteins.size() > std::size_t(std::numeric_limits<std::int32_t>::max()))
        throw FormatError("too many proteins for one proteome file");
    DataWriter out;
    out.writeInt32(1);
    out.writeInt32(static_cast<std::int32_t>(proteins.size()));
    out.writeStr32(organism);
    out.writeBytes(encodeRecords(proteins));
    return out.take();
}

void PNRExport::write2File(const QString &file, const std::vector<ProteinPtr> &proteins,
                           const QString &organism, generator::Console *console)
{
    // Concatenated: a "%" in the path must reach the console as it is.
    say(console, QStringLiteral("Creating file ") + file +
                     QStringLiteral(". The file contains %1 proteins").arg(proteins.size()));
    QString error;
    if (!writeFileAtomically(file, encode(proteins, organism), &error))
        throw Error(error);
}

void PNRExport::append2File(const QString &file, const std::vector<ProteinPtr> &proteins,
                            generator::Console *console)
{
    say(console, QStringLiteral("Appending %1 proteins to file %2").arg(proteins.size()).arg(file));
    // Read, extended and replaced whole: a failure leaves the old file.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("%1 (%2)").arg(file, f.errorString()));
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("%1 (%2)").arg(file, f.errorString()));
    f.close();
    if (data.size() < 8)
        throw Error(QStringLiteral("%1 is not a proteome file").arg(file));
    DataReader reader(data.left(8));
    reader.readInt32();
    const std::int64_t old = reader.readInt32();
    const std::int64_t total = old + std::int64_t(proteins.size());
    if (old < 0 || total > std::numeric_limits<std::int32_t>::max())
        throw Error(QStringLiteral("%1 has an impossible protein count").arg(file));
    DataWriter count;
    count.writeInt32(static_cast<std::int32_t>(total));
    data.replace(4, 4, count.data());
    data += encodeRecords(proteins);
    QString error;
    if (!writeFileAtomically(file, data, &error))
        throw Error(error);
}

} // namespace pelnora
