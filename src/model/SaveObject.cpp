/*
 * Turns groups into lists of positions in a stored protein list, and back into groups.
 * createSaveProteins has to come before createSaveGroup, because positions are looked up in the
 * list held at that moment, and replacing it later changes what they refer to.
 */
#include "model/SaveObject.h"

#include "model/CombiList.h"
#include "model/ProteinGroup.h"
#include "model/ProteinGroupElement.h"

#include <unordered_map>

namespace pelnora
{

void SaveObject::createSaveProteins(const std::vector<ProteinPtr> &list)
{
    Proteins = list;
}

void SaveObject::createSaveProteins(const CombiList &list)
{
    createSaveProteins(list.proteins());
}

void SaveObject::createSaveGroup(const ProteinGroupElement &group)
{
    // The first position of each protein, as a search from the front finds it.
    std::unordered_map<const Protein *, std::int32_t> position;
    // Walking backwards lets the lower position overwrite the higher: a protein at 2 and 5 ends up
    // with 2.
    for (std::size_t i = Proteins.size(); i-- > 0;)
        position[Proteins[i].get()] = static_cast<std::int32_t>(i);
    IndexList indices;
    for (const ProteinPtr &p : group.proteins()) {
        const auto it = position.find(p.get());
        if (it != position.end())
            indices.push_back(it->second);
    }
    groups.push_back(std::move(indices));
}

std::unique_ptr<ProteinGroup> SaveObject::getGroups() const
{
    auto result = std::make_unique<ProteinGroup>(std::make_shared<CombiList>());
    // With proteins A, B, C, the positions 2, 0 give a group of C, then A.
    for (const IndexList &indices : groups) {
        std::vector<ProteinPtr> members;
        for (std::int32_t i : indices)
            if (i >= 0 && static_cast<std::size_t>(i) < Proteins.size())
                members.push_back(Proteins[static_cast<std::size_t>(i)]);
        result->add(std::make_shared<ProteinGroupElement>(QString(), members));
    }
    return result;
}

} // namespace pelnora
