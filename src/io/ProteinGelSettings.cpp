#include "io/ProteinGelSettings.h"

#include "base/AtomicFile.h"
#include "base/NumberText.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace pelnora {

namespace {

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Only the exact texts "true" and "false" pass; "True", "1" or an empty value throws, with the
// attribute name in the message.
bool parseBool(const QString &s, const char *name)
{
    if (s == QLatin1String("true"))
        return true;
    if (s == QLatin1String("false"))
        return false;
    throw SettingsFileError(std::string("invalid boolean in attribute ") + name);
}

float parseFloatAttr(const QString &s, const char *name)
{
    float v = 0;
    if (!numtext::parseFloat(s, &v))
        throw SettingsFileError(std::string("invalid number in attribute ") + name);
    return v;
}

double parseDoubleAttr(const QString &s, const char *name)
{
    double v = 0;
    if (!numtext::parseDouble(s, &v))
        throw SettingsFileError(std::string("invalid number in attribute ") + name);
    return v;
}

int parseIntAttr(const QString &s, const char *name)
{
    int v = 0;
    if (!numtext::parseInt(s.trimmed(), &v))
        throw SettingsFileError(std::string("invalid integer in attribute ") + name);
    return v;
}

// Expects the reader on the start tag of the element and returns once its end tag is consumed, so
// the loop in fromXML goes on with the next sibling.
GelSetting readGelSetting(QXmlStreamReader &xml)
{
    GelSetting g;
    // Taken before the loop over the children moves the reader, since attributes() answers for the
    // current start tag.
    const QXmlStreamAttributes a = xml.attributes();
    auto has = [&](const char *n) { return a.hasAttribute(QLatin1String(n)); };
    auto val = [&](const char *n) { return a.value(QLatin1String(n)).toString(); };
    // An absent attribute keeps the value of a fresh GelSetting; one that is present but malformed
    // throws.
    if (has("AAStatus"))
        g.setAAStatus(parseBool(val("AAStatus"), "AAStatus"));
    if (has("width"))
        g.setWidth(parseDoubleAttr(val("width"), "width"));
    if (has("height"))
        g.setHeight(parseDoubleAttr(val("height"), "height"));
    if (has("ph1"))
        g.setpH1(parseFloatAttr(val("ph1"), "ph1"));
    if (has("ph2"))
        g.setpH2(parseFloatAttr(val("ph2"), "ph2"));
    if (has("color-signal-status"))
        g.setColorSignalStatus(parseBool(val("color-signal-status"), "color-signal-status"));
    if (has("MW2"))
        g.setMW2(parseFloatAttr(val("MW2"), "MW2"));
    if (has("MW1"))
        g.setMW1(parseFloatAttr(val("MW1"), "MW1"));
    if (has("min"))
        g.setMin(parseFloatAttr(val("min"), "min"));
    if (has("gel-color"))
        g.setGelColor(parseIntAttr(val("gel-color"), "gel-color"));
    if (has("spot-size"))
        g.setSpotSize(parseIntAttr(val("spot-size"), "spot-size"));
    if (has("spot-color"))
        g.setSpotColor(parseIntAttr(val("spot-color"), "spot-color"));
    if (has("correction"))
        g.setCorrection(parseFloatAttr(val("correction"), "correction"));
    if (has("max"))
        g.setMax(parseFloatAttr(val("max"), "max"));
    if (has("color-membrane-status"))
        g.setColorMembraneStatus(parseBool(val("color-membrane-status"), "color-membrane-status"));
    if (has("max-colors"))
        g.setMaxColors(parseIntAttr(val("max-colors"), "max-colors"));
    // Each branch has to consume its child up to the end tag, or the next call would stop at the
    // wrong level. A color-string that contains an element puts the reader into an error state,
    // which fromXML checks.
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("color-string"))
            g.setColorString(xml.readElementText());
        else
            xml.skipCurrentElement();
    }
    return g;
}

} // namespace

