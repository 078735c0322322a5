#pragma once
// The command-line gel renderer: reads one annotated genome (an EMBL file),
// predicts signal peptides (and on request transmembrane helices) for its
// proteins and writes, into the folder of the given image path, a PNG of the
// virtual 2D gel, a project file with the proteins and three groups, and
// optionally a statistics line in a log shared by many runs. Runs on files of
// the same organism (a chromosome and its plasmids) accumulate into one
// picture and one project.
//
// It drives the import dispatcher directly, as its acceptor, and draws with
// the gel painter, the axes and the colour bar of the desktop program. It
// needs no display: the program switches Qt to its off-screen platform.

#include "model/ColorMap.h"
#include "model/ImportAcceptor.h"
#include "model/Masters.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace pelnora {

class CombiList;
class StandardImporter;

class EMBL2Kavodra : public ImportAcceptor, public simpleMaster {
  public:
    using Printer = std::function<void(const QString &text)>;

    static const QString USAGE;
    // Name of the organism used for files when the input names none.
    static const QString UNKNOWN_ORGANISM;

    EMBL2Kavodra();
    EMBL2Kavodra(const QString &emblin, const QString &gelout, bool spp, bool tmh, int width,
                 int height);
    EMBL2Kavodra(const QString &emblin, const QString &gelout, bool spp, bool tmh, int width,
                 int height, float ph1, float ph2, float mw1, float mw2);
    ~EMBL2Kavodra() override;

    // The program: args without the program name; texts go to out (standard
    // output) and err (standard error). Returns the exit status: -1 for bad
    // arguments, 1 for any other failure, 0 on success.
    static int main(const QStringList &args);
    static int main(const QStringList &args, const Printer &out, const Printer &err);

    // Pre-scans the input, runs the import on this thread and, through
    // setProteins, writes the results. Returns the exit status.
    int saveGel();

    // ImportAcceptor: the rendering and writing of the imported proteins.
    void setProteins(std::shared_ptr<CombiList> list) override;
    void setWaiting(bool) override {}
    bool isWaiting() const override { return false; }
    QObject *getComponent() override { return nullptr; }

    // simpleMaster: the imported proteins; the rest does nothing.
    CombiList *getVisibleProteins() override { return proteins.get(); }
    ProteinGroup *getGroups() override { return nullptr; }
    ProteinGroupElement *getAllProteins() override;
    void gelRepaint() override {}
    void fireImport(ProteinImport *, const QString &) override {}
    void fireImport(ProteinImport *) override {}
    void jbInit() {}

    // Draws the picture into a context of width x height pixels.
    void paintGel(QPainter &g);
    // For a process that ends right after main: the renderer and its
    // proteins are not freed (the system takes the memory back whole at
    // the end). Off by default.
    static void keepToExit(bool keep);

    void setLog(const std::optional<QString> &file) { log = file; }
    std::optional<QString> getLog() const { return log; }
    void setBatchMode(bool on) { batchMode = on; }
    bool isBatchMode() const { return batchMode; }
    void setSavePNR(bool on) { savepnr = on; }
    void setPrinters(Printer out, Printer err);

    // The file name of an organism: every white-space character followed by
    // "/" becomes "_", then any other "/" (and NUL) too. Empty for names that
    // would leave the target folder ("", ".", "..").
    static QString organismFileName(const QString &organism);
    // The statistics line of an organism over proteins (with its "\n").
    static QString statisticsLine(const QString &organism, const CombiList &proteins);

    // The picture and project paths of the last run (empty before).
    QString getPictureFile() const { return pictureFile; }
    QString getProjectFile() const { return projectFile; }
    QString getOrganism() const { return organism; }
    int getOrganismGroup() const { return gram; }
    std::shared_ptr<CombiList> getProteins() const { return proteins; }
    // The exit status of the last run.
    int getStatus() const { return status; }

  private:
    QString targetDir() const;
    bool loadPrevious(const QString &pnr);
    // The new statistics log (false after a failure, told).
    bool logData(QByteArray *data);
    // The new project, or false and what to tell. Only reads the proteins
    // (markStored marks those it shows before): it runs beside the drawing
    // and the encoding of the picture.
    bool projectData(QByteArray *data, QString *failure);
    // Marks the proteins the picture shows (membrane proteins with -t, else
    // secreted ones) visible and every other one not; returns the shown
    // ones and the most helices of any protein.
    std::vector<ProteinPtr> markShown(int *maxHelices);
    // Marks the proteins the project shows besides: those with a helix or
    // a likely signal peptide.
    void markStored();
    // Draws the picture of the shown proteins (as markShown returned them).
    void paintShown(QPainter &g, const std::vector<ProteinPtr> &shown, int maxHelices);
    void fail(const QString &text);

    QString emblin;
    QString gelout;
    int width = 640;
    int height = 480;
    QString organism;
    int gram = -1;
    float ph1 = 3.0f;
    float ph2 = 10.0f;
    float mw1 = 2000.0f;
    float mw2 = 250000.0f;
    ColorMapPtr map;
    std::shared_ptr<CombiList> proteins;
    std::optional<QString> log;
    bool tmh = false;
    bool spp = true;
    bool batchMode = false;
    bool savepnr = true;

    Printer out;
    Printer err;
    QString pictureFile;
    QString projectFile;
    std::shared_ptr<void> projectParts; // what the last project was made from
    bool delivered = false;
    int status = 0;
    StandardImporter *running = nullptr; // the import that is delivering
};

} // namespace pelnora
