/*
 * Drives the dialog for a new group through its real widgets, against a stub main window that
 * records what the dialog asks of it. Text typed or pasted is split by a delimiter, each piece is
 * looked up among all loaded proteins, and the matches join a list without duplicates. Create
 * hands name and list to the group creator, while every way of closing reports the dialog to the
 * window list and then deletes it. Because that deletion comes later, through the event loop, the
 * tests hold the dialog by a guarded pointer and wait for it to become null.
 */
#include "base/Prompter.h"
#include "dialogs/CreateGroupDialog.h"
#include "gel/DragDropProtList.h"
#include "gel/TransferableProtein.h"
#include "gel/extJList.h"
#include "model/CombiList.h"
#include "model/Masters.h"
#include "model/ProteinGroup.h"
#include "model/ProteinGroupElement.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "common/StubMaster.h"

using namespace pelnora;

namespace
{

// The main window as the group dialog sees it: all loaded proteins, the frame,
// group creation and the window list.
class GroupMaster : public StubMaster, public GroupCreator
{
  public:

    // The proteins are stored as a vector of their own, so the record stays valid after the dialog
    // and its list are gone.
    void newGroup(const QString &name, const CombiList &list) override
    {
        created.append({name, list.proteins()});
    }
    // The pointers are kept for comparison only. The dialog may already be deleted when a test
    // looks at them, so they must not be dereferenced.
    void removeDialog(QWidget *dialog) override { removed.append(dialog); }

    struct Made {
        QString name;
        std::vector<ProteinPtr> proteins;
    };
    QList<Made> created;
    QList<QWidget *> removed;
};

// Short name, full name and accession number are all given, since each of them can match in a
// lookup. The sequence is the same for all and plays no part.
ProteinPtr protein(const QString &shortName, const QString &name, const QString &acc)
{
    auto p = std::make_shared<Protein>(name, shortName, "MKV");
    p->setAccNo(acc);
    return p;
}

class GroupDialogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dnaK = protein("dnaK", "chaperone DnaK", "P0A6Y8");
        recA = protein("recA", "recombinase A", "P0A7G6");
        lacZ = protein("lacZ", "beta-galactosidase", "P00722");
        master.all.addAll({dnaK, recA, lacZ});
    }

    // The dialog is created on the heap and deletes itself once closed, so a test must close it,
    // and the returned pointer turns null afterwards. The master is passed twice, as main window
    // and as group creator.
    QPointer<CreateGroupDialog> open(std::vector<ProteinPtr> collected = {})
    {
        auto *d = new CreateGroupDialog(&master, &master, std::make_shared<CombiList>(collected));
        d->show();
        return d;
    }

    // Sets all three inputs on each call, so settings from an earlier call do not linger. The
    // result is the whole list after the click, including proteins that were there before.
    static std::vector<ProteinPtr> add(CreateGroupDialog &d, const QString &text,
                                       const QString &delimiter = ",", bool caseSensitive = false)
    {
        d.tp_proteins->setPlainText(text);
        d.tf_delimiter->setText(delimiter);
        d.cb_casesensitive->setChecked(caseSensitive);
        d.Button_add->click();
        return d.getProteins().proteins();
    }

    GroupMaster master;
    ProteinPtr dnaK, recA, lacZ;
};

using Proteins = std::vector<ProteinPtr>;

} // namespace

TEST_F(GroupDialogTest, WidgetsAndTexts)
{
    auto d = open();
    EXPECT_EQ(d->windowTitle(), "New group");
    EXPECT_FALSE(d->isModal());
    EXPECT_EQ(d->parentWidget(), &master.frame);
    EXPECT_EQ(d->tf_delimiter->text(), ",");
    EXPECT_FALSE(d->cb_casesensitive->isChecked());
    EXPECT_EQ(d->cb_casesensitive->text(), "Case-sensitive");
    EXPECT_TRUE(d->tf_groupname->text().isEmpty());
    EXPECT_EQ(d->Button_add->text(), "->");
    EXPECT_TRUE(d->Button_add->font().bold());
    EXPECT_EQ(d->Button_add->font().pointSize(), 14);
    EXPECT_TRUE(d->Button_remove->text().isEmpty());
    EXPECT_EQ(d->Button_remove->toolTip(), "Remove selected proteins from list");
    EXPECT_EQ(d->Button_OK->text(), "Create");
    EXPECT_EQ(d->Button_Cancel->text(), "Cancel");
    EXPECT_EQ(d->tp_proteins->toolTip(),
              "Paste or enter a list of protein-names\\nor accession numbers seperated by a "
              "delimiter.\\n These");
    EXPECT_EQ(d->ejl_group_prot->getJList()->toolTip(),
              "List of proteins that will be included in the new group ");
    d->close();
}

