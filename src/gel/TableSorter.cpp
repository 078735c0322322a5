#include "gel/TableSorter.h"

#include "base/NumberText.h"
#include "model/CombiList.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionHeader>
#include <algorithm>
#include <cmath>

namespace pelnora {

const TableSorter::Directive TableSorter::EMPTY_DIRECTIVE{-1, 0};

namespace {

bool isNumberType(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

bool isFloatType(int id) { return id == QMetaType::Float || id == QMetaType::Double; }

// Value classes with a natural order.
bool isComparableClass(QMetaType type)
{
    if (!type.isValid())
        return false;
    const int id = type.id();
    return isNumberType(id) || id == QMetaType::QString || id == QMetaType::Bool ||
           id == QMetaType::QDate || id == QMetaType::QTime || id == QMetaType::QDateTime ||
           id == QMetaType::QChar;
}

// A total order of numbers: NaN above everything and equal to itself,
// -0.0 below 0.0.
int compareTotal(double a, double b)
{
    // Both tests are false if either side is NaN, so what is left below is NaN or equal values,
    // and among equal zeros the sign bit tells -0.0 from 0.0. The sort needs such a total order:
    // with a plain < a NaN would seem equal to every number, which breaks the ordering
    // std::stable_sort relies on.
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    const bool an = std::isnan(a);
    const bool bn = std::isnan(b);
    if (an || bn)
        return an == bn ? 0 : (an ? 1 : -1);
    const bool as = std::signbit(a);
    const bool bs = std::signbit(b);
    return as == bs ? 0 : (as ? -1 : 1);
}

int compareTexts(const QString &a, const QString &b)
{
    // QString::compare promises no more than the sign, so the result is brought to -1, 0 or 1.
    const int c = QString::compare(a, b, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The text form of a value as the program writes it (floats as "6.0").
QString textOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Float:
        return numtext::floatToString(v.toFloat());
    case QMetaType::Double:
        return numtext::doubleToString(v.toDouble());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return v.toString();
    }
}

// Picks the rule by the types of both values: whole numbers as 64-bit integers, numbers with a
// float among them as doubles, strings by case-sensitive text, other equal types by QVariant's own
// order. What remains, such as a number against a string or a pair QVariant cannot order, is
// compared by its text form, where 10 comes before "9".
int compareNatural(const QVariant &a, const QVariant &b)
{
    const int ta = a.typeId();
    const int tb = b.typeId();
    if (isNumberType(ta) && isNumberType(tb)) {
        if (!isFloatType(ta) && !isFloatType(tb)) {
            const qlonglong x = a.toLongLong();
            const qlonglong y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        return compareTotal(a.toDouble(), b.toDouble());
    }
    if (ta == QMetaType::QString && tb == QMetaType::QString)
        return compareTexts(a.toString(), b.toString());
    if (ta == tb) {
        const QPartialOrdering o = QVariant::compare(a, b);
        if (o == QPartialOrdering::Less)
            return -1;
        if (o == QPartialOrdering::Greater)
            return 1;
        if (o == QPartialOrdering::Equivalent)
            return 0;
    }
    return compareTexts(textOf(a), textOf(b));
}

bool isNone(const QVariant &v) { return !v.isValid() || v.isNull(); }

// Darker: each channel times 0.7, truncated. Brighter: each channel divided
// by 0.7, truncated, at most 255; black becomes (3, 3, 3), and a channel of 1
// or 2 counts as 3 first.
QColor darkerColor(const QColor &c)
{
    const double f = 0.7;
    return QColor(std::max(int(c.red() * f), 0), std::max(int(c.green() * f), 0),
                  std::max(int(c.blue() * f), 0), c.alpha());
}

QColor brighterColor(const QColor &c)
{
    const double f = 0.7;
    int r = c.red();
    int g = c.green();
    int b = c.blue();
    const int i = int(1.0 / (1.0 - f));
    if (r == 0 && g == 0 && b == 0)
        return QColor(i, i, i, c.alpha());
    if (r > 0 && r < i)
        r = i;
    if (g > 0 && g < i)
        g = i;
    if (b > 0 && b < i)
        b = i;
    return QColor(std::min(int(r / f), 255), std::min(int(g / f), 255), std::min(int(b / f), 255),
                  c.alpha());
}

} // namespace

const TableSorter::Comparator TableSorter::COMPARABLE_COMAPRATOR = compareNatural;

const TableSorter::Comparator TableSorter::LEXICAL_COMPARATOR = [](const QVariant &a,
                                                                    const QVariant &b) {
    return compareTexts(textOf(a), textOf(b));
};

// ---------------------------------------------------------------- Arrow

void TableSorter::Arrow::paintIcon(const QWidget *component, QPainter &g, int x, int y) const
{
    const QColor color = component ? component->palette().color(component->backgroundRole())
                                   : QColor(Qt::gray);
    const int dx = int((size / 2) * std::pow(0.8, priority));
    const int dy = descending ? dx : -dx;
    const int yy = y + 5 * size / 6 + (descending ? -dy : 0);
    const int shift = descending ? 1 : -1;

    g.save();
    g.setRenderHint(QPainter::Antialiasing, false);
    g.translate(x, yy);
    auto line = [&g](const QColor &c, int x1, int y1, int x2, int y2) {
        g.setPen(QPen(c, 0));
        g.drawLine(x1, y1, x2, y2);
    };
    const QColor dark = darkerColor(color);
    const QColor bright = brighterColor(color);
    line(dark, dx / 2, dy, 0, 0);
    line(dark, dx / 2, dy + shift, 0, shift);
    line(bright, dx / 2, dy, dx, 0);
    line(bright, dx / 2, dy + shift, dx, shift);
    line(descending ? darkerColor(dark) : brighterColor(bright), dx, 0, 0, 0);
    g.restore();
}

// ------------------------------------------------- SortableHeaderRenderer

// The look of a sorting header: the earlier look of the header, with the
// sort arrow drawn right of each sorted column's text.
class SortableHeaderRenderer : public QProxyStyle {
  public:
    SortableHeaderRenderer(TableSorter *sorter, const QString &baseKey)
        : QProxyStyle(baseKey), sorter_(sorter)
    {
    }

    static int iconSize(const QWidget *widget)
    {
        const QFont f = widget ? widget->font() : QApplication::font();
        // Qt gives -1 as the point size of a font that was set in pixels, so the pixel size is
        // tried next.
        if (f.pointSize() > 0)
            return f.pointSize();
        return f.pixelSize() > 0 ? f.pixelSize() : 12;
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option);
        // Only the label of the sorter's own header is changed; other elements and widgets, and
        // below also unsorted columns, keep the base drawing.
        if (element != CE_HeaderLabel || !header || widget != sorter_->getTableHeader()) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        const auto arrow = sorter_->getHeaderRendererIcon(header->section, iconSize(widget));
        if (!arrow) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // Text first, the arrow to its right; the pair keeps the label's alignment.
        const int gap = 4;
        const int iconW = arrow->getIconWidth();
        const QRect r = header->rect;
        // In a narrow section the text gives way, down to width 0, and the arrow keeps its full
        // size.
        const int textW = std::min(header->fontMetrics.horizontalAdvance(header->text),
                                   std::max(0, r.width() - iconW - gap));
        const int pairW = textW + gap + iconW;
        int left = r.left();
        // In a section that starts at 0 and is 100 wide, a text of 40 and an arrow of 12 make a
        // pair of 56, which starts at 22 centred or at 44 right-aligned. QRect::right() is the
        // last pixel inside, hence the + 1.
        if (header->textAlignment & Qt::AlignHCenter)
            left = r.left() + (r.width() - pairW) / 2;
        else if (header->textAlignment & Qt::AlignRight)
            left = r.right() - pairW + 1;
        left = std::max(left, r.left());

        // The base style draws the text into a rectangle cut to the text's width and left-aligned,
        // so that it ends where the gap starts. The section's own icon is taken out because that
        // width leaves no room for it.
        QStyleOptionHeader textOpt(*header);
        textOpt.icon = QIcon();
        textOpt.rect = QRect(left, r.top(), textW, r.height());
        textOpt.textAlignment = (header->textAlignment & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft;
        QProxyStyle::drawControl(element, &textOpt, painter, widget);

        const int iconX = left + textW + gap;
        const int iconY = r.top() + (r.height() - arrow->getIconHeight()) / 2;
        arrow->paintIcon(widget, *painter, iconX, iconY);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
        const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option);
        // Asks for room for the arrow and the same gap of 4 pixels that drawControl uses; the two
        // have to change together.
        if (type == CT_HeaderSection && header && widget == sorter_->getTableHeader() &&
            sorter_->getSortingStatus(header->section) != TableSorter::NOT_SORTED)
            s.rwidth() += iconSize(widget) + 4;
        return s;
    }

  private:
    TableSorter *sorter_;
};

// ---------------------------------------------------------------- TableSorter

TableSorter::TableSorter(QObject *parent) : QAbstractProxyModel(parent) {}

TableSorter::TableSorter(QAbstractItemModel *model, QObject *parent) : TableSorter(parent)
{
    setTableModel(model);
}

TableSorter::TableSorter(QAbstractItemModel *model, QHeaderView *header, QObject *parent)
    : TableSorter(parent)
{
    setTableHeader(header);
    setTableModel(model);
}

TableSorter::~TableSorter()
{
    // Gives the header its earlier style back while headerRenderer still exists. QWidget::setStyle
    // takes no ownership, so the header would otherwise keep a pointer to a deleted style.
    setTableHeader(nullptr);
    if (tableModel)
        disconnectModel(tableModel);
}

QAbstractItemModel *TableSorter::getTableModel() const { return tableModel.data(); }

void TableSorter::setSourceModel(QAbstractItemModel *model) { setTableModel(model); }

// Swaps the source inside one reset, so that views drop their old indexes. The directives are
// kept: the new model is sorted by the same column numbers until they are changed.
void TableSorter::setTableModel(QAbstractItemModel *model)
{
    beginResetModel();
    if (tableModel)
        disconnectModel(tableModel);
    tableModel = model;
    // The base class version is called by name, as this class's setSourceModel leads back here.
    QAbstractProxyModel::setSourceModel(model);
    if (model)
        connectModel(model);
    clearSortingState();
    endResetModel();
}

// The "about to" signals open a change and their partners close it. A reset, layout change or row
// move in the source becomes a reset here that keeps the directives. A change of columns also
// drops them, since the column numbers they hold may no longer fit.
void TableSorter::connectModel(QAbstractItemModel *m)
{
    connect(m, &QAbstractItemModel::dataChanged, this, &TableSorter::modelDataChanged);
    connect(m, &QAbstractItemModel::modelAboutToBeReset, this, &TableSorter::modelAboutToChange);
    connect(m, &QAbstractItemModel::modelReset, this, &TableSorter::modelChanged);
    connect(m, &QAbstractItemModel::layoutAboutToBeChanged, this, &TableSorter::modelAboutToChange);
    connect(m, &QAbstractItemModel::layoutChanged, this, &TableSorter::modelChanged);
    connect(m, &QAbstractItemModel::rowsAboutToBeMoved, this, &TableSorter::modelAboutToChange);
    connect(m, &QAbstractItemModel::rowsMoved, this, &TableSorter::modelChanged);
    connect(m, &QAbstractItemModel::columnsAboutToBeInserted, this,
            &TableSorter::modelStructureAboutToChange);
    connect(m, &QAbstractItemModel::columnsInserted, this, &TableSorter::modelStructureChanged);
    connect(m, &QAbstractItemModel::columnsAboutToBeRemoved, this,
            &TableSorter::modelStructureAboutToChange);
    connect(m, &QAbstractItemModel::columnsRemoved, this, &TableSorter::modelStructureChanged);
    connect(m, &QAbstractItemModel::columnsAboutToBeMoved, this,
            &TableSorter::modelStructureAboutToChange);
    connect(m, &QAbstractItemModel::columnsMoved, this, &TableSorter::modelStructureChanged);
    // Rows inserted or removed: passed on as they are while unsorted, else
    // all data changed.
    connect(m, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &parent, int first, int last) {
                if (parent.isValid())
                    return;
                // While sorted, the place of a new row is unknown until its keys are compared, so
                // no range can be announced and a reset is opened instead.
                if (isSorting()) {
                    modelAboutToChange();
                } else {
                    structureChange = false;
                    beginInsertRows(QModelIndex(), first, last);
                }
            });
    connect(m, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent) {
        if (parent.isValid())
            return;
        // Goes by resetOpen and not by isSorting(), so that it closes what the first signal
        // opened.
        if (resetOpen) {
            modelChanged();
        } else {
            // The maps are cleared before endInsertRows, because views ask for the new rows as
            // soon as it emits, and the old maps are too short for them.
            clearSortingState();
            endInsertRows();
        }
    });
    connect(m, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &parent, int first, int last) {
                if (parent.isValid())
                    return;
                // Rows that are adjacent in the source may be scattered in a sorted view, so this
                // too becomes a reset.
                if (isSorting()) {
                    modelAboutToChange();
                } else {
                    structureChange = false;
                    beginRemoveRows(QModelIndex(), first, last);
                }
            });
    connect(m, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &parent) {
        if (parent.isValid())
            return;
        if (resetOpen) {
            modelChanged();
        } else {
            clearSortingState();
            endRemoveRows();
        }
    });
    connect(m, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
    // A model that goes away leaves an empty table.
    connect(m, &QObject::destroyed, this, [this] {
        beginResetModel();
        clearSortingState();
        resetOpen = false;
        endResetModel();
    });
}

