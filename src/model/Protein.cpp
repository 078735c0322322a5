#include "model/Protein.h"

#include "base/Parallel.h"
#include "model/DiskCache.h"
#include "model/IEPMWCalculator.h"

#include <QDateTime>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <type_traits>
#include <vector>

namespace pelnora {

namespace {

struct ClassState {
    // Ids start from the clock in milliseconds, so a later run normally starts above the ids of an
    // earlier one.
    std::atomic<std::int64_t> idstart{QDateTime::currentMSecsSinceEpoch()};
    // Guards the signal ranges: workers widen them (codon usage of an import,
    // a project load) while the GUI thread paints from them.
    std::mutex signalLock;
    // -1 in both means that no CAI value has been taken in yet.
    float minsignal = -1.0f;
    float maxsignal = -1.0f;
    QHash<QString, float> minsignal_ht;
    QHash<QString, float> maxsignal_ht;
    std::shared_ptr<DiskCache> dc;
};

ClassState &state()
{
    static ClassState s;
    return s;
}

QString withoutLineFeeds(const QString &s)
{
    if (!s.contains(QLatin1Char('\n')))
        return s;
    QString out = s;
    out.remove(QLatin1Char('\n'));
    return out;
}

// The range of one named signal takes in value.
void widenKeyRange(const QString &key, float value)
{
    if (std::isnan(value))
        return; // an undefined value never widens the range
    auto &s = state();
    std::lock_guard<std::mutex> guard(s.signalLock);
    // The first value under a key becomes both its minimum and its maximum; unlike in the CAI
    // range, -1 counts as a value here.
    auto min = s.minsignal_ht.find(key);
    if (min == s.minsignal_ht.end())
        s.minsignal_ht.insert(key, value);
    else if (value < *min)
        *min = value;
    auto max = s.maxsignal_ht.find(key);
    if (max == s.maxsignal_ht.end())
        s.maxsignal_ht.insert(key, value);
    else if (value > *max)
        *max = value;
}

// The global CAI range takes in value; -1 (no CAI) leaves it as it is.
void widenCaiRange(float value)
{
    if (std::isnan(value))
        return; // an undefined value (a gene without usable codons) never widens the range
    auto &s = state();
    std::lock_guard<std::mutex> guard(s.signalLock);
    // The last test needs the minimum from before this call. From a fresh range, 0.4 sets both
    // ends to 0.4 and the last test, against -1, does nothing; a following 0.2 lowers just the
    // minimum.
    const float oldMin = s.minsignal;
    if (s.minsignal == -1.0f)
        s.minsignal = value;
    if (value > s.maxsignal && value != -1.0f)
        s.maxsignal = value;
    if (value < oldMin && value != -1.0f)
        s.minsignal = value;
}

} // namespace

QString asciiLower(const QString &s)
{
    QString out = s;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            c = QChar(u + ('a' - 'A'));
    }
    return out;
}

std::int64_t Protein::nextId() { return takeIds(1); }

// fetch_add returns the counter before the addition, so the caller owns that id and the count - 1
// after it: from 1000, takeIds(5) returns 1000 and reserves 1000 to 1004.
std::int64_t Protein::takeIds(std::int64_t count) { return state().idstart.fetch_add(count); }

void Protein::resetClassState(std::int64_t next)
{
    state().idstart = next;
    resetSignalRanges();
}

void Protein::resetSignalRanges()
{
    auto &s = state();
    std::lock_guard<std::mutex> guard(s.signalLock);
    s.minsignal = -1.0f;
    s.maxsignal = -1.0f;
    s.minsignal_ht.clear();
    s.maxsignal_ht.clear();
}

Protein::Protein() = default;

Protein::Protein(const QString &name_, const QString &sequence)
    : Protein(nextId(), name_, Uncomputed{})
{
    // The sequence goes first: storing it clears the table versions, which makes recalculate()
    // compute from it.
    setAAsequence(sequence);
    recalculate();
}

Protein::Protein(std::int64_t id_, const QString &name_, Uncomputed) : id(id_)
{
    name = withoutLineFeeds(name_);
}

Protein::Protein(const QString &name_, const QString &shortName, const QString &sequence)
    : Protein(name_, sequence)
{
    shortname = withoutLineFeeds(shortName);
}

Protein::Protein(const QString &name_, const QString &shortName, const QString &organism_,
                 const QString &sequence, float pI, float MW, std::int16_t helices,
                 const QString &accession)
    : id(nextId())
{
    name = withoutLineFeeds(name_);
    shortname = withoutLineFeeds(shortName);
    organism = organism_;
    setAAsequence(sequence);
    // The given values are taken as they are; valuesTable is still 0, so a later recalculate()
    // replaces them with computed ones.
    iep = pI;
    mass = MW;
    tmhelices = helices;
    acc_no = accession;
}