TEST_F(GroupDialogTest, ProteinsDroppedOnTheListJoinItOnce)
{
    auto d = open({recA});
    auto *view = qobject_cast<DragDropProtList *>(d->ejl_group_prot->getJList());
    ASSERT_NE(view, nullptr);
    TransferableProtein dragged(std::vector<ProteinPtr>{recA, lacZ});
    // The drop counts as accepted although recA is already listed. Only lacZ is new, and it goes
    // to the end.
    EXPECT_TRUE(view->drop(&dragged));
    const auto *model = view->getReceivingList();
    ASSERT_EQ(model->size(), 2);
    EXPECT_EQ(model->get(0), recA);
    EXPECT_EQ(model->get(1), lacZ);
    d->close();
}

TEST_F(GroupDialogTest, StartsWithTheGivenProteinsShownByShortName)
{
    auto d = open({recA});
    ASSERT_EQ(d->ejl_group_prot->getJList()->model()->rowCount(), 1);
    // The list view shows one column of its model, so the text is read from that column instead of
    // column 0.
    EXPECT_EQ(
        d->ejl_group_prot->getJList()->model()->index(0, d->ejl_group_prot->getJList()->modelColumn()).data().toString(),
        "recA");
    d->close();
}

// The result follows the order of the text, not that of the loaded proteins: "lacZ,   dnaK" gives
// lacZ first. Blanks around a piece are dropped before the lookup.
TEST_F(GroupDialogTest, AddSplitsByTheDelimiterAndLooksUpAllProteins)
{
    const struct {
        const char *text;
        const char *delimiter;
        bool caseSensitive;
        Proteins expected;
    } cases[] = {
        {"dnaK,recA, lacZ", ",", false, {dnaK, recA, lacZ}},
        {"lacZ,   dnaK", ",", false, {lacZ, dnaK}},
        {"DNAK", ",", false, {dnaK}},
        {"DNAK", ",", true, {}},
        {"dnaK", ",", true, {dnaK}},
        // Accession numbers and full names match as well.
        {"P0A7G6;beta-galactosidase", ";", false, {recA, lacZ}},
        // The delimiter is a regular expression.
        {"dnaK1recA22lacZ", "[0-9]+", false, {dnaK, recA, lacZ}},
        {"dnaK\nrecA", "\\n", false, {dnaK, recA}},
        // Unknown names are skipped; a name twice is added once.
        {"nope,recA,recA", ",", false, {recA}},
    };
    for (const auto &c : cases) {
        // A new dialog for each case, because the list keeps growing with every click on the add
        // button.
        auto d = open();
        EXPECT_EQ(add(*d, c.text, c.delimiter, c.caseSensitive), c.expected) << c.text;
        d->close();
    }
}

TEST_F(GroupDialogTest, AddingAgainAddsNothingTwiceAndKeepsTheText)
{
    auto d = open({recA});
    // recA is already in the list and keeps its place, so dnaK is appended behind it although the
    // text names it first.
    EXPECT_EQ(add(*d, "dnaK, recA"), (Proteins{recA, dnaK}));
    // The text is still in the field, so a second click looks up the same names again and must
    // find nothing to add.
    d->Button_add->click();
    EXPECT_EQ(d->getProteins().proteins(), (Proteins{recA, dnaK}));
    EXPECT_EQ(d->tp_proteins->toPlainText(), "dnaK, recA");
    d->close();
}

TEST_F(GroupDialogTest, EmptyPiecesNameNoProtein)
{
    // A record without accession must not be found by an empty piece.
    auto bare = protein("bare", "unnamed", "");
    master.all.add(bare);
    // The first text has empty pieces at the start, in the middle and at the end. In the second
    // they consist of blanks and become empty only by trimming.
    for (const char *text : {",dnaK,,recA,", " , ,dnaK"}) {
        auto d = open();
        const Proteins got = add(*d, text);
        EXPECT_EQ(std::count(got.begin(), got.end(), bare), 0) << text;
        EXPECT_NE(std::count(got.begin(), got.end(), dnaK), 0) << text;
        d->close();
    }
}

TEST_F(GroupDialogTest, InvalidDelimiterShowsAMessage)
{
    ScopedScriptedPrompter prompter;
    auto d = open();
    // A lone opening bracket is an unclosed group, so the expression does not compile and nothing
    // is split or added.
    EXPECT_TRUE(add(*d, "dnaK(recA", "(").empty());
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].kind, "message");
    EXPECT_EQ(prompter->shown[0].title, "Error");
    EXPECT_TRUE(
        prompter->shown[0].text.startsWith("The delimiter is not a valid regular expression"));
    EXPECT_EQ(prompter->shown[0].parent, d.data());
    // A valid delimiter afterwards works.
    EXPECT_EQ(add(*d, "dnaK(recA", "\\("), (Proteins{dnaK, recA}));
    EXPECT_EQ(prompter->shown.size(), 1);
    d->close();
}

