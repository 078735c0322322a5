/*
 * Checks a protein list as a Qt table model that feeds views, as an ordered container that takes
 * duplicates and knows its members by pointer, and as something to search and sort. Small helpers
 * build proteins that differ mainly in short name and turn a list back into strings. The larger
 * tests run the list beside a plain vector or std::stable_sort and expect the same result, and a
 * message handler gathers what Qt's model tester logs. The widget and thread tests need a running
 * application object.
 */
#include "model/CombiList.h"
#include "model/ProteinGroupElement.h"

#include "base/GuiThread.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QCoreApplication>
#include <QListView>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <vector>

using namespace pelnora;

namespace {

// The short name comes first here, although the Protein constructor takes the name first. Each
// call makes a new object, so two proteins with the same short name still differ by identity.
ProteinPtr makeProtein(const QString &shortName, const QString &name = {}, const QString &acc = {},
                       const QString &organism = {})
{
    return std::make_shared<Protein>(name, shortName, organism, QStringLiteral("mkvll"), 5.5f,
                                     12345.0f, std::int16_t(0), acc);
}

std::vector<ProteinPtr> makeProteins(const QStringList &shortNames)
{
    std::vector<ProteinPtr> v;
    for (const auto &s : shortNames)
        v.push_back(makeProtein(s));
    return v;
}

QStringList shortNames(const CombiList &l)
{
    QStringList out;
    for (const auto &p : l)
        out << p->getShortName();
    return out;
}

// Collects the failures that QAbstractItemModelTester reports as warnings.
class ModelTesterFailures {
  public:
    // The message list is shared by the instances, so it is emptied first; otherwise failures
    // gathered by an earlier one would be blamed on this one.
    ModelTesterFailures()
    {
        messages().clear();
        previous_ = qInstallMessageHandler(&ModelTesterFailures::handler);
    }
    ~ModelTesterFailures() { qInstallMessageHandler(previous_); }
    QStringList failures() const { return messages(); }

  private:
    // Qt takes a plain function pointer as message handler, with no object to go with it, so the
    // text is kept in static storage.
    static QStringList &messages()
    {
        static QStringList m;
        return m;
    }
    static void handler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
    {
        // The model tester logs under the category qt.modeltest, and a message may carry no
        // category at all. Whatever does not match is dropped, not passed on to previous_.
        if (type != QtDebugMsg && ctx.category && QByteArray(ctx.category) == "qt.modeltest")
            messages() << msg;
    }
    QtMessageHandler previous_ = nullptr;
};

} // namespace

// The expected table goes by position, so swapping two columns in the model fails here.
// getColumnName and headerData must give the same header.
TEST(CombiList, ColumnsHaveTheirHeadersAndValueKinds)
{
    struct Col {
        const char *header;
        QMetaType kind;
    };
    const auto text = QMetaType::fromType<QString>();
    const auto real = QMetaType::fromType<float>();
    const auto integer = QMetaType::fromType<int>();
    const std::vector<Col> cols = {
        {"Organism", text},        {"Shortname", text}, {"Name", text},     {"pI(pH)", real},
        {"cpI(pH)", real},         {"MW(kDa)", real},   {"cMW(kDa)", real}, {"TM-Helices", integer},
        {"Cleavage Pos", integer}, {"Cl.Prob.", real},  {"CAI", real},      {"AA-Sequence", text},
        {"Acc-No", text}};
    CombiList l;
    ASSERT_EQ(l.getColumnCount(), 13);
    ASSERT_EQ(l.columnCount(), 13);
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(l.getColumnName(i), QString::fromLatin1(cols[i].header));
        EXPECT_EQ(l.headerData(i, Qt::Horizontal).toString(), QString::fromLatin1(cols[i].header));
        EXPECT_EQ(l.getColumnClass(i), cols[i].kind);
    }
    EXPECT_TRUE(l.getColumnName(13).isNull());
    EXPECT_FALSE(l.getColumnClass(13).isValid());
    EXPECT_TRUE(l.getColumnName(-1).isNull());
}

