/*
 * Checks the protein lists from the single group up to the plot: a group holds proteins with a
 * colour, a visibility and a signal range, and ProteinGroup holds the groups and fills a plot list
 * shared with its owner. updateVisibleProteins rebuilds that plot list from what is visible, while
 * the other plot calls edit it in place. System groups are kept apart and affect the plot only
 * when hidden, by taking their members off it. Adding and removing announce model resets, but a
 * group's setters and clearList do not, so update() has to follow them. A small holder of three
 * texts is checked last.
 */
#include "model/ArrayExperiment.h"
#include "model/ProteinGroup.h"
#include "model/ProteinGroupElement.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QSignalSpy>
#include <QStringList>
#include <limits>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

using namespace pelnora;

namespace {

ProteinPtr makeProtein(const QString &shortName)
{
    return std::make_shared<Protein>(QString(), shortName, QString(), QStringLiteral("mkv"), 5.0f,
                                     1000.0f, std::int16_t(0), QString());
}

// Keeps list order and duplicates, so comparing the result checks sorting and repeated entries as
// well as membership.
QStringList shortNames(const CombiList &l)
{
    QStringList out;
    for (const auto &p : l)
        out << p->getShortName();
    return out;
}

// Members go in through the constructor, which leaves their visibility as it is; add() would make
// hidden proteins visible again.
std::shared_ptr<ProteinGroupElement> makeGroup(const QString &name,
                                               const std::vector<ProteinPtr> &members)
{
    return std::make_shared<ProteinGroupElement>(name, members);
}

} // namespace

TEST(ProteinGroupElement, StartsBlackOpaqueVisibleWithItsMembersUntouched)
{
    auto hidden = makeProtein(QStringLiteral("h"));
    hidden->setVisible(false);
    ProteinGroupElement g(QStringLiteral("landmarks"), {hidden});
    EXPECT_EQ(g.getGroupName(), QStringLiteral("landmarks"));
    EXPECT_EQ(g.getColor(), QColor(Qt::black));
    EXPECT_EQ(g.getTransparency(), 1.0f);
    EXPECT_TRUE(g.isVisible());
    EXPECT_EQ(g.getMinSignal(), -1.0f);
    EXPECT_EQ(g.getMaxSignal(), -1.0f);
    EXPECT_EQ(g.size(), 1);
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(g.getElementAt(0), QStringLiteral("h"));

    QSignalSpy resets(&g, &QAbstractItemModel::modelReset);
    g.setGroupName(QStringLiteral("other"));
    g.setColor(QColor(255, 0, 0));
    g.setTransparency(0.56f);
    g.setVisible(false);
    EXPECT_EQ(resets.count(), 0); // setters do not notify
    EXPECT_EQ(g.getGroupName(), QStringLiteral("other"));
    EXPECT_EQ(g.getColor(), QColor(255, 0, 0));
    EXPECT_EQ(g.getTransparency(), 0.56f);
    EXPECT_FALSE(g.isVisible());
}

TEST(ProteinGroupElement, AddingMakesProteinsVisibleAndRemovingLeavesThemAlone)
{
    auto a = makeProtein(QStringLiteral("a"));
    auto b = makeProtein(QStringLiteral("b"));
    auto c = makeProtein(QStringLiteral("c"));
    for (const auto &p : {a, b, c})
        p->setVisible(false);
    ProteinGroupElement g(QStringLiteral("g"));
    QSignalSpy resets(&g, &QAbstractItemModel::modelReset);

    // A single add into an empty list selects nothing, and the addAll that follows finds one
    // member present, so the selection is still null after both.
    EXPECT_TRUE(g.add(a));
    EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(g.addAll({b, a}));
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(g.getSelectedItem(), nullptr); // the list was not empty
    // The list grows from a to a, b, a and then to c, a, b, a: a repeated protein is kept, and the
    // three calls announce three resets, however many proteins each one brings.
    EXPECT_TRUE(g.add(0, c));
    EXPECT_TRUE(c->isVisible());
    EXPECT_EQ(shortNames(g), QStringList({"c", "a", "b", "a"}));
    EXPECT_EQ(resets.count(), 3);

    // With four members, insert positions 0 to 4 are valid and 4 appends; 5 and -1 are refused.
    EXPECT_FALSE(g.add(5, makeProtein(QStringLiteral("x"))));
    EXPECT_FALSE(g.add(-1, makeProtein(QStringLiteral("x"))));
    EXPECT_TRUE(g.add(4, makeProtein(QStringLiteral("end"))));
    EXPECT_EQ(g.getElementAt(4), QStringLiteral("end"));

    resets.clear();
    EXPECT_EQ(g.remove(4)->getShortName(), QStringLiteral("end"));
    EXPECT_EQ(g.remove(9), nullptr);
    EXPECT_TRUE(g.remove(a)); // first occurrence
    EXPECT_EQ(shortNames(g), QStringList({"c", "b", "a"}));
    EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(g.removeAll({a, c}));
    EXPECT_EQ(shortNames(g), QStringList({"b"}));
    EXPECT_FALSE(g.removeAll({a}));
    EXPECT_FALSE(g.contains(a));
    // Only three of the five calls take something out, yet four resets are expected, so resets
    // cannot be read as a count of successful removals.
    EXPECT_EQ(resets.count(), 4);

    // Adding a protein to a group makes it visible again.
    b->setVisible(false);
    g.add(b);
    EXPECT_TRUE(b->isVisible());
}

