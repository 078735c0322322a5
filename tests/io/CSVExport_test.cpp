#include "base/Prompter.h"
#include "common/FileSizeLimit.h"
#include "io/BinExport.h"
#include "io/CSVExport.h"
#include "model/Protein.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pelnora;

namespace {

// Gives a marker text when the file cannot be opened, so that a file that was never written
// differs from one that exists but is empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

class CSVExportTest : public ::testing::Test {
  protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
    QTemporaryDir dir;
    QObject component;
};

// Two line ends close the heading, which puts a blank line between it and the first record.
const char *const kHeading = "accession-number\tshort-name\tname\tIEP\tCIEP\tMW\tCMW\t"
                             "Cleavage Pos.\tCleavage Prob.\tTM-helices\tSignal\tAA-sequence\n\n";

} // namespace

TEST_F(CSVExportTest, HeadingTravelsWithTheFirstProteinAndEveryLineEnds)
{
    auto a = std::make_shared<Protein>("Name A", "abcA", "org", "MKVLL", 6.504f, 12345.678f,
                                       std::int16_t(-1), "P1");
    auto b = std::make_shared<Protein>("", "", "org", "mk", 4.0f, 800.0f, std::int16_t(2), "Q9");
    b->setCleavagePosition(1, 0.85f);
    b->setCleavedIEP(3.996f);
    b->setCleavedMW(654.321f);
    b->setSignal(0.75f);
    b->setDataSource(Protein::DATABASE_TALVENOR);

    CSVExport e({a, b}, &component);
    ASSERT_TRUE(e.hasNext());
    const QString first = e.next();
    // Cleaved values that were never set come out as -1.00, the cleavage probability and the
    // signal as -1.0. The weight is rounded to two places, 12345.678 to 12345.68, and the sequence
    // appears in lower case.
    EXPECT_EQ(first, QString::fromLatin1(kHeading) +
                         "P1\tabcA\tName A\t6.50\t-1.00\t12345.68\t-1.00\t0\t-1.0\t-1\t-1.0\tmkvll\n");
    ASSERT_TRUE(e.hasNext());
    // Never predicted values and the display name (prefix + accession).
    EXPECT_EQ(e.next(), "Q9\tTALVENOR:Q9\t\t4.00\t4.00\t800.00\t654.32\t1\t0.85\t2\t0.75\tmk\n");
    EXPECT_FALSE(e.hasNext());
    EXPECT_TRUE(e.next().isNull());
}

TEST_F(CSVExportTest, DecimalSignFollowsTheDefaultLocaleAndTextsStayRaw)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto p = std::make_shared<Protein>("a\tb", "x", "", "", 7.125f, 1234567.0f, std::int16_t(0),
                                       "A;1");
    const QStringList f = CSVExport::fields(*p);
    ASSERT_EQ(f.size(), 12);
    EXPECT_EQ(f[2], "a\tb"); // no quoting or escaping
    // 7.125 is exact in binary and so a true tie: half-even rounding goes down to 7,12 where
    // rounding half up would give 7,13.
    EXPECT_EQ(f[3], "7,12"); // half-even, locale sign
    EXPECT_EQ(f[5], "1234567,00"); // no grouping
    EXPECT_EQ(f[8], "-1.0"); // float text form is locale-free
}

TEST_F(CSVExportTest, WritesTheWholeListAndAnEmptyListAsAnEmptyFile)
{
    auto p = std::make_shared<Protein>("n", "s", "", "acd", 5.0f, 300.0f, std::int16_t(1), "A");
    const QString path = dir.filePath("out.csv");
    CSVExport e({p}, &component);
    ScopedScriptedPrompter prompter;
    EXPECT_TRUE(e.writeData(path));
    EXPECT_EQ(readAll(path), QByteArray(kHeading) +
                                 "A\ts\tn\t5.00\t-1.00\t300.00\t-1.00\t0\t-1.0\t1\t-1.0\tacd\n");

    const QString empty = dir.filePath("empty.csv");
    CSVExport none({}, &component);
    EXPECT_TRUE(none.writeData(empty));
    // With no protein there is no heading either, since it comes with the first record.
    EXPECT_EQ(readAll(empty), QByteArray());
    EXPECT_TRUE(prompter->shown.isEmpty());
}

