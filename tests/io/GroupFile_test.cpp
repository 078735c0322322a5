#include "base/AtomicFile.h"
#include "io/GroupFile.h"
#include "model/extProtein.h"
#include "predict/ObjectStream.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

#include "common/ProteinFields.h"
#include "common/ReadFile.h"

using namespace pelnora;

namespace
{

// A record with every field away from its default, one extProtein with
// coding regions, DNA too long for a short string and a name outside ASCII,
// and a record left at its defaults.
struct Records {
    ProteinPtr full, ext, plain;

    Records()
    {
        full = std::make_shared<Protein>("outer membrane\nprotein A", "ompA", "Escherichia coli",
                                         "MKKTAIAIAVALAGFATVAQA", 6.25f, 35159.5f, std::int16_t(2),
                                         "P0A910");
        full->setID(std::int64_t(1234567890123));
        full->setLocusTag("b0957");
        full->setCleavedIEP(5.5f);
        full->setCleavedMW(33000.25f);
        full->setCleavagePosition(21, 0.75f);
        full->setUseCleavedIEPWW(true);
        full->color = QColor(10, 20, 30, 200);
        full->setCDS(1019013, 1020053, true);
        full->setSignal(0.5f);
        full->setSignal("Array Experiment 1", -3.0f);
        full->setDataSource(Protein::DATABASE_GENBANK);
        full->isMarked = true;
        full->paintText(true);
        full->setVisible(false);

        auto e = std::make_shared<extProtein>(QString::fromUtf8("α-Amylase (Bacillus ü)"), "amyE",
                                              "MFAKRFKTSLLPLFAGFLLLFHLVLAGPAAASAETANKSNE");
        e->addCodingRegion(1, 900, false);
        e->addCodingRegion(950, 1200, true);
        e->setDNASequence(QString(70000, QLatin1Char('a')) + QStringLiteral("tga"));
        e->setOrganismGroup(extProtein::GRAMP);
        e->setCAI(0.25);
        e->setIEP(std::numeric_limits<float>::quiet_NaN());
        ext = e;

        plain = std::make_shared<Protein>();
        plain->setAccNo("Q9XYZ1");
    }
    std::vector<ProteinPtr> group() const { return {full, ext, plain, full}; }
};

QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

} // namespace

TEST(GroupFile, KeepsEveryStoredFieldAndTheOrder)
{
    const Records r;
    const GroupFile back =
        readGroupStream(writeGroupStream(QString::fromUtf8("my group \xC3\xA9"), r.group()));
    EXPECT_EQ(back.name, QString::fromUtf8("my group \xC3\xA9"));
    ASSERT_EQ(back.proteins.size(), 4u);
    const std::vector<ProteinPtr> written = r.group();
    for (std::size_t i = 0; i < 3; ++i) {
        // New records, not those written.
        EXPECT_NE(back.proteins[i], written[i]);
        expectSameProtein(*written[i], *back.proteins[i]);
        EXPECT_EQ(back.proteins[i]->isVisible(), written[i]->isVisible());
    }
    // The same record twice is one record in both places.
    EXPECT_EQ(back.proteins[3], back.proteins[0]);
    // Stored values are kept, not recomputed from the sequence.
    EXPECT_EQ(back.proteins[0]->getIEP(), 6.25f);
    EXPECT_TRUE(back.proteins[0]->isCleaved());
    EXPECT_EQ(back.proteins[2]->getShortName(), QStringLiteral("Q9XYZ1"));
    EXPECT_EQ(back.proteins[2]->getTMhelices(), -1);
    EXPECT_FALSE(back.proteins[2]->color.isValid());
}

TEST(GroupFile, AnEmptyGroupIsANameAndAnEmptyPlatformList)
{
    // The bytes the platform writes for the text "g" followed by a new
    // empty growable list (class "java.util.ArrayList").
    const QByteArray expected = hex("ACED0005"
                                    "740001"
                                    "67"
                                    "7372"
                                    "0013"
                                    "6A6176612E7574696C2E41727261794C697374"
                                    "7881D21D99C7619D"
                                    "03"
                                    "0001"
                                    "49"
                                    "0004"
                                    "73697A65"
                                    "78"
                                    "70"
                                    "00000000"
                                    "7704"
                                    "00000000"
                                    "78");
    EXPECT_EQ(writeGroupStream("g", {}), expected);
    const GroupFile back = readGroupStream(expected);
    EXPECT_EQ(back.name, "g");
    EXPECT_TRUE(back.proteins.empty());
}