void TableSorter::disconnectModel(QAbstractItemModel *m) { disconnect(m, nullptr, this, nullptr); }

QHeaderView *TableSorter::getTableHeader() const { return tableHeader.data(); }

// The old header is put back as it was before the new one is set up, so passing the same header
// again, or null to let go, works too. Its style, clickable flag and sort indicator are saved for
// this.
void TableSorter::setTableHeader(QHeaderView *header)
{
    if (tableHeader) {
        tableHeader->viewport()->removeEventFilter(this);
        if (headerRenderer && tableHeader->style() == headerRenderer.get())
            tableHeader->setStyle(headerStylePrevious);
        tableHeader->setSectionsClickable(headerClickablePrevious);
        tableHeader->setSortIndicatorShown(headerIndicatorPrevious);
        tableHeader->viewport()->update();
    }
    // The style may go only after the old header has stopped using it.
    headerRenderer.reset();
    headerStylePrevious = nullptr;
    tableHeader = header;
    if (header) {
        // Mouse events of a scroll area arrive at its viewport, so the filter sits there.
        header->viewport()->installEventFilter(this);
        QStyle *current = header->style();
        // Null stands for the application's style, to which setStyle(nullptr) returns the header
        // later.
        headerStylePrevious = current == QApplication::style() ? nullptr : current;
        headerRenderer = std::make_unique<SortableHeaderRenderer>(this, current->name());
        header->setStyle(headerRenderer.get());
        // Sorting is this model's business: no column selection and no
        // built-in sort indicator on header clicks.
        headerClickablePrevious = header->sectionsClickable();
        headerIndicatorPrevious = header->isSortIndicatorShown();
        header->setSectionsClickable(false);
        header->setSortIndicatorShown(false);
        header->viewport()->update();
    }
}

