#include "io/EmblParser_old.h"

#include "base/AtomicFile.h"
#include "base/Console.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

namespace pelnora {

namespace {

// The value of a qualifier text such as /gene="dnaA" without its quotes;
// *closed tells whether the closing quote was on this line.
QString qualifierValue(const QString &text, bool *closed)
{
    // A qualifier without an equals sign, such as /pseudo, gives a null string and counts as
    // closed.
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    QString v = eq < 0 ? QString() : text.mid(eq + 1);
    *closed = true;
    if (v.startsWith(QLatin1Char('"'))) {
        // The opening quote goes first, so that a line ending in =" is not taken as closed by that
        // same quote.
        v.remove(0, 1);
        *closed = v.endsWith(QLatin1Char('"'));
        if (*closed)
            v.chop(1);
    }
    return v;
}

} // namespace

EmblParser_old::EmblParser_old(const QString &file, GUIMaster *master)
    : master(master), file(file)
{
}

EmblParser_old::~EmblParser_old()
{
    // run() works on this object's members, so they must outlive the thread; a QThread must not be
    // destroyed while it runs either.
    if (isRunning())
        wait();
}

void EmblParser_old::run()
{
    // A second run starts with an empty list, but the organism stays until an OS line replaces it.
    Proteins.clear();
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        console::out(QStringLiteral("IOException: ") + in.errorString());
        return;
    }
    static const QRegularExpression blanks(QStringLiteral("\\s+"));

    ProteinPtr current;
    QString cdsLine;
    bool hasGene = false, swissProt = false, trembl = false;
    enum class Open { None, Product, Translation, Other } open = Open::None;
    QString openValue;

    // Stores the collected text according to the kind of value that is open. Text of kind Other
    // matches neither branch and is dropped.
    auto closeValue = [&] {
        if (!current) {
            open = Open::None;
            return;
        }
        if (open == Open::Product)
            current->setName(openValue.simplified());
        else if (open == Open::Translation)
            current->setAAsequence(openValue);
        open = Open::None;
        openValue.clear();
    };
    // Closing comes first, so a value whose end quote never came is still stored with the text
    // read so far. The reset leaves the record alive in Proteins and makes qualifiers up to the
    // next CDS go unused.
    auto finishRecord = [&] {
        closeValue();
        if (current && !hasGene)
            console::out(QStringLiteral("No gene:") + cdsLine);
        current.reset();
    };

    QTextStream text(&in);
    QString line;
    while (text.readLineInto(&line)) {
        const QStringList words = line.split(blanks, Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        const QString &key = words.first();
        if (key == QLatin1String("OS")) {
            organism = words.mid(1).join(QLatin1Char(' '));
            continue;
        }
        if (key != QLatin1String("FT")) {
            if (key == QLatin1String("SQ") || key == QLatin1String("//"))
                finishRecord();
            continue;
        }
        if (words.size() < 2)
            continue;
        // Taken from the raw line, because words has lost the spacing inside values. The first
        // word is FT here, so the first match is the line code itself.
        const QString rest = line.mid(line.indexOf(QLatin1String("FT")) + 2).trimmed();
        // A feature key starts in the sixth column; qualifiers and their
        // continuation lines are indented further.
        const bool featureKey = line.size() > 5 && line.at(5) != QLatin1Char(' ');
        // Continuation of a quoted value that spans lines.
        if (open != Open::None && !featureKey) {
            QString piece = rest;
            const bool closed = piece.endsWith(QLatin1Char('"'));
            if (closed)
                piece.chop(1);
            // Sequence pieces join without a gap, so MKT and LLA become MKTLLA, while product text
            // needs a blank between the last word of one line and the first of the next.
            if (open == Open::Translation)
                openValue += piece.remove(blanks);
            else
                openValue += QLatin1Char(' ') + piece;
            if (closed)
                closeValue();
            continue;
        }
        if (featureKey) {
            // A new feature; only CDS features make records.
            finishRecord();
            if (words[1] == QLatin1String("CDS")) {
                current = std::make_shared<Protein>();
                // Copied now, so an OS line further down does not reach records already begun.
                current->setOrganism(organism);
                Proteins.push_back(current);
                cdsLine = line;
                hasGene = swissProt = trembl = false;
            }
            continue;
        }
        if (!current || !words[1].startsWith(QLatin1Char('/')))
            continue;
        bool closed = true;
        const QString value = qualifierValue(rest, &closed);
        if (!closed)
            open = Open::Other; // skip the continuation lines of other qualifiers
        if (rest.startsWith(QLatin1String("/db_xref="))) {
            const bool sp = value.startsWith(QLatin1String("SWISS-PROT:"));
            const bool tr = value.startsWith(QLatin1String("SPTREMBL:"));
            if (sp || tr) {
                swissProt = swissProt || sp;
                trembl = trembl || tr;
                // The text after the first colon: SWISS-PROT:P12345 gives P12345. A later matching
                // reference replaces it.
                current->setAccNo(value.mid(value.indexOf(QLatin1Char(':')) + 1));
                if (swissProt && trembl)
                    console::out(QStringLiteral("sp & trembl accession present !"));
            }
        } else if (rest.startsWith(QLatin1String("/gene="))) {
            open = Open::None;
            current->setShortName(value);
            hasGene = true;
        } else if (rest.startsWith(QLatin1String("/product="))) {
            open = Open::Product;
            openValue = value;
            if (closed)
                closeValue();
        } else if (rest.startsWith(QLatin1String("/translation="))) {
            open = Open::Translation;
            openValue = QString(value).remove(blanks);
            if (closed)
                closeValue();
        }
    }
    // Input that ends without a closing // line still gets its last value stored and its gene
    // check.
    finishRecord();

    for (const auto &p : Proteins) {
        console::out(QStringLiteral("ID: ") + p->getAccNo());
        console::out(QStringLiteral("Name: ") + p->getName());
        console::out(QStringLiteral("Short-name: ") + p->getShortName());
        console::out(QStringLiteral("Sequence ") + p->getAAsequence());
    }
}

bool EmblParser_old::writeFasta(const QString &target) const
{
    QByteArray out;
    for (const auto &p : Proteins) {
        out += '>' + p->getShortName().toLocal8Bit() + '\n';
        out += p->getAAsequence().toLocal8Bit() + '\n';
    }
    return writeFileAtomically(target, out);
}

} // namespace pelnora
