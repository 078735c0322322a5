/*
 * Presents a protein list sorted by one text field, ignoring case, without reordering the list
 * itself. Two arrays hold the order: view2model gives the list row for each shown row, model2view
 * the reverse, and both are rebuilt together. A change of the list is passed on as a full model
 * reset, opened by listAboutToChange and closed by listChanged, and resetOpen is set in between.
 * Drops are written to the list, not to the arrays.
 */
#include "gel/CombiListSorter.h"

#include "gel/TransferableProtein.h"

#include <algorithm>

namespace pelnora {

namespace {

// Case folding of compareToIgnoreCase: a code unit compares as the lower
// case of its upper case.
QString foldCase(const QString &s)
{
    QString f(s.size(), Qt::Uninitialized);
    QChar *out = f.data();
    // Upper case comes first because some characters meet only there: the long s (U+017F) becomes
    // S and then s, while lower-casing alone would leave it distinct. Each code unit gives one, so
    // the length stays.
    for (qsizetype i = 0; i < s.size(); ++i)
        out[i] = QChar(QChar::toLower(QChar::toUpper(s.at(i).unicode())));
    return f;
}

} // namespace

CombiListSorter::CombiListSorter(CombiList *list, QObject *parent)
    : QAbstractProxyModel(parent), model(list)
{
    QAbstractProxyModel::setSourceModel(list);
    if (list) {
        connect(list, &QAbstractItemModel::modelAboutToBeReset, this,
                &CombiListSorter::listAboutToChange);
        connect(list, &QAbstractItemModel::modelReset, this, &CombiListSorter::listChanged);
        connect(list, &QAbstractItemModel::layoutAboutToBeChanged, this,
                &CombiListSorter::listAboutToChange);
        connect(list, &QAbstractItemModel::layoutChanged, this, &CombiListSorter::listChanged);
        connect(list, &QAbstractItemModel::rowsAboutToBeInserted, this,
                &CombiListSorter::listAboutToChange);
        connect(list, &QAbstractItemModel::rowsInserted, this, &CombiListSorter::listChanged);
        connect(list, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                &CombiListSorter::listAboutToChange);
        connect(list, &QAbstractItemModel::rowsRemoved, this, &CombiListSorter::listChanged);
        connect(list, &QAbstractItemModel::rowsAboutToBeMoved, this,
                &CombiListSorter::listAboutToChange);
        connect(list, &QAbstractItemModel::rowsMoved, this, &CombiListSorter::listChanged);
        connect(list, &QAbstractItemModel::dataChanged, this, &CombiListSorter::contentsChanged);
        // The maps are emptied so that rowCount answers 0 once the list is gone. A reset already
        // opened by an announced change is closed here instead of being opened twice.
        connect(list, &QObject::destroyed, this, [this] {
            if (!resetOpen)
                beginResetModel();
            resetOpen = false;
            view2model.clear();
            model2view.clear();
            endResetModel();
        });
    }
    // Model order until the first change of the list.
    const int n = list ? list->size() : 0;
    view2model.resize(static_cast<std::size_t>(n));
    model2view.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        view2model[std::size_t(i)].combiindex = i;
        model2view[std::size_t(i)] = i;
    }
}

CombiListSorter::~CombiListSorter() = default;

QString CombiListSorter::fieldText(const Protein &p, int code)
{
    switch (code) {
    case acc_no:
        return p.getAccNo();
    case name:
        return p.getName();
    case locus_tag:
        return p.getLocusTag();
    default:
        return p.getShortName();
    }
}

// Asks the list itself, whereas rowCount counts the stored order; the two can differ between a
// change and its notification.
int CombiListSorter::getSize() const { return model ? model->getSize() : 0; }

int CombiListSorter::getViewToModelIndex(int i) const
{
    if (i < 0 || i >= static_cast<int>(view2model.size()))
        return -1;
    return view2model[std::size_t(i)].combiindex;
}

int CombiListSorter::getModelToViewIndex(int j) const
{
    if (j < 0 || j >= static_cast<int>(model2view.size()))
        return -1;
    return model2view[std::size_t(j)];
}

ProteinPtr CombiListSorter::getObjectAt(int i) const
{
    const int j = getViewToModelIndex(i);
    // The stored order may be older than the list, so the list row is checked against the present
    // size too.
    if (!model || j < 0 || j >= model->size())
        return nullptr;
    return model->get(j);
}

QString CombiListSorter::getElementAt(int i) const
{
    const ProteinPtr p = getObjectAt(i);
    return p ? fieldText(*p, listField) : QString();
}

void CombiListSorter::setListField(int code)
{
    // Texts use the new field at once, but the order changes only when a signal of the list
    // reaches listChanged.
    listField = code;
    if (model)
        model->update();
}

void CombiListSorter::rebuild()
{
    const int n = model ? model->size() : 0;
    view2model.resize(static_cast<std::size_t>(n));
    // Starting from list order makes the stable sort leave equal texts in list order, whatever the
    // previous sort was.
    for (int i = 0; i < n; ++i)
        view2model[std::size_t(i)].combiindex = i;
    sort();
}

