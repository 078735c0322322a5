// The group window's Load and Save handlers (the menu items stay disabled).

#include "base/AtomicFile.h"
#include "base/Prompter.h"
#include "dialogs/DialogRegistry.h"
#include "dialogs/ProteinGroupDialog.h"
#include "gel/DragDropProtList.h"
#include "gel/TableSorter.h"
#include "io/GroupFile.h"
#include "model/ProteinGroup.h"
#include "model/ProteinGroupElement.h"
#include "model/extProtein.h"
#include "predict/ObjectStream.h"

#include <QComboBox>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/ProteinFields.h"
#include "common/ReadFile.h"
#include "common/StubMaster.h"

using namespace pelnora;

namespace
{

class Windows : public DialogRegistry
{
  public:
    void addDialog(QWidget *w) override { w->show(); }
    void removeDialog(QWidget *) override {}
};

// A main window with its groups; the window opens on the last one.
struct Model {
    StubMaster master;
    Windows windows;
    QPointer<ProteinGroupDialog> window;

    explicit Model(std::vector<ProteinGroup::GroupPtr> groups)
    {
        master.groups.addAll(groups);
        window =
            ProteinGroupDialog::open(&master.groups, &master, &windows, "Protein Group Window");
    }
    ~Model() { delete window.data(); }
    ProteinGroup &groups() { return master.groups; }
};

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class GroupFileHandlers : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Protein::resetClassState(1);
        alpha = std::make_shared<Protein>("alpha protein", "alpha", "E. coli", "mkvlaag", 9.1f,
                                          20009.1f, std::int16_t(1), "P1");
        alpha->setSignal(0.4f);
        alpha->color = QColor(Qt::red);
        alpha->setVisible(false);
        auto e = std::make_shared<extProtein>("bravo protein", "bravo", "MKKLLPTAAAGLLLLAAQPAMA");
        e->addCodingRegion(10, 75, true);
        e->setDNASequence("atgaaaaaattattg");
        e->setOrganismGroup(extProtein::GRAMN);
        e->setCAI(0.9);
        e->setCleavagePosition(22, 0.8f);
        e->recalculate();
        bravo = e;
        charlie = std::make_shared<Protein>("charlie protein", "charlie", "mkvlsssgg");
        charlie->paintText(true);
        all = std::make_shared<ProteinGroupElement>("all proteins",
                                                    std::vector<ProteinPtr>{alpha, bravo, charlie});
        chosen = std::make_shared<ProteinGroupElement>(
            "chosen", std::vector<ProteinPtr>{bravo, alpha, charlie});
        chosen->setColor(QColor(Qt::blue));
        chosen->setTransparency(0.4f);
    }
    void TearDown() override { Protein::resetClassState(1); }

    // Runs a handler; returns what it printed on standard error.
    template <class F> std::string stderrOf(F f)
    {
        ::testing::internal::CaptureStderr();
        f();
        return ::testing::internal::GetCapturedStderr();
    }

    QTemporaryDir dir;
    ScopedScriptedPrompter prompter;
    ProteinPtr alpha, bravo, charlie;
    ProteinGroup::GroupPtr all, chosen;
};

} // namespace

TEST_F(GroupFileHandlers, SavedGroupLoadsIntoAFreshModelAsANewGroupOfCopies)
{
    const QString path = dir.filePath("chosen"); // no extension is added
    {
        Model source({all, chosen});
        ASSERT_EQ(source.window->getCurrentGroup(), chosen);
        prompter->files = {path};
        EXPECT_EQ(stderrOf([&] { source.window->Menu_Save_actionPerformed(); }), "");
        ASSERT_EQ(prompter->shown.size(), 1);
        EXPECT_EQ(prompter->shown[0].kind, "file");
    }
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFile(path).size(), writeGroupStream("chosen", {bravo, alpha, charlie}).size());

    // A fresh model: its own "all proteins" and one group of its own.
    Protein::resetClassState(1);
    auto freshAll = std::make_shared<ProteinGroupElement>("all proteins");
    auto mine = std::make_shared<ProteinGroupElement>("mine", std::vector<ProteinPtr>{charlie});
    Model fresh({freshAll, mine});
    prompter->files = {path};
    EXPECT_EQ(stderrOf([&] { fresh.window->Menu_Load_actionPerformed(); }), "");

    ASSERT_EQ(fresh.groups().size(), 3);
    const ProteinGroup::GroupPtr loaded = fresh.groups().get(2);
    EXPECT_EQ(loaded->getGroupName(), "chosen");
    // A new group: black, opaque, visible, not the saved colour or transparency.
    EXPECT_EQ(loaded->getColor(), QColor(Qt::black));
    EXPECT_EQ(loaded->getTransparency(), 1.0f);
    EXPECT_TRUE(loaded->isVisible());
    // The signal range is that of the loaded records.
    EXPECT_EQ(loaded->getMinSignal(), 0.4f);
    EXPECT_EQ(loaded->getMaxSignal(), 0.9f);
    // Shown and selected.
    EXPECT_EQ(fresh.window->getCurrentGroup(), loaded);
    EXPECT_EQ(fresh.window->groupList->currentIndex(), 2);
    EXPECT_EQ(fresh.groups().getSelectedItem(), loaded);
    EXPECT_EQ(fresh.window->proteinList->model(), loaded.get());

    // The records of the file, field by field, each visible; copies that are
    // not matched with the model and not added to "all proteins".
    const std::vector<ProteinPtr> saved = {bravo, alpha, charlie};
    ASSERT_EQ(loaded->size(), 3);
    for (int i = 0; i < 3; ++i) {
        const ProteinPtr &p = loaded->get(i);
        EXPECT_NE(p, saved[std::size_t(i)]);
        expectSameProtein(*saved[std::size_t(i)], *p);
        EXPECT_TRUE(p->isVisible());
    }
    EXPECT_TRUE(dynamic_cast<extProtein *>(loaded->get(0).get()));
    EXPECT_EQ(freshAll->size(), 0);
    EXPECT_EQ(mine->proteins(), std::vector<ProteinPtr>{charlie});
    EXPECT_EQ(prompter->shown.size(), 2); // the two file choosers, no message

    // Loading the file again gives another group of the same name.
    prompter->files = {path};
    fresh.window->Menu_Load_actionPerformed();
    ASSERT_EQ(fresh.groups().size(), 4);
    EXPECT_EQ(fresh.groups().get(3)->getGroupName(), "chosen");
    EXPECT_NE(fresh.groups().get(3)->get(0), loaded->get(0));
}

