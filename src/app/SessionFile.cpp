#include "app/SessionFile.h"

#include "base/Console.h"
#include "dialogs/LookAndFeel.h"
#include "io/FileDiskCache.h"
#include "io/ProteinGelSettings.h"
#include "model/DiskCache.h"
#include "model/GelSetting.h"
#include "model/Protein.h"

#include <exception>

namespace pelnora
{

namespace
{

void printError(const char *what)
{
    console::err(QString::fromUtf8(what));
}

void apply(const ProteinGelSettings &settings, const SessionFile::Readers &readers)
{
    if (readers.folders)
        readers.folders(settings.getRcin().value_or(QString()),
                        settings.getRcout().value_or(QString()));
    if (const auto laf = settings.getLaf(); laf && !laf->isEmpty()) {
        // A style this build does not have is skipped; the settings after it
        // are still applied.
        if (LookAndFeel::install(*laf)) {
            if (readers.styleChanged)
                readers.styleChanged();
        } else {
            console::err(QStringLiteral("Look and feel not available: ") + *laf);
        }
    }
    if (const auto &gs = settings.getGelsetting()) {
        GelSetting s = *gs;
        s.setColorMembraneStatus(false);
        s.setColorSignalStatus(false);
        if (readers.gel)
            readers.gel(s);
    }
}

} // namespace

void SessionFile::read(const Readers &readers)
{
    ProteinGelSettings settings;
    try {
        settings = ProteinGelSettings::readXML(ProteinGelSettings::config_file);
    } catch (const std::exception &e) {
        printError(e.what());
        return;
    }
    try {
        apply(settings, readers);
    } catch (const std::exception &e) {
        printError(e.what());
    }
}

void SessionFile::write(const QString &rcin, const QString &rcout, const GelSetting &gel)
{
    try {
        ProteinGelSettings settings(rcin, rcout, gel);
        settings.setLaf(LookAndFeel::currentId());
        settings.writeXML(ProteinGelSettings::config_file);
    } catch (const std::exception &e) {
        printError(e.what());
    }
}

void SessionFile::dropSequenceCache()
{
    if (std::shared_ptr<DiskCache> cache = Protein::getCache()) {
        if (auto *file = dynamic_cast<FileDiskCache *>(cache.get()))
            file->deleteFile();
        Protein::setCache(nullptr);
    }
}

} // namespace pelnora