int TableSorter::getSortingStatus(int column) const
{
    for (const Directive &d : sortingColumns)
        if (d.column == column)
            return d.direction;
    return NOT_SORTED;
}

// A column has at most one directive. The old one is removed and the new one appended, so a column
// that is set again becomes the last key, behind the others.
void TableSorter::setSortingStatus(int column, int status)
{
    auto it = std::find_if(sortingColumns.begin(), sortingColumns.end(),
                           [column](const Directive &d) { return d.column == column; });
    if (it != sortingColumns.end())
        sortingColumns.erase(it);
    if (status != NOT_SORTED)
        sortingColumns.push_back({column, status});
    sortingStatusChanged();
}

void TableSorter::cancelSorting()
{
    sortingColumns.clear();
    sortingStatusChanged();
}

// An empty function removes the entry and brings back the default choice. A row order that is
// already built stays; the new comparator counts from the next rebuild.
void TableSorter::setColumnComparator(QMetaType type, Comparator comparator)
{
    if (comparator)
        columnComparators.insert(type.id(), std::move(comparator));
    else
        columnComparators.remove(type.id());
}

// The new order is announced as a reset and not as a layout change, so views lose their selection
// and current item.
void TableSorter::sortingStatusChanged()
{
    beginResetModel();
    clearSortingState();
    endResetModel();
    repaintHeader();
}

