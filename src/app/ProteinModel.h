#pragma once
// ProteinModel: the shared protein model of the desktop program - every
// loaded protein ("all proteins"), the list of groups whose first member is
// "all proteins", and the visible list that the gel plots. It changes only on
// the GUI thread; membersReset tells when either list was rebuilt, so that
// views showing a single protein can let go of one that left.

#include "model/Protein.h"
#include "model/ProteinGroupElement.h"

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

namespace pelnora
{

class CombiList;
class IDList;
class ProteinGroup;

// The group "all proteins": adding skips proteins that are already members
// and makes the new ones visible.
class AllProteinsGroup : public ProteinGroupElement
{
    Q_OBJECT

  public:
    explicit AllProteinsGroup(QObject *parent = nullptr);
    // Appends, in order, each protein that is not yet a member (identity),
    // made visible; then notifies and widens the signal range. Returns
    // whether anything was added.
    bool addAll(const std::vector<ProteinPtr> &c) override;
};

class ProteinModel : public QObject
{
    Q_OBJECT

  public:
    explicit ProteinModel(QObject *parent = nullptr);
    ~ProteinModel() override;

    CombiList *visible() const { return proteins.get(); }
    ProteinGroup *groups() const { return group.get(); }
    AllProteinsGroup *all() const { return allProteins.get(); }

    // Makes "all proteins" the first group (no colour, transparency 1).
    void init();

    // The standard import: adds the list to "all proteins", then puts every
    // loaded protein with a cleavage probability above 0.5 into "secretome"
    // and every one with two or more helices into "membrane sub proteome"
    // (each group made when first needed, a protein joining it once).
    // Returns the largest helix count among those, -1 when none has two.
    int mergeImport(const std::vector<ProteinPtr> *list);
    // A new black, visible group over list, whose proteins are made visible
    // and added to "all proteins"; the group is appended to the groups.
    std::shared_ptr<ProteinGroupElement> addGroup(const QString &name,
                                                  const std::vector<ProteinPtr> &list);
    // Takes the proteins out of "all proteins" (other groups keep them).
    void removeFromAll(const std::vector<ProteinPtr> &list);
    // Rebuilds the visible list from the visible groups.
    void updateVisible();
    // Empties the groups and both lists, then "all proteins" is the only
    // group again; the signal ranges start afresh.
    void clear();

    // The steps of a project merge. replaceAll: "all proteins" holds list
    // alone (signal ranges of list only), visible as stored.
    void replaceAll(const std::vector<ProteinPtr> &list, bool allVisible);
    // Empties the visible list and rebuilds it from the groups.
    void resetVisible();
    // Appends the stored groups rebuilt over list; a group that cannot be
    // rebuilt is reported and left out.
    void addStoredGroups(const std::vector<IDList> &stored, const std::vector<ProteinPtr> &list);
    // The visible list holds exactly the visible members of the visible
    // groups, in the natural order of proteins.
    void rebuildVisible();

    // Whether the protein is still loaded or plotted.
    bool holds(const ProteinPtr &p) const;

  signals:
    // The visible list or "all proteins" was rebuilt.
    void membersReset();

  private:
    std::shared_ptr<ProteinGroupElement> findGroup(const QString &name) const;
    std::shared_ptr<ProteinGroupElement> makeGroup(const QString &name);

    std::shared_ptr<CombiList> proteins;
    std::unique_ptr<ProteinGroup> group;
    std::shared_ptr<AllProteinsGroup> allProteins;
};

} // namespace pelnora
