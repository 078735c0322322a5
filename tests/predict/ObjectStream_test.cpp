// Object-stream reader and writer against streams written by the platform's
// own serialization (fixtures/*.ser, made by fixtures/golden-src).

#include "predict/ObjectStream.h"

#include "predict/SearchMatrix.h"
#include "predict/TMHSearch.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pelnora;
using namespace pelnora::objstream;

namespace {

// A fixture that cannot be opened is recorded as a failure but does not stop the test. readAll
// then gives an empty array, which readStream rejects with ObjectStreamError, so the file name in
// the failure text explains the errors that follow it.
QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(PELNORA_SOURCE_DIR "/tests/predict/fixtures/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// The model files' classes come from their readers; the fixtures were
// written apart from them, so a wrong serial number fails to read them.
ClassWhitelist matrixClasses() { return SearchMatrix::streamClasses(); }

ClassWhitelist helixClasses() { return phmm::TMHSearch::streamClasses(); }

// The mapping is a hashtable with strings as keys and values. Strings have their own record kind
// in the stream and carry no class descriptor, so they need no entry here.
ClassWhitelist mappingClasses()
{
    ClassWhitelist w;
    addHashtableClasses(w);
    return w;
}

// The matrix of the fixture, built here from scratch.
NodePtr buildMatrix()
{
    auto desc = std::make_shared<ClassDesc>();
    desc->name = "jspp.SearchMatrix";
    desc->serialVersionUID = SearchMatrix::serialVersionUID;
    desc->fields = {{'I', "aacount", ""},  {'I', "cpos", ""},         {'D', "cutoff", ""},
                    {'D', "fn", ""},       {'D', "rawcutoff", ""},    {'D', "uppercut", ""},
                    {'I', "xdim", ""},     {'I', "ydim", ""},         {'[', "aafrequency", "[I"},
                    {'[', "information", "[D"}, {'[', "logprobmatrix", "[[D"},
                    {'[', "matrix", "[[I"}, {'[', "positions", "[I"}, {'[', "probmatrix", "[[D"}};
    std::vector<std::int32_t> freq(26);
    int total = 0;
    for (int j = 0; j < 26; ++j) {
        freq[j] = 10 + j;
        total += freq[j];
    }
    std::vector<std::vector<std::int32_t>> counts(3, std::vector<std::int32_t>(26, 0));
    counts[0][0] = 3;
    counts[0]['L' - 'A'] = 1;
    counts[1][0] = 2;
    counts[1]['S' - 'A'] = 2;
    counts[2]['K' - 'A'] = 4;
    std::vector<NodePtr> countRows, logRows;
    for (int i = 0; i < 3; ++i) {
        std::vector<double> lp(26);
        for (int j = 0; j < 26; ++j)
            lp[j] = counts[i][j] == 0 ? -std::numeric_limits<double>::infinity()
                                      : std::log(0.05 * counts[i][j] / (4.0 * freq[j] / total));
        countRows.push_back(Node::makeIntArray(counts[i]));
        logRows.push_back(Node::makeDoubleArray(lp));
    }
    NodePtr m = Node::makeObject(desc);
    m->setField("xdim", Value::Int(3));
    m->setField("ydim", Value::Int(26));
    m->setField("cpos", Value::Int(1));
    m->setField("aacount", Value::Int(total));
    m->setField("cutoff", Value::Double(-1.5));
    m->setField("rawcutoff", Value::Double(-1.5));
    m->setField("uppercut", Value::Double(2.25));
    m->setField("fn", Value::Double(0.5 / (2.25 - -1.5)));
    m->setField("aafrequency", Value::Ref(Node::makeIntArray(freq)));
    m->setField("information", Value::Ref(Node::makeDoubleArray({0, 0, 0})));
    m->setField("logprobmatrix",
                Value::Ref(Node::makeArrayOfArrays(ClassDesc::array("[[D", suid::doubleArray2), logRows)));
    m->setField("matrix",
                Value::Ref(Node::makeArrayOfArrays(ClassDesc::array("[[I", suid::intArray2), countRows)));
    return m;
}

} // namespace

TEST(ObjectStream, ReadsMatrixWrittenByThePlatform)
{
    const NodePtr root = readStream(fixture("searchmatrix.ser"), matrixClasses());
    const Node &m = root->expectObject("jspp.SearchMatrix");
    EXPECT_EQ(m.intField("xdim"), 3);
    EXPECT_EQ(m.intField("ydim"), 26);
    EXPECT_EQ(m.intField("cpos"), 1);
    EXPECT_EQ(m.intField("aacount"), 585);
    EXPECT_EQ(m.doubleField("cutoff"), -1.5);
    EXPECT_EQ(m.doubleField("uppercut"), 2.25);
    // A null reference in the stream comes back as a null node pointer, not as an empty array, so
    // callers have to test for it before they follow the field.
    EXPECT_EQ(m.refField("positions"), nullptr);
    EXPECT_EQ(m.refField("probmatrix"), nullptr);
    EXPECT_EQ(m.refField("information")->toDoubleVector(), std::vector<double>(3, 0.0));
    const Node &rows = m.refField("matrix")->expectArray("[[I");
    // The length check is fatal because the next line indexes row 2. Column 10 there is K, the
    // single letter counted in that row.
    ASSERT_EQ(rows.length(), 3u);
    EXPECT_EQ(rows.refs[2]->toIntVector()[10], 4);
    const Node &lp = m.refField("logprobmatrix")->expectArray("[[D");
    // Column 1 of row 0 is B, which has a count of 0. Infinity has to survive reading with its
    // sign, hence the two conditions.
    EXPECT_TRUE(std::isinf(lp.refs[0]->reals[1]) && lp.refs[0]->reals[1] < 0);
    EXPECT_NEAR(lp.refs[0]->reals[0], std::log(0.05 * 3 / (4.0 * 10 / 585)), 1e-15);
    // Asking for a field as the wrong type or a missing field is a load error.
    EXPECT_THROW(m.doubleField("xdim"), ObjectStreamError);
    EXPECT_THROW(m.intField("nosuchfield"), ObjectStreamError);
    EXPECT_THROW(m.refField("information")->toIntVector(), ObjectStreamError);
}

TEST(ObjectStream, WriterReproducesPlatformBytes)
{
    // Round trip of every fixture, and a tree built from scratch.
    const std::vector<std::pair<const char *, ClassWhitelist>> cases = {
        {"searchmatrix.ser", matrixClasses()},
        {"searchmatrix_shared.ser", matrixClasses()},
        {"tmhsearch.ser", helixClasses()},
        {"mapping.ser", mappingClasses()}};
    for (const auto &[name, classes] : cases) {
        // Comparing whole byte arrays covers what a comparison of field values would miss, such as
        // the order of table entries, shared references and the layout of class descriptors.
        const QByteArray bytes = fixture(name);
        EXPECT_EQ(writeStream(readStream(bytes, classes)), bytes) << name;
    }
    // This tree never went through the reader, so the match shows that the writer needs nothing
    // that only reading would leave in the nodes.
    EXPECT_EQ(writeStream(buildMatrix()), fixture("searchmatrix.ser"));
}

TEST(ObjectStream, SharedArraysAreReferences)
{
    const NodePtr root = readStream(fixture("searchmatrix_shared.ser"), matrixClasses());
    // These compare node pointers, not contents. Equality means that both fields lead to one
    // array, so a change made through one of them is seen through the other.
    EXPECT_EQ(root->refField("positions"), root->refField("aafrequency"));
    EXPECT_EQ(root->refField("probmatrix"), root->refField("logprobmatrix"));
    EXPECT_EQ(root->refField("information"), nullptr);
    EXPECT_TRUE(std::isnan(root->refField("logprobmatrix")->refs[1]->reals[0]));

    // Writing the same node twice in a tree gives one array and a reference.
    NodePtr m = buildMatrix();
    // The copied Value refers to the same node, and both fields have the type "[I", so the setter
    // accepts it. After writing and reading, the two fields must again meet in one node, though a
    // different one from that in m.
    m->setField("positions", m->field("aafrequency"));
    NodePtr back = readStream(writeStream(m), matrixClasses());
    EXPECT_EQ(back->refField("positions"), back->refField("aafrequency"));
}

TEST(ObjectStream, ANodeFreedBetweenWritesIsNoReferenceForALaterOne)
{
    // The caller lets go of each text once it is written; a later text may
    // then be allocated where the first was, and must still be written whole.
    ObjectWriter w;
    const QStringList texts = {QStringLiteral("first"), QStringLiteral("second"),
                               QStringLiteral("third")};
    for (const QString &t : texts)
        w.writeObject(Node::makeString(t));
    ObjectReader r(w.data(), ClassWhitelist{});
    for (const QString &t : texts) {
        const NodePtr n = r.readObject();
        ASSERT_TRUE(n);
        EXPECT_EQ(n->text, t);
    }
    EXPECT_TRUE(r.atEnd());
}

TEST(ObjectStream, HelixModelWithCharacterTable)
{
    const NodePtr root = readStream(fixture("tmhsearch.ser"), helixClasses());
    const Node &t = root->expectObject("phmm.TMHSearch");
    // Exact comparison is right here: the stream holds the bits of the double, so nothing is
    // rounded on the way.
    EXPECT_EQ(t.doubleField("cutoff"), -8.2239116728339);
    EXPECT_EQ(t.doubleField("accuracy"), 0.9670443729763694);
    const Node &dp = t.refField("dp")->expectObject("phmm.DynamicProgrammingMatrix");
    EXPECT_EQ(dp.refField("sequence"), nullptr);
    EXPECT_EQ(dp.refField("fdmmx"), nullptr);
    EXPECT_EQ(dp.refField("bgprob")->length(), 26u);
    const Node &hmm = dp.refField("hmm")->expectObject("phmm.ProfileHMM");
    // A model of size 2 has positions 0 to 2, which is why the emission table below has three
    // entries.
    EXPECT_EQ(hmm.intField("size"), 2);
    EXPECT_TRUE(hmm.boolField("correctstartprobs"));
    EXPECT_EQ(hmm.doubleField("transss"), 0.999);
    const Node &emis = hmm.refField("emis")->expectArray("[[[D");
    ASSERT_EQ(emis.length(), 3u);
    EXPECT_EQ(emis.refs[2]->expectArray("[[D").refs[1]->reals.size(), 26u);

    // The entries come in the order in which the stream holds them, which is the table's bucket
    // order and not the alphabet. The loop below therefore checks each pair by itself: C, for
    // example, must map to 2.
    const auto entries = hashtableEntries(*hmm.refField("ht"));
    ASSERT_EQ(entries.size(), 26u);
    std::vector<std::pair<NodePtr, NodePtr>> built;
    for (const auto &[k, v] : entries)
        EXPECT_EQ(characterValue(k) - u'A', integerValue(v));
    // The same table built in insertion order A..Z is written exactly as the platform wrote it.
    for (int k = 0; k < 26; ++k)
        built.emplace_back(makeCharacter(char16_t(u'A' + k)), makeInteger(k));
    const NodePtr table = makeHashtable(built);
    // Reading back the order of the table just built and comparing it index by index checks the
    // hashing and bucket placement in makeHashtable, not merely that the same keys are present.
    const auto order = hashtableEntries(*table);
    for (std::size_t i = 0; i < 26; ++i)
        EXPECT_EQ(characterValue(order[i].first), characterValue(entries[i].first)) << i;
    // The order of entries alone would not show a wrong load factor or threshold, yet both are
    // fields of the written object.
    EXPECT_EQ(table->floatField("loadFactor"), hmm.refField("ht")->floatField("loadFactor"));
    EXPECT_EQ(table->intField("threshold"), hmm.refField("ht")->intField("threshold"));
}

TEST(ObjectStream, StringTableMatchesPlatform)
{
    const QByteArray bytes = fixture("mapping.ser");
    const auto entries = hashtableEntries(*readStream(bytes, mappingClasses()));
    ASSERT_EQ(entries.size(), 12u);
    // The strings turn up in bucket order, so the flags collect over the whole loop. The three
    // keys are the hard ones for the platform's modified UTF-8: characters of several bytes, an
    // embedded NUL, and no characters at all.
    bool sawUmlaut = false, sawNul = false, sawEmpty = false;
    for (const auto &[k, v] : entries) {
        sawUmlaut |= k->text == QString::fromUtf8("S\xC3\xA4ure \xE2\x9C\x93 organism");
        sawNul |= k->text == QStringLiteral("nul") + QChar(0) + QStringLiteral("char");
        sawEmpty |= k->text.isEmpty();
        EXPECT_TRUE(v->text.startsWith(QLatin1String("PNR")));
    }
    EXPECT_TRUE(sawUmlaut && sawNul && sawEmpty);

    // Built from scratch in the generator's insertion order.
    const QStringList names = {QStringLiteral("Escherichia coli K-12 MG1655"),
                               QStringLiteral("Bacillus subtilis subsp. subtilis str. 168"),
                               QString(),
                               QString::fromUtf8("S\xC3\xA4ure \xE2\x9C\x93 organism"),
                               QStringLiteral("nul") + QChar(0) + QStringLiteral("char"),
                               QStringLiteral("Staphylococcus aureus"),
                               QStringLiteral("Homo sapiens"),
                               QStringLiteral("Mycoplasma genitalium"),
                               QStringLiteral("Halobacterium salinarum"),
                               QStringLiteral("Thermus thermophilus"),
                               QStringLiteral("Saccharomyces cerevisiae"),
                               QStringLiteral("Pseudomonas aeruginosa")};
    std::vector<std::pair<NodePtr, NodePtr>> built;
    // The values count in steps of two, padded to four digits: i = 1 gives PNR0002.pnr and i = 11
    // gives PNR0022.pnr.
    for (int i = 0; i < names.size(); ++i)
        built.emplace_back(Node::makeString(names[i]),
                           Node::makeString(QStringLiteral("PNR%1.pnr").arg(i * 2, 4, 10, QChar('0'))));
    EXPECT_EQ(writeStream(makeHashtable(built)), bytes);
    // The first name is already in the list. A second entry with an equal key must be refused even
    // though its value and its node differ.
    built.push_back({Node::makeString(names[0]), Node::makeString(QStringLiteral("x"))});
    EXPECT_THROW(makeHashtable(built), ObjectStreamError);
}

TEST(ObjectStream, RejectsMalformedStreams)
{
    const QByteArray good = fixture("searchmatrix.ser");
    // Changes the first match only. Each replacement used below has the length of its pattern, so
    // the bytes after it keep their place and the changed value is the sole damage. The patterns
    // contain NUL bytes, hence the explicit sizes where they are built.
    auto patched = [&](const QByteArray &from, const QByteArray &to) {
        QByteArray b = good;
        const qsizetype at = b.indexOf(from);
        EXPECT_GE(at, 0);
        return b.replace(at, from.size(), to);
    };
    ClassWhitelist noArrays2 = matrixClasses();
    noArrays2.erase("[[I");
    ClassWhitelist wrongSuid = matrixClasses();
    wrongSuid["jspp.SearchMatrix"] = 1;
    Limits shallow;
    shallow.maxDepth = 1;
    Limits shortArrays;
    // One less than the 26 letters of a row, so the limit is missed by the smallest possible step.
    shortArrays.maxArrayLength = 25;

    struct Case {
        const char *what;
        QByteArray bytes;
        ClassWhitelist classes;
        Limits limits;
    };
    // The untouched bytes load with matrixClasses and default limits in the tests above, so each
    // throw comes from the one thing its row changes. In the length rows 0x1a is 26; it becomes
    // 0x7fffffff, the largest positive length, and then -1, so both ends of the signed range are
    // refused.
    const std::vector<Case> cases = {
        {"empty", QByteArray(), matrixClasses(), {}},
        {"bad magic", QByteArray("\xAC\xEE\x00\x05", 4) + good.mid(4), matrixClasses(), {}},
        {"bad version", QByteArray("\xAC\xED\x00\x04", 4) + good.mid(4), matrixClasses(), {}},
        {"class not expected", good, noArrays2, {}},
        {"other serial version", good, wrongSuid, {}},
        {"nesting too deep", good, matrixClasses(), shallow},
        {"array too long", good, matrixClasses(), shortArrays},
        {"field of another type", patched(QByteArray("t\x00\x02[I", 5), QByteArray("t\x00\x02[D", 5)),
         matrixClasses(), {}},
        {"bad type signature", patched(QByteArray("t\x00\x02[I", 5), QByteArray("t\x00\x02[Q", 5)),
         matrixClasses(), {}},
        {"unknown handle", patched(QByteArray("q\x00~\x00", 4), QByteArray("q\x00~\x7F", 4)),
         matrixClasses(), {}},
        {"huge array length", patched(QByteArray("\x78\x70\x00\x00\x00\x1a", 6),
                                      QByteArray("\x78\x70\x7f\xff\xff\xff", 6)),
         matrixClasses(), {}},
        {"negative array length", patched(QByteArray("\x78\x70\x00\x00\x00\x1a", 6),
                                          QByteArray("\x78\x70\xff\xff\xff\xff", 6)),
         matrixClasses(), {}},
        {"trailing data", good + QByteArray(1, '\x70'), matrixClasses(), {}},
    };
    for (const Case &c : cases) {
        EXPECT_THROW(readStream(c.bytes, c.classes, c.limits), ObjectStreamError) << c.what;
    }
    // A lone string is a valid stream, but not the object a caller expects.
    const NodePtr s = readStream(QByteArray("\xAC\xED\x00\x05\x74\x00\x01X", 8), matrixClasses());
    EXPECT_EQ(s->text, QStringLiteral("X"));
    EXPECT_THROW(s->expectObject("jspp.SearchMatrix"), ObjectStreamError);
}

TEST(ObjectStream, DamagedBytesNeverCrash)
{
    // Every truncation fails cleanly; every single damaged byte either still
    // reads or fails with a load error.
    for (const char *name : {"searchmatrix.ser", "tmhsearch.ser", "mapping.ser"}) {
        const QByteArray good = fixture(name);
        ClassWhitelist all = matrixClasses();
        // One list serves the three fixtures. insert keeps the entry already there, which is
        // harmless for the array classes in both lists because their versions are the same.
        for (const auto &kv : helixClasses())
            all.insert(kv);
        // The loop ends one short of the full size, since the complete stream is valid. A cut at 0
        // is the empty stream.
        for (qsizetype n = 0; n < good.size(); ++n)
            EXPECT_THROW(readStream(good.left(n), all), ObjectStreamError) << name << " cut at " << n;
        for (qsizetype i = 0; i < good.size(); ++i) {
            // The masks flip all bits, the lowest bit and the highest bit. A byte 0x1a turns into
            // 0xe5, 0x1b and 0x9a, which gives a wild value, a near miss and a changed sign in a
            // leading length byte.
            for (char x : {'\xFF', '\x01', '\x80'}) {
                QByteArray b = good;
                b[i] = char(b[i] ^ x);
                // Just the load error is caught. Another exception, such as a failed allocation
                // after a damaged length, escapes and fails the test.
                try {
                    readStream(b, all);
                } catch (const ObjectStreamError &) {
                }
            }
        }
    }
}

TEST(ObjectStream, TreeShapeIsChecked)
{
    NodePtr m = buildMatrix();
    EXPECT_THROW(m->setField("xdim", Value::Double(1.0)), ObjectStreamError);
    EXPECT_THROW(m->setField("aafrequency", Value::Ref(Node::makeDoubleArray({1.0}))), ObjectStreamError);
    EXPECT_THROW(m->setField("nosuch", Value::Int(1)), ObjectStreamError);
    EXPECT_THROW(Node::makeArrayOfArrays(ClassDesc::array("[[D", suid::doubleArray2),
                                         {Node::makeIntArray({1})}),
                 ObjectStreamError);
    EXPECT_THROW(ClassDesc::array("D", 0), ObjectStreamError);
    // A value forced into a field behind the setter's back is refused by the writer.
    m->classData[0].fields[0] = Value::Double(2.0);
    EXPECT_THROW(writeStream(m), ObjectStreamError);
}
