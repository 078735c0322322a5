#include "service/Gzip.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace pelnora::gzip
{

namespace
{

// zlib counts in 32-bit units; larger buffers are fed in slices.
constexpr qsizetype kSlice = std::numeric_limits<uInt>::max() / 2;
// windowBits for a gzip wrapper (15 bits of window + 16).
constexpr int kGzipWindow = 15 + 16;

} // namespace

QByteArray compress(QByteArrayView data)
{
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        throw std::bad_alloc();
    QByteArray out;
    // The bound covers the first slice at most; output of longer input relies on the doubling in
    // the loop.
    out.resize(static_cast<qsizetype>(
        deflateBound(&z, static_cast<uLong>(std::min<qsizetype>(data.size(), kSlice))) + 64));
    const auto *in = reinterpret_cast<const Bytef *>(data.data());
    qsizetype consumed = 0;
    int rc = Z_OK;
    do {
        if (z.avail_in == 0 && consumed < data.size()) {
            const qsizetype n = std::min(kSlice, data.size() - consumed);
            z.next_in = const_cast<Bytef *>(in + consumed);
            z.avail_in = static_cast<uInt>(n);
            consumed += n;
        }
        if (static_cast<qsizetype>(z.total_out) == out.size())
            out.resize(out.size() * 2);
        // Recomputed every round because a resize may move the buffer; total_out is the offset of
        // the first free byte.
        z.next_out = reinterpret_cast<Bytef *>(out.data()) + z.total_out;
        z.avail_out = static_cast<uInt>(std::min(kSlice, out.size() - qsizetype(z.total_out)));
        // Z_FINISH is passed once the last slice is handed over, and again each round until zlib
        // reports the stream end. Z_BUF_ERROR only means no progress was possible, so the loop
        // goes on with fresh buffers.
        rc = deflate(&z, consumed == data.size() ? Z_FINISH : Z_NO_FLUSH);
    } while (rc == Z_OK || rc == Z_BUF_ERROR);
    out.truncate(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("gzip compression failed");
    return out;
}

struct Compressor::Impl {
    z_stream z{};
    Sink sink;
    QByteArray out;
    bool finished = false;

    // Runs deflate over what is in z until it needs more input (or, with
    // Z_FINISH, until the member ends), handing out every full buffer.
    void run(int flush)
    {
        for (;;) {
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            const int rc = deflate(&z, flush);
            const qsizetype n = out.size() - static_cast<qsizetype>(z.avail_out);
            if (n > 0)
                sink(QByteArrayView(out.constData(), n));
            if (rc == Z_STREAM_END)
                return;
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                throw std::runtime_error("gzip compression failed");
            if (flush == Z_NO_FLUSH && z.avail_in == 0 && z.avail_out != 0)
                return;
        }
    }
};

Compressor::Compressor(Sink sink, qsizetype chunkSize) : d(std::make_unique<Impl>())
{
    if (deflateInit2(&d->z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindow, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    d->sink = std::move(sink);
    d->out.resize(std::clamp<qsizetype>(chunkSize, 64, kSlice));
}

Compressor::~Compressor()
{
    deflateEnd(&d->z);
}

void Compressor::write(QByteArrayView data)
{
    if (d->finished)
        throw std::logic_error("gzip stream written after its end");
    const auto *in = reinterpret_cast<const Bytef *>(data.data());
    for (qsizetype done = 0; done < data.size();) {
        const qsizetype n = std::min(kSlice, data.size() - done);
        d->z.next_in = const_cast<Bytef *>(in + done);
        d->z.avail_in = static_cast<uInt>(n);
        d->run(Z_NO_FLUSH);
        done += n;
    }
}

void Compressor::finish()
{
    if (d->finished)
        return;
    d->finished = true;
    d->z.next_in = nullptr;
    d->z.avail_in = 0;
    d->run(Z_FINISH);
}

CompressingDevice::CompressingDevice(Compressor::Sink sink, qsizetype chunkSize)
    : compressor(std::move(sink), chunkSize)
{
    open(QIODevice::WriteOnly);
}

qint64 CompressingDevice::writeData(const char *data, qint64 size)
{
    try {
        compressor.write(QByteArrayView(data, static_cast<qsizetype>(size)));
    } catch (...) {
        // The device reports the failure; the writer's error state shows it.
        error = std::current_exception();
        return -1;
    }
    return size;
}

struct DecompressingDevice::Impl {
    z_stream z{};
    QByteArrayView in;
    qsizetype limit = 0;
    qsizetype pos = 0;      // input bytes handed to zlib so far
    qsizetype produced = 0; // output bytes so far
    Status status = Status::Ok;
    bool ended = false;
};

DecompressingDevice::DecompressingDevice(QByteArrayView in, qsizetype limit)
    : d(std::make_unique<Impl>())
{
    if (inflateInit2(&d->z, kGzipWindow) != Z_OK)
        throw std::bad_alloc();
    d->in = in;
    d->limit = limit;
    if (in.isEmpty())
        d->status = Status::Damaged;
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

DecompressingDevice::~DecompressingDevice()
{
    inflateEnd(&d->z);
}

Status DecompressingDevice::status() const
{
    return d->status;
}

bool DecompressingDevice::complete() const
{
    return d->ended && d->status == Status::Ok;
}

qsizetype DecompressingDevice::consumed() const
{
    return d->pos - static_cast<qsizetype>(d->z.avail_in);
}

bool DecompressingDevice::atEnd() const
{
    return d->ended || d->status != Status::Ok;
}

qint64 DecompressingDevice::readData(char *data, qint64 maxSize)
{
    if (d->status != Status::Ok)
        return -1;
    if (d->ended)
        return 0;
    if (maxSize <= 0)
        return 0;
    z_stream &z = d->z;
    const auto *bytes = reinterpret_cast<const Bytef *>(d->in.data());
    for (;;) {
        if (z.avail_in == 0 && d->pos < d->in.size()) {
            const qsizetype n = std::min(kSlice, d->in.size() - d->pos);
            z.next_in = const_cast<Bytef *>(bytes + d->pos);
            z.avail_in = static_cast<uInt>(n);
            d->pos += n;
        }
        const qsizetype room = static_cast<qsizetype>(std::min<qint64>(maxSize, kSlice));
        z.next_out = reinterpret_cast<Bytef *>(data);
        z.avail_out = static_cast<uInt>(room);
        const int rc = inflate(&z, Z_NO_FLUSH);
        const qsizetype n = room - static_cast<qsizetype>(z.avail_out);
        if (n > d->limit - d->produced) {
            d->status = Status::TooLarge;
            setErrorString(QStringLiteral("the data is too large"));
            return -1;
        }
        d->produced += n;
        if (rc == Z_STREAM_END) {
            if (z.avail_in == 0 && d->pos == d->in.size())
                d->ended = true;
            else
                inflateReset(&z); // another member follows
            if (n > 0 || d->ended)
                return n;
            continue;
        }
        if ((rc == Z_BUF_ERROR && z.avail_in == 0 && d->pos == d->in.size()) ||
            (rc != Z_OK && rc != Z_BUF_ERROR)) {
            // Truncated, or not a gzip stream.
            d->status = Status::Damaged;
            setErrorString(QStringLiteral("not a complete gzip stream"));
            return -1;
        }
        if (n > 0)
            return n;
    }
}

Status decompress(QByteArrayView in, qsizetype limit, QByteArray *out)
{
    out->clear();
    DecompressingDevice device(in, limit);
    char buffer[64 * 1024];
    while (!device.atEnd()) {
        const qint64 n = device.read(buffer, sizeof buffer);
        if (n < 0)
            break;
        out->append(buffer, static_cast<qsizetype>(n));
    }
    if (device.status() != Status::Ok)
        out->clear();
    return device.status();
}

} // namespace pelnora::gzip
