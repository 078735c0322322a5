#include "app/FileCommands.h"

#include "app/ProteinModel.h"
#include "app/ScreenCentre.h"
#include "app/WindowList.h"
#include "base/Error.h"
#include "base/Prompter.h"
#include "dialogs/ArrayDataImportDialog.h"
#include "dialogs/DialogRegistry.h"
#include "dialogs/Export_Dialog.h"
#include "dialogs/ImportDialog.h"
#include "dialogs/QtProgressMonitor.h"
#include "dialogs/XMLImportDialog2.h"
#include "expgel/expGelFrame.h"
#include "expgel/expGelPanel.h"
#include "gel/PrintableGelPanel.h"
#include "io/ProjectFile.h"
#include "io/StandardImporter.h"
#include "model/CombiList.h"
#include "model/ProteinGroup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPrintDialog>
#include <QPrinter>

namespace pelnora
{

namespace
{

// Whether a file that is no readable project still looks like one: its name
// ends in ".pnr" or it starts with the signature of a ZIP archive.
bool looksLikeProject(const QFileInfo &info)
{
    if (info.suffix().compare(QLatin1String("pnr"), Qt::CaseInsensitive) == 0)
        return true;
    QFile f(info.filePath());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray magic = f.read(4);
    return magic == QByteArray("PK\x03\x04", 4) || magic == QByteArray("PK\x05\x06", 4);
}

// Merges a project that the loader has read; the current project is cleared
// first when the user agreed to lose it.
class ProjectReplacement : public Saveable
{
  public:
    ProjectReplacement(FileCommands *files, Saveable *merger, bool clear)
        : files(files), merger(merger), clear(clear)
    {
    }
    void setSave(const PNRSave &save) override
    {
        if (clear)
            files->clearProject();
        merger->setSave(save);
    }

