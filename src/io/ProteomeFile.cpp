#include "io/ProteomeFile.h"

#include "base/AtomicFile.h"
#include "base/BinaryIO.h"
#include "base/Console.h"
#include "base/Error.h"
#include "base/Parallel.h"

#include <QFile>
#include <algorithm>
#include <limits>
#include <stdexcept>
#include <thread>

namespace pelnora {

namespace {

// Line feeds are dropped, not replaced: "a\nb" becomes "ab".
QString withoutLineFeeds(QString s)
{
    s.remove(QLatin1Char('\n'));
    return s;
}

void say(console::Lines *console, const QString &text)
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
    // readAll() returns what it got even after a failure, so the error state is checked before the
    // data is used.
    if (f.error() != QFileDevice::NoError)
        throw FormatError(QStringLiteral("%1 (%2)").arg(file, f.errorString()).toStdString());
    return data;
}

// Consumes the first 8 bytes and leaves the reader at the organism text, where load and
// getOrganism go on. A negative count is refused because load converts it to an unsigned size.
std::int32_t readCount(DataReader &in)
{
    in.readInt32(); // marker, ignored
    const std::int32_t count = in.readInt32();
    if (count < 0)
        throw FormatError("negative protein count in proteome file");
    return count;
}

// With empty texts a record takes three 4-byte lengths and seven 4-byte numbers, 40 bytes in all,
// which is what MIN_RECORD_SIZE states; a new field has to change that constant and load as well.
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

// Records per task of the parallel encoding: pieces of about 100 kB, which
// the file writer passes on without copying.
constexpr std::size_t kRecordsPerPiece = 512;

// The records encoded on every core, in pieces in list order.
std::vector<QByteArray> encodePieces(const std::vector<ProteinPtr> &proteins)
{
    return encodeInPieces(proteins.size(), kRecordsPerPiece,
                          [&](DataWriter &out, std::size_t i) { writeRecord(out, *proteins[i]); });
}

void appendRecords(QByteArray &out, const std::vector<ProteinPtr> &proteins)
{
    const std::vector<QByteArray> pieces = encodePieces(proteins);
    qsizetype total = out.size();
    for (const QByteArray &p : pieces)
        total += p.size();
    out.reserve(total);
    for (const QByteArray &p : pieces)
        out.append(p);
}

// "Creating file <path>. The file contains <n> proteins"; concatenated, so
// that a "%" in the path reaches the console as it is.
void sayCreating(console::Lines *console, const QString &file, std::size_t count)
{
    say(console, QStringLiteral("Creating file ") + file +
                     QStringLiteral(". The file contains %1 proteins").arg(count));
}

// Creates or replaces the file with the head and the pieces, in order.
void writePieces(const QString &file, const QByteArray &head, const std::vector<QByteArray> &pieces)
{
    QString error;
    const bool written = writeFileAtomically(
        file,
        [&](QIODevice &out) {
            if (out.write(head) != head.size())
                return false;
            for (const QByteArray &p : pieces)
                if (out.write(p) != p.size())
                    return false;
            return true;
        },
        &error);
    if (!written)
        throw Error(error);
}

// The start of a proteome file: marker, count and organism.
QByteArray encodeHead(std::size_t count, const QString &organism)
{
    // The count field is a signed 32-bit number: 2147483647 proteins still fit, one more throws
    // before anything is written.
    if (count > std::size_t(std::numeric_limits<std::int32_t>::max()))
        throw FormatError("too many proteins for one proteome file");
    DataWriter out;
    out.writeInt32(1);
    out.writeInt32(static_cast<std::int32_t>(count));
    out.writeStr32(organism);
    return out.take();
}

} // namespace

void ProteomeFile::load(DataReader &in, std::vector<ProteinPtr> &list)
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

void ProteomeFile::load(QIODevice &in, std::vector<ProteinPtr> &list)
{
    QByteArray data = in.readAll();
    DataReader reader(std::move(data));
    load(reader, list);
}

std::vector<ProteinPtr> ProteomeFile::loadFromStream(QIODevice &in)
{
    std::vector<ProteinPtr> list;
    load(in, list);
    return list;
}

std::vector<ProteinPtr> ProteomeFile::loadFromFile(const QString &file)
{
    DataReader reader(readFile(file));
    std::vector<ProteinPtr> list;
    load(reader, list);
    return list;
}

int ProteomeFile::getSize(const QString &file)
{
    DataReader reader(readFile(file));
    return readCount(reader);
}

QString ProteomeFile::getOrganism(const QString &file)
{
    DataReader reader(readFile(file));
    readCount(reader);
    return reader.readStr32();
}

QByteArray ProteomeFile::encodeRecords(const std::vector<ProteinPtr> &proteins)
{
    QByteArray out;
    appendRecords(out, proteins);
    return out;
}

QByteArray ProteomeFile::encode(const std::vector<ProteinPtr> &proteins, const QString &organism)
{
    QByteArray data = encodeHead(proteins.size(), organism);
    appendRecords(data, proteins);
    return data;
}

void ProteomeFile::write2File(const QString &file, const std::vector<ProteinPtr> &proteins,
                              const QString &organism, console::Lines *console)
{
    sayCreating(console, file, proteins.size());
    writePieces(file, encodeHead(proteins.size(), organism), encodePieces(proteins));
}

void ProteomeFile::write2File(const QString &file, std::vector<ProteinPtr> &&proteins,
                              const QString &organism, console::Lines *console)
{
    sayCreating(console, file, proteins.size());
    const QByteArray head = encodeHead(proteins.size(), organism);
    const std::vector<QByteArray> pieces = encodePieces(proteins);
    // The records go while this thread waits for the disk, in a few parts
    // at once: with more, the threads mostly wait for the allocator's locks.
    std::jthread release([list = std::move(proteins)]() mutable {
        constexpr std::size_t parts = 4;
        parallelFor(int(parts), [&](int k) {
            const std::size_t end = list.size() * (std::size_t(k) + 1) / parts;
            for (std::size_t i = list.size() * std::size_t(k) / parts; i < end; ++i)
                list[i].reset();
        });
    });
    writePieces(file, head, pieces);
}

void ProteomeFile::append2File(const QString &file, const std::vector<ProteinPtr> &proteins,
                               console::Lines *console)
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
    appendRecords(data, proteins);
    QString error;
    if (!writeFileAtomically(file, data, &error))
        throw Error(error);
}

} // namespace pelnora
