#include "io/FlatFileParser.h"

#include "base/AtomicFile.h"
#include "base/Console.h"
#include "io/DnaText.h"
#include "io/LineReader.h"
#include "io/MessageLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <algorithm>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace pelnora {

namespace {

// Bases written to the scratch file at once.
constexpr size_t writeBlock = 64 * 1024;

// Bytes of the scratch file read at once; coding regions are asked for
// mostly in the order of their positions, so most are served from memory.
constexpr qint64 readAhead = 64 * 1024;

} // namespace

std::string_view qualifierValue(std::string_view rest)
{
    if (!rest.empty() && rest[0] == '"') {
        // The last quote is taken, so inner quotes survive: "a "b" c" gives a "b" c. Position 0
        // means the opening quote is the only one, and the text is returned with it.
        const size_t close = rest.rfind('"');
        if (close > 0)
            return rest.substr(1, close - 1);
    }
    return rest;
}

FlatFileParser::DnaWriter::DnaWriter(QIODevice &out) : out_(&out)
{
    buffer_.reserve(writeBlock + 4096);
}

FlatFileParser::DnaWriter::DnaWriter() = default;

void FlatFileParser::DnaWriter::addBases(std::string_view line)
{
    if (!out_) {
        written_ += static_cast<std::int64_t>(dnatext::countBases(line));
        return;
    }
    dnatext::appendBases(buffer_, line);
    if (buffer_.size() >= writeBlock)
        writeOut();
}

std::int64_t FlatFileParser::DnaWriter::position() const
{
    // Buffered bases count too, so a section's offset is right before they reach the device: 65536
    // written and 100 buffered give 65636.
    return written_ + static_cast<std::int64_t>(buffer_.size());
}

void FlatFileParser::DnaWriter::finish() { writeOut(); }

void FlatFileParser::DnaWriter::writeOut()
{
    if (buffer_.empty())
        return;
    if (out_->write(buffer_.data(), static_cast<qint64>(buffer_.size())) !=
        static_cast<qint64>(buffer_.size()))
        throw SourceReadError(out_->errorString().toStdString());
    written_ += static_cast<std::int64_t>(buffer_.size());
    buffer_.clear();
}

FlatFileParser::FlatFileParser(const QFileInfo &file) : sourceFile(file), hasFile_(true) {}

FlatFileParser::FlatFileParser(const QString &text) : sourceText(text) {}

FlatFileParser::~FlatFileParser() { releaseDNA(); }

std::int64_t FlatFileParser::sourceLength() const
{
    // A new QFileInfo asks for the size afresh instead of using one cached in sourceFile.
    if (hasFile_)
        return QFileInfo(sourceFile.filePath()).size();
    return sourceText.size();
}

std::unique_ptr<LineReader> FlatFileParser::openSource() const
{
    if (hasBytes_)
        return std::make_unique<LineReader>(sourceBytes_);
    if (hasFile_)
        return std::make_unique<LineReader>(sourceFile.filePath(), sourceName_);
    return std::make_unique<LineReader>(sourceText.toUtf8());
}

QString FlatFileParser::getRevComplement(const QString &dna) const
{
    return dnatext::reverseComplement(dna);
}

void FlatFileParser::extractDNA(const QString &path)
{
    AtomicFile out(path);
    QString error;
    if (!out.open(&error))
        throw SourceReadError(error.toStdString());
    extractDNAInto(*out.device());
    if (!out.commit(&error))
        throw SourceReadError(error.toStdString());
}

std::unique_ptr<QTemporaryFile> FlatFileParser::newScratchFile()
{
    return std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                            QStringLiteral("/pelnora-dna-XXXXXX.tmp"));
}

bool FlatFileParser::openDNA()
{
    if (dna)
        return true;
    // A failure left over from parsing is told here once; dnaFailed then keeps later calls silent.
    if (!deferredDNAError.isEmpty()) {
        printIOError(deferredDNAError);
        deferredDNAError.clear();
        dnaFailed = true;
        return false;
    }
    if (dnaFailed)
        return false;
    auto tmp = newScratchFile();
    try {
        if (!tmp->open())
            throw SourceReadError(tmp->errorString().toStdString());
        extractDNAInto(*tmp);
        // The reader opened by adoptDNA has its own handle and sees only what has left this
        // object's write buffer.
        if (!tmp->flush())
            throw SourceReadError(tmp->errorString().toStdString());
    } catch (const SourceReadError &e) {
        // Leaving the function destroys tmp, which also removes the partly written file.
        printIOError(QString::fromUtf8(e.what()));
        dnaFailed = true;
        return false;
    }
    QString error;
    if (!adoptDNA(std::move(tmp), &error)) {
        printIOError(error);
        dnaFailed = true;
        return false;
    }
    return true;
}

bool FlatFileParser::adoptDNA(std::unique_ptr<QTemporaryFile> file, QString *error)
{
    auto reader = std::make_unique<QFile>(file->fileName());
    if (!reader->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        *error = reader->errorString();
        return false;
    }
    // The name goes at once: nothing else ever opens the file, and it is gone
    // even when the program ends without tidying up. One more descriptor
    // keeps the data: the last to close frees the file's pages, which takes
    // a while for a genome, and is closed on a helper (releaseDNA).
    const QByteArray name = QFile::encodeName(file->fileName());
    lastHandle = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (::unlink(name.constData()) == 0)
        file->setAutoRemove(false);
    dna = std::move(file);
    dnaReader = std::move(reader);
    windowLength = 0;
    windowStart = 0;
    return true;
}

void FlatFileParser::releaseDNA()
{
    dnaReader.reset();
    dna.reset();
    if (lastHandle >= 0) {
        std::thread([fd = lastHandle] { ::close(fd); }).detach();
        lastHandle = -1;
    }
    dnaFailed = false;
    deferredDNAError.clear();
    window = QByteArray();
    windowStart = 0;
    windowLength = 0;
}

void FlatFileParser::printIOError(const QString &reason)
{
    MessageLog::err(messages, QStringLiteral("IOException:") + reason);
}

bool FlatFileParser::sectionHolds(const DnaSection &s, std::int64_t start, std::int64_t stop)
{
    if (s.offset < 0 || start < 1 || stop < start || stop > s.length) {
        MessageLog::err(messages, QStringLiteral("IOException:interval %1..%2 is outside the sequence")
                                      .arg(start)
                                      .arg(stop));
        return false;
    }
    return true;
}

QString FlatFileParser::sectionDNA(const DnaSection &s, std::int64_t start, std::int64_t stop,
                                   bool complement, bool *ok)
{
    *ok = false;
    if (!dnaReader)
        return QString();
    if (!sectionHolds(s, start, stop))
        return QString();
    const std::int64_t n = stop - start + 1;
    const std::int64_t from = s.offset + start - 1;
    if (from < windowStart || from + n > windowStart + windowLength) {
        // The block's buffer is kept and reused from one read to the next.
        windowLength = 0;
        windowStart = from;
        const qint64 want = std::max<qint64>(n, readAhead);
        if (window.size() < want)
            window.resize(static_cast<qsizetype>(want));
        const qint64 got = dnaReader->seek(from) ? dnaReader->read(window.data(), want) : -1;
        if (got < n) {
            printIOError(dnaReader->errorString());
            return QString();
        }
        windowLength = got;
    }
    const QByteArray bytes = QByteArray::fromRawData(window.constData() + (from - windowStart),
                                                     static_cast<qsizetype>(n));
    *ok = true;
    return complement ? dnatext::reverseComplement(bytes) : dnatext::upper(bytes);
}

} // namespace pelnora
