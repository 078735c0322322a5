#pragma once
// The mapping between the web-service records and their XML documents, and
// the reader and writer that follow it. Client and server share this one
// mapping, so both sides always agree on the form.
//
// Rules of the mapping: text properties are child elements, numeric properties
// are attributes of their parent element, collections repeat their element
// once per item, and a property without a value (a null text) is left out.
// Numbers are written in their shortest decimal text ("-1.0"). Documents are
// UTF-8 with an XML declaration; the root element bears the record's name.
//
// The request document follows the same rule: its texts are child elements of
// "XMLRequest" and the job number is its attribute "job".

#include "base/Error.h"
#include "model/Protein.h"
#include "service/XMLRequest.h"
#include "service/XMLTransport.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>

namespace pelnora::talvenorxml
{

// A document that is not XML or does not fit the mapping.
class TransportError : public Error
{
  public:
    using Error::Error;
};

// A "signal" value read for a protein but not yet set: setting it changes the
// class-wide signal range of Protein, which only the GUI thread may do.
struct SignalValue {
    Protein *protein;
    float value;
};

struct ReadContext {
    // When set, signal values are collected here instead of being set.
    std::vector<SignalValue> *deferredSignals = nullptr;
    // Bounds of what an answer may hold; a negative bound is none. A reader
    // fails as soon as the answer goes beyond one.
    qsizetype maxProteins = -1;  // "Protein" elements
    qsizetype maxOrganisms = -1; // "OrganismEntry" elements
    qsizetype maxText = -1;      // characters of one element's text
    // Whether every protein of a protein list must carry a sequence (a list
    // entry without one is not a protein).
    bool listedProteinsNeedSequence = false;
};

enum class Node { Element, Attribute };

// One bound property of Protein.
struct ProteinBinding {
    const char *property; // the record's property, e.g. "ShortName"
    Node node;
    const char *name; // the XML node, e.g. "short-name"
    // The text to write; null leaves the property out.
    QString (*get)(const Protein &);
    // Sets the value read; false when the text does not fit the property's type.
    bool (*set)(Protein &, const QString &, const ReadContext &);
};

struct XMLMapping {
    std::vector<ProteinBinding> protein;
    QString proteinElement;  // "Protein"
    QString organismEntry;   // "OrganismEntry"
    QString organismKey;     // "Organism" (child element, the name)
    QString organismValue;   // "ProteinNumber" (attribute, the count)
    QString organismRoot;    // "XMLOrganismTransport"
    QString proteinListRoot; // "XMLProteinListTransport"
    QString proteinRoot;     // "XMLProteinTransport"
    QString experimentRoot;  // "XMLExperimentTransport"
    QString requestRoot;     // "XMLRequest"
};

// Writers; throw TransportError when the document cannot be written.
QByteArray toXML(const XMLRequest &request);
QByteArray toXML(const XMLOrganismTransport &answer);
QByteArray toXML(const XMLProteinListTransport &answer);
QByteArray toXML(const XMLProteinTransport &answer);
QByteArray toXML(const XMLExperimentTransport &answer);

// A protein list document written into a device protein by protein, so that
// the whole list is never held: the declaration and root element at once,
// add() for each protein, finish() for the end. Throws TransportError when
// the device fails.
class ProteinListStream
{
  public:
    explicit ProteinListStream(QIODevice *device);
    ~ProteinListStream();
    ProteinListStream(const ProteinListStream &) = delete;
    ProteinListStream &operator=(const ProteinListStream &) = delete;
    void add(const Protein &protein);
    void finish();

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The text as a document carries it: XML 1.0 cannot hold most control
// characters (U+0001-U+0008, U+000B, U+000C, U+000E-U+001F), U+FFFE, U+FFFF or
// a lone surrogate, so the writers put U+FFFD in their place. TAB, CR and LF
// travel unchanged (CR and TAB as character references).
QString xmlCarried(const QString &text);

// Readers; throw TransportError. A reader creates each protein with Protein()
// and sets only the properties the document holds.
XMLRequest requestFromXML(QByteArrayView xml);
std::unique_ptr<XMLTransport> answerFromXML(QByteArrayView xml, const ReadContext &context = {});
// The same from a device, read piece by piece as the document is read.
std::unique_ptr<XMLTransport> answerFromXML(QIODevice *device, const ReadContext &context = {});

// Sets collected signal values (GUI thread).
void applySignals(const std::vector<SignalValue> &values);

} // namespace pelnora::talvenorxml
