#include "common/ShownText.h"
#include "base/NumberText.h"
#include "base/Prompter.h"
#include "dialogs/BrowserControl.h"
#include "dialogs/DialogRegistry.h"
#include "dialogs/ProteinInfoDialog.h"
#include "model/IEPMWCalculator.h"
#include "model/Protein.h"
#include "service/Gzip.h"
#include "service/XMLMapping.h"
#include "service/XMLTransport.h"
#include "service/client/XMLImport.h"

#include "common/HttpStub.h"

#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace pelnora;

namespace {

// Records the browser commands instead of starting them.
class NoBrowser : public ProcessRunner {
  public:
    // The last argument of each command, in call order; on the Linux path this is the openURL(...)
    // text that the link test compares.
    QStringList addresses;
    Result run(const QString &, const QStringList &arguments, bool) override
    {
        // last() needs a non-empty list, so this runner suits commands that carry at least one
        // argument.
        addresses << arguments.last();
        Result r;
        // Started, finished and exit code 0 together report a successful launch to the caller.
        r.started = true;
        r.finished = true;
        r.exitCode = 0;
        return r;
    }
};

// Records and shows dialogs without owning them. Because removeDialog does nothing, added keeps
// the pointer of a dialog that has since been destroyed, so compare such entries before the close
// and don't dereference them afterwards.
struct Registry : DialogRegistry {
    QList<QWidget *> added;
    void addDialog(QWidget *w) override
    {
        added << w;
        w->show();
    }
    void removeDialog(QWidget *) override {}
};

// Lower case on purpose: the tests compare the pane with toUpper(), which shows that the dialog
// changes the case for display.
const QString kSequence = QStringLiteral("mkkllpaaaglllaaqpamaqvqlqqsgaelvrpgasvklsckasgytftsywmhwvkq");

// The letters of the pane with their colours.
QList<std::pair<QChar, QColor>> paneLetters(QTextEdit *pane)
{
    QList<std::pair<QChar, QColor>> out;
    QTextCursor c(pane->document());
    const QString text = pane->toPlainText();
    for (int i = 0; i < text.size(); ++i) {
        // charFormat() describes the character before the cursor, so letter i is read from
        // position i + 1; position 1 gives the format of letter 0. A letter without a colour of
        // its own yields the default brush colour, which is not red.
        c.setPosition(i + 1);
        out.append({text.at(i), c.charFormat().foreground().color()});
    }
    return out;
}

// Shared setup for the dialog tests. TearDown runs before the members are destroyed, so a
// remaining dialog goes while its owner and the prompter still exist.
class InfoDialogTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Number texts are compared literally, so the default locale is pinned and the
        // calculator's static table is reset before each test.
        QLocale::setDefault(QLocale::c());
        IEPMWCalculator::resetTable();
    }
    // The guarded pointer turns null when a test has already deleted the dialog, and deleting null
    // does nothing.
    void TearDown() override { delete dialog.data(); }

    ProteinInfoDialog *open(const ProteinPtr &p)
    {
        // The short name doubles as the window title and false asks for a non-modal dialog. A
        // second call redirects the pointer, so TearDown then deletes the newer dialog.
        dialog = new ProteinInfoDialog(&owner, p->getShortName(), false, p);
        return dialog;
    }

    QWidget owner;
    QPointer<ProteinInfoDialog> dialog;
    ScopedScriptedPrompter prompter;
};

} // namespace

