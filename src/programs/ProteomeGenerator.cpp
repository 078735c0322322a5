#include "programs/ProteomeGenerator.h"

#include "base/AtomicFile.h"
#include "base/BinaryIO.h"
#include "base/Console.h"
#include "base/Error.h"
#include "base/FileLock.h"
#include "base/NumberText.h"
#include "base/OwnFiles.h"
#include "base/Parallel.h"
#include "io/EmblProteinParser.h"
#include "io/FASTAProteinParser.h"
#include "io/InputFile.h"
#include "io/LineReader.h"
#include "io/StandardImporter.h"
#include "model/extProtein.h"
#include "predict/ObjectStream.h"
#include "predict/SearchMatrix.h"
#include "predict/TMHSearch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace pelnora {

namespace generator {

// The records kept to the end of the process. Of external linkage, so that
// the store is never left out and a leak check finds the memory reachable.
extern std::vector<ProteinPtr> *keptRecordsAtExit;
std::vector<ProteinPtr> *keptRecordsAtExit = nullptr;

namespace {

std::atomic<int> configuredWorkers{0};
std::atomic<bool> recordsKeptToExit{false};

} // namespace

void StdConsole::out(const QString &line) { console::out(line); }

void StdConsole::err(const QString &line) { console::err(line); }

ReadResult StdConsole::readLine(QString *line)
{
    std::string text;
    for (;;) {
        const int c = std::fgetc(stdin);
        if (c == EOF) {
            if (std::ferror(stdin))
                return ReadResult::Error;
            if (text.empty())
                return ReadResult::End;
            break;
        }
        if (c == '\n')
            break;
        text.push_back(char(c));
    }
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    *line = QString::fromLocal8Bit(text.data(), qsizetype(text.size()));
    return ReadResult::Line;
}

void RecordingConsole::replay(Console &target) const
{
    for (const Line &l : lines) {
        if (l.error)
            target.err(l.text);
        else
            target.out(l.text);
    }
}

int workerCount()
{
    const int n = configuredWorkers.load();
    if (n > 0)
        return n;
    return std::max(1, int(std::thread::hardware_concurrency()));
}

void setWorkerCount(int n) { configuredWorkers = n; }

void keepRecordsToExit(bool keep) { recordsKeptToExit = keep; }

int detectFileType(const QString &path, Console &console)
{
    const QByteArray name = QFile::encodeName(path);
    int error = 0;
    if (zip_t *archive = zip_open(name.constData(), ZIP_RDONLY, &error)) {
        bool project = false;
        if (zip_get_num_entries(archive, 0) > 0) {
            if (const char *entry = zip_get_name(archive, 0, ZIP_FL_ENC_RAW)) {
                const std::string_view n(entry);
                project = n == "image.png" || n == "PNR.bin" || n == "spots.bin";
            }
        }
        zip_close(archive);
        if (project) {
            console.out(QStringLiteral("PNR-File"));
            return StandardImporter::PNR;
        }
    }
    try {
        LineReader reader(path);
        return StandardImporter::checkType(reader, [&console](const QString &word) { console.out(word); });
    } catch (const std::exception &) {
        return -1;
    }
}

Parsed parseFile(const QString &file, const QString &name, const std::optional<QString> &matrices,
                 int group, Console &console, bool keepSequences)
{
    Parsed result;
    const int type = detectFileType(file, console);
    if (type == StandardImporter::EMBL) {
        console.out(QStringLiteral("Parsing: ") + name);
        EmblProteinParser parser{QFileInfo(file)};
        parser.setSourceName(name);
        parser.setPrintReadErrors(false);
        // With the file's other lines, in their order.
        parser.setLineMessages([&console](const QString &line) { console.out(line); });
        parser.start();
        result.proteins = parser.getList();
        result.readError = parser.getReadError();
        if (!parser.getReadWarning().isEmpty())
            console.err(QStringLiteral("Warning: ") + parser.getReadWarning());
    } else if (type == StandardImporter::FASTA) {
        FASTAProteinParser parser{QFileInfo(file)};
        parser.setSourceName(name);
        parser.setKeepSequences(keepSequences || matrices);
        parser.start();
        result.proteins = parser.takeList();
        result.readError = parser.getReadError();
    } else if (type < 0) {
        result.unreadable = InputFile::textProblem(file);
    }
    if (!result.readError.isEmpty())
        console.err(QStringLiteral("IOException: ") + result.readError);
    if (!result.unreadable.isEmpty())
        console.err(QStringLiteral("Can not read ") + name + QStringLiteral(": ") +
                    result.unreadable);
    if (result.proteins && !result.proteins->empty() && matrices)
        result.modelFailed = !PNRExport::predictSignalPeptides(*result.proteins, *matrices, group, console);
    return result;
}

} // namespace generator