void CombiListSorter::sort()
{
    const std::size_t n = view2model.size();
    if (n > 1 && model) {
        // Each key is folded once; std::stable_sort is a merge sort.
        std::vector<QString> keys(n);
        // Keys are filed by list row, not by shown row, because the entries move during the sort
        // while their combiindex stays. Texts b, A, a fold to b, a, a, which gives view2model 1,
        // 2, 0 and model2view 2, 0, 1.
        for (std::size_t i = 0; i < n; ++i)
            keys[std::size_t(view2model[i].combiindex)] =
                foldCase(fieldText(*model->get(view2model[i].combiindex), listField));
        std::stable_sort(view2model.begin(), view2model.end(), [&keys](const row &a, const row &b) {
            return QString::compare(keys[std::size_t(a.combiindex)],
                                    keys[std::size_t(b.combiindex)], Qt::CaseSensitive) < 0;
        });
    }
    model2view.assign(n, -1);
    for (std::size_t i = 0; i < n; ++i)
        model2view[std::size_t(view2model[i].combiindex)] = static_cast<int>(i);
}

void CombiListSorter::listAboutToChange()
{
    // A second announcement before the change is complete must not open another reset, since
    // beginResetModel and endResetModel have to pair.
    if (resetOpen)
        return;
    resetOpen = true;
    beginResetModel();
}

void CombiListSorter::listChanged()
{
    // dataChanged has no announcing signal, so the reset is opened here. The order must be rebuilt
    // before endResetModel, when views read the rows again.
    if (!resetOpen)
        beginResetModel();
    resetOpen = false;
    rebuild();
    endResetModel();
}

void CombiListSorter::contentsChanged() { listChanged(); }
void CombiListSorter::intervalAdded() { listChanged(); }
void CombiListSorter::intervalRemoved() { listChanged(); }

QModelIndex CombiListSorter::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!model || !proxyIndex.isValid() || proxyIndex.model() != this)
        return {};
    const int j = getViewToModelIndex(proxyIndex.row());
    if (j < 0 || j >= model->size())
        return {};
    // The single column here stands for column 1 of the list; mapFromSource ignores the column and
    // accepts any.
    return model->index(j, 1);
}

QModelIndex CombiListSorter::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!model || !sourceIndex.isValid() || sourceIndex.model() != model.data())
        return {};
    const int v = getModelToViewIndex(sourceIndex.row());
    return v < 0 ? QModelIndex() : index(v, 0);
}

QModelIndex CombiListSorter::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || column != 0 || row < 0 || row >= rowCount())
        return {};
    return createIndex(row, column);
}

QModelIndex CombiListSorter::parent(const QModelIndex &) const { return {}; }

int CombiListSorter::rowCount(const QModelIndex &parent) const
{
    // The rows as of the last notification of the list.
    return parent.isValid() ? 0 : static_cast<int>(view2model.size());
}

int CombiListSorter::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 1; }

QVariant CombiListSorter::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case CombiList::ElementRole:
        return getElementAt(index.row());
    case CombiList::ProteinRole: {
        const ProteinPtr p = getObjectAt(index.row());
        return p ? QVariant::fromValue(p) : QVariant();
    }
    default:
        return {};
    }
}

QVariant CombiListSorter::headerData(int, Qt::Orientation, int) const { return {}; }

Qt::ItemFlags CombiListSorter::flags(const QModelIndex &index) const
{
    // An invalid index is the area outside the rows; accepting drops there lets proteins be
    // dropped below the last row or into an empty list.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
           Qt::ItemIsDropEnabled | Qt::ItemNeverHasChildren;
}

QStringList CombiListSorter::mimeTypes() const { return {TransferableProtein::MIME_TYPE}; }

QMimeData *CombiListSorter::mimeData(const QModelIndexList &indexes) const
{
    std::vector<int> rows;
    for (const QModelIndex &i : indexes)
        if (i.isValid() && i.model() == this)
            rows.push_back(i.row());
    // A selection can arrive in any order, so sorting and removing repeats takes each row once, in
    // the order shown.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<ProteinPtr> proteins;
    for (int r : rows)
        if (ProteinPtr p = getObjectAt(r))
            proteins.push_back(std::move(p));
    return new TransferableProtein(proteins);
}

bool CombiListSorter::canDropMimeData(const QMimeData *data, Qt::DropAction action, int, int,
                                      const QModelIndex &) const
{
    // qobject_cast tests the object's class, not its MIME type, so null and data from another
    // program are refused. The drop position is ignored because sorting decides the place.
    return model && qobject_cast<const TransferableProtein *>(data) &&
           (action == Qt::CopyAction || action == Qt::MoveAction);
}

bool CombiListSorter::dropMimeData(const QMimeData *data, Qt::DropAction action, int, int,
                                   const QModelIndex &)
{
    if (!model || action == Qt::IgnoreAction)
        return false;
    return TransferableProtein::dropInto(*model, data) >= 0;
}

Qt::DropActions CombiListSorter::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions CombiListSorter::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

} // namespace pelnora