void TableSorter::repaintHeader()
{
    if (tableHeader) {
        tableHeader->updateGeometry();
        tableHeader->viewport()->update();
    }
}

// Empties the maps and leaves the directives alone; the next call of getViewToModel or
// getModelToView builds the maps again. It has to run before views are told of a change, or they
// would read through the old order.
void TableSorter::clearSortingState()
{
    viewToModel.clear();
    modelToView.clear();
    viewToModelValid = false;
    modelToViewValid = false;
}

// Asks a CombiList directly and other models through headerData with ColumnClassRole, which may
// answer with a QMetaType or with its int id. Other answers give an invalid type, and
// getComparator then compares by text.
QMetaType TableSorter::getColumnClass(int column) const
{
    if (!tableModel)
        return {};
    if (auto *list = qobject_cast<const CombiList *>(tableModel.data()))
        return list->getColumnClass(column);
    const QVariant v = tableModel->headerData(column, Qt::Horizontal, ColumnClassRole);
    if (v.metaType() == QMetaType::fromType<QMetaType>())
        return v.value<QMetaType>();
    if (v.isValid() && v.canConvert<int>())
        return QMetaType(v.toInt());
    return {};
}

TableSorter::Comparator TableSorter::getComparator(int column) const
{
    // A registered comparator wins over the two built-in ones.
    const QMetaType type = getColumnClass(column);
    if (type.isValid()) {
        auto it = columnComparators.constFind(type.id());
        if (it != columnComparators.constEnd())
            return it.value();
    }
    return isComparableClass(type) ? COMPARABLE_COMAPRATOR : LEXICAL_COMPARATOR;
}

