/*
 * Accepts existing directories whatever their name, and other paths by a plain comparison of their
 * last characters.
 */
#include "io/PNRFileFilter.h"

#include <QFileInfo>

namespace pelnora {

PNRFileFilter::PNRFileFilter(const QStringList &endings, const QString &d)
    : filter(endings), description(d)
{
}

PNRFileFilter::PNRFileFilter(const QString &ending, const QString &d)
    : filter{ending}, description(d)
{
}

bool PNRFileFilter::accept(const QString &path) const
{
    if (QFileInfo(path).isDir())
        return true;
    // No dot is implied: the ending "fa" also accepts "alfa". An empty list accepts directories
    // alone.
    for (const QString &e : filter)
        if (path.endsWith(e, Qt::CaseSensitive))
            return true;
    return false;
}

} // namespace pelnora