// Masses go in as daltons and come out as kilodaltons: 52000 reads as 52. The sequence comes out
// in lower case. setCleavagePosition feeds columns 8 and 9, and the value given to setSignal shows
// up in column 10.
TEST(CombiList, CellValuesFollowTheColumnTable)
{
    auto p = std::make_shared<Protein>(QStringLiteral("Sugar kinase"), QStringLiteral("xylB"),
                                       QStringLiteral("E. coli"), QStringLiteral("MKVLL"), 6.25f,
                                       52000.0f, std::int16_t(3), QStringLiteral("P12345"));
    p->setCleavedIEP(5.75f);
    p->setCleavedMW(50000.0f);
    p->setCleavagePosition(23, 0.875f);
    p->setSignal(0.625f);
    auto bare = makeProtein(QStringLiteral("bare"));
    bare->setTMhelices(-1);
    CombiList l({p, bare});

    const std::vector<QVariant> expected = {QStringLiteral("E. coli"),
                                            QStringLiteral("xylB"),
                                            QStringLiteral("Sugar kinase"),
                                            6.25f,
                                            5.75f,
                                            52.0f,
                                            50.0f,
                                            3,
                                            23,
                                            0.875f,
                                            0.625f,
                                            QStringLiteral("mkvll"),
                                            QStringLiteral("P12345")};
    for (int c = 0; c < 13; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(l.getValueAt(0, c), expected[c]);
        EXPECT_EQ(l.data(l.index(0, c)), expected[c]);
    }
    // Unset mature values, helices and CAI read as -1.
    EXPECT_EQ(l.getValueAt(1, 4).toFloat(), -1.0f);
    // The unset mass of -1 is divided by 1000 like a real one, so a missing value here is -0.001,
    // not -1.
    EXPECT_FLOAT_EQ(l.getValueAt(1, 6).toFloat(), -0.001f);
    EXPECT_EQ(l.getValueAt(1, 7).toInt(), -1);
    EXPECT_EQ(l.getValueAt(1, 9).toFloat(), -1.0f);
    EXPECT_EQ(l.getValueAt(1, 10).toFloat(), -1.0f);
}

