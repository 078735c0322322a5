#pragma once
// CombiList: the ordered list of protein records that every collection of the
// program uses. One object is at the same time
//  - a 13-column table model (the group window's table),
//  - a list and combo-box model: a list view or QComboBox with model column 1
//    ("Shortname") shows the display names, as does ElementRole in any column,
// so the protein list, the tables and the selection boxes all show the same
// object without copies or adapters.
//
// Records are shared, never copied: the list holds ProteinPtr, and membership
// and removal go by identity (the pointer). The list keeps a count of its
// members by pointer beside the ordered vector, so contains() is O(1) even for
// lists of 100 000 proteins; duplicates are allowed and order is exactly the
// order of insertion.
//
// Change notification: update() tells every view that all rows changed. As the
// row count may change with it, it is a model reset (modelAboutToBeReset /
// modelReset); views, proxies and list sorters listen to those signals.
// add/addAll/remove call update() themselves; callers that change records or
// use clearList() call update() when they are done.
//
// Threads: a list that views watch is changed only on the GUI thread (checked
// in debug builds). Workers build new lists (filling them is fine while nothing
// watches them) and hand them over; lists always live on the GUI thread.

#include "model/Protein.h"

#include <QAbstractTableModel>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace pelnora {

class ProteinGroup;

namespace detail {

// Open-addressing hash table from a record address to a count: the member
// index of the lists. Null is never entered.
class PointerCounts {
  public:
    int count(const void *p) const;
    // Adds one; returns the new count (1 = first time).
    int increment(const void *p);
    // Removes one; returns the new count (0 also when p was absent).
    int decrement(const void *p);
    void clear();
    void reserve(std::size_t n);
    std::size_t size() const { return used_; }

  private:
    struct Slot {
        const void *key = nullptr;
        int n = 0;
    };
    std::size_t home(const void *p) const;
    std::size_t find(const void *p) const; // the slot of p, or the empty slot where it would go
    void rehash(std::size_t capacity);

    std::vector<Slot> slots_; // empty or a power of two
    std::size_t used_ = 0;
};

// Open-addressing set of record addresses: the "already collected" sets of
// the group code.
class PointerSet {
  public:
    // Whether p was new (null is never entered).
    bool insert(const void *p);
    bool contains(const void *p) const;
    void reserve(std::size_t n);
    std::size_t size() const { return used_; }

  private:
    std::size_t home(const void *p) const;

    std::vector<const void *> slots_; // empty or a power of two
    std::size_t used_ = 0;
};

// The positions of the records in their natural order (Protein::compareTo),
// stable; each key is computed once.
std::vector<std::size_t> naturalOrder(const std::vector<const Protein *> &proteins);

} // namespace detail

// Stable sort by the natural order of proteins (Protein::compareTo: lower-cased
// short names); records with equal keys keep their order. Each key is computed
// once, so sorting 100 000 records is fast.
void sortProteins(std::vector<ProteinPtr> &proteins);

class CombiList : public QAbstractTableModel {
    Q_OBJECT

  public:
    // Field codes of getProtein(text, field[, exact]).
    static constexpr int NAME = 1;
    static constexpr int ACC = 2;
    static constexpr int SHORTNAME = 3;
    static constexpr int ALL = 4;

    static constexpr int columns = 13;

    // Extra item roles: ElementRole gives getElementAt(row) in every column;
    // ProteinRole gives the row's ProteinPtr.
    enum Role { ElementRole = Qt::UserRole + 1, ProteinRole };

    using const_iterator = std::vector<ProteinPtr>::const_iterator;

    explicit CombiList(QObject *parent = nullptr);
    // A list holding the given proteins in their order (null entries are skipped).
    explicit CombiList(const std::vector<ProteinPtr> &proteins, QObject *parent = nullptr);
    ~CombiList() override;

    // Removes the first element identical to p; then update() whether or not
    // something was removed. Returns whether p was found.
    virtual bool remove(const ProteinPtr &p);
    // Appends all in order; when the list was empty and c is not, the selected
    // item becomes the first element. Then update(). Returns whether anything
    // was added.
    virtual bool addAll(const std::vector<ProteinPtr> &c);
    // Appends p, then update(). Returns true (false only for a null p, which is
    // not added).
    virtual bool add(const ProteinPtr &p);
    // All rows changed: a model reset.
    virtual void update();
    // Cells are not editable; ignored.
    virtual void setValueAt(const QVariant &value, int row, int column);
    virtual void setSelectedItem(const ProteinPtr &p);
    virtual bool isCellEditable(int row, int column) const;
    // The column value of the protein at row; "www" for a row at or beyond the
    // size or a column at or beyond 13; nothing (invalid) for a negative column
    // or row.
    virtual QVariant getValueAt(int row, int column) const;
    virtual int getSize() const;
    virtual ProteinPtr getSelectedItem() const;
    virtual int getRowCount() const;
    // The first element in list order that matches text in field (NAME, ACC,
    // SHORTNAME or ALL); exact false compares upper-cased, with the search
    // text trimmed. Null when none matches or the field code is unknown.
    virtual ProteinPtr getProtein(const QString &text, int field, bool exact) const;
    virtual ProteinPtr getProtein(const QString &text, int field) const;
    // The first element whose getID() is id, or null.
    virtual ProteinPtr getProtein(std::int64_t id) const;
    // The display name (getShortName()) of element i; empty out of range.
    virtual QString getElementAt(int i) const;
    // Header text of column i; null for i outside 0..12.
    virtual QString getColumnName(int i) const;
    virtual int getColumnCount() const;
    // Value kind of column i (QString, float or int); invalid outside 0..12.
    virtual QMetaType getColumnClass(int i) const;
    // Removes all elements without notifying anybody.
    virtual void clearList();

    // Plain C++ access.
    int size() const { return static_cast<int>(items_.size()); }
    bool isEmpty() const { return items_.empty(); }
    const ProteinPtr &get(int i) const { return items_.at(static_cast<std::size_t>(i)); }
    const ProteinPtr &at(int i) const { return get(i); }
    const std::vector<ProteinPtr> &proteins() const { return items_; }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    bool contains(const ProteinPtr &p) const { return contains(p.get()); }
    bool contains(const Protein *p) const { return p && counts_.count(p) != 0; }
    // Position of the first element identical to p, or -1.
    int indexOf(const ProteinPtr &p) const;
    // Stable sort by the natural order of proteins; notifies nobody.
    void sort();

    // Qt item model.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  protected:
    // Changes without notification, keeping the member counts in step.
    void appendRaw(const ProteinPtr &p);
    void appendAllRaw(const std::vector<ProteinPtr> &c);
    // Takes the given proteins as the whole list (null entries dropped).
    void replaceAllRaw(std::vector<ProteinPtr> &&proteins);
    void insertRaw(int index, const ProteinPtr &p);
    ProteinPtr takeAtRaw(int index);
    bool removeFirstRaw(const Protein *p);
    // Removes every element contained in the set; returns how many.
    int removeAllRaw(const std::unordered_set<const Protein *> &set);
    // Debug check: a list that views watch changes only on the GUI thread.
    void assertMayChange() const;

  private:
    friend class ProteinGroup;

    std::vector<ProteinPtr> items_;
    detail::PointerCounts counts_;
    ProteinPtr item_;
};

} // namespace pelnora
