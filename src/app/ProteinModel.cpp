#include "app/ProteinModel.h"

#include "base/Console.h"
#include "io/PNRSave.h"
#include "model/CombiList.h"
#include "model/ProteinGroup.h"

#include <QColor>
#include <exception>

namespace pelnora
{

// ---------------------------------------------------------------------------
// "all proteins"

AllProteinsGroup::AllProteinsGroup(QObject *parent)
    : ProteinGroupElement(QStringLiteral("all proteins"), {}, parent)
{
}

bool AllProteinsGroup::addAll(const std::vector<ProteinPtr> &c)
{
    assertMayChange();
    bool added = false;
    for (const ProteinPtr &p : c) {
        if (!p || contains(p))
            continue;
        p->setVisible(true);
        appendRaw(p);
        added = true;
    }
    if (added) {
        update();
        updateSignal();
    }
    return added;
}

// ---------------------------------------------------------------------------
// The model

ProteinModel::ProteinModel(QObject *parent) : QObject(parent)
{
    proteins = std::make_shared<CombiList>();
    group = std::make_unique<ProteinGroup>(proteins);
    allProteins = std::make_shared<AllProteinsGroup>();
}

ProteinModel::~ProteinModel()
{
    // The lists go before this object; they tell it nothing on the way.
    proteins->disconnect(this);
    allProteins->disconnect(this);
}

void ProteinModel::init()
{
    allProteins->setColor(QColor());
    allProteins->setTransparency(1.0f);
    group->add(allProteins);
    connect(proteins.get(), &QAbstractItemModel::modelReset, this, [this] { emit membersReset(); });
    connect(allProteins.get(), &QAbstractItemModel::modelReset, this,
            [this] { emit membersReset(); });
}

std::shared_ptr<ProteinGroupElement> ProteinModel::findGroup(const QString &name) const
{
    for (const auto &g : *group)
        if (g->getGroupName() == name)
            return g;
    return nullptr;
}

std::shared_ptr<ProteinGroupElement> ProteinModel::makeGroup(const QString &name)
{
    auto g = std::make_shared<ProteinGroupElement>(name);
    g->setColor(QColor(Qt::black));
    g->setTransparency(1.0f);
    g->setVisible(true);
    return g;
}

int ProteinModel::mergeImport(const std::vector<ProteinPtr> *list)
{
    if (list) {
        allProteins->addAll(*list);
        group->updateVisibleProteins();
    }
    ProteinGroup::GroupPtr membrane = findGroup(QStringLiteral("membrane sub proteome"));
    ProteinGroup::GroupPtr secretome = findGroup(QStringLiteral("secretome"));
    std::vector<ProteinPtr> toSecretome;
    std::vector<ProteinPtr> toMembrane;
    int maxHelices = -1;
    for (const ProteinPtr &p : *allProteins) {
        if (p->getCleavageProbability() > 0.5f) {
            if (!secretome) {
                secretome = makeGroup(QStringLiteral("secretome"));
                group->add(secretome);
            }
            // A protein joins the group once, however often proteins are
            // imported afterwards.
            if (!secretome->contains(p))
                toSecretome.push_back(p);
        }
        if (p->getTMhelices() > 1) {
            if (p->getTMhelices() > maxHelices)
                maxHelices = p->getTMhelices();
            if (!membrane) {
                membrane = makeGroup(QStringLiteral("membrane sub proteome"));
                group->add(membrane);
            }
            if (!membrane->contains(p))
                toMembrane.push_back(p);
        }
    }
    if (secretome && !toSecretome.empty())
        secretome->addAll(toSecretome);
    if (membrane && !toMembrane.empty())
        membrane->addAll(toMembrane);
    return maxHelices;
}

std::shared_ptr<ProteinGroupElement> ProteinModel::addGroup(const QString &name,
                                                            const std::vector<ProteinPtr> &list)
{
    auto g = makeGroup(name);
    if (!list.empty()) {
        for (const ProteinPtr &p : list)
            if (p)
                p->setVisible(true);
        g->addAll(list);
    }
    allProteins->addAll(list);
    group->add(g);
    return g;
}

void ProteinModel::removeFromAll(const std::vector<ProteinPtr> &list)
{
    for (const ProteinPtr &p : list)
        allProteins->remove(p);
}

void ProteinModel::updateVisible()
{
    group->updateVisibleProteins();
}

void ProteinModel::clear()
{
    group->clearList();
    allProteins->clearList();
    proteins->clearList();
    group->add(allProteins);
    group->updateVisibleProteins();
    allProteins->update();
    Protein::resetSignalRanges();
}

void ProteinModel::replaceAll(const std::vector<ProteinPtr> &list, bool allVisible)
{
    // The signal ranges are those of the loaded proteins alone.
    Protein::resetSignalRanges();
    for (const ProteinPtr &p : list)
        if (p)
            p->addToSignalRanges();
    allProteins->clearList();
    allProteins->addAll(list);
    allProteins->setVisible(allVisible);
}

void ProteinModel::resetVisible()
{
    proteins->clearList();
    proteins->update();
    group->updateVisibleProteins();
}

void ProteinModel::addStoredGroups(const std::vector<IDList> &stored,
                                   const std::vector<ProteinPtr> &list)
{
    for (const IDList &l : stored) {
        try {
            group->add(l.getPGroupElement(list));
        } catch (const std::exception &e) {
            console::err(QString::fromUtf8(e.what()));
        }
    }
}

void ProteinModel::rebuildVisible()
{
    const std::vector<ProteinPtr> shown = group->visibleMembers();
    proteins->clearList();
    proteins->addAll(shown);
    proteins->update();
}

bool ProteinModel::holds(const ProteinPtr &p) const
{
    return p && (allProteins->contains(p) || proteins->contains(p));
}

} // namespace pelnora
