#pragma once
// Line-oriented, callback-driven reader of the EMBL flat-file layout. Every
// line is classified (organism, feature, qualifier, continuation, taxonomy,
// accession, other line codes); multi-line locations and qualifier values are
// assembled and reported through the callbacks. The DNA of coding regions is
// cut from the record's sequence section, which is written once to a private
// scratch file and read back by seeking.

#include "io/FlatFileParser.h"
#include "model/CodingArea.h"

#include <QFileInfo>
#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace pelnora {

class extProtein;

class AbstractEmblParser : public FlatFileParser {
  public:
    // Organism-group codes (the same values as in extProtein).
    static constexpr int GRAMP = 0;
    static constexpr int GRAMN = 1;
    static constexpr int EUKARYA = 2;
    static constexpr int ARCHAEA = 3;
    static constexpr int VIRUSES = 4;
    static constexpr int OTHER = 5;

    explicit AbstractEmblParser(const QFileInfo &file);
    explicit AbstractEmblParser(const QString &text);
    ~AbstractEmblParser() override;

    // Reads the whole source once and reports through the callbacks. Throws
    // SourceReadError on input/output errors.
    void startParsing() override;
    // After startParsing: when the file ended inside an entry (no "//"
    // after it), what to tell about it, naming the file and the entry; the
    // entry was read as far as it goes. Empty otherwise.
    const QString &getEndWarning() const { return endWarning; }
    // Where the line messages of the parse go ("Error in EMBL-file ! Line:
    // <n>" for a qualifier without a value): standard output unless set.
    void setLineMessages(std::function<void(const QString &)> sink) { lineMessages = std::move(sink); }

    // The DNA of the record's coding regions, concatenated in list order,
    // cut from the sequence section of the entry the record was read from;
    // empty when a region names another entry or there is no DNA (a text
    // source has none).
    virtual QString getDNASequence(const extProtein &protein);
    // The DNA of one interval (1-based, inclusive) of the first entry, upper
    // case, reverse-complemented when complement is set.
    virtual QString getDNASequence(std::int64_t start, std::int64_t stop, bool complement);

  protected:
    // The callbacks; areas are the intervals of the feature's location.
    virtual void startCDSRNA(const QString &key, const std::vector<CodingArea> &areas) = 0;
    virtual void setTaxonomy(const QString &text) = 0;
    virtual void setOrganismGroup(int code) = 0;
    virtual void setOrganism(const QString &text) = 0;
    virtual void setEMBLAccession(const QString &text) = 0;
    virtual void parsingStopped() = 0;
    virtual void endCDSRNA(const QString &key, const std::vector<CodingArea> &areas) = 0;
    virtual void element(const QString &name, const QString &value) = 0;
    virtual void EMBLFeature(const QString &code, const QString &content) = 0;

    // The bases of every sequence section ("SQ" up to "//"), entry by entry.
    void extractDNAInto(QIODevice &out) override;

    // Called from startCDSRNA: remembers which entry the record belongs to
    // and whether its location names another entry, for getDNASequence.
    void noteDNAOrigin(const extProtein *protein);
    // With on, startParsing writes the scratch file in the same pass over
    // the source, for a parser that will ask for the DNA of its records.
    void collectDNAWhileParsing(bool on) { collectDNA_ = on; }
    // With on, that pass keeps only where each sequence section lies, not
    // its bases: getDNASequence then tells an interval outside its section
    // as with the bases, and gives no DNA.
    void collectDNAPlacesOnly(bool on) { dnaPlacesOnly_ = on; }
    bool collectsDNAPlacesOnly() const { return dnaPlacesOnly_; }
    // With off, a qualifier without a value is not told on standard output
    // (for a pre-scan of a file that is parsed again).
    void reportEmptyValues(bool on) { reportEmptyValues_ = on; }
    // With on, the organism counts as told already: "OS" lines are not
    // gathered (for a part of a file after the part that tells it).
    void organismToldBefore(bool on) { organismToldBefore_ = on; }
    // After startParsing: whether a qualifier or continuation line came
    // before the first feature key (it would belong to a feature before
    // the source's first line).
    bool featureLinesBeforeFirstKey() const { return featureLinesBeforeKey_; }
    // What getEndWarning gives.
    void setEndWarning(const QString &warning) { endWarning = warning; }
    // What getEndWarning tells of a file that ends inside the entry.
    static QString endWarningText(const QString &source, const QString &entry);

    // Where the last startParsing left off, for a part of a file read on
    // its own: the entries it ended ("//" lines) as the records and as the
    // sequence sections count them, whether it ended inside a sequence
    // section, and the entry it was in ("ID" up to "//"), when it had such
    // lines.
    struct PartEnd {
        int entries = 0;
        int sectionEntries = 0;
        bool inSequence = false;
        bool sawMarker = false; // an "ID" or "//" line
        bool inEntry = false;
        bool sawId = false;
        QString entryName;
    };
    const PartEnd &partEnd() const { return partEnd_; }
    // The sequence sections of the whole file, by entry, for records read
    // from a part of it whose first entry has the number entryBase:
    // getDNASequence then takes them.
    const std::vector<DnaSection> &dnaSections() const { return sections; }
    void useDnaSections(std::vector<DnaSection> all, int entryBase)
    {
        sections = std::move(all);
        entryBase_ = entryBase;
    }
    bool hasLineMessages() const { return bool(lineMessages); }

    // The source: the file, or the text parsed instead.
    const QFileInfo &embl;
    const QString &embldata;

  private:
    struct Origin {
        int entry = 0;
        bool foreign = false;
    };

    class DnaCollector;
    class ParseState;

    QString intervalDNA(int entry, std::int64_t start, std::int64_t stop, bool complement,
                        bool *ok);

    bool collectDNA_ = false;
    bool dnaPlacesOnly_ = false;
    bool reportEmptyValues_ = true;
    bool organismToldBefore_ = false;
    bool featureLinesBeforeKey_ = false;
    PartEnd partEnd_;
    int entryBase_ = 0;
    std::vector<DnaSection> sections; // by entry
    QHash<const extProtein *, Origin> origins;
    int currentEntry = 0;
    bool currentForeign = false;
    QString endWarning;
    std::function<void(const QString &)> lineMessages;
};

} // namespace pelnora
