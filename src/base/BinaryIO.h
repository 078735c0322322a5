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
#include <stdexcept>

class QIODevice;

namespace pelnora {

class FormatError : public Error {
  public:
    using Error::Error;
};

class DataReader {
  public:
    explicit DataReader(QByteArray data);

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

    qsizetype position() const { return pos_; }
    qsizetype remaining() const { return data_.size() - pos_; }
    bool atEnd() const { return remaining() == 0; }
    // Throws unless count elements of elementSize bytes each can still follow.
    void requireCount(std::int64_t count, qsizetype elementSize) const;

  private:
    const char *take(qsizetype n);
    QByteArray data_;
    qsizetype pos_ = 0;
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

} // namespace pelnora