TEST_F(InfoDialogTest, FieldsOfAPredictedProtein)
{
    // The values are picked to show rounding and scaling: pI 5.987 becomes "5.99", and mass
    // 12345.678 is divided by 1000 and becomes "12.35".
    auto p = std::make_shared<Protein>("Outer membrane protein A", "ompA", "Escherichia coli",
                                       kSequence, 5.987f, 12345.678f, std::int16_t(2), "P0A910");
    // 0.875 is exact in binary, so its text has no stray digits. Below, 5.5551 lies just above the
    // half and rounds to "5.56", and 9876.5 becomes "9.88".
    p->setCleavagePosition(23, 0.875f);
    p->setCleavedIEP(5.5551f);
    p->setCleavedMW(9876.5f);
    ProteinInfoDialog *d = open(p);
    EXPECT_EQ(d->windowTitle(), "ompA");
    EXPECT_FALSE(d->isModal());
    EXPECT_EQ(d->pinfo_name->text(), "Outer membrane protein A");
    EXPECT_EQ(d->pinfo_name->toolTip(), "Outer membrane protein A");
    // With the cursor at 0 a long name shows its beginning rather than its end.
    EXPECT_EQ(d->pinfo_name->cursorPosition(), 0);
    EXPECT_EQ(d->pinfo_shortname->text(), "ompA");
    EXPECT_EQ(d->pinfo_organism->text(), "Escherichia coli");
    EXPECT_EQ(d->pinfo_iep->text(), "5.99");
    EXPECT_EQ(d->pinfo_mass->text(), "12.35");
    EXPECT_EQ(d->pinfo_tmhelices->text(), "2");
    EXPECT_EQ(d->pinfo_clpos->text(), "23");
    EXPECT_EQ(d->pinfo_clprob->text(), "0.875");
    EXPECT_EQ(d->pinfo_ciep->text(), "5.56");
    EXPECT_EQ(d->pinfo_cmass->text(), "9.88");
    for (QLineEdit *f : {d->pinfo_name, d->pinfo_shortname, d->pinfo_organism, d->pinfo_iep,
                         d->pinfo_mass, d->pinfo_tmhelices, d->pinfo_clpos, d->pinfo_clprob,
                         d->pinfo_ciep, d->pinfo_cmass})
        EXPECT_TRUE(f->isReadOnly());
    // The pane stays editable, unlike the fields above, because the recalculation reads the
    // sequence from it.
    EXPECT_FALSE(d->sequence->isReadOnly());
    EXPECT_EQ(d->calciep_button->text(), "Recalculate pI/MW");
    EXPECT_EQ(d->calciep_button->toolTip(),
              "Recalculate the isoelectric point and molecular weight of selected protein.");
    EXPECT_EQ(d->Talvenor_button->text(), "Database Info");
    EXPECT_EQ(d->Talvenor_button->toolTip(), "Get more information from UniProt database");
    EXPECT_EQ(d->close_button->text(), "Close");

    // The first 23 letters red, the rest in the default colour.
    EXPECT_EQ(d->sequence->toPlainText(), kSequence.toUpper());
    const auto letters = paneLetters(d->sequence);
    ASSERT_EQ(letters.size(), kSequence.size());
    for (int i = 0; i < letters.size(); ++i)
        EXPECT_EQ(letters[i].second == QColor(Qt::red), i < 23) << i;
    EXPECT_EQ(d->sequence->textCursor().position(), 0);
}

TEST_F(InfoDialogTest, ProteinWithoutPrediction)
{
    // This constructor takes no prediction values, so the checks below pin the defaults:
    // probability -1.0, cleavage position 0 and helix count -1 are shown as they are, while the pI
    // and mass of the cleaved protein stay blank.
    auto p = std::make_shared<Protein>("hypothetical protein", "yfgA", kSequence);
    ProteinInfoDialog *d = open(p);
    EXPECT_EQ(d->pinfo_clprob->text(), "-1.0");
    EXPECT_EQ(d->pinfo_clpos->text(), "0");
    EXPECT_EQ(d->pinfo_tmhelices->text(), "-1");
    EXPECT_TRUE(d->pinfo_ciep->text().isEmpty());
    EXPECT_TRUE(d->pinfo_cmass->text().isEmpty());
    EXPECT_EQ(d->sequence->toPlainText(), kSequence.toUpper());
    // Cleavage position 0 leaves the red part empty, so no letter may be red.
    for (const auto &[letter, colour] : paneLetters(d->sequence))
        EXPECT_NE(colour, QColor(Qt::red));
}