// Bad indexes are answered in two ways: a row or column past the end gives the text www, a
// negative one an invalid QVariant. An empty list has no row 0, so even (0, 0) is past the end.
TEST(CombiList, CellsOutsideTheTableGiveTheSentinelOrNothing)
{
    CombiList l(makeProteins({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(l.getValueAt(2, 0), QVariant(QStringLiteral("www")));
    EXPECT_EQ(l.getValueAt(0, 13), QVariant(QStringLiteral("www")));
    EXPECT_EQ(l.getValueAt(7, 20), QVariant(QStringLiteral("www")));
    EXPECT_FALSE(l.getValueAt(0, -1).isValid());
    EXPECT_FALSE(l.getValueAt(-1, 0).isValid());
    CombiList empty;
    EXPECT_EQ(empty.getValueAt(0, 0), QVariant(QStringLiteral("www")));
    EXPECT_FALSE(l.isCellEditable(0, 0));
    l.setValueAt(QStringLiteral("x"), 0, 1);
    EXPECT_EQ(l.getValueAt(0, 1).toString(), QStringLiteral("a"));
}

// The display name is the short name if there is one. Without it, a protein from a database shows
// a source prefix and its accession number, and one with just a name shows that name.
TEST(CombiList, ElementsShowTheDisplayName)
{
    auto talvenor = makeProtein({}, {}, QStringLiteral("P1"));
    talvenor->setDataSource(Protein::DATABASE_TALVENOR);
    auto named = makeProtein({}, QStringLiteral("Some name"));
    CombiList l({makeProtein(QStringLiteral("abc")), talvenor, named});
    EXPECT_EQ(l.getElementAt(0), QStringLiteral("abc"));
    EXPECT_EQ(l.getElementAt(1), QStringLiteral("TALVENOR:P1"));
    EXPECT_EQ(l.getElementAt(2), QStringLiteral("Some name"));
    // Column 7 holds the helix count, yet ElementRole ignores the column and returns the display
    // name of the row.
    EXPECT_EQ(l.data(l.index(1, 7), CombiList::ElementRole).toString(),
              QStringLiteral("TALVENOR:P1"));
    EXPECT_EQ(l.data(l.index(2, 0), CombiList::ProteinRole).value<ProteinPtr>(), named);
    EXPECT_TRUE(l.getElementAt(3).isEmpty());
}

// The steps share one list, so each expected result builds on the step before. Calls that change
// nothing, such as an empty addAll or removing an absent protein, still send a reset. clearList
// sends none, so with views attached it must be followed by update().
TEST(CombiList, ChangesNotifyViewsWithOneReset)
{
    auto a = makeProtein(QStringLiteral("a"));
    auto b = makeProtein(QStringLiteral("b"));
    CombiList l;
    QSignalSpy resets(&l, &QAbstractItemModel::modelReset);

    struct Step {
        const char *what;
        std::function<void()> run;
        int resets;
        QStringList after;
    };
    const std::vector<Step> steps = {
        {"add", [&] { EXPECT_TRUE(l.add(a)); }, 1, {"a"}},
        {"addAll",
         [&] {
             EXPECT_TRUE(l.addAll({b, a}));
         },
         1,
         {"a", "b", "a"}},
        {"addAll nothing", [&] { EXPECT_FALSE(l.addAll({})); }, 1, {"a", "b", "a"}},
        {"remove first occurrence", [&] { EXPECT_TRUE(l.remove(a)); }, 1, {"b", "a"}},
        {"remove absent", [&] { EXPECT_FALSE(l.remove(makeProtein("b"))); }, 1, {"b", "a"}},
        {"update", [&] { l.update(); }, 1, {"b", "a"}},
        {"clearList is silent", [&] { l.clearList(); }, 0, {}},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.what);
        resets.clear();
        s.run();
        EXPECT_EQ(resets.count(), s.resets);
        EXPECT_EQ(shortNames(l), s.after);
        EXPECT_EQ(l.getSize(), s.after.size());
        EXPECT_EQ(l.getRowCount(), s.after.size());
        EXPECT_EQ(l.rowCount(), s.after.size());
    }
}

// Copies are counted: a goes in twice, so after the first remove it is still a member. The twin
// has the same short name but is a different object, so it is not found.
TEST(CombiList, MembershipIsByIdentityAndCountsDuplicates)
{
    auto a = makeProtein(QStringLiteral("same"));
    auto twin = makeProtein(QStringLiteral("same"));
    CombiList l;
    l.add(a);
    l.add(a);
    EXPECT_TRUE(l.contains(a));
    EXPECT_FALSE(l.contains(twin));
    EXPECT_FALSE(l.remove(twin));
    EXPECT_EQ(l.size(), 2);
    EXPECT_TRUE(l.remove(a));
    EXPECT_TRUE(l.contains(a)); // the second copy is still there
    EXPECT_EQ(l.indexOf(a), 0);
    EXPECT_TRUE(l.remove(a));
    EXPECT_FALSE(l.contains(a));
    EXPECT_EQ(l.indexOf(a), -1);

    // clearList has to empty the membership records together with the list, or contains would
    // still report the twin.
    l.add(twin);
    l.clearList();
    EXPECT_FALSE(l.contains(twin));
    EXPECT_FALSE(l.contains(ProteinPtr()));
}

// The fixed seed repeats the same run on a given standard library. Of ten equally likely values, 0
// to 4 add, 5 to 7 remove by pointer, 8 removes by index and 9 removes a group. With an empty
// list, 8 removes a group too, since there is no index to draw.
TEST(CombiList, MembershipStaysExactThroughManyChanges)
{
    // Random adds (with repeats) and removals of every kind, checked against a
    // plain vector after each step.
    std::vector<ProteinPtr> pool;
    for (int i = 0; i < 3000; ++i)
        pool.push_back(makeProtein(QStringLiteral("p%1").arg(i)));
    std::mt19937 rng(7);
    auto pick = [&] { return pool[std::uniform_int_distribution<std::size_t>(0, 2999)(rng)]; };
    ProteinGroupElement l(QStringLiteral("g"));
    std::vector<ProteinPtr> ref;
    for (int step = 0; step < 6000; ++step) {
        const int op = std::uniform_int_distribution<int>(0, 9)(rng);
        if (op < 5) {
            auto p = pick();
            l.add(p);
            ref.push_back(p);
        } else if (op < 8) {
            auto p = pick();
            auto it = std::find(ref.begin(), ref.end(), p);
            EXPECT_EQ(l.remove(p), it != ref.end());
            if (it != ref.end())
                ref.erase(it);
        } else if (op == 8 && !ref.empty()) {
            const int i = std::uniform_int_distribution<int>(0, int(ref.size()) - 1)(rng);
            // remove(i) hands back the protein it took out. The comparison must come before
            // ref.erase, which shifts the later elements.
            EXPECT_EQ(l.remove(i), ref[std::size_t(i)]);
            ref.erase(ref.begin() + i);
        } else {
            std::vector<ProteinPtr> some = {pick(), pick(), pick()};
            // Unlike remove, removeAll takes out every copy of the listed proteins, so the
            // reference uses erase_if.
            l.removeAll(some);
            std::erase_if(ref, [&](const ProteinPtr &p) {
                return std::find(some.begin(), some.end(), p) != some.end();
            });
        }
        // The full comparison searches the vector for each of the 3000 proteins, which is slow, so
        // it runs every 500 steps and after the last.
        if (step % 500 == 0 || step == 5999) {
            ASSERT_EQ(l.proteins(), ref) << "after step " << step;
            for (const auto &p : pool) {
                const auto it = std::find(ref.begin(), ref.end(), p);
                ASSERT_EQ(l.contains(p), it != ref.end()) << "after step " << step;
                ASSERT_EQ(l.indexOf(p), it == ref.end() ? -1 : int(it - ref.begin()));
            }
        }
    }
    l.clearList();
    for (const auto &p : pool)
        ASSERT_FALSE(l.contains(p));
}

TEST(CombiList, MemberIndexHandlesRegularlySpacedAddresses)
{
    // Addresses a power of two apart collide most in a hash table; counts and
    // removals must stay right for them.
    for (std::uint64_t stride :
         {std::uint64_t(16), std::uint64_t(4096), std::uint64_t(1) << 22, std::uint64_t(1) << 40}) {
        SCOPED_TRACE(stride);
        // The addresses are made up and serve as keys; nothing may read through them. The largest
        // is about 5000 times 2^40, so the test needs 64-bit pointers.
        auto addr = [stride](std::uint64_t i) {
            return reinterpret_cast<const void *>(std::uintptr_t(0x100000 + i * stride));
        };
        detail::PointerCounts counts;
        detail::PointerSet set;
        const std::uint64_t n = 5000;
        // Even keys are counted twice and odd ones once, 7500 increments over 5000 keys. size()
        // reports the keys, not the total.
        for (std::uint64_t i = 0; i < n; ++i) {
            counts.increment(addr(i));
            if (i % 2 == 0)
                counts.increment(addr(i));
            EXPECT_TRUE(set.insert(addr(i)));
        }
        EXPECT_FALSE(set.insert(addr(7)));
        EXPECT_EQ(counts.size(), n);
        EXPECT_EQ(set.size(), n);
        for (std::uint64_t i = 0; i < n; i += 3)
            counts.decrement(addr(i));
        for (std::uint64_t i = 0; i < n; ++i) {
            // For example, i = 2 keeps 2, i = 6 drops from 2 to 1, and i = 3 drops from 1 to 0.
            // Keys that collide with one at 0 must still be found.
            const int expected = (i % 2 == 0 ? 2 : 1) - (i % 3 == 0 ? 1 : 0);
            ASSERT_EQ(counts.count(addr(i)), expected) << i;
            ASSERT_TRUE(set.contains(addr(i)));
        }
        EXPECT_EQ(counts.count(addr(n)), 0);
        EXPECT_FALSE(set.contains(addr(n)));
        EXPECT_EQ(counts.decrement(addr(n)), 0);
    }
}

// Null entries are skipped one by one. addAll succeeds if a real protein remains and returns false
// if none does, as for an empty argument.
TEST(CombiList, NullProteinsAreNotAdded)
{
    CombiList l({makeProtein(QStringLiteral("a")), nullptr});
    EXPECT_EQ(l.size(), 1);
    EXPECT_FALSE(l.add(nullptr));
    EXPECT_TRUE(l.addAll({nullptr, makeProtein(QStringLiteral("b"))}));
    EXPECT_EQ(shortNames(l), QStringList({"a", "b"}));
    EXPECT_FALSE(l.addAll({nullptr}));
}

// The argument comes from the list being changed, so growing must not disturb elements still to be
// copied. From a, b, a, b the removals take the first a and then the first b, and the second
// copies stay counted.
TEST(CombiList, AddAllOfItselfDoublesTheList)
{
    CombiList l(makeProteins({QStringLiteral("a"), QStringLiteral("b")}));
    l.addAll(l.proteins());
    EXPECT_EQ(shortNames(l), QStringList({"a", "b", "a", "b"}));
    EXPECT_TRUE(l.remove(l.get(0)));
    EXPECT_TRUE(l.remove(l.get(0)));
    EXPECT_EQ(shortNames(l), QStringList({"a", "b"}));
    EXPECT_TRUE(l.contains(l.get(0)));
}

// addAll selects its first protein when the list was empty before the call. The selection is held
// apart from the contents and survives clearList, so the selected protein need not be in the list.
TEST(CombiList, AddAllSelectsTheFirstElementOfAnEmptyList)
{
    auto a = makeProtein(QStringLiteral("a"));
    auto b = makeProtein(QStringLiteral("b"));
    CombiList l;
    EXPECT_FALSE(l.addAll({}));
    EXPECT_EQ(l.getSelectedItem(), nullptr);
    EXPECT_TRUE(l.addAll({a, b}));
    EXPECT_EQ(l.getSelectedItem(), a);
    l.addAll({b});
    EXPECT_EQ(l.getSelectedItem(), a);
    l.setSelectedItem(b);
    EXPECT_EQ(l.getSelectedItem(), b);
    l.add(a); // add keeps the selection
    EXPECT_EQ(l.getSelectedItem(), b);
    // clearList keeps it too; the next addAll into the empty list replaces it
    l.clearList();
    EXPECT_EQ(l.getSelectedItem(), b);
    l.addAll({a});
    EXPECT_EQ(l.getSelectedItem(), a);
}

// An inexact search trims white space at the ends and ignores case; an exact one does neither.
// Under ALL the earliest match in the list wins: xylB finds kin by its short name, but under NAME
// it finds nameIsXylB, because kin is named Sugar kinase.
TEST(CombiList, FindsProteinsByIdAndByText)
{
    auto kin =
        makeProtein(QStringLiteral("xylB"), QStringLiteral("Sugar kinase"), QStringLiteral("P100"));
    auto perm =
        makeProtein(QStringLiteral("araE"), QStringLiteral("Permease"), QStringLiteral("Q200"));
    auto accOnly = makeProtein({}, {}, QStringLiteral("R300"));
    accOnly->setDataSource(Protein::DATABASE_GENBANK);
    // Second record with a name equal to the first's short name: list order decides.
    auto nameIsXylB =
        makeProtein(QStringLiteral("zzz"), QStringLiteral("xylB"), QStringLiteral("S400"));
    CombiList l({kin, perm, accOnly, nameIsXylB});

    EXPECT_EQ(l.getProtein(perm->getID()), perm);
    EXPECT_EQ(l.getProtein(std::int64_t(-77)), nullptr);

    struct Case {
        const char *text;
        int field;
        bool exact;
        ProteinPtr expected;
    };
    // SHORTNAME matches the text shown for the protein, so accOnly, which has no short name, is
    // found as GI:R300 and not as R300. Fields 0 and 5 match nothing, although Permease is a name
    // in the list.
    const std::vector<Case> cases = {
        {"Sugar kinase", CombiList::NAME, true, kin},
        {"  sugar KINASE ", CombiList::NAME, false, kin},
        {"  sugar KINASE ", CombiList::NAME, true, nullptr},
        {"sugar kinase", CombiList::NAME, true, nullptr},
        {"\tq200\n", CombiList::ACC, false, perm},
        {"Q200", CombiList::ACC, true, perm},
        {"araE", CombiList::SHORTNAME, true, perm},
        {"ARAE", CombiList::SHORTNAME, false, perm},
        {"GI:R300", CombiList::SHORTNAME, true, accOnly},
        {"R300", CombiList::SHORTNAME, true, nullptr},
        {"R300", CombiList::ALL, true, accOnly},
        {"Permease", CombiList::ALL, true, perm},
        {"xylB", CombiList::ALL, true, kin},
        {"xylB", CombiList::NAME, true, nameIsXylB},
        {"xylb ", CombiList::ALL, false, kin},
        {"Permease", 0, true, nullptr},
        {"Permease", 5, false, nullptr},
        {"nothing", CombiList::ALL, false, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << '"' << c.text << "\" field " << c.field << " exact " << c.exact);
        EXPECT_EQ(l.getProtein(QString::fromLatin1(c.text), c.field, c.exact), c.expected);
        // Leaving out the last argument means an exact search.
        if (c.exact) {
            EXPECT_EQ(l.getProtein(QString::fromLatin1(c.text), c.field), c.expected);
        }
    }
}

TEST(CombiList, SortIsStableAndAgreesWithTheNaturalOrder)
{
    const QStringList names = {"beta", "Alpha", "alpha", "BETA", "",    "Ärger", "ärger",
                               "zeta", "alpha", "Zeta",  "a b",  "a-b", "10",    "9"};
    std::vector<ProteinPtr> v = makeProteins(names);
    const std::vector<ProteinPtr> original = v;
    sortProteins(v);
    ASSERT_EQ(v.size(), original.size());
    // Finds the old position by pointer, so the two proteins called alpha, at 2 and 8, are told
    // apart and ties can be checked.
    auto pos = [&original](const ProteinPtr &p) {
        return std::find(original.begin(), original.end(), p) - original.begin();
    };
    for (std::size_t i = 1; i < v.size(); ++i) {
        SCOPED_TRACE(v[i]->getShortName().toStdString());
        const int c = v[i - 1]->compareTo(*v[i]);
        EXPECT_LE(c, 0);
        if (c == 0) {
            EXPECT_LT(pos(v[i - 1]), pos(v[i])); // equal keys keep their order
        }
    }

    // The list's own sort must give the order of the free function and keep membership intact
    // although the elements moved.
    CombiList l(original);
    l.sort();
    EXPECT_EQ(l.proteins(), v);
    for (const auto &p : original)
        EXPECT_TRUE(l.contains(p));
}

// The letters include U+00DF and U+0130, whose case conversion can yield more than one character,
// so a key may change length. Proteins are compared by pointer, so a wrong order among equal keys
// fails too.
TEST(CombiList, SortMatchesAStableSortByCompareToForLargeLists)
{
    // Short names from a small alphabet give many equal keys and long shared
    // beginnings; sizes on both sides of the small-list path.
    const QString alphabet = QStringLiteral("aAbB0-\u00e4\u00c4\u00df\u0130z");
    std::mt19937 rng(11);
    for (int n : {63, 64, 65, 3000}) {
        SCOPED_TRACE(n);
        std::vector<ProteinPtr> v;
        for (int i = 0; i < n; ++i) {
            QString name;
            const int len = std::uniform_int_distribution<int>(0, 7)(rng);
            for (int k = 0; k < len; ++k)
                name += alphabet.at(
                    std::uniform_int_distribution<qsizetype>(0, alphabet.size() - 1)(rng));
            v.push_back(makeProtein(name));
        }
        std::vector<ProteinPtr> expected = v;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const ProteinPtr &a, const ProteinPtr &b) {
                             return a->compareTo(*b) < 0;
                         });
        sortProteins(v);
        ASSERT_EQ(v, expected);
    }
}

