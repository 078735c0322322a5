#include "io/FASTAProteinParser.h"

#include "base/GuiThread.h"
#include "base/Parallel.h"
#include "base/Prompter.h"
#include "base/ProgressMonitor.h"
#include "io/ImportAcceptor.h"
#include "model/extProtein.h"

#include "io/LineReader.h"

#include <memory>

namespace pelnora {

namespace {
constexpr qsizetype kSequenceCapacity = 500;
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

void FASTAProteinParser::finishRecord(const QString &header, QByteArray &buffer)
{
    proteins.push_back(
        std::make_shared<extProtein>(header, QString::fromUtf8(buffer), Protein::Uncomputed{}));
    buffer = QByteArray();
    buffer.reserve(kSequenceCapacity);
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

    // pI and MW of the records read, at the end, on every core.
    const auto computeValues = [this] {
        parallelFor(int(proteins.size()), [this](int i) { proteins[std::size_t(i)]->recalculate(); });
    };
    bool haveHeader = false;
    QString header;
    QByteArray buffer;
    buffer.reserve(kSequenceCapacity);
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
                    buffer.append(line.data(), static_cast<qsizetype>(line.size()));
                continue;
            }
            if (!line.empty() && line.front() == '>') {
                // A header is kept whole: one too long for that is an error.
                if (continues)
                    throw in->lineTooLong();
                if (haveHeader) {
                    finishRecord(header, buffer);
                    recordCompleted();
                }
                header = toQString(line.substr(1));
                haveHeader = true;
            } else if (haveHeader && !line.empty()) {
                buffer.append(line.data(), static_cast<qsizetype>(line.size()));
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
        computeValues();
        return;
    }
    if (haveHeader)
        finishRecord(header, buffer);
    computeValues();
}

} // namespace pelnora
