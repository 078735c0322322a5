#include "dialogs/ExcelAdapter.h"

#include "base/Console.h"
#include "base/Error.h"
#include "base/NumberText.h"
#include "base/Prompter.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QTableView>
#include <limits>
#include <set>
#include <stdexcept>

namespace pelnora {

namespace {

// Splits like a string tokenizer: empty pieces are skipped.
QStringList tokens(const QString &text, QChar separator)
{
    return text.split(separator, Qt::SkipEmptyParts);
}

// Inserts the locale's group separator every three digits of the integer part.
QString groupDigits(const QString &plain, const QLocale &locale)
{
    // Worked example with "." and "," as separators: in "-1234567.5" the sign is skipped and the
    // digits are "1234567". A separator goes in where the number of digits still to come is a
    // multiple of three, before the 2nd and the 5th, which gives "-1,234,567.5". The fraction is
    // appended unchanged.
    const QString decimal = locale.decimalPoint();
    qsizetype end = plain.indexOf(decimal);
    if (end < 0)
        end = plain.size();
    qsizetype start = 0;
    while (start < end && !plain.at(start).isDigit())
        ++start;
    QString out = plain.left(start);
    const QString digits = plain.mid(start, end - start);
    const QString group = locale.groupSeparator();
    for (qsizetype k = 0; k < digits.size(); ++k) {
        if (k > 0 && (digits.size() - k) % 3 == 0)
            out += group;
        out += digits.at(k);
    }
    return out + plain.mid(end);
}

// Types outside this list, bool among them, are copied by their text instead of being formatted as
// numbers.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::SChar:
        return true;
    default:
        return false;
    }
}

} // namespace

ExcelAdapter::ExcelAdapter() = default;

ExcelAdapter::ExcelAdapter(QTableView *table) : QObject(table)
{
    setJTable(table);
}

void ExcelAdapter::setJTable(QTableView *table)
{
    // The old actions are taken off the previous table and deleted before new ones are made, so
    // calling this again, even with the same table, does not register a shortcut twice. A null
    // table leaves the adapter detached.
    if (jTable1) {
        jTable1->removeAction(copyAction);
        jTable1->removeAction(pasteAction);
    }
    delete copyAction;
    delete pasteAction;
    copyAction = pasteAction = nullptr;
    jTable1 = table;
    system = QGuiApplication::clipboard();
    if (!table)
        return;
    copyAction = new QAction(QStringLiteral("Copy"), this);
    copyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // The widget context limits the shortcut to the table itself, so two tables with adapters in
    // one window do not make Ctrl+C ambiguous.
    copyAction->setShortcutContext(Qt::WidgetShortcut);
    connect(copyAction, &QAction::triggered, this, [this] { actionPerformed(QStringLiteral("Copy")); });
    pasteAction = new QAction(QStringLiteral("Paste"), this);
    pasteAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    pasteAction->setShortcutContext(Qt::WidgetShortcut);
    connect(pasteAction, &QAction::triggered, this,
            [this] { actionPerformed(QStringLiteral("Paste")); });
    table->addAction(copyAction);
    table->addAction(pasteAction);
}

QString ExcelAdapter::cellText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("null");
    if (isNumber(value)) {
        const QLocale locale;
        if (value.typeId() == QMetaType::Float || value.typeId() == QMetaType::Double) {
            const double d = value.toDouble();
            if (d != d)
                return QStringLiteral("NaN");
            if (d == std::numeric_limits<double>::infinity())
                return QStringLiteral("\u221E");
            if (d == -std::numeric_limits<double>::infinity())
                return QStringLiteral("-\u221E");
            return groupDigits(numtext::format(d, QStringLiteral("0.###"), locale), locale);
        }
        const bool isUnsigned = value.typeId() == QMetaType::UInt ||
                                value.typeId() == QMetaType::ULongLong ||
                                value.typeId() == QMetaType::ULong ||
                                value.typeId() == QMetaType::UShort;
        const QString plain = isUnsigned ? QString::number(value.toULongLong())
                                         : QString::number(value.toLongLong());
        QString localized = plain;
        if (plain.startsWith(QLatin1Char('-')))
            localized = locale.negativeSign() + plain.mid(1);
        return groupDigits(localized, locale);
    }
    return value.toString();
}

QMenu *ExcelAdapter::createPopupMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    for (const QString &command : {QStringLiteral("Copy"), QStringLiteral("Paste")}) {
        QAction *item = menu->addAction(command);
        // The command is captured by value because the loop variable is gone by the time an item
        // is clicked.
        connect(item, &QAction::triggered, this, [this, command] { actionPerformed(command); });
    }
    return menu;
}