// Reorders rows, a list of source rows, by the directives. The keys are indexed by source row, so
// rows has to hold the numbers from 0 to its size - 1, as getViewToModel passes them.
void TableSorter::sortRows(std::vector<int> &rows) const
{
    // The key values are read once per row, then the rows are merge-sorted
    // (std::stable_sort) by the directives in order.
    struct Key {
        int direction;
        Comparator comparator;
        bool natural;
        std::vector<QVariant> values;
        std::vector<double> numbers; // natural numeric columns
        bool numeric = false;
        std::vector<QString> texts; // natural text columns
        bool textual = false;
    };
    const int n = static_cast<int>(rows.size());
    std::vector<Key> keys;
    keys.reserve(sortingColumns.size());
    for (const Directive &d : sortingColumns) {
        Key k{d.direction, getComparator(d.column), false, {}, {}, false, {}, false};
        const QMetaType type = getColumnClass(d.column);
        // The typed arrays below replace compareNatural, so a comparator registered for the type
        // rules them out.
        k.natural = !type.isValid() || !columnComparators.contains(type.id());
        k.natural = k.natural && isComparableClass(type);
        k.values.resize(static_cast<std::size_t>(n));
        const auto *list = qobject_cast<const CombiList *>(tableModel.data());
        for (int i = 0; i < n; ++i)
            k.values[std::size_t(i)] =
                list ? list->getValueAt(i, d.column)
                     : tableModel->data(tableModel->index(i, d.column), Qt::DisplayRole);
        if (k.natural) {
            // Numeric columns whose cells are all numbers or empty compare as doubles.
            bool allNumbers = true;
            // A single cell of another type sends the whole column to the general comparator,
            // which looks at the types of each pair.
            for (const QVariant &v : k.values)
                if (!isNone(v) && !isNumberType(v.typeId())) {
                    allNumbers = false;
                    break;
                }
            if (allNumbers && isNumberType(type.id())) {
                k.numeric = true;
                // An empty cell also gets a number here, but compareRows tests for empty cells
                // first and does not read it.
                k.numbers.resize(std::size_t(n));
                for (int i = 0; i < n; ++i)
                    k.numbers[std::size_t(i)] = k.values[std::size_t(i)].toDouble();
            }
            bool allTexts = type.id() == QMetaType::QString;
            for (const QVariant &v : k.values)
                if (!allTexts || (!isNone(v) && v.typeId() != QMetaType::QString)) {
                    allTexts = false;
                    break;
                }
            if (allTexts) {
                k.textual = true;
                k.texts.resize(std::size_t(n));
                for (int i = 0; i < n; ++i)
                    k.texts[std::size_t(i)] = k.values[std::size_t(i)].toString();
            }
        }
        keys.push_back(std::move(k));
    }
    // Later keys decide only the ties of earlier ones. Empty cells are equal to each other and
    // below other values. Negating c for a descending key turns that round as well, so they come
    // first ascending and last descending.
    auto compareRows = [&keys](int a, int b) {
        for (const Key &k : keys) {
            const QVariant &o1 = k.values[std::size_t(a)];
            const QVariant &o2 = k.values[std::size_t(b)];
            int c;
            const bool n1 = isNone(o1);
            const bool n2 = isNone(o2);
            if (n1 && n2)
                c = 0;
            else if (n1)
                c = -1;
            else if (n2)
                c = 1;
            else if (k.numeric)
                c = compareTotal(k.numbers[std::size_t(a)], k.numbers[std::size_t(b)]);
            else if (k.textual)
                c = compareTexts(k.texts[std::size_t(a)], k.texts[std::size_t(b)]);
            else
                c = k.comparator(o1, o2);
            if (c != 0)
                return k.direction == DESCENDING ? -c : c;
        }
        return 0;
    };
    // Being stable, the sort leaves rows that tie on all keys in source order, also under a
    // descending key.
    std::stable_sort(rows.begin(), rows.end(),
                     [&compareRows](int a, int b) { return compareRows(a, b) < 0; });
}

