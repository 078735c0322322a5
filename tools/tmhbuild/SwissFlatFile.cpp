#include "SwissFlatFile.h"

#include <QFile>
#include <QStringList>
#include <stdexcept>

namespace tmhbuild
{

namespace
{

// A feature end: a plain number, or -1 when it is uncertain or missing.
int featureEnd(const QString &field)
{
    bool ok = false;
    const int v = field.toInt(&ok);
    // toInt fails on a field such as "<12" or "?", and a 0 also becomes -1, so positions that pass
    // are 1 or more.
    return ok && v > 0 ? v : -1;
}

} // namespace

std::vector<SwissEntry> readSwissFlatFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open " + path.toStdString() + ": " +
                                 f.errorString().toStdString());
    std::vector<SwissEntry> out;
    SwissEntry e;
    bool inEntry = false, inSequence = false;
    int lineNo = 0;
    auto fail = [&](const std::string &what) {
        throw std::runtime_error(path.toStdString() + ":" + std::to_string(lineNo) + ": " + what);
    };
    while (!f.atEnd()) {
        QString line = QString::fromLatin1(f.readLine());
        ++lineNo;
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        const QString tag = line.left(2);
        if (tag == QLatin1String("//")) {
            if (!inEntry)
                fail("entry end without an ID line");
            if (e.sequence.isEmpty())
                fail("entry " + e.name.toStdString() + " has no sequence");
            const int L = int(e.sequence.size());
            if (e.signalEnd > L)
                fail("signal peptide of " + e.name.toStdString() + " beyond its sequence");
            for (const Range &r : e.helices)
                if (r.end > L)
                    fail("helix of " + e.name.toStdString() + " beyond its sequence");
            out.push_back(e);
            e = SwissEntry();
            inEntry = inSequence = false;
            continue;
        }
        if (inSequence) {
            for (QChar c : line)
                if (c.isLetter())
                    e.sequence += c.toUpper();
            continue;
        }
        if (tag == QLatin1String("ID")) {
            if (inEntry)
                fail("ID line inside an entry");
            inEntry = true;
            e.name = line.mid(5).section(' ', 0, 0, QString::SectionSkipEmpty);
        } else if (!inEntry) {
            if (!line.trimmed().isEmpty())
                fail("line outside an entry");
        } else if (tag == QLatin1String("AC")) {
            if (e.accession.isEmpty())
                e.accession = line.mid(5).section(';', 0, 0).trimmed();
        } else if (tag == QLatin1String("OS")) {
            e.organism += (e.organism.isEmpty() ? "" : " ") + line.mid(5).trimmed();
            if (e.organism.endsWith('.'))
                e.organism.chop(1);
        } else if (tag == QLatin1String("OC")) {
            e.lineage += (e.lineage.isEmpty() ? "" : " ") + line.mid(5).trimmed();
        } else if (tag == QLatin1String("FT")) {
            // "FT   KEY      from     to       description"; continuation
            // lines have no key.
            // Newer releases write the location as "from..to" in one field
            // and the description on "/note" lines below it.
            QStringList parts = line.mid(5).split(' ', Qt::SkipEmptyParts);
            if (line.size() > 5 && line.at(5) != ' ' && parts.size() == 2) {
                const QStringList ends = parts[1].split(QStringLiteral(".."));
                parts = QStringList{parts[0]} + (ends.size() == 2 ? ends : QStringList{parts[1], parts[1]});
            }
            if (parts.size() < 3 || line.at(5) == ' ')
                continue;
            const QString &key = parts[0];
            if (key != QLatin1String("TRANSMEM") && key != QLatin1String("SIGNAL"))
                continue;
            const int from = featureEnd(parts[1]), to = featureEnd(parts[2]);
            if (from > 0 && to > 0 && to < from)
                fail("feature ends in the wrong order");
            if (key == QLatin1String("SIGNAL")) {
                if (to > 0)
                    e.signalEnd = to;
            } else if (from > 0 && to > 0) {
                e.helices.push_back({from - 1, to});
            } else {
                ++e.uncertainHelices;
            }
        } else if (tag == QLatin1String("SQ")) {
            inSequence = true;
        }
    }
    if (inEntry)
        fail("file ends inside entry " + e.name.toStdString());
    return out;
}

} // namespace tmhbuild