// The paste switch is tested here, so it covers both Ctrl+V and the menu item. A disabled paste or
// an unknown command does nothing.
void ExcelAdapter::actionPerformed(const QString &command)
{
    if (command == QLatin1String("Copy"))
        copy();
    else if (command == QLatin1String("Paste") && pasteEnable)
        paste();
}

void ExcelAdapter::copy()
{
    if (!jTable1 || !jTable1->model() || !jTable1->selectionModel())
        return;
    const QModelIndexList selected = jTable1->selectionModel()->selectedIndexes();
    std::set<int> rows, cols;
    for (const QModelIndex &i : selected) {
        rows.insert(i.row());
        cols.insert(i.column());
    }
    // A selection is one rectangle if its rows and columns have no gaps and each crossing is
    // selected. Rows 2, 3 and 5 fail because 3 differs from 5 - 2 + 1 = 4; the diagonal cells
    // (0,0) and (1,1) fail because 2 cells are not 2 * 2. The empty test must come first, since
    // the sets' ends are dereferenced after it.
    const bool block = !selected.isEmpty() &&
                       static_cast<int>(rows.size()) == *rows.rbegin() - *rows.begin() + 1 &&
                       static_cast<int>(cols.size()) == *cols.rbegin() - *cols.begin() + 1 &&
                       static_cast<std::size_t>(selected.size()) == rows.size() * cols.size();
    if (!block) {
        Prompter::instance().message(nullptr, QStringLiteral("Invalid Copy Selection"),
                                     QStringLiteral("Invalid Copy Selection"),
                                     Prompter::Icon::Error);
        return;
    }
    const QAbstractItemModel *model = jTable1->model();
    QString sbf;
    // The sets are sorted, so cells are written top to bottom and left to right whatever order
    // they were selected in.
    for (int r : rows) {
        int k = 0;
        for (int c : cols) {
            sbf += cellText(model->data(model->index(r, c), Qt::DisplayRole));
            if (++k < static_cast<int>(cols.size()))
                sbf += QLatin1Char('\t');
        }
        sbf += QLatin1Char('\n');
    }
    stsel = sbf;
    if (system)
        system->setText(stsel);
}

void ExcelAdapter::paste()
{
    console::out(QStringLiteral("Trying to Paste"));
    try {
        if (!jTable1 || !jTable1->model() || !jTable1->selectionModel())
            throw Error("no table");
        const QModelIndexList selected = jTable1->selectionModel()->selectedIndexes();
        if (selected.isEmpty())
            throw Error("no cell selected");
        // The start is the smallest row and the smallest column, each taken separately: cells
        // (2,5) and (4,1) give (2,1), which need not be selected itself.
        int startRow = selected.first().row();
        int startCol = selected.first().column();
        for (const QModelIndex &i : selected) {
            startRow = std::min(startRow, i.row());
            startCol = std::min(startCol, i.column());
        }
        const QMimeData *mime = system ? system->mimeData() : nullptr;
        if (!mime || !mime->hasText())
            throw Error("no text on the clipboard");
        const QString trstring = mime->text();
        QAbstractItemModel *model = jTable1->model();
        // Skipping empty pieces also means that the line end closing the last copied row adds no
        // extra row here.
        const QStringList lines = tokens(trstring, QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            rowstring = lines[i];
            const QStringList cells = tokens(rowstring, QLatin1Char('\t'));
            for (int j = 0; j < cells.size(); ++j) {
                value = cells[j];
                if (startRow + i >= model->rowCount()) {
                    const int row = model->rowCount();
                    if (model->insertRows(row, 1)) {
                        // The first two cells of an appended row start as empty strings, so they
                        // hold a value even if the pasted block does not reach them.
                        for (int c = 0; c < 2 && c < model->columnCount(); ++c)
                            model->setData(model->index(row, c), QString(), Qt::EditRole);
                    } else {
                        console::out(QStringLiteral("Unable to extend table"));
                        continue;
                    }
                }
                // Cells that would fall to the right of the last column are dropped; columns are
                // not added.
                if (startRow + i < model->rowCount() && startCol + j < model->columnCount())
                    model->setData(model->index(startRow + i, startCol + j), value, Qt::EditRole);
            }
        }
    } catch (const std::exception &e) {
        // Failures are reported on the console, not in a message box as in copy(). Cells written
        // before the failure keep their new values.
        console::err(QStringLiteral("ExcelAdapter: paste failed: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace pelnora