// Builds the map on first use; without directives it is the identity. Its contents hold until the
// next clearSortingState.
const std::vector<int> &TableSorter::getViewToModel() const
{
    if (!viewToModelValid) {
        const int n = tableModel ? tableModel->rowCount() : 0;
        viewToModel.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            viewToModel[std::size_t(i)] = i;
        if (isSorting() && n > 1)
            sortRows(viewToModel);
        viewToModelValid = true;
    }
    return viewToModel;
}

// The inverse of the other map: view to model 2, 0, 1 gives model to view 1, 2, 0.
const std::vector<int> &TableSorter::getModelToView() const
{
    if (!modelToViewValid) {
        const std::vector<int> &v2m = getViewToModel();
        modelToView.assign(v2m.size(), -1);
        for (std::size_t i = 0; i < v2m.size(); ++i)
            modelToView[std::size_t(v2m[i])] = static_cast<int>(i);
        modelToViewValid = true;
    }
    return modelToView;
}

// A view row outside the table gives -1, which the callers here test before they ask the source.
int TableSorter::modelIndex(int viewIndex) const
{
    const std::vector<int> &v2m = getViewToModel();
    if (viewIndex < 0 || viewIndex >= static_cast<int>(v2m.size()))
        return -1;
    return v2m[std::size_t(viewIndex)];
}

