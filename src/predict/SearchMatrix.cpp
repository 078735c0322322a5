#include "predict/SearchMatrix.h"

#include "base/AtomicFile.h"
#include "base/Error.h"
#include "base/NumberText.h"
#include "predict/ObjectStream.h"

#include <QFile>
#include <cmath>
#include <limits>

namespace pelnora {

namespace {

// Column of a letter, or -1 for anything outside A-Z / a-z.
inline int letterIndex(char16_t c)
{
    // Both cases give the same column, so 'c' and 'C' are index 2.
    if (c >= u'a' && c <= u'z')
        return c - u'a';
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    return -1;
}

[[noreturn]] void letterOutOfRange(QChar c)
{
    throw std::out_of_range("letter outside A-Z: '" + QString(c).toStdString() + "'");
}

// The letters must all be A-Z once upper-cased; checked before anything is counted.
void requireLetters(const QString &text, bool allowLower)
{
    for (const QChar c : text) {
        const int k = letterIndex(c.unicode());
        // With allowLower false a lower-case letter is refused too, for callers that subtract 'A'
        // directly instead of using letterIndex.
        if (k < 0 || (!allowLower && c.unicode() >= u'a'))
            letterOutOfRange(c);
    }
}

using namespace objstream;

ClassDescPtr matrixDesc()
{
    // Built once on first use and shared by later calls. Primitive fields come first, then the
    // array fields, each group sorted by name, which is the order Java serialization uses. A new
    // field has to keep that order and also be handled in fromStream and toStream.
    static const ClassDescPtr d = [] {
        auto c = std::make_shared<ClassDesc>();
        c->name = "jspp.SearchMatrix";
        c->serialVersionUID = SearchMatrix::serialVersionUID;
        c->fields = {{'I', "aacount", ""},        {'I', "cpos", ""},
                     {'D', "cutoff", ""},         {'D', "fn", ""},
                     {'D', "rawcutoff", ""},      {'D', "uppercut", ""},
                     {'I', "xdim", ""},           {'I', "ydim", ""},
                     {'[', "aafrequency", "[I"},  {'[', "information", "[D"},
                     {'[', "logprobmatrix", "[[D"}, {'[', "matrix", "[[I"},
                     {'[', "positions", "[I"},    {'[', "probmatrix", "[[D"}};
        return ClassDescPtr(c);
    }();
    return d;
}

[[noreturn]] void bad(const std::string &what)
{
    throw ObjectStreamError("not a valid signal-peptide matrix: " + what);
}

std::vector<std::vector<std::int32_t>> intTable(const NodePtr &n, int rows, int cols,
                                                const char *field)
{
    // The outer array is indexed by window position and each inner one by letter. Every dimension
    // is compared with the expected size, because later code subscripts the table using xdim and
    // alphabet alone.
    if (!n)
        bad(std::string(field) + " is missing");
    const Node &a = n->expectArray("[[I");
    if (a.length() != std::size_t(rows))
        bad(std::string(field) + " has the wrong size");
    std::vector<std::vector<std::int32_t>> out;
    for (const NodePtr &row : a.refs) {
        // A nested array may hold a null row, so that is tested before its length is read.
        if (!row || row->length() != std::size_t(cols))
            bad(std::string(field) + " has the wrong size");
        out.push_back(row->toIntVector());
    }
    return out;
}

std::vector<std::vector<double>> doubleTable(const NodePtr &n, int rows, int cols,
                                             const char *field)
{
    if (!n)
        bad(std::string(field) + " is missing");
    const Node &a = n->expectArray("[[D");
    if (a.length() != std::size_t(rows))
        bad(std::string(field) + " has the wrong size");
    std::vector<std::vector<double>> out;
    for (const NodePtr &row : a.refs) {
        if (!row || row->length() != std::size_t(cols))
            bad(std::string(field) + " has the wrong size");
        out.push_back(row->toDoubleVector());
    }
    return out;
}

NodePtr intTableNode(const std::vector<std::vector<std::int32_t>> &t)
{
    std::vector<NodePtr> rows;
    for (const auto &r : t)
        rows.push_back(Node::makeIntArray(r));
    return Node::makeArrayOfArrays(ClassDesc::array("[[I", suid::intArray2), rows);
}

NodePtr doubleTableNode(const std::vector<std::vector<double>> &t)
{
    std::vector<NodePtr> rows;
    for (const auto &r : t)
        rows.push_back(Node::makeDoubleArray(r));
    return Node::makeArrayOfArrays(ClassDesc::array("[[D", suid::doubleArray2), rows);
}

} // namespace

// ---------------------------------------------------------------- construction

SearchMatrix::SearchMatrix(const QStringList &sequences, int cpos_) : cpos(cpos_)
{
    if (sequences.isEmpty())
        throw std::out_of_range("no training sequences");
    // The first sequence sets the window length. Later ones may be shorter, in which case they add
    // nothing to the last positions and those columns have smaller sums, but a longer one would
    // write past the matrix and is refused.
    xdim = int(sequences.first().size());
    matrix.assign(std::size_t(xdim), std::vector<std::int32_t>(alphabet, 0));
    information = std::vector<double>(std::size_t(xdim), 0.0);
    for (const QString &s : sequences) {
        if (s.size() > xdim)
            throw std::out_of_range("training sequence longer than the first one");
        requireLetters(s, true);
    }
    // The length test is off because the loop above has already accepted the shorter sequences.
    for (const QString &s : sequences)
        countSequence(s, +1, false);
    buildLogProbMatrix();
}

SearchMatrix::SearchMatrix(int length, int cpos_) : xdim(length < 0 ? 0 : length), cpos(cpos_)
{
    // Only the counts are allocated here. getRawScore throws until a call that rebuilds the log
    // scores, such as addSequence, has been made.
    matrix.assign(std::size_t(xdim), std::vector<std::int32_t>(alphabet, 0));
}

QString SearchMatrix::lengthMessage(qsizetype length) const
{
    return QStringLiteral("Length should be: ") + QString::number(xdim) + QStringLiteral("\nwas: ") +
           QString::number(length);
}

void SearchMatrix::countSequence(const QString &text, int delta, bool checkLength)
{
    if (checkLength && text.size() != xdim)
        throw SequenceLengthException(lengthMessage(text.size()));
    // Length and letters are both checked before the first count changes, so a rejected sequence
    // leaves the matrix as it was.
    requireLetters(text, true);
    for (qsizetype i = 0; i < text.size(); ++i)
        matrix[std::size_t(i)][std::size_t(letterIndex(text[i].unicode()))] += delta;
}

void SearchMatrix::addSequence(const QString &text)
{
    countSequence(text, +1, true);
    buildLogProbMatrix();
}

void SearchMatrix::removeSequence(const QString &text)
{
    countSequence(text, -1, true);
    buildLogProbMatrix();
}

void SearchMatrix::addSearchMatrix(const SearchMatrix &other)
{
    // The error reports this matrix's length as the expected one. Just the counts are added; the
    // background and the limits of the other matrix are ignored.
    if (other.getSequenceLength() != xdim)
        throw SequenceLengthException(lengthMessage(other.getSequenceLength()));
    for (int i = 0; i < xdim; ++i)
        for (int j = 0; j < alphabet; ++j)
            matrix[std::size_t(i)][std::size_t(j)] += other.matrix[std::size_t(i)][std::size_t(j)];
    buildLogProbMatrix();
}

void SearchMatrix::setFrequencyMatrix(const QStringList &sequences)
{
    // Upper case is required because the counting loop subtracts 'A' directly, and 'a' would land
    // at index 32, past the end of freq.
    for (const QString &s : sequences)
        requireLetters(s, false);
    std::vector<std::int32_t> freq(alphabet, 0);
    int total = 0;
    for (const QString &s : sequences)
        for (const QChar c : s) {
            ++freq[std::size_t(c.unicode() - u'A')];
            ++total;
        }
    aafrequency = freq;
    aacount = total;
    buildLogProbMatrix();
}

void SearchMatrix::setFrequencyMatrix(const SearchMatrix &other)
{
    // Uses the other matrix's letter totals, summed over its window positions, as the background.
    // The new values are collected in locals and assigned at the end.
    std::vector<std::int32_t> freq(alphabet, 0);
    int total = 0;
    for (int j = 0; j < alphabet; ++j) {
        freq[std::size_t(j)] = other.getRowSum(j);
        total += freq[std::size_t(j)];
    }
    aafrequency = freq;
    aacount = total;
    buildLogProbMatrix();
}

void SearchMatrix::setLimits(double cutoff_, double upper)
{
    cutoff = cutoff_;
    rawcutoff = cutoff_;
    uppercut = upper;
    // Chosen so that raw2normalizedScore gives 0.5 at the cutoff and 1 at the upper limit. With
    // limits 2 and 6, fn is 0.125. The two limits must differ, since their difference is the
    // divisor.
    fn = 0.5 / (upper - cutoff_);
}

void SearchMatrix::buildLogProbMatrix()
{
    logprobmatrix.assign(std::size_t(xdim), std::vector<double>(alphabet, 0.0));
    for (int i = 0; i < xdim; ++i) {
        // Held as double so that the divisions below are not integer divisions.
        const double n = getColumnSum(i);
        for (int j = 0; j < alphabet; ++j) {
            const double m = matrix[std::size_t(i)][std::size_t(j)];
            double v;
            // With a background, the share of the letter in this column is also divided by its
            // background share. For m = 3, n = 9 and q = 0.1 the score is log(0.15 / 0.9), about
            // -1.79; without a background it is log(3 / 9), about -1.10.
            if (aafrequency) {
                const double q = double((*aafrequency)[std::size_t(j)]) / double(aacount);
                v = std::log(0.05 * m / (n * q));
            } else {
                v = std::log(m / n);
            }
            // A letter never seen at this position gives log(0), and an empty column or background
            // gives 0 / 0. Both are replaced by the score of one hit in n + 1, so one unseen
            // letter lowers the sum but does not make it minus infinity. With n = 9 that is
            // log(0.1), about -2.30.
            if (std::isnan(v) || std::isinf(v))
                v = std::log(1.0 / (n + 1.0));
            logprobmatrix[std::size_t(i)][std::size_t(j)] = v;
        }
    }
}

// ---------------------------------------------------------------- scoring

double SearchMatrix::rawScoreAt(const QChar *window) const
{
    double raw = 0.0;
    // Reads xdim characters from the pointer without knowing where the text ends, so the caller
    // must make sure that many follow and that the score table has xdim rows.
    for (int i = 0; i < xdim; ++i) {
        const int k = letterIndex(window[i].unicode());
        if (k < 0)
            letterOutOfRange(window[i]);
        raw += logprobmatrix[std::size_t(i)][std::size_t(k)];
    }
    return raw;
}

double SearchMatrix::getRawScore(const QString &window) const
{
    if (window.size() != xdim)
        throw SequenceLengthException(lengthMessage(window.size()));
    // An empty matrix or one whose scores were never built is refused here, because rawScoreAt
    // would index a table that is not there.
    if (xdim == 0 || logprobmatrix.size() != std::size_t(xdim))
        throw std::out_of_range("matrix has no scores");
    return rawScoreAt(window.constData());
}

double SearchMatrix::getScore(const QString &window) const
{
    const double raw = getRawScore(window);
    // The value -1 in either limit means that no limits apply, and the raw sum is returned
    // unscaled.
    if (uppercut == -1.0 || cutoff == -1.0)
        return raw;
    return (raw - cutoff) * fn + cutoff;
}

double SearchMatrix::raw2normalizedScore(double raw) const
{
    // A straight line through 1 at the upper limit, cut off at 0 and 1. With limits 2 and 6, a raw
    // score of 4 gives 1 + 0.125 * (4 - 6) = 0.75, while anything below -2 gives 0.
    const double p = 1.0 + fn * (raw - uppercut);
    if (p < 0.0)
        return 0.0;
    if (p > 1.0)
        return 1.0;
    return p;
}

SignalPeptideScan SearchMatrix::scanSignalPeptide(const QString &sequence) const
{
    SignalPeptideScan r;
    // Only the first scanLength letters can be part of a window, so unusual letters further on
    // never cause an exception.
    const int length = int(std::min<qsizetype>(sequence.size(), scanLength));
    const int w = xdim;
    const int c = cpos + 1;
    // The table is required only if at least one window will be scored. A sequence too short for
    // that returns the initial position of the result, with a probability computed from its
    // initial best value.
    if (length - w - 1 > 0 && (xdim == 0 || logprobmatrix.size() != std::size_t(xdim)))
        throw std::out_of_range("matrix has no scores");
    const QChar *p = sequence.constData();
    // For 30 letters and a window of 15, the starts run from 0 to 13. The length was bounded
    // above, so each window lies inside the text.
    for (int s = 0; s < length - w - 1; ++s) {
        const double raw = rawScoreAt(p + s);
        // The strict comparison keeps the earliest of several equally good windows. The reported
        // position is the start plus cpos + 1: start 4 with cpos 12 gives 17.
        if (raw > r.best) {
            r.best = raw;
            r.position = s + c;
        }
    }
    r.probability = float(raw2normalizedScore(r.best));
    return r;
}

// ---------------------------------------------------------------- inspection

int SearchMatrix::getColumnSum(int position) const
{
    // A matrix without cells answers -1 for whatever position is asked, before the range test.
    if (xdim == 0 || ydim == 0)
        return -1;
    if (position < 0 || position >= xdim)
        throw std::out_of_range("position outside the matrix");
    int sum = 0;
    for (std::int32_t v : matrix[std::size_t(position)])
        sum += v;
    return sum;
}

int SearchMatrix::getRowSum(int letter) const
{
    if (xdim == 0 || ydim == 0)
        return -1;
    if (letter < 0 || letter >= alphabet)
        throw std::out_of_range("letter outside the matrix");
    // Adds the count of one letter over all window positions; setFrequencyMatrix builds its
    // background from these totals.
    int sum = 0;
    for (const auto &row : matrix)
        sum += row[std::size_t(letter)];
    return sum;
}

double SearchMatrix::getInformation(int position)
{
    if (position >= xdim)
        throw SequenceLengthException(QStringLiteral("Position should be maximal: ") +
                                      QString::number(xdim) + QStringLiteral("\nwas: ") +
                                      QString::number(position));
    if (position < 0)
        throw std::out_of_range("negative position");
    // Ratios are computed for all positions even though one is asked for, because the whole table
    // is stored in probmatrix as a side effect. That is why this method is not const.
    std::vector<std::vector<double>> ratios(std::size_t(xdim), std::vector<double>(alphabet, 0.0));
    for (int i = 0; i < xdim; ++i) {
        const double n = getColumnSum(i);
        for (int j = 0; j < alphabet; ++j) {
            const double m = matrix[std::size_t(i)][std::size_t(j)];
            double v;
            if (aafrequency) {
                const double q = double((*aafrequency)[std::size_t(j)]) / double(aacount);
                v = 0.05 * m / (n * q);
            } else {
                v = m / n;
            }
            // An empty column gives 0 / 0 and is stored as 0 rather than NaN.
            ratios[std::size_t(i)][std::size_t(j)] = std::isnan(v) ? 0.0 : v;
        }
    }
    probmatrix = ratios;
    double sum = 0.0;
    for (int j = 0; j < alphabet; ++j) {
        const double p = ratios[std::size_t(position)][std::size_t(j)];
        double t = std::log(p);
        // For a ratio of 0 the logarithm is minus infinity, and its product with 0 would be NaN.
        // Setting it to 0 makes the term vanish, as is usual for entropy sums.
        if (std::isinf(t))
            t = 0.0;
        sum += t * p / std::log(2.0);
    }
    // The constant equals log2(26). Without a background, a column spread evenly over 26 letters
    // comes out near 0 and a column with a single letter gives about 4.70 bits.
    return 4.700439718141092 + sum;
}

void SearchMatrix::writeMatrix(const QString &file)
{
    QByteArray out;
    out += '\t';
    for (int i = 0; i < xdim; ++i)
        out += QByteArray::number(i) + '\t';
    out += '\n';
    for (int j = 0; j < alphabet; ++j) {
        out += char('A' + j);
        out += '\t';
        for (int i = 0; i < xdim; ++i)
            out += QByteArray::number(matrix[std::size_t(i)][std::size_t(j)]) + '\t';
        out += '\n';
    }
    out += '\t';
    for (int i = 0; i < xdim; ++i)
        out += numtext::doubleToString(getInformation(i)).toLocal8Bit() + '\t';
    out += '\n';
    QString error;
    if (!writeFileAtomically(file, out, &error))
        throw Error("cannot write " + error.toStdString());
}

// ---------------------------------------------------------------- model file

std::map<std::string, std::int64_t> SearchMatrix::streamClasses()
{
    return {{"jspp.SearchMatrix", serialVersionUID},
            {"[I", objstream::suid::intArray},
            {"[[I", objstream::suid::intArray2},
            {"[D", objstream::suid::doubleArray},
            {"[[D", objstream::suid::doubleArray2}};
}

SearchMatrix SearchMatrix::fromStream(const QByteArray &data)
{
    Limits limits;
    limits.maxDepth = 4;
    limits.maxArrayLength = 1 << 16;
    limits.maxTotalElements = 1 << 20;
    limits.maxHandles = 1 << 16;
    const NodePtr root = readStream(data, streamClasses(), limits);
    if (!root)
        bad("the stream holds null");
    const Node &n = root->expectObject("jspp.SearchMatrix");
    SearchMatrix m;
    m.xdim = n.intField("xdim");
    m.ydim = n.intField("ydim");
    m.cpos = n.intField("cpos");
    if (m.xdim < 1 || m.xdim > 1000)
        bad("window length " + std::to_string(m.xdim));
    if (m.ydim != alphabet)
        bad("alphabet size " + std::to_string(m.ydim));
    if (m.cpos < 0 || m.cpos >= m.xdim)
        bad("cleavage offset outside the window");
    m.aacount = n.intField("aacount");
    m.cutoff = n.doubleField("cutoff");
    m.rawcutoff = n.doubleField("rawcutoff");
    m.uppercut = n.doubleField("uppercut");
    m.fn = n.doubleField("fn");
    m.matrix = intTable(n.refField("matrix"), m.xdim, alphabet, "matrix");
    // Counts are numbers of training windows: never negative, and every
    // column and row total must fit the 32-bit sums taken from them.
    {
        std::vector<std::int64_t> rows(alphabet, 0);
        for (const auto &column : m.matrix) {
            std::int64_t sum = 0;
            for (int j = 0; j < alphabet; ++j) {
                const std::int32_t v = column[std::size_t(j)];
                if (v < 0)
                    bad("negative count");
                sum += v;
                rows[std::size_t(j)] += v;
            }
            if (sum > std::numeric_limits<std::int32_t>::max())
                bad("counts too large");
        }
        for (std::int64_t r : rows)
            if (r > std::numeric_limits<std::int32_t>::max())
                bad("counts too large");
    }
    m.logprobmatrix = doubleTable(n.refField("logprobmatrix"), m.xdim, alphabet, "logprobmatrix");
    if (const NodePtr f = n.refField("aafrequency")) {
        if (f->length() != std::size_t(alphabet))
            bad("aafrequency has the wrong size");
        m.aafrequency = f->toIntVector();
        std::int64_t sum = 0;
        for (std::int32_t v : *m.aafrequency) {
            if (v < 0)
                bad("negative background count");
            sum += v;
        }
        if (sum > std::numeric_limits<std::int32_t>::max())
            bad("background counts too large");
    }
    if (const NodePtr f = n.refField("information")) {
        if (f->length() != std::size_t(m.xdim))
            bad("information has the wrong size");
        m.information = f->toDoubleVector();
    }
    if (const NodePtr f = n.refField("positions"))
        m.positions = f->toIntVector();
    if (const NodePtr f = n.refField("probmatrix"))
        m.probmatrix = doubleTable(f, m.xdim, alphabet, "probmatrix");
    return m;
}

QByteArray SearchMatrix::toStream() const
{
    NodePtr n = Node::makeObject(matrixDesc());
    n->setField("aacount", Value::Int(aacount));
    n->setField("cpos", Value::Int(cpos));
    n->setField("cutoff", Value::Double(cutoff));
    n->setField("fn", Value::Double(fn));
    n->setField("rawcutoff", Value::Double(rawcutoff));
    n->setField("uppercut", Value::Double(uppercut));
    n->setField("xdim", Value::Int(xdim));
    n->setField("ydim", Value::Int(ydim));
    // Optional tables are written only when they exist. An empty score table is left out as well,
    // but fromStream insists on one, so build the scores before saving a matrix that is to be
    // loaded again.
    if (aafrequency)
        n->setField("aafrequency", Value::Ref(Node::makeIntArray(*aafrequency)));
    if (information)
        n->setField("information", Value::Ref(Node::makeDoubleArray(*information)));
    if (!logprobmatrix.empty())
        n->setField("logprobmatrix", Value::Ref(doubleTableNode(logprobmatrix)));
    n->setField("matrix", Value::Ref(intTableNode(matrix)));
    if (positions)
        n->setField("positions", Value::Ref(Node::makeIntArray(*positions)));
    if (probmatrix)
        n->setField("probmatrix", Value::Ref(doubleTableNode(*probmatrix)));
    return writeStream(n);
}

SearchMatrix SearchMatrix::load(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw FormatError("cannot open " + path.toStdString());
    constexpr qint64 maxSize = 16 << 20;
    if (f.size() > maxSize)
        throw FormatError(path.toStdString() + " is too large for a matrix");
    const QByteArray data = f.read(maxSize + 1);
    if (data.size() > maxSize)
        throw FormatError(path.toStdString() + " is too large for a matrix");
    try {
        return fromStream(data);
    } catch (const FormatError &e) {
        throw FormatError(path.toStdString() + ": " + e.what());
    }
}

} // namespace pelnora
