#include "io/GroupFile.h"

#include "base/AtomicFile.h"
#include "model/extProtein.h"
#include "predict/ObjectStream.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <map>
#include <string>

namespace pelnora {

using namespace objstream;

namespace {

constexpr const char *arrayListClass = "java.util.ArrayList";
constexpr const char *proteinClass = "pelnora.Protein";
constexpr const char *extProteinClass = "pelnora.extProtein";
constexpr const char *codingAreaClass = "pelnora.CodingArea";
constexpr const char *colorClass = "java.awt.Color";
constexpr const char *floatClass = "java.lang.Float";
constexpr const char *numberClass = "java.lang.Number";
constexpr const char *hashtableClass = "java.util.Hashtable";

// Serial version identifiers of the platform classes.
constexpr std::int64_t arrayListVersion = std::int64_t(0x7881D21D99C7619DULL);
constexpr std::int64_t colorVersion = 0x01A51783108F3375LL;
constexpr std::int64_t floatVersion = std::int64_t(0xDAEDC9A2DB3CF0ECULL);
constexpr std::int64_t floatArrayVersion = 0x0B9C818922E00C42LL; // "[F"

constexpr const char *stringType = "Ljava/lang/String;";

[[noreturn]] void bad(const std::string &why)
{
    throw GroupFileError(why);
}

FieldDesc prim(char type, const char *name)
{
    return FieldDesc{type, name, ""};
}
FieldDesc ref(const char *name, const char *signature)
{
    return FieldDesc{signature[0] == '[' ? '[' : 'L', name, signature};
}

// A class descriptor with its fields in stream order: primitives first, each
// group by name.
ClassDescPtr describe(const char *name, std::int64_t version, std::uint8_t flags,
                      std::vector<FieldDesc> fields, ClassDescPtr superClass = nullptr)
{
    std::stable_sort(fields.begin(), fields.end(), [](const FieldDesc &a, const FieldDesc &b) {
        const bool pa = a.type != 'L' && a.type != '[';
        const bool pb = b.type != 'L' && b.type != '[';
        if (pa != pb)
            return pa;
        return a.name < b.name;
    });
    auto d = std::make_shared<ClassDesc>();
    d->name = name;
    d->serialVersionUID = version;
    d->flags = flags;
    d->fields = std::move(fields);
    d->superClass = std::move(superClass);
    return d;
}

const ClassDescPtr &arrayListDesc()
{
    static const ClassDescPtr d = describe(arrayListClass, arrayListVersion,
                                           SC_SERIALIZABLE | SC_WRITE_METHOD, {prim('I', "size")});
    return d;
}

const ClassDescPtr &floatDesc()
{
    static const ClassDescPtr d =
        describe(floatClass, floatVersion, SC_SERIALIZABLE, {prim('F', "value")},
                 describe(numberClass, suid::number, SC_SERIALIZABLE, {}));
    return d;
}

const ClassDescPtr &colorDesc()
{
    static const ClassDescPtr d =
        describe(colorClass, colorVersion, SC_SERIALIZABLE,
                 {prim('I', "value"), ref("frgbvalue", "[F"), ref("fvalue", "[F"),
                  prim('F', "falpha"), ref("cs", "Ljava/awt/color/ColorSpace;")});
    return d;
}

const ClassDescPtr &codingAreaDesc()
{
    static const ClassDescPtr d =
        describe(codingAreaClass, groupfile::codingAreaVersion, SC_SERIALIZABLE,
                 {prim('I', "startpos"), prim('I', "stoppos"), prim('Z', "iscomplement")});
    return d;
}

const ClassDescPtr &proteinDesc()
{
    static const ClassDescPtr d = describe(proteinClass, groupfile::proteinVersion, SC_SERIALIZABLE,
                                           {ref("ASsequence", stringType),
                                            prim('J', "id"),
                                            prim('J', "stringpos"),
                                            ref("name", stringType),
                                            ref("shortname", stringType),
                                            ref("acc_no", stringType),
                                            ref("organism", stringType),
                                            prim('F', "iep"),
                                            prim('F', "mass"),
                                            prim('F', "cmass"),
                                            prim('F', "ciep"),
                                            prim('I', "cleavagepos"),
                                            prim('F', "cleavpp"),
                                            ref("color", "Ljava/awt/Color;"),
                                            prim('I', "startCDS"),
                                            prim('I', "stopCDS"),
                                            prim('Z', "iscomplement"),
                                            ref("locusTag", stringType),
                                            ref("signal", "Ljava/util/Hashtable;"),
                                            prim('S', "tmhelices"),
                                            prim('S', "dataSource"),
                                            prim('Z', "isMarked"),
                                            prim('Z', "paintText"),
                                            prim('Z', "visible"),
                                            prim('Z', "cdata")});
    return d;
}

const ClassDescPtr &extProteinDesc()
{
    static const ClassDescPtr d =
        describe(extProteinClass, groupfile::extProteinVersion, SC_SERIALIZABLE,
                 {ref("codingRegions", "Ljava/util/ArrayList;"), ref("dnaseq", stringType),
                  prim('I', "type")},
                 proteinDesc());
    return d;
}

ClassWhitelist groupClasses()
{
    return {{arrayListClass, arrayListVersion},
            {proteinClass, groupfile::proteinVersion},
            {extProteinClass, groupfile::extProteinVersion},
            {codingAreaClass, groupfile::codingAreaVersion},
            {colorClass, colorVersion},
            {"[F", floatArrayVersion},
            {hashtableClass, suid::hashtable},
            {floatClass, floatVersion},
            {numberClass, suid::number}};
}

// ---------------------------------------------------------------- writing

NodePtr makeArrayList(const std::vector<NodePtr> &items)
{
    NodePtr n = Node::makeObject(arrayListDesc());
    const auto size = std::int32_t(items.size());
    n->setField("size", Value::Int(size));
    // The platform's list writes its size once more as block data, then
    // the elements.
    DataWriter w;
    w.writeInt32(size);
    auto &ann = n->annotations(arrayListClass);
    ann.push_back(Annotation{true, w.data(), nullptr});
    for (const NodePtr &item : items)
        ann.push_back(Annotation{false, {}, item});
    return n;
}

NodePtr makeFloat(float v)
{
    NodePtr n = Node::makeObject(floatDesc());
    n->setField("value", Value::Float(v));
    return n;
}

NodePtr makeColor(const QColor &c)
{
    NodePtr n = Node::makeObject(colorDesc());
    n->setField("value", Value::Int(std::int32_t(c.rgba())));
    return n;
}

NodePtr text(const QString &s)
{
    return Node::makeString(s);
}

NodePtr makeSignals(const QHash<QString, float> &signal)
{
    if (signal.isEmpty())
        return nullptr;
    // In name order, so that the same record always gives the same bytes.
    QStringList keys = signal.keys();
    keys.sort();
    std::vector<std::pair<NodePtr, NodePtr>> entries;
    for (const QString &k : keys)
        entries.emplace_back(text(k), makeFloat(signal.value(k)));
    return makeHashtable(entries);
}

NodePtr makeProtein(const Protein &p)
{
    const auto *ext = dynamic_cast<const extProtein *>(&p);
    NodePtr n = Node::makeObject(ext ? extProteinDesc() : proteinDesc());
    n->setField("ASsequence", Value::Ref(text(p.getAAsequence())));
    n->setField("id", Value::Long(p.getID()));
    n->setField("stringpos", Value::Long(0));
    n->setField("name", Value::Ref(text(p.getName())));
    // The stored short name, not the display name that stands in for a missing one.
    n->setField("shortname", Value::Ref(text(p.getStoredShortName())));
    n->setField("acc_no", Value::Ref(text(p.getAccNo())));
    n->setField("organism", Value::Ref(text(p.getOrganism())));
    n->setField("iep", Value::Float(p.getIEP()));
    n->setField("mass", Value::Float(p.getMass()));
    n->setField("cmass", Value::Float(p.getCleavedMW()));
    n->setField("ciep", Value::Float(p.getCleavedIEP()));
    n->setField("cleavagepos", Value::Int(p.getCleavagePosition()));
    n->setField("cleavpp", Value::Float(p.getCleavageProbability()));
    if (p.color.isValid())
        n->setField("color", Value::Ref(makeColor(p.color)));
    n->setField("startCDS", Value::Int(p.getStartCDS()));
    n->setField("stopCDS", Value::Int(p.getStopCDS()));
    n->setField("iscomplement", Value::Bool(p.isComplement()));
    n->setField("locusTag", Value::Ref(text(p.getLocusTag())));
    n->setField("signal", Value::Ref(makeSignals(p.getSignalTable())));
    n->setField("tmhelices", Value::Short(p.getTMhelices()));
    n->setField("dataSource", Value::Short(p.getDataSource()));
    n->setField("isMarked", Value::Bool(p.isMarked));
    n->setField("paintText", Value::Bool(p.isPaintText()));
    n->setField("visible", Value::Bool(p.isVisible()));
    n->setField("cdata", Value::Bool(p.getUseCleavedIEPWW()));
    if (ext) {
        if (!ext->getCodingRegions().empty()) {
            std::vector<NodePtr> areas;
            for (const CodingArea &a : ext->getCodingRegions()) {
                NodePtr area = Node::makeObject(codingAreaDesc());
                area->setField("startpos", Value::Int(a.getStartPos()));
                area->setField("stoppos", Value::Int(a.getStopPos()));
                area->setField("iscomplement", Value::Bool(a.isComplement()));
                areas.push_back(area);
            }
            n->setField("codingRegions", Value::Ref(makeArrayList(areas)));
        }
        n->setField("dnaseq", Value::Ref(text(ext->getDNASequence())));
        n->setField("type", Value::Int(ext->getOrganismGroup()));
    }
    return n;
}

// ---------------------------------------------------------------- reading

// The elements of a list; none may be null.
std::vector<NodePtr> listItems(const NodePtr &n, const std::string &what)
{
    if (!n)
        bad(what + " is missing");
    const Node &list = n->expectObject(arrayListClass);
    const std::int32_t size = list.intField("size");
    const auto &ann = list.annotations(arrayListClass);
    if (size < 0 || ann.size() != std::size_t(size) + 1 || !ann[0].isBlock ||
        ann[0].block.size() != 4)
        bad(what + ": the list's size does not match its elements");
    std::vector<NodePtr> items;
    items.reserve(std::size_t(size));
    for (std::size_t i = 1; i < ann.size(); ++i) {
        if (ann[i].isBlock || !ann[i].object)
            bad(what + ": an element is missing");
        items.push_back(ann[i].object);
    }
    return items;
}

QString textField(const Node &n, const char *field)
{
    const NodePtr s = n.refField(field);
    if (!s)
        return QString();
    if (!s->isString())
        bad(std::string("field ") + field + " is not a text");
    return s->text;
}

QColor readColor(const NodePtr &n)
{
    if (!n)
        return QColor();
    const Node &c = n->expectObject(colorClass);
    // The colour space of a colour made in another space is a class of its
    // own, which the reader has already refused; the value holds the colour.
    return QColor::fromRgba(std::uint32_t(c.intField("value")));
}

void readSignals(const NodePtr &n, Protein &p)
{
    if (!n)
        return;
    for (const auto &[key, value] : hashtableEntries(n->expectObject(hashtableClass))) {
        if (!key->isString())
            bad("a signal name is not a text");
        const float v = value->expectObject(floatClass).floatField("value");
        if (key->text == QLatin1String("CAI"))
            p.setSignal(v);
        else
            p.setSignal(key->text, v);
    }
}

ProteinPtr readProtein(const Node &n)
{
    const bool isExt = n.className() == extProteinClass;
    if (!isExt && n.className() != proteinClass)
        bad("a list element is not a protein but " +
            (n.isString() ? std::string("a text") : n.className()));
    std::shared_ptr<extProtein> ext;
    ProteinPtr p;
    if (isExt) {
        ext = std::make_shared<extProtein>();
        p = ext;
    } else {
        p = std::make_shared<Protein>();
    }
    p->setID(n.longField("id"));
    p->setName(textField(n, "name"));
    p->setShortName(textField(n, "shortname"));
    p->setAccNo(textField(n, "acc_no"));
    p->setOrganism(textField(n, "organism"));
    p->setLocusTag(textField(n, "locusTag"));
    p->setAAsequence(textField(n, "ASsequence"));
    n.longField("stringpos"); // the sequence is always held as text
    p->setIEP(n.floatField("iep"));
    p->setMass(n.floatField("mass"));
    p->setCleavedIEP(n.floatField("ciep"));
    p->setCleavedMW(n.floatField("cmass"));
    p->setCleavagePosition(n.intField("cleavagepos"), n.floatField("cleavpp"));
    p->color = readColor(n.refField("color"));
    p->setCDS(n.intField("startCDS"), n.intField("stopCDS"), n.boolField("iscomplement"));
    readSignals(n.refField("signal"), *p);
    const Value &helices = n.field("tmhelices");
    const Value &source = n.field("dataSource");
    if (helices.type != 'S' || source.type != 'S')
        bad("the helix count or the data source is not a short integer");
    p->setTMhelices(std::int16_t(helices.i));
    p->setDataSource(std::int16_t(source.i));
    p->isMarked = n.boolField("isMarked");
    p->paintText(n.boolField("paintText"));
    p->setVisible(n.boolField("visible"));
    p->setUseCleavedIEPWW(n.boolField("cdata"));
    if (ext) {
        if (const NodePtr regions = n.refField("codingRegions")) {
            std::vector<CodingArea> areas;
            for (const NodePtr &a : listItems(regions, "the coding regions")) {
                const Node &area = a->expectObject(codingAreaClass);
                areas.emplace_back(area.intField("startpos"), area.intField("stoppos"),
                                   area.boolField("iscomplement"));
            }
            ext->addCodingRegions(areas);
        }
        ext->setDNASequence(textField(n, "dnaseq"));
        ext->setOrganismGroup(n.intField("type"));
    }
    return p;
}

} // namespace

QByteArray writeGroupStream(const QString &name, const std::vector<ProteinPtr> &proteins)
{
    try {
        // A protein that occurs twice is one node, written once and then referenced.
        std::map<const Protein *, NodePtr> nodes;
        std::vector<NodePtr> items;
        items.reserve(proteins.size());
        for (const ProteinPtr &p : proteins) {
            if (!p)
                bad("the group holds an empty entry");
            NodePtr &node = nodes[p.get()];
            if (!node)
                node = makeProtein(*p);
            items.push_back(node);
        }
        // Both objects are held until the stream is complete: the writer
        // knows the objects it has written by their address.
        const NodePtr nameNode = text(name);
        const NodePtr listNode = makeArrayList(items);
        ObjectWriter w;
        w.writeObject(nameNode);
        w.writeObject(listNode);
        return w.data();
    } catch (const GroupFileError &) {
        throw;
    } catch (const FormatError &e) {
        throw GroupFileError(std::string(e.what()));
    }
}

GroupFile readGroupStream(const QByteArray &data)
{
    try {
        Limits limits;
        limits.maxDepth = 8;
        limits.maxStringLength = std::int64_t(1) << 26;
        limits.maxHandles = std::int64_t(1) << 26;
        limits.maxTotalElements = std::int64_t(1) << 28;
        ObjectReader r(data, groupClasses(), limits);
        GroupFile out;
        const NodePtr name = r.readObject();
        if (!name || !name->isString())
            bad("the file does not start with a group name");
        out.name = name->text;
        std::map<const Node *, ProteinPtr> read;
        for (const NodePtr &item : listItems(r.readObject(), "the protein list")) {
            ProteinPtr &p = read[item.get()];
            if (!p)
                p = readProtein(*item);
            out.proteins.push_back(p);
        }
        if (!r.atEnd())
            bad("unexpected data after the protein list");
        return out;
    } catch (const GroupFileError &) {
        throw;
    } catch (const FormatError &e) {
        throw GroupFileError(std::string(e.what()));
    }
}

bool saveGroupFile(const QString &path, const QString &name,
                   const std::vector<ProteinPtr> &proteins, QString *error)
{
    QByteArray bytes;
    try {
        bytes = writeGroupStream(name, proteins);
    } catch (const GroupFileError &e) {
        if (error)
            *error = path + QStringLiteral(": ") + QString::fromUtf8(e.what());
        return false;
    }
    return writeFileAtomically(path, bytes, error);
}

std::optional<GroupFile> loadGroupFile(const QString &path, QString *error)
{
    auto fail = [&](const QString &why) -> std::optional<GroupFile> {
        if (error)
            *error = path + QStringLiteral(": ") + why;
        return std::nullopt;
    };
    const QFileInfo info(path);
    if (!info.exists())
        return fail(QStringLiteral("no such file"));
    if (info.isDir())
        return fail(QStringLiteral("a directory, not a group file"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot be read (") + f.errorString() + QLatin1Char(')'));
    const QByteArray data = f.read(groupfile::maxFileSize + 1);
    if (f.error() != QFileDevice::NoError)
        return fail(QStringLiteral("cannot be read (") + f.errorString() + QLatin1Char(')'));
    if (data.size() > groupfile::maxFileSize)
        return fail(QStringLiteral("too large for a group file"));
    try {
        return readGroupStream(data);
    } catch (const GroupFileError &e) {
        return fail(QStringLiteral("not a readable group file: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace pelnora