  private:
    FileCommands *files;
    Saveable *merger;
    bool clear;
};

// The save rule: the name is cut at the last "." of the file name itself,
// then ".pnr".
QString projectFileName(const QString &chosen)
{
    const QFileInfo info(chosen);
    QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name = name.left(dot);
    const QString dir = info.path();
    return (dir.isEmpty() || dir == QLatin1String(".") ? QString() : dir + QLatin1Char('/')) +
           name + QStringLiteral(".pnr");
}

} // namespace

FileCommands::FileCommands(Parts parts, QObject *parent) : QObject(parent), parts(std::move(parts))
{
}

FileCommands::~FileCommands() = default;

// ---------------------------------------------------------------------------
// New and clear

void FileCommands::clearProject()
{
    // The experimental gel belongs to the project, also when its window was closed.
    if (expgelframe) {
        expgelframe->hide();
        expgelframe->deleteLater();
        expgelframe = nullptr;
    }
    parts.model->clear();
    parts.gel->repaint();
    if (parts.windows)
        parts.windows->clear();
}

bool FileCommands::askToLoseData()
{
    return Prompter::instance().question(parts.window, QStringLiteral("Loose all data ?"),
                                         QStringLiteral("New Project"), Prompter::Buttons::YesNo,
                                         Prompter::Icon::Question) != Prompter::Answer::No;
}

void FileCommands::newProject()
{
    if (refuseWhileBusy())
        return;
    if (askToLoseData())
        clearProject();
}

bool FileCommands::refuseWhileBusy(bool arrayImportToo)
{
    // The microarray import stores its values on the loaded proteins when it
    // ends; loads and saves work on the model from their own threads.
    QString running;
    if (arrayImportToo && arrayDialog && arrayDialog->isImporting())
        running = QStringLiteral("array-data import");
    else if (parts.busy && parts.busy())
        running = QStringLiteral("load or save");
    else
        return false;
    Prompter::instance().message(parts.window,
                                 QStringLiteral("Please wait until the running ") + running +
                                     QStringLiteral(" has finished."),
                                 QStringLiteral("Warning"), Prompter::Icon::Warning);
    return true;
}

// ---------------------------------------------------------------------------
// Open

void FileCommands::openFile()
{
    if (refuseWhileBusy())
        return;
    Prompter &prompter = Prompter::instance();
    // The current project is cleared only once the user has committed to the
    // new file: when a project has been read, or an import hands over its
    // proteins. Every cancel on the way keeps it.
    bool replace = false;
    if (!parts.model->all()->isEmpty()) {
        if (!askToLoseData())
            return;
        replace = true;
    }
    // "all Pelnora files" comes first so that it is the selected filter.
    const QStringList filters = {
        QStringLiteral("all Pelnora files (*.pnr *.embl *.gbk *.fasta)"),
        QStringLiteral("*.pnr PNR-Data (*.pnr)"),
        QStringLiteral("*.embl EMBL-Data (*.embl)"),
        QStringLiteral("*.gbk GenBank-Data (*.gbk)"),
        QStringLiteral("*.fasta FASTA-Data (*.fasta)"),
    };
    const QString file = prompter.file(parts.window, QStringLiteral("Open"),
                                       parts.master->getRcIn(), filters, Prompter::FileMode::Open);
    if (file.isEmpty())
        return;
    const QFileInfo info(file);
    parts.master->setRcIn(info.absolutePath());
    const int type = StandardImporter::getFileType(info);
    if (type == StandardImporter::PNR || (type == -1 && looksLikeProject(info))) {
        // A damaged project goes to the loader too, which reports it; the
        // project is replaced only when the load succeeds.
        loadProject(info.absoluteFilePath(), replace);
    } else if (type == -1) {
        prompter.message(parts.window,
                         QStringLiteral("Unknown file format: ") +
                             QDir::toNativeSeparators(info.absoluteFilePath()),
                         QStringLiteral("Error"), Prompter::Icon::Error);
    } else {
        startImport(info.absoluteFilePath(), replace);
    }
}

void FileCommands::loadProject(const QString &file, bool replace)
{
    merges.push_back(std::make_unique<ProjectReplacement>(this, parts.merger, replace));
    monitors.push_back(std::make_unique<QtProgressMonitor>(
        parts.window, QStringLiteral("Loading..."), QString(), 0, 100));
    auto load = std::make_shared<BinaryLoad>(merges.back().get(), parts.master, file,
                                             monitors.back().get());
    parts.master->lockGUI(true);
    load->start();
    parts.gel->repaint();
}

void FileCommands::startImport(const QString &file, bool replace)
{
    auto *d = new ImportDialog(parts.master, file, true);
    if (replace) {
        // The project stays through every Cancel and close of the dialog; it
        // goes only once the import hands over its proteins, just before they
        // are merged.
        connect(
            d, &ImportDialog::importAccepted, this,
            [this, d] {
                clearProject();
                // The import widened the signal ranges over the old project's;
                // they are those of the new proteins alone.
                for (const ProteinPtr &p : d->getList())
                    if (p)
                        p->addToSignalRanges();
            },
            Qt::DirectConnection);
    } else {
        Protein::resetSignalRanges();
    }
    const QPoint c = screenCentre();
    const QSize s = d->sizeHint();
    d->move(c.x() - s.width() / 2, c.y() - s.height() / 2);
    d->show();
}

// ---------------------------------------------------------------------------
// Save and print

void FileCommands::saveFile()
{
    if (refuseWhileBusy())
        return;
    Prompter &prompter = Prompter::instance();
    const QString chosen =
        prompter.file(parts.window, QStringLiteral("Save"), parts.master->getRcOut(),
                      {QStringLiteral("*.pnr PNR-Data (*.pnr)")}, Prompter::FileMode::Save);
    if (chosen.isEmpty())
        return;
    parts.master->setRcOut(chosen);
    const QString file = projectFileName(chosen);
    if (QFileInfo::exists(file) &&
        prompter.question(parts.window, QStringLiteral("Overwrite existing file ?"),
                          QStringLiteral("Warning"), Prompter::Buttons::YesNo,
                          Prompter::Icon::Warning) == Prompter::Answer::No)
        return;
    parts.master->lockGUI(true);
    // The experimental gel window's image and landmarks go with the project.
    QImage expImage;
    std::vector<Spot> expSpots;
    if (expgelframe) {
        expGelPanel *view = expgelframe->getExpGelPanel();
        expImage = view->getGelImage();
        const QList<Spot> spots = view->getSpots();
        expSpots.assign(spots.begin(), spots.end());
    }
    ProteinModel &m = *parts.model;
    auto save = std::make_shared<BinarySave>(*m.groups(), *m.all(), *m.visible(),
                                             expImage.isNull() ? nullptr : &expSpots, expImage,
                                             parts.gel->getGelSettings());
    monitors.push_back(
        std::make_unique<QtProgressMonitor>(parts.window, QString(), QString(), 0, 100));
    save->startExport(monitors.back().get(), file, parts.master);
}

void FileCommands::releaseMonitors()
{
    // Every worker's last use of its monitor comes before its lockGUI(false),
    // so with the counter at 0 no worker holds one any more.
    monitors.clear();
    merges.clear();
}

void FileCommands::printGel()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, parts.window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        if (!parts.gel->print(printer))
            throw Error("the printer cannot be used");
    } catch (const std::exception &e) {
        Prompter::instance().message(
            parts.window,
            QStringLiteral("An error occured during processing the print job:\n") +
                QString::fromLocal8Bit(e.what()),
            QStringLiteral("Printing Error"), Prompter::Icon::Error);
    }
}

