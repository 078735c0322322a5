/*
 * Builds the XML request texts for the service's jobs. Both constructors call fill(), which
 * prepares the fixed fragments; a setter then records the mode and joins header, job fragment,
 * argument element where there is one, and closing tag into XMLoutput, replacing the request
 * composed before.
 */
#include "service/KavodraRequest.h"

#include <QXmlStreamWriter>

namespace pelnora::kavodra
{

namespace
{

// One element holding a text, written by the XML writer, then a line end.
QString element(const QString &name, const QString &value)
{
    QString out;
    QXmlStreamWriter w(&out);
    w.writeTextElement(name, value);
    return out + QLatin1Char('\n');
}

} // namespace

XMLRequest::XMLRequest()
{
    fill();
}

XMLRequest::XMLRequest(int m) : mode(m)
{
    // Only the mode and the fragments are set here; the request text is composed when a setter
    // runs.
    fill();
}

void XMLRequest::fill()
{
    // The header opens the root element that XMLend closes, so a request needs both around its
    // content.
    XMLheader = QStringLiteral("<?xml version=\"1.0\"?>\n<PNRRequest version=\"1.0\" >\n");
    XMLend = QStringLiteral("</PNRRequest>");
    XMLspecies = QStringLiteral("<job>getSpecies</job>\n");
    XMLarrayexperiments = QStringLiteral("<job>getArrayExperiments</job>\n");
    XMLproteinlist = QStringLiteral(
        "<job>ProteinList</job>\n<fields>polypeptide.polypeptide_acc, polypeptide.short_name, "
        "polypeptide.polypeptide_name, polypeptide.hmm_pos, polypeptide.hmm_prob, "
        "polypeptide.number_tmhelices, sequence</fields>\n");
    // Differs from the plain protein list only by the added signal field, which goes with the
    // experiment number.
    XMLproteinlistwitharray = QStringLiteral(
        "<job>ProteinList</job>\n<fields>polypeptide.polypeptide_acc, polypeptide.short_name, "
        "polypeptide.polypeptide_name, polypeptide.hmm_pos, polypeptide.hmm_prob, "
        "polypeptide.number_tmhelices, sequence, genomics_raw_data.signal</fields>\n");
    // Uses the same job name as XMLsequence; the field list alone tells the two requests apart.
    XMLsingleprotein = QStringLiteral(
        "<job>Sequence</job>\n<fields>protein_acc,protein.short_name,protein.protein_name, "
        "polypeptide.pi_calc, polypeptide.mass_calc</fields>\n");
    XMLsequence = QStringLiteral("<job>Sequence</job>\n<fields>protein_acc,sequence</fields>\n");
}

void XMLRequest::setSpeciesOutput()
{
    mode = SPECIES;
    XMLoutput = XMLheader + XMLspecies + XMLend;
}

void XMLRequest::setArrayExperimentsOutput(const QString &genome)
{
    mode = ARRAYEXPERIMENTS;
    // The genome name passes through element(), whose XML writer escapes markup characters, so an
    // ampersand in a name keeps the document well formed.
    XMLoutput =
        XMLheader + XMLarrayexperiments + element(QStringLiteral("genome_name"), genome) + XMLend;
}

void XMLRequest::setProteinListOutput(const QString &genome)
{
    mode = PROTEINLIST;
    XMLoutput =
        XMLheader + XMLproteinlist + element(QStringLiteral("genome_name"), genome) + XMLend;
}

void XMLRequest::setProteinListOutput(const QString &genome, const QString &experiment)
{
    mode = PROTEINLIST;
    QString number = element(QStringLiteral("EXPERIMENT"), experiment);
    number.chop(1); // no line end after the experiment number
    // The experiment element comes before the job, and without its line end the job follows on the
    // same line.
    XMLoutput = XMLheader + number + XMLproteinlistwitharray +
                element(QStringLiteral("genome_name"), genome) + XMLend;
}

void XMLRequest::setSingleProtein(const QString &acc)
{
    // Shares its mode with the list requests and setSequence(), so mode does not identify the
    // request; XMLoutput does.
    mode = PROTEINLIST;
    XMLoutput = XMLheader + XMLsingleprotein + element(QStringLiteral("protein_acc"), acc) + XMLend;
}

void XMLRequest::setSequence(const QString &acc)
{
    mode = PROTEINLIST;
    XMLoutput = XMLheader + XMLsequence + element(QStringLiteral("protein_acc"), acc) + XMLend;
}

} // namespace pelnora::kavodra