TEST(GroupFile, RecordClassesAndTheirFieldsInStreamOrder)
{
    const Records r;
    const QByteArray bytes = writeGroupStream("g", {r.full, r.ext});
    objstream::ClassWhitelist all = {
        {"java.util.ArrayList", std::int64_t(0x7881D21D99C7619DULL)},
        {"pelnora.Protein", groupfile::proteinVersion},
        {"pelnora.extProtein", groupfile::extProteinVersion},
        {"pelnora.CodingArea", groupfile::codingAreaVersion},
        {"java.awt.Color", 118526816881161077LL},
        {"java.lang.Float", -2671257302660747028LL},
    };
    objstream::addHashtableClasses(all);
    objstream::ObjectReader reader(bytes, all);
    EXPECT_EQ(reader.readObject()->text, "g");
    const objstream::NodePtr list = reader.readObject();
    EXPECT_TRUE(reader.atEnd());
    const auto &items = list->annotations("java.util.ArrayList");
    ASSERT_EQ(items.size(), 3u);
    auto names = [](const objstream::ClassDesc &d) {
        std::vector<std::string> out;
        for (const auto &f : d.fields)
            out.push_back(std::string(1, f.type) + " " + f.name + " " + f.signature);
        return out;
    };
    const objstream::Node &ext = *items[2].object;
    ASSERT_EQ(ext.className(), "pelnora.extProtein");
    ASSERT_TRUE(ext.cls->superClass);
    EXPECT_EQ(ext.cls->superClass->name, "pelnora.Protein");
    EXPECT_EQ(items[1].object->cls, ext.cls->superClass); // one descriptor, referenced
    EXPECT_EQ(names(*ext.cls->superClass),
              (std::vector<std::string>{"Z cdata ",
                                        "F ciep ",
                                        "I cleavagepos ",
                                        "F cleavpp ",
                                        "F cmass ",
                                        "S dataSource ",
                                        "J id ",
                                        "F iep ",
                                        "Z isMarked ",
                                        "Z iscomplement ",
                                        "F mass ",
                                        "Z paintText ",
                                        "I startCDS ",
                                        "I stopCDS ",
                                        "J stringpos ",
                                        "S tmhelices ",
                                        "Z visible ",
                                        "L ASsequence Ljava/lang/String;",
                                        "L acc_no Ljava/lang/String;",
                                        "L color Ljava/awt/Color;",
                                        "L locusTag Ljava/lang/String;",
                                        "L name Ljava/lang/String;",
                                        "L organism Ljava/lang/String;",
                                        "L shortname Ljava/lang/String;",
                                        "L signal Ljava/util/Hashtable;"}));
    EXPECT_EQ(names(*ext.cls),
              (std::vector<std::string>{"I type ", "L codingRegions Ljava/util/ArrayList;",
                                        "L dnaseq Ljava/lang/String;"}));
    // The colour is the platform's colour object holding the ARGB value.
    const objstream::Node &color = *items[1].object->refField("color");
    EXPECT_EQ(names(*color.cls),
              (std::vector<std::string>{"F falpha ", "I value ", "L cs Ljava/awt/color/ColorSpace;",
                                        "[ frgbvalue [F", "[ fvalue [F"}));
    EXPECT_EQ(std::uint32_t(color.intField("value")), QColor(10, 20, 30, 200).rgba());
    // The signals: a hash table of texts to the platform's boxed floats.
    const auto named = objstream::hashtableEntries(*items[1].object->refField("signal"));
    ASSERT_EQ(named.size(), 2u);
    for (const auto &[key, value] : named) {
        EXPECT_TRUE(key->isString());
        EXPECT_EQ(value->className(), "java.lang.Float");
    }
    // The sequence cache position is always 0: the sequence is in the text.
    EXPECT_EQ(items[1].object->longField("stringpos"), 0);
}