using generator::Console;
using generator::ReadResult;
using generator::RecordingConsole;

const QString PNRExport::USAGE = QStringLiteral(
    "USAGE: PNRgenerator [-sp matrices] in out\n\nRequired:\nin\tDirectory to read EMBL-files "
    "from\nout\tDirectory to write PNR-files\n\nOptional\n-sp\tInclude signal peptide "
    "prediction. PWM matrices will be searched in directory MATRICES");

namespace {

// The organism group the batch hands on: every protein uses its own.
constexpr int AUTO_GROUP = extProtein::AUTO;

// path as the user gave it, joined with an entry name.
QString childPath(const QString &dir, const QString &name)
{
    QString d = dir;
    while (d.size() > 1 && (d.endsWith(QLatin1Char('/')) || d.endsWith(QDir::separator())))
        d.chop(1);
    if (d.endsWith(QLatin1Char('/')))
        return d + name;
    return d + QLatin1Char('/') + name;
}

// The absolute, symlink-free form of a path that may not exist yet: the
// canonical form of its longest existing ancestor plus the rest.
QString resolvedPath(const QString &path)
{
    QString abs = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    QString probe = abs;
    while (!probe.isEmpty() && !QFileInfo::exists(probe)) {
        const int slash = int(probe.lastIndexOf(QLatin1Char('/')));
        if (slash < 0)
            break;
        rest = probe.mid(slash) + rest;
        probe = probe.left(slash);
        if (probe.isEmpty())
            probe = QStringLiteral("/");
        if (probe == QLatin1String("/"))
            break;
    }
    QString base = QFileInfo(probe).canonicalFilePath();
    if (base.isEmpty())
        base = probe;
    return QDir::cleanPath(base + rest);
}

// Whether the records need their sequences once they are read: for the
// signal-peptide pass, or for a helix pass whose model file is there.
bool sequencesNeeded(const std::optional<QString> &matrices, const QString &helixModel)
{
    return matrices || (!helixModel.isEmpty() && QFileInfo::exists(helixModel));
}

// The helix pass of records read without their sequences, as the model file
// was not there: tells why the model can not be used, as the pass does.
void tellHelixModelMissing(const QString &helixModel, Console &console)
{
    try {
        phmm::TMHSearch::load(helixModel);
        // Made after the records were read: it was not there for them.
        console.err(QStringLiteral("Cannot open ") + helixModel);
    } catch (const std::exception &e) {
        console.err(QString::fromLocal8Bit(e.what()));
    }
}

// The helix pass over records read with their sequences when keep is set
// (without them it tells why the model can not be used); true when it failed
// with a model that "-sp" asked for.
bool helixPassFailed(std::vector<ProteinPtr> &proteins, const QString &helixModel, bool keep,
                     bool withMatrices, Console &console)
{
    if (helixModel.isEmpty())
        return false;
    if (!keep) {
        tellHelixModelMissing(helixModel, console);
        return false;
    }
    return !PNRExport::predictMembraneHelices(proteins, helixModel, console) && withMatrices;
}

bool isInside(const QString &inner, const QString &outer)
{
    if (inner == outer)
        return true;
    const QString prefix = outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/');
    return inner.startsWith(prefix);
}

QString what(const std::exception &e) { return QString::fromLocal8Bit(e.what()); }

// Asks a yes/no question on the console; true only for exactly "y". A
// failing read prints "Input error" and sets *failed.
bool ask(Console &console, const QString &question, bool *failed)
{
    console.out(question);
    QString answer;
    switch (console.readLine(&answer)) {
    case ReadResult::Line:
        return answer == QLatin1String("y");
    case ReadResult::End:
        return false;
    case ReadResult::Error:
        console.err(QStringLiteral("Input error"));
        *failed = true;
        return false;
    }
    return false;
}

// The entries of the folder, each with why it can not be deleted (empty
// when it can): a folder that is not empty is never deleted, and nothing
// in a folder that is not writable.
std::vector<std::pair<QFileInfo, QString>> entriesToDelete(const QString &path)
{
    const QDir dir(path);
    const bool writable = ::access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
    const int denied = errno;
    std::vector<std::pair<QFileInfo, QString>> out;
    for (const QFileInfo &e :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        QString why;
        if (!writable)
            why = QString::fromLocal8Bit(std::strerror(denied));
        else if (e.isDir() && !e.isSymLink() &&
                 !QDir(e.filePath()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                             QDir::System))
            why = QString::fromLocal8Bit(std::strerror(ENOTEMPTY));
        out.emplace_back(e, why);
    }
    return out;
}

// Tells every entry of the folder that can not be deleted ("Can not delete
// <path>: <reason>"); true when there is none.
bool checkDeletable(const QString &path, Console &console)
{
    bool ok = true;
    for (const auto &[e, why] : entriesToDelete(path)) {
        if (!why.isEmpty()) {
            console.err(QStringLiteral("Can not delete %1: %2").arg(e.filePath(), why));
            ok = false;
        }
    }
    return ok;
}

// Deletes every entry of the folder (files, links and empty folders); the
// reason of the first that stays, or empty.
QString deleteEntries(const QString &path)
{
    QString failure;
    for (const auto &[e, why] : entriesToDelete(path)) {
        const QByteArray name = QFile::encodeName(e.filePath());
        const bool removed = e.isDir() && !e.isSymLink() ? ::rmdir(name.constData()) == 0
                                                         : ::unlink(name.constData()) == 0;
        if (!removed && failure.isEmpty())
            failure = e.filePath() + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    return failure;
}

// A console that shows the paths of the new folder as those of the output
// folder, where the files will be: the texts name the files as they end up.
class ShownAs : public Console {
  public:
    ShownAs(Console &inner, const QString &from, const QString &to) : inner(inner), from(from), to(to) {}
    void out(const QString &line) override { inner.out(QString(line).replace(from, to)); }
    void err(const QString &line) override { inner.err(QString(line).replace(from, to)); }
    ReadResult readLine(QString *line) override { return inner.readLine(line); }

  private:
    Console &inner;
    const QString from, to;
};

// The new folder of a batch run beside the output folder
// (".<name>.new-XXXXXX"), with the output folder's permissions. swapIn
// exchanges the two folders in one step and removes the earlier set; a run
// that ends without it removes the new folder and what was written there.
class Staging {
  public:
    explicit Staging(const QString &outDir) : outDir(QFileInfo(outDir).absoluteFilePath()) {}
    ~Staging()
    {
        if (!dir.isEmpty()) {
            deleteEntries(dir);
            ::rmdir(QFile::encodeName(dir).constData());
        }
        if (held >= 0)
            ::close(held);
    }
    Staging(const Staging &) = delete;
    Staging &operator=(const Staging &) = delete;

    bool make(Console &console)
    {
        const QFileInfo out(outDir);
        const QByteArray prefix = "." + ownfiles::fittedName(QFile::encodeName(out.fileName()), 12) + ".new-";
        removeStale(QFile::encodeName(out.absolutePath()), prefix);
        QByteArray pattern = QFile::encodeName(out.absolutePath()) + "/" + prefix + "XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            console.err(QStringLiteral("IOException: can not make a folder beside %1: %2")
                            .arg(outDir, QString::fromLocal8Bit(std::strerror(errno))));
            return false;
        }
        dir = QFile::decodeName(pattern);
        // Held while this run writes, so that no later run takes it for the
        // folder of a run that ended half way.
        held = ::open(pattern.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (held >= 0)
            ::flock(held, LOCK_EX | LOCK_NB);
        struct stat st{};
        if (::stat(QFile::encodeName(outDir).constData(), &st) == 0)
            ::chmod(pattern.constData(), st.st_mode & 07777);
        return true;
    }

    const QString &path() const { return dir; }

    bool swapIn(Console &console)
    {
        const QByteArray from = QFile::encodeName(dir), to = QFile::encodeName(outDir);
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) != 0) {
            // A file system without the exchange: the earlier set goes, the
            // complete new one is moved in file by file.
            const QString failure = deleteEntries(outDir);
            if (!failure.isEmpty()) {
                console.err(QStringLiteral("IOException: ") + failure);
                return false;
            }
            for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
                const QByteArray a = QFile::encodeName(childPath(dir, name));
                const QByteArray b = QFile::encodeName(childPath(outDir, name));
                if (::rename(a.constData(), b.constData()) != 0) {
                    console.err(QStringLiteral("IOException: %1: %2")
                                    .arg(childPath(outDir, name), QString::fromLocal8Bit(std::strerror(errno))));
                    return false;
                }
            }
        }
        // The new folder's name now holds the earlier set; the destructor
        // removes it.
        const QString failure = deleteEntries(dir);
        if (!failure.isEmpty())
            console.err(QStringLiteral("IOException: ") + failure);
        return true;
    }

  private:
    // New folders of this output folder left by runs that ended half way
    // (a signal, a crash): nobody holds them and they did not change for a
    // minute. They hold only files of ours.
    static void removeStale(const QByteArray &parent, const QByteArray &prefix)
    {
        DIR *d = ::opendir(parent.constData());
        if (!d)
            return;
        while (const dirent *e = ::readdir(d)) {
            const QByteArray name(e->d_name);
            if (!name.startsWith(prefix) || name.size() != prefix.size() + 6)
                continue;
            const QByteArray path = parent + '/' + name;
            const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                continue;
            struct stat st{};
            if (::fstat(fd, &st) == 0 && st.st_mtime + 60 <= ::time(nullptr) &&
                ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                const QString folder = QFile::decodeName(path);
                deleteEntries(folder);
                ::rmdir(path.constData());
            }
            ::close(fd);
        }
        ::closedir(d);
    }

    const QString outDir;
    QString dir;
    int held = -1;
};