TEST_F(InfoDialogTest, SequencePaneClampsThePositionAndEscapesItsText)
{
    struct Case {
        QString sequence;
        int position;
        QString html;
    };
    const Case cases[] = {
        {"MKV", 2, "<span style=\"color:#ff0000\">MK</span>V"},
        {"MKV", 9, "<span style=\"color:#ff0000\">MKV</span>"},
        {"MKV", -4, "<span style=\"color:#ff0000\"></span>MKV"},
        {"A<b>&", 2, "<span style=\"color:#ff0000\">A&lt;</span>b&gt;&amp;"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ProteinInfoDialog::sequenceHtml(c.sequence, c.position), c.html)
            << c.sequence.toStdString() << " " << c.position;

    // A cleavage position past the end of the sequence shows it all in red.
    auto p = std::make_shared<Protein>("short", "shrt", "mkvl");
    p->setCleavagePosition(30, 0.9f);
    ProteinInfoDialog *d = open(p);
    EXPECT_EQ(d->sequence->toPlainText(), "MKVL");
    for (const auto &[letter, colour] : paneLetters(d->sequence))
        EXPECT_EQ(colour, QColor(Qt::red));

    // A name that looks like markup is shown as written.
    auto q = std::make_shared<Protein>("<b>bold</b> & co", "b", "mk");
    ProteinInfoDialog *e = open(q);
    EXPECT_EQ(e->pinfo_name->text(), "<b>bold</b> & co");
    EXPECT_EQ(shownText(e->pinfo_name->toolTip()), "<b>bold</b> & co");
}

TEST_F(InfoDialogTest, RecalculateStoresOrOnlyShowsTheEditedSequence)
{
    auto p = std::make_shared<Protein>("protein", "MKKLL", 1.0f, 2000.0f);
    const QString edited = QStringLiteral("DDEE KKR\nWW\tY \n");
    const auto expect = IEPMWCalculator::calcPiMass(QStringLiteral("ddeekkrwwy"));
    const QString pi = numtext::format(expect.pi, "0.00");
    const QString mw = numtext::format(expect.mass / 1000.0f, "0.00");
    ASSERT_NE(pi, "1.00");

    struct Case {
        Prompter::Answer answer;
        QString sequence, shownPi, shownMw;
        float storedPi;
    };
    const Case cases[] = {
        {Prompter::Answer::Cancel, "mkkll", "1.00", "2.00", 1.0f},
        {Prompter::Answer::Closed, "mkkll", "1.00", "2.00", 1.0f},
        {Prompter::Answer::No, "mkkll", pi, mw, 1.0f},
        {Prompter::Answer::Yes, "ddeekkrwwy", pi, mw, expect.pi},
    };
    for (const Case &c : cases) {
        ProteinInfoDialog *d = open(p);
        d->sequence->setPlainText(edited);
        prompter->answers = {c.answer};
        prompter->shown.clear();
        d->calciep_button->click();
        ASSERT_EQ(prompter->shown.size(), 1);
        EXPECT_EQ(prompter->shown[0].text, "Save IEP/MW to protein ?");
        EXPECT_EQ(prompter->shown[0].title, "Confirm");
        EXPECT_EQ(p->getAAsequence(), c.sequence) << int(c.answer);
        EXPECT_EQ(p->getIEP(), c.storedPi) << int(c.answer);
        EXPECT_EQ(d->pinfo_iep->text(), c.shownPi) << int(c.answer);
        EXPECT_EQ(d->pinfo_mass->text(), c.shownMw) << int(c.answer);
        delete d;
    }
}

TEST_F(InfoDialogTest, DatabaseLinksByDataSource)
{
    ProteinInfoDialog::setHosts({"http://service.example", "https://kb.example", "https://ncbi.example"});
    struct Case {
        std::int16_t source;
        QString accession, shortName, organism, url;
    };
    // Accessions are percent-encoded, so '&' and '=' can't add a parameter and '#' can't start a
    // fragment: "Q9#1" ends as Q9%231. Source 0 falls back to a search for short name and organism
    // inside encoded quotes, where a quote within the name also becomes %22.
    const Case cases[] = {
        {Protein::DATABASE_TALVENOR, "T 17&x=1", "", "",
         "http://service.example/protein.php?protein_acc=T%2017%26x%3D1"},
        {Protein::DATABASE_SWISSPROT, "P0A6Y8", "", "", "https://kb.example/cgi-bin/niceprot.pl?P0A6Y8"},
        {Protein::DATABASE_TREMBL, "Q9#1", "", "", "https://kb.example/cgi-bin/niceprot.pl?Q9%231"},
        {Protein::DATABASE_GENBANK, "16128008", "", "",
         "https://ncbi.example/entrez/viewer.fcgi?db=protein&val=16128008"},
        {0, "", "dnaK", "Escherichia coli",
         "https://kb.example/cgi-bin/search?SEARCH=%22dnaK%20Escherichia%20coli%22"},
        {0, "", "a\"b", "c/d", "https://kb.example/cgi-bin/search?SEARCH=%22a%22b%20c%2Fd%22"},
    };
    auto runner = std::make_shared<NoBrowser>();
    BrowserControl::setProcessRunner(runner);
    // The system name selects the form of the browser command; with "Linux" the address arrives
    // wrapped in openURL(...).
    BrowserControl::setOsName("Linux");
    for (const Case &c : cases) {
        auto p = std::make_shared<Protein>("name", c.shortName, c.organism, "mk", 1.0f, 1.0f,
                                           std::int16_t(0), c.accession);
        p->setDataSource(c.source);
        EXPECT_EQ(ProteinInfoDialog::databaseUrl(*p), c.url) << c.source;
        // One runner serves all passes, so its record is emptied before the click that should add
        // exactly one address.
        runner->addresses.clear();
        ProteinInfoDialog *d = open(p);
        d->Talvenor_button->click();
        ASSERT_EQ(runner->addresses.size(), 1);
        EXPECT_EQ(runner->addresses[0], "openURL(" + c.url + ")");
        delete d;
    }
    // Later tests in the same process would otherwise inherit the recording runner, the system
    // name and the example hosts.
    BrowserControl::setProcessRunner(nullptr);
    BrowserControl::setOsName(QString());
    ProteinInfoDialog::setHosts({"http://localhost:8080", "https://www.expasy.org",
                                 "https://www.ncbi.nlm.nih.gov"});
}

TEST_F(InfoDialogTest, OpenRegistersANonModalDialogTitledWithTheShortName)
{
    Registry windows;
    auto p = std::make_shared<Protein>("name", "abcD", "mk");
    // A null protein yields no dialog. The size check further down also proves that nothing was
    // registered for it.
    EXPECT_EQ(ProteinInfoDialog::open(&owner, &windows, nullptr), nullptr);
    dialog = ProteinInfoDialog::open(&owner, &windows, p);
    ASSERT_TRUE(dialog);
    ASSERT_EQ(windows.added.size(), 1);
    EXPECT_EQ(windows.added[0], dialog.data());
    EXPECT_EQ(dialog->windowTitle(), "abcD");
    EXPECT_EQ(dialog->parentWidget(), &owner);
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->getProtein(), p);
    dialog->close_button->click();
    // The dialog is destroyed through the event loop rather than inside the click, so the test
    // keeps processing events until the guarded pointer turns null, for up to 2000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 2000));
}

