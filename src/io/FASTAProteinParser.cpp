#include "io/FASTAProteinParser.h"

#include "base/GuiThread.h"
#include "base/Parallel.h"
#include "base/ProgressMonitor.h"
#include "base/Prompter.h"
#include "model/IEPMWCalculator.h"
#include "model/ImportAcceptor.h"
#include "model/extProtein.h"

#include "io/LineReader.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <span>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelnora {

namespace {

// The records read but not yet made, in batches: the headers and sequence
// texts of a batch lie in one buffer, one record after another. A full
// batch is made into proteins on every core while the caller reads the next
// one; the last is made at the end. So a large file's text is never held
// whole, and reading overlaps the work on the records. The first batch is
// small, so that the threads are started while the next is read.
class PendingRecords {
  public:
    static constexpr std::size_t kBatchBytes = std::size_t(1) << 20;
    static constexpr std::size_t kFirstBatchBytes = kBatchBytes / 8;
    static constexpr std::size_t kBufferBytes = kBatchBytes + kBatchBytes / 4;

    explicit PendingRecords(bool keepSequences) : keepSequences(keepSequences)
    {
        // Both buffers, with room for the record that crosses the batch
        // size: a buffer that grows is copied into new memory, which the
        // system must map page by page again.
        reading.text.reserve(kBufferBytes);
        making.text.reserve(kBufferBytes);
    }

    // A record starts with the header text after the ">".
    void begin(std::string_view header)
    {
        current.begin = reading.text.size();
        append(header);
        current.headerEnd = reading.text.size();
    }

    // Sequence text of the record begun last.
    void append(std::string_view piece) { reading.text.append(piece); }

    // The record begun last is complete.
    void finish(std::vector<ProteinPtr> &proteins)
    {
        current.end = reading.text.size();
        reading.records.push_back(current);
        if (reading.text.size() >= (handedOver ? kBatchBytes : kFirstBatchBytes))
            handOver(proteins);
    }

    // Appends the proteins of every finished record to proteins, in file
    // order; the text of an unfinished record goes.
    void make(std::vector<ProteinPtr> &proteins)
    {
        collect(proteins);
        const std::int64_t firstId = Protein::takeIds(std::int64_t(reading.records.size()));
        appendMade(proteins, makeBatch(reading, firstId, keepSequences));
        reading.clear();
    }

  private:
    struct Record {
        std::size_t begin = 0, headerEnd = 0, end = 0; // in the batch's text
    };
    struct Batch {
        std::vector<Record> records;
        std::string text;
        void clear()
        {
            records.clear();
            text.clear(); // keeps the buffer
        }
    };

    // The proteins of a batch, numbered from firstId in their order, with
    // name, pI and MW, and their sequences when kept.
    static std::vector<ProteinPtr> makeBatch(const Batch &batch, std::int64_t firstId,
                                             bool keepSequences)
    {
        // pI and MW of a group of records are computed together.
        constexpr int kGroup = 64;
        const int n = int(batch.records.size());
        std::vector<ProteinPtr> made(batch.records.size());
        const IEPMWCalculator::TableState table = IEPMWCalculator::currentTable();
        parallelFor((n + kGroup - 1) / kGroup, std::max(1, kProteinsPerThread / kGroup), [&](int g) {
            const int begin = g * kGroup, end = std::min(n, begin + kGroup);
            const char *t = batch.text.data();
            std::array<std::string_view, kGroup> texts;
            std::array<IEPMWCalculator::PiMass, kGroup> values;
            for (int i = begin; i < end; ++i) {
                const Record &r = batch.records[std::size_t(i)];
                texts[std::size_t(i - begin)] = std::string_view(t + r.headerEnd, r.end - r.headerEnd);
            }
            IEPMWCalculator::calcPiMass(table, std::span(texts.data(), std::size_t(end - begin)),
                                        values.data());
            for (int i = begin; i < end; ++i) {
                const Record &r = batch.records[std::size_t(i)];
                auto p = std::make_shared<extProtein>(
                    firstId + i, QString::fromUtf8(t + r.begin, qsizetype(r.headerEnd - r.begin)),
                    Protein::Uncomputed{});
                if (keepSequences)
                    p->setAAsequenceFromUtf8(texts[std::size_t(i - begin)]);
                const IEPMWCalculator::PiMass &v = values[std::size_t(i - begin)];
                p->setComputedValues(v.pi, v.mass, v.table);
                made[std::size_t(i)] = std::move(p);
            }
        });
        return made;
    }