// One parsed and predicted input file of a batch.
struct FileResult {
    RecordingConsole console;
    std::optional<std::vector<ProteinPtr>> proteins;
    bool said = false;   // why there are no proteins is told already
    bool failed = false; // the file could not be read (whole)
    bool modelFailed = false; // a model of the folder given with "-sp" could not be used
};

// Reads the file at path; messages name it name (the path unless a name
// that is not UTF-8 text is read through an open descriptor).
FileResult processFile(const QString &path, const QString &name,
                       const std::optional<QString> &matrices, int group, const QString &helixModel)
{
    FileResult r;
    // Only regular files are read: a FIFO without a writer would block the
    // batch, a device would never end.
    const InputFile::Kind kind = InputFile::kindOf(path);
    const QString problem = InputFile::problem(path);
    if (kind != InputFile::Kind::Regular && kind != InputFile::Kind::BrokenLink &&
        kind != InputFile::Kind::LinkLoop) {
        r.console.out(QStringLiteral("Skipping ") + name + QStringLiteral(": ") +
                      InputFile::kindText(kind));
        r.said = true;
        return r;
    }
    if (!problem.isEmpty()) {
        r.console.err(QStringLiteral("Can not read ") + name + QStringLiteral(": ") + problem);
        r.said = r.failed = true;
        return r;
    }
    try {
        const bool keep = sequencesNeeded(matrices, helixModel);
        generator::Parsed parsed =
            generator::parseFile(path, name, matrices, group, r.console, keep);
        r.proteins = std::move(parsed.proteins);
        if (!parsed.readError.isEmpty() || !parsed.unreadable.isEmpty())
            r.said = r.failed = true;
        r.modelFailed = parsed.modelFailed;
        // The helix model of a folder given with "-sp" must be there; the
        // one of the working folder is used when there is one.
        if (r.proteins && !r.proteins->empty() &&
            helixPassFailed(*r.proteins, helixModel, keep, matrices.has_value(), r.console))
            r.modelFailed = true;
    } catch (const std::exception &e) {
        r.console.err(what(e));
        r.proteins.reset();
    }
    return r;
}

