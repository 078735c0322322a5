#include "io/XMLProject.h"

#include "base/BinaryIO.h"
#include "base/Console.h"
#include "base/GuiThread.h"
#include "base/NumberText.h"
#include "base/ProgressMonitor.h"
#include "io/ProjectFile.h"
#include "model/CombiList.h"
#include "model/Masters.h"
#include "model/ProteinGroup.h"
#include "model/ProteinGroupElement.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace pelnora {

namespace {

// The signals that writeProtein looks for; one stored under another key is not saved. A key added
// here needs no change in readProtein, which takes the key from the file.
const QStringList kSignalKeys = {QStringLiteral("CAI"), QStringLiteral("Array Experiment 1"),
                                 QStringLiteral("Array Experiment 2")};

// These are the two spellings that Attributes::flag accepts.
QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Decimal positions separated by single blanks: {0, 4, 7} becomes "0 4 7". An empty list gives an
// empty text, which parsePositions reads back as an empty list.
QString positionsText(const std::vector<std::int32_t> &positions)
{
    QStringList parts;
    parts.reserve(static_cast<qsizetype>(positions.size()));
    for (std::int32_t p : positions)
        parts << QString::number(p);
    return parts.join(QLatin1Char(' '));
}

// Attribute readers; a missing or malformed value is a format error.
class Attributes {
  public:
    explicit Attributes(const QXmlStreamAttributes &a) : a_(a) {}
    bool has(const char *name) const { return a_.hasAttribute(QLatin1String(name)); }
    QString text(const char *name) const
    {
        if (!has(name))
            throw FormatError(std::string("missing attribute ") + name);
        return a_.value(QLatin1String(name)).toString();
    }
    float real(const char *name) const
    {
        float v = 0.0f;
        if (!numtext::parseFloat(text(name), &v))
            throw FormatError(std::string("not a number: ") + name);
        return v;
    }
    double real64(const char *name) const
    {
        double v = 0.0;
        if (!numtext::parseDouble(text(name), &v))
            throw FormatError(std::string("not a number: ") + name);
        return v;
    }
    int integer(const char *name) const
    {
        int v = 0;
        if (!numtext::parseInt(text(name), &v))
            throw FormatError(std::string("not an integer: ") + name);
        return v;
    }
    std::int64_t integer64(const char *name) const
    {
        bool ok = false;
        const qlonglong v = text(name).toLongLong(&ok);
        if (!ok)
            throw FormatError(std::string("not an integer: ") + name);
        return v;
    }
    bool flag(const char *name) const
    {
        const QString t = text(name);
        if (t == QLatin1String("true"))
            return true;
        if (t == QLatin1String("false"))
            return false;
        throw FormatError(std::string("not a truth value: ") + name);
    }

