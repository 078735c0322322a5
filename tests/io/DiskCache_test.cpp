/*
 * Exercises a file-backed store of zero-terminated byte records. saveBytes() appends a record and
 * returns its start offset, and loadBytes() reads from an offset up to the next zero byte, so the
 * offset is all a caller needs to keep. The file is removed together with the cache object.
 * Protein sequences can be kept in such a store through Protein::setCache().
 */
#include "io/FileDiskCache.h"
#include "model/Protein.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pelnora;

namespace {

class DiskCacheTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath("cache.tmp"); }
};

} // namespace

TEST_F(DiskCacheTest, RecordsFollowEachOther)
{
    FileDiskCache cache(path());
    EXPECT_EQ(cache.getSize(), 0);
    const std::int64_t a = cache.saveBytes("abc");
    EXPECT_EQ(cache.getSize(), 4);
    const std::int64_t b = cache.saveBytes("defgh");
    const std::int64_t e = cache.saveBytes("");
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, a + 3 + 1);
    // The records start at 0, 4 and 10: each takes its length plus one zero byte, and even the
    // empty one needs that byte, which brings the size to 11.
    EXPECT_EQ(e, b + 5 + 1);
    EXPECT_EQ(cache.getSize(), 11);
    EXPECT_EQ(cache.loadBytes(b), "defgh");
    EXPECT_EQ(cache.loadBytes(a), "abc");
    EXPECT_EQ(cache.loadBytes(e), "");
    // Reading does not disturb the next append.
    EXPECT_EQ(cache.saveBytes("x"), 11);

    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The length is given because the text holds zero bytes, at which a plain string literal would
    // be cut: 4 + 6 + 1 + 2 = 13.
    EXPECT_EQ(f.readAll(), QByteArray("abc\0defgh\0\0x\0", 13));
}

TEST_F(DiskCacheTest, LongAndEightBitRecordsComeBackUnchanged)
{
    FileDiskCache cache(path());
    const QByteArray longRecord(10000, 'q');
    const QByteArray high("\x80\xff\xe9z");
    const auto a = cache.saveBytes(longRecord);
    const auto b = cache.saveBytes(high);
    EXPECT_EQ(cache.loadBytes(a), longRecord);
    EXPECT_EQ(cache.loadBytes(b), high);
}

TEST_F(DiskCacheTest, BadOffsetsAndZeroBytesAreErrors)
{
    FileDiskCache cache(path());
    cache.saveBytes("abc");
    EXPECT_THROW(cache.loadBytes(4), DiskCacheError);  // at the end
    EXPECT_THROW(cache.loadBytes(99), DiskCacheError); // beyond it
    EXPECT_THROW(cache.loadBytes(-1), DiskCacheError);
    EXPECT_EQ(cache.loadBytes(1), "bc"); // any offset reads to the next zero byte

    // A zero byte inside a record would cut it short when read back.
    EXPECT_THROW(cache.saveBytes(QByteArray("a\0b", 3)), DiskCacheError);
    // The refused record leaves nothing behind, so the size is still that of abc and its zero
    // byte.
    EXPECT_EQ(cache.getSize(), 4);

    // A record without its end (file cut from outside).
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("tail");
    }
    // Offset 4 now lies inside the file, but no zero byte follows tail, so reading is still an
    // error.
    EXPECT_THROW(cache.loadBytes(4), DiskCacheError);
}

TEST_F(DiskCacheTest, FileDeletedFromOutsideIsCreatedAgain)
{
    FileDiskCache cache(path());
    cache.saveBytes("first");
    ASSERT_TRUE(QFile::remove(path()));
    EXPECT_EQ(cache.getSize(), 0);
    // Offsets start again at 0 in the new file, so those handed out before the loss no longer lead
    // to their records.
    EXPECT_EQ(cache.saveBytes("again"), 0);
    EXPECT_TRUE(QFile::exists(path()));
    EXPECT_EQ(cache.loadBytes(0), "again");
    EXPECT_EQ(cache.getSize(), 6);
}

TEST_F(DiskCacheTest, ClearKeepsTheContentAndDeleteRemovesTheFile)
{
    FileDiskCache cache(path());
    const auto a = cache.saveBytes("keep");
    EXPECT_TRUE(cache.clear());
    EXPECT_EQ(cache.loadBytes(a), "keep");
    EXPECT_TRUE(cache.deleteFile());
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_EQ(cache.getSize(), 0);
}

TEST_F(DiskCacheTest, OpeningAnExistingFileKeepsItsRecords)
{
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("old\0", 4));
    }
    FileDiskCache cache(path());
    EXPECT_EQ(cache.loadBytes(0), "old");
    EXPECT_EQ(cache.saveBytes("new"), 4);
}

TEST_F(DiskCacheTest, DestroyingTheCacheRemovesItsFile)
{
    ::testing::internal::CaptureStdout();
    {
        FileDiskCache cache(path());
        cache.saveBytes("abc");
        EXPECT_TRUE(QFile::exists(path()));
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "closing file...\n");
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(DiskCacheTest, OpenFailurePropagates)
{
    EXPECT_THROW(FileDiskCache(dir.filePath("no/such/dir/cache.tmp")), DiskCacheError);
}

TEST_F(DiskCacheTest, ProteinSequencesLiveInTheCache)
{
    auto cache = std::make_shared<FileDiskCache>(path());
    Protein::setCache(cache);
    Protein a("a", "MKV*LL");
    Protein b("b", "acd");
    // Taking the cache away and setting the same one again must keep the stored sequences
    // readable.
    Protein::setCache(nullptr);
    Protein::setCache(cache);
    EXPECT_EQ(a.getAAsequence(), "mkvll");
    EXPECT_EQ(b.getAAsequence(), "acd");
    // The star is dropped before storing: mkvll takes 5 + 1 bytes and acd 3 + 1.
    EXPECT_EQ(cache->getSize(), 6 + 4);
    // The cache is set for the class, not for one protein, so it is taken away again to keep later
    // tests from using it.
    Protein::setCache(nullptr);
}