    static void appendMade(std::vector<ProteinPtr> &proteins, std::vector<ProteinPtr> made)
    {
        proteins.insert(proteins.end(), std::make_move_iterator(made.begin()),
                        std::make_move_iterator(made.end()));
    }

    // Waits for the batch being made and appends its proteins; rethrows
    // what ended its making.
    void collect(std::vector<ProteinPtr> &proteins)
    {
        if (!inFlight)
            return;
        const std::unique_ptr<BackgroundTask> task = std::move(inFlight);
        task->wait();
        appendMade(proteins, std::move(madeInFlight));
        madeInFlight.clear();
    }

    // Makes the batch read on one of the helper threads; its ids are taken
    // here, so that the records are numbered in file order. With one thread
    // (setParallelThreads(1)) everything stays on the caller's.
    void handOver(std::vector<ProteinPtr> &proteins)
    {
        if (parallelThreads() <= 1) {
            make(proteins);
            return;
        }
        collect(proteins);
        handedOver = true;
        std::swap(reading, making);
        reading.clear();
        const std::int64_t firstId = Protein::takeIds(std::int64_t(making.records.size()));
        inFlight = std::make_unique<BackgroundTask>(
            [this, firstId] { madeInFlight = makeBatch(making, firstId, keepSequences); });
    }

    const bool keepSequences;
    Batch reading, making;
    Record current;
    bool handedOver = false;
    std::vector<ProteinPtr> madeInFlight;
    // Last, so that it is waited for before the batches go.
    std::unique_ptr<BackgroundTask> inFlight;
};

} // namespace

FASTAProteinParser::FASTAProteinParser(const QString &s) : sequences(s) {}
FASTAProteinParser::FASTAProteinParser(const QString &s, simpleMaster *m) : sequences(s), smaster(m)
{
}
FASTAProteinParser::FASTAProteinParser(const QString &s, ImportAcceptor *m) : sequences(s), gmaster(m)
{
}
FASTAProteinParser::FASTAProteinParser(const QFileInfo &f) : hasFile(true), file(f) {}
FASTAProteinParser::FASTAProteinParser(const QFileInfo &f, simpleMaster *m)
    : hasFile(true), file(f), smaster(m)
{
}
FASTAProteinParser::FASTAProteinParser(const QFileInfo &f, ImportAcceptor *m)
    : hasFile(true), file(f), gmaster(m)
{
}

void FASTAProteinParser::recordCompleted()
{
    ++completed;
    if (completed % 10 == 0 && monitor_) {
        monitor_->setProgress(completed);
        monitor_->setNote(QString::number(completed) + QStringLiteral(" proteins imported"));
    }
}

void FASTAProteinParser::start()
{
    const bool fromText = !sequences.isNull() || !hasFile;
    const QByteArray text = fromText ? sequences.toUtf8() : QByteArray();
    if (monitor_) {
        const qint64 length = fromText ? text.size() : file.size();
        monitor_->setMaximum(static_cast<int>(length / 300));
    }
    proteins = std::vector<ProteinPtr>();
    proteins.reserve(10);
    completed = 0;
    readError.clear();

    bool haveHeader = false;
    PendingRecords pending(keepSequences);
    try {
        std::unique_ptr<LineReader> in = fromText
                                             ? std::make_unique<LineReader>(text)
                                             : std::make_unique<LineReader>(file.filePath(), sourceName);
        std::string_view line;
        bool continues = false;
        while (in->readPiece(line, continues)) {
            if (!in->pieceStartsLine()) {
                // A further piece of a long sequence line.
                if (haveHeader)
                    pending.append(line);
                continue;
            }
            if (!line.empty() && line.front() == '>') {
                // A header is kept whole: one too long for that is an error.
                if (continues)
                    throw in->lineTooLong();
                if (haveHeader) {
                    pending.finish(proteins);
                    recordCompleted();
                }
                pending.begin(line.substr(1));
                haveHeader = true;
            } else if (haveHeader && !line.empty()) {
                pending.append(line);
            }
        }
    } catch (const SourceReadError &e) {
        readError = QString::fromUtf8(e.what());
        // The receiver's component is looked up and used on the GUI thread,
        // where a window cannot disappear in between.
        if (ImportAcceptor *receiver = gmaster)
            onGuiThread([receiver] {
                Prompter::instance().message(receiver->getComponent(),
                                             QStringLiteral("Error reading FASTA-file"),
                                             QStringLiteral("IO-Error"), Prompter::Icon::Error);
            });
        pending.make(proteins);
        return;
    }
    if (haveHeader)
        pending.finish(proteins);
    pending.make(proteins);
}

} // namespace pelnora