TEST_F(CSVExportTest, AFailedWriteIsReportedAndLeavesNoFile)
{
    const QString path = dir.filePath("missing/out.csv");
    auto p = std::make_shared<Protein>("n", "acd");
    CSVExport e({p}, &component);
    ScopedScriptedPrompter prompter;
    EXPECT_FALSE(e.writeData(path));
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].kind, "message");
    EXPECT_EQ(prompter->shown[0].text, "Error saving data !");
    EXPECT_EQ(prompter->shown[0].title, "Error");
    EXPECT_EQ(prompter->shown[0].icon, Prompter::Icon::Error);
    EXPECT_EQ(prompter->shown[0].parent, &component);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(CSVExportTest, ChosenNameGetsTheExtension)
{
    struct Case {
        const char *chosen;
        const char *expected;
    };
    // The part from the last dot of the file name is replaced, so a.b.txt becomes a.b.csv; a dot
    // in a folder name such as dir.d does not count.
    const Case cases[] = {
        {"/tmp/list.txt", "/tmp/list.csv"},
        {"/tmp/list", "/tmp/list.csv"},
        {"/tmp/a.b.txt", "/tmp/a.b.csv"},
        {"/tmp/dir.d/list", "/tmp/dir.d/list.csv"},
        {"/tmp/list.", "/tmp/list.csv"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ProteinExport::withExtension(c.chosen, ".csv"), QString(c.expected)) << c.chosen;
}

TEST_F(CSVExportTest, FileChoiceAsksBeforeOverwriting)
{
    const QString existing = dir.filePath("old.csv");
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    CSVExport e({}, &component);

    struct Case {
        QString chosen;
        QList<Prompter::Answer> answers;
        QString expected;
        int questions;
    };
    // The check for an existing file uses the name with its final extension: old.txt becomes
    // old.csv, which exists, so the question is asked. No gives back an empty path, while closing
    // the question counts like Yes.
    const QList<Case> cases = {
        {dir.filePath("new.txt"), {}, dir.filePath("new.csv"), 0},
        {dir.filePath("old.txt"), {Prompter::Answer::No}, QString(), 1},
        {dir.filePath("old"), {Prompter::Answer::Yes}, existing, 1},
        {dir.filePath("old.csv"), {Prompter::Answer::Closed}, existing, 1},
        {QString(), {}, QString(), 0}, // chooser cancelled
    };
    for (const Case &c : cases) {
        ScopedScriptedPrompter prompter;
        if (!c.chosen.isEmpty())
            prompter->files << c.chosen;
        prompter->answers = c.answers;
        EXPECT_EQ(e.getFile(), c.expected) << c.chosen.toStdString();
        ASSERT_GE(prompter->shown.size(), 1);
        EXPECT_EQ(prompter->shown[0].kind, "file");
        EXPECT_EQ(prompter->shown[0].parent, &component);
        ASSERT_EQ(prompter->shown.size(), 1 + c.questions);
        if (c.questions) {
            EXPECT_EQ(prompter->shown[1].text, "Overwrite existing file ?");
            EXPECT_EQ(prompter->shown[1].title, "Warning");
            EXPECT_EQ(prompter->shown[1].icon, Prompter::Icon::Warning);
        }
    }
    // Choosing a name, even with Yes, must not touch the file itself.
    EXPECT_EQ(readAll(existing), "old");
}

TEST_F(CSVExportTest, WriteFailureLeavesTheOldFileInPlace)
{
    // Writes beyond a small file-size limit fail (as on a full disk).
    std::vector<ProteinPtr> proteins;
    for (int k = 0; k < 50; ++k)
        proteins.push_back(std::make_shared<Protein>("protein number " + QString::number(k),
                                                     "MKVLLAAGGHHKKLLMMNNPPQQRRSSTT"));
    CSVExport csv(proteins, &component);
    BinExport bin(proteins, &component);
    for (ProteinExport *e : {static_cast<ProteinExport *>(&csv), static_cast<ProteinExport *>(&bin)}) {
        const QString path = dir.filePath("old" + e->getExtension());
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old content");
        }
        ScopedScriptedPrompter prompter;
        bool ok = true;
        {
            // Fifty sequences of 29 letters make 1450 bytes in the CSV text alone, well above the
            // 512 allowed, so the write fails part way. The limit lasts only for this block and
            // does not affect the files of the next round.
            FileSizeLimit limit(512);
            ok = e->writeData(path);
        }

        EXPECT_FALSE(ok) << e->getExtension().toStdString();
        ASSERT_EQ(prompter->shown.size(), 1);
        EXPECT_EQ(prompter->shown[0].text, "Error saving data !");
        EXPECT_EQ(readAll(path), "old content");
        // The folder must hold just the old file, so a temporary file left by the failed write
        // would show up here. Removing the old file afterwards keeps it out of the next round's
        // listing.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
        QFile::remove(path);
    }
}
