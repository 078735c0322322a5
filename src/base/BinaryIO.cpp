#include "base/BinaryIO.h"

#include "base/Parallel.h"

#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace pelnora {

namespace {
// Bytes a streaming reader pulls at once.
constexpr qint64 kReadAhead = 64 * 1024;
} // namespace

// length_ is taken from data_, not from the moved-from parameter; this relies on data_ being
// declared before it.
DataReader::DataReader(QByteArray data) : data_(std::move(data)), length_(data_.size()) {}

DataReader::DataReader(Source source, qint64 length)
    : source_(std::move(source)), length_(std::max<qint64>(0, length))
{
}

const char *DataReader::take(qsizetype n)
{
    if (n < 0 || n > remaining())
        throw FormatError("unexpected end of data");
    // A reader over a complete byte array never enters this branch, as the check above already
    // keeps n within data_.
    if (pos_ + n > data_.size()) {
        // Pull what is missing; what was read before is let go.
        data_.remove(0, pos_);
        base_ += pos_;
        pos_ = 0;
        // Read ahead by a block, never past the stream's length.
        const qsizetype have = data_.size();
        const qint64 left = length_ - base_ - have;
        // With 2 bytes held, n = 8 and 1000 more in the stream, this is min(max(6, 65536), 1000) =
        // 1000. It cannot fall below n - have, since n was checked against remaining.
        const qsizetype want = static_cast<qsizetype>(
            std::min<qint64>(std::max<qint64>(n - have, kReadAhead), left));
        data_.resize(have + want);
        qsizetype got = have;
        // The source may deliver short pieces. The loop stops once n bytes are there, and surplus
        // bytes stay for later reads.
        while (got < n) {
            const qint64 r = source_ ? source_(data_.data() + got, have + want - got) : 0;
            if (r <= 0) {
                data_.resize(got);
                throw FormatError("unexpected end of data");
            }
            got += static_cast<qsizetype>(r);
        }
        data_.resize(got);
    }
    // Valid only until the next take, which may shift or reallocate data_.
    const char *p = data_.constData() + pos_;
    pos_ += n;
    return p;
}

void DataReader::requireCount(std::int64_t count, qsizetype elementSize) const
{
    if (count < 0)
        throw FormatError("negative count in data");
    // Dividing avoids the overflow that count * elementSize could cause. With 10 bytes left and
    // elements of 4, a count of 2 passes and 3 throws.
    if (elementSize > 0 && count > remaining() / elementSize)
        throw FormatError("count larger than the data left");
}

std::int8_t DataReader::readInt8() { return static_cast<std::int8_t>(*take(1)); }
std::uint8_t DataReader::readUInt8() { return static_cast<std::uint8_t>(*take(1)); }
std::int16_t DataReader::readInt16() { return qFromBigEndian<qint16>(take(2)); }
std::uint16_t DataReader::readUInt16() { return qFromBigEndian<quint16>(take(2)); }
std::int32_t DataReader::readInt32() { return qFromBigEndian<qint32>(take(4)); }
std::int64_t DataReader::readInt64() { return qFromBigEndian<qint64>(take(8)); }

float DataReader::readFloat()
{
    return std::bit_cast<float>(qFromBigEndian<quint32>(take(4)));
}

double DataReader::readDouble()
{
    return std::bit_cast<double>(qFromBigEndian<quint64>(take(8)));
}

bool DataReader::readBool() { return readInt8() != 0; }

QByteArray DataReader::readBytes(qsizetype n)
{
    const char *p = take(n);
    return QByteArray(p, n);
}

QString DataReader::readStr16()
{
    const std::int16_t n = readInt16();
    // The length is signed, so the bytes FF FF mean -1 and are refused here.
    requireCount(n, 1);
    return QString::fromLatin1(take(n), n);
}

QString DataReader::readStr32()
{
    const std::int32_t n = readInt32();
    requireCount(n, 1);
    return QString::fromLatin1(take(n), n);
}

namespace {
template <typename T> void appendBig(QByteArray &buf, T v)
{
    char b[sizeof(T)];
    qToBigEndian(v, b);
    buf.append(b, sizeof(T));
}

// Appends the low byte of every character of s.
void appendLowBytes(QByteArray &buf, const QString &s)
{
    const qsizetype start = buf.size();
    const qsizetype n = s.size();
    buf.resize(start + n);
    char *out = buf.data() + start;
    const char16_t *in = reinterpret_cast<const char16_t *>(s.utf16());
    // Characters above U+00FF lose their high byte: U+20AC is stored as AC and reads back as
    // U+00AC.
    for (qsizetype i = 0; i < n; ++i)
        out[i] = static_cast<char>(in[i] & 0xFF);
}
} // namespace

void DataWriter::writeInt8(std::int8_t v) { buf_.append(static_cast<char>(v)); }
void DataWriter::writeInt16(std::int16_t v) { appendBig<qint16>(buf_, v); }
void DataWriter::writeInt32(std::int32_t v) { appendBig<qint32>(buf_, v); }
void DataWriter::writeInt64(std::int64_t v) { appendBig<qint64>(buf_, v); }

void DataWriter::writeFloat(float v)
{
    // NaNs with different payloads all give the same bytes.
    appendBig<quint32>(buf_, std::isnan(v) ? 0x7FC00000u : std::bit_cast<quint32>(v));
}

void DataWriter::writeDouble(double v)
{
    appendBig<quint64>(buf_, std::isnan(v) ? 0x7FF8000000000000ull : std::bit_cast<quint64>(v));
}

void DataWriter::writeBool(bool v) { writeInt8(v ? 1 : 0); }

void DataWriter::writeStr16(const QString &s)
{
    // Checked before anything is appended, so a refused text leaves the buffer as it was.
    if (s.size() > 32767)
        throw FormatError("text too long for a 16-bit length field");
    writeInt16(static_cast<std::int16_t>(s.size()));
    appendLowBytes(buf_, s);
}

void DataWriter::writeStr32(const QString &s)
{
    if (s.size() > 0x7FFFFFFF)
        throw FormatError("text too long for a 32-bit length field");
    writeInt32(static_cast<std::int32_t>(s.size()));
    appendLowBytes(buf_, s);
}

std::vector<QByteArray> encodeInPieces(std::size_t count, std::size_t perPiece,
                                       const std::function<void(DataWriter &, std::size_t)> &write)
{
    const std::size_t pieces = (count + perPiece - 1) / perPiece;
    std::vector<QByteArray> encoded(pieces);
    parallelFor(int(pieces), [&](int k) {
        const std::size_t begin = std::size_t(k) * perPiece;
        const std::size_t end = std::min(count, begin + perPiece);
        DataWriter piece;
        for (std::size_t i = begin; i < end; ++i)
            write(piece, i);
        encoded[std::size_t(k)] = piece.take();
    });
    return encoded;
}

} // namespace pelnora