TEST_F(GroupDialogTest, RemoveRemovesTheSelectedRows)
{
    // Two different proteins with the same short name: the selected one goes.
    auto twinA = protein("twin", "first twin", "T1");
    auto twinB = protein("twin", "second twin", "T2");
    auto d = open({twinA, dnaK, twinB, recA});
    QListView *view = d->ejl_group_prot->getJList();
    const int col = view->modelColumn();
    // Rows 2 and 3 are twinB and recA. Taking out row 2 moves recA up to row 2, so removal must
    // not rely on row numbers that have already shifted. Removal by short name would hit twinA as
    // well.
    view->selectionModel()->select(view->model()->index(2, col), QItemSelectionModel::Select);
    view->selectionModel()->select(view->model()->index(3, col), QItemSelectionModel::Select);
    d->Button_remove->click();
    EXPECT_EQ(d->getProteins().proteins(), (Proteins{twinA, dnaK}));
    // Nothing selected: nothing removed.
    view->selectionModel()->clearSelection();
    d->Button_remove->click();
    EXPECT_EQ(d->getProteins().proteins(), (Proteins{twinA, dnaK}));
    d->close();
}

TEST_F(GroupDialogTest, CreateMakesTheGroupAndCloses)
{
    auto d = open({dnaK});
    add(*d, "recA");
    d->tf_groupname->setText("chaperones");
    // The address is saved now because the guarded pointer is null once the dialog is deleted.
    CreateGroupDialog *raw = d.data();
    d->Button_OK->click();
    ASSERT_EQ(master.created.size(), 1);
    EXPECT_EQ(master.created[0].name, "chaperones");
    EXPECT_EQ(master.created[0].proteins, (Proteins{dnaK, recA}));
    EXPECT_EQ(master.removed, QList<QWidget *>{raw});
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 2000));
    // Checked again after the deletion: destroying the dialog must not report it a second time.
    EXPECT_EQ(master.removed.size(), 1);
}

TEST_F(GroupDialogTest, CreateWithEmptyNameAsksForOne)
{
    const struct {
        QList<QString> inputs; // empty = the box is cancelled
        bool created;
    } cases[] = {{{}, false}, {{""}, false}, {{"mine"}, true}};
    for (const auto &c : cases) {
        ScopedScriptedPrompter prompter;
        prompter->inputs = c.inputs;
        master.created.clear();
        // Closing a dialog adds an entry here, so what the previous case left has to be cleared.
        master.removed.clear();
        auto d = open();
        d->Button_OK->click();
        // Exactly one box appears even when the answer is empty, so the dialog does not keep
        // asking.
        ASSERT_EQ(prompter->shown.size(), 1);
        EXPECT_EQ(prompter->shown[0].kind, "input");
        EXPECT_EQ(prompter->shown[0].title, "Invalid Groupname");
        EXPECT_EQ(prompter->shown[0].text, "Please enter a group name.");
        EXPECT_EQ(master.created.size(), c.created ? 1 : 0);
        if (c.created) {
            // An empty list gives an empty group.
            EXPECT_EQ(master.created[0].name, "mine");
            EXPECT_TRUE(master.created[0].proteins.empty());
            EXPECT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 2000));
        } else {
            // Without a name the dialog stays open and registered, so what the user has collected
            // is not lost. It is then closed here, as nothing else would.
            EXPECT_TRUE(master.removed.isEmpty());
            ASSERT_FALSE(d.isNull());
            EXPECT_TRUE(d->isVisible());
            d->close();
        }
    }
}

TEST_F(GroupDialogTest, CancelAndClosingMakeNoGroup)
{
    const std::function<void(CreateGroupDialog &)> ways[] = {
        [](CreateGroupDialog &d) { d.Button_Cancel->click(); },
        [](CreateGroupDialog &d) { d.close(); },
        [](CreateGroupDialog &d) { QTest::keyClick(&d, Qt::Key_Escape); },
    };
    // Button, window close and Escape must end alike: reported once, deleted, and no group made
    // even though the list holds a protein.
    for (const auto &way : ways) {
        master.removed.clear();
        auto d = open({dnaK});
        CreateGroupDialog *raw = d.data();
        way(*d);
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 2000));
        EXPECT_EQ(master.removed, QList<QWidget *>{raw});
        EXPECT_TRUE(master.created.isEmpty());
    }
}
