#include "base/BinaryIO.h"
#include "base/GuiThread.h"
#include "base/ProgressMonitor.h"
#include "base/Prompter.h"
#include "io/BinExport.h"
#include "io/BinImport.h"
#include "model/DiskCache.h"
#include "model/Masters.h"
#include "model/Protein.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QDeadlineTimer>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace pelnora;

namespace {

// Stands in for the application and notes what an import delivers. The two fireImport() overloads
// are counted separately, so a delivery through the wrong one is noticed.
class RecordingMaster : public simpleMaster {
  public:
    CombiList *getVisibleProteins() override { return nullptr; }
    ProteinGroup *getGroups() override { return nullptr; }
    ProteinGroupElement *getAllProteins() override { return nullptr; }
    void gelRepaint() override {}
    void fireImport(ProteinImport *, const QString &) override { ++groupImports; }
    void fireImport(ProteinImport *source) override
    {
        ++imports;
        // The master keeps its own list of shared pointers, so the proteins can still be examined
        // after the import object is gone.
        received = source->getList();
        onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    }
    int imports = 0;
    int groupImports = 0;
    bool onGuiThread = false;
    std::vector<ProteinPtr> received;
};

// Wraps bytes in a readable device. The buffer holds its own reference to the data, so the
// argument may be a temporary.
std::shared_ptr<QIODevice> bufferOf(const QByteArray &bytes)
{
    auto b = std::make_shared<QBuffer>();
    // The data has to be set before open(), because QBuffer ignores setData() while it is open.
    b->setData(bytes);
    b->open(QIODevice::ReadOnly);
    return b;
}

// Runs an import on the calling thread and returns what the master received.
std::vector<ProteinPtr> importBytes(const QByteArray &bytes, RecordingMaster &master,
                                    ProgressMonitor *monitor = nullptr)
{
    BinImport import(bufferOf(bytes), &master);
    import.setMonitor(monitor);
    import.run();
    // Delivery must happen exactly once per import, also when nothing could be read. The counter
    // is not reset here, so each call needs a fresh master.
    EXPECT_EQ(master.imports, 1);
    EXPECT_EQ(master.groupImports, 0);
    return master.received;
}

// Writes one record in file order. A null sequence or helices pointer leaves that field out
// entirely, so the flags in header() must agree: 0x80 for a sequence, 0x40 for helices, 0xC0 for
// both.
QByteArray record(const QString &shortName, const QString &name, const QString *sequence,
                  float pI, float mw, const std::int32_t *helices)
{
    DataWriter w;
    w.writeStr32(shortName);
    w.writeStr32(name);
    if (sequence)
        w.writeStr32(*sequence);
    w.writeFloat(pI);
    w.writeFloat(mw);
    if (helices)
        w.writeInt32(*helices);
    return w.take();
}

// Produces the five bytes that start a file: one for the flags and four for the record count. The
// count is not checked against the records that follow, which the tests on damaged files rely on.
QByteArray header(std::uint8_t flags, std::int32_t count)
{
    DataWriter w;
    // 0xC0 is above 127 and does not fit a signed byte as a number; the cast keeps its bit
    // pattern.
    w.writeInt8(static_cast<std::int8_t>(flags));
    w.writeInt32(count);
    return w.take();
}

class FailingCache : public DiskCache {
  public:
    // Storing a real sequence fails; the empty one of a new record does not.
    std::int64_t saveBytes(const QByteArray &b) override
    {
        if (!b.isEmpty())
            throw std::runtime_error("disk full");
        return 0;
    }
    QByteArray loadBytes(std::int64_t) override { return QByteArray(); }
};

} // namespace

TEST(BinExportTest, EmptyListIsFiveBytes)
{
    QObject component;
    BinExport e({}, &component);
    // c0 announces sequences and helices although there are no records; the four zero bytes are
    // the count.
    EXPECT_EQ(e.encode(), QByteArray::fromHex("c000000000"));
    EXPECT_EQ(e.getExtension(), ".bin");
}