// Runs processFile over the paths on a few threads; results are taken in
// order with take(i). Tasks run at most a window ahead of the consumer so
// that finished proteomes do not pile up in memory.
class ParallelFiles {
  public:
    ParallelFiles(const QStringList &paths, const QStringList &names,
                  const std::optional<QString> &matrices, int group, const QString &helixModel)
        : paths(paths), names(names), matrices(matrices), group(group), helixModel(helixModel),
          results(std::size_t(paths.size())), done(std::size_t(paths.size()), false)
    {
        const int n = std::min<int>(generator::workerCount(), std::max<int>(1, int(paths.size())));
        window = std::max(2, 2 * n);
        for (int i = 0; i < n; ++i)
            threads.emplace_back([this] { work(); });
    }

    ~ParallelFiles()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopped = true;
        }
        changed.notify_all();
        for (std::thread &t : threads)
            t.join();
    }

    FileResult take(int i)
    {
        std::unique_lock<std::mutex> lock(mutex);
        consumed = i;
        changed.notify_all();
        changed.wait(lock, [&] { return bool(done[std::size_t(i)]); });
        FileResult r = std::move(results[std::size_t(i)]);
        results[std::size_t(i)] = FileResult();
        return r;
    }

  private:
    void work()
    {
        for (;;) {
            int i = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] {
                    return stopped || next >= int(paths.size()) || next < consumed + window;
                });
                if (stopped || next >= int(paths.size()))
                    return;
                i = next++;
            }
            FileResult r = processFile(paths[i], names[i], matrices, group, helixModel);
            {
                std::lock_guard<std::mutex> lock(mutex);
                results[std::size_t(i)] = std::move(r);
                done[std::size_t(i)] = true;
            }
            changed.notify_all();
        }
    }

    const QStringList paths;
    const QStringList names;
    const std::optional<QString> matrices;
    const int group;
    const QString helixModel;
    std::vector<FileResult> results;
    std::vector<bool> done;
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable changed;
    int next = 0;
    int consumed = 0;
    int window = 2;
    bool stopped = false;
};

