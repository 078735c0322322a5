/*
 * Holds the groups behind a one-column Qt model and derives from them the shared list of proteins
 * to plot. Data flows one way: add, addAll and remove change the groups and reset this model, but
 * leave the plot list alone, so updateVisibleProteins has to run before a changed group or
 * visibility shows in the plot. The system groups are kept apart from the model rows and act as a
 * mask in that rebuild. The addToPlotlist and removeFromPlotlist methods edit the plot list
 * directly, and the next rebuild replaces what they did.
 */
#include "model/ProteinGroup.h"

#include "base/GuiThread.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <algorithm>

namespace pelnora {

ProteinGroup::ProteinGroup(std::shared_ptr<CombiList> plotList, QObject *parent)
    : QAbstractListModel(parent), proteinPlot(std::move(plotList))
{
    // A model built on a worker thread must live on the application's thread to serve views there.
    // Qt cannot move an object that has a parent, so this is done only without one.
    auto *app = QCoreApplication::instance();
    if (!parent && app && thread() != app->thread())
        moveToThread(app->thread());
}

// Both models point to the same group objects, so renaming or hiding a group affects both, while
// adding or removing one affects only the model it is called on.
ProteinGroup::ProteinGroup(const ProteinGroup &other, QObject *parent)
    : ProteinGroup(other.proteinPlot, parent)
{
    groups_ = other.groups_;
    Item = other.Item;
}

ProteinGroup::~ProteinGroup() = default;

void ProteinGroup::assertMayChange() const
{
#ifndef QT_NO_DEBUG
    // A connection to modelReset is taken as the sign that a view is attached. Until then a list
    // may be filled on another thread. The check exists in debug builds only.
    static const QMetaMethod reset = QMetaMethod::fromSignal(&QAbstractItemModel::modelReset);
    Q_ASSERT_X(isGuiThread() || !isSignalConnected(reset), "ProteinGroup",
               "a list that views show may change only on the GUI thread");
#endif
}

bool ProteinGroup::add(const GroupPtr &g)
{
    if (!g)
        return false;
    assertMayChange();
    groups_.push_back(g);
    update();
    return true;
}

// Unlike the selection of a protein list, the selected group does not follow
// the first group added to an empty list: it changes only through
// setSelectedItem.
bool ProteinGroup::addAll(const std::vector<GroupPtr> &c)
{
    assertMayChange();
    const std::size_t before = groups_.size();
    // Appending to groups_ while iterating over it would invalidate the iterators, hence the copy.
    // Null entries are skipped, so a vector of nulls returns false, though the reset still
    // happens.
    const std::vector<GroupPtr> copy = c; // c may be groups_ itself
    for (const auto &g : copy)
        if (g)
            groups_.push_back(g);
    update();
    return groups_.size() != before;
}

bool ProteinGroup::remove(const GroupPtr &g)
{
    assertMayChange();
    // A null g is treated as not found. Only the first occurrence goes, and Item is left as it is,
    // so a removed group can still be the selected one.
    auto it = g ? std::find(groups_.begin(), groups_.end(), g) : groups_.end();
    const bool found = it != groups_.end();
    if (found)
        groups_.erase(it);
    update();
    return found;
}

void ProteinGroup::clearList()
{
    assertMayChange();
    groups_.clear();
}

void ProteinGroup::update()
{
    assertMayChange();
    beginResetModel();
    endResetModel();
}

int ProteinGroup::getSize() const
{
    return size();
}

int ProteinGroup::getRowCount() const
{
    return size();
}

QString ProteinGroup::getElementAt(int i) const
{
    if (i < 0 || i >= size())
        return {};
    return groups_[static_cast<std::size_t>(i)]->getGroupName();
}

void ProteinGroup::setSelectedItem(const GroupPtr &g)
{
    Item = g;
}

ProteinGroup::GroupPtr ProteinGroup::getSelectedItem() const
{
    return Item;
}

int ProteinGroup::indexOf(const GroupPtr &g) const
{
    if (!g)
        return -1;
    auto it = std::find(groups_.begin(), groups_.end(), g);
    return it == groups_.end() ? -1 : static_cast<int>(it - groups_.begin());
}

std::vector<ProteinPtr> ProteinGroup::visibleMembers() const
{
    std::vector<ProteinPtr> out;
    // Membership is tested by object address: a protein in two visible groups is taken at the
    // first and skipped at the second.
    detail::PointerSet collected;
    for (const auto &g : groups_) {
        if (!g->isVisible())
            continue;
        for (const ProteinPtr &p : *g)
            if (p->isVisible() && collected.insert(p.get()))
                out.push_back(p);
    }
    sortProteins(out);
    return out;
}

void ProteinGroup::updateVisibleProteins()
{
    if (!proteinPlot)
        return;
    // The groups hold the proteins during the rebuild, so the working list
    // refers to their entries without touching reference counts.
    std::vector<const ProteinPtr *> working;
    // Every protein met is entered once; its visibility cannot change during
    // the rebuild, so later meetings need not look at it again.
    detail::PointerSet met;
    // Hidden groups add nothing to met, so they do not count: visible groups of 100 and 40 members
    // and a hidden one of 900 give 100.
    std::size_t largest = 0;
    for (const auto &g : groups_)
        if (g->isVisible())
            largest = std::max(largest, static_cast<std::size_t>(g->size()));
    met.reserve(largest);
    for (const auto &g : groups_) {
        if (!g->isVisible())
            continue;
        for (const auto &p : *g)
            if (met.insert(p.get()) && p->isVisible())
                working.push_back(&p);
    }
    // A hidden system group hides its members even when a visible group holds
    // them. The working list has no duplicates, so removing the first
    // occurrence removes the protein.
    detail::PointerSet hidden;
    // Only hidden system groups matter here. A visible one neither adds its members nor protects
    // them from another system group that is hidden.
    for (const auto &s : systemgroups) {
        if (!s || s->isVisible())
            continue;
        for (const auto &p : *s)
            hidden.insert(p.get());
    }
    if (hidden.size() != 0)
        std::erase_if(working,
                      [&hidden](const ProteinPtr *p) { return hidden.contains(p->get()); });

    // raw is built after the erase and in the order of working, so an index from naturalOrder is
    // valid for both.
    std::vector<const Protein *> raw;
    raw.reserve(working.size());
    for (const ProteinPtr *p : working)
        raw.push_back(p->get());
    std::vector<ProteinPtr> sorted;
    sorted.reserve(working.size());
    // Copying the pointers gives sorted its own share of each protein, independent of the group
    // entries that working points into.
    for (std::size_t i : detail::naturalOrder(raw))
        sorted.push_back(*working[i]);

    // Empty the plot list and append the sorted list: the selection becomes
    // the first protein, and the views are told once.
    proteinPlot->assertMayChange();
    proteinPlot->replaceAllRaw(std::move(sorted));
    if (!proteinPlot->isEmpty())
        proteinPlot->setSelectedItem(proteinPlot->get(0));
    proteinPlot->update();
}

void ProteinGroup::removeSystemGroup(const QString &name)
{
    // Null entries are kept, and the name must match exactly, including case.
    systemgroups.erase(
        std::remove_if(systemgroups.begin(), systemgroups.end(),
                       [&name](const GroupPtr &g) { return g && g->getGroupName() == name; }),
        systemgroups.end());
}

void ProteinGroup::removeFromPlotlist(const ProteinPtr &p)
{
    if (proteinPlot)
        proteinPlot->remove(p);
}

bool ProteinGroup::isElementOfList(const ProteinPtr &p) const
{
    return proteinPlot && proteinPlot->contains(p);
}

// Changes made through this reference notify nobody and reach the plot list at the next
// updateVisibleProteins.
std::vector<ProteinGroup::GroupPtr> &ProteinGroup::getSystemGroups()
{
    return systemgroups;
}

ProteinGroup::GroupPtr ProteinGroup::getSystemGroup(const QString &name) const
{
    for (const auto &g : systemgroups)
        if (g && g->getGroupName() == name)
            return g;
    return nullptr;
}

// Visibility is ignored here, both of groups and of proteins, and system groups are not consulted.
std::shared_ptr<CombiList> ProteinGroup::getAllProteins() const
{
    std::vector<ProteinPtr> all;
    detail::PointerSet seen;
    for (const auto &g : groups_)
        for (const auto &p : *g)
            if (seen.insert(p.get()))
                all.push_back(p);
    return std::make_shared<CombiList>(all);
}

void ProteinGroup::addToPlotlist(const std::vector<ProteinPtr> &c)
{
    if (!proteinPlot)
        return;
    proteinPlot->assertMayChange();
    // Emptiness has to be read before the append. The selection is then taken before the sort, so
    // it is the first protein in the order of c: for b followed by a, that is b, even though a
    // sorts first.
    const bool wasEmpty = proteinPlot->isEmpty();
    proteinPlot->appendAllRaw(c);
    if (wasEmpty && !proteinPlot->isEmpty())
        proteinPlot->setSelectedItem(proteinPlot->get(0));
    proteinPlot->sort();
    proteinPlot->update();
}

void ProteinGroup::addToPlotlist(const ProteinPtr &p)
{
    if (!proteinPlot)
        return;
    proteinPlot->assertMayChange();
    // A null or already listed p adds nothing, but the list is still sorted and its views are
    // still told.
    if (p && !proteinPlot->contains(p))
        proteinPlot->appendRaw(p);
    proteinPlot->sort();
    proteinPlot->update();
}

int ProteinGroup::rowCount(const QModelIndex &parent) const
{
    // A valid parent is one of the rows, and rows have no children. Returning the size there would
    // make the list look like a tree.
    return parent.isValid() ? 0 : size();
}

QVariant ProteinGroup::data(const QModelIndex &index, int role) const
{
    // An index from another model could have a matching row number, so the model is compared too.
    if (!index.isValid() || index.model() != this || index.column() != 0 || index.row() < 0 ||
        index.row() >= size())
        return {};
    if (role == Qt::DisplayRole || role == ElementRole)
        return getElementAt(index.row());
    return {};
}

} // namespace pelnora
