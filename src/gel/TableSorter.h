#pragma once
// TableSorter: a table model between a table view and another table model
// that shows the other model's rows in sorted order without copying or
// changing it. The sort key is an ordered list of (column, direction)
// directives; the user builds it by clicking the column headers (plain click:
// this column only, Ctrl: add to the key, Shift: cycle backwards). The header
// draws a small arrow per sorted column, smaller for lower priorities.
//
// It is a proxy model over any flat table model (CombiList or another). The
// view-to-model mapping is built lazily with a stable merge sort and dropped
// whenever the key or the model's data changes; cell reads and writes go
// through modelIndex(viewRow). Views map their selections through
// modelIndex()/viewIndex() or the usual mapToSource()/mapFromSource().
//
// Column value classes: a CombiList reports them itself (getColumnClass);
// other models may declare a column's class as header data of the role
// ColumnClassRole (a QMetaType, or its type id as int). A column without a
// declared class is compared by the values' texts.

#include <QAbstractProxyModel>
#include <QColor>
#include <QHash>
#include <QMetaType>
#include <QPoint>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QHeaderView;
class QPainter;
class QStyle;
class QWidget;

namespace pelnora {

class SortableHeaderRenderer;

class TableSorter : public QAbstractProxyModel {
    Q_OBJECT

  public:
    static constexpr int DESCENDING = -1;
    static constexpr int NOT_SORTED = 0;
    static constexpr int ASCENDING = 1;

    // Header-data role through which a model declares a column's value class.
    static constexpr int ColumnClassRole = Qt::UserRole + 100;

    struct Directive {
        int column;
        int direction;
    };
    static const Directive EMPTY_DIRECTIVE;

    // < 0, 0 or > 0 as the first value sorts before, with or after the second.
    using Comparator = std::function<int(const QVariant &, const QVariant &)>;
    // Natural order of the values: numbers numerically (NaN above all,
    // -0.0 below 0.0), texts by character codes; other values by their texts.
    static const Comparator COMPARABLE_COMAPRATOR;
    // The values' text forms compared by character codes.
    static const Comparator LEXICAL_COMPARATOR;

    // The sort arrow of a header cell; width and height are both size.
    class Arrow {
      public:
        Arrow(bool descending, int size, int priority)
            : descending(descending), size(size), priority(priority)
        {
        }
        // Draws the arrow with its top-left corner at (x, y), in shades of
        // the component's background (gray without a component).
        void paintIcon(const QWidget *component, QPainter &g, int x, int y) const;
        int getIconWidth() const { return size; }
        int getIconHeight() const { return size; }
        bool isDescending() const { return descending; }
        int getSize() const { return size; }
        int getPriority() const { return priority; }

      private:
        bool descending;
        int size;
        int priority;
    };

    explicit TableSorter(QObject *parent = nullptr);
    explicit TableSorter(QAbstractItemModel *model, QObject *parent = nullptr);
    TableSorter(QAbstractItemModel *model, QHeaderView *header, QObject *parent = nullptr);
    ~TableSorter() override;

    QAbstractItemModel *getTableModel() const;
    // Moves the listening to the new model, drops the mapping and tells the
    // views that the structure changed; the sort key stays.
    void setTableModel(QAbstractItemModel *model);

    QHeaderView *getTableHeader() const;
    // The old header loses the click handler and its earlier look; the new
    // one gets both the click handler and the arrow-drawing look.
    void setTableHeader(QHeaderView *header);

    bool isSorting() const { return !sortingColumns.empty(); }
    int getSortingStatus(int column) const;
    // Removes the column's directive; a status other than NOT_SORTED then
    // appends (column, status) to the end of the key.
    void setSortingStatus(int column, int status);
    void cancelSorting();
    const std::vector<Directive> &getSortingColumns() const { return sortingColumns; }

    // Registers a comparator for a value class; an empty comparator removes it.
    void setColumnComparator(QMetaType type, Comparator comparator);

    // The model row shown in view row viewIndex; -1 outside the view.
    int modelIndex(int viewIndex) const;
    // The view row that shows model row modelRow; -1 outside the model.
    int viewIndex(int modelRow) const;

    // The arrow for a header cell, none when the column is not sorted.
    std::optional<Arrow> getHeaderRendererIcon(int column, int size) const;

    // The value class of a column (invalid when the model declares none).
    QMetaType getColumnClass(int column) const;
    // The comparator used for a column.
    Comparator getComparator(int column) const;

    // Table operations with view rows.
    int getRowCount() const;
    int getColumnCount() const;
    QString getColumnName(int column) const;
    bool isCellEditable(int row, int column) const;
    QVariant getValueAt(int row, int column) const;
    void setValueAt(const QVariant &value, int row, int column);

    // Click on a header at x with the given modifiers: the sorting gesture.
    void headerClicked(int x, Qt::KeyboardModifiers modifiers);

    // Qt proxy model.
    void setSourceModel(QAbstractItemModel *model) override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    friend class SortableHeaderRenderer;

    void sortingStatusChanged();
    void clearSortingState();
    const std::vector<int> &getViewToModel() const;
    const std::vector<int> &getModelToView() const;
    void sortRows(std::vector<int> &rows) const;
    void repaintHeader();
    void connectModel(QAbstractItemModel *model);
    void disconnectModel(QAbstractItemModel *model);

    // Model change handling.
    void modelDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                          const QList<int> &roles);
    void modelAboutToChange();
    void modelChanged();
    void modelStructureAboutToChange();
    void modelStructureChanged();

    QPointer<QAbstractItemModel> tableModel;
    mutable std::vector<int> viewToModel; // empty with mappingValid false: to be built
    mutable std::vector<int> modelToView;
    mutable bool viewToModelValid = false;
    mutable bool modelToViewValid = false;
    std::vector<Directive> sortingColumns;
    QHash<int, Comparator> columnComparators;
    QPointer<QHeaderView> tableHeader;
    QStyle *headerStylePrevious = nullptr; // the header's own style before, or none
    bool headerClickablePrevious = false;
    bool headerIndicatorPrevious = false;
    std::unique_ptr<SortableHeaderRenderer> headerRenderer;
    int pressedSection = -1;
    QPoint pressPos;
    bool resetOpen = false;
    bool structureChange = false;
    int rowsAtReset = 0;
};

} // namespace pelnora