int TableSorter::viewIndex(int modelRow) const
{
    const std::vector<int> &m2v = getModelToView();
    if (modelRow < 0 || modelRow >= static_cast<int>(m2v.size()))
        return -1;
    return m2v[std::size_t(modelRow)];
}

// The place in the list of directives becomes the arrow's priority, so the first key gets the
// largest arrow.
std::optional<TableSorter::Arrow> TableSorter::getHeaderRendererIcon(int column, int size) const
{
    for (std::size_t i = 0; i < sortingColumns.size(); ++i)
        if (sortingColumns[i].column == column)
            return Arrow(sortingColumns[i].direction == DESCENDING, size, static_cast<int>(i));
    return std::nullopt;
}

int TableSorter::getRowCount() const { return tableModel ? tableModel->rowCount() : 0; }

int TableSorter::getColumnCount() const { return tableModel ? tableModel->columnCount() : 0; }

QString TableSorter::getColumnName(int column) const
{
    if (!tableModel)
        return {};
    return tableModel->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

bool TableSorter::isCellEditable(int row, int column) const
{
    const int m = modelIndex(row);
    if (!tableModel || m < 0)
        return false;
    return tableModel->flags(tableModel->index(m, column)).testFlag(Qt::ItemIsEditable);
}

QVariant TableSorter::getValueAt(int row, int column) const
{
    const int m = modelIndex(row);
    if (!tableModel || m < 0)
        return {};
    if (auto *list = qobject_cast<const CombiList *>(tableModel.data()))
        return list->getValueAt(m, column);
    return tableModel->data(tableModel->index(m, column), Qt::DisplayRole);
}

// Writes to the source at the mapped row. If the source reports the change, modelDataChanged
// decides whether the order is rebuilt.
void TableSorter::setValueAt(const QVariant &value, int row, int column)
{
    const int m = modelIndex(row);
    if (!tableModel || m < 0)
        return;
    if (auto *list = qobject_cast<CombiList *>(tableModel.data())) {
        list->setValueAt(value, m, column);
        return;
    }
    tableModel->setData(tableModel->index(m, column), value, Qt::EditRole);
}

// Without Control the clicked column becomes the sole key. With Control the other keys stay and
// this one moves to the end.
void TableSorter::headerClicked(int x, Qt::KeyboardModifiers modifiers)
{
    if (!tableHeader)
        return;
    const int column = tableHeader->logicalIndexAt(x);
    if (column == -1)
        return;
    // Read before cancelSorting, which would wipe it.
    int status = getSortingStatus(column);
    if (!(modifiers & Qt::ControlModifier))
        cancelSorting();
    status = status + ((modifiers & Qt::ShiftModifier) ? -1 : 1);
    // Keeps the status in a cycle of -1, 0 and 1. Clicks lead from 0 to 1, as (1 + 4) % 3 - 1 = 1,
    // then to -1, as (2 + 4) % 3 - 1 = -1, then back to 0; Shift runs the cycle backwards. The + 4
    // keeps the left side of % positive even for -2.
    status = (status + 4) % 3 - 1;
    setSortingStatus(column, status);
}

bool TableSorter::eventFilter(QObject *watched, QEvent *event)
{
    // Only mouse events are of interest; the header is not touched for any
    // other, as it may be in the middle of its destruction then.
    const QEvent::Type type = event->type();
    // The second press of a fast pair arrives as a double click, so it has to count as a press
    // too, or quick clicks would be lost.
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                       type == QEvent::MouseButtonRelease;
    if (mouse && tableHeader && watched == tableHeader->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto *me = static_cast<QMouseEvent *>(event);
            pressPos = me->position().toPoint();
            pressedSection = tableHeader->logicalIndexAt(pressPos);
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto *me = static_cast<QMouseEvent *>(event);
            const QPoint pos = me->position().toPoint();
            const bool still =
                (pos - pressPos).manhattanLength() < QApplication::startDragDistance();
            // A press that moved further, such as one that drags a section border, does not sort.
            if (pressedSection != -1 && still)
                headerClicked(pos.x(), me->modifiers());
            pressedSection = -1;
            break;
        }
        default:
            break;
        }
    }
    return QAbstractProxyModel::eventFilter(watched, event);
}

