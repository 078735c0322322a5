#pragma once
// The user's settings file "pnr.conf" in the working directory: gel
// settings, the last folders used for reading and writing, and the
// look-and-feel theme.

#include "base/Error.h"
#include "model/GelSetting.h"

#include <QString>
#include <optional>
#include <stdexcept>

namespace pelnora {

class SettingsFileError : public Error {
  public:
    using Error::Error;
};

class ProteinGelSettings {
  public:
    static inline const QString config_file = QStringLiteral("pnr.conf");
    // The largest settings file that is read.
    static constexpr qint64 MAX_FILE_SIZE = qint64(1) << 20;

    ProteinGelSettings() = default;
    ProteinGelSettings(const QString &rcin, const QString &rcout, const GelSetting &gelsetting)
        : rcin(rcin), rcout(rcout), gelsetting(gelsetting)
    {
    }

    // A field the document did not hold reads as missing.
    std::optional<QString> getRcin() const { return rcin; }
    void setRcin(const QString &s) { rcin = s; }
    std::optional<QString> getRcout() const { return rcout; }
    void setRcout(const QString &s) { rcout = s; }
    const std::optional<GelSetting> &getGelsetting() const { return gelsetting; }
    void setGelsetting(const GelSetting &s) { gelsetting = s; }
    std::optional<QString> getLaf() const { return laf; }
    void setLaf(const QString &s) { laf = s; }

    // Reads "pnr.conf" (or the given file); throws SettingsFileError when
    // the file is missing, is no regular file (a FIFO, a device, a folder,
    // or a link to one), is larger than MAX_FILE_SIZE or is not a settings
    // document.
    static ProteinGelSettings readXML(const QString &file = config_file);
    // Writes this record, replacing the file; throws SettingsFileError.
    bool writeXML(const QString &file = config_file) const;

    // The document text, and the record read back from one.
    QByteArray toXML() const;
    static ProteinGelSettings fromXML(const QByteArray &xml);

  private:
    std::optional<QString> rcin;
    std::optional<QString> rcout;
    std::optional<GelSetting> gelsetting;
    std::optional<QString> laf;
};

} // namespace pelnora