Protein::Protein(const QString &name_, const QString &sequence, float pI, float MW)
    : Protein(name_, QString(), QString(), sequence, pI, MW, 0, QString())
{
}

Protein::Protein(const QString &name_, float pI, float MW) : Protein(name_, QString(), pI, MW) {}

Protein::~Protein() = default;

void Protein::setName(const QString &s) { name = withoutLineFeeds(s); }
void Protein::setShortName(const QString &s) { shortname = withoutLineFeeds(s); }

void Protein::setCleavagePosition(int position, float probability)
{
    cleavagepos = position;
    cleavpp = probability;
}

void Protein::setCDS(int start, int stop, bool complement)
{
    startCDS = start;
    stopCDS = stop;
    iscomplement = complement;
}

int Protein::getCleavagePosition(float minimum) const
{
    return cleavpp >= minimum ? cleavagepos : 0;
}

QString Protein::getShortName() const
{
    if (!shortname.isEmpty())
        return shortname;
    if (!name.isEmpty())
        return name;
    // Without any name the accession number serves, prefixed for the known sources; compareTo()
    // sorts by this result too.
    switch (dataSource) {
    case DATABASE_TALVENOR:
        return QStringLiteral("TALVENOR:") + acc_no;
    case DATABASE_SWISSPROT:
    case DATABASE_TREMBL:
        return QStringLiteral("SWP/TrEMBL:") + acc_no;
    case DATABASE_GENBANK:
        return QStringLiteral("GI:") + acc_no;
    default:
        return acc_no;
    }
}

namespace {

// The letters A-Z (lower-cased) and a-z of size code units, in order.
template <typename Unit> QString lettersOf(const Unit *in, qsizetype size)
{
    QString filtered(size, Qt::Uninitialized);
    QChar *out = filtered.data();
    qsizetype n = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned unit = static_cast<std::make_unsigned_t<Unit>>(in[i]);
        // Unsigned subtraction wraps, so one comparison tests a whole range: 'C' gives 67 - 65 = 2
        // and becomes 'c', while '5' wraps to a huge number both times and is dropped.
        const unsigned upper = unit - 'A';
        const unsigned lower = unit - 'a';
        const unsigned k = upper < 26 ? upper : lower;
        if (k < 26)
            out[n++] = QChar(static_cast<char16_t>('a' + k));
    }
    filtered.truncate(n);
    return filtered;
}

} // namespace

void Protein::setAAsequence(const QString &s)
{
    storeSequence(lettersOf(reinterpret_cast<const char16_t *>(s.utf16()), s.size()));
}

void Protein::setAAsequenceFromUtf8(std::string_view text)
{
    // No decoding is needed: the bytes of a multi-byte UTF-8 character are all 0x80 or above and
    // never match a letter.
    storeSequence(lettersOf(text.data(), static_cast<qsizetype>(text.size())));
}

void Protein::setComputedValues(float pI, float MW, std::uint64_t table)
{
    iep = pI;
    mass = MW;
    valuesTable = table;
}

void Protein::storeSequence(QString filtered)
{
    // Real table versions are above 0, so 0 forces both results to be computed anew for this
    // sequence.
    valuesTable = 0;
    matureTable = 0;
    if (auto dc = state().dc) {
        // Latin-1 loses nothing, as only a-z is left, and takes one byte per letter.
        stringpos = dc->saveBytes(filtered.toLatin1());
        ASsequence.clear();
    } else {
        ASsequence = std::move(filtered);
    }
}

QString Protein::getAAsequence() const
{
    if (auto dc = state().dc)
        return QString::fromLatin1(dc->loadBytes(stringpos));
    return ASsequence;
}

void Protein::recalculate()
{
    if (valuesTable != IEPMWCalculator::tableVersion()) {
        const auto v = IEPMWCalculator::calcPiMass(getAAsequence());
        iep = v.pi;
        mass = v.mass;
        // The version comes from the calculation itself: if the table changes meanwhile, the
        // numbers differ and the next call computes again.
        valuesTable = v.table;
    }
    calcCleavedIEPMW();
}

namespace {

// Records recalculated together: their pI values are bisected side by side,
// and a thread of the all-cores form takes whole groups.
constexpr std::size_t kGroup = 64;

} // namespace

