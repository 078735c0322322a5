#include "service/Gzip.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace pelnora;

namespace
{

QByteArray sample(qsizetype n)
{
    QByteArray b(n, Qt::Uninitialized);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator g(7);
    // The literal has 24 characters, 20 residue letters and 4 others, and bounded(24) yields 0 to
    // 23, so its closing null is never picked.
    for (qsizetype i = 0; i < n; ++i)
        b[i] = "ACDEFGHIKLMNPQRSTVWY<>&\n"[g.bounded(24)];
    return b;
}

} // namespace

TEST(Gzip, RoundTripKeepsEveryByte)
{
    for (qsizetype n : {qsizetype(0), qsizetype(1), qsizetype(70000), qsizetype(1) << 20}) {
        const QByteArray data = sample(n);
        const QByteArray packed = gzip::compress(data);
        // An RFC 1952 member: magic bytes, deflate.
        ASSERT_GE(packed.size(), 18) << n;
        EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1f);
        EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x8b);
        EXPECT_EQ(packed[2], 8);
        QByteArray out;
        // The limit is exactly the size of the data, also for n = 0, so a full fit must not count
        // as too large.
        ASSERT_EQ(gzip::decompress(packed, n, &out), gzip::Status::Ok) << n;
        EXPECT_EQ(out, data) << n;
    }
}

TEST(Gzip, ConcatenatedMembersReadAsOne)
{
    QByteArray out;
    ASSERT_EQ(gzip::decompress(gzip::compress("<a>") + gzip::compress("</a>"), 100, &out),
              gzip::Status::Ok);
    EXPECT_EQ(out, "<a></a>");
}

TEST(Gzip, RefusesDamagedStreams)
{
    const QByteArray good = gzip::compress(sample(5000));
    QByteArray badCrc = good;
    // The last eight bytes are the CRC and then the length, four bytes each. The sixth from the
    // end lies in the CRC, and the exclusive or with a nonzero value is sure to change it.
    badCrc[badCrc.size() - 6] = char(badCrc[badCrc.size() - 6] ^ 0x55);
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"plain text", QByteArray("<?xml version=\"1.0\"?><XMLRequest job=\"1\"/>")},
        {"truncated", good.left(good.size() / 2)},
        {"without its trailer", good.left(good.size() - 4)},
        {"bad checksum", badCrc},
        {"trailing bytes", good + "xyz"},
    };
    for (const Case &c : cases) {
        // Filled beforehand, so that an empty result proves it was cleared.
        QByteArray out = "left over";
        EXPECT_EQ(gzip::decompress(c.bytes, 1 << 20, &out), gzip::Status::Damaged) << c.what;
        EXPECT_TRUE(out.isEmpty()) << c.what;
    }
}

TEST(Gzip, StopsAtTheLimit)
{
    const QByteArray data(100000, 'a'); // packs to a few hundred bytes
    const QByteArray packed = gzip::compress(data);
    QByteArray out;
    EXPECT_EQ(gzip::decompress(packed, data.size(), &out), gzip::Status::Ok);
    EXPECT_EQ(out.size(), data.size());
    // One byte less than needed is refused, and the 100000 bytes from the call before must be gone
    // from out.
    EXPECT_EQ(gzip::decompress(packed, data.size() - 1, &out), gzip::Status::TooLarge);
    EXPECT_TRUE(out.isEmpty());
}

TEST(Gzip, CompressorHandsOutBoundedPiecesAsItGoes)
{
    for (qsizetype n : {qsizetype(0), qsizetype(5), qsizetype(3) << 20}) {
        const QByteArray data = sample(n);
        QByteArray packed;
        qsizetype largest = 0;
        int pieces = 0;
        gzip::Compressor c(
            [&](QByteArrayView piece) {
                packed.append(piece);
                largest = std::max(largest, piece.size());
                ++pieces;
            },
            4096);
        // Fed in uneven slices.
        for (qsizetype at = 0; at < n; at += 1000 + at % 777)
            c.write(data.mid(at, 1000 + at % 777));
        if (n > 0) {
            EXPECT_GT(pieces, 0) << "nothing came out before the end";
        }
        c.finish();
        EXPECT_LE(largest, 4096) << n;
        QByteArray out;
        ASSERT_EQ(gzip::decompress(packed, n, &out), gzip::Status::Ok) << n;
        EXPECT_EQ(out, data) << n;
    }
}

TEST(Gzip, DeviceKeepsWhatItsSinkThrew)
{
    gzip::CompressingDevice device([](QByteArrayView) { throw std::out_of_range("gone"); }, 64);
    const QByteArray data = sample(1 << 20);
    EXPECT_EQ(device.write(data), -1);
    ASSERT_TRUE(device.failure());
    EXPECT_THROW(std::rethrow_exception(device.failure()), std::out_of_range);
}

TEST(Gzip, DeviceGivesTheDataInPiecesOfAnySize)
{
    const QByteArray data = sample(200000);
    const QByteArray packed = gzip::compress(data.left(70000)) + gzip::compress(data.mid(70000));
    for (qint64 piece : {qint64(1), qint64(7), qint64(8192), qint64(1) << 20}) {
        SCOPED_TRACE(piece);
        gzip::DecompressingDevice device(packed, data.size());
        QByteArray out;
        QByteArray buffer(piece, Qt::Uninitialized);
        while (!device.atEnd()) {
            const qint64 n = device.read(buffer.data(), piece);
            ASSERT_GE(n, 0);
            out.append(buffer.constData(), n);
        }
        EXPECT_EQ(out, data);
        EXPECT_TRUE(device.complete());
        EXPECT_EQ(device.consumed(), packed.size());
    }
    // Too large or cut short: the read that finds it fails, and says which.
    gzip::DecompressingDevice large(packed, data.size() - 1);
    gzip::DecompressingDevice cut(packed.left(packed.size() - 4), data.size());
    for (gzip::DecompressingDevice *d : {&large, &cut}) {
        char buffer[4096];
        qint64 n = 0;
        while ((n = d->read(buffer, sizeof buffer)) > 0) {
        }
        EXPECT_EQ(n, -1);
        EXPECT_FALSE(d->complete());
    }
    EXPECT_EQ(large.status(), gzip::Status::TooLarge);
    EXPECT_EQ(cut.status(), gzip::Status::Damaged);
}
