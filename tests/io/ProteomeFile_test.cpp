#include "base/BinaryIO.h"
#include "base/Console.h"
#include "io/ProteomeFile.h"
#include "model/Protein.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pelnora;

namespace {

// Fills the fields a record stores. A protein without predictions is built with -1 for the mature
// pI, the mature mass, the probability and the helix count, and with 0 as cleavage position.
ProteinPtr makeProtein(const QString &acc, const QString &name, const QString &shortName,
                       float pI, float mw, float cpI, float cmw, int pos, float prob,
                       std::int16_t helices)
{
    auto p = std::make_shared<Protein>();
    p->setAccNo(acc);
    p->setName(name);
    p->setShortName(shortName);
    p->setIEP(pI);
    p->setMass(mw);
    p->setCleavedIEP(cpI);
    p->setCleavedMW(cmw);
    p->setCleavagePosition(pos, prob);
    p->setTMhelices(helices);
    return p;
}

// Keeps the lines the writers print.
struct RecordedLines : console::Lines {
    struct Line {
        bool error = false;
        QString text;
    };
    void out(const QString &line) override { lines.push_back({false, line}); }
    void err(const QString &line) override { lines.push_back({true, line}); }
    std::vector<Line> lines;
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // ASSERT_TRUE returns without a value and so can't be used in a function with a result. A file
    // that does not open is reported here, and the caller then gets empty bytes.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

std::vector<ProteinPtr> decode(const QByteArray &bytes)
{
    DataReader r(bytes);
    std::vector<ProteinPtr> list;
    ProteomeFile::load(r, list);
    return list;
}

} // namespace

TEST(ProteomeFile, RecordLayoutIsBigEndianWithInt32Texts)
{
    const auto p = makeProtein("P1", "n", "s", 1.0f, 2.0f, -1.0f, -1.0f, 0, -1.0f, -1);
    const QByteArray bytes = ProteomeFile::encode({p}, "Org");
    const QByteArray expected = QByteArray::fromHex(
        "00000001" "00000001" "00000003" "4f7267"      // marker, count, "Org"
        "00000002" "5031" "00000001" "6e" "00000001" "73" // accession, name, short name
        "3f800000" "40000000" "bf800000" "bf800000"      // pI, MW, mature pI, mature MW
        "00000000" "bf800000" "ffffffff");               // position, probability, helices
    EXPECT_EQ(bytes.toHex(), expected.toHex());
}

TEST(ProteomeFile, RoundTripKeepsEveryStoredField)
{
    std::vector<ProteinPtr> in = {
        makeProtein("Q9XYZ1", "ABC transporter", "abcT", 6.5f, 45000.25f, 6.1f, 42000.5f, 23,
                    0.87f, 3),
        // No short name: the displayed one (the name) is stored.
        makeProtein("", "only a name", "", 9.75f, 10000.0f, -1.0f, -1.0f, 0, -1.0f, -1),
    };
    const std::vector<ProteinPtr> out = decode(ProteomeFile::encode(in, "Bacillus subtilis"));
    ASSERT_EQ(out.size(), 2u);
    const Protein &a = *out[0];
    EXPECT_EQ(a.getAccNo(), "Q9XYZ1");
    EXPECT_EQ(a.getName(), "ABC transporter");
    EXPECT_EQ(a.getShortName(), "abcT");
    EXPECT_EQ(a.getOrganism(), "Bacillus subtilis");
    EXPECT_FLOAT_EQ(a.getIEP(), 6.5f);
    EXPECT_FLOAT_EQ(a.getMass(), 45000.25f);
    EXPECT_FLOAT_EQ(a.getCleavedIEP(), 6.1f);
    EXPECT_FLOAT_EQ(a.getCleavedMW(), 42000.5f);
    EXPECT_EQ(a.getCleavagePosition(), 23);
    EXPECT_FLOAT_EQ(a.getCleavageProbability(), 0.87f);
    EXPECT_EQ(a.getTMhelices(), 3);
    EXPECT_EQ(a.getAAsequence(), "") << "no sequence is stored";
    EXPECT_EQ(a.getDataSource(), 0);

    const Protein &b = *out[1];
    EXPECT_EQ(b.getShortName(), "only a name");
    EXPECT_EQ(b.getTMhelices(), -1);
    EXPECT_FLOAT_EQ(b.getCleavageProbability(), -1.0f);
    // Loaded as stored: nothing is recalculated.
    EXPECT_FLOAT_EQ(b.getIEP(), 9.75f);
}

TEST(ProteomeFile, TextsLoseLineFeedsAndHighBytes)
{
    // A record whose name was stored with a line feed: written by hand, since
    // the record setter already drops them.
    DataWriter w;
    // The first number is the marker, the second the record count.
    w.writeInt32(1);
    w.writeInt32(1);
    w.writeStr32(QString::fromUtf8("Org\u0141")); // U+0141 keeps only its low byte 0x41
    w.writeStr32("A1");
    w.writeStr32("first\nsecond");
    w.writeStr32("sh\nort");
    // The order is that of the record: after the three texts come pI, mass and the two mature
    // values, then position, probability and helices.
    for (int i = 0; i < 4; ++i)
        w.writeFloat(1.0f);
    w.writeInt32(0);
    w.writeFloat(0.0f);
    w.writeInt32(0);
    const auto list = decode(w.data());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->getName(), "firstsecond");
    EXPECT_EQ(list[0]->getShortName(), "short");
    EXPECT_EQ(list[0]->getOrganism(), "OrgA");
}

