#pragma once
// Shared helpers of the import tests: a recording acceptor, scratch files and
// a small translator that checks cut DNA against the annotated translation.

#include "common/TestData.h"
#include "model/CombiList.h"
#include "model/ImportAcceptor.h"
#include "model/Protein.h"

#include <QFile>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace pelnora::testsupport {

class RecordingAcceptor : public ImportAcceptor {
  public:
    QObject component;
    std::shared_ptr<CombiList> list;
    int setProteinsCalls = 0;
    QList<bool> waitingCalls;
    bool waiting = true;

    void setWaiting(bool w) override
    {
        waiting = w;
        waitingCalls << w;
    }
    void setProteins(std::shared_ptr<CombiList> l) override
    {
        list = std::move(l);
        ++setProteinsCalls;
    }
    bool isWaiting() const override { return waiting; }
    QObject *getComponent() override { return &component; }
};

// Writes text (as UTF-8 bytes) to a file in dir and returns its path.
inline QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    f.close();
    return path;
}

inline QString dataFile(const char *relative)
{
    return testDataFile(QString::fromLatin1(relative));
}

// The standard genetic code, "*" for stops; lower-case amino acids.
inline QString translate(const QString &dna)
{
    static const QString bases = QStringLiteral("TCAG");
    static const QString acids =
        QStringLiteral("FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG");
    QString out;
    for (qsizetype i = 0; i + 3 <= dna.size(); i += 3) {
        int index = 0;
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
            const qsizetype b = bases.indexOf(dna.at(i + k).toUpper());
            if (b < 0)
                ok = false;
            index = index * 4 + static_cast<int>(b < 0 ? 0 : b);
        }
        out += ok ? acids.at(index).toLower() : QLatin1Char('x');
    }
    return out;
}

inline QStringList namesOf(const std::vector<ProteinPtr> &l)
{
    QStringList out;
    for (const auto &p : l)
        out << p->getName();
    return out;
}

inline QStringList sequencesOf(const std::vector<ProteinPtr> &l)
{
    QStringList out;
    for (const auto &p : l)
        out << p->getAAsequence();
    return out;
}

} // namespace pelnora::testsupport
