#include "base/Prompter.h"
#include "dialogs/XMLImportDialog.h"
#include "model/CombiList.h"
#include "model/ProteinGroupElement.h"
#include "service/Gzip.h"
#include "service/XMLMapping.h"
#include "service/client/XMLImport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "common/HttpStub.h"
#include "common/StubMaster.h"

using namespace pelnora;

namespace
{

// Both routes fill the same list, so what tells them apart is groupNames, which grows just for the
// overload with a name.
class ImportMaster : public StubMaster
{
  public:
    void fireImport(ProteinImport *source, const QString &name) override
    {
        groupNames << name;
        lists.append(source->getList());
    }
    void fireImport(ProteinImport *source) override { lists.append(source->getList()); }
    QList<std::vector<ProteinPtr>> lists;
    QStringList groupNames;
};

// Both protocols at one address: gzip documents for organisms and
// proteins, plain texts for experiments and their signals.
HttpStub::Answer answer(const HttpStub::Request &r)
{
    // The plain requests are recognised by how they begin and must be sorted out first, since the
    // code below expects a gzip body.
    if (r.body.startsWith("<?xml version=\"1.0\"?>\n<PNRRequest")) {
        if (r.body.contains("getArrayExperiments"))
            return {200, "<ExperimentList><Experiment experiment_no=\"7\" experiment_name=\"heat "
                         "shock\" comment=\"42 C\"/></ExperimentList>"};
        // Holds one protein where the gzip answer holds three, so the list size alone shows which
        // of the two the dialog has loaded.
        return {200, "<ProteinList organism_name=\"Escherichia coli\" count=\"1\">"
                     "<Protein protein.protein_acc=\"P9\" protein.short_name=\"sigA\" "
                     "sequence=\"MKV\" genomics_raw_data.signal=\"2.5\"/></ProteinList>"};
    }
    QByteArray xml;
    gzip::decompress(r.body, 1 << 20, &xml);
    const talvenorxml::XMLRequest q = talvenorxml::requestFromXML(xml);
    if (q.getJob() == talvenorxml::XMLRequest::getSpecies) {
        talvenorxml::XMLOrganismTransport t;
        // Deliberately unsorted: the dialog is expected to show Bacillus subtilis before
        // Escherichia coli.
        t.setOrganismList({{"Escherichia coli", 3}, {"Bacillus subtilis", 1}});
        return {200, gzip::compress(talvenorxml::toXML(t))};
    }
    std::vector<ProteinPtr> list;
    // Sent as cheY, cheA, ompA, and shown as cheA, cheY, ompA. The row numbers in the tests refer
    // to the sorted order.
    for (const char *name : {"cheY", "cheA", "ompA"}) {
        auto p = std::make_shared<Protein>();
        p->setShortName(QLatin1String(name));
        p->setAAsequence(QStringLiteral("MKVLA"));
        list.push_back(p);
    }
    talvenorxml::XMLProteinListTransport t;
    t.setProteinList(list);
    return {200, gzip::compress(talvenorxml::toXML(t))};
}

QStringList entries(QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

class OlderDialogTest : public ::testing::Test
{
  protected:
    void SetUp() override { service.setHandler(answer); }
    // After an import the dialog has deleted itself and the guarded pointer is null, so it is left
    // alone.
    void TearDown() override
    {
        if (dialog)
            delete dialog.data();
    }

    // The service address goes in through the constructor, so nothing shared has to be restored
    // afterwards.
    void open()
    {
        dialog = new kavodra::XMLImportDialog(&master, service.url());
        dialog->show();
    }
    // Opens, waits for the organisms and chooses one, which loads its
    // proteins and experiments.
    void openWithProteins()
    {
        open();
        // Three entries are the prompt and the two organisms. The waiting text is a single entry,
        // so it can't end this wait early.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->combo_organism->count() == 3; }, 10000));
        dialog->combo_organism->setCurrentIndex(
            dialog->combo_organism->findText(QStringLiteral("Escherichia coli")));
        // Called outright, so loading doesn't depend on which signals the box emits for a
        // selection made in code.
        dialog->combo_organism_actionPerformed();
        // Proteins and experiments come from separate requests, so both must have arrived. The
        // experiment box then holds two entries, the placeholder and number 7.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return dialog->getProteins()->size() == 3 && dialog->combo_experiment->count() == 2;
            },
            10000));
    }
    QStringList selectedNames() const
    {
        QStringList out;
        for (const QModelIndex &i : dialog->list_proteins->selectionModel()->selectedIndexes())
            out << dialog->getProteins()->get(i.row())->getShortName();
        return out;
    }

    HttpStub service;
    ImportMaster master;
    ScopedScriptedPrompter prompter;
    QPointer<kavodra::XMLImportDialog> dialog;
};

} // namespace

TEST_F(OlderDialogTest, LoadsOrganismsProteinsAndExperiments)
{
    open();
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->combo_organism->currentText(),
              QStringLiteral("XML-Transfer, please wait..."));
    // The placeholder is there from the start and stays at index 0, so real experiments begin at
    // index 1.
    EXPECT_EQ(entries(dialog->combo_experiment), QStringList{"---"});
    openWithProteins();
    EXPECT_EQ(
        entries(dialog->combo_organism),
        (QStringList{"Please select an organism...", "Bacillus subtilis", "Escherichia coli"}));
    EXPECT_EQ(entries(dialog->combo_experiment), (QStringList{"---", "7"}));
    dialog->combo_experiment->setCurrentIndex(1);
    EXPECT_EQ(dialog->tf_experiment->text(), QStringLiteral("heat shock"));
    EXPECT_EQ(dialog->tf_comment->text(), QStringLiteral("42 C"));
    // Returning to the placeholder must empty the field, or the name of the previous experiment
    // would remain.
    dialog->combo_experiment->setCurrentIndex(0);
    EXPECT_TRUE(dialog->tf_experiment->text().isEmpty());
}