  private:
    // A copy, so the values stay readable after the reader has moved on to child elements.
    QXmlStreamAttributes a_;
};

std::vector<std::int32_t> parsePositions(const QString &text, std::size_t proteins)
{
    std::vector<std::int32_t> out;
    for (const QString &part : text.split(QRegularExpression(QStringLiteral("\\s+")),
                                          Qt::SkipEmptyParts)) {
        int v = 0;
        if (!numtext::parseInt(part, &v))
            throw FormatError("not a protein position: " + part.toStdString());
        if (v < 0 || static_cast<std::size_t>(v) >= proteins)
            throw UnknownIdError(v);
        out.push_back(v);
    }
    return out;
}

// The short name as set, not the display name that falls back to the name or
// the accession: empty when the display name is that fallback.
QString storedShortName(const Protein &p)
{
    // A scratch protein with the same name, accession and data source but no short name shows what
    // the fallback would be for p.
    Protein fallback;
    fallback.setName(p.getName());
    fallback.setAccNo(p.getAccNo());
    fallback.setDataSource(p.getDataSource());
    const QString shown = p.getShortName();
    // A short name that was set to the same text as the fallback is stored as empty too; the name
    // shown after loading is still the same.
    return shown == fallback.getShortName() ? QString() : shown;
}

void writeProtein(QXmlStreamWriter &w, const Protein &p)
{
    w.writeStartElement(QStringLiteral("protein"));
    w.writeAttribute(QStringLiteral("id"), QString::number(p.getID()));
    w.writeAttribute(QStringLiteral("acc-no"), p.getAccNo());
    w.writeAttribute(QStringLiteral("organism"), p.getOrganism());
    w.writeAttribute(QStringLiteral("data-source"), QString::number(p.getDataSource()));
    w.writeAttribute(QStringLiteral("name"), p.getName());
    w.writeAttribute(QStringLiteral("short-name"), storedShortName(p));
    w.writeAttribute(QStringLiteral("locus-tag"), p.getLocusTag());
    w.writeAttribute(QStringLiteral("iep"), numtext::floatToString(p.getIEP()));
    w.writeAttribute(QStringLiteral("mass"), numtext::floatToString(p.getMass()));
    w.writeAttribute(QStringLiteral("ciep"), numtext::floatToString(p.getCleavedIEP()));
    w.writeAttribute(QStringLiteral("cmass"), numtext::floatToString(p.getCleavedMW()));
    w.writeAttribute(QStringLiteral("cleavage-position"),
                     QString::number(p.getCleavagePosition()));
    w.writeAttribute(QStringLiteral("cleavage-probability"),
                     numtext::floatToString(p.getCleavageProbability()));
    w.writeAttribute(QStringLiteral("cleaved"), boolText(p.isCleaved()));
    w.writeAttribute(QStringLiteral("tm-helices"), QString::number(p.getTMhelices()));
    w.writeAttribute(QStringLiteral("start-cds"), QString::number(p.getStartCDS()));
    w.writeAttribute(QStringLiteral("stop-cds"), QString::number(p.getStopCDS()));
    w.writeAttribute(QStringLiteral("complement"), boolText(p.isComplement()));
    if (p.color.isValid())
        w.writeAttribute(QStringLiteral("color"),
                         QString::number(static_cast<std::int32_t>(p.color.rgba())));
    w.writeAttribute(QStringLiteral("marked"), boolText(p.isMarked));
    w.writeAttribute(QStringLiteral("paint-text"), boolText(p.isPaintText()));
    w.writeAttribute(QStringLiteral("visible"), boolText(p.isVisible()));
    w.writeTextElement(QStringLiteral("sequence"), p.getAAsequence());
    for (const QString &key : kSignalKeys) {
        const float v = p.getSignal(key);
        if (v == -1.0f)
            continue;
        w.writeStartElement(QStringLiteral("signal"));
        w.writeAttribute(QStringLiteral("key"), key);
        w.writeAttribute(QStringLiteral("value"), numtext::floatToString(v));
        w.writeEndElement();
    }
    w.writeEndElement();
}

// Expects the reader on the start tag of the protein and leaves it on the matching end tag, so
// that the loop in decode goes on with the next sibling. A missing or malformed attribute throws,
// and the half-filled record is dropped.
ProteinPtr readProtein(QXmlStreamReader &r)
{
    const Attributes a(r.attributes());
    auto p = std::make_shared<Protein>();
    p->setID(a.integer64("id"));
    p->setAccNo(a.text("acc-no"));
    p->setOrganism(a.text("organism"));
    p->setDataSource(static_cast<std::int16_t>(a.integer("data-source")));
    p->setName(a.text("name"));
    p->setShortName(a.text("short-name"));
    p->setLocusTag(a.text("locus-tag"));
    p->setIEP(a.real("iep"));
    p->setMass(a.real("mass"));
    p->setCleavedIEP(a.real("ciep"));
    p->setCleavedMW(a.real("cmass"));
    p->setCleavagePosition(a.integer("cleavage-position"), a.real("cleavage-probability"));
    p->setUseCleavedIEPWW(a.flag("cleaved"));
    p->setTMhelices(static_cast<std::int16_t>(a.integer("tm-helices")));
    p->setCDS(a.integer("start-cds"), a.integer("stop-cds"), a.flag("complement"));
    // The cast undoes the signed form of the writer: -65536 becomes 0xFFFF0000 again.
    if (a.has("color"))
        p->color = QColor::fromRgba(static_cast<QRgb>(a.integer("color")));
    p->isMarked = a.flag("marked");
    p->paintText(a.flag("paint-text"));
    p->setVisible(a.flag("visible"));
    // The loop ends at the protein's end tag or at a reader error. Each branch has to consume its
    // child up to the end tag, or the next call would descend into that child instead of moving to
    // its sibling.
    while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("sequence")) {
            p->setAAsequence(r.readElementText());
        } else if (r.name() == QLatin1String("signal")) {
            const Attributes s(r.attributes());
            const QString key = s.text("key");
            const float value = s.real("value");
            // "CAI" goes through the overload without a key; other keys are passed on by name.
            if (key == QLatin1String("CAI"))
                p->setSignal(value);
            else
                p->setSignal(key, value);
            // Even an element without content has an end tag for the reader, which still stands on
            // the start tag here.
            r.skipCurrentElement();
        } else {
            // Unknown children are skipped with their content, so a file with additional elements
            // still loads.
            r.skipCurrentElement();
        }
    }
    return p;
}

} // namespace