QString noProteins(const QString &path)
{
    return QStringLiteral("File %1 does not contain any protein sequence.").arg(path);
}

int runBatch(const QString &input, const QString &output, const std::optional<QString> &matrices,
             int group, const QString &helixModel, Console &console)
{
    const QString outDir = output;
    // One run at a time owns the output folder.
    FolderLock lock;
    QString lockError;
    if (!lock.tryLock(outDir, &lockError)) {
        if (lock.isBusy())
            console.err(QStringLiteral("Output directory %1 is in use by another PNRgenerator "
                                       "run !")
                            .arg(outDir));
        else
            console.err(QStringLiteral("IOException: ") + lockError);
        return 1;
    }
    if (!QDir(outDir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                               QDir::System)) {
        bool failed = false;
        if (!ask(console,
                 QStringLiteral("Directory %1 is not empty !\nDelete all files ?").arg(outDir),
                 &failed))
            return failed ? 1 : 0;
        // Everything must go when the new set comes in: an entry that would
        // stay is told now, before anything is written.
        if (!checkDeletable(outDir, console))
            return 1;
    }

    // The run is written into a new folder beside the output folder, which
    // takes the output folder's place only once every file is complete: a
    // run that fails leaves the earlier set as it was.
    Staging staging(outDir);
    if (!staging.make(console))
        return 1;
    const QString stageDir = staging.path();
    ShownAs shown(console, stageDir, outDir);

    bool unread = false;
    // The folder is listed by the bytes of its names, in the order of their
    // texts. A name that is not UTF-8 text has no text that names the file
    // (the folder listing of Qt leaves it out): such a file is opened by
    // its bytes and read through the descriptor, named by its text (with
    // replacement characters) in messages.
    struct Entry {
        QString text;
        QByteArray raw;
    };
    std::vector<Entry> listed;
    const QByteArray inputBytes = QFile::encodeName(input);
    if (DIR *dir = ::opendir(inputBytes.constData())) {
        while (const dirent *e = ::readdir(dir)) {
            const QByteArray raw(e->d_name);
            if (raw != "." && raw != "..")
                listed.push_back({QFile::decodeName(raw), raw});
        }
        ::closedir(dir);
    }
    std::sort(listed.begin(), listed.end(), [](const Entry &x, const Entry &y) {
        const int c = x.text.compare(y.text);
        return c != 0 ? c < 0 : x.raw < y.raw;
    });
    std::vector<int> descriptors;
    struct CloseAll {
        std::vector<int> &fds;
        ~CloseAll()
        {
            for (int fd : fds)
                ::close(fd);
        }
    } closeAll{descriptors};
    QStringList paths, names;
    for (const Entry &e : listed) {
        const QString path = childPath(input, e.text);
        if (QFile::encodeName(e.text) == e.raw) {
            paths << path;
            names << path;
            continue;
        }
        const int fd = ::open((inputBytes + '/' + e.raw).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            console.err(QStringLiteral("Can not read %1: %2")
                            .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
            unread = true;
            continue;
        }
        descriptors.push_back(fd);
        paths << QStringLiteral("/proc/self/fd/%1").arg(fd);
        names << path;
    }

    // "mapping.txt" is written whole at the end, like every file here,
    // through the atomic writer.
    QByteArray mapping;
    bool modelsFailed = false;
    QHash<QString, QString> table;
    std::vector<std::pair<objstream::NodePtr, objstream::NodePtr>> entries;
    try {
        ParallelFiles tasks(paths, names, matrices, group, helixModel);
        for (int i = 0; i < int(paths.size()); ++i) {
            FileResult r = tasks.take(i);
            r.console.replay(console);
            unread = unread || r.failed;
            modelsFailed = modelsFailed || r.modelFailed;
            if (!r.proteins || r.proteins->empty()) {
                if (!r.said)
                    console.out(noProteins(names[i]));
                continue;
            }
            const QString organism = r.proteins->front()->getOrganism();
            QString fileName;
            const auto known = table.constFind(organism);
            if (known != table.constEnd()) {
                fileName = *known;
            } else {
                fileName = QStringLiteral("PNR") + numtext::format(i, QStringLiteral("0000")) +
                           QStringLiteral(".pnr");
                table.insert(organism, fileName);
                entries.emplace_back(objstream::Node::makeString(organism),
                                     objstream::Node::makeString(fileName));
                mapping += (organism + QStringLiteral("\t\t\t") + fileName + QLatin1Char('\n'))
                               .toLocal8Bit();
            }
            const QString target = childPath(stageDir, fileName);
            if (QFileInfo::exists(target))
                PNRExport::append2File(target, *r.proteins, &shown);
            else
                PNRExport::write2File(target, std::move(*r.proteins), organism, &shown);
        }
        QString error;
        if (!writeFileAtomically(childPath(stageDir, QStringLiteral("mapping.txt")), mapping, &error))
            throw Error(error);
        const QByteArray obj = objstream::writeStream(objstream::makeHashtable(entries));
        if (!writeFileAtomically(childPath(stageDir, QStringLiteral("mapping.obj")), obj, &error))
            throw Error(error);
    } catch (const std::exception &e) {
        shown.err(QStringLiteral("IOException: ") + what(e));
        return 1;
    }
    if (!staging.swapIn(console))
        return 1;
    // Files that could not be read, and models asked for that could not be
    // used, are told above; the batch went on and wrote what it could, but
    // the run did not do all it was asked.
    return unread || modelsFailed ? 1 : 0;
}

const SearchMatrix *matrixFor(int code, const SearchMatrix &gramp, const SearchMatrix &gramn,
                              const SearchMatrix &eukarya)
{
    switch (code) {
    case extProtein::GRAMP:
        return &gramp;
    case extProtein::GRAMN:
        return &gramn;
    case extProtein::EUKARYA:
        return &eukarya;
    default:
        return nullptr;
    }
}

} // namespace

