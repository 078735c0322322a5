#pragma once
// An earlier form of the project snapshot: the gel's appearance, all
// proteins, and every group as the list of the positions of its members in
// the protein list.

#include "model/GelSetting.h"
#include "model/Protein.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace pelnora
{

class CombiList;
class ProteinGroup;
class ProteinGroupElement;

class SaveObject
{
  public:
    using IndexList = std::vector<std::int32_t>;

    // Keeps a copy of the list (the records themselves are shared).
    void createSaveProteins(const std::vector<ProteinPtr> &list);
    void createSaveProteins(const CombiList &list);
    // Appends the positions of the group's members in the protein list. A
    // member that is not in the list has no position and is left out.
    void createSaveGroup(const ProteinGroupElement &group);
    // A new group list with one unnamed group per stored position list,
    // holding the proteins at those positions (positions outside the
    // protein list are skipped). Its plot list is new and empty.
    std::unique_ptr<ProteinGroup> getGroups() const;

    void setGelsetting(const GelSetting &s) { gelsetting = s; }
    const GelSetting &getGelsetting() const { return gelsetting; }
    const std::vector<ProteinPtr> &getProteins() const { return Proteins; }
    const std::vector<IndexList> &getGroupIndices() const { return groups; }

  private:
    GelSetting gelsetting;
    std::vector<ProteinPtr> Proteins;
    std::vector<IndexList> groups;
};

} // namespace pelnora
