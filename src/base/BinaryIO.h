#pragma once
// Big-endian reader and writer for the program's own binary formats.
// Texts are a length (str16: signed 16-bit, str32: signed 32-bit) followed by
// one byte per character (its low 8 bits), read back as Latin-1.
// Every read is bounds-checked and throws FormatError instead of reading past
// the end or allocating for a length the data cannot hold.

#include "base/Error.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

class QIODevice;

namespace pelnora {

class FormatError : public Error {
  public:
    using Error::Error;
};

class DataReader {
  public:
    // Fills buffer with up to max bytes of a stream and returns how many it
    // gave (0 at the end); throws on a read error.
    using Source = std::function<qint64(char *buffer, qint64 max)>;

    explicit DataReader(QByteArray data);
    // Reads from a stream of the given length, pulling bytes as they are
    // read (a block ahead at most): what the reads never reach is never read.
    DataReader(Source source, qint64 length);

    std::int8_t readInt8();
    std::uint8_t readUInt8();
    std::int16_t readInt16();
    std::uint16_t readUInt16();
    std::int32_t readInt32();
    std::int64_t readInt64();
    float readFloat();
    double readDouble();
    bool readBool(); // one byte, non-zero is true
    QString readStr16();
    QString readStr32();
    QByteArray readBytes(qsizetype n);

    qint64 position() const { return base_ + pos_; }
    qint64 remaining() const { return length_ - position(); }
    bool atEnd() const { return remaining() == 0; }
    // Throws unless count elements of elementSize bytes each can still follow.
    void requireCount(std::int64_t count, qsizetype elementSize) const;

  private:
    const char *take(qsizetype n);
    QByteArray data_;
    qsizetype pos_ = 0; // in data_
    Source source_;
    qint64 base_ = 0; // stream position of data_[0]
    qint64 length_ = 0;
};

class DataWriter {
  public:
    DataWriter() = default;

    void writeInt8(std::int8_t v);
    void writeInt16(std::int16_t v);
    void writeInt32(std::int32_t v);
    void writeInt64(std::int64_t v);
    void writeFloat(float v); // NaN is written as 0x7FC00000
    void writeDouble(double v); // NaN is written as 0x7FF8000000000000
    void writeBool(bool v);
    // Throws FormatError when the text is longer than the length field holds.
    void writeStr16(const QString &s);
    void writeStr32(const QString &s);
    void writeBytes(const QByteArray &b) { buf_.append(b); }

    const QByteArray &data() const { return buf_; }
    QByteArray take() { return std::move(buf_); }
    qsizetype size() const { return buf_.size(); }

  private:
    QByteArray buf_;
};

// Encodes count records on every core, perPiece records to a piece; the
// pieces come back in record order, so appending them gives the bytes of one
// writer that wrote every record in turn. write(out, i) writes record i.
std::vector<QByteArray> encodeInPieces(std::size_t count, std::size_t perPiece,
                                       const std::function<void(DataWriter &, std::size_t)> &write);

} // namespace pelnora