// ---------------------------------------------------------------------------
// Imports and exports

void FileCommands::webImport()
{
    parts.dialogs->addDialog(
        new XMLImportDialog2(parts.master, QStringLiteral("Talvenor XML-Import"), true));
}

void FileCommands::importArrayData()
{
    // The import matches against the loaded proteins and stores values on
    // them: not while a load or save works on the model. Its own running
    // imports do not keep the dialog from showing again.
    if (refuseWhileBusy(false))
        return;
    if (!arrayDialog) {
        Prompter::instance().message(
            parts.window,
            QStringLiteral("<html><b>Attention:</b> This feature is in beta stage !</html>"),
            QStringLiteral("Message"), Prompter::Icon::Information);
        arrayDialog =
            new ArrayDataImportDialog(QStringLiteral("Array-Data Import"), true, parts.master);
    }
    arrayDialog->show();
    arrayDialog->raise();
}

void FileCommands::exportImage()
{
    parts.dialogs->addDialog(new Export_Dialog(parts.window, QStringLiteral("Export"), true,
                                               parts.gel, parts.gelDialogs));
}

// ---------------------------------------------------------------------------
// The experimental gel

void FileCommands::matchGels()
{
    if (parts.windows) {
        for (DialogMenu *entry : parts.windows->getEntries()) {
            if (qobject_cast<expGelFrame *>(entry->getDialog())) {
                QWidget *w = entry->getDialog();
                w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
                w->show();
                w->raise();
                w->activateWindow();
                return;
            }
        }
    }
    Prompter &prompter = Prompter::instance();
    if (parts.model->all()->isEmpty()) {
        prompter.message(
            parts.window,
            QStringLiteral(
                "Please import a proteome first !\nProteomes can be imported via the open "
                "menu (FASTA-, EMBL-, PNR-files) or via the XML-import function of "
                "Pelnora (computer icon on toolbar)."),
            QStringLiteral("Error"), Prompter::Icon::Error);
        return;
    }
    const QString file = chooseImage();
    QImage image;
    if (!file.isEmpty())
        image = QImageReader(file).read();
    if (image.isNull()) {
        prompter.message(parts.window, QStringLiteral("Error loading image !"),
                         QStringLiteral("Error"), Prompter::Icon::Error);
        return;
    }
    // A window of an earlier image that the user closed is replaced.
    if (expgelframe)
        expgelframe->deleteLater();
    auto *frame = new expGelFrame(parts.master, image);
    frame->setWindowTitle(QFileInfo(file).fileName());
    expgelframe = frame;
    parts.dialogs->addDialog(frame);
}

QString FileCommands::chooseImage()
{
    QStringList patterns;
    for (const QByteArray &f : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(f).toLower()
                 << QStringLiteral("*.") + QString::fromLatin1(f).toUpper();
    return Prompter::instance().file(parts.window, QStringLiteral("Open"), QString(),
                                     {QStringLiteral("all supported image formats (") +
                                      patterns.join(QLatin1Char(' ')) + QLatin1Char(')')},
                                     Prompter::FileMode::Open);
}

expGelFrame *FileCommands::experimentalGel() const
{
    return expgelframe.data();
}

void FileCommands::replaceExperimentalGel(expGelFrame *frame)
{
    expgelframe = frame;
}

void FileCommands::dropExperimentalGel()
{
    if (!expgelframe)
        return;
    parts.dialogs->removeDialog(expgelframe);
    expgelframe->hide();
    expgelframe->deleteLater();
    expgelframe = nullptr;
}

void FileCommands::deleteExperimentalGel()
{
    delete expgelframe.data();
}

} // namespace pelnora