namespace xmlproject {

QByteArray encode(const PNRSave &save)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("pnr-save"));
    w.writeAttribute(QStringLiteral("all-proteins-visible"),
                     boolText(save.areAllProteinsVisible()));
    for (const auto &p : save.getAllProteins())
        writeProtein(w, *p);
    for (const IDList &g : save.getGroups()) {
        w.writeStartElement(QStringLiteral("group"));
        w.writeAttribute(QStringLiteral("name"), g.getGroupName());
        w.writeAttribute(QStringLiteral("color"), QString::number(g.getGroupColorRGB()));
        w.writeAttribute(QStringLiteral("transparency"),
                         numtext::floatToString(g.getGroupTransparency()));
        w.writeAttribute(QStringLiteral("visible"), boolText(g.isVisible()));
        w.writeCharacters(positionsText(g.getExpProteins()));
        w.writeEndElement();
    }
    w.writeTextElement(QStringLiteral("proteins-on-gel"),
                       positionsText(save.getProteinsOnGel().getExpProteins()));
    for (const IDSpot &s : save.getSpots()) {
        w.writeStartElement(QStringLiteral("spot"));
        w.writeAttribute(QStringLiteral("protein"), QString::number(s.getProteinID()));
        w.writeAttribute(QStringLiteral("x"), numtext::doubleToString(s.getX()));
        w.writeAttribute(QStringLiteral("y"), numtext::doubleToString(s.getY()));
        w.writeEndElement();
    }
    if (const auto &g = save.getGelSetting()) {
        DataWriter block;
        g->writeSettings(block);
        w.writeTextElement(QStringLiteral("gel-setting"),
                           QString::fromLatin1(block.data().toHex()));
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

PNRSave decode(const QByteArray &xml)
{
    QXmlStreamReader r(xml);
    // Empty input and text that is not XML fail here too, since no start element is found.
    if (!r.readNextStartElement() || r.name() != QLatin1String("pnr-save"))
        throw FormatError("not an XML project");
    PNRSave save;
    // Read before the loop, because the reader gives the attributes of the current element and the
    // loop moves on to the children.
    const bool allVisible = Attributes(r.attributes()).flag("all-proteins-visible");
    std::vector<ProteinPtr> proteins;
    std::vector<IDList> groups;
    IDList onGel;
    std::vector<IDSpot> spots;
    while (r.readNextStartElement()) {
        const auto name = r.name();
        if (name == QLatin1String("protein")) {
            proteins.push_back(readProtein(r));
        } else if (name == QLatin1String("group")) {
            const Attributes a(r.attributes());
            IDList g;
            g.setGroupName(a.text("name"));
            g.setGroupColorRGB(a.integer("color"));
            g.setGroupTransparency(a.real("transparency"));
            g.setVisible(a.flag("visible"));
            // The bound is the number of protein elements read up to this point, so a group placed
            // before its proteins is refused.
            g.setExpProteins(parsePositions(r.readElementText(), proteins.size()));
            groups.push_back(std::move(g));
        } else if (name == QLatin1String("proteins-on-gel")) {
            onGel.setExpProteins(parsePositions(r.readElementText(), proteins.size()));
        } else if (name == QLatin1String("spot")) {
            const Attributes a(r.attributes());
            const int id = a.integer("protein");
            if (id < 0 || static_cast<std::size_t>(id) >= proteins.size())
                throw UnknownIdError(id);
            spots.emplace_back(id, a.real64("x"), a.real64("y"));
            r.skipCurrentElement();
        } else if (name == QLatin1String("gel-setting")) {
            const QByteArray hex = r.readElementText().toLatin1();
            // fromHex skips characters that are not hex digits and accepts an odd number of
            // digits, so the result is converted back and compared. "abc" becomes the bytes 0A BC,
            // whose hex form "0abc" differs, and is refused. Upper-case digits are accepted.
            const QByteArray bytes = QByteArray::fromHex(hex);
            if (bytes.toHex() != hex.toLower())
                throw FormatError("malformed gel setting");
            DataReader in(bytes);
            GelSetting g;
            g.readSettings(in);
            save.setGelSetting(g);
        } else {
            r.skipCurrentElement();
        }
    }
    // readNextStartElement returns false at the end of the root as well as on an error, so the end
    // of the loop proves nothing by itself. A truncated file is caught here, before the snapshot
    // is filled with the lists.
    if (r.hasError())
        throw FormatError("malformed XML: " + r.errorString().toStdString());
    save.setAllProteins(std::move(proteins));
    save.setGroups(groups);
    save.setProteinsOnGel(std::move(onGel));
    save.setSpots(std::move(spots));
    save.setAllProteinsVisible(allVisible);
    return save;
}

} // namespace xmlproject

