#pragma once
// Builds one extProtein per CDS feature with a translation of an EMBL file,
// computes pI and MW and attaches the coding DNA.

#include "io/AbstractEmblParser.h"
#include "io/ProteinCollector.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <cstdint>
#include <vector>

namespace pelnora {

class EmblProteinParser : public AbstractEmblParser, public ProteinCollector {
  public:
    EmblProteinParser(const QString &text, ImportAcceptor *acceptor);
    EmblProteinParser(const QFileInfo &file, ImportAcceptor *acceptor);
    explicit EmblProteinParser(const QFileInfo &file);

    int getOrganismGroup() const { return type; }
    // The organism of the last parse (empty when none was found).
    const QString &getOrganism() const { return organism; }

    // Parses and attaches the DNA; errors are reported in a box (with an
    // acceptor) or on standard error, and the records read so far are kept.
    void start();
    // With off, the records get no DNA (for a caller that does not use it):
    // only an interval outside its sequence is still told, as with the DNA.
    void setKeepDNA(bool keep) { collectDNAPlacesOnly(!keep); }
    // With a log, every message of start() (lines and boxes) is kept there
    // in order instead of told (MessageLog::replay tells them).
    void setMessageLog(MessageLog *log)
    {
        messages = log;
        messageLog = log;
    }
    // start(), closes the monitor and hands a new list of the records to
    // the acceptor.
    void run();
    // Without DNA and without a progress monitor, start() reads a file of
    // at least two pieces of this many bytes in pieces on every core (each
    // starting at a feature key or after a line "//"), with the same
    // records and messages as one pass; 0 reads every file in one pass.
    void setPieceBytes(std::int64_t bytes) { pieceBytes = bytes; }
    // Whether the last start() read the file in pieces.
    bool readInPieces() const { return inPieces; }

  protected:
    void startCDSRNA(const QString &key, const std::vector<CodingArea> &areas) override;
    void setTaxonomy(const QString &) override {}
    void setOrganismGroup(int code) override
    {
        type = code;
        groupSeen = true;
    }
    void setOrganism(const QString &text) override
    {
        organism = text;
        organismTold = true;
    }
    void setEMBLAccession(const QString &) override {}
    void parsingStopped() override {}
    void endCDSRNA(const QString &key, const std::vector<CodingArea> &areas) override;
    void element(const QString &name, const QString &value) override;
    void EMBLFeature(const QString &, const QString &) override {}

  private:
    // Reads the file in pieces; false, with nothing changed, when it can
    // not be (too small, not read whole, a piece's read failed, or a piece
    // would read differently on its own): start() then reads it in one pass.
    // The checks of the records' intervals are kept in intervals, to be
    // told after the end warning.
    bool parseInPieces(MessageLog *intervals);

    int type = OTHER;
    bool parsingcds = false;
    std::int64_t pieceBytes = std::int64_t(256) << 10;
    bool inPieces = false;
    bool organismTold = false;
    bool groupSeen = false;
    bool begunGroupless = false; // the record being read
    // Records kept that were begun before the first organism group of the
    // parse.
    std::vector<extProtein *> groupless;
};

} // namespace pelnora
