#pragma once
// gzip streams (RFC 1952) for the web-service bodies: compression at the
// default level, and bounded decompression that refuses damaged streams and
// answers that would grow beyond a limit.

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>

#include <exception>
#include <functional>
#include <memory>

namespace pelnora::gzip
{

// The bytes of one gzip member holding data, compressed at zlib's default level.
QByteArray compress(QByteArrayView data);

// Compresses data as it comes, like compress(): whatever zlib gives out goes
// to the sink at once, in pieces of at most chunkSize bytes, so that neither
// the data nor its compressed form is ever held whole. The sink may throw;
// the exception leaves write() or finish().
class Compressor
{
  public:
    using Sink = std::function<void(QByteArrayView)>;
    explicit Compressor(Sink sink, qsizetype chunkSize = 32 * 1024);
    ~Compressor();
    Compressor(const Compressor &) = delete;
    Compressor &operator=(const Compressor &) = delete;

    void write(QByteArrayView data);
    // Ends the gzip member; nothing may be written after it.
    void finish();

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A write-only device over a Compressor, for writers that take a device.
class CompressingDevice : public QIODevice
{
  public:
    explicit CompressingDevice(Compressor::Sink sink, qsizetype chunkSize = 32 * 1024);
    // Ends the gzip member (Compressor::finish()).
    void finish() { compressor.finish(); }
    // What the sink threw when a write failed, or null.
    std::exception_ptr failure() const { return error; }

  protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

  private:
    Compressor compressor;
    std::exception_ptr error;
};

enum class Status {
    Ok,
    Damaged,  // not gzip, truncated, a bad checksum or trailing bytes
    TooLarge, // the decompressed data would exceed the limit
};

// Decompresses one or more concatenated gzip members into *out (cleared
// first). Stops with TooLarge as soon as more than limit bytes would come out.
// An empty input is Damaged: it holds no member.
Status decompress(QByteArrayView in, qsizetype limit, QByteArray *out);

// A read-only device that decompresses as it is read, under the same rules as
// decompress(), so that the data never has to be held whole. A read fails
// (gives -1) once the stream turns out damaged or too large; status() then
// says which. The packed bytes must outlive the device.
class DecompressingDevice : public QIODevice
{
  public:
    DecompressingDevice(QByteArrayView in, qsizetype limit);
    ~DecompressingDevice() override;

    Status status() const;
    // Whether the last member ended with the input, nothing wrong found.
    bool complete() const;
    // Packed bytes read so far.
    qsizetype consumed() const;

    bool isSequential() const override { return true; }
    bool atEnd() const override;

  protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace pelnora::gzip
