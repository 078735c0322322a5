// The small helper classes of the protein model: the delimiter tokenizer,
// the name/number pair, the two list models, the older project snapshot,
// the FASTA error type and the truncation table program.

#include "base/AtomicFile.h"
#include "base/NumberText.h"
#include "base/ProgressMonitor.h"
#include "model/FastaFormatException.h"
#include "model/IEPMWCalculator.h"
#include "model/ListElement.h"
#include "model/ProteinGroup.h"
#include "model/ProteinGroupElement.h"
#include "model/SaveObject.h"
#include "model/StringTokenizer2.h"
#include "model/Vantel.h"
#include "model/element.h"
#include "model/list.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <stdexcept>

using namespace pelnora;

namespace
{

// Every token of the text; fails instead of looping for ever.
QStringList tokens(StringTokenizer2 &t)
{
    QStringList out;
    while (t.hasMoreTokens()) {
        // The limit is far above the three tokens that the longest case yields, so reaching it
        // means the read position no longer moves.
        if (out.size() > 100) {
            ADD_FAILURE() << "the tokenizer does not end";
            break;
        }
        out << t.nextToken();
    }
    return out;
}

// Takes both names because the list models show the full name but sort by the short one. The
// sequence is the same for all and plays no part in these tests.
ProteinPtr protein(const QString &name, const QString &shortName)
{
    return std::make_shared<Protein>(name, shortName, QStringLiteral("MKV"));
}

// Reads the rows in order, so comparing the result checks both the content and the order of the
// list.
QStringList namesOf(const ListElement &l)
{
    QStringList out;
    for (int i = 0; i < l.size(); ++i)
        out << l.getElementAt(i);
    return out;
}

} // namespace

TEST(StringTokenizer2, SplitsTextIntoDelimitedRecords)
{
    struct Case {
        const char *text;
        const char *delim;
        QStringList expected;
    };
    // The first character is dropped without a look at it, so "ab|c" is read as "b" and "c". In
    // "::x::::y" the token after "x" starts where the next delimiter does and is empty. A
    // delimiter at the very end still announces one more, empty token.
    const std::vector<Case> cases = {
        {"|a|bc", "|", {"a", "bc"}},
        // A delimiter of several characters; two in a row give an empty token.
        {"::x::::y", "::", {"x", "", "y"}},
        // A text that does not start with the delimiter loses its first character.
        {"ab|c", "|", {"b", "c"}},
        {"|a|", "|", {"a", ""}},
        {"abc", "|", {}},
        {"", "|", {}},
        // An empty delimiter gives no tokens instead of empty ones for ever.
        {"abc", "", {}},
    };
    for (const Case &c : cases) {
        StringTokenizer2 t(QString::fromLatin1(c.text), QString::fromLatin1(c.delim));
        EXPECT_EQ(tokens(t), c.expected) << c.text << " / " << c.delim;
        // Both end-of-text queries have to agree once the tokens are used up.
        EXPECT_FALSE(t.hasMoreElements()) << c.text;
    }
}

TEST(StringTokenizer2, MonitorFollowsTheReadPosition)
{
    RecordingProgressMonitor monitor;
    StringTokenizer2 t(QStringLiteral("|a|bc"), QStringLiteral("|"), &monitor);
    // The maximum is the length of the text, set on construction before a token is read.
    EXPECT_EQ(monitor.maximum, 5);
    EXPECT_TRUE(t.hasMoreElements());
    EXPECT_EQ(t.nextToken(), QStringLiteral("a"));
    // Progress is the index where the token ended: "|a" covers two characters, and "|bc" takes it
    // to 5, which equals the maximum.
    EXPECT_EQ(monitor.progress, 2);
    EXPECT_EQ(t.nextToken(), QStringLiteral("bc"));
    EXPECT_EQ(monitor.progress, 5);
}

TEST(StringTokenizer2, ReadingPastTheEndThrows)
{
    StringTokenizer2 t(QStringLiteral("|a"), QStringLiteral("|"));
    EXPECT_EQ(t.nextToken(), QStringLiteral("a"));
    EXPECT_FALSE(t.hasMoreTokens());
    // Callers have to ask hasMoreTokens first, because an empty string is a valid token and could
    // not signal the end.
    EXPECT_THROW(t.nextToken(), std::out_of_range);
}

