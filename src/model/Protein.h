#pragma once
// The protein record shared by every list, group, window and file of the
// program. Records are never copied between lists: all holders share one
// object through ProteinPtr, and identity is pointer identity.

#include <QColor>
#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace pelnora {

class DiskCache;

class Protein {
  public:
    static constexpr std::int16_t DATABASE_TALVENOR = 1;
    static constexpr std::int16_t DATABASE_SWISSPROT = 2;
    static constexpr std::int16_t DATABASE_TREMBL = 3;
    static constexpr std::int16_t DATABASE_GENBANK = 4;

    // Id 0, nothing computed.
    Protein();
    // Takes the next id; stores name and sequence, then recalculate().
    Protein(const QString &name, const QString &sequence);
    // A record with an id from takeIds and a name, without a sequence: for a
    // parser that makes many records at once (on every core) and sets their
    // sequences and values afterwards.
    struct Uncomputed {};
    Protein(std::int64_t id, const QString &name, Uncomputed);
    // As Protein(name, sequence), then sets the short name.
    Protein(const QString &name, const QString &shortName, const QString &sequence);
    // Takes the next id; keeps the given pI and MW (nothing recalculated).
    Protein(const QString &name, const QString &shortName, const QString &organism,
            const QString &sequence, float pI, float MW, std::int16_t helices,
            const QString &accession);
    // The eight-argument form with empty short name, organism, accession and 0 helices.
    Protein(const QString &name, const QString &sequence, float pI, float MW);
    // A record without sequence.
    Protein(const QString &name, float pI, float MW);
    virtual ~Protein();

    Protein(const Protein &) = delete;
    Protein &operator=(const Protein &) = delete;

    virtual QString toString() const { return getShortName(); }

    virtual void setVisible(bool v) { visible = v; }
    virtual void setUseCleavedIEPWW(bool v) { cdata = v; }
    virtual void setTMhelices(std::int16_t n) { tmhelices = n; }
    virtual void setSignal(const QString &key, float value);
    virtual void setSignal(float value); // the "CAI" signal
    virtual void setShortName(const QString &s);
    virtual void setOrganism(const QString &s) { organism = s; }
    virtual void setName(const QString &s);
    virtual void setMass(float v)
    {
        mass = v;
        valuesTable = 0;
    }
    virtual void setLocusTag(const QString &s) { locusTag = s; }
    virtual void setIEP(float v)
    {
        iep = v;
        valuesTable = 0;
    }
    virtual void setID(std::int64_t v) { id = v; }
    virtual void setID(std::int32_t v) { id = v; }
    virtual void setDataSource(std::int16_t v) { dataSource = v; }
    virtual void setCleavedMW(float v)
    {
        cmass = v;
        matureTable = 0;
    }
    virtual void setCleavedIEP(float v)
    {
        ciep = v;
        matureTable = 0;
    }
    virtual void setCleavagePosition(int position, float probability);
    virtual void setCDS(int start, int stop, bool complement);
    virtual void setAccNo(const QString &s) { acc_no = s; }
    // Lower-cases A-Z and keeps only the letters a-z.
    virtual void setAAsequence(const QString &s);
    // The same from UTF-8 text, without decoding it first: the letters of a
    // UTF-8 text are single bytes, and no other character has a letter byte.
    void setAAsequenceFromUtf8(std::string_view text);
    // pI and MW computed elsewhere from this record's letters under the
    // amino-acid table of that version (IEPMWCalculator::calcPiMass over
    // many texts): recalculate() keeps them while the table stays.
    void setComputedValues(float pI, float MW, std::uint64_t table);
    // pI, MW and the mature values from the current sequence. Each is computed
    // once per sequence (and cleavage position) and amino-acid table; values
    // set from outside are always replaced.
    virtual void recalculate();
    // recalculate() of every protein (null entries skipped), many at a time
    // so that their pI values are bisected side by side, with the values
    // recalculate() gives one by one: on this thread, or spread over every
    // core.
    static void recalculate(std::span<const std::shared_ptr<Protein>> proteins);
    static void recalculateOnAllCores(std::span<const std::shared_ptr<Protein>> proteins);
    virtual void paintText(bool v) { paintText_ = v; }
    virtual bool isVisible() const { return visible; }
    virtual bool isPaintText() const { return paintText_; }
    virtual bool isComplement() const { return iscomplement; }
    virtual bool isCleaved() const;
    virtual std::int16_t getTMhelices() const { return tmhelices; }
    virtual int getStopCDS() const { return stopCDS; }
    virtual int getStartCDS() const { return startCDS; }
    virtual float getSignal(const QString &key) const;
    virtual float getSignal() const;
    // Every named signal of this record ("CAI" included when it has one).
    QHash<QString, float> getSignalTable() const;
    // The short name as stored (getShortName stands in for a missing one).
    const QString &getStoredShortName() const { return shortname; }
    // Whether the mature values are to be used when they exist.
    bool getUseCleavedIEPWW() const { return cdata; }
    // Short name, else name, else data-source prefix + accession.
    virtual QString getShortName() const;
    virtual QString getOrganism() const { return organism; }
    virtual QString getName() const { return name; }
    virtual float getMass() const { return mass; }
    virtual QString getLocusTag() const { return locusTag; }
    virtual float getIEP() const { return iep; }
    virtual std::int64_t getID() const { return id; }
    virtual std::int16_t getDataSource() const { return dataSource; }
    virtual float getCleavedMW() const { return cmass; }
    virtual float getCleavedIEP() const { return ciep; }
    virtual float getCleavageProbability() const { return cleavpp; }
    // The position when the probability is at least minimum, else 0.
    virtual int getCleavagePosition(float minimum) const;
    virtual int getCleavagePosition() const { return cleavagepos; }
    virtual QString getAccNo() const { return acc_no; }
    virtual QString getAAsequence() const;
    // Compares the lower-cased short names; < 0, 0 or > 0.
    virtual int compareTo(const Protein &other) const;
    // Mature pI and MW after the cleavage position, when there is one.
    virtual void calcCleavedIEPMW();

