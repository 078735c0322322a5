#include "expgel/SpotImportDialog.h"

#include "base/Console.h"
#include "base/NumberText.h"
#include "base/Prompter.h"
#include "calibration/RegressionBean.h"
#include "dialogs/ExcelAdapter.h"
#include "model/ProteinGroupElement.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyle>
#include <algorithm>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

namespace pelnora
{

namespace
{

QString cell(const QStandardItemModel &m, int row, int column)
{
    // A column beyond the model's width reads as empty text. So does a cell without an item,
    // because an invalid variant converts to an empty string.
    return column < m.columnCount() ? m.index(row, column).data().toString() : QString();
}

// A coordinate cell: a finite decimal number, rounded to a whole pixel.
bool readCoordinate(const QString &text, int *out)
{
    double v = 0;
    if (!numtext::parseDouble(text, &v) || !std::isfinite(v))
        return false;
    *out = numtext::roundPixel(v);
    return true;
}

QString decimal(long long v)
{
    return QString::fromStdString(std::to_string(v));
}

// The lower-cased texts a protein is matched by.
struct Names {
    QString tag, acc, shortName, name;
    // Lower-casing once per protein spares import the conversion for each row. hit() compares
    // case-sensitively, so its argument must be lower-cased too.
    explicit Names(const Protein &p)
        : tag(p.getLocusTag().toLower()), acc(p.getAccNo().toLower()),
          shortName(p.getShortName().toLower()), name(p.getName().toLower())
    {
    }
    bool hit(const QString &lid) const
    {
        // A locus tag decides alone: a protein with tag "abc1" and accession "p123" is no hit for
        // the identifier "p123".
        if (!tag.isEmpty())
            return lid.contains(tag);
        // Every string contains the empty one, so without the emptiness tests a protein lacking an
        // accession would match each row.
        if (!acc.isEmpty() && lid.contains(acc))
            return true;
        if (!shortName.isEmpty() && lid.contains(shortName))
            return true;
        return !name.isEmpty() && lid.contains(name);
    }
};

// Lines of the import on standard output.
void say(const QString &line)
{
    console::out(line);
}

// The busy cursor over a widget for as long as the guard lives.
class BusyCursor
{
  public:
    explicit BusyCursor(QWidget *w) : w(w) { w->setCursor(Qt::WaitCursor); }
    ~BusyCursor()
    {
        // The widget may be destroyed while the guard lives, for instance inside a message box's
        // event loop; the QPointer is then null.
        if (w)
            w->unsetCursor();
    }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

  private:
    QPointer<QWidget> w;
};

} // namespace

SpotImportDialog::SpotImportDialog(QWidget *owner, const QString &title, bool modal,
                                   CombiList *proteins, RegressionBean *bean)
    : QDialog(owner), frame_parent(owner), allProteins(proteins), regBean(bean)
{
    setWindowTitle(title);
    setModal(modal);
    jbInit();
    openWideEnough();
}

SpotImportDialog::SpotImportDialog(QWidget *parent) : QDialog(parent)
{
    jbInit();
    openWideEnough();
}

void SpotImportDialog::openWideEnough()
{
    // Each column as wide as its title needs, and the dialog wide enough to
    // show all three beside the row numbers and a scroll bar.
    QHeaderView *header = jTable1->horizontalHeader();
    int columns = 0;
    for (int c = 0; c < model->columnCount(); ++c) {
        const int w = std::max(header->defaultSectionSize(), header->sectionSizeHint(c));
        header->resizeSection(c, w);
        columns += w;
    }
    adjustSize();
    const int table = jTable1->verticalHeader()->sizeHint().width() + columns +
                      2 * jTable1->frameWidth() +
                      style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, jTable1);
    const int besides = sizeHint().width() - jTable1->sizeHint().width();
    resize(std::max(width(), table + besides), height());
}

SpotImportDialog::~SpotImportDialog() = default;