TEST_F(GroupFileHandlers, TheOnlyGroupOfAnEmptyModelIsShownInBothViews)
{
    const QString path = dir.filePath("g.grp");
    ASSERT_TRUE(saveGroupFile(path, "g", {alpha}, nullptr));
    Model empty({});
    EXPECT_EQ(empty.window->getCurrentGroup(), nullptr);
    prompter->files = {path};
    empty.window->Menu_Load_actionPerformed();
    ASSERT_EQ(empty.groups().size(), 1);
    const ProteinGroup::GroupPtr loaded = empty.groups().get(0);
    EXPECT_EQ(empty.window->getCurrentGroup(), loaded);
    EXPECT_EQ(empty.window->proteinList->model(), loaded.get());
    EXPECT_EQ(empty.window->sorter->getTableModel(), loaded.get());
    EXPECT_EQ(empty.window->groupList->currentText(), "g");
}

TEST_F(GroupFileHandlers, UnreadableFilesLeaveTheModelUnchangedAndSayWhyOnStandardError)
{
    const QByteArray good = writeGroupStream("chosen", {bravo, alpha, charlie});
    QByteArray damaged = good;
    damaged.replace("pelnora.extProtein", "pelnora.extProteim");
    const objstream::NodePtr table = objstream::makeHashtable(
        {{objstream::Node::makeString("E. coli"), objstream::Node::makeString("ecoli.pnr")}});
    struct Case {
        const char *file;
        QByteArray bytes; // empty: not written
        const char *reason;
    };
    const Case cases[] = {
        {"damaged", damaged, "unexpected class pelnora.extProteim"},
        {"truncated", good.left(good.size() / 2), "truncated"},
        {"mapping.obj", objstream::writeStream(table), "group name"},
        {"missing", QByteArray(), "no such file"},
    };
    Model model({all, chosen});
    for (const Case &c : cases) {
        const QString path = dir.filePath(QLatin1String(c.file));
        if (!c.bytes.isEmpty())
            writeBytes(path, c.bytes);
        prompter->files = {path};
        const std::string err = stderrOf([&] { model.window->Menu_Load_actionPerformed(); });
        EXPECT_NE(err.find(path.toStdString()), std::string::npos) << c.file << ": " << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << c.file << ": " << err;
        EXPECT_EQ(model.groups().size(), 2) << c.file;
        EXPECT_EQ(model.window->getCurrentGroup(), chosen) << c.file;
    }
    for (const auto &shown : prompter->shown)
        EXPECT_EQ(shown.kind, "file");

    // A cancelled chooser reads nothing and says nothing.
    EXPECT_EQ(stderrOf([&] { model.window->Menu_Load_actionPerformed(); }), "");
    EXPECT_EQ(model.groups().size(), 2);
}

TEST_F(GroupFileHandlers, AFailedSaveKeepsTheOldFileAndSaysWhyOnStandardError)
{
    const QString path = dir.filePath("chosen.grp");
    writeBytes(path, "old content");
    Model model({all, chosen});
    prompter->files = {path};
    std::string err;
    {
        const ScopedWriteLimit full(16);
        err = stderrOf([&] { model.window->Menu_Save_actionPerformed(); });
    }
    EXPECT_NE(err.find(path.toStdString()), std::string::npos) << err;
    EXPECT_EQ(readFile(path), "old content");
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].kind, "file");

    // Cancelled: nothing is written.
    EXPECT_EQ(stderrOf([&] { model.window->Menu_Save_actionPerformed(); }), "");
    EXPECT_EQ(readFile(path), "old content");
}