    // The spot colour of this protein; invalid means "none".
    QColor color;
    // Set directly by the main window and the group window.
    bool isMarked = false;

    // The first of count consecutive ids that no other record takes, so
    // that records made at once can be numbered in their order.
    static std::int64_t takeIds(std::int64_t count);

    static std::shared_ptr<DiskCache> getCache();
    static void setCache(std::shared_ptr<DiskCache> cache);
    static float getMaxSignal(const QString &key);
    static float getMaxSignal();
    static float getMinSignal(const QString &key);
    static float getMinSignal();
    // Forgets the class-wide signal ranges (a new or another project).
    static void resetSignalRanges();
    // Widens the class-wide ranges by this record's signals: "CAI" the
    // global CAI range, every other key its own range.
    void addToSignalRanges() const;

    // Tests only: forget the class-wide signal ranges and restart the id
    // counter at the given value.
    static void resetClassState(std::int64_t nextId);

  protected:
    QString ASsequence;
    std::int64_t id = 0;
    std::int64_t stringpos = 0;
    QString name;
    QString shortname;
    QString acc_no;
    QString organism;
    float iep = 0.0f;
    float mass = 0.0f;
    float cmass = -1.0f;
    float ciep = -1.0f;
    int cleavagepos = 0;
    float cleavpp = -1.0f;
    int startCDS = 0;
    int stopCDS = 0;
    bool iscomplement = false;
    QString locusTag;
    // The "CAI" signal (-1 when none), and the other named signals, whose
    // table exists only once a record has one: most records never do.
    float cai = -1.0f;
    std::unique_ptr<QHash<QString, float>> namedSignals;
    std::int16_t tmhelices = -1;
    std::int16_t dataSource = 0;
    bool paintText_ = false;
    bool visible = true;
    bool cdata = false;
    // The version of the amino-acid table that iep and mass (and ciep and
    // cmass at matureCut) were computed with; 0 when set from outside.
    std::uint64_t valuesTable = 0;
    std::uint64_t matureTable = 0;
    int matureCut = 0;

  private:
    static std::int64_t nextId();
    // Keeps the filtered sequence (or hands it to the disk cache).
    void storeSequence(QString filtered);
};

using ProteinPtr = std::shared_ptr<Protein>;

// Lower-cases the ASCII letters A-Z only, whatever the locale.
QString asciiLower(const QString &s);

} // namespace pelnora