TEST(GroupFile, DamagedTruncatedAndForeignStreamsAreRefusedWithTheReason)
{
    const Records r;
    const QByteArray good = writeGroupStream("g", {r.full, r.ext, r.plain});
    // Every cut of the stream fails cleanly.
    for (qsizetype n = 0; n < good.size(); n += (n < 400 ? 1 : 97))
        EXPECT_THROW(readGroupStream(good.left(n)), GroupFileError) << "cut at " << n;

    struct Case {
        const char *what;
        QByteArray bytes;
        const char *reason; // part of the message
    };
    QByteArray renamed = good;
    renamed.replace("pelnora.Protein", "pelnora.Protejn");
    QByteArray otherVersion = good;
    {
        // The serial version identifier follows the class name.
        const qsizetype at = otherVersion.indexOf("pelnora.Protein") + 15;
        otherVersion[at + 7] = char(otherVersion[at + 7] ^ 0x01);
    }
    QByteArray badList = good;
    {
        // The list's size field, just before its block data, says one more
        // than it holds.
        const qsizetype at = badList.indexOf(hex("7704"));
        badList[at - 1] = char(badList[at - 1] + 1);
    }

    // Streams of other content: a mapping table (a hash table of texts), a
    // list whose element is a text, and a list where the name should be.
    objstream::ClassDescPtr listDesc = [] {
        auto d = std::make_shared<objstream::ClassDesc>();
        d->name = "java.util.ArrayList";
        d->serialVersionUID = std::int64_t(0x7881D21D99C7619DULL);
        d->flags = objstream::SC_SERIALIZABLE | objstream::SC_WRITE_METHOD;
        d->fields.push_back({'I', "size", ""});
        return objstream::ClassDescPtr(d);
    }();
    auto listOf = [&](objstream::NodePtr element) {
        objstream::NodePtr l = objstream::Node::makeObject(listDesc);
        l->setField("size", objstream::Value::Int(1));
        l->annotations("java.util.ArrayList")
            .push_back(objstream::Annotation{true, hex("00000001"), nullptr});
        l->annotations("java.util.ArrayList").push_back(objstream::Annotation{false, {}, element});
        return l;
    };
    auto stream = [](std::vector<objstream::NodePtr> objects) {
        objstream::ObjectWriter w;
        for (const auto &o : objects)
            w.writeObject(o);
        return w.data();
    };
    const objstream::NodePtr table =
        objstream::makeHashtable({{objstream::Node::makeString("Escherichia coli"),
                                   objstream::Node::makeString("ecoli.pnr")}});
    const Case cases[] = {
        {"renamed class", renamed, "unexpected class pelnora.Protejn"},
        {"other version", otherVersion, "serial version"},
        {"list count", badList, "size does not match"},
        {"trailing byte", good + QByteArray(1, 'x'), "after the protein list"},
        {"no stream", QByteArray("group g\nompA\n"), "bad magic"},
        {"mapping table", objstream::writeStream(table), "group name"},
        {"name then table", stream({objstream::Node::makeString("g"), table}),
         "expected an object of class "
         "java.util.ArrayList"},
        {"text element",
         stream({objstream::Node::makeString("g"), listOf(objstream::Node::makeString("ompA"))}),
         "not a protein"},
        {"list without name", stream({listOf(objstream::Node::makeString("ompA"))}), "group name"},
    };
    for (const Case &c : cases) {
        try {
            readGroupStream(c.bytes);
            ADD_FAILURE() << c.what << ": read";
        } catch (const GroupFileError &e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
}

TEST(GroupFile, FilesThroughTheAtomicWriterAndFailuresNamingTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Records r;
    const QString path = dir.filePath("ecoli.group"); // the name as given
    QString error;
    ASSERT_TRUE(saveGroupFile(path, "first", {r.full}, &error)) << error.toStdString();
    EXPECT_EQ(readFile(path), writeGroupStream("first", {r.full}));
    const std::optional<GroupFile> read = loadGroupFile(path, &error);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "first");
    ASSERT_EQ(read->proteins.size(), 1u);
    expectSameProtein(*r.full, *read->proteins[0]);

    // A full disk keeps the old file and names the file.
    {
        const ScopedWriteLimit full(64);
        EXPECT_FALSE(saveGroupFile(path, "second", {r.full, r.ext}, &error));
    }
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_EQ(readFile(path), writeGroupStream("first", {r.full}));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"ecoli.group"});

    struct Case {
        QString path;
        const char *reason;
    };
    QFile truncated(dir.filePath("cut.group"));
    ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
    truncated.write(writeGroupStream("first", {r.full}).left(100));
    truncated.close();
    for (const Case &c :
         {Case{dir.filePath("missing.group"), "no such file"}, Case{dir.path(), "a directory"},
          Case{truncated.fileName(), "not a readable group file"}}) {
        EXPECT_FALSE(loadGroupFile(c.path, &error)) << c.reason;
        EXPECT_TRUE(error.startsWith(c.path + ": ")) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
    }
}