TEST(ProteinGroupElement, AddAllIntoAnEmptyGroupSelectsTheFirstMember)
{
    auto a = makeProtein(QStringLiteral("a"));
    ProteinGroupElement g(QStringLiteral("g"));
    g.addAll({a, makeProtein(QStringLiteral("b"))});
    EXPECT_EQ(g.getSelectedItem(), a);
}

TEST(ProteinGroupElement, SignalRangeWidensAndNeverNarrows)
{
    auto none = makeProtein(QStringLiteral("none"));
    auto low = makeProtein(QStringLiteral("low"));
    auto high = makeProtein(QStringLiteral("high"));
    low->setSignal(0.4f);
    high->setSignal(0.7f);

    ProteinGroupElement g(QStringLiteral("g"), {none, high, low});
    EXPECT_EQ(g.getMinSignal(), -1.0f); // the constructor computes nothing
    // The protein without a signal is passed over although it comes first, so the range becomes
    // 0.4 to 0.7 and the unset value -1 does not enter it.
    g.updateSignal();
    EXPECT_EQ(g.getMinSignal(), 0.4f);
    EXPECT_EQ(g.getMaxSignal(), 0.7f);

    // Taking out the proteins that set both limits leaves the range as it was, so it can be wider
    // than the signals of the present members.
    g.remove(low);
    g.remove(high);
    EXPECT_EQ(g.getMinSignal(), 0.4f);
    EXPECT_EQ(g.getMaxSignal(), 0.7f);

    // add() refreshes the range
    ProteinGroupElement h(QStringLiteral("h"));
    h.add(none);
    EXPECT_EQ(h.getMinSignal(), -1.0f);
    EXPECT_EQ(h.getMaxSignal(), -1.0f);
    h.add(high);
    EXPECT_EQ(h.getMinSignal(), 0.7f);
    EXPECT_EQ(h.getMaxSignal(), 0.7f);
    h.addAll({low});
    EXPECT_EQ(h.getMinSignal(), 0.4f);
    EXPECT_EQ(h.getMaxSignal(), 0.7f);

    // A gene without usable codons has an undefined CAI; as the first member
    // it must not leave the range unusable.
    auto undefined = makeProtein(QStringLiteral("undefined"));
    // Comparisons with NaN are false, so a minimum or maximum that began as NaN would never be
    // replaced by 0.4 or 0.7.
    undefined->setSignal(std::numeric_limits<float>::quiet_NaN());
    ProteinGroupElement u(QStringLiteral("u"), {undefined, low, high});
    u.updateSignal();
    EXPECT_EQ(u.getMinSignal(), 0.4f);
    EXPECT_EQ(u.getMaxSignal(), 0.7f);
}

TEST(ProteinGroupElement, DispatchesThroughTheListInterface)
{
    auto p = makeProtein(QStringLiteral("p"));
    p->setVisible(false);
    auto g = std::make_shared<ProteinGroupElement>(QStringLiteral("g"));
    // The call goes through the base type, so add() must be virtual for the protein to become
    // visible.
    CombiList &asList = *g;
    asList.add(p);
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(asList.getValueAt(0, 1).toString(), QStringLiteral("p"));
}