void Protein::recalculate(std::span<const std::shared_ptr<Protein>> proteins)
{
    const IEPMWCalculator::TableState table = IEPMWCalculator::currentTable();
    std::vector<Protein *> whole, mature;
    std::vector<QString> texts, matureTexts;
    std::vector<IEPMWCalculator::PiMass> values(kGroup);
    for (std::size_t first = 0; first < proteins.size(); first += kGroup) {
        const std::size_t n = std::min(kGroup, proteins.size() - first);
        whole.clear();
        mature.clear();
        texts.clear();
        matureTexts.clear();
        for (std::size_t i = first; i < first + n; ++i) {
            Protein *p = proteins[i].get();
            if (!p)
                continue;
            const bool wholeDue = p->valuesTable != table.version;
            const bool matureDue =
                p->matureTable != table.version || p->matureCut != p->cleavagepos;
            if (!wholeDue && !matureDue)
                continue;
            const QString seq = p->getAAsequence();
            if (wholeDue) {
                whole.push_back(p);
                texts.push_back(seq);
            }
            if (matureDue && !seq.isEmpty() && p->cleavagepos > 0 && p->cleavagepos <= seq.size()) {
                mature.push_back(p);
                matureTexts.push_back(seq.mid(p->cleavagepos));
            }
        }
        IEPMWCalculator::calcPiMass(table, texts, values.data());
        for (std::size_t k = 0; k < whole.size(); ++k)
            whole[k]->setComputedValues(values[k].pi, values[k].mass, values[k].table);
        IEPMWCalculator::calcPiMass(table, matureTexts, values.data());
        for (std::size_t k = 0; k < mature.size(); ++k) {
            Protein &p = *mature[k];
            p.ciep = values[k].pi;
            p.cmass = values[k].mass;
            p.matureTable = values[k].table;
            p.matureCut = p.cleavagepos;
        }
    }
}

void Protein::recalculateOnAllCores(std::span<const std::shared_ptr<Protein>> proteins)
{
    const int groups = int((proteins.size() + kGroup - 1) / kGroup);
    parallelFor(groups, std::max(1, kProteinsPerThread / int(kGroup)), [&](int g) {
        const std::size_t first = std::size_t(g) * kGroup;
        const std::size_t size = std::min(kGroup, proteins.size() - first);
        recalculate(proteins.subspan(first, size));
    });
}

void Protein::calcCleavedIEPMW()
{
    if (matureTable == IEPMWCalculator::tableVersion() && matureCut == cleavagepos)
        return;
    const QString seq = getAAsequence();
    if (seq.isEmpty() || cleavagepos <= 0 || cleavagepos > seq.size())
        return;
    // mid() drops the first cleavagepos letters: a cut at 22 starts the mature chain at residue
    // 23, and a cut equal to the length leaves it empty.
    const auto v = IEPMWCalculator::calcPiMass(seq.mid(cleavagepos));
    ciep = v.pi;
    cmass = v.mass;
    matureTable = v.table;
    matureCut = cleavagepos;
}

bool Protein::isCleaved() const { return cdata && ciep != -1.0f && cmass != -1.0f; }

void Protein::setSignal(const QString &key, float value)
{
    if (key == QLatin1String("CAI")) {
        cai = value;
    } else {
        if (!namedSignals)
            namedSignals = std::make_unique<QHash<QString, float>>();
        namedSignals->insert(key, value);
    }
    widenKeyRange(key, value);
}

void Protein::setSignal(float value)
{
    cai = value;
    widenCaiRange(value);
}

void Protein::addToSignalRanges() const
{
    widenCaiRange(cai);
    if (!namedSignals)
        return;
    for (auto it = namedSignals->cbegin(); it != namedSignals->cend(); ++it)
        widenKeyRange(it.key(), it.value());
}

float Protein::getSignal(const QString &key) const
{
    if (key == QLatin1String("CAI"))
        return cai;
    return namedSignals ? namedSignals->value(key, -1.0f) : -1.0f;
}

float Protein::getSignal() const { return cai; }

QHash<QString, float> Protein::getSignalTable() const
{
    QHash<QString, float> table = namedSignals ? *namedSignals : QHash<QString, float>();
    if (cai != -1.0f)
        table.insert(QStringLiteral("CAI"), cai);
    return table;
}

int Protein::compareTo(const Protein &other) const
{
    // Unicode lower-casing, the same under every locale.
    return getShortName().toLower().compare(other.getShortName().toLower());
}

std::shared_ptr<DiskCache> Protein::getCache() { return state().dc; }
void Protein::setCache(std::shared_ptr<DiskCache> cache) { state().dc = std::move(cache); }

float Protein::getMaxSignal(const QString &key)
{
    // Held because a worker's insert may rehash the table during the lookup; -1 is returned when
    // nothing was recorded under the key.
    std::lock_guard<std::mutex> guard(state().signalLock);
    return state().maxsignal_ht.value(key, -1.0f);
}

float Protein::getMaxSignal()
{
    std::lock_guard<std::mutex> guard(state().signalLock);
    return state().maxsignal;
}

float Protein::getMinSignal(const QString &key)
{
    std::lock_guard<std::mutex> guard(state().signalLock);
    return state().minsignal_ht.value(key, -1.0f);
}

float Protein::getMinSignal()
{
    std::lock_guard<std::mutex> guard(state().signalLock);
    return state().minsignal;
}

} // namespace pelnora
