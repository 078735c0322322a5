#pragma once
// The project file: a ZIP archive with "PNR.bin" (proteins, groups, plotted
// proteins, amino-acid table, gel settings), "image.png" (the experimental
// gel) and "spots.bin" (its landmarks). BinarySave writes it on a worker
// thread from a snapshot taken on the GUI thread; BinaryLoad reads it on a
// worker thread and hands the snapshot to the GUI thread.

#include "base/Error.h"
#include "base/GuiThread.h"
#include "io/PNRSave.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelnora {

class DataReader;
class GUIMaster;
class ProgressMonitor;
class ProteinGroup;
class CombiList;

// A project file that cannot be read or written.
class ProjectFileError : public Error {
  public:
    using Error::Error;
};

namespace projectformat {
constexpr std::int8_t VERSION = 1;
// "PNR.bin" of a snapshot; the amino-acid table is the snapshot's or, when
// it has none, the calculator's current one.
QByteArray encodeMain(const PNRSave &save);
// Reads "PNR.bin" into save (proteins, table, groups, on-gel list, gel
// settings). Every count, length and position is checked; throws
// FormatError or UnknownIdError on damaged data and ProjectFileError on an
// unknown version.
void decodeMain(const QByteArray &data, PNRSave &save, ProgressMonitor *monitor = nullptr);
void decodeMain(DataReader &in, PNRSave &save, ProgressMonitor *monitor = nullptr);
QByteArray encodeSpots(const std::vector<IDSpot> &spots);
std::vector<IDSpot> decodeSpots(const QByteArray &data);
std::vector<IDSpot> decodeSpots(DataReader &in);
// The deflate level of project files. For the 100 000-protein bench project
// (bench/project.cpp, BM_SaveAtLevel) the whole save at level 1 takes less
// than half the time of level 6 (about 115 ms against 265, of which 45 are the
// encoding) and the file is 4 % larger (1.98 MB against 1.90).
constexpr int DEFLATE_LEVEL = 1;
// The entries, in order, as the bytes of a deflated ZIP archive (deflate
// level 1 to 9).
QByteArray encodeArchive(const std::vector<std::pair<QString, QByteArray>> &entries,
                         const std::function<void(double)> &progress = {},
                         int level = DEFLATE_LEVEL);
// Writes the entries as an archive through the atomic file writer: the
// target is replaced only when the whole archive is on disk. Throws
// ProjectFileError with the file and the reason.
void writeArchive(const QString &file, const std::vector<std::pair<QString, QByteArray>> &entries,
                  const std::function<void(double)> &progress = {},
                  int level = DEFLATE_LEVEL);
// The entries of an archive, in archive order; with names given, only the
// entries of those names (no other is unpacked). Throws ProjectFileError.
std::vector<std::pair<QString, QByteArray>> readArchive(const QString &file,
                                                         const QStringList &names = {});
// Reads a project file: only "PNR.bin", "image.png" and "spots.bin", each
// no further than its layout can hold (the counts of "PNR.bin" and
// "spots.bin", the dimensions of the image); an entry whose content does not
// fill it exactly is damaged. Throws on any error, with libzip's reason
// where it has one.
PNRSave load(const QString &file, ProgressMonitor *monitor = nullptr);
} // namespace projectformat

class BinarySave : public std::enable_shared_from_this<BinarySave> {
  public:
    static constexpr std::int8_t version = projectformat::VERSION;

    // Takes the snapshot at once (call on the GUI thread): the groups, the
    // protein list, the plotted proteins, the landmarks, the image and the
    // gel settings. Group members and landmarks whose protein is not in
    // allProteins cannot be stored and are left out.
    BinarySave(const ProteinGroup &group, const CombiList &allProteins,
               const CombiList &proteinsOnGel, const std::vector<Spot> *spots,
               const QImage &image, const GelSetting &setting);

    // Sets the monitor's maximum, then writes the file on a new thread.
    // When done (or failed), lockGUI(false) runs on the GUI thread; a
    // failure first shows "Error writing File: <name>" ("I/O-Error").
    void startExport(ProgressMonitor *monitor, const QString &file, GUIMaster *master);
    // Writes the file on the calling thread through the atomic file writer;
    // throws ProjectFileError (the old file then stays as it was).
    void write(const QString &file);
    // The bytes of the file that write() would write; throws ProjectFileError.
    QByteArray archive() const;
    // The worker body of startExport.
    void run();

    const PNRSave &getSave() const { return save; }

  private:
    std::vector<std::pair<QString, QByteArray>> entries() const;

    PNRSave save;
    QByteArray mainEntry;
    QByteArray spotsEntry;
    std::string encodeError; // why the snapshot cannot be stored, or empty
    int groupMembers = 0;
    QString file;
    ProgressMonitor *monitor = nullptr;
    GUIMaster *master = nullptr;
    GuiTarget masterSteps; // the steps for master go with it
};

class BinaryLoad : public std::enable_shared_from_this<BinaryLoad> {
  public:
    static constexpr std::int8_t version = projectformat::VERSION;

    BinaryLoad() = default;
    explicit BinaryLoad(const QString &file) : file(file) {}
    BinaryLoad(Saveable *savemaster, GUIMaster *master, const QString &file,
               ProgressMonitor *monitor);

    // Starts run() on a new thread.
    void start();
    // Reads the file, then on the GUI thread installs the amino-acid table,
    // hands the snapshot to setSave and calls lockGUI(false). An unreadable
    // file shows "Error reading File: <name>" ("I/O-Error") instead of the
    // hand-over.
    void run();
    // Reads the file into the snapshot; throws on any error.
    void loadData();
    const PNRSave &getSave() const { return save; }

  private:
    GUIMaster *master = nullptr;
    Saveable *savemaster = nullptr;
    QString file;
    ProgressMonitor *monitor = nullptr;
    // The steps for master (and savemaster, which it owns) go with it.
    GuiTarget masterSteps;
    PNRSave save;
};

} // namespace pelnora