void SpotImportDialog::jbInit()
{
    // The single blank row gives the view a cell to select before anything has been pasted.
    model = new QStandardItemModel(1, 3, this);
    model->setHorizontalHeaderLabels(
        {QStringLiteral("ID"), QStringLiteral("X-Coordinate"), QStringLiteral("Y-Coordinate")});
    for (int c = 0; c < 3; ++c)
        model->setItem(0, c, new QStandardItem(QString()));

    jTable1 = new QTableView(this);
    jTable1->setModel(model);
    jTable1->setSelectionBehavior(QAbstractItemView::SelectItems);
    jTable1->horizontalHeader()->setStretchLastSection(true);
    adapter = new ExcelAdapter(jTable1);
    // An item view receives its mouse events through the viewport, so a filter on the table itself
    // would miss them.
    jTable1->viewport()->installEventFilter(this);

    jPopupMenu1 = adapter->createPopupMenu(this);
    // The actions are taken by position, so the menu must hold at least two.
    jMenuItem1 = jPopupMenu1->actions().at(0);
    jMenuItem2 = jPopupMenu1->actions().at(1);

    jButton1 = new QPushButton(QStringLiteral("OK"), this);
    jButton2 = new QPushButton(QStringLiteral("Cancel"), this);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // one of them.
    jButton1->setAutoDefault(false);
    jButton2->setAutoDefault(false);
    connect(jButton1, &QPushButton::clicked, this, [this] { jButton1_actionPerformed(); });
    connect(jButton2, &QPushButton::clicked, this, [this] { jButton2_actionPerformed(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(jTable1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(jButton1);
    buttons->addWidget(jButton2);
    layout->addLayout(buttons);
}

bool SpotImportDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The release is only observed: the base class's result is returned, so the view still handles
    // the event.
    if (watched == jTable1->viewport() && event->type() == QEvent::MouseButtonRelease)
        jTable1_mouseClicked(event);
    return QDialog::eventFilter(watched, event);
}

void SpotImportDialog::jTable1_mouseClicked(QEvent *event)
{
    // Only a plain right click opens the menu; with a key held it does not.
    const auto *me = static_cast<QMouseEvent *>(event);
    // On a release, buttons() holds the buttons that are still down, so NoButton rules out a
    // second one being held.
    if (me->button() == Qt::RightButton && me->buttons() == Qt::NoButton &&
        me->modifiers() == Qt::NoModifier)
        jPopupMenu1->popup(jTable1->viewport()->mapToGlobal(me->position().toPoint()));
}

SpotImportDialog::ParsedRows SpotImportDialog::parseRows(const QStandardItemModel &m)
{
    ParsedRows out;
    for (int r = 0; r < m.rowCount(); ++r) {
        const QString id = cell(m, r, 0);
        const QString xs = cell(m, r, 1);
        const QString ys = cell(m, r, 2);
        // A row with coordinates but an empty identifier is kept, and import reports it as having
        // no match.
        if (id.trimmed().isEmpty() && xs.trimmed().isEmpty() && ys.trimmed().isEmpty())
            continue;
        Row row;
        row.row = r;
        row.id = id;
        // Y is read only after X succeeded, and a row with two bad cells is still listed once.
        if (readCoordinate(xs, &row.x) && readCoordinate(ys, &row.y))
            out.rows.push_back(row);
        else
            out.unreadable.push_back(r);
    }
    return out;
}

bool SpotImportDialog::matches(const Protein &p, const QString &lid)
{
    // Converts the protein's texts afresh on each call; import keeps a prepared list instead.
    return Names(p).hit(lid);
}

QString SpotImportDialog::unreadableMessage(const std::vector<int> &rows)
{
    QString text = QStringLiteral("The X or Y coordinate of these rows is not a number:\n");
    const int n = static_cast<int>(rows.size());
    // With 23 rows the loop names the first 20 and the text goes on with "and 3 more rows";
    // exactly 20 rows give no such line.
    for (int i = 0; i < n && i < MAX_LISTED_ROWS; ++i)
        text += QStringLiteral("row ") + decimal(rows[std::size_t(i)] + 1) + QLatin1Char('\n');
    if (n > MAX_LISTED_ROWS)
        text +=
            QStringLiteral("and ") + decimal(n - MAX_LISTED_ROWS) + QStringLiteral(" more rows\n");
    return text + QStringLiteral("Nothing was imported.");
}

void SpotImportDialog::jButton1_actionPerformed()
{
    const BusyCursor busy(this);
    const ParsedRows parsed = parseRows(*model);
    if (!parsed.unreadable.empty()) {
        Prompter::instance().message(this, unreadableMessage(parsed.unreadable),
                                     QStringLiteral("Number-Format Error"), Prompter::Icon::Error);
        return;
    }
    const ImportReport report = import(parsed.rows);
    if (frame_parent)
        frame_parent->update();
    accept();
    // Rows that found no protein are named once the dialog has closed.
    if (!report.complete()) {
        QObject *parent = frame_parent ? static_cast<QObject *>(frame_parent.data())
                                       : static_cast<QObject *>(parentWidget());
        Prompter::instance().message(parent, report.text(), QStringLiteral("Spot-Import"),
                                     Prompter::Icon::Warning);
    }
}

ImportReport SpotImportDialog::import(const std::vector<Row> &rows)
{
    ImportReport report;
    report.total = static_cast<int>(rows.size());
    const std::vector<ProteinPtr> candidates =
        allProteins ? allProteins->proteins() : std::vector<ProteinPtr>{};
    std::vector<Names> names;
    names.reserve(candidates.size());
    for (const ProteinPtr &p : candidates)
        names.emplace_back(*p);
    for (const Row &row : rows) {
        const QString lid = row.id.toLower();
        int hits = 0;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const ProteinPtr &p = candidates[i];
            if (!names[i].hit(lid))
                continue;
            if (regBean)
                regBean->addLandmark(Spot(row.x, row.y, p));
            if (landmarks)
                landmarks->add(p);
            ++hits;
        }
        if (hits > 1)
            say(QStringLiteral("Manny hits for:") + decimal(hits) + QLatin1Char('\t') + row.id);
        else if (hits == 0)
            say(QStringLiteral("Nomatch found for:") + row.id);
        if (row.row % 50 == 0)
            say(QStringLiteral("Processing: ") + decimal(row.row));
        if (hits > 0)
            ++report.used;
        else
            report.unmatched << ImportReport::rowName(row.id, row.row);
    }
    return report;
}

void SpotImportDialog::jButton2_actionPerformed()
{
    reject();
}

} // namespace pelnora