int PNRExport::main(const QStringList &args, Console &console)
{
    if (args.size() != 2 && args.size() != 4) {
        console.out(USAGE);
        return 1;
    }
    if (args.size() == 4 && args[0] != QLatin1String("-sp")) {
        console.out(USAGE);
        return 1;
    }
    std::optional<QString> matrices;
    QString input = args[0];
    QString output = args[1];
    if (args.size() == 4) {
        matrices = args[1];
        input = args[2];
        output = args[3];
    }

    const QFileInfo in(input);
    const InputFile::Kind kind = InputFile::kindOf(input);
    if (kind == InputFile::Kind::Missing && input.contains(QChar::ReplacementCharacter)) {
        console.err(QStringLiteral("Can not read input: %1 (%2) !").arg(input, InputFile::problem(input)));
        return 1;
    }
    if (kind == InputFile::Kind::Missing) {
        // A missing file beside an existing output file is no folder.
        const QFileInfo out(output);
        if (out.exists() && !out.isDir())
            console.out(QStringLiteral("Can not find input file: %1 !").arg(input));
        else
            console.out(QStringLiteral("Can not find input directory: %1 !").arg(input));
        return 1;
    }
    if (kind == InputFile::Kind::Directory ? !in.isReadable() || !in.isExecutable()
                                           : !InputFile::problem(input).isEmpty()) {
        const QString why = kind == InputFile::Kind::Directory ? QStringLiteral("not readable")
                                                               : InputFile::problem(input);
        console.err(QStringLiteral("Can not read input: %1 (%2) !").arg(input, why));
        return 1;
    }
    if (matrices && !QFileInfo::exists(*matrices)) {
        console.out(QStringLiteral("Can not find matrices directory: %1 !").arg(*matrices));
        return 1;
    }
    if (in.isDir()) {
        const QString a = resolvedPath(input);
        const QString b = resolvedPath(output);
        if (isInside(a, b) || isInside(b, a)) {
            console.err(QStringLiteral("Output directory %1 must not be the input directory %2, "
                                       "lie inside it or contain it !")
                            .arg(output, input));
            return 1;
        }
    }
    if (!QFileInfo::exists(output)) {
        bool failed = false;
        if (!ask(console,
                 QStringLiteral("Output directory %1 does not exist.\nCreate directory ?")
                     .arg(output),
                 &failed))
            return failed ? 1 : 0;
        if (!QDir().mkdir(output)) {
            console.err(QStringLiteral("Can not create output directory: %1 !").arg(output));
            return 1;
        }
    }
    const QString helixModel = matrices ? childPath(*matrices, QStringLiteral("tmh.obj"))
                                        : QStringLiteral("tmh.obj");
    return generatePNRData(input, output, matrices, AUTO_GROUP, helixModel, console);
}