// ------------------------------------------------------- model changes

void TableSorter::modelDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                   const QList<int> &roles)
{
    if (resetOpen || !topLeft.isValid() || !bottomRight.isValid())
        return;
    if (!isSorting()) {
        clearSortingState();
        // Unsorted rows have the same numbers on both sides, so the range passes unchanged.
        emit dataChanged(index(topLeft.row(), topLeft.column()),
                         index(bottomRight.row(), bottomRight.column()), roles);
        return;
    }
    const bool oneCell = topLeft.row() == bottomRight.row() &&
                         topLeft.column() == bottomRight.column();
    // A cell in a column without a directive cannot move its row, so just that cell is reported,
    // at its view row. Other changes may alter the order and end in a reset.
    if (oneCell && getSortingStatus(topLeft.column()) == NOT_SORTED) {
        const int v = viewIndex(topLeft.row());
        if (v >= 0) {
            const QModelIndex i = index(v, topLeft.column());
            emit dataChanged(i, i, roles);
            return;
        }
    }
    beginResetModel();
    clearSortingState();
    endResetModel();
}

void TableSorter::modelAboutToChange()
{
    // A second warning while the reset is open is ignored, so that begin and end stay paired.
    if (resetOpen)
        return;
    resetOpen = true;
    structureChange = false;
    beginResetModel();
}

void TableSorter::modelChanged()
{
    if (!resetOpen) { // a change without warning: all data changed
        beginResetModel();
        resetOpen = true;
    }
    // Maps and, after a change of columns, directives are cleared before endResetModel, because
    // views read the model as soon as it emits.
    clearSortingState();
    resetOpen = false;
    if (structureChange) {
        structureChange = false;
        sortingColumns.clear();
    }
    endResetModel();
    if (sortingColumns.empty())
        repaintHeader();
}

void TableSorter::modelStructureAboutToChange()
{
    modelAboutToChange();
    // Set after the call, which clears the flag.
    structureChange = true;
}

void TableSorter::modelStructureChanged()
{
    // Set again for a change of columns that came without a warning.
    structureChange = true;
    modelChanged();
    repaintHeader();
}

// ------------------------------------------------------- proxy model

QModelIndex TableSorter::mapToSource(const QModelIndex &proxyIndex) const
{
    // An index of another model is refused, as its row would mean something else here.
    if (!tableModel || !proxyIndex.isValid() || proxyIndex.model() != this)
        return {};
    const int m = modelIndex(proxyIndex.row());
    if (m < 0)
        return {};
    return tableModel->index(m, proxyIndex.column());
}

QModelIndex TableSorter::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!tableModel || !sourceIndex.isValid() || sourceIndex.model() != tableModel.data())
        return {};
    const int v = viewIndex(sourceIndex.row());
    if (v < 0)
        return {};
    return index(v, sourceIndex.column());
}

QModelIndex TableSorter::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex TableSorter::parent(const QModelIndex &) const { return {}; }

int TableSorter::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : getRowCount();
}

int TableSorter::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : getColumnCount();
}

QVariant TableSorter::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!tableModel)
        return {};
    if (orientation == Qt::Vertical) {
        // Row headers follow their rows: the section is a view row and is mapped to its source
        // row, while columns keep their numbers.
        const int m = modelIndex(section);
        return m < 0 ? QVariant() : tableModel->headerData(m, orientation, role);
    }
    return tableModel->headerData(section, orientation, role);
}

} // namespace pelnora