XMLSave::XMLSave(const ProteinGroup &group, const CombiList &allProteins,
                 const CombiList &proteinsOnGel, const std::vector<Spot> *spots,
                 const QImage &image, const GelSetting &setting)
    : save(PNRSave::snapshot(group, allProteins, proteinsOnGel, spots, image, setting))
{
    // Encoded here, on the GUI thread, so that the worker never reads records
    // that the GUI may change meanwhile. The XML project has no place for the
    // snapshot's amino-acid table.
    xml = xmlproject::encode(save);
}

// The wait belongs in this destructor: run() uses the members, and they are destroyed before the
// QThread base is.
XMLSave::~XMLSave()
{
    // The worker may be waiting for a step on the GUI thread: serve it.
    waitForThread(this);
}

// The members are set before start(), since run() reads them on the new thread. Call this when no
// export is running: start() does nothing on a running thread, but the target and monitor would
// already have changed.
void XMLSave::startExport(const QString &target, ProgressMonitor *m)
{
    file = target;
    monitor = m;
    start();
}

// Exceptions are caught here because one that leaves a thread's run() ends the program. Ask
// succeeded() after the thread has finished.
void XMLSave::run()
{
    ok = false;
    try {
        std::vector<std::pair<QString, QByteArray>> entries;
        // Without an image the entry is left out, which XMLLoad::run() reads as a project that has
        // none.
        if (!save.getImage().isNull()) {
            QByteArray png;
            QBuffer buf(&png);
            buf.open(QIODevice::WriteOnly);
            if (!save.getImage().save(&buf, "PNG"))
                throw ProjectFileError("cannot encode the image");
            entries.emplace_back(xmlproject::IMAGE_ENTRY, png);
        }
        entries.emplace_back(xmlproject::XML_ENTRY, xml);
        projectformat::writeArchive(file, entries);
        ok = true;
    } catch (const std::exception &e) {
        console::out(QStringLiteral("Error writing XML project: ") + QString::fromLocal8Bit(e.what()));
    }
    // Placed after the catch block so that the monitor is closed after a failure too.
    if (monitor)
        monitor->close();
}

XMLLoad::~XMLLoad()
{
    // The worker may be waiting for a step on the GUI thread: serve it.
    waitForThread(this);
}

void XMLLoad::startImport(const QString &f)
{
    file = f;
    start();
}

void XMLLoad::startImport(const QString &f, Saveable *s, GUIMaster *m)
{
    saveMaster = s;
    master = m;
    masterSteps = GuiTarget(m);
    startImport(f);
}

void XMLLoad::run()
{
    ok = false;
    save = PNRSave();
    try {
        QByteArray xml, png;
        bool haveXml = false;
        // Only the two entries of the layout are unpacked.
        for (auto &[name, data] : projectformat::readArchive(
                 file, {xmlproject::XML_ENTRY, xmlproject::IMAGE_ENTRY})) {
            if (name == xmlproject::XML_ENTRY) {
                xml = std::move(data);
                haveXml = true;
            } else if (name == xmlproject::IMAGE_ENTRY) {
                png = std::move(data);
            }
        }
        if (!haveXml)
            throw ProjectFileError("no entry \"xml-data\"");
        save = xmlproject::decode(xml);
        if (!png.isEmpty()) {
            QImage image;
            if (!image.loadFromData(png, "PNG"))
                throw ProjectFileError("unreadable image");
            save.setImage(image);
        }
        ok = true;
    } catch (const std::exception &e) {
        save = PNRSave();
        console::out(QStringLiteral("Error reading XML project: ") + QString::fromLocal8Bit(e.what()));
    }
    if (ok && saveMaster)
        masterSteps.run([this] { saveMaster->setSave(save); });
}

} // namespace pelnora
