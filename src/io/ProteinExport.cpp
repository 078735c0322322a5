/*
 * Chooses a target file and writes the text pieces that hasNext and next deliver. chooseTarget
 * asks for a name, fixes its extension and confirms overwriting; an empty path means the user
 * cancelled. writeData joins all pieces in memory before saveBytes writes them at once, and
 * reports a failure in a box.
 */
#include "io/ProteinExport.h"

#include "base/AtomicFile.h"
#include "base/Prompter.h"

#include <QDir>
#include <QFileInfo>

namespace pelnora {

ProteinExport::ProteinExport(const std::vector<ProteinPtr> &proteins, QObject *component)
    : component(component)
{
    list.reserve(proteins.size());
    // Null entries are dropped, so list can be shorter than the input.
    for (const auto &p : proteins)
        if (p)
            list.push_back(p);
}

QString ProteinExport::withExtension(const QString &chosen, const QString &extension)
{
    QString path = chosen;
    // Only the file name is tested, so a dot in a folder does no harm: with ".fa", "/a.b/c"
    // becomes "/a.b/c.fa", and "c.x.txt" becomes "c.x.fa".
    if (QFileInfo(chosen).fileName().contains(QLatin1Char('.')))
        path.truncate(path.lastIndexOf(QLatin1Char('.')));
    return path + extension;
}

QString ProteinExport::chooseTarget(QObject *parent, const QString &folder,
                                    const QStringList &filters, const QString &extension)
{
    Prompter &prompter = Prompter::instance();
    const QString chosen =
        prompter.file(parent, QStringLiteral("Save"), folder, filters, Prompter::FileMode::Save);
    if (chosen.isEmpty())
        return QString();
    const QString file = withExtension(chosen, extension);
    // Checked after the extension is set, because this is the name that gets written.
    if (QFileInfo::exists(file)) {
        const auto answer =
            prompter.question(parent, QStringLiteral("Overwrite existing file ?"),
                              QStringLiteral("Warning"), Prompter::Buttons::YesNo,
                              Prompter::Icon::Warning);
        if (answer == Prompter::Answer::No)
            return QString();
    }
    return file;
}

QString ProteinExport::getFile()
{
    return chooseTarget(component, QDir::homePath(), QStringList(), getExtension());
}

bool ProteinExport::saveBytes(const QString &file, const QByteArray &data)
{
    if (file.isEmpty())
        return false;
    return writeFileAtomically(file, data);
}

void ProteinExport::showSaveError() const
{
    Prompter::instance().message(component, QStringLiteral("Error saving data !"),
                                 QStringLiteral("Error"), Prompter::Icon::Error);
}

bool ProteinExport::writeData(const QString &file)
{
    QByteArray data;
    // Uses the platform's local encoding, so non-ASCII text can give different bytes on different
    // systems.
    while (hasNext())
        data.append(next().toLocal8Bit());
    if (saveBytes(file, data))
        return true;
    showSaveError();
    return false;
}

} // namespace pelnora
