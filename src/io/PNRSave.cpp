#include "io/PNRSave.h"

#include "base/NumberText.h"
#include "model/CombiList.h"
#include "model/ProteinGroup.h"
#include "model/ProteinGroupElement.h"

namespace pelnora {

UnknownIdError::UnknownIdError(std::int32_t position)
    : Error("Unknown ID:" + std::to_string(position))
{
}

ProteinIndex::ProteinIndex(const std::vector<ProteinPtr> &proteins)
{
    // Keys are addresses, not accession numbers, so two equal but separate protein objects are two
    // entries. The proteins must outlive the index for its keys to stay meaningful.
    pos_.reserve(proteins.size());
    for (std::size_t i = 0; i < proteins.size(); ++i)
        pos_.emplace(proteins[i].get(), static_cast<std::int32_t>(i)); // first position wins
}

std::int32_t ProteinIndex::positionOf(const Protein *p) const
{
    const auto it = pos_.find(p);
    return it == pos_.end() ? -1 : it->second;
}

namespace {
// Keeps the order of l and drops what the index does not know, so the result may be shorter than
// l.
std::vector<std::int32_t> positions(const ProteinIndex &index, const std::vector<ProteinPtr> &l)
{
    std::vector<std::int32_t> out;
    out.reserve(l.size());
    for (const auto &p : l) {
        const std::int32_t pos = index.positionOf(p.get());
        if (pos >= 0)
            out.push_back(pos);
    }
    return out;
}

const ProteinPtr &at(const std::vector<ProteinPtr> &proteins, std::int32_t pos)
{
    // The sign is tested before the cast, which would turn -1 into a huge position.
    if (pos < 0 || static_cast<std::size_t>(pos) >= proteins.size())
        throw UnknownIdError(pos);
    return proteins[static_cast<std::size_t>(pos)];
}
} // namespace

// Indexes the whole list for this one group; for several groups, build one ProteinIndex and use
// the other overload.
IDList::IDList(const std::vector<ProteinPtr> &proteins, const ProteinGroupElement &group)
    : IDList(ProteinIndex(proteins), group)
{
}

IDList::IDList(const ProteinIndex &index, const ProteinGroupElement &group)
    : Proteins(positions(index, group.proteins())), name(group.getGroupName()),
      transparency(group.getTransparency()), visible(group.isVisible())
{
    const QColor c = group.getColor();
    // A group without a valid colour is stored as opaque black.
    color = static_cast<std::int32_t>(c.isValid() ? c.rgba() : 0xFF000000u);
}

IDList::IDList(const std::vector<ProteinPtr> &proteins, const std::vector<ProteinPtr> &l)
    : IDList(ProteinIndex(proteins), l)
{
}

IDList::IDList(const ProteinIndex &index, const std::vector<ProteinPtr> &l)
    : Proteins(positions(index, l))
{
}

std::vector<ProteinPtr> IDList::getProteins(const std::vector<ProteinPtr> &proteins) const
{
    std::vector<ProteinPtr> out;
    out.reserve(Proteins.size());
    for (std::int32_t pos : Proteins)
        out.push_back(at(proteins, pos));
    return out;
}

std::shared_ptr<ProteinGroupElement>
IDList::getPGroupElement(const std::vector<ProteinPtr> &proteins) const
{
    auto g = std::make_shared<ProteinGroupElement>(name, getProteins(proteins));
    g->setColor(QColor::fromRgba(static_cast<QRgb>(color)));
    g->setTransparency(transparency);
    g->setVisible(visible);
    return g;
}

IDSpot::IDSpot(const std::vector<ProteinPtr> &proteins, const Spot &s)
    : IDSpot(ProteinIndex(proteins), s)
{
}

// The id becomes -1 for a protein outside the list, and getSpot then throws.
IDSpot::IDSpot(const ProteinIndex &index, const Spot &s)
    : id(index.positionOf(s.getProtein().get())), x(s.x()), y(s.y())
{
}

Spot IDSpot::getSpot(const std::vector<ProteinPtr> &proteins) const
{
    return Spot(numtext::roundPixel(x), numtext::roundPixel(y), at(proteins, id));
}

PNRSave::PNRSave(std::vector<ProteinPtr> proteins, const std::vector<IDList> &groupList, IDList onGel)
    : allProteins(std::move(proteins)), ProteinsOnGel(std::move(onGel))
{
    setGroups(groupList);
}

PNRSave PNRSave::snapshot(const ProteinGroup &group, const CombiList &allProteins,
                          const CombiList &proteinsOnGel, const std::vector<Spot> *spots,
                          const QImage &image, const GelSetting &setting)
{
    const std::vector<ProteinPtr> &proteins = allProteins.proteins();
    const ProteinIndex index(proteins);
    std::vector<IDList> groups;
    groups.reserve(static_cast<std::size_t>(group.size()));
    for (const auto &g : group)
        groups.emplace_back(index, *g);
    PNRSave save(proteins, groups, IDList(index, proteinsOnGel.proteins()));
    save.setGelSetting(setting);
    save.setImage(image);
    if (spots && !spots->empty()) {
        std::vector<IDSpot> ids;
        for (const auto &s : *spots) {
            IDSpot id(index, s);
            if (id.getProteinID() >= 0)
                ids.push_back(id);
        }
        save.setSpots(std::move(ids));
    }
    save.setAminoAcidTable(IEPMWCalculator::getpKsMW());
    return save;
}

void PNRSave::setGroups(const std::vector<IDList> &l)
{
    groups.clear();
    groups.reserve(l.size());
    for (const auto &g : l) {
        // This name is reserved: the group's members are dropped and only its flag is used.
        // Without such a group the flag keeps its former value.
        if (g.getGroupName() == QLatin1String("all proteins"))
            allProteinsVisible = g.isVisible();
        else
            groups.push_back(g);
    }
}

} // namespace pelnora