TEST(Element, OrderedByNameAsText)
{
    struct Case {
        const char *a;
        const char *b;
        int sign;
    };
    const std::vector<Case> cases = {
        {"alpha", "beta", -1}, {"beta", "alpha", 1},
        {"same", "same", 0},   {"B", "a", -1}, // upper-case letters come first
        {"ab", "abc", -1},
    };
    for (const Case &c : cases) {
        // The numbers play no part.
        const element a(QString::fromLatin1(c.a), QStringLiteral("9"));
        // The numbers run against the names in the first case, so a comparison that looked at them
        // would give the wrong sign.
        const element b(QString::fromLatin1(c.b), QStringLiteral("1"));
        const int r = a.compareTo(b);
        // Reduces the result to -1, 0 or 1, as the test relies on the sign and not on the size of
        // the difference.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
        // The type-erased overload must give the same result as the typed one.
        EXPECT_EQ(a.compareTo(std::any(b)), r);
    }
    // Sorting goes through the less-than operator of the class. The numbers are checked too, to
    // show that each one moves along with its name.
    std::vector<element> v = {{"c", "1"}, {"a", "2"}, {"b", "3"}};
    std::sort(v.begin(), v.end());
    EXPECT_EQ(v[0].getName(), QStringLiteral("a"));
    EXPECT_EQ(v[0].getNr(), QStringLiteral("2"));
    EXPECT_EQ(v[2].getName(), QStringLiteral("c"));
}

TEST(Element, ComparingWithAnotherKindOfObjectFails)
{
    const element a(QStringLiteral("a"), QStringLiteral("1"));
    // Text equal to the name is still not an element: the held type decides, and an empty any
    // fails in the same way.
    EXPECT_THROW(a.compareTo(std::any(QStringLiteral("a"))), std::bad_any_cast);
    EXPECT_THROW(a.compareTo(std::any()), std::bad_any_cast);
}

TEST(ListElement, HoldsEachProteinOnceAndShowsItsFullName)
{
    ListElement l;
    // The spy is connected before the first insertion, so its count covers all four calls: the
    // repeated and the null protein must send no signal.
    QSignalSpy inserted(&l, &QAbstractItemModel::rowsInserted);
    const ProteinPtr a = protein(QStringLiteral("Alpha protein"), QStringLiteral("alpA"));
    const ProteinPtr b = protein(QStringLiteral("Alpha protein"), QStringLiteral("alpB"));
    l.addElement(a);
    l.addElement(a);
    l.addElement(nullptr);
    l.addElement(b); // an equal name is another protein
    // Sameness goes by the object and not by its name, which is why a and b both stay although
    // their full names are equal.
    EXPECT_EQ(l.size(), 2);
    EXPECT_EQ(l.getSize(), 2);
    EXPECT_EQ(inserted.count(), 2);
    EXPECT_EQ(l.get(0), a);
    EXPECT_EQ(l.get(1), b);
    EXPECT_EQ(l.getElementAt(1), QStringLiteral("Alpha protein"));
    EXPECT_EQ(l.data(l.index(0)).toString(), QStringLiteral("Alpha protein"));
    EXPECT_EQ(l.rowCount(), 2);
    // Reading outside 0 to size - 1 throws, on either side of the range.
    EXPECT_THROW(l.get(2), std::out_of_range);
    EXPECT_THROW(l.getElementAt(-1), std::out_of_range);
}

TEST(ListElement, RemovesAndClears)
{
    ListElement l;
    const ProteinPtr a = protein(QStringLiteral("A"), QStringLiteral("a"));
    const ProteinPtr b = protein(QStringLiteral("B"), QStringLiteral("b"));
    const ProteinPtr c = protein(QStringLiteral("C"), QStringLiteral("c"));
    for (const ProteinPtr &p : {a, b, c})
        l.addElement(p);
    QSignalSpy removed(&l, &QAbstractItemModel::rowsRemoved);
    l.removeElementAt(1);
    ASSERT_EQ(removed.count(), 1);
    // The signal carries parent, first row and last row, so index 1 is the first removed row.
    EXPECT_EQ(removed[0][1].toInt(), 1);
    EXPECT_EQ(namesOf(l), (QStringList{"A", "C"}));
    // Two rows are left, so 2 is one past the end. Unlike reading, removing outside the range does
    // nothing and sends no signal.
    l.removeElementAt(2);
    l.removeElementAt(-1);
    EXPECT_EQ(l.size(), 2);
    EXPECT_EQ(removed.count(), 1);
    // A removed protein can come back.
    l.addElement(b);
    // A protein that comes back is appended; its earlier place between the others is not
    // remembered.
    EXPECT_EQ(namesOf(l), (QStringList{"A", "C", "B"}));
    QSignalSpy reset(&l, &QAbstractItemModel::modelReset);
    l.clear();
    EXPECT_EQ(l.size(), 0);
    EXPECT_EQ(reset.count(), 1);
}

