#pragma once
// gzip streams (RFC 1952) for the web-service bodies: compression at the
// default level, and bounded decompression that refuses damaged streams and
// answers that would grow beyond a limit.

#include <QByteArray>
#include <QByteArrayView>

namespace pelnora::gzip
{

// The bytes of one gzip member holding data, compressed at zlib's default level.
QByteArray compress(QByteArrayView data);

enum class Status {
    Ok,
    Damaged,  // not gzip, truncated, a bad checksum or trailing bytes
    TooLarge, // the decompressed data would exceed the limit
};

// Decompresses one or more concatenated gzip members into *out (cleared
// first). Stops with TooLarge as soon as more than limit bytes would come out.
// An empty input is Damaged: it holds no member.
Status decompress(QByteArrayView in, qsizetype limit, QByteArray *out);

} // namespace pelnora::gzip