TEST(CombiList, PassesTheItemModelTesterThroughItsChanges)
{
    // Must exist before the tester, which checks the model as soon as it is built. The tester in
    // turn is declared after the list and so ends before it.
    ModelTesterFailures failures;
    CombiList l;
    QAbstractItemModelTester tester(&l, QAbstractItemModelTester::FailureReportingMode::Warning);
    auto a = makeProtein(QStringLiteral("a"));
    l.add(a);
    l.addAll(makeProteins({QStringLiteral("c"), QStringLiteral("b")}));
    l.sort();
    l.update();
    l.remove(a);
    // clearList sends no signal, so the tester's row count is out of date until update() resets
    // it. Keep the two calls together.
    l.clearList();
    l.update();
    l.addAll(makeProteins({QStringLiteral("d")}));
    EXPECT_EQ(failures.failures(), QStringList());
}

// Column 1 falls back to the name when the short name is empty, so named does not appear as a
// blank row. The list is declared before the widgets and therefore outlives them.
TEST(CombiList, ServesListViewsAndComboBoxesThroughTheShortnameColumn)
{
    auto named = makeProtein({}, QStringLiteral("Long name"));
    CombiList l({makeProtein(QStringLiteral("xylB")), named});
    QComboBox combo;
    combo.setModel(&l);
    combo.setModelColumn(1);
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("xylB"));
    EXPECT_EQ(combo.itemText(1), QStringLiteral("Long name"));

    QListView view;
    view.setModel(&l);
    view.setModelColumn(1);
    l.add(makeProtein(QStringLiteral("araE")));
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(2), QStringLiteral("araE"));
    EXPECT_EQ(view.model()->rowCount(), 3);
    l.remove(named);
    EXPECT_EQ(combo.count(), 2);
}

// A QObject belongs to the thread that creates it, and views need their model on the GUI thread.
// The worker does not move the list, so the list has to see to that itself.
TEST(CombiList, AListMadeByAWorkerLivesOnTheGuiThread)
{
    std::shared_ptr<CombiList> made;
    FunctionThread worker([&made] {
        auto l = std::make_shared<CombiList>(makeProteins({QStringLiteral("a")}));
        l->add(makeProtein(QStringLiteral("b"))); // nobody watches it yet
        made = l;
    });
    worker.start();
    // made is written by the worker and read below, so the thread must have ended first. The limit
    // is in milliseconds.
    ASSERT_TRUE(worker.wait(10000));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->thread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(shortNames(*made), QStringList({"a", "b"}));
    QSignalSpy resets(made.get(), &QAbstractItemModel::modelReset);
    made->add(makeProtein(QStringLiteral("c")));
    EXPECT_EQ(resets.count(), 1);
}