int PNRExport::generatePNRData(const QString &input, const QString &output,
                               const std::optional<QString> &matrices, int group,
                               const QString &helixModel, Console &console)
{
    const QFileInfo in(input);
    const QFileInfo out(output);
    if (in.isDir() && out.isDir())
        return runBatch(input, output, matrices, group, helixModel, console);
    if (in.exists() && !in.isDir() && !out.isDir()) {
        // A pipe or FIFO is read once, into a copy that is parsed.
        InputFile source(input);
        QString why;
        if (!source.open(&why)) {
            console.err(QStringLiteral("Can not read input: %1 (%2) !").arg(input, why));
            return 1;
        }
        const bool keep = sequencesNeeded(matrices, helixModel);
        generator::Parsed parsed;
        try {
            parsed = generator::parseFile(source.path(), input, matrices, group, console, keep);
        } catch (const std::exception &e) {
            console.err(what(e));
        }
        std::optional<std::vector<ProteinPtr>> &list = parsed.proteins;
        if (!parsed.readError.isEmpty() || !parsed.unreadable.isEmpty())
            return 1; // told by parseFile; nothing is written from a part
        if (!list || list->empty()) {
            console.out(noProteins(input));
            return 1;
        }
        const bool modelFailed =
            helixPassFailed(*list, helixModel, keep, matrices.has_value(), console) ||
            parsed.modelFailed;
        try {
            if (generator::recordsKeptToExit) {
                write2File(output, *list, QStringLiteral("unknown organism"), &console);
                // Never freed: the process ends next and takes the memory
                // back whole.
                generator::keptRecordsAtExit = new std::vector<ProteinPtr>(std::move(*list));
            } else {
                write2File(output, std::move(*list), QStringLiteral("unknown organism"), &console);
            }
        } catch (const std::exception &e) {
            console.err(QStringLiteral("IOException: ") + what(e));
            return 1;
        }
        return modelFailed ? 1 : 0;
    }
    console.err(QStringLiteral("Can not write proteome files from %1 to %2: the input and the "
                               "output must both be directories, or the input a file and the "
                               "output no directory !")
                    .arg(input, output));
    return 1;
}

int PNRExport::generatePNRData(const QString &input, const QString &output,
                               const std::optional<QString> &matrices, int group,
                               Console &console)
{
    return generatePNRData(input, output, matrices, group, QString(), console);
}

