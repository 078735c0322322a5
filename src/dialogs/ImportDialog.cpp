#include "dialogs/ImportDialog.h"

#include "base/GuiThread.h"
#include "base/ProgressMonitor.h"
#include "base/Prompter.h"
#include "dialogs/QtProgressMonitor.h"
#include "dialogs/WidgetProgressBar.h"
#include "io/EMBLAnalyzer.h"
#include "io/StandardImporter.h"
#include "model/CombiList.h"
#include "model/Masters.h"
#include "predict/FeaturePredictor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <functional>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <atomic>

namespace pelnora
{

// The receiver that the import worker and the pre-scan hold. It lives on the
// GUI thread until its worker's thread has ended and forwards to the dialog
// only while the dialog exists.
class ImportDialog::Relay : public QObject, public ImportAcceptor, public ParserListener
{
  public:
    explicit Relay(ImportDialog *d) : dialog(d) {}

    void setWaiting(bool waiting) override
    {
        forward([waiting](ImportDialog &d) { d.setWaiting(waiting); });
    }

    void setProteins(std::shared_ptr<CombiList> list) override
    {
        forward([list](ImportDialog &d) { d.setProteins(list); });
    }

    bool isWaiting() const override
    {
        // The caller needs an answer, so this returns a value instead of using forward(). A dialog
        // that is already gone counts as not waiting.
        return callOnGuiThread([this] { return dialog && dialog->isWaiting(); });
    }

    QObject *getComponent() override
    {
        return callOnGuiThread([this]() -> QObject * { return dialog.data(); });
    }

    // Called on the pre-scan thread.
    void parsingFinished(bool ok) override
    {
        // Queued, so the scanning thread does not wait for the dialog. The relay is the context
        // object, which makes the call run on the relay's own thread. It is posted before the
        // thread's finished signal, so it arrives before the relay is deleted.
        QMetaObject::invokeMethod(
            this,
            [this, ok] {
                if (dialog)
                    dialog->parsingFinished(ok);
            },
            Qt::QueuedConnection);
    }

    // Owned here and not by the dialog, because the importer holds raw pointers to both and may
    // still be running after the dialog has been deleted.
    std::unique_ptr<QtProgressMonitor> monitor;
    std::unique_ptr<WidgetProgressBar> bar;

  private:
    void forward(std::function<void(ImportDialog &)> f)
    {
        // The null test belongs inside the function that is passed on: the dialog may be deleted
        // between the worker's call and its execution. On the GUI thread it cannot vanish between
        // the test and the call.
        onGuiThread([this, f = std::move(f)] {
            if (dialog)
                f(*dialog);
        });
    }

