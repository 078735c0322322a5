#include "expgel/SpotPanel.h"

#include "base/Console.h"
#include "base/NumberText.h"
#include "calibration/RegressionBean.h"
#include "dialogs/ExcelAdapter.h"
#include "gel/TableSorter.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

namespace pelnora
{

namespace
{

// The value class of each column: text, integer, float, float, integer,
// float, float.
const QMetaType kColumnTypes[] = {QMetaType::fromType<QString>(), QMetaType::fromType<int>(),
                                  QMetaType::fromType<float>(),   QMetaType::fromType<float>(),
                                  QMetaType::fromType<int>(),     QMetaType::fromType<float>(),
                                  QMetaType::fromType<float>()};
// Must agree with the length of kColumnTypes and with the number of entries in columnNames(),
// rowOf() and emptyRow().
constexpr int kColumns = 7;

// A cell's text: floats in their shortest form, integers in decimal.
QString cellString(const QVariant &v)
{
    if (v.typeId() == QMetaType::Float)
        return numtext::floatToString(v.toFloat());
    if (v.typeId() == QMetaType::Double)
        return numtext::doubleToString(v.toDouble());
    return v.toString();
}

int sign(int c)
{
    // QString::compare promises only the sign of its result, so it is reduced to the -1, 0 and 1
    // that the numeric orders return.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Float.compare: -0.0 below 0.0, NaN above everything and equal to itself.
int compareTotal(float a, float b)
{
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    // Only NaN differs from itself. Here the two values are either equal or at least one of them
    // is NaN.
    const bool na = a != a;
    const bool nb = b != b;
    if (na || nb)
        return na == nb ? 0 : (na ? 1 : -1);
    // Both zeros compare equal above, so the sign bit separates them; other equal values share
    // their sign and give 0.
    const bool sa = std::signbit(a);
    const bool sb = std::signbit(b);
    return sa == sb ? 0 : (sa ? -1 : 1);
}

// Two cells read as numbers of type T and compared with order; texts that
// are no number compare as texts.
template <typename T, typename Order>
int compareAsNumbers(const QVariant &a, const QVariant &b, bool (*parse)(const QString &, T *),
                     Order order)
{
    const QString ta = cellString(a);
    const QString tb = cellString(b);
    T na{};
    T nb{};
    // As numbers 9 comes before 10, while as texts "10" would come first. When parse refuses a
    // cell, such as a blank one, the pair is compared as texts and an empty text precedes a filled
    // one.
    if (parse(ta, &na) && parse(tb, &nb))
        return order(na, nb);
    return sign(ta.compare(tb));
}

// Numbers as the table shows them: floats in the locale's number form,
// everything else as its text.
class SpotCellDelegate : public QStyledItemDelegate
{
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant &value, const QLocale &) const override
    {
        // Only the text on screen takes the locale's form; the model keeps the number, and sorting
        // does not parse this text.
        if (value.typeId() == QMetaType::Float || value.typeId() == QMetaType::Double)
            return ExcelAdapter::cellText(value);
        return cellString(value);
    }
};

QStandardItemModel *newModel(QObject *parent)
{
    auto *m = new QStandardItemModel(0, kColumns, parent);
    m->setHorizontalHeaderLabels(SpotPanel::columnNames());
    // The type is stored under a role of its own, so it does not replace the label set above.
    for (int c = 0; c < kColumns; ++c)
        m->setHeaderData(c, Qt::Horizontal, QVariant::fromValue(kColumnTypes[c]),
                         TableSorter::ColumnClassRole);
    return m;
}

void appendRow(QStandardItemModel *m, const QList<QVariant> &cells)
{
    QList<QStandardItem *> items;
    for (const QVariant &v : cells) {
        auto *item = new QStandardItem();
        // Setting the variant itself keeps its type. An item built from text would hold a string,
        // and the delegate's float test would fail.
        item->setData(v, Qt::DisplayRole);
        item->setEditable(false);
        items.append(item);
    }
    // The model takes ownership of the items.
    m->appendRow(items);
}

QList<QVariant> emptyRow()
{
    QList<QVariant> cells;
    for (int c = 0; c < kColumns; ++c)
        cells.append(QString());
    return cells;
}

} // namespace

SpotPanel::SpotPanel(RegressionBean *bean, QWidget *parent) : QWidget(parent), regBean(bean)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    jTable1 = new QTableView(this);
    jTable1->setSelectionBehavior(QAbstractItemView::SelectItems);
    jTable1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    jTable1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // setItemDelegate does not take ownership, so the table is made the delegate's parent to have
    // it deleted.
    jTable1->setItemDelegate(new SpotCellDelegate(jTable1));
    jTable1->verticalHeader()->hide();
    jTable1->horizontalHeader()->setStretchLastSection(true);
    connect(jTable1, &QTableView::clicked, this, [this] { jTable1_mouseClicked(); });
    layout->addWidget(jTable1);

