#pragma once
// FileCommands: the main window's file and project commands - new project,
// open, save, print, the web-service and microarray imports, the image export
// and the matching of an experimental with the virtual gel. It keeps what
// these commands start (the monitors and merges of running loads and saves,
// the microarray dialog, the experimental gel window) and sees the main
// window only through the parts handed to it.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace pelnora
{

class ArrayDataImportDialog;
class DialogRegistry;
class GelDialogMaster;
class GUINETMaster;
class PrintableGelPanel;
class ProgressMonitor;
class ProteinModel;
class Saveable;
class WindowList;
class expGelFrame;

class FileCommands : public QObject
{
    Q_OBJECT

  public:
    // The parts of the main window the commands use.
    struct Parts {
        // Owner of the boxes and dialogs.
        QWidget *window = nullptr;
        GUINETMaster *master = nullptr;
        // Merges a loaded project.
        Saveable *merger = nullptr;
        GelDialogMaster *gelDialogs = nullptr;
        DialogRegistry *dialogs = nullptr;
        WindowList *windows = nullptr;
        ProteinModel *model = nullptr;
        PrintableGelPanel *gel = nullptr;
        // Whether a load or save is running.
        std::function<bool()> busy;
    };

    explicit FileCommands(Parts parts, QObject *parent = nullptr);
    ~FileCommands() override;

    // Empties the model, disposes the listed windows and the experimental gel.
    void clearProject();
    // "Loose all data ?", then clears. New, Open and Save refuse (with a
    // box) while a load, a save or the microarray import runs; the microarray
    // import refuses while a load or save runs.
    void newProject();
    void openFile();
    void saveFile();
    void printGel();
    void webImport();
    // Shows the microarray import dialog (made on first use, after a
    // warning that the feature is in beta stage).
    void importArrayData();
    void exportImage();
    // Brings the listed experimental gel window forward, or opens one over
    // an image the user chooses.
    void matchGels();

    // Lets go of the monitors and merges of finished loads and saves; only
    // while nothing runs.
    void releaseMonitors();

    ArrayDataImportDialog *getArrayDialog() const { return arrayDialog; }
    // The experimental gel window, or null; replace takes over a new one
    // (null: the old one goes).
    expGelFrame *experimentalGel() const;
    void replaceExperimentalGel(expGelFrame *frame);
    // Takes the window out of the window list, then lets it go.
    void dropExperimentalGel();
    // Deletes the window at once (the main window goes).
    void deleteExperimentalGel();

  private:
    // Says so and returns true while a load or save runs, or (arrayImportToo)
    // the microarray import.
    bool refuseWhileBusy(bool arrayImportToo = true);
    bool askToLoseData();
    void loadProject(const QString &file, bool replace);
    void startImport(const QString &file, bool replace);
    QString chooseImage();

    Parts parts;
    ArrayDataImportDialog *arrayDialog = nullptr;
    QPointer<expGelFrame> expgelframe;
    // Monitors of running loads and saves; released once nothing runs.
    std::vector<std::unique_ptr<ProgressMonitor>> monitors;
    // The project merges of running loads; released with the monitors.
    std::vector<std::unique_ptr<Saveable>> merges;
};

} // namespace pelnora