    QPointer<ImportDialog> dialog;
};

const QStringList &ImportDialog::options()
{
    // The order matters: entry 0 is only a prompt, and combo_group_actionPerformed() and
    // parsingFinished() map entries 1 to 3 to codes by position.
    static const QStringList texts = {
        QStringLiteral("Please select an organism group"), QStringLiteral("Gram-positive bacteria"),
        QStringLiteral("Gram-negative bacteria"), QStringLiteral("Eukarya")};
    return texts;
}

// Without a master, or when its frame is not a widget, the dialog has no parent and becomes a
// top-level window.
ImportDialog::ImportDialog(GUIMaster *m, const QString &f, bool modal)
    : QDialog(m ? qobject_cast<QWidget *>(m->getFrame()) : nullptr), master(m), file(f)
{
    setWindowTitle(QStringLiteral("Protein Import"));
    setModal(modal);
    setAttribute(Qt::WA_DeleteOnClose);
    // Must run before initGUI(), which writes to the widgets created here.
    jbInit();
    jProgressBar1->setVisible(true);
    initGUI();
    adjustSize();
}

ImportDialog::~ImportDialog() = default;

StandardImporter *ImportDialog::getStandardImporter() const
{
    return importer.data();
}

QThread *ImportDialog::getPreScanThread() const
{
    return prescan.data();
}

void ImportDialog::jbInit()
{
    auto readOnly = [this] {
        auto *e = new QLineEdit(this);
        e->setReadOnly(true);
        return e;
    };

    auto *info = new QGroupBox(QStringLiteral("File Info"), this);
    auto *infoLayout = new QGridLayout(info);
    tf_file = readOnly();
    tf_type = readOnly();
    tf_organism = readOnly();
    tf_content = readOnly();
    infoLayout->addWidget(new QLabel(QStringLiteral("File: "), info), 0, 0);
    infoLayout->addWidget(tf_file, 0, 1);
    infoLayout->addWidget(new QLabel(QStringLiteral("Recognized file type:"), info), 1, 0);
    infoLayout->addWidget(tf_type, 1, 1);
    infoLayout->addWidget(new QLabel(QStringLiteral("Organism:"), info), 2, 0);
    infoLayout->addWidget(tf_organism, 2, 1);
    infoLayout->addWidget(new QLabel(QStringLiteral("Content:"), info), 3, 0);
    infoLayout->addWidget(tf_content, 3, 1);

    auto *settings = new QGroupBox(QStringLiteral("Import Settings"), this);
    auto *settingsLayout = new QGridLayout(settings);
    cb_codonbias = new QCheckBox(QStringLiteral("Calculation of codon usage bias"), settings);
    cb_codonbias->setChecked(false);
    cb_spp = new QCheckBox(QStringLiteral("Prediction of signal peptides"), settings);
    cb_spp->setChecked(true);
    combo_group = new QComboBox(settings);
    combo_group->addItems(options());
    combo_group->setCurrentIndex(0);
    cb_tmhp = new QCheckBox(QStringLiteral("Prediction of membrane helices"), settings);
    cb_tmhp->setChecked(false);
    settingsLayout->addWidget(cb_codonbias, 0, 0, 1, 2);
    settingsLayout->addWidget(cb_spp, 1, 0);
    settingsLayout->addWidget(combo_group, 1, 1);
    settingsLayout->addWidget(cb_tmhp, 2, 0, 1, 2);

    jProgressBar1 = new QProgressBar(this);
    jProgressBar1->setRange(0, 100);
    jProgressBar1->setValue(0);
    jProgressBar1->setTextVisible(true);

    button_OK =
        new QPushButton(QIcon(QStringLiteral(":/icons/ok.gif")),
                        QStringLiteral("Import"), this);
    button_cancel = new QPushButton(
        QIcon(QStringLiteral(":/icons/cancel.ico.gif")),
        QStringLiteral("Cancel"), this);
    button_OK->setAutoDefault(false);
    button_cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button_OK);
    buttons->addWidget(button_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addWidget(settings);
    layout->addWidget(jProgressBar1);
    layout->addLayout(buttons);

    // Connected last, so that filling the widgets above runs no handler; the initial spp of 3
    // already matches entry 0. The check boxes use clicked, which setChecked() does not emit, so
    // changing them from code shows no message.
    connect(button_OK, &QPushButton::clicked, this, [this] { button_OK_actionPerformed(); });
    connect(button_cancel, &QPushButton::clicked, this,
            [this] { button_cancel_actionPerformed(); });
    connect(cb_spp, &QCheckBox::clicked, this, [this] { cb_spp_actionPerformed(); });
    connect(cb_tmhp, &QCheckBox::clicked, this, [this] { cb_tmhp_actionPerformed(); });
    connect(combo_group, &QComboBox::currentIndexChanged, this,
            [this] { combo_group_actionPerformed(); });
}

void ImportDialog::initGUI()
{
    type = StandardImporter::getFileType(QFileInfo(file));
    tf_file->setText(file);
    switch (type) {
    case StandardImporter::GENBANK:
        tf_type->setText(QStringLiteral("GenBank - not supported"));
        break;
    case StandardImporter::EMBL:
        tf_type->setText(QStringLiteral("EMBL"));
        startPreScan();
        break;
    case StandardImporter::FASTA:
        tf_type->setText(QStringLiteral("FASTA"));
        cb_codonbias->setEnabled(false);
        break;
    case StandardImporter::PNR:
        tf_type->setText(QStringLiteral("Pelnora"));
        cb_codonbias->setEnabled(false);
        break;
    default:
        tf_type->setText(QStringLiteral("not supported"));
        break;
    }
}

void ImportDialog::startPreScan()
{
    // Equal limits turn the bar into a busy indicator, since the scan reports no percentage.
    // parsingFinished() puts the range back.
    jProgressBar1->setRange(0, 0);
    jProgressBar1->setFormat(QStringLiteral("Retrieving information from EMBL-file..."));
    jProgressBar1->setVisible(true);
    setCursor(Qt::WaitCursor);

    an = std::make_shared<EMBLAnalyzer>(QFileInfo(file));
    auto *relay = new Relay(this);
    an->setParserListener(relay);
    // The thread holds its own reference to the analyzer, so the scan can finish after the dialog
    // and its reference are gone.
    auto *thread = new FunctionThread([a = an] { a->run(); });
    // Both connections are made before start(), so even a very short scan cannot end without its
    // relay and thread being cleaned up.
    connect(thread, &QThread::finished, relay, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    prescan = thread;
    thread->start();
}

// Copies the scan's findings into the fields and preselects the organism group. A failed scan only
// shows a message: the dialog stays open and an import can still be started.
void ImportDialog::parsingFinished(bool ok)
{
    if (ok && an) {
        const QString organism = an->getOrganism();
        const int count = an->getProteinCount();
        const int group = an->getOrganismGroup();
        spp = group;
        tf_organism->setText(organism);
        // -1 means that no count is known; the field then stays empty.
        if (count != -1)
            tf_content->setText(QString::number(count) + QStringLiteral(" proteins"));
        // Translates the group into a list entry: GRAMN, for instance, selects entry 2. A group
        // that matches none of the three selects the prompt at 0, so the user has to choose before
        // signal peptides can be predicted.
        int entry = 0;
        if (group == StandardImporter::GRAMP)
            entry = 1;
        else if (group == StandardImporter::GRAMN)
            entry = 2;
        else if (group == StandardImporter::EUKARYA)
            entry = 3;
        combo_group->setCurrentIndex(entry);
        // The choice decides the code also when the entry did not change.
        combo_group_actionPerformed();
    } else if (!ok) {
        Prompter::instance().message(this,
                                     QStringLiteral("Error reading information from file ") + file,
                                     QStringLiteral("I/O-ERROR"), Prompter::Icon::Error);
    }
    // An import started meanwhile keeps its bar and its wait cursor.
    if (!iswaiting) {
        jProgressBar1->setVisible(false);
        jProgressBar1->setRange(0, 100);
        unsetCursor();
    }
}

void ImportDialog::combo_group_actionPerformed()
{
    const int i = combo_group->currentIndex();
    // Entries 1, 2 and 3 give codes 0, 1 and 2. The prompt at 0, or an empty selection at -1,
    // gives 3. Entry 2 therefore yields 1.
    spp = i >= 1 && i <= 3 ? i - 1 : 3;
}

void ImportDialog::cb_spp_actionPerformed()
{
    combo_group->setEnabled(cb_spp->isChecked());
}

void ImportDialog::cb_tmhp_actionPerformed()
{
    if (cb_tmhp->isChecked())
        Prompter::instance().message(this,
                                     QStringLiteral("Predicting membrane helices may take a few "
                                                    "minutes !"),
                                     QStringLiteral("ATTENTION"), Prompter::Icon::Information);
}

void ImportDialog::button_OK_actionPerformed()
{
    // The group matters only for signal peptides, so the prompt entry is accepted when that
    // prediction is off. Past this test, a checked box implies an spp from 0 to 2.
    if (cb_spp->isChecked() && combo_group->currentIndex() == 0) {
        Prompter::instance().message(
            this,
            QStringLiteral(
                "Please select an organism group or disable signal peptide prediction !"),
            QStringLiteral("Signal Peptide Prediction"), Prompter::Icon::Error);
        return;
    }
    // Each run gets a relay of its own, so the end of one run cannot remove the receiver or the
    // progress objects of another.
    auto *relay = new Relay(this);
    auto *imp = new StandardImporter(relay, QFileInfo(file));
    connect(imp, &QThread::finished, relay, &QObject::deleteLater);
    // With the dialog as context, this connection disappears when the dialog is deleted. It is
    // made before the one that deletes the worker, so imp still exists when importEnded() compares
    // it.
    connect(imp, &QThread::finished, this, [this, imp] { importEnded(imp); });
    connect(imp, &QThread::finished, imp, &QObject::deleteLater);
    importer = imp;

    // The worker takes its settings here, before it starts; the controls are locked below, so they
    // cannot drift from what is being run.
    imp->setSignalPeptidePrediction(
        cb_spp->isChecked() ? spp : StandardImporter::NO_SIGNAL_PEPTIDE_PREDICTION);
    imp->calculateCodonBias(cb_codonbias->isChecked());
    imp->setTMHprediction(cb_tmhp->isChecked());

    relay->monitor = std::make_unique<QtProgressMonitor>(
        this, QStringLiteral("Retrieving sequences from file..."), QString(), 0, 100);
    relay->bar = std::make_unique<WidgetProgressBar>(jProgressBar1);
    imp->setProgressMonitor(relay->monitor.get());
    imp->setProgressBar(relay->bar.get());
    jProgressBar1->setRange(0, 100);
    jProgressBar1->setValue(0);
    jProgressBar1->setVisible(true);
    jProgressBar1->setFormat(QStringLiteral("Retrieving sequences from file..."));

    // Locks the button before the thread starts, so a second click cannot launch a parallel
    // import. It also sets the flag that stops parsingFinished() from hiding the bar if the scan
    // ends later.
    setWaiting(true);
    imp->start(QThread::LowestPriority);
}

void ImportDialog::importEnded(StandardImporter *imp)
{
    // An import that delivered its proteins has closed the dialog; one that
    // was cancelled or replaced is no longer ours.
    if (closing || proteins || importer.data() != imp)
        return;
    // Cleared first, so that nothing delivered later for this run is accepted by setProteins().
    importer = nullptr;
    jProgressBar1->setRange(0, 100);
    jProgressBar1->setValue(0);
    jProgressBar1->setFormat(QStringLiteral("%p%"));
    setWaiting(false);
    // Shown last, so the controls are already usable and the bar is reset while the message is up.
    Prompter::instance().message(this,
                                 QStringLiteral("No proteins could be imported from file ") + file,
                                 QStringLiteral("Protein Import"), Prompter::Icon::Error);
}

// Switches the window between idle and importing. Cancel is left out on purpose of the locking: it
// stays enabled in both states and is the way to stop a run.
void ImportDialog::setWaiting(bool b)
{
    iswaiting = b;
    cb_codonbias->setEnabled(!b);
    cb_spp->setEnabled(!b);
    cb_tmhp->setEnabled(!b);
    combo_group->setEnabled(!b);
    button_OK->setEnabled(!b);
    if (b)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void ImportDialog::setProteins(std::shared_ptr<CombiList> list)
{
    if (!importer || closing)
        return;
    proteins = std::move(list);
    emit importAccepted();
    if (master)
        master->fireImport(this);
    close();
}

std::vector<ProteinPtr> ImportDialog::getList() const
{
    // An empty vector stands for "nothing delivered yet", so callers need no null check.
    return proteins ? proteins->proteins() : std::vector<ProteinPtr>{};
}

void ImportDialog::button_cancel_actionPerformed()
{
    const Prompter::Answer a = Prompter::instance().question(
        this, QStringLiteral("Do you really want to cancel import progress ?"),
        QStringLiteral("Cancel protein import"), Prompter::Buttons::YesNo,
        Prompter::Icon::Question);
    if (a != Prompter::Answer::Yes)
        return;
    // Tested after the question, not before: the import may have ended while the question was
    // open, and the guarded pointer is null once the worker has been deleted.
    if (importer)
        importer->stopAll();
    // Disowns the run at once, since the worker may still deliver something before it reacts to
    // the stop request.
    importer = nullptr;
    close();
}

void ImportDialog::this_windowClosing()
{
    // A running import goes on; its result is dropped.
    importer = nullptr;
    closing = true;
}

void ImportDialog::closeEvent(QCloseEvent *event)
{
    // Every close is accepted without calling QDialog's handler, which would call reject() and so
    // lead back to close(). With WA_DeleteOnClose set, accepting also means the dialog is deleted.
    this_windowClosing();
    event->accept();
}

void ImportDialog::reject()
{
    // Escape arrives here. Going through close() makes it run closeEvent() like the other ways
    // out, so the importer is disowned too. Unlike the Cancel button, it asks nothing and does not
    // stop the worker.
    close();
}

} // namespace pelnora