TEST(BinExportTest, LayoutOfOneRecord)
{
    auto p = std::make_shared<Protein>("Nm", "", "org", "MK", 6.0f, 2.5f, std::int16_t(3), "ACC");
    BinExport e({p}, nullptr);
    // Short name falls back to the name; accession and organism are not stored.
    const QByteArray expected = QByteArray::fromHex("c000000001"
                                                    "00000002" "4e6d"
                                                    "00000002" "4e6d"
                                                    "00000002" "6d6b"
                                                    "40c00000" "40200000"
                                                    "00000003");
    EXPECT_EQ(e.encode(), expected);
}

TEST(BinExportTest, UnusedTextMethodsFail)
{
    BinExport e({}, nullptr);
    try {
        e.next();
        // FAIL() returns from the test and does not throw, so the handler below cannot swallow it.
        FAIL() << "next() returned";
    } catch (const std::logic_error &err) {
        EXPECT_STREQ(err.what(), "Methode next() noch nicht implementiert.");
    }
    try {
        e.hasNext();
        FAIL() << "hasNext() returned";
    } catch (const std::logic_error &err) {
        EXPECT_STREQ(err.what(), "Methode hasNext() noch nicht implementiert.");
    }
}

TEST(BinExportTest, RoundTripKeepsStoredValues)
{
    QTemporaryDir dir;
    auto a = std::make_shared<Protein>("first protein", "fst", "org", "MKVLL", 9.75f, 1.0e6f,
                                       std::int16_t(-1), "P1");
    auto b = std::make_shared<Protein>("second", "snd", "", "acdef", 4.25f, 555.5f,
                                       std::int16_t(7), "P2");
    // U+0100 keeps only its low byte.
    auto c = std::make_shared<Protein>(QString::fromUtf8("x\xC4\x80y"), 0.0f, 0.0f);

    // Catches messages that would otherwise go to the user, so the test can check that a
    // successful write shows none.
    ScopedScriptedPrompter prompter;
    BinExport e({a, b, c}, nullptr);
    const QString path = dir.filePath("list.bin");
    ASSERT_TRUE(e.writeData(path));
    EXPECT_TRUE(prompter->shown.isEmpty());

    auto file = std::make_shared<QFile>(path);
    ASSERT_TRUE(file->open(QIODevice::ReadOnly));
    RecordingMaster master;
    BinImport import(file, &master);
    import.run();
    const auto got = import.getList();
    ASSERT_EQ(got.size(), 3u);
    // Compares shared pointers, so the master must have received the very same objects in the same
    // order.
    EXPECT_EQ(master.received, got);

    EXPECT_EQ(got[0]->getShortName(), "fst");
    EXPECT_EQ(got[0]->getName(), "first protein");
    EXPECT_EQ(got[0]->getAAsequence(), "mkvll");
    // The file's pI and MW are kept, not recalculated from the sequence.
    EXPECT_EQ(got[0]->getIEP(), 9.75f);
    EXPECT_EQ(got[0]->getMass(), 1.0e6f);
    // A negative count has to survive being widened to 32 bits on writing and narrowed again on
    // reading.
    EXPECT_EQ(got[0]->getTMhelices(), -1);
    EXPECT_EQ(got[0]->getAccNo(), "");
    EXPECT_EQ(got[1]->getTMhelices(), 7);
    EXPECT_EQ(got[1]->getAAsequence(), "acdef");
    EXPECT_NE(got[2]->getName(), c->getName());
    // U+0100 loses its high byte and becomes a zero byte. The length 3 is given explicitly because
    // the text would otherwise end at that zero, after "x".
    EXPECT_EQ(got[2]->getName(), QString::fromLatin1("x\0y", 3));
    // New records, not the exported ones.
    EXPECT_NE(got[0], a);
}

