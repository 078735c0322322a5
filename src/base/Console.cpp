/*
 * Converts text to the local 8-bit encoding and writes it to a C stream, flushing after each call.
 */
#include "base/Console.h"

namespace pelnora::console {

namespace {

void write(std::FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

void print(std::FILE *stream, const QString &text) { write(stream, text.toLocal8Bit()); }

void println(std::FILE *stream, const QString &line)
{
    QByteArray bytes = line.toLocal8Bit();
    // Joined to the line beforehand, so that a single fwrite carries both.
    bytes.append('\n');
    write(stream, bytes);
}

} // namespace pelnora::console
