#include "io/BinImport.h"

#include "base/BinaryIO.h"
#include "base/Console.h"
#include "base/GuiThread.h"
#include "base/ProgressMonitor.h"
#include "io/BinExport.h"
#include "model/Masters.h"

#include <QIODevice>
#include <exception>

namespace pelnora {

BinImport::BinImport(std::shared_ptr<QIODevice> stream, simpleMaster *master)
    : master(master), masterSteps(master), stream(std::move(stream))
{
}

BinImport::~BinImport()
{
    // The worker may be waiting for a step on the GUI thread: serve it.
    waitForThread(this);
}

std::vector<ProteinPtr> BinImport::decode(const QByteArray &data, ProgressMonitor *monitor)
{
    DataReader in(data);
    const std::uint8_t flags = in.readUInt8();
    const bool withSequence = (flags & BinExport::WITH_SEQUENCE) != 0;
    const bool withHelices = (flags & BinExport::WITH_HELICES) != 0;
    const std::int32_t count = in.readInt32();
    // Smallest record: two (or three) empty texts, pI, MW and the helix count.
    const qsizetype minRecord = 4 + 4 + (withSequence ? 4 : 0) + 4 + 4 + (withHelices ? 4 : 0);
    // Checked before reserve, so that a damaged count cannot ask for a huge allocation.
    in.requireCount(count, minRecord);
    if (monitor)
        monitor->setMaximum(count);

    std::vector<ProteinPtr> out;
    out.reserve(static_cast<std::size_t>(count));
    for (std::int32_t k = 0; k < count; ++k) {
        const QString shortName = in.readStr32();
        const QString name = in.readStr32();
        QString sequence;
        if (withSequence)
            sequence = in.readStr32();
        const float pI = in.readFloat();
        const float mw = in.readFloat();
        // -1 stands for "no helix count"; a stored -1 is treated the same way, and setTMhelices is
        // not called.
        const std::int32_t helices = withHelices ? in.readInt32() : -1;

        auto p = std::make_shared<Protein>(name, QString());
        p->setShortName(shortName);
        p->setIEP(pI);
        p->setMass(mw);
        if (withSequence) {
            // A sequence the protein refuses costs only a message: the record stays in the list
            // and decoding goes on. A read error is not caught here and ends the whole import.
            try {
                p->setAAsequence(sequence);
            } catch (const std::exception &) {
                console::err(QStringLiteral("Error writing aasequence!!!"));
            }
        }
        if (helices != -1)
            p->setTMhelices(static_cast<std::int16_t>(helices));
        out.push_back(std::move(p));
        if (monitor)
            monitor->setProgress(k + 1);
    }
    return out;
}

void BinImport::run()
{
    list.clear();
    try {
        if (!stream)
            throw FormatError("no input stream");
        const QByteArray data = stream->readAll();
        list = decode(data, monitor);
    } catch (const std::exception &) {
        list.clear();
    }
    if (master)
        masterSteps.run([this] { master->fireImport(this); });
}

} // namespace pelnora