TEST(BinExportTest, FailedWriteKeepsTheOldFileAndIsReported)
{
    QTemporaryDir dir;
    // The parent directories do not exist, so the file cannot be created. The caller learns this
    // from the return value, the user from exactly one message.
    const QString path = dir.filePath("no/such/dir/list.bin");
    ScopedScriptedPrompter prompter;
    BinExport e({std::make_shared<Protein>("n", "mk")}, nullptr);
    EXPECT_FALSE(e.writeData(path));
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].text, "Error saving data !");
    EXPECT_EQ(prompter->shown[0].title, "Error");
    EXPECT_EQ(prompter->shown[0].icon, Prompter::Icon::Error);
    EXPECT_FALSE(QFile::exists(path));
}

TEST(BinImportTest, FlagsDecideWhatRecordsCarry)
{
    // Importing reduces this to "mkvl": letters become lower case, while the space, the asterisk
    // and the digits are dropped.
    const QString seq = QStringLiteral("MK VL*12");
    const std::int32_t five = 5;
    struct Case {
        std::uint8_t flags;
        QByteArray body;
        QString sequence;
        int helices;
    };
    // The two flag bits are tried in all four combinations. A field that is absent gives an empty
    // sequence or a helix count of -1.
    const QList<Case> cases = {
        {0xC0, record("s", "n", &seq, 5.0f, 600.0f, &five), "mkvl", 5},
        {0x80, record("s", "n", &seq, 5.0f, 600.0f, nullptr), "mkvl", -1},
        {0x40, record("s", "n", nullptr, 5.0f, 600.0f, &five), "", 5},
        {0x00, record("s", "n", nullptr, 5.0f, 600.0f, nullptr), "", -1},
    };
    for (const Case &c : cases) {
        RecordingMaster master;
        const auto got = importBytes(header(c.flags, 1) + c.body, master);
        // Stops the test before got[0] is touched on an empty list. The cast to int makes the
        // flags print as a number and not as a character.
        ASSERT_EQ(got.size(), 1u) << int(c.flags);
        EXPECT_EQ(got[0]->getAAsequence(), c.sequence) << int(c.flags);
        EXPECT_EQ(got[0]->getTMhelices(), c.helices) << int(c.flags);
        EXPECT_EQ(got[0]->getIEP(), 5.0f);
        EXPECT_EQ(got[0]->getMass(), 600.0f);
    }
}

TEST(BinImportTest, ShortNameLosesLineBreaks)
{
    const QString seq;
    const std::int32_t none = -1;
    RecordingMaster master;
    // Line breaks are removed, not replaced by spaces, and the long name is treated the same way.
    // The sequence field is present with length 0, as the 0x80 bit requires.
    const auto got = importBytes(header(0xC0, 1) + record("ab\ncd\n", "long\nname", &seq, 1.0f,
                                                         2.0f, &none),
                                 master);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->getShortName(), "abcd");
    EXPECT_EQ(got[0]->getName(), "longname");
    EXPECT_EQ(got[0]->getTMhelices(), -1);
}

TEST(BinImportTest, DamagedFilesGiveAnEmptyImport)
{
    const QString seq = QStringLiteral("mk");
    const std::int32_t one = 1;
    const QByteArray good = record("s", "n", &seq, 1.0f, 2.0f, &one);
    // Announces 2147483647 bytes of text but supplies three, so the length must be judged against
    // what the file really holds.
    DataWriter hugeText;
    hugeText.writeInt32(0x7FFFFFFF);
    hugeText.writeBytes("abc");
    DataWriter negativeText;
    negativeText.writeInt32(-4);
    // An import is all or nothing. With a count of 2 and a single intact record, that record is
    // discarded too, and a file short by one byte gives the same empty list.
    const QList<std::pair<const char *, QByteArray>> cases = {
        {"empty file", QByteArray()},
        {"flags only", QByteArray::fromHex("c0")},
        {"short count", QByteArray::fromHex("c00000")},
        {"huge count", header(0xC0, 0x7FFFFFFF) + good},
        {"negative count", header(0xC0, -1) + good},
        {"second record missing", header(0xC0, 2) + good},
        {"record cut short", header(0xC0, 1) + good.left(good.size() - 1)},
        {"text longer than the file", header(0xC0, 1) + hugeText.take() + good},
        {"negative text length", header(0xC0, 1) + negativeText.take() + good},
    };
    for (const auto &[what, bytes] : cases) {
        RecordingMaster master;
        RecordingProgressMonitor monitor;
        const auto got = importBytes(bytes, master, &monitor);
        EXPECT_TRUE(got.empty()) << what;
    }
    // A missing stream ends the same way.
    RecordingMaster master;
    // importBytes() wraps its input in a buffer in every case, so the null stream has to be passed
    // directly.
    BinImport import(nullptr, &master);
    import.run();
    EXPECT_EQ(master.imports, 1);
    EXPECT_TRUE(import.getList().empty());
}

