/*
 * Pins the bytes that DataWriter produces and what DataReader makes of them: big-endian numbers,
 * and texts of one byte per character behind a 16-bit or 32-bit length. The data carries no type
 * tags, so values must be read in the order and with the types they were written. Damaged input
 * and overlong texts have to end in FormatError.
 */
#include "base/BinaryIO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pelnora;

TEST(BinaryIO, WritesBigEndianAndReadsBack)
{
    DataWriter w;
    w.writeInt8(-2);
    w.writeInt16(0x1234);
    w.writeInt32(-1);
    w.writeInt64(0x0102030405060708LL);
    w.writeFloat(1.0f);
    w.writeDouble(-2.5);
    w.writeBool(true);
    w.writeStr16(QStringLiteral("ab"));
    w.writeStr32(QString());
    // One literal per write above, joined into 36 bytes. For example, -2 is fe in two's
    // complement, "ab" is the length 0002 and then 6162, and a null string is just a zero length.
    const QByteArray expected = QByteArray::fromHex("fe"
                                                    "1234"
                                                    "ffffffff"
                                                    "0102030405060708"
                                                    "3f800000"
                                                    "c004000000000000"
                                                    "01"
                                                    "00026162"
                                                    "00000000");
    EXPECT_EQ(w.data().toHex(), expected.toHex());

    DataReader r(w.data());
    EXPECT_EQ(r.readInt8(), -2);
    EXPECT_EQ(r.readInt16(), 0x1234);
    EXPECT_EQ(r.readInt32(), -1);
    EXPECT_EQ(r.readInt64(), 0x0102030405060708LL);
    EXPECT_EQ(r.readFloat(), 1.0f);
    EXPECT_EQ(r.readDouble(), -2.5);
    EXPECT_TRUE(r.readBool());
    EXPECT_EQ(r.readStr16(), "ab");
    EXPECT_EQ(r.readStr32(), "");
    // Shows that each read took exactly as many bytes as its write had put there.
    EXPECT_TRUE(r.atEnd());
}

TEST(BinaryIO, NaNIsWrittenInCanonicalForm)
{
    DataWriter w;
    // The two inputs differ in sign and in the quiet bit, yet a single bit pattern per type is
    // allowed out.
    w.writeFloat(-std::numeric_limits<float>::quiet_NaN());
    w.writeDouble(std::numeric_limits<double>::signaling_NaN());
    EXPECT_EQ(w.data().toHex(), QByteArray("7fc000007ff8000000000000"));
}

TEST(BinaryIO, TextsKeepTheLowByteAndReadBackAsLatin1)
{
    DataWriter w;
    // U+00E9 fits in one byte and survives. U+0141 keeps only 41, which reads back as the letter
    // A, so the round trip loses data above U+00FF.
    w.writeStr16(QString::fromUtf8("\xC3\xA9") + QChar(0x0141)); // e-acute, L-stroke
    EXPECT_EQ(w.data().toHex(), QByteArray("0002e941"));
    DataReader r(w.data());
    EXPECT_EQ(r.readStr16(), QString::fromUtf8("\xC3\xA9") + QLatin1Char('A'));
}

TEST(BinaryIO, TruncatedOrLyingDataIsAnErrorNotACrash)
{
    const QByteArray cases[] = {
        QByteArray::fromHex(""),         // nothing at all
        QByteArray::fromHex("00"),       // half a length
        QByteArray::fromHex("0005616263"), // length 5, three bytes
        QByteArray::fromHex("ffff"),     // negative length
    };
    for (const auto &c : cases) {
        DataReader r(c);
        EXPECT_THROW(r.readStr16(), FormatError) << c.toHex().constData();
    }
    // The length claims 2147483647 bytes while one is left.
    DataReader huge(QByteArray::fromHex("7fffffff00"));
    EXPECT_THROW(huge.readStr32(), FormatError);
    // Eight bytes hold two items of 4, but not three, which need 12.
    DataReader counts(QByteArray(8, '\0'));
    EXPECT_NO_THROW(counts.requireCount(2, 4));
    EXPECT_THROW(counts.requireCount(3, 4), FormatError);
    EXPECT_THROW(counts.requireCount(-1, 4), FormatError);
    // The product does not fit in 64 bits; wrapped around it would be -8 and seem to fit into the
    // 8 bytes.
    EXPECT_THROW(counts.requireCount(std::numeric_limits<std::int64_t>::max(), 8), FormatError);
}

TEST(BinaryIO, OverlongTextsAreRefused)
{
    DataWriter w;
    // 32767 is the largest signed 16-bit length. 32768 would read back as a negative one.
    EXPECT_NO_THROW(w.writeStr16(QString(32767, QLatin1Char('a'))));
    EXPECT_THROW(w.writeStr16(QString(32768, QLatin1Char('a'))), FormatError);
}