TEST(ListElement, SortsByLowerCasedShortNameKeepingTies)
{
    ListElement l;
    // "DnaK" and "dnak" are equal once lower-cased, so they must keep the order in which they were
    // added. The pointer is held to tell them apart later.
    const ProteinPtr first = protein(QStringLiteral("first dna"), QStringLiteral("DnaK"));
    l.addElement(protein(QStringLiteral("gyrase"), QStringLiteral("gyrA")));
    l.addElement(first);
    l.addElement(protein(QStringLiteral("aspartate"), QStringLiteral("Asp")));
    l.addElement(protein(QStringLiteral("second dna"), QStringLiteral("dnak")));
    QSignalSpy reset(&l, &QAbstractItemModel::modelReset);
    l.sort();
    // Sorting is announced as one reset of the model rather than as moves of single rows.
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(namesOf(l), (QStringList{"aspartate", "first dna", "second dna", "gyrase"}));
    EXPECT_EQ(l.get(1), first);
}

TEST(List, SizeAndElementQueriesFail)
{
    list l;
    // The rows are a public vector, and filling it directly tells no view about the change.
    l.arraylist = {QVariant(1), QVariant(QStringLiteral("two"))};
    // Both queries fail even though the list has two rows; the model interface below is what gives
    // the row count.
    EXPECT_THROW(l.getSize(), std::logic_error);
    EXPECT_THROW(l.getElementAt(0), std::logic_error);
    // Views see the rows, without texts.
    EXPECT_EQ(l.rowCount(), 2);
    EXPECT_FALSE(l.data(l.index(0)).isValid());
}

TEST(List, RemovingAndUpdatingNotifyTheViews)
{
    list l;
    l.arraylist = {QVariant(1), QVariant(2), QVariant(3)};
    QSignalSpy removed(&l, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&l, &QAbstractItemModel::modelReset);
    l.removeElementAt(1);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 1);
    EXPECT_EQ(l.arraylist, (std::vector<QVariant>{QVariant(1), QVariant(3)}));
    l.removeElementAt(5);
    EXPECT_EQ(removed.count(), 1);
    // A direct change to the vector stays silent until update is called, which sends the reset
    // that makes views read the rows again.
    l.arraylist.push_back(QVariant(4));
    l.update();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(l.rowCount(), 3);
}

TEST(SaveObject, StoresGroupsAsPositionsAndRebuildsThem)
{
    const ProteinPtr a = protein(QStringLiteral("A"), QStringLiteral("a"));
    const ProteinPtr b = protein(QStringLiteral("B"), QStringLiteral("b"));
    const ProteinPtr c = protein(QStringLiteral("C"), QStringLiteral("c"));
    const ProteinPtr stranger = protein(QStringLiteral("X"), QStringLiteral("x"));
    // The same protein stands at positions 0 and 3, to show which of them a group will refer to.
    std::vector<ProteinPtr> all = {a, b, c, a};
    SaveObject save;
    save.createSaveProteins(all);
    all.clear(); // the snapshot keeps its own list
    ASSERT_EQ(save.getProteins().size(), 4u);

    save.createSaveGroup(ProteinGroupElement(QStringLiteral("g1"), {c, a}));
    // A member outside the protein list has no position.
    save.createSaveGroup(ProteinGroupElement(QStringLiteral("g2"), {stranger, b}));
    save.createSaveGroup(ProteinGroupElement(QStringLiteral("empty")));
    // c is at 2 and a is found at its first position, 0, not 3. The order of the group is kept.
    // The stranger is left out without a gap, so the second group shrinks to b's position alone,
    // and an empty group still gets its entry.
    EXPECT_EQ(save.getGroupIndices(), (std::vector<SaveObject::IndexList>{{2, 0}, {1}, {}}));

    // The groups are built from the positions and the kept protein list, and the caller owns the
    // result. The members are the original objects, as the pointer comparisons below show.
    const std::unique_ptr<ProteinGroup> groups = save.getGroups();
    ASSERT_EQ(groups->size(), 3);
    EXPECT_EQ(groups->get(0)->proteins(), (std::vector<ProteinPtr>{c, a}));
    EXPECT_EQ(groups->get(1)->proteins(), (std::vector<ProteinPtr>{b}));
    EXPECT_TRUE(groups->get(2)->isEmpty());
    EXPECT_TRUE(groups->getProteinPlot()->isEmpty());
}

