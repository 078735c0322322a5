#include "io/xls/GroupExports.h"

#include <string>

namespace pelnora {

QStringList groupSpreadsheetHeadings()
{
    return {QStringLiteral("Acc-No"),
            QStringLiteral("Short name"),
            QStringLiteral("Name"),
            QStringLiteral("pI"),
            QStringLiteral("MW"),
            QStringLiteral("pI of mature protein"),
            QStringLiteral("MW of mature protein"),
            QStringLiteral("Cleavage position"),
            QStringLiteral("Cleavage probability"),
            QStringLiteral("Number of membrane helices"),
            QStringLiteral("AA-sequence")};
}

XlsWorkbook groupSpreadsheet(const QString &groupName, const std::vector<ProteinPtr> &proteins)
{
    if (proteins.size() >= static_cast<std::size_t>(XlsWorkbook::maxRows))
        throw XlsLimitError("the group has " + std::to_string(proteins.size()) +
                            " proteins, more than the " +
                            std::to_string(XlsWorkbook::maxRows - 1) +
                            " rows a spreadsheet holds below its heading");
    XlsWorkbook book(QStringLiteral("Pelnora - ") + groupName);
    const QStringList headings = groupSpreadsheetHeadings();
    for (int c = 0; c < headings.size(); ++c)
        book.setText(0, c, headings[c], XlsWorkbook::Style::Heading);

    int row = 1;
    for (const ProteinPtr &p : proteins) {
        if (!p)
            continue;
        // An absent text leaves its cell blank.
        auto text = [&](int column, const QString &t) {
            if (!t.isEmpty())
                book.setText(row, column, t);
        };
        text(0, p->getAccNo());
        text(1, p->getShortName());
        text(2, p->getName());
        book.setNumber(row, 3, p->getIEP());
        book.setNumber(row, 4, p->getMass());
        book.setNumber(row, 5, p->getCleavedIEP());
        book.setNumber(row, 6, p->getCleavedMW());
        book.setNumber(row, 7, p->getCleavagePosition());
        book.setNumber(row, 8, p->getCleavageProbability());
        book.setNumber(row, 9, p->getTMhelices());
        text(10, p->getAAsequence().toUpper());
        ++row;
    }
    return book;
}

QString groupFasta(const std::vector<ProteinPtr> &proteins)
{
    auto orNull = [](const QString &s) { return s.isNull() ? QStringLiteral("null") : s; };
    QString out;
    for (const ProteinPtr &p : proteins) {
        if (!p)
            continue;
        out += QLatin1Char('>') + p->getShortName() + QLatin1Char('|') + orNull(p->getName()) +
               QLatin1Char('|') + orNull(p->getAccNo()) + QLatin1Char('\n');
        out += p->getAAsequence() + QLatin1Char('\n');
    }
    return out;
}

} // namespace pelnora
