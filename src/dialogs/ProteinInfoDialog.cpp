#include "dialogs/ProteinInfoDialog.h"

#include "base/Console.h"
#include "base/NumberText.h"
#include "base/Prompter.h"
#include "dialogs/BrowserControl.h"
#include "dialogs/DialogRegistry.h"
#include "gel/PlainText.h"
#include "model/CombiList.h"
#include "model/IEPMWCalculator.h"
#include "service/client/XMLImport.h"
#include "service/client/XMLImportAcceptor.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace pelnora
{

namespace
{

// The single host record, created with these defaults on first use. It is returned by reference so
// that setHosts() can overwrite it in place; hosts() hands out a copy.
ProteinInfoDialog::Hosts &hostSettings()
{
    static ProteinInfoDialog::Hosts h{QStringLiteral("http://localhost:8080"),
                                      QStringLiteral("https://www.expasy.org"),
                                      QStringLiteral("https://www.ncbi.nlm.nih.gov")};
    return h;
}

// Percent-encodes a value for use inside a URL: "a b" becomes "a%20b", and "&" or "=" cannot break
// up the query. The encoded bytes are plain ASCII, so reading them as Latin-1 loses nothing.
QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString twoDecimals(double v)
{
    return numtext::format(v, QStringLiteral("0.00"));
}

QLineEdit *readOnlyField(QWidget *parent)
{
    auto *f = new QLineEdit(parent);
    f->setReadOnly(true);
    return f;
}

} // namespace

ProteinInfoDialog::Hosts ProteinInfoDialog::hosts()
{
    return hostSettings();
}

void ProteinInfoDialog::setHosts(const Hosts &h)
{
    hostSettings() = h;
}

// The order matters: jbInit() creates the fields that setProteinInfo() writes to, and adjustSize()
// then measures the filled window. The parameter p has been moved from, so the body uses the
// member. Without a protein the fields stay empty and nothing is requested.
ProteinInfoDialog::ProteinInfoDialog(QWidget *owner, const QString &title, bool modal, ProteinPtr p)
    : QDialog(owner), protein(std::move(p))
{
    setWindowTitle(title);
    setModal(modal);
    setAttribute(Qt::WA_DeleteOnClose);
    jbInit();
    setProteinInfo(protein);
    adjustSize();
    if (protein && needsSequence(*protein))
        fetchSequence();
}

ProteinInfoDialog::~ProteinInfoDialog() = default;

// Receives the answer to the request for one protein; lives as long as the
// request or the dialog, whichever ends first. It has no window of its own,
// so the client shows no box; failures are reported here once.
class ProteinInfoDialog::SequenceFetch : public QObject, public XMLImportAcceptor
{
  public:
    SequenceFetch(ProteinInfoDialog *dialog, const QString &accession)
        : QObject(dialog), dialog(dialog), accession(accession),
          client(XMLImport::serviceAddress(), this, this)
    {
    }

    void start() { client.getProtein(accession); }

    void setWaiting(bool on) override { waiting = on; }
    bool isWaiting() const override { return waiting; }
    QObject *getComponent() override { return nullptr; }
    void setArrayExperiments(const std::vector<ArrayExperiment> &) override {}

    // An empty optional ends the request as a failure. A list of names only clears the waiting
    // flag, since species are not what was asked for.
    void setSpecies(const std::optional<QStringList> &names) override
    {
        waiting = false;
        if (!names)
            finish(QString(), true);
    }

    // Only the first record is looked at, and its accession must equal the requested one exactly.
    // A null or empty list, another accession and a record without a sequence all leave the string
    // empty, which finish() receives as a failure.
    void setProteins(std::shared_ptr<CombiList> list) override
    {
        waiting = false;
        QString sequence;
        if (list && list->getSize() > 0) {
            const ProteinPtr p = list->get(0);
            if (p && p->getAccNo() == accession)
                sequence = p->getAAsequence();
        }
        finish(sequence, sequence.isEmpty());
    }

  private:
    // Ends the request in either case. It runs inside a callback from client, a member of this
    // object, so the object is released with deleteLater() instead of being destroyed under its
    // caller. The dialog's fetch pointer is cleared before the message or the refill, so
    // sequenceRequest() no longer reports a finished request.
    void finish(const QString &sequence, bool failed)
    {
        ProteinInfoDialog *d = dialog;
        deleteLater();
        d->fetch = nullptr;
        if (failed)
            Prompter::instance().message(d, QStringLiteral("Network Error"),
                                         QStringLiteral("Error"), Prompter::Icon::Error);
        else
            d->sequenceArrived(sequence);
    }

    // Also the QObject parent, which deletes this object with itself, so the plain pointer stays
    // valid for the life of the request.
    ProteinInfoDialog *dialog;
    QString accession;
    XMLImport client;
    bool waiting = false;
};

bool ProteinInfoDialog::needsSequence(const Protein &p)
{
    return p.getDataSource() == Protein::DATABASE_TALVENOR && p.getAAsequence().isEmpty();
}

void ProteinInfoDialog::fetchSequence()
{
    auto *f = new SequenceFetch(this, protein->getAccNo());
    // Set before start(), so that an answer delivered within that call finds the pointer and
    // clears it; set afterwards, it would go on naming a finished request.
    fetch = f;
    try {
        f->start();
    } catch (const std::exception &e) {
        // The cause goes to the console, while the user gets the same short message as for a
        // failed answer.
        console::err(QStringLiteral("Sequence request failed: ") + QString::fromUtf8(e.what()));
        fetch = nullptr;
        delete f;
        Prompter::instance().message(this, QStringLiteral("Network Error"), QStringLiteral("Error"),
                                     Prompter::Icon::Error);
    }
}

// Stores the sequence and refills all fields from the protein. recalculate() is not called here,
// so that step stays with the button.
void ProteinInfoDialog::sequenceArrived(const QString &seq)
{
    // The record may have gained a sequence meanwhile (an edit); keep that.
    if (!protein || !protein->getAAsequence().isEmpty())
        return;
    protein->setAAsequence(seq);
    setProteinInfo(protein);
}

ProteinInfoDialog *ProteinInfoDialog::open(QWidget *owner, DialogRegistry *windows,
                                           const ProteinPtr &protein)
{
    if (!protein)
        return nullptr;
    // The dialog deletes itself on closing, so the returned pointer must not be used after that.
    auto *d = new ProteinInfoDialog(owner, protein->getShortName(), false, protein);
    showWindow(windows, d);
    return d;
}

void ProteinInfoDialog::jbInit()
{
    auto *layout = new QVBoxLayout(this);

    auto *info = new QGroupBox(QStringLiteral("Protein Info"), this);
    auto *grid = new QGridLayout(info);
    struct Row {
        const char *label;
        QLineEdit **field;
    };
    // One row per read-only field, in display order from top to bottom. Each entry holds the
    // address of the member pointer, so the loop below can both create the field and store it in
    // the dialog; a further field needs just another entry.
    const Row rows[] = {{"Name:", &pinfo_name},         {"Short-Name:", &pinfo_shortname},
                        {"Organism:", &pinfo_organism}, {"pI:", &pinfo_iep},
                        {"MW:", &pinfo_mass},           {"TM-Helices:", &pinfo_tmhelices},
                        {"Cleav.Pos.", &pinfo_clpos},   {"Cleav.Prob.:", &pinfo_clprob},
                        {"Cleav.pI:", &pinfo_ciep},     {"Cleav.MW:", &pinfo_cmass}};
    int r = 0;
    for (const Row &row : rows) {
        *row.field = readOnlyField(info);
        grid->addWidget(new QLabel(QLatin1String(row.label), info), r, 0);
        grid->addWidget(*row.field, r, 1);
        ++r;
    }
    grid->setColumnStretch(1, 1);
    layout->addWidget(info);

    auto *seqBox = new QGroupBox(QStringLiteral("Sequence"), this);
    auto *seqLayout = new QVBoxLayout(seqBox);
    sequence = new QTextEdit(seqBox);
    // Pasted text loses its formatting. This limits user input only; setHtml() can still colour
    // the signal peptide.
    sequence->setAcceptRichText(false);
    sequence->setMinimumSize(360, 120);
    seqLayout->addWidget(sequence);
    layout->addWidget(seqBox, 1);

    auto *buttons = new QHBoxLayout();
    calciep_button = new QPushButton(QStringLiteral("Recalculate pI/MW"), this);
    calciep_button->setToolTip(QStringLiteral(
        "Recalculate the isoelectric point and molecular weight of selected protein."));
    Talvenor_button = new QPushButton(QStringLiteral("Database Info"), this);
    Talvenor_button->setToolTip(QStringLiteral("Get more information from UniProt database"));
    close_button = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(calciep_button);
    buttons->addWidget(Talvenor_button);
    buttons->addStretch(1);
    buttons->addWidget(close_button);
    layout->addLayout(buttons);

    connect(close_button, &QPushButton::clicked, this, [this] { close_button_actionPerformed(); });
    connect(calciep_button, &QPushButton::clicked, this,
            [this] { calciep_button_actionPerformed(); });
    connect(Talvenor_button, &QPushButton::clicked, this,
            [this] { Talvenor_button_actionPerformed(); });
}

// The text is cut before it is escaped, because escaping lengthens it and would shift the
// position. For "MKTAY", position 2 gives "MK" in red and "TAY" after it; position 9 is clamped to
// 5 and colours everything, and -1 is clamped to 0 and colours nothing.
QString ProteinInfoDialog::sequenceHtml(const QString &seq, int position)
{
    const qsizetype red = std::clamp<qsizetype>(position, 0, seq.size());
    return QStringLiteral("<span style=\"color:#ff0000\">") + seq.left(red).toHtmlEscaped() +
           QStringLiteral("</span>") + seq.mid(red).toHtmlEscaped();
}

void ProteinInfoDialog::setProteinInfo(const ProteinPtr &p)
{
    if (!p)
        return;
    const QString name = p->getName();
    pinfo_name->setText(name);
    pinfo_name->setCursorPosition(0);
    pinfo_name->setToolTip(plainToolTip(name));
    pinfo_shortname->setText(p->getShortName());
    pinfo_organism->setText(p->getOrganism());
    pinfo_organism->setCursorPosition(0);
    pinfo_iep->setText(twoDecimals(p->getIEP()));
    pinfo_mass->setText(twoDecimals(p->getMass() / 1000.0f));
    pinfo_tmhelices->setText(QString::number(p->getTMhelices()));
    pinfo_clpos->setText(QString::number(p->getCleavagePosition()));
    pinfo_clprob->setText(numtext::floatToString(p->getCleavageProbability()));
    if (p->getCleavedIEP() != -1.0f && p->getCleavedMW() != -1.0f) {
        pinfo_ciep->setText(twoDecimals(p->getCleavedIEP()));
        pinfo_cmass->setText(twoDecimals(p->getCleavedMW() / 1000.0f));
    } else {
        pinfo_ciep->clear();
        pinfo_cmass->clear();
    }

    const QString seq = p->getAAsequence().toUpper();
    if (p->getCleavagePosition() != 0)
        sequence->setHtml(sequenceHtml(seq, p->getCleavagePosition()));
    else
        sequence->setPlainText(seq);
    sequence->moveCursor(QTextCursor::Start);
}

// Picks the page by the protein's data source. The three named kinds of database are addressed by
// accession number; any other source has no entry page here and falls back to a text search. Short
// name "ABC1" and organism "Homo sapiens" end the address with SEARCH=%22ABC1%20Homo%20sapiens%22.
QString ProteinInfoDialog::databaseUrl(const Protein &p)
{
    const Hosts h = hosts();
    switch (p.getDataSource()) {
    case Protein::DATABASE_TALVENOR:
        return h.webService + QStringLiteral("/protein.php?protein_acc=") + encoded(p.getAccNo());
    case Protein::DATABASE_SWISSPROT:
    case Protein::DATABASE_TREMBL:
        return h.knowledgeBase + QStringLiteral("/cgi-bin/niceprot.pl?") + encoded(p.getAccNo());
    case Protein::DATABASE_GENBANK:
        return h.ncbi + QStringLiteral("/entrez/viewer.fcgi?db=protein&val=") +
               encoded(p.getAccNo());
    default:
        // The search term in double quotes, written encoded as the rest.
        return h.knowledgeBase + QStringLiteral("/cgi-bin/search?SEARCH=%22") +
               encoded(p.getShortName() + QLatin1Char(' ') + p.getOrganism()) +
               QStringLiteral("%22");
    }
}

void ProteinInfoDialog::close_button_actionPerformed()
{
    close();
}

// Yes stores the edited sequence and the new values, No only displays the values, and Cancel does
// neither.
void ProteinInfoDialog::calciep_button_actionPerformed()
{
    const Prompter::Answer answer = Prompter::instance().question(
        this, QStringLiteral("Save IEP/MW to protein ?"), QStringLiteral("Confirm"),
        Prompter::Buttons::YesNoCancel, Prompter::Icon::Question);
    const QString text = sequence->toPlainText();
    if (answer == Prompter::Answer::Yes) {
        // The protein keeps only the letters, so line breaks and blanks of
        // the edited text do not reach it.
        protein->setAAsequence(text);
        // Must follow setAAsequence(), as the values are to come from the new sequence, and
        // precede setProteinInfo(), which reads them back for display along with the stored form
        // of the sequence.
        protein->recalculate();
        setProteinInfo(protein);
    } else if (answer == Prompter::Answer::No) {
        // Computes from the text in the pane without touching the protein. Only the pI and MW
        // fields change; the cleaved values keep showing what the protein holds.
        const IEPMWCalculator::PiMass v = IEPMWCalculator::calcPiMass(text);
        pinfo_iep->setText(twoDecimals(v.pi));
        pinfo_mass->setText(twoDecimals(v.mass / 1000.0f));
    }
}

void ProteinInfoDialog::Talvenor_button_actionPerformed()
{
    BrowserControl::displayURL(databaseUrl(*protein));
}

} // namespace pelnora
