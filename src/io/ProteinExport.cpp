#include "io/ProteinExport.h"

#include "base/Prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace pelnora {

ProteinExport::ProteinExport(const std::vector<ProteinPtr> &proteins, QObject *component)
    : component(component)
{
    list.reserve(proteins.size());
    for (const auto &p : proteins)
        if (p)
            list.push_back(p);
}

QString ProteinExport::withExtension(const QString &chosen, const QString &extension)
{
    QString path = chosen;
    if (QFileInfo(chosen).fileName().contains(QLatin1Char('.')))
        path.truncate(path.lastIndexOf(QLatin1Char('.')));
    return path + extension;
}

QString ProteinExport::getFile()
{
    Prompter &prompter = Prompter::instance();
    const QString chosen = prompter.file(component, QStringLiteral("Save"), QDir::homePath(),
                                         QStringList(), Prompter::FileMode::Save);
    if (chosen.isEmpty())
        return QString();
    const QString file = withExtension(chosen, getExtension());
    if (QFileInfo::exists(file)) {
        const auto answer =
            prompter.question(component, QStringLiteral("Overwrite existing file ?"),
                              QStringLiteral("Warning"), Prompter::Buttons::YesNo,
                              Prompter::Icon::Warning);
        if (answer == Prompter::Answer::No)
            return QString();
    }
    return file;
}

bool ProteinExport::saveBytes(const QString &file, const QByteArray &data)
{
    if (file.isEmpty())
        return false;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // An explicit flush: a buffered write that fails only while the file is
    // closed must not count as written.
    if (out.write(data) != data.size() || !out.flush() || out.error() != QFileDevice::NoError) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

void ProteinExport::showSaveError() const
{
    Prompter::instance().message(component, QStringLiteral("Error saving data !"),
                                 QStringLiteral("Error"), Prompter::Icon::Error);
}

bool ProteinExport::writeData(const QString &file)
{
    QByteArray data;
    while (hasNext())
        data.append(next().toLocal8Bit());
    if (saveBytes(file, data))
        return true;
    showSaveError();
    return false;
}

} // namespace pelnora