TEST(SaveObject, PositionsBeyondALaterShorterListAreSkipped)
{
    const ProteinPtr a = protein(QStringLiteral("A"), QStringLiteral("a"));
    const ProteinPtr b = protein(QStringLiteral("B"), QStringLiteral("b"));
    SaveObject save;
    save.setGelsetting(GelSetting::getInstance());
    save.createSaveProteins(CombiList({a, b}));
    save.createSaveGroup(ProteinGroupElement(QStringLiteral("g"), {b, a}));
    // The group was stored as positions 1 and 0. Replacing the list leaves those numbers alone, so
    // 1 now points past the end and is dropped while 0 still finds a.
    save.createSaveProteins(std::vector<ProteinPtr>{a});
    const std::unique_ptr<ProteinGroup> groups = save.getGroups();
    ASSERT_EQ(groups->size(), 1);
    EXPECT_EQ(groups->get(0)->proteins(), (std::vector<ProteinPtr>{a}));
    EXPECT_EQ(save.getGelsetting(), GelSetting::getInstance());
}

TEST(FastaFormatException, CarriesItsMessage)
{
    try {
        throw FastaFormatException(QStringLiteral("no header line"));
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "no header line");
    }
    EXPECT_EQ(FastaFormatException(QStringLiteral("x")).getMessage(), QStringLiteral("x"));
    EXPECT_TRUE(FastaFormatException().getMessage().isEmpty());
}

TEST(Vantel, TableHoldsEveryTruncationFromBothEnds)
{
    IEPMWCalculator::resetTable();
    const QStringList lines =
        Vantel::truncationTable(QStringLiteral("ACDK")).split(u'\n', Qt::SkipEmptyParts);
    // MW: the free masses of the residues less one water (18.0153) per
    // peptide bond, e.g. ACDK = 89.0834 + 121.14089 + 133.08266 + 146.1783
    // - 3 x 18.0153 = 435.43935 (as a float 435.43933). pI: where the charges
    // balance, near the middle of the two pKs around neutral, e.g. K alone
    // between the N-terminus (8.0) and lysine (10.53), A alone between the
    // two termini (8.0 and 3.1), ACD between the C-terminus (3.1) and
    // aspartate (3.65).
    const QStringList expected = {
        "-AA-left,pI,MW,Sequence", "0,5.8129883,435.43933,ACDK", "1,5.8129883,364.37125,CDK",
        "2,5.8796387,261.24567,DK", "3,9.264923,146.1783,K",
        "-AA-right,pI,MW,Sequence", "0,5.8129883,435.43933,ACDK", "1,3.3749924,307.27634,ACD",
        "2,5.4956055,192.209,AC", "3,5.540039,89.083405,A",
    };
    EXPECT_EQ(lines, expected);
}

TEST(Vantel, WritesTheTableOfTheBuiltInSequence)
{
    ASSERT_EQ(Vantel::sequence.size(), 120);
    EXPECT_FALSE(Vantel::sequence.contains(QRegularExpression(QStringLiteral("[^A-Z]"))));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("truncations.csv"));
    QString errText;
    QTextStream err(&errText);
    ASSERT_EQ(Vantel::main({file}, err), 0) << errText.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_EQ(text, Vantel::truncationTable(Vantel::sequence));
    // Two headings and 120 rows for each end, each closed by a line break, make 242.
    EXPECT_EQ(text.count(u'\n'), 2 + 2 * 120);
}

TEST(Vantel, ReportsBadArgumentsAndWriteFailures)
{
    QTemporaryDir dir;
    struct Case {
        QStringList args;
        const char *message;
    };
    // Too few and too many arguments get the same usage text; the third case has the right count
    // but names a folder that does not exist.
    const std::vector<Case> cases = {
        {{}, "Usage: Vantel csv-file"},
        {{QStringLiteral("a"), QStringLiteral("b")}, "Usage: Vantel csv-file"},
        {{dir.filePath(QStringLiteral("missing/folder/out.csv"))}, "Error writing"},
    };
    for (const Case &c : cases) {
        QString errText;
        QTextStream err(&errText);
        EXPECT_EQ(Vantel::main(c.args, err), 1);
        // Just the start is compared, because a write error goes on with details that depend on
        // the system.
        EXPECT_TRUE(errText.startsWith(QString::fromLatin1(c.message))) << errText.toStdString();
    }

    // A full disk leaves an earlier table as it was.
    const QString file = dir.filePath(QStringLiteral("old.csv"));
    ASSERT_TRUE(writeFileAtomically(file, QByteArray("old")));
    QString errText;
    QTextStream err(&errText);
    {
        // The first row alone holds 120 letters, so the table cannot fit within the limit. The
        // inner block lifts the limit again before the file is read back.
        ScopedWriteLimit limit(100);
        EXPECT_EQ(Vantel::main({file}, err), 1);
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
}
