#include "predict/TMHSearch.h"

#include "model/Protein.h"
#include "predict/ObjectStream.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace pelnora::phmm
{

namespace
{
// Means that no best window exists yet: a first score above the cut-off is at least this, so it is
// taken.
constexpr double NEG = -std::numeric_limits<double>::infinity();

// Letter indices of a sequence for the window scans. A letter outside the
// alphabet is recorded and stands in as index 0, so that it matters only when
// a window that is actually scored contains it (a trailing stop sign "*" lies
// only in the last window, which the scan never scores).
struct Residues {
    std::vector<int> idx;
    std::vector<int> unknown; // positions of letters outside the alphabet, ascending
};

// Keeps one index per letter, so positions in idx and in the sequence agree. For "AC*" and a model
// without "*", unknown becomes {2} and idx[2] is 0; requireKnownLetters later decides whether that
// letter matters.
Residues residuesOf(const ProfileHMM &hmm, const QString &sequence)
{
    Residues r;
    r.idx.resize(std::size_t(sequence.size()));
    for (qsizetype k = 0; k < sequence.size(); ++k) {
        int i = hmm.letterIndexOrMinus1(sequence.at(k));
        if (i < 0) {
            r.unknown.push_back(int(k));
            i = 0;
        }
        r.idx[std::size_t(k)] = i;
    }
    return r;
}

// Raises "Unknown letter: " when the window [start, start + length) holds a
// letter outside the alphabet.
void requireKnownLetters(const Residues &r, const QString &sequence, int start, int length)
{
    // Because unknown is ascending, the first entry not before start decides alone: with a letter
    // recorded at 30, the window 10 to 31 throws, and a window starting at 31 does not.
    const auto it = std::lower_bound(r.unknown.begin(), r.unknown.end(), start);
    if (it != r.unknown.end() && *it < start + length)
        throw ProfileHMMException(QStringLiteral("Unknown letter: ") + sequence.at(*it));
}
} // namespace

// ------------------------------------------------------------------ records

TMProtein::TMProtein(const QString &organism_, const QString &acc_, const QString &sequence_,
                     const QString &name_)
    : organism(organism_), acc(acc_), name(name_), sequence(sequence_)
{
}

ExtTMProtein::ExtTMProtein(const QString &organism_, const QString &acc_, const QString &sequence_,
                           const QString &name_)
    : TMProtein(organism_, acc_, sequence_, name_)
{
}

ExtTMProtein::ExtTMProtein(const QString &sequence_)
    : TMProtein(QString(""), QString(""), sequence_, QString(""))
{
}

// Leaves the annotated helices in tmh alone. With scores and ahelices empty again, the getters
// answer as they did before first use.
void ExtTMProtein::removeAllTMHelices()
{
    thelices.clear();
    scores.clear();
    ahelices.clear();
}

// Guards the indexing in the window functions: once created, their vectors have one entry per
// residue. An empty sequence has no valid start, so each call for it throws.
static void checkWindow(int windowStart, qsizetype length)
{
    if (windowStart < 0 || windowStart >= length)
        throw std::out_of_range("window start " + std::to_string(windowStart) +
                                " outside the sequence");
}

void ExtTMProtein::setScore(int windowStart, double score)
{
    checkWindow(windowStart, sequence.size());
    // Not-a-number keeps windows that were never scored, such as those at the tail of the
    // sequence, distinct from a real score.
    if (scores.empty())
        scores.assign(std::size_t(sequence.size()), std::numeric_limits<double>::quiet_NaN());
    scores[std::size_t(windowStart)] = score;
}

double ExtTMProtein::getScore(int windowStart) const
{
    checkWindow(windowStart, sequence.size());
    if (scores.empty())
        return std::numeric_limits<double>::quiet_NaN();
    return scores[std::size_t(windowStart)];
}

// Stores the positions as given; searchAllTMH passes indices into the whole sequence, not into the
// window. Windows that were never set read as 0 and 0.
void ExtTMProtein::setTMHelix(int windowStart, int start, int stop)
{
    checkWindow(windowStart, sequence.size());
    if (ahelices.empty())
        ahelices.assign(std::size_t(sequence.size()), {0, 0});
    ahelices[std::size_t(windowStart)] = {start, stop};
}

int ExtTMProtein::getTMHelixStart(int windowStart) const
{
    checkWindow(windowStart, sequence.size());
    return ahelices.empty() ? 0 : ahelices[std::size_t(windowStart)][0];
}

int ExtTMProtein::getTMHelixStop(int windowStart) const
{
    checkWindow(windowStart, sequence.size());
    return ahelices.empty() ? 0 : ahelices[std::size_t(windowStart)][1];
}

// ------------------------------------------------------------------- search

TMHSearch::TMHSearch(DynamicProgrammingMatrix dp_, double cutoff_, double accuracy_)
    : dp(std::move(dp_)), cutoff(cutoff_), accuracy(accuracy_)
{
}

// Reads the helix borders off the Viterbi path, counted from the window's first residue; callers
// add the window start. Character 0 is skipped, the S characters after it give the start, and D
// characters use up no residue, so they are taken off the end. A path "xSSMMDME" gives start 2,
// then k = 7 and d = 1, hence end 7 - 1 - 1 = 5: residues 2, 3 and 4.
TMHelix TMHSearch::placeHelix(const int *window) const
{
    const QString path = dp.viterbiPath(window, sw, true);
    const qsizetype n = path.size();
    qsizetype k = 1;
    while (k < n && (path.at(k) == QLatin1Char('S') || path.at(k) == QLatin1Char('s')))
        ++k;
    const int start = int(k) - 1;
    int d = 0;
    while (k < n && path.at(k) != QLatin1Char('E') && path.at(k) != QLatin1Char('e')) {
        if (path.at(k) == QLatin1Char('D'))
            ++d;
        ++k;
    }
    // d counts only characters passed since start, so end is never below start. The scan in
    // searchTMH relies on this to move beyond the best window.
    return {start, int(k) - 1 - d};
}

std::vector<TMHelix> TMHSearch::searchTMH(const QString &sequence) const
{
    return searchTMH(sequence, nullptr);
}

std::vector<TMHelix> TMHSearch::searchTMH(const QString &sequence, WindowCounts *counts) const
{
    const QString upper = sequence.toUpper();
    const Residues res = residuesOf(dp.getHMM(), upper);
    const std::vector<int> &idx = res.idx;
    const int L = int(idx.size());
    std::vector<TMHelix> helices;
    double best = NEG;
    int bestStart = -1;
    auto place = [&]() {
        TMHelix h = placeHelix(idx.data() + bestStart);
        h.start += bestStart;
        h.end += bestStart;
        helices.push_back(h);
        best = NEG;
        bestStart = -1;
        return h;
    };
    const int windows = L - sw;
    if (windows <= 0)
        return helices;
    // open[s]: the window may lie above the cut-off, so its score is needed.
    // Scores are computed a few windows at a time, ahead of the scan, and
    // kept: after a helix the scan may jump back over windows already scored.
    std::vector<bool> openWindow(std::size_t(windows), true);
    if (windowBound) {
        std::vector<double> bound(static_cast<std::size_t>(windows));
        dp.logOddUpperBounds(idx.data(), sw, windows, bound.data(), cutoff);
        for (int s = 0; s < windows; ++s)
            openWindow[std::size_t(s)] = !(bound[std::size_t(s)] <= cutoff);
    }
    constexpr int block = 16;
    std::vector<double> scores(static_cast<std::size_t>(windows));
    std::vector<char> scored(std::size_t(windows), 0);
    long long visited = 0, settled = 0, computed = 0;
    for (int s = 0; s < windows; ++s) {
        ++visited;
        requireKnownLetters(res, upper, s, sw);
        bool above = false;
        double score = NEG;
        if (!openWindow[std::size_t(s)]) {
            ++settled;
        } else {
            if (!scored[std::size_t(s)]) {
                const int count = std::min(block, windows - s);
                bool wanted[block];
                for (int k = 0; k < count; ++k) {
                    const std::size_t w = std::size_t(s + k);
                    wanted[k] = openWindow[w] && !scored[w];
                }
                dp.logOddViterbiWindows(idx.data() + s, sw, count, true, scores.data() + s,
                                        wanted);
                for (int k = 0; k < count; ++k)
                    if (wanted[k]) {
                        scored[std::size_t(s + k)] = 1;
                        ++computed;
                    }
            }
            score = scores[std::size_t(s)];
            above = score > cutoff;
        }
        if (above) {
            if (score >= best) {
                best = score;
                bestStart = s;
            }
        } else if (bestStart >= 0) {
            // The scan goes on with the window behind the helix.
            s = place().end;
        }
    }
    if (bestStart >= 0)
        place();
    if (counts) {
        counts->visited += visited;
        counts->settled += settled;
        counts->scored += computed;
    }
    return helices;
}

// An unknown letter ends the whole call: earlier records keep their helices, the current one stays
// cleared and later ones are untouched.
void TMHSearch::searchTMH(std::vector<ExtTMProtein> &proteins) const
{
    for (ExtTMProtein &p : proteins) {
        p.removeAllTMHelices();
        for (const TMHelix &h : searchTMH(p.getSequence()))
            p.addPredictedTMH(h.start, h.end);
    }
}

// Treats each window by itself, without runs or the cut-off, so the predicted helix list stays
// empty. Entries from L - sw onwards keep their defaults, and a sequence with no scored window
// gets no window data at all.
void TMHSearch::searchAllTMH(std::vector<ExtTMProtein> &proteins) const
{
    for (ExtTMProtein &p : proteins) {
        p.removeAllTMHelices();
        const QString seq = p.getSequence();
        const Residues res = residuesOf(dp.getHMM(), seq);
        const std::vector<int> &idx = res.idx;
        const int L = int(idx.size());
        for (int s = 0; s < L - sw; ++s) {
            requireKnownLetters(res, seq, s, sw);
            p.setScore(s, dp.logOddViterbi(idx.data() + s, sw, true));
            const TMHelix h = placeHelix(idx.data() + s);
            p.setTMHelix(s, s + h.start, s + h.end);
        }
    }
}

QString TMHSearch::scannedSequence(const Protein &protein)
{
    const QString seq = protein.getAAsequence();
    const int pos = protein.getCleavagePosition();
    // pos is the number of residues to drop: 25 keeps the sequence from index 25 on. A position
    // equal to the length leaves an empty string, which yields no helices.
    if (protein.getCleavageProbability() > 0.5f && pos > 0 && pos <= seq.size())
        return seq.mid(pos);
    return seq;
}

int TMHSearch::countHelices(const Protein &protein) const
{
    return int(searchTMH(scannedSequence(protein)).size());
}

void TMHSearch::predict(Protein &protein) const
{
    const int n = countHelices(protein);
    // The count is capped at 32767 before narrowing, since a larger one would not fit the 16-bit
    // field.
    protein.setTMhelices(std::int16_t(std::min(n, int(std::numeric_limits<std::int16_t>::max()))));
}

int TMHSearch::developerMain(const QString &file, QTextStream &out)
{
    // A failed load or search becomes one line of text and the return value 1 instead of an
    // exception.
    try {
        const TMHSearch search = load(file);
        const QString test = QStringLiteral(
            "MNGTEGPNFYVPFSNKTGVVRSPFEAPQYYLAEPWQFSMLAAYMFLLIMLGFPINFLTLYVTVQHKKLRTPLNYILLNLAVAD"
            "LFMVFGGFTTTLYTSLHGYFVFGPTGCNLEGFFATLGGEIALWSLVVLAIERYVVVCKPMSNFRFGENHAIMGVAFTWVMALA"
            "CAAPPLVGWSRYIPEGMQCSCGIDYYTPHEETNNESFVIYMFVVHFIIPLIVIFFCYGQLVFTVKEAAAQQQESATTQKAEKE"
            "VTRMVIIMVIAFLICWLPYAGVAFYIFTHQGSDFGPIFMTIPAFFAKTSAVYNPVIYIMMNKQFRNCMVTTLCCGKNPLGDDE"
            "ASTTVSKTETSQVAPA");
        for (const TMHelix &h : search.searchTMH(test)) {
            out << "Start: " << h.start << "\n";
            out << "Stop: " << h.end << "\n";
        }
        out.flush();
        return 0;
    } catch (const std::exception &e) {
        out << e.what() << "\n";
        out.flush();
        return 1;
    }
}

// --------------------------------------------------------------- model file

namespace
{

using namespace pelnora::objstream;

// These ids serve both the whitelist for reading and the descriptors for writing. Changing one
// makes this class disagree with files already stored.
constexpr std::int64_t SUID_SEARCH = std::int64_t(0xC77D02E0EDB12BC3ULL);
constexpr std::int64_t SUID_DP = std::int64_t(0xE941C283C05E16D5ULL);
constexpr std::int64_t SUID_HMM = std::int64_t(0xD99E5EFC2EBD8876ULL);
const char *const SEARCH_CLASS = "phmm.TMHSearch";
const char *const DP_CLASS = "phmm.DynamicProgrammingMatrix";
const char *const HMM_CLASS = "phmm.ProfileHMM";
// The order has to match the table list in toStream entry by entry, and the order in which
// setWorkingTables takes its tables; otherwise tables would be swapped without an error.
const char *const TABLE_FIELDS[6] = {"bddmx", "bdimx", "bdmmx", "fddmx", "fdimx", "fdmmx"};
// Largest model a file may describe (positions, letters).
constexpr int MAX_POSITIONS = 10000;
// A QChar has 16 bits, so there are no more than 65536 different letters.
constexpr int MAX_LETTERS = 65536;

// Never returns, so callers can use a pointer right after testing it for null with this function.
[[noreturn]] void bad(const QString &what)
{
    throw ObjectStreamError(("Bad helix model: " + what).toStdString());
}

// Primitive types such as 'D' and 'I' go without a signature; arrays and objects, '[' and 'L', are
// given one.
FieldDesc fd(char type, const char *name, const char *signature = "")
{
    FieldDesc f;
    f.type = type;
    f.name = name;
    f.signature = signature;
    return f;
}

ClassDescPtr classDesc(const char *name, std::int64_t suid, std::vector<FieldDesc> fields)
{
    auto d = std::make_shared<ClassDesc>();
    d->name = name;
    d->serialVersionUID = suid;
    d->flags = SC_SERIALIZABLE;
    d->fields = std::move(fields);
    return d;
}

ClassDescPtr array2()
{
    return ClassDesc::array("[[D", suid::doubleArray2);
}
ClassDescPtr array3()
{
    return ClassDesc::array("[[[D", suid::doubleArray3);
}

NodePtr matrixNode(const DoubleMatrix &m)
{
    std::vector<NodePtr> rows;
    rows.reserve(m.size());
    for (const auto &r : m)
        rows.push_back(Node::makeDoubleArray(r));
    return Node::makeArrayOfArrays(array2(), std::move(rows));
}

// A null reference is reported under the field's name; expectArray then asks for an array of
// doubles before the values are read.
std::vector<double> vectorOf(const NodePtr &n, const char *what)
{
    if (!n)
        bad(QString::fromLatin1(what) + " is missing");
    return n->expectArray("[D").toDoubleVector();
}

// Each row keeps its own length. For the working tables, dpOf compares the lengths with the width
// it expects.
DoubleMatrix matrixOf(const NodePtr &n, const char *what)
{
    if (!n)
        bad(QString::fromLatin1(what) + " is missing");
    const Node &a = n->expectArray("[[D");
    DoubleMatrix m;
    m.reserve(a.refs.size());
    for (const NodePtr &r : a.refs)
        m.push_back(vectorOf(r, what));
    return m;
}

DoubleCube cubeOf(const NodePtr &n, const char *what)
{
    if (!n)
        bad(QString::fromLatin1(what) + " is missing");
    const Node &a = n->expectArray("[[[D");
    DoubleCube c;
    c.reserve(a.refs.size());
    for (const NodePtr &r : a.refs)
        c.push_back(matrixOf(r, what));
    return c;
}

// Builds the model in dependency order: the sizes are checked first, then each letter index is
// checked against alpsize, and only then are the parameters set on a model of that size.
ProfileHMM hmmOf(const Node &h)
{
    h.expectObject(HMM_CLASS);
    const int size = h.intField("size");
    const int alpsize = h.intField("alpsize");
    if (size < 0 || size > MAX_POSITIONS)
        bad(QStringLiteral("size"));
    if (alpsize < 1 || alpsize > MAX_LETTERS)
        bad(QStringLiteral("alpsize"));
    const NodePtr htNode = h.refField("ht");
    if (!htNode)
        bad(QStringLiteral("ht is missing"));
    QHash<QChar, int> ht;
    for (const auto &[key, value] : hashtableEntries(htNode->expectObject("java.util.Hashtable"))) {
        const int k = integerValue(value);
        if (k < 0 || k >= alpsize)
            bad(QStringLiteral("letter index"));
        // A letter that occurs twice keeps its last index, and different letters may share one.
        ht.insert(QChar(characterValue(key)), k);
    }
    // The model's own complaints about its parameters are turned into stream errors, so callers of
    // fromStream see them as a malformed file.
    try {
        ProfileHMM hmm(ht, alpsize, size);
        hmm.setHMMParameter(matrixOf(h.refField("trans"), "trans"),
                            cubeOf(h.refField("emis"), "emis"));
        hmm.setStartLoopingEmission(vectorOf(h.refField("semis"), "semis"));
        hmm.setEndLoopingEmission(vectorOf(h.refField("eemis"), "eemis"));
        hmm.setStartLoopingProb(h.doubleField("transss"));
        hmm.setEndLoopingProb(h.doubleField("transee"));
        hmm.setStartProbsCorrected(h.boolField("correctstartprobs"));
        return hmm;
    } catch (const ProfileHMMException &e) {
        bad(QString::fromStdString(e.what()));
    }
}

// The model is required, the rest is optional: without bgprob the matrix keeps the background it
// was constructed with, and without usable tables it starts with none restored.
DynamicProgrammingMatrix dpOf(const Node &d)
{
    d.expectObject(DP_CLASS);
    const NodePtr h = d.refField("hmm");
    if (!h)
        bad(QStringLiteral("hmm is missing"));
    DynamicProgrammingMatrix dp(hmmOf(*h));
    const NodePtr bg = d.refField("bgprob");
    if (bg) {
        try {
            dp.setBGProbValues(bg->expectArray("[D").toDoubleVector());
        } catch (const DynamicProgrammingException &e) {
            bad(QString::fromStdString(e.what()));
        }
    }
    // The working tables are a cache of the last forward/backward run; they
    // are kept only when they fit the stored sequence and the model.
    const NodePtr seqNode = d.refField("sequence");
    // A null sequence marks a search stored without a forward/backward run, and the tables are
    // then not read.
    if (seqNode && seqNode->isString()) {
        const QString seq = seqNode->text;
        // Two more than the letters and two more than the model positions: 22 letters and a model
        // of size 20 need 24 rows of 22 columns.
        const std::size_t rows = std::size_t(seq.size()) + 2;
        const std::size_t cols = std::size_t(dp.getHMM().getSize()) + 2;
        std::array<DoubleMatrix, 6> t;
        bool fits = true;
        for (int k = 0; k < 6 && fits; ++k) {
            const NodePtr n = d.refField(TABLE_FIELDS[k]);
            if (!n) {
                fits = false;
                break;
            }
            t[std::size_t(k)] = matrixOf(n, TABLE_FIELDS[k]);
            // One missing or ill-sized table drops all six, and the model still loads. Only a
            // table of the wrong type or with a null row makes loading fail.
            fits = t[std::size_t(k)].size() == rows;
            for (const auto &r : t[std::size_t(k)])
                fits = fits && r.size() == cols;
        }
        if (fits)
            dp.setWorkingTables(seq, t);
    }
    return dp;
}

} // namespace

std::map<std::string, std::int64_t> TMHSearch::streamClasses()
{
    ClassWhitelist allowed = {{SEARCH_CLASS, SUID_SEARCH}, {DP_CLASS, SUID_DP},
                              {HMM_CLASS, SUID_HMM},       {"[D", suid::doubleArray},
                              {"[[D", suid::doubleArray2}, {"[[[D", suid::doubleArray3}};
    addHashtableClasses(allowed);
    return allowed;
}

TMHSearch TMHSearch::fromStream(const QByteArray &data)
{
    const NodePtr root = readStream(data, streamClasses());
    if (!root)
        bad(QStringLiteral("no object"));
    const Node &s = root->expectObject(SEARCH_CLASS);
    const NodePtr d = s.refField("dp");
    if (!d)
        bad(QStringLiteral("dp is missing"));
    return TMHSearch(dpOf(*d), s.doubleField("cutoff"), s.doubleField("accuracy"));
}

QByteArray TMHSearch::toStream() const
{
    const ProfileHMM &h = dp.getHMM();
    // In each of the three descriptors the primitive fields come first and the object fields after
    // them, both sorted by name, which is the canonical order of Java serialization. A new field
    // has to be put in its sorted place.
    const ClassDescPtr hmmDesc = classDesc(
        HMM_CLASS, SUID_HMM,
        {fd('I', "alpsize"), fd('Z', "correctstartprobs"), fd('I', "size"), fd('D', "transee"),
         fd('D', "transss"), fd('[', "eemis", "[D"), fd('[', "emis", "[[[D"),
         fd('L', "ht", "Ljava/util/Hashtable;"), fd('[', "semis", "[D"), fd('[', "trans", "[[D")});
    const ClassDescPtr dpDesc =
        classDesc(DP_CLASS, SUID_DP,
                  {fd('[', "bddmx", "[[D"), fd('[', "bdimx", "[[D"), fd('[', "bdmmx", "[[D"),
                   fd('[', "bgprob", "[D"), fd('[', "fddmx", "[[D"), fd('[', "fdimx", "[[D"),
                   fd('[', "fdmmx", "[[D"), fd('L', "hmm", "Lphmm/ProfileHMM;"),
                   fd('L', "sequence", "Ljava/lang/String;")});
    const ClassDescPtr searchDesc = classDesc(
        SEARCH_CLASS, SUID_SEARCH,
        {fd('D', "accuracy"), fd('D', "cutoff"), fd('L', "dp", "Lphmm/DynamicProgrammingMatrix;")});

    NodePtr hn = Node::makeObject(hmmDesc);
    hn->setField("alpsize", Value::Int(h.getAlphabetSize()));
    hn->setField("correctstartprobs", Value::Bool(h.isStartProbsCorrected()));
    hn->setField("size", Value::Int(h.getSize()));
    hn->setField("transee", Value::Double(h.getEndLoopingProb()));
    hn->setField("transss", Value::Double(h.getStartLoopingProb()));
    hn->setField("eemis", Value::Ref(Node::makeDoubleArray(h.endLoopingEmissions())));
    std::vector<NodePtr> positions;
    for (const auto &p : h.emissions())
        positions.push_back(matrixNode(p));
    hn->setField("emis", Value::Ref(Node::makeArrayOfArrays(array3(), std::move(positions))));
    // Letters in index order, as the table was filled from the alphabet.
    std::vector<std::pair<QChar, int>> letters;
    for (auto it = h.letterTable().cbegin(); it != h.letterTable().cend(); ++it)
        letters.emplace_back(it.key(), it.value());
    // QHash iterates in no fixed order, so sorting makes the entry list the same for equal models.
    // Letters that share an index are ordered by their code.
    std::sort(letters.begin(), letters.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    std::vector<std::pair<NodePtr, NodePtr>> entries;
    for (const auto &[c, k] : letters)
        entries.emplace_back(makeCharacter(c.unicode()), makeInteger(k));
    hn->setField("ht", Value::Ref(makeHashtable(entries)));
    hn->setField("semis", Value::Ref(Node::makeDoubleArray(h.startLoopingEmissions())));
    hn->setField("trans", Value::Ref(matrixNode(h.transitions())));

    NodePtr dn = Node::makeObject(dpDesc);
    // Tests for null, not for empty: an empty but non-null sequence still counts as a stored run.
    // Without a run, the sequence and all six tables are written as null references, which dpOf
    // accepts.
    const bool tables = !dp.storedSequence().isNull();
    static constexpr DynamicProgrammingMatrix::Table order[6] = {
        DynamicProgrammingMatrix::BDDMX, DynamicProgrammingMatrix::BDIMX,
        DynamicProgrammingMatrix::BDMMX, DynamicProgrammingMatrix::FDDMX,
        DynamicProgrammingMatrix::FDIMX, DynamicProgrammingMatrix::FDMMX};
    for (int k = 0; k < 6; ++k) {
        const DoubleMatrix t = tables ? dp.workingTable(order[k]) : DoubleMatrix();
        // An empty table is written as null too, and dpOf then restores none of the six.
        dn->setField(TABLE_FIELDS[k], Value::Ref(tables && !t.empty() ? matrixNode(t) : nullptr));
    }
    dn->setField("bgprob", Value::Ref(Node::makeDoubleArray(dp.getBGProbs())));
    dn->setField("hmm", Value::Ref(hn));
    dn->setField("sequence", Value::Ref(tables ? Node::makeString(dp.storedSequence()) : nullptr));

    NodePtr sn = Node::makeObject(searchDesc);
    sn->setField("accuracy", Value::Double(accuracy));
    sn->setField("cutoff", Value::Double(cutoff));
    sn->setField("dp", Value::Ref(dn));
    return writeStream(sn);
}

TMHSearch TMHSearch::load(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw FormatError(("Cannot open " + path).toStdString());
    // A model is a few kilobytes; refuse to read anything huge.
    constexpr qint64 maxBytes = 64 << 20;
    if (f.size() > maxBytes)
        throw FormatError(("File too large: " + path).toStdString());
    const QByteArray data = f.readAll();
    try {
        return fromStream(data);
    } catch (const FormatError &e) {
        throw FormatError((path + QStringLiteral(": ")).toStdString() + e.what());
    }
}

} // namespace pelnora::phmm