namespace {

// Builds the body of a service answer: one protein as XML, gzip-compressed. The accession is a
// parameter so that a test can also answer with the wrong one.
QByteArray oneProtein(const QString &acc, const QString &sequence)
{
    auto p = std::make_shared<Protein>();
    p->setAccNo(acc);
    p->setShortName(QStringLiteral("fetched"));
    p->setAAsequence(sequence);
    p->setDataSource(Protein::DATABASE_TALVENOR);
    talvenorxml::XMLProteinTransport t;
    t.setProtein(p);
    return gzip::compress(talvenorxml::toXML(t));
}

// A protein with a fixed accession, TAL-0042, which an answer has to carry to be accepted. Passing
// 0 as the source makes it a protein that does not come from the service.
ProteinPtr serviceProtein(const QString &sequence, std::int16_t source = Protein::DATABASE_TALVENOR)
{
    auto p = std::make_shared<Protein>();
    p->setShortName(QStringLiteral("yfgM"));
    p->setAccNo(QStringLiteral("TAL-0042"));
    p->setAAsequence(sequence);
    p->setDataSource(source);
    return p;
}

// Points the web-service client at a stub for the lifetime of the object.
struct ServiceAt {
    // The old address is saved in the initialiser, before the body replaces it. Declare this
    // object after the stub: it is then destroyed first, and the address is back before the stub
    // goes.
    explicit ServiceAt(const QUrl &url) : old(XMLImport::serviceAddress())
    {
        XMLImport::setServiceAddress(url);
    }
    ~ServiceAt() { XMLImport::setServiceAddress(old); }
    QUrl old;
};

} // namespace

TEST_F(InfoDialogTest, AMissingSequenceOfAServiceProteinIsFetchedByAccession)
{
    HttpStub service;
    ServiceAt at(service.url());
    service.setAnswer(200, oneProtein(QStringLiteral("TAL-0042"), QStringLiteral("MKTAYIAK")));
    const ProteinPtr p = serviceProtein(QString());
    ProteinInfoDialog *d = open(p);
    // The request starts while the dialog is being built. sequenceRequest() is non-null while it
    // is pending and null once it is done, which is the signal the tests wait for.
    ASSERT_NE(d->sequenceRequest(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->sequenceRequest() == nullptr; }, 10000));
    // The stored sequence is compared regardless of case; the pane is expected in upper case.
    EXPECT_EQ(p->getAAsequence().toUpper(), QStringLiteral("MKTAYIAK"));
    EXPECT_EQ(d->sequence->toPlainText(), QStringLiteral("MKTAYIAK"));
    EXPECT_TRUE(prompter->shown.isEmpty());

    ASSERT_EQ(service.requests.size(), 1u);
    QByteArray xml;
    ASSERT_EQ(gzip::decompress(service.requests.front().body, 1 << 20, &xml), gzip::Status::Ok);
    const talvenorxml::XMLRequest r = talvenorxml::requestFromXML(xml);
    EXPECT_EQ(r.getJob(), talvenorxml::XMLRequest::getProteinAcc);
    EXPECT_EQ(r.getProtein_acc(), QStringLiteral("TAL-0042"));
}

