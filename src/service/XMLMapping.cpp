#include "service/XMLMapping.h"

#include "base/NumberText.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>
#include <limits>

namespace pelnora::talvenorxml
{

namespace
{

// A text read from an element: present, so never null (an empty element
// gives the empty text, not "none").
QString present(QString s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

bool setShort(Protein &p, const QString &v, const ReadContext &)
{
    p.setShortName(v);
    return true;
}
bool setName(Protein &p, const QString &v, const ReadContext &)
{
    p.setName(v);
    return true;
}
bool setOrganism(Protein &p, const QString &v, const ReadContext &)
{
    p.setOrganism(v);
    return true;
}
bool setAcc(Protein &p, const QString &v, const ReadContext &)
{
    p.setAccNo(v);
    return true;
}
bool setSequence(Protein &p, const QString &v, const ReadContext &)
{
    p.setAAsequence(v);
    return true;
}
bool setSignal(Protein &p, const QString &v, const ReadContext &c)
{
    float f = 0.0f;
    // Only a finite value can enter the gel's signal range.
    if (!numtext::parseFloat(v, &f) || !std::isfinite(f))
        return false;
    if (c.deferredSignals)
        c.deferredSignals->push_back({&p, f});
    else
        p.setSignal(f);
    return true;
}
bool setDataSource(Protein &p, const QString &v, const ReadContext &)
{
    int n = 0;
    if (!numtext::parseInt(v, &n) || n < std::numeric_limits<std::int16_t>::min() ||
        n > std::numeric_limits<std::int16_t>::max())
        return false;
    p.setDataSource(static_cast<std::int16_t>(n));
    return true;
}

XMLMapping makeMapping()
{
    XMLMapping m;
    m.protein = {
        {"ShortName", Node::Element, "short-name",
         [](const Protein &p) { return p.getShortName(); }, setShort},
        {"Name", Node::Element, "name", [](const Protein &p) { return p.getName(); }, setName},
        {"Organism", Node::Element, "organism", [](const Protein &p) { return p.getOrganism(); },
         setOrganism},
        {"AccNo", Node::Element, "acc-no", [](const Protein &p) { return p.getAccNo(); }, setAcc},
        {"AAsequence", Node::Element, "AAsequence",
         [](const Protein &p) { return p.getAAsequence(); }, setSequence},
        {"Signal", Node::Attribute, "signal",
         [](const Protein &p) { return numtext::floatToString(p.getSignal()); }, setSignal},
        {"DataSource", Node::Attribute, "DataSource",
         [](const Protein &p) { return QString::number(p.getDataSource()); }, setDataSource},
    };
    m.proteinElement = QStringLiteral("Protein");
    m.organismEntry = QStringLiteral("OrganismEntry");
    m.organismKey = QStringLiteral("Organism");
    m.organismValue = QStringLiteral("ProteinNumber");
    m.organismRoot = QStringLiteral("XMLOrganismTransport");
    m.proteinListRoot = QStringLiteral("XMLProteinListTransport");
    m.proteinRoot = QStringLiteral("XMLProteinTransport");
    m.experimentRoot = QStringLiteral("XMLExperimentTransport");
    m.requestRoot = QStringLiteral("XMLRequest");
    return m;
}

// ---------------------------------------------------------------------------
// Writing

class Writer
{
  public:
    // Into a buffer of its own (finish() gives the document).
    Writer() : w(&bytes) { start(); }
    // Into a device, as the document is made.
    explicit Writer(QIODevice *device) : w(device) { start(); }

    QByteArray finish()
    {
        w.writeEndDocument();
        if (w.hasError())
            throw TransportError("the XML document could not be written");
        return bytes;
    }

    // A text element; a null text is left out.
    void text(const QString &element, const QString &value)
    {
        if (value.isNull())
            return;
        w.writeStartElement(element);
        characters(value);
        w.writeEndElement();
    }

    // Text content. CR and TAB travel as character references (a raw CR
    // would be read as a line feed); a character XML cannot carry becomes
    // U+FFFD, as xmlCarried() says.
    void characters(const QString &value)
    {
        const QString v = xmlCarried(value);
        qsizetype from = 0;
        // Always one call, so that an empty text gives <a></a>.
        for (qsizetype i = 0; i < v.size(); ++i) {
            const QChar c = v.at(i);
            if (c != QLatin1Char('\r') && c != QLatin1Char('\t'))
                continue;
            w.writeCharacters(v.mid(from, i - from));
            w.writeEntityReference(c == QLatin1Char('\r') ? QStringLiteral("#13")
                                                          : QStringLiteral("#9"));
            from = i + 1;
        }
        w.writeCharacters(v.mid(from));
    }

    void protein(const Protein &p)
    {
        const XMLMapping &m = XMLRequest::getMap();
        w.writeStartElement(m.proteinElement);
        // Two passes, because a stream writer accepts attributes only directly after the start
        // tag, and the table lists the elements first.
        for (const ProteinBinding &b : m.protein) {
            if (b.node != Node::Attribute)
                continue;
            const QString v = b.get(p);
            if (!v.isNull())
                w.writeAttribute(QLatin1String(b.name), v);
        }
        for (const ProteinBinding &b : m.protein)
            if (b.node == Node::Element)
                text(QLatin1String(b.name), b.get(p));
        w.writeEndElement();
    }

    // Null entries are skipped, so the document can hold fewer proteins than the list.
    void proteins(const QString &root, const std::vector<ProteinPtr> &list)
    {
        w.writeStartElement(root);
        for (const ProteinPtr &p : list)
            if (p)
                protein(*p);
        w.writeEndElement();
    }

    // For callers that write their own elements; each one they start must be ended before finish.
    QXmlStreamWriter &raw() { return w; }

  private:
    void start()
    {
        w.setAutoFormatting(false);
        w.writeStartDocument();
    }

    // Must stay before w: members are built in this order, and w is given its address to write
    // into.
    QByteArray bytes;
    QXmlStreamWriter w;
};

// ---------------------------------------------------------------------------
// Reading

class Reader
{
  public:
    Reader(QByteArrayView xml, const ReadContext &c) : r(xml.toByteArray()), context(c) {}
    Reader(QIODevice *device, const ReadContext &c) : r(device), context(c) {}

    [[noreturn]] void fail(const QString &what)
    {
        throw TransportError(
            QStringLiteral("%1 (line %2)").arg(what).arg(r.lineNumber()).toStdString());
    }

    // The root element's name.
    QString root()
    {
        // Stops on the root's start tag, so that its attributes can still be read and nextChild
        // begins with its first child. Comments and processing instructions before it are passed
        // over.
        while (!r.atEnd()) {
            switch (r.readNext()) {
            case QXmlStreamReader::StartElement:
                return r.name().toString();
            case QXmlStreamReader::DTD:
                fail(QStringLiteral("document type declarations are not accepted"));
            default:
                break;
            }
        }
        // Comes before the message below, so that a broken document is reported with the parser's
        // error and not as one without a root.
        check();
        fail(QStringLiteral("no root element"));
    }

    // The next child element of the current element; false at its end.
    bool nextChild()
    {
        while (!r.atEnd()) {
            switch (r.readNext()) {
            case QXmlStreamReader::StartElement:
                return true;
            case QXmlStreamReader::EndElement:
                return false;
            case QXmlStreamReader::Characters:
                if (!r.isWhitespace())
                    fail(QStringLiteral("unexpected text \"%1\"").arg(r.text().toString()));
                break;
            case QXmlStreamReader::DTD:
                fail(QStringLiteral("document type declarations are not accepted"));
            default:
                break;
            }
        }
        check();
        fail(QStringLiteral("unexpected end of document"));
    }

    // The text of the current element, which holds no elements.
    QString elementText()
    {
        QString t;
        for (;;) {
            switch (r.readNext()) {
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::EntityReference:
                if (context.maxText >= 0 && r.text().size() > context.maxText - t.size())
                    fail(QStringLiteral("a text of more than %1 characters").arg(context.maxText));
                t += r.text();
                break;
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                break;
            case QXmlStreamReader::EndElement:
                return present(std::move(t));
            case QXmlStreamReader::StartElement:
                fail(QStringLiteral("an element inside the text of \"%1\"")
                         .arg(r.name().toString()));
            default:
                check();
                fail(QStringLiteral("unexpected end of document"));
            }
        }
    }

    // The rest of the document after the root element: nothing but
    // comments, processing instructions and blanks.
    void end()
    {
        while (!r.atEnd()) {
            const auto t = r.readNext();
            if (t == QXmlStreamReader::StartElement)
                fail(QStringLiteral("a second root element"));
        }
        check();
    }

    // atEnd is also true once the parser has met an error, so a loop that ends normally proves
    // nothing until this has been called.
    void check()
    {
        if (r.hasError())
            fail(QStringLiteral("not well-formed XML: ") + r.errorString());
    }

    // Expects the reader on the protein's start tag and leaves it on the end tag. A missing
    // attribute keeps the value of a new Protein and an unknown one is ignored, but an unknown
    // element is an error. When an element is repeated, the last one counts.
    ProteinPtr protein()
    {
        const XMLMapping &m = XMLRequest::getMap();
        auto p = std::make_shared<Protein>();
        // Taken before nextChild moves on, because the reader offers the attributes only while it
        // stands on the start tag.
        const QXmlStreamAttributes attributes = r.attributes();
        for (const ProteinBinding &b : m.protein) {
            if (b.node != Node::Attribute || !attributes.hasAttribute(QLatin1String(b.name)))
                continue;
            const QString v = attributes.value(QLatin1String(b.name)).toString();
            if (!b.set(*p, v, context))
                fail(QStringLiteral("attribute %1=\"%2\" does not fit %3")
                         .arg(QLatin1String(b.name), v, QLatin1String(b.property)));
        }
        while (nextChild()) {
            const QString name = r.name().toString();
            const auto it = std::find_if(m.protein.begin(), m.protein.end(), [&](const auto &b) {
                return b.node == Node::Element && name == QLatin1String(b.name);
            });
            if (it == m.protein.end())
                fail(
                    QStringLiteral("unknown element \"%1\" in \"%2\"").arg(name, m.proteinElement));
            // The result is not looked at, because the setters of the element entries accept every
            // text; only attribute entries can refuse.
            it->set(*p, elementText(), context);
        }
        return p;
    }

    // The proteins of a list; with needSequence, each must carry a sequence.
    std::vector<ProteinPtr> proteins(bool needSequence = false)
    {
        const XMLMapping &m = XMLRequest::getMap();
        std::vector<ProteinPtr> list;
        while (nextChild()) {
            if (r.name() != m.proteinElement)
                fail(QStringLiteral("unknown element \"%1\"").arg(r.name().toString()));
            if (context.maxProteins >= 0 && qsizetype(list.size()) >= context.maxProteins)
                fail(QStringLiteral("more than %1 proteins").arg(context.maxProteins));
            ProteinPtr p = protein();
            if (needSequence && p->getAAsequence().isEmpty())
                fail(QStringLiteral("a protein without a sequence"));
            list.push_back(std::move(p));
        }
        return list;
    }

    QHash<QString, std::int32_t> organisms()
    {
        const XMLMapping &m = XMLRequest::getMap();
        QHash<QString, std::int32_t> table;
        qsizetype entries = 0;
        while (nextChild()) {
            if (r.name() != m.organismEntry)
                fail(QStringLiteral("unknown element \"%1\"").arg(r.name().toString()));
            if (context.maxOrganisms >= 0 && entries++ >= context.maxOrganisms)
                fail(QStringLiteral("more than %1 organisms").arg(context.maxOrganisms));
            const QXmlStreamAttributes attributes = r.attributes();
            int count = 0;
            if (!attributes.hasAttribute(m.organismValue) ||
                !numtext::parseInt(attributes.value(m.organismValue).toString(), &count))
                fail(QStringLiteral("\"%1\" without a number \"%2\"")
                         .arg(m.organismEntry, m.organismValue));
            QString name;
            while (nextChild()) {
                if (r.name() != m.organismKey)
                    fail(QStringLiteral("unknown element \"%1\"").arg(r.name().toString()));
                name = elementText();
            }
            if (name.isNull())
                fail(QStringLiteral("\"%1\" without \"%2\"").arg(m.organismEntry, m.organismKey));
            table.insert(name, count);
        }
        return table;
    }

    XMLRequest request()
    {
        XMLRequest q;
        const QXmlStreamAttributes attributes = r.attributes();
        if (attributes.hasAttribute(QLatin1String("job"))) {
            int job = 0;
            if (!numtext::parseInt(attributes.value(QLatin1String("job")).toString(), &job))
                fail(QStringLiteral("job is not a number"));
            q.setJob(job);
        }
        while (nextChild()) {
            const QString name = r.name().toString();
            if (name == QLatin1String("PNRVersion"))
                q.setPNRVersion(elementText());
            else if (name == QLatin1String("experiment_no"))
                q.setExperiment_no(elementText());
            else if (name == QLatin1String("genome_name"))
                q.setGenome_name(elementText());
            else if (name == QLatin1String("protein_acc"))
                q.setProtein_acc(elementText());
            else
                fail(QStringLiteral("unknown element \"%1\" in the request").arg(name));
        }
        return q;
    }

  private:
    QXmlStreamReader r;
    ReadContext context;
};

} // namespace

QString xmlCarried(const QString &text)
{
    QString out;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        bool carried = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                       (c >= 0xE000 && c <= 0xFFFD);
        bool pair = false;
        if (!carried && QChar::isHighSurrogate(c) && i + 1 < n &&
            QChar::isLowSurrogate(text.at(i + 1).unicode()))
            carried = pair = true;
        if (carried && out.isNull()) {
            i += pair ? 1 : 0;
            continue;
        }
        if (out.isNull())
            out = text.left(i);
        if (!carried)
            out += QChar(QChar::ReplacementCharacter);
        else if (pair)
            out += text.mid(i++, 2);
        else
            out += text.at(i);
    }
    return out.isNull() ? text : out;
}

struct ProteinListStream::Impl {
    explicit Impl(QIODevice *device) : w(device) {}
    Writer w;
};

ProteinListStream::ProteinListStream(QIODevice *device) : d(std::make_unique<Impl>(device))
{
    d->w.raw().writeStartElement(XMLRequest::getMap().proteinListRoot);
}

ProteinListStream::~ProteinListStream() = default;

void ProteinListStream::add(const Protein &p)
{
    d->w.protein(p);
    if (d->w.raw().hasError())
        throw TransportError("the XML document could not be written");
}

void ProteinListStream::finish()
{
    d->w.raw().writeEndElement();
    d->w.finish();
}

const XMLMapping &XMLRequest::getMap()
{
    // Built at the first call and constant afterwards. C++ makes this initialisation thread-safe,
    // which matters because the GUI thread writes requests with it while a worker reads answers.
    static const XMLMapping m = makeMapping();
    return m;
}

QByteArray toXML(const XMLRequest &q)
{
    Writer w;
    QXmlStreamWriter &x = w.raw();
    x.writeStartElement(XMLRequest::getMap().requestRoot);
    // Written before the texts, since an attribute can no longer be added once a child element has
    // begun.
    x.writeAttribute(QStringLiteral("job"), QString::number(q.getJob()));
    w.text(QStringLiteral("PNRVersion"), q.getPNRVersion());
    w.text(QStringLiteral("experiment_no"), q.getExperiment_no());
    w.text(QStringLiteral("genome_name"), q.getGenome_name());
    w.text(QStringLiteral("protein_acc"), q.getProtein_acc());
    x.writeEndElement();
    return w.finish();
}

QByteArray toXML(const XMLOrganismTransport &answer)
{
    const XMLMapping &m = XMLRequest::getMap();
    Writer w;
    QXmlStreamWriter &x = w.raw();
    x.writeStartElement(m.organismRoot);
    // Sorted by name, so that the same table always gives the same document.
    QStringList names = answer.getOrganismList().keys();
    std::sort(names.begin(), names.end());
    for (const QString &name : names) {
        x.writeStartElement(m.organismEntry);
        x.writeAttribute(m.organismValue, QString::number(answer.getOrganismList().value(name)));
        w.text(m.organismKey, name);
        x.writeEndElement();
    }
    x.writeEndElement();
    return w.finish();
}

QByteArray toXML(const XMLProteinListTransport &answer)
{
    Writer w;
    w.proteins(XMLRequest::getMap().proteinListRoot, answer.getProteinList());
    return w.finish();
}

QByteArray toXML(const XMLExperimentTransport &answer)
{
    Writer w;
    w.proteins(XMLRequest::getMap().experimentRoot, answer.getExperimentList());
    return w.finish();
}

QByteArray toXML(const XMLProteinTransport &answer)
{
    Writer w;
    QXmlStreamWriter &x = w.raw();
    x.writeStartElement(XMLRequest::getMap().proteinRoot);
    // Without a protein the root stays empty. answerFromXML refuses such a document, as it asks
    // for exactly one protein.
    if (answer.getProtein())
        w.protein(*answer.getProtein());
    x.writeEndElement();
    return w.finish();
}

// Throws TransportError for a wrong root, an unknown element or broken XML. end has to follow the
// content, or an error after the root would go unnoticed.
XMLRequest requestFromXML(QByteArrayView xml)
{
    Reader r(xml, {});
    const QString root = r.root();
    if (root != XMLRequest::getMap().requestRoot)
        r.fail(QStringLiteral("not a request: \"%1\"").arg(root));
    XMLRequest q = r.request();
    r.end();
    return q;
}

namespace
{

std::unique_ptr<XMLTransport> readAnswer(Reader &r, const ReadContext &context)
{
    const XMLMapping &m = XMLRequest::getMap();
    const QString root = r.root();
    std::unique_ptr<XMLTransport> answer;
    if (root == m.organismRoot) {
        auto a = std::make_unique<XMLOrganismTransport>();
        a->setOrganismList(r.organisms());
        answer = std::move(a);
    } else if (root == m.proteinListRoot) {
        auto a = std::make_unique<XMLProteinListTransport>();
        a->setProteinList(r.proteins(context.listedProteinsNeedSequence));
        answer = std::move(a);
    } else if (root == m.experimentRoot) {
        auto a = std::make_unique<XMLExperimentTransport>();
        a->setExperimentList(r.proteins());
        answer = std::move(a);
    } else if (root == m.proteinRoot) {
        std::vector<ProteinPtr> list = r.proteins();
        if (list.size() != 1)
            r.fail(QStringLiteral("\"%1\" holds %2 proteins instead of one")
                       .arg(root)
                       .arg(list.size()));
        auto a = std::make_unique<XMLProteinTransport>();
        a->setProtein(list.front());
        answer = std::move(a);
    } else {
        r.fail(QStringLiteral("not an answer record: \"%1\"").arg(root));
    }
    r.end();
    return answer;
}

} // namespace

std::unique_ptr<XMLTransport> answerFromXML(QByteArrayView xml, const ReadContext &context)
{
    Reader r(xml, context);
    return readAnswer(r, context);
}

std::unique_ptr<XMLTransport> answerFromXML(QIODevice *device, const ReadContext &context)
{
    Reader r(device, context);
    return readAnswer(r, context);
}

// Second half of a read with deferredSignals, run on the thread that may change the proteins.
// Whoever keeps the values must keep the proteins as well, as Decoded does for a protein list.
void applySignals(const std::vector<SignalValue> &values)
{
    for (const SignalValue &v : values)
        v.protein->setSignal(v.value);
}

} // namespace pelnora::talvenorxml