TEST_F(OlderDialogTest, SearchSelectsTheFirstNameBeginningWithTheText)
{
    openWithProteins();
    // The list is sorted: cheA, cheY, ompA.
    dialog->tf_search_textEdited(QStringLiteral("CHE"));
    EXPECT_EQ(selectedNames(), QStringList{"cheA"});
    // The search ignores case, as CHE above found cheA, and a prefix is enough. The new hit
    // replaces the old selection and isn't added to it.
    dialog->tf_search_textEdited(QStringLiteral("om"));
    EXPECT_EQ(selectedNames(), QStringList{"ompA"});
    dialog->tf_search_textEdited(QStringLiteral("x"));
    EXPECT_EQ(selectedNames(), QStringList{"ompA"}); // no match: unchanged
    // Clicking a protein copies its name into the field.
    dialog->list_proteins->setCurrentIndex(dialog->getProteins()->index(1, 1));
    // Setting the current index in code emits no clicked(), so the slot is called by hand. Row 1
    // of the sorted list is cheY.
    dialog->list_proteins_clicked();
    EXPECT_EQ(dialog->tf_search->text(), QStringLiteral("cheY"));
}

TEST_F(OlderDialogTest, ImportsTheSelectionIntoTheListsOrAGroup)
{
    auto group = std::make_shared<ProteinGroupElement>(QStringLiteral("mine"));
    // Added before the dialog is opened, so that the group can be offered in its box.
    master.groups.add(group);
    openWithProteins();
    // Nothing is selected yet, so the import must stop with a message and leave the dialog open
    // for the second attempt below.
    dialog->b_import->click();
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].text, QStringLiteral("Please select at least one Protein"));
    EXPECT_EQ(prompter->shown[0].title, QStringLiteral("Error"));
    EXPECT_TRUE(master.lists.isEmpty());

    EXPECT_FALSE(dialog->combo_groups->isEnabled());
    dialog->cb_group->click();
    EXPECT_TRUE(dialog->combo_groups->isEnabled());
    EXPECT_EQ(entries(dialog->combo_groups), QStringList{"mine"});
    auto *sel = dialog->list_proteins->selectionModel();
    // Rows 0 and 2 are cheA and ompA. Skipping cheY between them shows that the selected rows are
    // taken, not a range or the whole list.
    sel->select(dialog->getProteins()->index(0, 1), QItemSelectionModel::Select);
    sel->select(dialog->getProteins()->index(2, 1), QItemSelectionModel::Select);
    dialog->b_import->click();
    ASSERT_EQ(master.lists.size(), 1);
    EXPECT_EQ(master.groupNames, QStringList{"mine"});
    ASSERT_EQ(master.lists[0].size(), 2u);
    EXPECT_EQ(master.lists[0][0]->getShortName(), QStringLiteral("cheA"));
    EXPECT_EQ(master.lists[0][1]->getShortName(), QStringLiteral("ompA"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 5000));
}

TEST_F(OlderDialogTest, GetLoadsTheSignalsOfAnExperiment)
{
    openWithProteins();
    dialog->combo_experiment->setCurrentIndex(1);
    dialog->b_get->click();
    // The size drops from three to one, so the loaded signals replace the protein list and aren't
    // appended to it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->getProteins()->size() == 1; }, 10000));
    const Protein &p = *dialog->getProteins()->get(0);
    EXPECT_EQ(p.getShortName(), QStringLiteral("sigA"));
    // 2.5 has an exact float form, so the value parsed from the text can be compared without a
    // tolerance.
    EXPECT_EQ(p.getSignal(), 2.5f);
    // The latest request is the one sent by the button. It has to carry both the experiment number
    // and the organism name.
    const HttpStub::Request &r = service.requests.back();
    EXPECT_TRUE(r.body.contains("<EXPERIMENT>7</EXPERIMENT>"));
    EXPECT_TRUE(r.body.contains("<genome_name>Escherichia coli</genome_name>"));
}

TEST_F(OlderDialogTest, FailedConnection)
{
    // Set before the dialog exists, so its very first request, the one for the organisms, already
    // fails.
    service.setAnswer(500, QByteArray());
    open();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return dialog->combo_organism->currentText() == QStringLiteral("Error loading data...");
        },
        10000));
    // This dialog reports the failure in a message box in addition to the error entry.
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].text, QStringLiteral("Error connecting Talvenor database"));
    EXPECT_EQ(prompter->shown[0].title, QStringLiteral("Network error"));
}

TEST_F(OlderDialogTest, TakesTheMastersProxy)
{
    master.setProxy(QStringLiteral("cache"), 3128);
    open();
    EXPECT_TRUE(dialog->getXMLImport()->usingProxy());
    EXPECT_EQ(dialog->getXMLImport()->getProxyPort(), 3128);
    // The old dialog has to go first, because open() overwrites the one pointer the fixture keeps.
    // The second dialog then shows that port 0 turns the proxy off although a host is set.
    delete dialog.data();
    master.setProxy(QStringLiteral("cache"), 0);
    open();
    EXPECT_FALSE(dialog->getXMLImport()->usingProxy());
}