    // Gives the panel a model, sorter and adapter from the start, so the getters return objects
    // before the first show.
    QStandardItemModel *first = newModel(this);
    appendRow(first, emptyRow());
    showModel(first);
}

SpotPanel::~SpotPanel() = default;

QStringList SpotPanel::columnNames()
{
    return {QStringLiteral("ID"),
            QStringLiteral("X-coordinate"),
            QStringLiteral("pI pred."),
            QStringLiteral("pI pred. advanced"),
            QStringLiteral("Y-coordinate"),
            QStringLiteral("MW pred."),
            QStringLiteral("MW pred. advanced")};
}

QList<QVariant> SpotPanel::rowOf(const Spot &spot)
{
    const ProteinPtr p = spot.getProtein();
    // Without a protein only the coordinates are known. The other cells are blank texts rather
    // than zeros, which would look like predictions.
    if (!p)
        return {QString(), spot.x(), QString(), QString(), spot.y(), QString(), QString()};
    // The limit itself counts: at 0.5 the advanced columns take the cleaved values, at 0.49 they
    // repeat the plain ones.
    const bool cleaved = p->getCleavageProbability() >= CLEAVED;
    return {p->getShortName(),
            spot.x(),
            p->getIEP(),
            cleaved ? p->getCleavedIEP() : p->getIEP(),
            spot.y(),
            p->getMass(),
            cleaved ? p->getCleavedMW() : p->getMass()};
}

int SpotPanel::compareIntegerCells(const QVariant &a, const QVariant &b)
{
    return compareAsNumbers<int>(a, b, &numtext::parseInt,
                                 [](int x, int y) { return x < y ? -1 : (x > y ? 1 : 0); });
}

int SpotPanel::compareFloatCells(const QVariant &a, const QVariant &b)
{
    return compareAsNumbers<float>(a, b, &numtext::parseFloat, &compareTotal);
}

void SpotPanel::rebuildTable()
{
    QStandardItemModel *fresh = newModel(this);
    // A bean without landmarks gives a table with no rows, whereas a missing bean gives one blank
    // row.
    if (regBean) {
        for (const Spot &s : regBean->getLandmarks())
            appendRow(fresh, rowOf(s));
    } else {
        appendRow(fresh, emptyRow());
    }
    showModel(fresh);
}

void SpotPanel::showModel(QStandardItemModel *fresh)
{
    // The old adapter goes first, so that only one answers the shortcuts.
    delete adapter;
    adapter = nullptr;
    // The old pair must stay alive until setModel has moved the view to the new sorter, since the
    // view refers to it up to then.
    TableSorter *oldSorter = sorter;
    QStandardItemModel *oldModel = model;
    model = fresh;
    sorter = new TableSorter(model, this);
    sorter->setColumnComparator(QMetaType::fromType<int>(), &SpotPanel::compareIntegerCells);
    sorter->setColumnComparator(QMetaType::fromType<float>(), &SpotPanel::compareFloatCells);
    // The header belongs to the table and outlives each sorter, so the old one lets go of it
    // before the new one is attached.
    if (oldSorter)
        oldSorter->setTableHeader(nullptr);
    jTable1->setModel(sorter);
    sorter->setTableHeader(jTable1->horizontalHeader());
    // setModel also gives the view a new selection model, so the adapter is created after it.
    adapter = new ExcelAdapter(jTable1);
    adapter->setPasteEnable(false);
    // The old sorter was built over the old model and therefore goes first. On the first call both
    // are null, and deleting null does nothing.
    delete oldSorter;
    delete oldModel;
}

// Hides QWidget::repaint, which is not virtual, so a call through a QWidget pointer does not
// rebuild the table.
void SpotPanel::repaint()
{
    if (regBean)
        rebuildTable();
    console::out(QStringLiteral("repaint"));
    update();
}

void SpotPanel::showEvent(QShowEvent *event)
{
    // With a bean, showing the panel also replaces the sorter, so a sort order chosen earlier is
    // not carried over.
    QWidget::showEvent(event);
    repaint();
}

} // namespace pelnora