QByteArray ProteinGelSettings::toXML() const
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("protein-gel-settings"));
    if (gelsetting) {
        const GelSetting &g = *gelsetting;
        xml.writeStartElement(QStringLiteral("gelsetting"));
        xml.writeAttribute(QStringLiteral("AAStatus"), boolText(g.getAAStatus()));
        xml.writeAttribute(QStringLiteral("width"), numtext::doubleToString(g.getWidth()));
        xml.writeAttribute(QStringLiteral("height"), numtext::doubleToString(g.getHeight()));
        xml.writeAttribute(QStringLiteral("ph1"), numtext::floatToString(g.getpH1()));
        xml.writeAttribute(QStringLiteral("ph2"), numtext::floatToString(g.getpH2()));
        xml.writeAttribute(QStringLiteral("color-signal-status"), boolText(g.getColorSignalStatus()));
        xml.writeAttribute(QStringLiteral("MW2"), numtext::floatToString(g.getMW2()));
        xml.writeAttribute(QStringLiteral("MW1"), numtext::floatToString(g.getMW1()));
        xml.writeAttribute(QStringLiteral("min"), numtext::floatToString(g.getMin()));
        xml.writeAttribute(QStringLiteral("gel-color"), QString::number(g.getGelColor()));
        xml.writeAttribute(QStringLiteral("spot-size"), QString::number(g.getSpotSize()));
        xml.writeAttribute(QStringLiteral("spot-color"), QString::number(g.getSpotColor()));
        xml.writeAttribute(QStringLiteral("correction"), numtext::floatToString(g.getCorrection()));
        xml.writeAttribute(QStringLiteral("max"), numtext::floatToString(g.getMax()));
        xml.writeAttribute(QStringLiteral("color-membrane-status"),
                           boolText(g.getColorMembraneStatus()));
        xml.writeAttribute(QStringLiteral("max-colors"), QString::number(g.getMaxColors()));
        xml.writeTextElement(QStringLiteral("color-string"), g.getColorString());
        xml.writeEndElement();
    }
    if (rcout)
        xml.writeTextElement(QStringLiteral("rcout"), *rcout);
    if (rcin)
        xml.writeTextElement(QStringLiteral("rcin"), *rcin);
    if (laf)
        xml.writeTextElement(QStringLiteral("laf"), *laf);
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

// Elements may come in any order and unknown ones are skipped. Of a repeated element the last one
// counts: two rcin elements leave the second text.
ProteinGelSettings ProteinGelSettings::fromXML(const QByteArray &text)
{
    QXmlStreamReader xml(text);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("protein-gel-settings"))
        throw SettingsFileError("not a settings document");
    ProteinGelSettings s;
    while (xml.readNextStartElement()) {
        const auto name = xml.name();
        if (name == QLatin1String("gelsetting"))
            s.gelsetting = readGelSetting(xml);
        else if (name == QLatin1String("rcout"))
            s.rcout = xml.readElementText();
        else if (name == QLatin1String("rcin"))
            s.rcin = xml.readElementText();
        else if (name == QLatin1String("laf"))
            s.laf = xml.readElementText();
        else
            xml.skipCurrentElement();
    }
    // A syntax error or an early end of data merely makes readNextStartElement() return false,
    // which looks like the end of the document to the loops above. Without this check a half-read
    // record would be returned as whole.
    if (xml.hasError())
        throw SettingsFileError(xml.errorString().toStdString());
    return s;
}

ProteinGelSettings ProteinGelSettings::readXML(const QString &file)
{
    const std::string name = file.toStdString();
    // Opened without waiting for a writer (a FIFO), then judged by what was
    // opened: only a regular file of a settings file's size is read.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw SettingsFileError(name + ": " + std::strerror(errno));
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw SettingsFileError(name + ": not a regular file");
    }
    QFile in;
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw SettingsFileError(name + ": " + in.errorString().toStdString());
    }
    const QByteArray data = in.read(MAX_FILE_SIZE + 1);
    if (data.size() > MAX_FILE_SIZE)
        throw SettingsFileError(name + ": larger than " + std::to_string(MAX_FILE_SIZE) +
                                " bytes, not a settings file");
    if (in.error() != QFileDevice::NoError)
        throw SettingsFileError(name + ": " + in.errorString().toStdString());
    return fromXML(data);
}

bool ProteinGelSettings::writeXML(const QString &file) const
{
    QString error;
    if (!writeFileAtomically(file, toXML(), &error))
        throw SettingsFileError(error.toStdString());
    return true;
}

} // namespace pelnora