TEST(ProteomeFile, EmptyFileStillHasItsOrganism)
{
    const QByteArray bytes = ProteomeFile::encode({}, "Nobody");
    EXPECT_TRUE(decode(bytes).empty());
    QTemporaryDir dir;
    const QString path = dir.filePath("e.pnr");
    ProteomeFile::write2File(path, {}, "Nobody");
    EXPECT_EQ(ProteomeFile::getSize(path), 0);
    EXPECT_EQ(ProteomeFile::getOrganism(path), "Nobody");
}

TEST(ProteomeFile, DamagedDataFailsAndLeavesTheListAlone)
{
    const auto p = makeProtein("P1", "n", "s", 1, 2, 3, 4, 5, 0.5f, 1);
    const QByteArray good = ProteomeFile::encode({p, p}, "Org");
    DataWriter huge;
    huge.writeInt32(1);
    huge.writeInt32(0x7fffffff); // a count the data cannot hold
    huge.writeStr32("Org");
    DataWriter negative;
    negative.writeInt32(1);
    negative.writeInt32(-1);
    negative.writeStr32("Org");
    DataWriter longText;
    longText.writeInt32(1);
    longText.writeInt32(0);
    longText.writeInt32(1000); // organism longer than the data
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"header cut", good.left(6)},
        {"last record cut", good.left(good.size() - 1)},
        {"count beyond data", huge.data()},
        {"negative count", negative.data()},
        {"text beyond data", longText.data()},
    };
    for (const auto &c : cases) {
        std::vector<ProteinPtr> list = {p};
        DataReader r(c.bytes);
        EXPECT_THROW(ProteomeFile::load(r, list), FormatError) << c.what;
        EXPECT_EQ(list.size(), 1u) << c.what;
    }
}

TEST(ProteomeFile, LoadAppendsAndReadsFromStreams)
{
    const auto p = makeProtein("P1", "n", "s", 1, 2, 3, 4, 5, 0.5f, 1);
    QByteArray bytes = ProteomeFile::encode({p}, "Org");
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    std::vector<ProteinPtr> list = {p};
    ProteomeFile::load(buffer, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], p);
    EXPECT_NE(list[1], p);
    EXPECT_EQ(list[1]->getAccNo(), "P1");

    QTemporaryDir dir;
    EXPECT_THROW(ProteomeFile::loadFromFile(dir.filePath("missing.pnr")), FormatError);
    EXPECT_THROW(ProteomeFile::getSize(dir.filePath("missing.pnr")), FormatError);
}

TEST(ProteomeFile, WriteThenAppendSumsTheCountAndKeepsTheOrganism)
{
    QTemporaryDir dir;
    // A "%1" in the path is printed as it is.
    const QString path = dir.filePath("PNR%1.pnr");
    const auto a = makeProtein("A", "a", "a", 4, 1000, -1, -1, 0, -1, -1);
    const auto b = makeProtein("B", "b", "b", 5, 2000, -1, -1, 0, -1, 2);
    const auto c = makeProtein("C", "c", "c", 6, 3000, -1, -1, 0, -1, 0);
    RecordedLines console;
    ProteomeFile::write2File(path, {a, b}, "First", &console);
    ProteomeFile::append2File(path, {c}, &console);
    ASSERT_EQ(console.lines.size(), 2u);
    EXPECT_EQ(console.lines[0].text,
              QString("Creating file %1. The file contains 2 proteins").arg(path));
    EXPECT_EQ(console.lines[1].text, QString("Appending 1 proteins to file %1").arg(path));
    EXPECT_FALSE(console.lines[0].error);

    EXPECT_EQ(ProteomeFile::getSize(path), 3);
    EXPECT_EQ(ProteomeFile::getOrganism(path), "First");
    const auto list = ProteomeFile::loadFromFile(path);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2]->getAccNo(), "C");
    EXPECT_EQ(list[1]->getTMhelices(), 2);
    // Same bytes as one file written at once.
    EXPECT_EQ(readAll(path), ProteomeFile::encode({a, b, c}, "First"));
}

TEST(ProteomeFile, WriteFailuresAreReported)
{
    QTemporaryDir dir;
    const auto a = makeProtein("A", "a", "a", 4, 1000, -1, -1, 0, -1, -1);
    RecordedLines console;
    // A file in a folder that does not exist cannot be created.
    EXPECT_THROW(ProteomeFile::write2File(dir.filePath("no/such/x.pnr"), {a}, "O", &console),
                 std::runtime_error);
    // Appending needs an existing proteome file.
    EXPECT_THROW(ProteomeFile::append2File(dir.filePath("missing.pnr"), {a}, &console),
                 std::runtime_error);
    QFile stub(dir.filePath("stub.pnr"));
    ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
    stub.write("\0\0\0\1", 4);
    stub.close();
    EXPECT_THROW(ProteomeFile::append2File(stub.fileName(), {a}, &console), std::runtime_error);
    // A folder in the place of the file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("adir"));
    EXPECT_THROW(ProteomeFile::append2File(dir.filePath("adir"), {a}, &console), std::runtime_error);
    EXPECT_THROW(ProteomeFile::write2File(dir.filePath("adir"), {a}, "O", &console),
                 std::runtime_error);
}

TEST(ProteomeFile, ReplacingAFileKeepsNoOldRecords)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("x.pnr");
    const auto a = makeProtein("A", "a", "a", 4, 1000, -1, -1, 0, -1, -1);
    ProteomeFile::write2File(path, {a, a, a}, "Old");
    ProteomeFile::write2File(path, {a}, "New");
    EXPECT_EQ(readAll(path), ProteomeFile::encode({a}, "New"));
}
