#pragma once
// ProteinGroup: the ordered list of all protein groups, the list of system
// groups, and the list of proteins to plot that it rebuilds from them.
//
// Its rows are groups, not proteins, so it is a list model of its own (one
// column, the group names, for the group drop-downs) rather than a CombiList
// of proteins: the 13 protein columns and the protein look-ups of CombiList
// mean nothing for a group, and keeping the two apart lets both hold their
// elements by their own type (ProteinPtr, shared_ptr<ProteinGroupElement>)
// with no casts. The list operations keep CombiList's names and behaviour
// (add, addAll, remove, clearList, update, getSize, getElementAt, selection).
//
// Groups and the plot list are shared: the plot list is the main window's
// visible list, and group objects belong to any number of holders. Changes
// happen on the GUI thread.

#include "model/CombiList.h"
#include "model/ProteinGroupElement.h"

#include <QAbstractListModel>
#include <QString>
#include <memory>
#include <vector>

namespace pelnora {

class ProteinGroup : public QAbstractListModel {
    Q_OBJECT

  public:
    using GroupPtr = std::shared_ptr<ProteinGroupElement>;
    using const_iterator = std::vector<GroupPtr>::const_iterator;

    // ElementRole gives getElementAt(row), like DisplayRole.
    enum Role { ElementRole = Qt::UserRole + 1 };

    // No groups, no system groups; plotList is the list of proteins to plot.
    explicit ProteinGroup(std::shared_ptr<CombiList> plotList, QObject *parent = nullptr);
    // The same group objects in the same order, the same plot list and the
    // same selected group; no system groups.
    explicit ProteinGroup(const ProteinGroup &other, QObject *parent = nullptr);
    ~ProteinGroup() override;

    // List of groups: append / remove (by identity) then update().
    virtual bool add(const GroupPtr &g);
    virtual bool addAll(const std::vector<GroupPtr> &c);
    virtual bool remove(const GroupPtr &g);
    // Removes all groups without notifying anybody.
    virtual void clearList();
    // All rows changed: a model reset.
    virtual void update();
    virtual int getSize() const;
    virtual int getRowCount() const;
    // The name of group i; empty out of range.
    virtual QString getElementAt(int i) const;
    virtual void setSelectedItem(const GroupPtr &g);
    virtual GroupPtr getSelectedItem() const;

    int size() const { return static_cast<int>(groups_.size()); }
    bool isEmpty() const { return groups_.empty(); }
    const GroupPtr &get(int i) const { return groups_.at(static_cast<std::size_t>(i)); }
    const GroupPtr &at(int i) const { return get(i); }
    const std::vector<GroupPtr> &groups() const { return groups_; }
    const_iterator begin() const { return groups_.begin(); }
    const_iterator end() const { return groups_.end(); }
    bool contains(const GroupPtr &g) const { return indexOf(g) >= 0; }
    int indexOf(const GroupPtr &g) const;
    // The list of proteins to plot.
    const std::shared_ptr<CombiList> &getProteinPlot() const { return proteinPlot; }

    // Rebuilds the plot list: the visible members of the visible groups, each
    // once, without the members of hidden system groups, stably sorted by
    // short name.
    virtual void updateVisibleProteins();
    // The visible members of the visible groups, each once, stably sorted by
    // short name (system groups play no part).
    std::vector<ProteinPtr> visibleMembers() const;
    // Removes every system group of that name (the groups list is untouched).
    virtual void removeSystemGroup(const QString &name);
    // Removes the first occurrence from the plot list; update() in any case.
    virtual void removeFromPlotlist(const ProteinPtr &p);
    // Whether the plot list holds p.
    virtual bool isElementOfList(const ProteinPtr &p) const;
    // The system groups themselves; callers add to the vector directly.
    virtual std::vector<GroupPtr> &getSystemGroups();
    // The first system group named exactly name, or null.
    virtual GroupPtr getSystemGroup(const QString &name) const;
    // A new list with every protein of every group once (first occurrence, in
    // group order then member order); not sorted.
    virtual std::shared_ptr<CombiList> getAllProteins() const;
    // Appends all to the plot list (no duplicate check), sorts, update().
    virtual void addToPlotlist(const std::vector<ProteinPtr> &c);
    // Appends p unless the plot list holds it, sorts, update().
    virtual void addToPlotlist(const ProteinPtr &p);

    // Qt item model: one row per group, showing its name.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

  public slots:
    // A group ignores the change events of the lists it is attached to.
    void intervalAdded() {}
    void intervalRemoved() {}
    void contentsChanged() {}
    void updateList() {}

  private:
    void assertMayChange() const;

    std::vector<GroupPtr> groups_;
    GroupPtr Item;
    std::shared_ptr<CombiList> proteinPlot;
    std::vector<GroupPtr> systemgroups;
};

} // namespace pelnora
