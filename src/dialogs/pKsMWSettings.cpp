#include "dialogs/pKsMWSettings.h"

#include "base/GuiThread.h"
#include "base/NumberText.h"
#include "base/Prompter.h"
#include "dialogs/QtProgressMonitor.h"
#include "model/Masters.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPointer>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

namespace pelnora
{

namespace
{

// Edits the "Type" column with a drop-down of the three type names.
class TypeDelegate : public QStyledItemDelegate
{
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        if (index.column() != pKsMWSettings::COL_TYPE)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto *box = new QComboBox(parent);
        box->addItems(pKsMWSettings::typeNames());
        return box;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // Cells of the other columns hold text and get the default line edit, so the cast picks
        // out the drop-down made by createEditor().
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            const int i = box->findText(index.data(Qt::EditRole).toString());
            // findText() gives -1 for a text that is not in the list; the box then starts at entry
            // 0, "None".
            box->setCurrentIndex(i < 0 ? 0 : i);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            // Stores the name, not the code: getTableContent() later compares this exact text with
            // "Acid" and "Alkaline".
            model->setData(index, box->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

} // namespace

// Entry r names row r of the calculator's table, so the order matters: it follows the one-letter
// codes A, C, D, E, F and so on to Y. fill() and Ok_Apply() index the list without a check, so it
// must keep 20 entries.
const QStringList &pKsMWSettings::aminoAcidNames()
{
    static const QStringList names = {
        QStringLiteral("Alanin"),     QStringLiteral("Cystein"),      QStringLiteral("Aspartat"),
        QStringLiteral("Glutamat"),   QStringLiteral("Phenylalanin"), QStringLiteral("Glycin"),
        QStringLiteral("Histidin"),   QStringLiteral("Isoleucin"),    QStringLiteral("Lysin"),
        QStringLiteral("Leucin"),     QStringLiteral("Methionin"),    QStringLiteral("Asparagin"),
        QStringLiteral("Prolin"),     QStringLiteral("Glutamin"),     QStringLiteral("Arginin"),
        QStringLiteral("Serin"),      QStringLiteral("Threonin"),     QStringLiteral("Valin"),
        QStringLiteral("Tryptophan"), QStringLiteral("Tyrosin")};
    return names;
}

// A name's position is its type code: 0 None, 1 Acid, 2 Alkaline. fill() looks names up by code
// but getTableContent() compares the texts, so renaming a type means changing both places.
const QStringList &pKsMWSettings::typeNames()
{
    static const QStringList names = {QStringLiteral("None"), QStringLiteral("Acid"),
                                      QStringLiteral("Alkaline")};
    return names;
}

pKsMWSettings::pKsMWSettings(GUIMaster *m, QWidget *parent) : QWidget(parent), master(m)
{
    model = new QStandardItemModel(20, 4, this);
    model->setHorizontalHeaderLabels({QStringLiteral("Aminoacid"), QStringLiteral("MW"),
                                      QStringLiteral("pKs"), QStringLiteral("Type")});
    // itemChanged also fires when fill() sets texts, so filling keeps the program's own writes
    // from counting as edits. The flags end differently: updated lasts until reload(),
    // editedSinceSync also ends with a successful write.
    connect(model, &QStandardItemModel::itemChanged, this, [this] {
        if (filling)
            return;
        updated = true;
        editedSinceSync = true;
    });
    jbInit();
    fill(IEPMWCalculator::getpKsMW());
}

pKsMWSettings::~pKsMWSettings() = default;

void pKsMWSettings::jbInit()
{
    jTable1 = new QTableView(this);
    jTable1->setModel(model);
    // The view does not take ownership of a delegate, so the table is made its parent to have it
    // deleted.
    jTable1->setItemDelegate(new TypeDelegate(jTable1));
    jTable1->verticalHeader()->hide();
    jTable1->horizontalHeader()->setStretchLastSection(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(jTable1);
}

void pKsMWSettings::fill(const IEPMWCalculator::Table &table)
{
    filling = true;
    const QStringList &names = aminoAcidNames();
    for (int r = 0; r < 20; ++r) {
        const IEPMWCalculator::Row row = r < static_cast<int>(table.size())
                                             ? table[static_cast<std::size_t>(r)]
                                             : IEPMWCalculator::Row{0.0f, 0.0f, 0.0f};
        // A type code outside 0..2 (possible in an old project file) shows as
        // "None", which is what such a code means to the calculator.
        const int code = numtext::toInt(row[2]);
        const QString type = typeNames().value(code >= 0 && code <= 2 ? code : 0);
        const QString cells[4] = {names[r], numtext::floatToString(row[0]),
                                  numtext::floatToString(row[1]), type};
        for (int c = 0; c < 4; ++c) {
            if (QStandardItem *item = model->item(r, c))
                item->setText(cells[c]);
            else
                model->setItem(r, c, new QStandardItem(cells[c]));
        }
    }
    filling = false;
    synced = table;
}

void pKsMWSettings::reload()
{
    if (!isGuiThread()) {
        // The widget may be gone before the posted call runs, hence the QPointer. The second pass
        // is on the GUI thread and goes on to fill().
        QPointer<pKsMWSettings> self(this);
        onGuiThread([self] {
            if (self)
                self->reload();
        });
        return;
    }
    fill(IEPMWCalculator::getpKsMW());
    updated = false;
    editedSinceSync = false;
}

bool pKsMWSettings::reloadIfStale()
{
    // Typed cells win over a table replaced from outside: while editedSinceSync is set nothing is
    // reloaded, and Ok_Apply() writes the cells over the new table.
    if (editedSinceSync || IEPMWCalculator::getpKsMW() == synced)
        return false;
    reload();
    return true;
}

void pKsMWSettings::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    reloadIfStale();
}

// Does not check the numbers. A row with "71.0", "0.0" and "Acid" becomes {"71.0", "0.0", "1"}; a
// type text other than "Acid" or "Alkaline" becomes "0".
IEPMWCalculator::TextTable pKsMWSettings::getTableContent() const
{
    IEPMWCalculator::TextTable t(20);
    for (int r = 0; r < 20; ++r) {
        auto text = [&](int c) {
            const QStandardItem *item = model->item(r, c);
            return item ? item->text() : QString();
        };
        const QString type = text(COL_TYPE);
        t[static_cast<std::size_t>(r)] = {text(COL_MW), text(COL_PKS),
                                          type == QLatin1String("Acid") ? QStringLiteral("1")
                                          : type == QLatin1String("Alkaline")
                                              ? QStringLiteral("2")
                                              : QStringLiteral("0")};
    }
    return t;
}

int pKsMWSettings::firstBadRow(const IEPMWCalculator::TextTable &cells) const
{
    for (std::size_t r = 0; r < cells.size(); ++r) {
        float f = 0;
        if (!numtext::parseFloat(cells[r][0], &f) || !std::isfinite(f) ||
            !numtext::parseFloat(cells[r][1], &f) || !std::isfinite(f))
            return static_cast<int>(r);
    }
    return -1;
}

void pKsMWSettings::OK()
{
    Ok_Apply();
}

void pKsMWSettings::Apply()
{
    Ok_Apply();
}

// Puts back the table the calculator uses, so that a cell typed wrong and
// cancelled does not stay behind to fail every later Apply.
void pKsMWSettings::Cancel()
{
    if (!editedSinceSync && IEPMWCalculator::getpKsMW() == synced)
        return;
    fill(IEPMWCalculator::getpKsMW());
    editedSinceSync = false;
}

void pKsMWSettings::Ok_Apply()
{
    // A successful apply leaves updated set. After an edit, Apply, loading a project and then OK,
    // this test passes, but reloadIfStale() shows the project's table and nothing is written or
    // recalculated.
    if (!updated)
        return;
    // Cells that nobody touched since the calculator's table was replaced
    // from outside (a loaded project) are stale: show the new table instead
    // of writing the old one back.
    if (reloadIfStale())
        return;
    const IEPMWCalculator::TextTable cells = getTableContent();
    if (!IEPMWCalculator::setpKsMW(cells)) {
        const int bad = firstBadRow(cells);
        const QString where =
            bad >= 0 ? QStringLiteral(" in row ") + aminoAcidNames()[bad] : QString();
        Prompter::instance().message(this,
                                     QStringLiteral("Bad number format") + where +
                                         QStringLiteral(" !\nThe table was not changed."),
                                     QStringLiteral("Number-Format Error"), Prompter::Icon::Error);
        return;
    }
    // Without this the next showEvent() would take the tab's own write for a change from outside,
    // because the edit flag is cleared as well.
    synced = IEPMWCalculator::getpKsMW();
    editedSinceSync = false;
    if (!master)
        return;

    recalculate(master, this);
}

namespace
{

// One recalculation at a time in the whole program (GUI thread only). An
// Apply while one runs asks for one more run, which starts when the running
// one has ended and so computes with the newest table; further Applies
// meanwhile add nothing.
struct Recalculation {
    QPointer<IEPMWRecalculator> running;
    bool again = false;
    GUIMaster *master = nullptr;
    QPointer<pKsMWSettings> editor;
};

Recalculation &recalculation()
{
    static Recalculation r;
    return r;
}

} // namespace

void pKsMWSettings::recalculate(GUIMaster *master, pKsMWSettings *editor)
{
    Recalculation &r = recalculation();
    if (r.running) {
        r.again = true;
        r.master = master;
        r.editor = editor;
        return;
    }
    QWidget *frame = qobject_cast<QWidget *>(master->getFrame());
    auto *monitor = new QtProgressMonitor(
        frame, QStringLiteral("Recalculating IEP/MW ! Please wait..."), QString(), 0, 100);
    auto *worker = new IEPMWRecalculator(master, monitor);
    r.running = worker;
    connect(worker, &QThread::finished, worker, [worker, monitor] {
        delete monitor;
        worker->deleteLater();
        Recalculation &r = recalculation();
        r.running = nullptr;
        if (r.again) {
            r.again = false;
            recalculate(r.master, r.editor);
        }
    });
    if (editor)
        emit editor->recalculationStarted(worker);
    worker->start();
}

} // namespace pelnora
