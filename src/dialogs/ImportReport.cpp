#include "dialogs/ImportReport.h"

#include <string>

namespace pelnora
{

namespace
{

QString decimal(long long v)
{
    return QString::fromStdString(std::to_string(v));
}

QString firstFew(const QStringList &names)
{
    QString text = names.mid(0, ImportReport::MAX_NAMED).join(QStringLiteral(", "));
    if (names.size() > ImportReport::MAX_NAMED)
        text += QStringLiteral(" and ") + decimal(names.size() - ImportReport::MAX_NAMED) +
                QStringLiteral(" more");
    return text;
}

} // namespace

QString ImportReport::text() const
{
    QString text = decimal(used) + QStringLiteral(" of ") + decimal(total) +
                   (total == 1 ? QStringLiteral(" row was used.") : QStringLiteral(" rows were used."));
    if (!unmatched.isEmpty())
        text += QStringLiteral("\nNo protein found for: ") + firstFew(unmatched);
    if (!unreadable.isEmpty())
        text += QStringLiteral("\nNot readable: ") + firstFew(unreadable);
    return text;
}

QString ImportReport::rowName(const QString &id, int row)
{
    return id.trimmed().isEmpty() ? QStringLiteral("row ") + decimal(row + 1LL) : id;
}

} // namespace pelnora