TEST(BinImportTest, ProgressFollowsTheRecords)
{
    const QString seq = QStringLiteral("a");
    // Zero helices is a real value and must not turn into -1, which stands for a missing count.
    const std::int32_t h = 0;
    const QByteArray r = record("s", "n", &seq, 1.0f, 2.0f, &h);
    RecordingMaster master;
    RecordingProgressMonitor monitor;
    const auto got = importBytes(header(0xC0, 3) + r + r + r, master, &monitor);
    EXPECT_EQ(got.size(), 3u);
    // The maximum comes from the record count in the header, and the progress has reached it once
    // the last record is read.
    EXPECT_EQ(monitor.maximum, 3);
    EXPECT_EQ(monitor.progress, 3);
    EXPECT_EQ(got[0]->getTMhelices(), 0);
}

TEST(BinImportTest, FailingSequenceStoreKeepsTheRecord)
{
    const QString seq = QStringLiteral("mkv");
    const std::int32_t h = 2;
    // The cache is shared by all proteins, so it stays in place for later tests until it is
    // replaced.
    Protein::setCache(std::make_shared<FailingCache>());
    RecordingMaster master;
    ::testing::internal::CaptureStderr();
    const auto got = importBytes(header(0xC0, 1) + record("s", "n", &seq, 1.0f, 2.0f, &h), master);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The cache is reset and the capture of stderr ended before the first ASSERT_, which could
    // leave the test early and skip both.
    Protein::setCache(nullptr);
    // Losing the sequence is only reported. The fields around it, such as the helix count stored
    // after it, are still taken over.
    EXPECT_NE(err.find("Error writing aasequence!!!"), std::string::npos);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->getShortName(), "s");
    EXPECT_EQ(got[0]->getTMhelices(), 2);
}

TEST(BinImportTest, WorkerThreadDeliversOnTheGuiThread)
{
    const QString seq = QStringLiteral("mk");
    const std::int32_t h = 1;
    RecordingMaster master;
    BinImport import(bufferOf(header(0xC0, 1) + record("s", "n", &seq, 1.0f, 2.0f, &h)),
                     &master);
    import.start();
    QElapsedTimer timer;
    timer.start();
    // The hand-over arrives as an event on this thread, so events must be processed while waiting.
    // The limit of 10 seconds turns a lost delivery into a failed check below instead of an
    // endless loop.
    while (master.imports == 0 && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    import.wait();
    EXPECT_EQ(master.imports, 1);
    EXPECT_TRUE(master.onGuiThread);
    EXPECT_EQ(master.received.size(), 1u);
}

TEST(BinImportTest, DestroyedOnTheGuiThreadWhileItsWorkerWaitsForIt)
{
    const QString seq = QStringLiteral("mk");
    RecordingMaster master;
    {
        BinImport import(bufferOf(header(0x80, 1) + record("s", "n", &seq, 1.0f, 2.0f, nullptr)),
                         &master);
        import.start();
        // Until the worker waits for its hand-over on this thread.
        for (QDeadlineTimer d(20000); pendingGuiSteps() == 0 && !d.hasExpired();)
            QThread::msleep(1);
        EXPECT_GT(pendingGuiSteps(), 0u);
    } // the destructor runs the hand-over instead of waiting forever
    EXPECT_EQ(master.imports, 1);
    EXPECT_TRUE(master.onGuiThread);
}