std::optional<std::vector<ProteinPtr>>
PNRExport::sequences2PNR(const QString &file, const std::optional<QString> &matrices, int group,
                         const QString &helixModel, Console &console)
{
    std::optional<std::vector<ProteinPtr>> result = sequences2PNR(file, matrices, group, console);
    if (result && !result->empty())
        predictMembraneHelices(*result, helixModel, console);
    return result;
}

std::optional<std::vector<ProteinPtr>>
PNRExport::sequences2PNR(const QString &file, const std::optional<QString> &matrices, int group,
                         Console &console)
{
    try {
        return generator::parseFile(file, file, matrices, group, console).proteins;
    } catch (const std::exception &e) {
        console.err(what(e));
        return std::nullopt;
    }
}

bool PNRExport::predictSignalPeptides(std::vector<ProteinPtr> &proteins, const QString &matrices,
                                      int group, Console &console)
{
    if (proteins.empty())
        return true;
    std::optional<SearchMatrix> gramn, gramp, eukarya;
    const auto loadMatrix = [&](std::optional<SearchMatrix> &m, const char *name) {
        try {
            m = SearchMatrix::load(childPath(matrices, QString::fromLatin1(name)));
        } catch (const std::exception &e) {
            console.err(QStringLiteral("Error opening PWM-matrix: ") + what(e));
        }
    };
    loadMatrix(gramn, "gramn.smx");
    loadMatrix(gramp, "gramp.smx");
    loadMatrix(eukarya, "eukarya.smx");
    if (!gramn || !gramp || !eukarya)
        return false;

    console.out(QStringLiteral("Predicting signal peptides for: ") +
                proteins.front()->getOrganism());
    // Scored on every core, applied and reported in list order.
    struct Result {
        bool scored = false;
        SignalPeptideScan scan;
        QString error;
    };
    std::vector<Result> results(proteins.size());
    parallelFor(int(proteins.size()), [&](int i) {
        const ProteinPtr &p = proteins[std::size_t(i)];
        int code = group;
        if (group == AUTO_GROUP) {
            const auto *e = dynamic_cast<const extProtein *>(p.get());
            code = e ? e->getOrganismGroup() : extProtein::GRAMP;
        }
        const SearchMatrix *m = matrixFor(code, *gramp, *gramn, *eukarya);
        if (!m)
            return;
        Result &r = results[std::size_t(i)];
        try {
            r.scan = m->scanSignalPeptide(p->getAAsequence());
            r.scored = true;
        } catch (const std::exception &e) {
            r.error = what(e);
        }
    });
    bool ok = true;
    for (std::size_t i = 0; i < proteins.size(); ++i) {
        const Result &r = results[i];
        if (r.scored) {
            proteins[i]->setCleavagePosition(r.scan.position, r.scan.probability);
        } else if (!r.error.isNull()) {
            console.err(r.error);
            ok = false;
        }
    }
    Protein::recalculateOnAllCores(proteins);
    return ok;
}

bool PNRExport::predictMembraneHelices(std::vector<ProteinPtr> &proteins,
                                       const QString &modelFile, Console &console)
{
    try {
        const phmm::TMHSearch search = phmm::TMHSearch::load(modelFile);
        console.out(QStringLiteral("Predicting membrane helices..."));
        // Counted on every core; applied in list order up to the first
        // protein that fails, whose error ends the step as with one thread.
        struct Result {
            std::size_t helices = 0;
            std::exception_ptr error;
        };
        std::vector<Result> results(proteins.size());
        parallelFor(int(proteins.size()), [&](int i) {
            const ProteinPtr &p = proteins[std::size_t(i)];
            QString sequence = p->getAAsequence();
            if (p->getCleavageProbability() >= 0.5f)
                sequence = sequence.mid(std::max(0, p->getCleavagePosition()));
            try {
                results[std::size_t(i)].helices = search.searchTMH(sequence).size();
            } catch (...) {
                results[std::size_t(i)].error = std::current_exception();
            }
        });
        for (std::size_t i = 0; i < proteins.size(); ++i) {
            if (results[i].error)
                std::rethrow_exception(results[i].error);
            proteins[i]->setTMhelices(static_cast<std::int16_t>(
                std::min<std::size_t>(results[i].helices, std::size_t(INT16_MAX))));
        }
    } catch (const std::exception &e) {
        console.err(what(e));
        return false;
    }
    return true;
}

} // namespace pelnora