namespace {

struct PlotFixture {
    // plot must stay declared before groups: members are initialised in declaration order, and
    // groups is built from this pointer.
    std::shared_ptr<CombiList> plot = std::make_shared<CombiList>();
    ProteinGroup groups{plot};
    std::map<QString, ProteinPtr> p;

    PlotFixture()
    {
        for (const char *n : {"dnaK", "araE", "Bcl", "bcl", "secA", "mem1", "mem2", "cai1"})
            p[QString::fromLatin1(n)] = makeProtein(QString::fromLatin1(n));
    }
    std::vector<ProteinPtr> of(const QStringList &names)
    {
        std::vector<ProteinPtr> v;
        // at() throws on a name that is not in the map, where operator[] would insert a null
        // protein and pass it on.
        for (const auto &n : names)
            v.push_back(p.at(n));
        return v;
    }
};

} // namespace

TEST(ProteinGroup, RebuildsThePlotListFromTheVisibleGroups)
{
    struct Case {
        const char *what;
        // Runs after both groups are in place: get(0) is "all proteins" and get(1) the membrane
        // group. It may hide things or add system groups, so each case gets a fresh fixture.
        std::function<void(PlotFixture &)> setup;
        QStringList plotted;
    };
    const QStringList everything = {"araE", "bcl", "Bcl", "cai1", "dnaK", "mem1", "mem2", "secA"};
    const std::vector<Case> cases = {
        {"all proteins, sorted by lower-cased short name, ties in group order",
         [](PlotFixture &) {}, everything},
        {"a protein in two visible groups appears once",
         [](PlotFixture &f) {
             f.groups.add(makeGroup("again", f.of({"secA", "dnaK"})));
         },
         everything},
        {"an invisible protein is not plotted",
         [](PlotFixture &f) { f.p.at("mem1")->setVisible(false); },
         {"araE", "bcl", "Bcl", "cai1", "dnaK", "mem2", "secA"}},
        {"a hidden system group hides its members although all proteins is visible",
         [](PlotFixture &f) {
             // cai1 and dnaK are also members of the visible "all proteins", but the hidden system
             // group takes precedence.
             auto cai = makeGroup("CAI-group", f.of({"cai1", "dnaK"}));
             cai->setVisible(false);
             f.groups.getSystemGroups().push_back(cai);
         },
         {"araE", "bcl", "Bcl", "mem1", "mem2", "secA"}},
        {"a visible system group adds and removes nothing",
         [](PlotFixture &f) {
             f.groups.get(0)->setVisible(false);
             f.groups.getSystemGroups().push_back(makeGroup("CAI-group", f.of({"cai1"})));
         },
         {"mem1", "mem2"}},
        {"hiding an ordinary group while all proteins is visible removes nothing",
         [](PlotFixture &f) { f.groups.get(1)->setVisible(false); }, everything},
        {"with all proteins hidden only the other visible groups count",
         [](PlotFixture &f) { f.groups.get(0)->setVisible(false); },
         {"mem1", "mem2"}},
        {"no visible group gives an empty plot list",
         [](PlotFixture &f) {
             f.groups.get(0)->setVisible(false);
             f.groups.get(1)->setVisible(false);
         },
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PlotFixture f;
        // "bcl" before "Bcl" in the group: equal keys keep this order.
        f.groups.add(makeGroup(
            "all proteins", f.of({"secA", "dnaK", "bcl", "araE", "Bcl", "mem1", "mem2", "cai1"})));
        f.groups.add(makeGroup("membrane sub proteome", f.of({"mem2", "mem1"})));
        c.setup(f);
        // This protein belongs to no group and must be gone after the update, which shows that the
        // list is rebuilt and not added to.
        f.plot->add(makeProtein("stale"));
        QSignalSpy resets(f.plot.get(), &QAbstractItemModel::modelReset);
        f.groups.updateVisibleProteins();
        EXPECT_EQ(shortNames(*f.plot), c.plotted);
        EXPECT_GE(resets.count(), 1);
        if (!c.plotted.isEmpty()) {
            EXPECT_EQ(f.plot->getSelectedItem(), f.plot->get(0));
        }
    }
}

TEST(ProteinGroup, KeepsItsOwnListOfGroups)
{
    auto plot = std::make_shared<CombiList>();
    ProteinGroup groups(plot);
    auto all = makeGroup("all proteins", {});
    auto sec = makeGroup("secretome", {});
    QSignalSpy resets(&groups, &QAbstractItemModel::modelReset);

    EXPECT_TRUE(groups.add(all));
    EXPECT_TRUE(groups.addAll({sec}));
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(groups.getSize(), 2);
    EXPECT_EQ(groups.getRowCount(), 2);
    EXPECT_EQ(groups.getElementAt(1), QStringLiteral("secretome"));
    EXPECT_EQ(groups.data(groups.index(0)).toString(), QStringLiteral("all proteins"));
    EXPECT_EQ(groups.indexOf(sec), 1);
    EXPECT_EQ(groups.getSelectedItem(), nullptr); // addAll does not select a group
    groups.setSelectedItem(sec);
    EXPECT_EQ(groups.getSelectedItem(), sec);

    // A copy gets its own list of the same group objects, the same selection and the same plot
    // list, so plotting through either one changes a single shared plot.
    ProteinGroup copy(groups);
    EXPECT_EQ(copy.groups(), groups.groups());
    EXPECT_EQ(copy.getSelectedItem(), sec);
    EXPECT_EQ(copy.getProteinPlot(), plot);
    // System groups are not carried over: a copy starts with none even when its source has one.
    groups.getSystemGroups().push_back(makeGroup("CAI-group", {}));
    ProteinGroup copy2(groups);
    EXPECT_TRUE(copy2.getSystemGroups().empty());

    EXPECT_FALSE(groups.remove(makeGroup("secretome", {}))); // identity, not name
    EXPECT_TRUE(groups.remove(sec));
    EXPECT_FALSE(groups.contains(sec));
    EXPECT_EQ(copy.size(), 2); // the copy has its own list
    resets.clear();
    // Empties the list without a reset, so attached views are told nothing until update() is
    // called.
    groups.clearList();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_TRUE(groups.isEmpty());
}

TEST(ProteinGroup, CollectsAllProteinsOnceInGroupOrder)
{
    PlotFixture f;
    f.groups.add(makeGroup("one", f.of({"secA", "dnaK"})));
    f.groups.add(makeGroup("two", f.of({"mem1", "secA", "araE"})));
    auto hidden = makeGroup("hidden", f.of({"Bcl"}));
    hidden->setVisible(false);
    f.groups.add(hidden);
    // Goes through the groups in order and keeps the first occurrence, so secA from group "one" is
    // not repeated for "two". Visibility plays no part: Bcl comes in from the hidden group. The
    // result is a list apart from the plot.
    const auto all = f.groups.getAllProteins();
    EXPECT_EQ(shortNames(*all), QStringList({"secA", "dnaK", "mem1", "araE", "Bcl"}));
    EXPECT_NE(all.get(), f.plot.get());
}

TEST(ProteinGroup, EditsThePlotListDirectly)
{
    PlotFixture f;
    QSignalSpy resets(f.plot.get(), &QAbstractItemModel::modelReset);
    // The plot is sorted after the proteins are appended, so secA moves behind dnaK but is still
    // the selected item.
    f.groups.addToPlotlist(f.of({"secA", "dnaK"}));
    EXPECT_EQ(shortNames(*f.plot), QStringList({"dnaK", "secA"}));
    EXPECT_EQ(f.plot->getSelectedItem(), f.p.at("secA")); // first appended
    // The overload for one protein looks for it first; the overload for several does not, which is
    // how dnaK comes to appear twice.
    f.groups.addToPlotlist(f.p.at("araE"));
    f.groups.addToPlotlist(f.p.at("araE")); // already there
    EXPECT_EQ(shortNames(*f.plot), QStringList({"araE", "dnaK", "secA"}));
    f.groups.addToPlotlist(f.of({"dnaK"})); // no duplicate check
    EXPECT_EQ(shortNames(*f.plot), QStringList({"araE", "dnaK", "dnaK", "secA"}));
    EXPECT_TRUE(f.groups.isElementOfList(f.p.at("dnaK")));
    // Takes out one occurrence per call, so two calls are needed before dnaK is gone.
    f.groups.removeFromPlotlist(f.p.at("dnaK"));
    EXPECT_TRUE(f.groups.isElementOfList(f.p.at("dnaK")));
    f.groups.removeFromPlotlist(f.p.at("dnaK"));
    EXPECT_FALSE(f.groups.isElementOfList(f.p.at("dnaK")));
    f.groups.removeFromPlotlist(f.p.at("mem1")); // absent: still an update
    EXPECT_EQ(shortNames(*f.plot), QStringList({"araE", "secA"}));
    // Seven calls edit the plot and seven resets are expected, so the repeated araE and the absent
    // mem1 count too.
    EXPECT_EQ(resets.count(), 7);
}

TEST(ProteinGroup, FindsAndRemovesSystemGroupsByExactName)
{
    PlotFixture f;
    auto first = makeGroup("CAI-group", {});
    auto second = makeGroup("CAI-group", {});
    f.groups.getSystemGroups().push_back(first);
    f.groups.getSystemGroups().push_back(makeGroup("other", {}));
    f.groups.getSystemGroups().push_back(second);
    auto ordinary = makeGroup("CAI-group", {});
    f.groups.add(ordinary);

    // Lookup gives the first match in list order, whereas removeSystemGroup drops both matches, so
    // of three entries only "other" remains. Case must match in both.
    EXPECT_EQ(f.groups.getSystemGroup("CAI-group"), first);
    EXPECT_EQ(f.groups.getSystemGroup("cai-group"), nullptr);
    f.groups.removeSystemGroup("cai-group");
    EXPECT_EQ(f.groups.getSystemGroups().size(), 3u);
    f.groups.removeSystemGroup("CAI-group");
    ASSERT_EQ(f.groups.getSystemGroups().size(), 1u);
    EXPECT_EQ(f.groups.getSystemGroups()[0]->getGroupName(), QStringLiteral("other"));
    EXPECT_TRUE(f.groups.contains(ordinary)); // the groups list is untouched
}

TEST(ProteinGroup, ServesComboBoxesAndPassesTheItemModelTester)
{
    PlotFixture f;
    // Attached before the first change because it follows the model's signals; in Fatal mode an
    // inconsistency aborts the program. Tester and combo box are declared after f, so they are
    // destroyed before the model they use.
    QAbstractItemModelTester tester(&f.groups,
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    QComboBox combo;
    combo.setModel(&f.groups);
    auto all = makeGroup("all proteins", {});
    f.groups.add(all);
    f.groups.addAll({makeGroup("secretome", {}), makeGroup("landmarks", {})});
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(2), QStringLiteral("landmarks"));
    all->setGroupName(QStringLiteral("renamed"));
    // setGroupName announces nothing, so update() is the call that tells attached views about the
    // new text.
    f.groups.update();
    EXPECT_EQ(combo.itemText(0), QStringLiteral("renamed"));
    f.groups.remove(all);
    EXPECT_EQ(combo.count(), 2);
    f.groups.clearList();
    f.groups.update();
    EXPECT_EQ(combo.count(), 0);
}

TEST(ProteinGroup, WithoutAPlotListDoesNothingToPlot)
{
    // A null plot list is allowed: the calls that would rebuild or edit it have no effect, and no
    // protein counts as plotted.
    ProteinGroup groups(nullptr);
    groups.add(makeGroup("g", {makeProtein("a")}));
    groups.updateVisibleProteins();
    groups.addToPlotlist(makeProtein("b"));
    groups.removeFromPlotlist(makeProtein("b"));
    EXPECT_FALSE(groups.isElementOfList(makeProtein("b")));
}

TEST(ArrayExperiment, HoldsThreeTextsAndShowsItsNumber)
{
    ArrayExperiment e(QStringLiteral("7"), QStringLiteral("heat shock"), QStringLiteral("30 min"));
    EXPECT_EQ(e.toString(), QStringLiteral("7"));
    EXPECT_EQ(e.getName(), QStringLiteral("heat shock"));
    EXPECT_EQ(e.getComment(), QStringLiteral("30 min"));
    e.setNo(QStringLiteral("8"));
    e.setName(QStringLiteral("cold"));
    e.setComment(QString());
    EXPECT_EQ(e.toString(), QStringLiteral("8"));
    EXPECT_EQ(e.getName(), QStringLiteral("cold"));
    // isNull is stricter than isEmpty: a null QString must come back as null and not as an empty
    // text. The default constructor leaves the three texts null in the same way.
    EXPECT_TRUE(e.getComment().isNull());

    ArrayExperiment unset;
    EXPECT_TRUE(unset.getNo().isNull());
    EXPECT_TRUE(unset.getName().isNull());
    EXPECT_TRUE(unset.getComment().isNull());
}