TEST_F(InfoDialogTest, AFailedSequenceRequestSaysNetworkErrorAndKeepsTheDialog)
{
    // A server error, an answer for another accession and an answer that is
    // not a protein all leave the sequence empty with one box.
    const QByteArray answers[] = {QByteArray(), oneProtein(QStringLiteral("OTHER"), QStringLiteral("MK")),
                                  gzip::compress("<Other/>")};
    // Pairs with answers by index: 500 with an empty body, then 200 twice, so the last two
    // failures are found in the content and not in the status.
    const int status[] = {500, 200, 200};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        HttpStub service;
        ServiceAt at(service.url());
        service.setAnswer(status[i], answers[i]);
        prompter->shown.clear();
        // Each pass needs a new protein without a sequence, otherwise no request would be made.
        const ProteinPtr p = serviceProtein(QString());
        ProteinInfoDialog *d = open(p);
        ASSERT_TRUE(QTest::qWaitFor([&] { return d->sequenceRequest() == nullptr; }, 10000));
        EXPECT_TRUE(p->getAAsequence().isEmpty());
        ASSERT_EQ(prompter->shown.size(), 1);
        EXPECT_EQ(prompter->shown.front().text, QStringLiteral("Network Error"));
        EXPECT_EQ(prompter->shown.front().title, QStringLiteral("Error"));
        EXPECT_EQ(d->pinfo_shortname->text(), QStringLiteral("yfgM"));
        delete d;
    }
}

TEST_F(InfoDialogTest, OnlyServiceProteinsWithoutSequenceAreFetched)
{
    HttpStub service;
    ServiceAt at(service.url());
    struct Case {
        const char *what;
        ProteinPtr protein;
    };
    const Case cases[] = {{"service protein with a sequence", serviceProtein(QStringLiteral("MKV"))},
                          {"file protein without a sequence", serviceProtein(QString(), 0)}};
    // The dialogs stay open, so that a request one of them made would not
    // be dropped with it.
    std::vector<std::unique_ptr<ProteinInfoDialog>> shown;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        shown.emplace_back(open(c.protein));
        EXPECT_EQ(shown.back()->sequenceRequest(), nullptr);
    }
    // A protein that is fetched, after them: once its answer has come, the
    // stub has seen every request sent before it.
    service.setAnswer(200, oneProtein(QStringLiteral("TAL-0042"), QStringLiteral("MKTAYIAK")));
    const ProteinPtr fetched = serviceProtein(QString());
    ProteinInfoDialog *d = open(fetched);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->sequenceRequest() == nullptr; }, 10000));
    EXPECT_EQ(fetched->getAAsequence().toUpper(), QStringLiteral("MKTAYIAK"));
    EXPECT_EQ(service.requests.size(), 1u);
    for (const Case &c : cases)
        EXPECT_NE(c.protein->getAAsequence().toUpper(), QStringLiteral("MKTAYIAK")) << c.what;
}

TEST_F(InfoDialogTest, ClosingBeforeTheSequenceArrivesDropsTheAnswer)
{
    HttpStub service;
    ServiceAt at(service.url());
    service.setMode(HttpStub::Mode::Hold);
    service.setAnswer(200, oneProtein(QStringLiteral("TAL-0042"), QStringLiteral("MKTAYIAK")));
    const ProteinPtr p = serviceProtein(QString());
    ProteinInfoDialog *d = open(p);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.requests.empty(); }, 10000));
    delete d;
    service.release();
    // A later fetch is answered after the held answer was sent: the dropped
    // answer had its chance to arrive by then.
    service.setMode(HttpStub::Mode::Answer);
    const ProteinPtr later = serviceProtein(QString());
    ProteinInfoDialog *other = open(later);
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->sequenceRequest() == nullptr; }, 10000));
    EXPECT_EQ(later->getAAsequence().toUpper(), QStringLiteral("MKTAYIAK"));
    EXPECT_TRUE(p->getAAsequence().isEmpty());
    EXPECT_TRUE(prompter->shown.isEmpty());
}
