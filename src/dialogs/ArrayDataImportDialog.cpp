#include "dialogs/ArrayDataImportDialog.h"

#include "base/GuiThread.h"
#include "base/Prompter.h"
#include "dialogs/ExcelAdapter.h"
#include "dialogs/ImportReport.h"
#include "dialogs/QtProgressMonitor.h"
#include "model/Masters.h"
#include "model/ProteinGroupElement.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace pelnora
{

namespace
{

// Without a master, or when its frame is not a widget, the result is null and the dialog gets no
// parent.
QWidget *frameOf(GUIMaster *master)
{
    return master ? qobject_cast<QWidget *>(master->getFrame()) : nullptr;
}

QStandardItemModel *newTable(QObject *parent)
{
    auto *m = new QStandardItemModel(1, 2, parent);
    m->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Signal")});
    m->setItem(0, 0, new QStandardItem(QString()));
    m->setItem(0, 1, new QStandardItem(QString()));
    return m;
}

} // namespace

ArrayDataImportDialog::ArrayDataImportDialog(QWidget *owner, const QString &title, bool modal,
                                             GUIMaster *m)
    : QDialog(owner),
      master(m), items{QStringLiteral("Array Experiment 1"), QStringLiteral("Array Experiment 2")}
{
    setWindowTitle(title);
    setModal(modal);
    // The widgets must exist before the handler below reads the combo box and sets the table's
    // model. The first entry is current by then, so this call creates the model of the first
    // experiment.
    jbInit();
    cb_experiment_actionPerformed();
    adjustSize();
}

ArrayDataImportDialog::ArrayDataImportDialog(const QString &title, bool modal, GUIMaster *m)
    : ArrayDataImportDialog(frameOf(m), title, modal, m)
{
}

ArrayDataImportDialog::ArrayDataImportDialog(QWidget *owner, const QString &title, bool modal)
    : ArrayDataImportDialog(owner, title, modal, nullptr)
{
}

ArrayDataImportDialog::ArrayDataImportDialog()
    : ArrayDataImportDialog(nullptr, QStringLiteral("ArrayDataImportDialog"), false)
{
}

QWidget *ArrayDataImportDialog::main()
{
    auto *frame = new QWidget;
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWindowTitle(QStringLiteral("test"));
    frame->resize(300, 200);
    frame->show();
    // The dialog is a child of the frame, which deletes itself on close, so closing the frame
    // destroys both and leaves the returned pointer dangling.
    auto *dialog = new ArrayDataImportDialog(frame, QStringLiteral("ArrayDataImportDialog"), false);
    dialog->show();
    return frame;
}

ArrayDataImportDialog::~ArrayDataImportDialog()
{
    // The results of imports still running go with the dialog. A worker may
    // be waiting for a step on the GUI thread (a message box): waitForThread
    // serves it.
    closing = true;
    for (const QPointer<QThread> &w : workers)
        if (w)
            waitForThread(w.data());
}

void ArrayDataImportDialog::jbInit()
{
    cb_experiment = new QComboBox(this);
    cb_experiment->addItems(items);
    jLabel2 = new QLabel(QStringLiteral("Paste your data here:"), this);
    jTable1 = new QTableView(this);
    jTable1->horizontalHeader()->setStretchLastSection(true);
    adapter = new ExcelAdapter(jTable1);
    jPopupMenu1 = adapter->createPopupMenu(this);
    // Relies on the adapter's menu holding at least two actions, since they are picked by
    // position.
    jMenuItem1 = jPopupMenu1->actions().at(0);
    jMenuItem2 = jPopupMenu1->actions().at(1);
    jTable1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(jTable1, &QTableView::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The position arrives in viewport coordinates, as for other scroll areas, so it is mapped
        // through the viewport and not the table.
        jPopupMenu1->popup(jTable1->viewport()->mapToGlobal(pos));
    });
    b_ok = new QPushButton(QStringLiteral("OK"), this);
    jButton2 = new QPushButton(QStringLiteral("Cancel"), this);
    // Push buttons in a dialog are auto-default unless told otherwise; turning this off keeps
    // Enter, pressed while editing the table, from triggering OK or Cancel.
    b_ok->setAutoDefault(false);
    jButton2->setAutoDefault(false);
    connect(b_ok, &QPushButton::clicked, this, [this] { jButton1_actionPerformed(); });
    connect(jButton2, &QPushButton::clicked, this, [this] { jButton2_actionPerformed(); });
    // activated fires on a user's choice only, not on changes made by code, which is why the
    // constructor calls the handler itself.
    connect(cb_experiment, &QComboBox::activated, this,
            [this] { cb_experiment_actionPerformed(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(cb_experiment);
    layout->addWidget(jLabel2);
    layout->addWidget(jTable1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(b_ok);
    buttons->addWidget(jButton2);
    layout->addLayout(buttons);
}

void ArrayDataImportDialog::cb_experiment_actionPerformed()
{
    // The table keeps one clipboard adapter; it works on whichever model
    // the table shows.
    QStandardItemModel *&model = cb_experiment->currentText() == items[0] ? model1 : model2;
    // model is a reference to the member, so the new table is stored there and its rows survive
    // switching back and forth. An experiment that was never selected keeps a null model, which OK
    // skips.
    if (!model)
        model = newTable(this);
    jTable1->setModel(model);
}

void ArrayDataImportDialog::jButton2_actionPerformed()
{
    // Only hides the dialog: the pasted rows stay in the models and running imports carry on.
    hide();
}

void ArrayDataImportDialog::jButton1_actionPerformed()
{
    // With both models present two imports run side by side, each with its own worker and monitor,
    // and the first to finish already hides the dialog.
    if (model1)
        startImport(model1, items[0]);
    if (model2)
        startImport(model2, items[1]);
}

std::vector<ArrayRow> ArrayDataImportDialog::rowsOf(const QStandardItemModel &model)
{
    std::vector<ArrayRow> rows(static_cast<std::size_t>(model.rowCount()));
    for (int r = 0; r < model.rowCount(); ++r) {
        const QStandardItem *id = model.item(r, 0);
        const QStandardItem *signal = model.item(r, 1);
        // A cell that was never set has no item and is read as an empty string, so row r of the
        // model stays at index r.
        rows[static_cast<std::size_t>(r)] =
            ArrayRow{id ? id->text() : QString(), signal ? signal->text() : QString()};
    }
    return rows;
}

std::vector<ArrayCandidate>
ArrayDataImportDialog::candidatesOf(const std::vector<ProteinPtr> &proteins)
{
    // Keeps the order of the proteins, because a match refers to its protein by index in this
    // list.
    std::vector<ArrayCandidate> out;
    out.reserve(proteins.size());
    for (const ProteinPtr &p : proteins)
        out.push_back(ArrayCandidate{p->getLocusTag(), p->getShortName(), p->getName()});
    return out;
}

void ArrayDataImportDialog::startImport(QStandardItemModel *model, const QString &key)
{
    setCursor(Qt::WaitCursor);
    // Everything the worker needs is copied here, on the GUI thread: the rows
    // as they stand now (the table stays editable), the proteins and their
    // names. The values are stored on the proteins back on the GUI thread.
    std::vector<ArrayRow> rows = rowsOf(*model);
    std::vector<ProteinPtr> prots;
    if (ProteinGroupElement *all = master ? master->getAllProteins() : nullptr)
        prots.assign(all->begin(), all->end());
    std::vector<ArrayCandidate> names = candidatesOf(prots);
    auto *monitor = new QtProgressMonitor(this, QStringLiteral("Importing data..."), QString(), 0,
                                          static_cast<int>(rows.size()) - 1);
    // The result step acts on this dialog and runs only while it exists.
    const QPointer<const QObject> target(this);
    ArrayDataImportDialog *self = this;
    ++reportsDue;
    auto *worker = new FunctionThread([rows, names, prots, monitor, key, target, self] {
        const std::vector<ArrayMatch> matches = matchArrayRows(rows, names, monitor);
        const int matched = static_cast<int>(matches.size());
        const int unmatched = static_cast<int>(rows.size()) - matched;
        const ImportReport report = reportOf(rows, matches);
        onGuiThread(
            target,
            [matches, prots, key, self, matched, unmatched, report] {
                if (self->closing)
                    return;
                self->storeValues(key, matches, prots);
                self->unsetCursor();
                self->hide();
                emit self->importFinished(key, matched, unmatched);
                self->reportWhenAllDone(key, report);
            },
            Wait::Queued);
    });
    connect(worker, &QThread::finished, worker, [worker, monitor] {
        delete monitor;
        worker->deleteLater();
    });
    std::erase_if(workers, [](const QPointer<QThread> &w) { return w.isNull(); });
    workers.push_back(QPointer<QThread>(worker));
    worker->start(QThread::LowestPriority);
}

void ArrayDataImportDialog::storeValues(const QString &key, const std::vector<ArrayMatch> &matches,
                                        const std::vector<ProteinPtr> &proteins) const
{
    // The proteins were taken when the import started; a project cleared or
    // replaced meanwhile has taken some or all of them away.
    const ProteinGroupElement *all = master ? master->getAllProteins() : nullptr;
    if (!all)
        return;
    for (const ArrayMatch &m : matches) {
        const ProteinPtr &p = proteins[static_cast<std::size_t>(m.candidate)];
        if (all->contains(p))
            p->setSignal(key, m.value);
    }
}

ImportReport ArrayDataImportDialog::reportOf(const std::vector<ArrayRow> &rows,
                                             const std::vector<ArrayMatch> &matches)
{
    ImportReport report;
    report.used = static_cast<int>(matches.size());
    std::vector<bool> used(rows.size(), false);
    for (const ArrayMatch &m : matches)
        used[static_cast<std::size_t>(m.row)] = true;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ArrayRow &row = rows[i];
        // An empty row (the table's first one, left in place) is no data.
        if (row.id.trimmed().isEmpty() && row.signal.trimmed().isEmpty())
            continue;
        ++report.total;
        if (used[i])
            continue;
        float value = 0.0f;
        if (row.id.trimmed().isEmpty() || !parseArraySignal(row.signal, &value))
            report.unreadable << ImportReport::rowName(row.id, static_cast<int>(i));
        else
            report.unmatched << row.id;
    }
    return report;
}

void ArrayDataImportDialog::reportWhenAllDone(const QString &key, const ImportReport &report)
{
    if (!report.complete())
        reports << key + QStringLiteral(": ") + report.text();
    if (--reportsDue > 0 || reports.isEmpty())
        return;
    const QString text = reports.join(QStringLiteral("\n\n"));
    reports.clear();
    QObject *parent = parentWidget() ? static_cast<QObject *>(parentWidget()) : this;
    Prompter::instance().message(parent, text, QStringLiteral("Array-Data Import"),
                                 Prompter::Icon::Warning);
}

} // namespace pelnora
