#pragma once
// The older XML form of a project file: a ZIP archive with an optional
// "image.png" (the experimental gel image, written first) and "xml-data",
// the project snapshot as XML:
//
//   <pnr-save all-proteins-visible="true">
//     <protein id=".." acc-no=".." ... visible="true">
//       <sequence>mkv...</sequence> <signal key="CAI" value="0.7"/> ...
//     </protein> ...
//     <group name=".." color=".." transparency=".." visible="..">0 4 7</group> ...
//     <proteins-on-gel>0 4</proteins-on-gel>
//     <spot protein="4" x="10.0" y="20.0"/> ...
//     <gel-setting>hex of the binary gel-setting block</gel-setting>
//   </pnr-save>
//
// Groups, the plotted proteins and spots refer to proteins by their position
// in the protein list. Numbers use the shortest text that reads back exactly.
// The binary project file (ProjectFile.h) is the form the program writes.

#include "base/GuiThread.h"
#include "io/PNRSave.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QThread>
#include <vector>

namespace pelnora {

class CombiList;
class GUIMaster;
class ProgressMonitor;
class ProteinGroup;

namespace xmlproject {
const QString XML_ENTRY = QStringLiteral("xml-data");
const QString IMAGE_ENTRY = QStringLiteral("image.png");
QByteArray encode(const PNRSave &save);
// Throws FormatError on malformed XML or values, UnknownIdError on a
// position that names no protein of the list.
PNRSave decode(const QByteArray &xml);
} // namespace xmlproject

class XMLSave : public QThread {
  public:
    // The text of the progress monitor that startExport's caller shows.
    static inline const QString MONITOR_MESSAGE = QStringLiteral("Saving, please wait....");

    // Takes the snapshot at once (call on the GUI thread).
    XMLSave(const ProteinGroup &group, const CombiList &allProteins,
            const CombiList &proteinsOnGel, const std::vector<Spot> *spots, const QImage &image,
            const GelSetting &setting);
    ~XMLSave() override;

    // Writes the archive to file on this thread object; monitor (created by
    // the caller with MONITOR_MESSAGE) is closed at the end.
    void startExport(const QString &file, ProgressMonitor *monitor = nullptr);
    // Writes the archive; errors are printed on standard output. The target
    // is replaced only when the whole archive has been written.
    void run() override;
    // Whether the last run wrote the file.
    bool succeeded() const { return ok; }

  private:
    PNRSave save;
    QByteArray xml;
    QString file;
    ProgressMonitor *monitor = nullptr;
    bool ok = false;
};

class XMLLoad : public QThread {
  public:
    XMLLoad() = default;
    ~XMLLoad() override;

    // Reads file on this thread object and hands the snapshot to the
    // receiver given here or before.
    void startImport(const QString &file);
    void startImport(const QString &file, Saveable *saveMaster, GUIMaster *master);
    // Reads "xml-data" and "image.png"; on success saveMaster->setSave runs
    // on the GUI thread. Errors are printed on standard output.
    void run() override;
    const PNRSave &getSave() const { return save; }
    bool succeeded() const { return ok; }

  private:
    Saveable *saveMaster = nullptr;
    GUIMaster *master = nullptr;
    GuiTarget masterSteps; // the hand-over goes with the window that asked
    QString file;
    PNRSave save;
    bool ok = false;
};

} // namespace pelnora
