#include "dialogs/XMLImportDialog2.h"

#include "base/GuiThread.h"
#include "base/NumberText.h"
#include "base/Prompter.h"
#include "dialogs/ImportDialog.h"
#include "dialogs/QtProgressMonitor.h"
#include "dialogs/WidgetProgressBar.h"
#include "model/CombiList.h"
#include "model/Masters.h"
#include "predict/FeaturePredictor.h"
#include "service/client/XMLImport.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

namespace pelnora
{

// The receiver the prediction worker holds. It lives until the worker's
// thread has ended and forwards to the dialog only while the dialog exists.
class XMLImportDialog2::Relay : public QObject, public FeatureAcceptor
{
  public:
    explicit Relay(XMLImportDialog2 *d, QProgressBar *bar) : dialog(d), progress(bar) {}

    void setProteins(std::shared_ptr<CombiList> list) override
    {
        if (dialog)
            dialog->setProteins(std::move(list));
    }
    // Null once the dialog is destroyed, since the guarded pointer clears itself.
    QObject *getComponent() override { return dialog.data(); }

    QPointer<XMLImportDialog2> dialog;
    // The worker gets a pointer to this member, which is one reason why the Relay must not be
    // deleted before the thread has finished.
    WidgetProgressBar progress;
};

const QStringList &XMLImportDialog2::options()
{
    return ImportDialog::options();
}

XMLImportDialog2::XMLImportDialog2(GUIMaster *m, const QString &title, bool modal)
    : QDialog(m ? qobject_cast<QWidget *>(m->getFrame()) : nullptr), master(m)
{
    setWindowTitle(title);
    setModal(modal);
    setAttribute(Qt::WA_DeleteOnClose);
    jbInit();
    adjustSize();

    jProgressBar1->setFormat(QStringLiteral("Retrieving information from TALVENOR..."));
    // The monitor factory and the proxy are set before getTalvenorSpecies, so that this first
    // request already uses them.
    imp = new XMLImport(XMLImport::serviceAddress(), this, this);
    imp->setMonitorFactory([](QObject *parent, const QString &message, int max) {
        return std::make_unique<QtProgressMonitor>(qobject_cast<QWidget *>(parent), message,
                                                   QString(), 0, max);
    });
    if (auto *net = dynamic_cast<GUINETMaster *>(master)) {
        const QString host = net->getProxy();
        if (!host.isEmpty() && net->getProxyPort() > 0)
            imp->setProxy(host, net->getProxyPort());
    }
    imp->getTalvenorSpecies();
}

// Also covers a dialog destroyed without a close event, for example together with its parent
// frame, while a prediction is running.
XMLImportDialog2::~XMLImportDialog2()
{
    stopDeliveries();
}

// Null before the prediction starts and again after the finished worker has been deleted.
FeaturePredictor *XMLImportDialog2::getPredictor() const
{
    return pd.data();
}

void XMLImportDialog2::jbInit()
{
    auto *organism = new QGroupBox(QStringLiteral("Select an organism"), this);
    auto *organismLayout = new QGridLayout(organism);
    combo_organism = new QComboBox(organism);
    tf_number = new QLineEdit(QStringLiteral("0"), organism);
    tf_number->setReadOnly(true);
    organismLayout->addWidget(combo_organism, 0, 0, 1, 2);
    organismLayout->addWidget(
        new QLabel(QStringLiteral("Number of protein sequences in database:"), organism), 1, 0);
    organismLayout->addWidget(tf_number, 1, 1);

    auto *optionsBox = new QGroupBox(QStringLiteral("Options"), this);
    auto *optionsLayout = new QGridLayout(optionsBox);
    cb_signal = new QCheckBox(QStringLiteral("Signal peptide correction"), optionsBox);
    combo_group = new QComboBox(optionsBox);
    combo_group->addItems(options());
    combo_group->setEnabled(false);
    cb_tmh = new QCheckBox(QStringLiteral("Membrane helices prediction"), optionsBox);
    cb_group = new QCheckBox(QStringLiteral("Create new group"), optionsBox);
    optionsLayout->addWidget(cb_signal, 0, 0);
    optionsLayout->addWidget(combo_group, 0, 1);
    optionsLayout->addWidget(cb_tmh, 1, 0, 1, 2);
    optionsLayout->addWidget(cb_group, 2, 0, 1, 2);

    b_OK = new QPushButton(QIcon(QStringLiteral(":/icons/ok.gif")), QStringLiteral("Start"), this);
    b_cancel = new QPushButton(QIcon(QStringLiteral(":/icons/cancel.ico.gif")),
                               QStringLiteral("Cancel"), this);
    // Keeps Return from pressing Start or Cancel by default, as it may with auto-default buttons
    // in a QDialog.
    b_OK->setAutoDefault(false);
    b_cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(b_OK);
    buttons->addWidget(b_cancel);

    jProgressBar1 = new QProgressBar(this);
    // A range of 0 to 0 makes the bar show a busy animation; the number of steps is known only in
    // startPrediction.
    jProgressBar1->setRange(0, 0);
    jProgressBar1->setTextVisible(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(organism);
    layout->addWidget(optionsBox);
    layout->addLayout(buttons);
    layout->addWidget(jProgressBar1);

    connect(b_OK, &QPushButton::clicked, this, [this] { b_OK_actionPerformed(); });
    connect(b_cancel, &QPushButton::clicked, this, [this] { b_cancel_actionPerformed(); });
    connect(cb_signal, &QCheckBox::clicked, this, [this] { cb_signal_actionPerformed(); });
    connect(cb_tmh, &QCheckBox::clicked, this, [this] { jCheckBox1_actionPerformed(); });
    connect(combo_organism, &QComboBox::currentIndexChanged, this,
            [this] { combo_organism_actionPerformed(); });
}

void XMLImportDialog2::setSpecies(const std::optional<QStringList> &names)
{
    if (finished)
        return;
    if (names) {
        QStringList entries{selectionMessage};
        entries += *names;
        combo_organism->setModel(new QStringListModel(entries, combo_organism));
        combo_organism->setCurrentIndex(0);
    } else {
        combo_organism->clear();
        combo_organism->addItem(errorEntry);
        combo_organism->setCurrentIndex(0);
        b_OK->setEnabled(false);
    }
    jProgressBar1->setVisible(false);
    setWaiting(false);
    if (!names) {
        // A failed protein request ends the import; a window closed while
        // it ran has nothing more to wait for.
        importing = false;
        if (closedWhileImporting)
            close();
    }
}

void XMLImportDialog2::combo_organism_actionPerformed()
{
    const QString organism = combo_organism->currentText();
    const std::int32_t count = imp ? imp->getProteomeSize(organism) : 0;
    // The service's count as it came; one below zero tells nothing.
    tf_number->setText(count < 0 ? unknownCount : numtext::format(count, QStringLiteral("0")));
}

void XMLImportDialog2::cb_signal_actionPerformed()
{
    // The group combo box has an effect only while the check box is set; b_OK_actionPerformed and
    // startPrediction both test the box first.
    if (cb_signal->isChecked())
        combo_group->setEnabled(true);
}

void XMLImportDialog2::jCheckBox1_actionPerformed()
{
    if (cb_tmh->isChecked())
        Prompter::instance().message(
            this, QStringLiteral("Predicting membrane helices may take a few minutes !"),
            QStringLiteral("ATTENTION"), Prompter::Icon::Information);
}

void XMLImportDialog2::b_OK_actionPerformed()
{
    if (combo_organism->currentIndex() < 0 || combo_organism->currentText() == selectionMessage) {
        Prompter::instance().question(this, QStringLiteral("Please select an organism !"),
                                      QStringLiteral("No Organism selected"),
                                      Prompter::Buttons::YesNo, Prompter::Icon::Warning);
        return;
    }
    if (cb_signal->isChecked() && combo_group->currentText() == options().front()) {
        Prompter::instance().message(
            this,
            QStringLiteral(
                "Please select an organism group or disable signal peptide prediction !"),
            QStringLiteral("Signal Peptide Prediction"), Prompter::Icon::Error);
        return;
    }
    const QString organism = combo_organism->currentText();
    const int prompt = combo_organism->findText(selectionMessage);
    if (prompt >= 0)
        combo_organism->removeItem(prompt);
    combo_organism->setCurrentIndex(combo_organism->findText(organism));
    jProgressBar1->setFormat(QStringLiteral("Retrieving data from TALVENOR..."));
    jProgressBar1->setRange(0, 0);
    jProgressBar1->setVisible(true);
    for (QWidget *w : std::initializer_list<QWidget *>{combo_organism, combo_group, b_OK, cb_signal,
                                                       cb_tmh, cb_group})
        w->setEnabled(false);
    importing = true;
    imp->getProteinList(organism);
}

void XMLImportDialog2::setProteins(std::shared_ptr<CombiList> list)
{
    if (finished || !list)
        return;
    if (!featurespredicted) {
        startPrediction(list);
        return;
    }
    Proteins = std::move(list);
    setWaiting(false);
    finished = true;
    importing = false;
    if (master) {
        if (cb_group->isChecked())
            master->fireImport(this, QString());
        else
            master->fireImport(this);
    }
    close();
}

// Runs once per dialog, on the GUI thread. All settings are made before start, since the worker
// reads them from its own thread.
void XMLImportDialog2::startPrediction(const std::shared_ptr<CombiList> &list)
{
    auto *relay = new Relay(this, jProgressBar1);
    // The bar gets two steps per protein: 5 proteins give a range of 0 to 10.
    jProgressBar1->setRange(0, 2 * list->size());
    jProgressBar1->setValue(0);
    auto *worker = new FeaturePredictor(list->proteins(), relay, &relay->progress);
    int group = FeaturePredictor::NO_SIGNAL_PEPTIDE_PREDICTION;
    if (cb_signal->isChecked()) {
        // Index 2 gives group 1. Index 0, or one above 3, keeps the value that turns the signal
        // prediction off.
        const int i = combo_group->currentIndex();
        if (i >= 1 && i <= 3)
            group = i - 1; // Gram-positive 0, Gram-negative 1, Eukarya 2
    }
    worker->setSignalpeptidePrediction(group);
    worker->setTMHprediction(cb_tmh->isChecked());
    // The Relay lives in the GUI thread, so its deletion is carried out by that thread's event
    // loop after the worker has ended.
    connect(worker, &QThread::finished, relay, &QObject::deleteLater);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    pd = worker;
    // Set before the start, so that the worker's delivery cannot be taken for the client's and
    // start a second prediction.
    featurespredicted = true;
    worker->start(QThread::LowestPriority);
}

// Empty until the worker's result has been accepted; the list without predictions is never handed
// out here.
std::vector<ProteinPtr> XMLImportDialog2::getList() const
{
    return Proteins ? Proteins->proteins() : std::vector<ProteinPtr>{};
}

void XMLImportDialog2::setWaiting(bool b)
{
    combo_organism->setEnabled(!b);
    if (b)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void XMLImportDialog2::b_cancel_actionPerformed()
{
    const Prompter::Answer a = Prompter::instance().question(
        this, QStringLiteral("Really cancel import progress ?"), QStringLiteral("Cancel"),
        Prompter::Buttons::YesNo, Prompter::Icon::Question);
    // Only a No keeps the import going; every other answer cancels it.
    if (a == Prompter::Answer::No)
        return;
    stopDeliveries();
    close();
}

// May run several times for one dialog, from Cancel, closeEvent and the destructor. It does not
// wait for the thread; finished makes setProteins ignore a result that still arrives.
void XMLImportDialog2::stopDeliveries()
{
    finished = true;
    if (pd)
        pd->stopPrediction();
}

void XMLImportDialog2::closeEvent(QCloseEvent *event)
{
    if (importing && !finished) {
        // Closing stops nothing: the window goes out of sight and stays
        // until the proteins have reached the main window or the request
        // has failed.
        closedWhileImporting = true;
        event->ignore();
        hide();
        return;
    }
    stopDeliveries();
    event->accept();
}

// Escape ends up here; going through close() makes it stop the deliveries in closeEvent like any
// other way of closing.
void XMLImportDialog2::reject()
{
    close();
}

int XMLImportDialog2::exec()
{
    // The platform's exec deletes a dialog that deletes itself on close as
    // soon as its event loop ends, which closing while importing also ends.
    const bool deleteOnClose = testAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_DeleteOnClose, false);
    const QPointer<XMLImportDialog2> self(this);
    const int result = QDialog::exec();
    if (self && deleteOnClose) {
        setAttribute(Qt::WA_DeleteOnClose, true);
        if (!(closedWhileImporting && importing))
            delete this;
    }
    return result;
}

} // namespace pelnora
